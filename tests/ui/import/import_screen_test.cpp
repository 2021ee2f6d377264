/*
 * Clicks through the import screen the way a user does and checks what it shows and what the
 * import writes. The fixture builds one screen at a time over its test database, and the file
 * picker's answer is set with willPick before the pick button is clicked. Picking acts at once,
 * while parsing and writing finish later, so the tests wait after Preview and Import before they
 * look. Some tests feed a fixed preview in place of a parsed file, and others run the real
 * readers. Progress is caught by listening to the same state stream that the screen draws from.
 */
#include <QAbstractButton>
#include <QApplication>

#include <cmath>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "core/theme/current_theme.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/form_controls.h"
#include "features/import/import_test_support.h"
#include "features/import/presentation/import_screen.h"
#include "features/import/presentation/import_step_views.h"
#include "core/database/operations/document_operations.h"
#include "platform/zip/zip_writer.h"

namespace tellwick::importing {
namespace {

using testing::fixedReader;
using testing::ImportFixture;
using tellwick::testing::waitUntil;

// Matches the whole text exactly and skips buttons hidden inside root, so a button of a step that
// is not showing is not found. A disabled button is still returned, which the check on Preview
// relies on. Null means no match.
QPushButton* buttonWithText(QWidget* root, const QString& text) {
  for (QPushButton* button : root->findChildren<QPushButton*>()) {
    if (button->text() == text && button->isVisibleTo(root)) return button;
  }
  return nullptr;
}

// Labels on hidden steps can carry the same name, so only one visible within root counts. It
// returns null while the view is not there yet, and polling callers test for that before reading
// the text.
QLabel* labelNamed(QWidget* root, const QString& name) {
  for (QLabel* label : root->findChildren<QLabel*>(name)) {
    if (label->isVisibleTo(root)) return label;
  }
  return nullptr;
}

class ImportScreenTest : public ImportFixture {
 protected:
  // A second call in the same test builds the new screen first and then destroys the old one, so
  // references from the earlier call are dead afterwards. Without an argument the real readers are
  // used.
  ImportScreen& makeScreen(std::vector<ImportReaderEntry> readers = importReaders()) {
    ImportScreenServices services;
    services.bloc.db = &db();
    services.bloc.projectId = QStringLiteral("p1");
    services.bloc.picker = pickerHandle();
    services.bloc.readers = std::move(readers);
    // Counted rather than flagged, so a test can tell one close request from two.
    services.close = [this] { ++closed_; };
    screen_ = std::make_unique<ImportScreen>(std::move(services));
    screen_->resize(1000, 800);
    // Showing matters for the checks too: in a window never shown, isVisible is false for every
    // child, and the later check that the bottom bar is hidden would prove nothing.
    screen_->show();
    return *screen_;
  }
  void TearDown() override {
    // The screen holds pointers to the fixture's database and picker, so it must be gone before
    // the base class takes those down.
    screen_.reset();
    ImportFixture::TearDown();
  }
  ImportScreen& screen() { return *screen_; }
  // The assertion leaves only this helper, not the calling test, so after a missing button the
  // test runs on to its next line. The text is added to the failure to show which click it was.
  void click(const QString& text) {
    QPushButton* button = buttonWithText(screen_.get(), text);
    ASSERT_TRUE(button) << text.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
  }
  // Cards are found by object name, the prefix joined to the format's display name, so the name
  // must match the card's exactly, as in "formatCard-Final Draft".
  void chooseFormat(const QString& name) {
    auto* card = screen_->findChild<SelectableCard*>(QStringLiteral("formatCard-") + name);
    ASSERT_TRUE(card) << name.toStdString();
    QTest::mouseClick(card, Qt::LeftButton);
  }
  int closed_ = 0;

 private:
  std::unique_ptr<ImportScreen> screen_;
};

TEST_F(ImportScreenTest, WithoutAFormatThereIsNoPickButtonAndPreviewIsOff) {
  makeScreen();
  // findChild also finds hidden widgets, so this proves that the pick button has not been built,
  // not merely that it is out of sight.
  EXPECT_FALSE(screen().findChild<QPushButton*>(QStringLiteral("importPick")));
  QPushButton* preview = buttonWithText(&screen(), QStringLiteral("Preview"));
  ASSERT_TRUE(preview);
  EXPECT_FALSE(preview->isEnabled());
  // One card per format with a reader.
  for (const char* format : {"Microsoft Word", "Scrivener", "Markdown", "Fountain", "Final Draft"}) {
    EXPECT_TRUE(screen().findChild<SelectableCard*>(QStringLiteral("formatCard-") + QLatin1String(format))) << format;
  }
  click(QStringLiteral("Cancel"));
  EXPECT_EQ(closed_, 1);
}

// The chosen card's texts stay readable in every look: the selected fill
// is dark in the dark looks, light in the others.
TEST_F(ImportScreenTest, TheChosenFormatCardReadsInTheLightAndDarkLooks) {
  // The palette belongs to the whole application, so a look left set here would colour the screens
  // of later tests.
  const QPalette before = QApplication::palette();
  // Relative luminance as used by WCAG: each sRGB channel is made linear, then weighted by how
  // bright the eye finds it. Black gives 0, white gives 1 and a half grey about 0.21.
  const auto luminance = [](const QColor& c) {
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  // The lighter colour goes on top whatever the argument order, so the ratio is at least 1. Black
  // on white gives 1.05 / 0.05 = 21.
  const auto contrast = [&](const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
  };
  const struct {
    const char* name;
    ThemeData look;
  } looks[] = {{"light", AppTheme::lightTheme()}, {"dark", AppTheme::darkTheme()}, {"sepia", AppTheme::sepiaTheme()}};
  for (const auto& [name, look] : looks) {
    SCOPED_TRACE(name);
    // Set before the screen is built, so the cards are created under the look being tested.
    QApplication::setPalette(toPalette(look));
    makeScreen();
    chooseFormat(QStringLiteral("Markdown"));
    QCoreApplication::processEvents();
    SelectableCard* chosen = nullptr;
    // The card is looked up again after the events have run, since choosing may have rebuilt the
    // cards. Only a visible one is taken, so a leftover with the same name is not measured.
    for (auto* card : screen().findChildren<SelectableCard*>(QStringLiteral("formatCard-Markdown"))) {
      if (card->isVisibleTo(&screen())) chosen = card;
    }
    ASSERT_TRUE(chosen && chosen->isSelected());
    const QColor fill = look.colorScheme.primaryContainer;
    for (QLabel* label : chosen->findChildren<QLabel*>()) {
      if (!label->isVisibleTo(chosen) || label->text().isEmpty()) continue;
      // 4.5 is the usual WCAG minimum for normal text. The label's own palette is compared with
      // the fill that the look gives a selected card.
      EXPECT_GE(contrast(label->palette().color(QPalette::WindowText), fill), 4.5) << label->text().toStdString();
    }
    // Another choice gives the card its own colours back.
    chooseFormat(QStringLiteral("Fountain"));
    QCoreApplication::processEvents();
    SelectableCard* other = nullptr;
    for (auto* card : screen().findChildren<SelectableCard*>(QStringLiteral("formatCard-Markdown"))) {
      if (card->isVisibleTo(&screen())) other = card;
    }
    // Choosing Fountain must also deselect Markdown, since one format is chosen at a time.
    ASSERT_TRUE(other && !other->isSelected());
    for (QLabel* label : other->findChildren<QLabel*>()) {
      if (!label->isVisibleTo(other) || label->text().isEmpty()) continue;
      // An unselected card sits on another fill and is held to the lower limit of 3.0, as its
      // quieter texts have less contrast.
      EXPECT_GE(contrast(label->palette().color(QPalette::WindowText), look.colorScheme.surfaceContainerLow), 3.0)
          << label->text().toStdString();
    }
  }
  QApplication::setPalette(before);
}

TEST_F(ImportScreenTest, MarkdownOffersTwoPickButtonsAndAPickShowsItsSize) {
  makeScreen();
  chooseFormat(QStringLiteral("Markdown"));
  EXPECT_TRUE(buttonWithText(&screen(), QStringLiteral("Pick .md / .qmd File")));
  EXPECT_TRUE(buttonWithText(&screen(), QStringLiteral("Pick Multiple Files")));
  // The size is shown in units of 1024 bytes with one decimal, so 2048 bytes read "2.0 KB". The
  // pick has to be set before the click, because the click asks the picker at once.
  willPick({file(QStringLiteral("draft.md"), QByteArray(2048, 'a'))});
  click(QStringLiteral("Pick .md / .qmd File"));
  ASSERT_TRUE(labelNamed(&screen(), QStringLiteral("importFileName")));
  EXPECT_EQ(labelNamed(&screen(), QStringLiteral("importFileName"))->text(), QStringLiteral("draft.md"));
  EXPECT_EQ(labelNamed(&screen(), QStringLiteral("importFileDetail"))->text(), QStringLiteral("2.0 KB"));
  EXPECT_TRUE(buttonWithText(&screen(), QStringLiteral("Preview"))->isEnabled());
}

TEST_F(ImportScreenTest, ARefusedPickShowsAnErrorBarAndKeepsTheFormatCards) {
  makeScreen();
  chooseFormat(QStringLiteral("Markdown"));
  // One byte over the limit: 64 * 1024 * 1024 = 67108864. Only a size is given, so the test needs
  // no 64 MB of content, and the message still rounds it to "64.0 MB".
  willPick({file(QStringLiteral("huge.md"), qint64{67108865})});
  click(QStringLiteral("Pick .md / .qmd File"));
  auto* bar = screen().findChild<AppSnackBar*>();
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->text(), QStringLiteral("Markdown file is too large (64.0 MB). Maximum allowed is 64 MB."));
  EXPECT_EQ(bar->level(), SnackBarLevel::error);
  // The refusal leaves the user on the format step, free to pick again.
  EXPECT_TRUE(screen().findChild<SelectableCard*>(QStringLiteral("formatCard-Markdown")));
}

// Builds an item whose id is also its title, so captions such as "Importing: S1" can be traced to
// it. The content has two words and the count says 2, whether or not there are children.
DetectedChapter screenItem(const QString& id, std::vector<DetectedChapter> children = {}) {
  DetectedChapter item;
  item.id = id;
  item.title = id;
  item.content = QStringLiteral("words here");
  // Must run before the children are moved away below. Afterwards the vector would normally be
  // empty and a chapter would be marked as a scene.
  item.type = children.empty() ? DetectedChapterType::scene : DetectedChapterType::chapter;
  item.wordCount = 2;
  item.children = std::move(children);
  return item;
}

TEST_F(ImportScreenTest, ImportStaysOnWithOnlyNestedItemsIncludedAndShowsProgressWhileWriting) {
  ImportPreview preview;
  preview.fileName = QStringLiteral("book.md");
  preview.flavorLabel = QStringLiteral("Markdown");
  // Markup in a warning, to see that text coming from a file is shown literally.
  preview.warnings = {{ImportWarningLevel::warning, QStringLiteral("<b>not bold</b>")}};
  preview.chapters = {screenItem(QStringLiteral("C1"), {screenItem(QStringLiteral("S1")), screenItem(QStringLiteral("S2"))})};
  // The fixed reader returns this preview whatever the file holds, so the single byte picked below
  // is enough.
  makeScreen({fixedReader(ImportFormat::markdown, preview)});
  chooseFormat(QStringLiteral("Markdown"));
  willPick({file(QStringLiteral("book.md"), QByteArray("x"))});
  click(QStringLiteral("Pick .md / .qmd File"));
  click(QStringLiteral("Preview"));
  // Parsing ends later than the click, and the Import button appears only with the preview, so its
  // arrival marks the end of parsing.
  ASSERT_TRUE(waitUntil([&] { return buttonWithText(&screen(), QStringLiteral("Import")) != nullptr; }));
  QLabel* warning = nullptr;
  for (QLabel* label : screen().findChildren<QLabel*>()) {
    if (label->text() == QStringLiteral("<b>not bold</b>")) warning = label;
  }
  ASSERT_TRUE(warning);
  // text() returns the raw string even when Qt would draw it in bold, so the format itself has to
  // be checked.
  EXPECT_EQ(warning->textFormat(), Qt::PlainText);
  bool chapterWithItsScenes = false;
  for (QLabel* label : screen().findChildren<QLabel*>()) {
    // The chapter's own 2 words plus 2 for S1 and 2 for S2 make 6.
    chapterWithItsScenes |= label->text() == QStringLiteral("6 words");
  }
  EXPECT_TRUE(chapterWithItsScenes);

  auto* check = screen().findChild<QCheckBox*>(QStringLiteral("chapterCheck-C1"));
  ASSERT_TRUE(check);
  // A check box reacts only to clicks on its box or text, so the click goes 8 pixels in from the
  // left edge rather than to the centre of a wide widget.
  QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2));
  // The label is fetched anew on each try, because the view may be rebuilt when the selection
  // changes.
  ASSERT_TRUE(waitUntil([&] {
    QLabel* selected = labelNamed(&screen(), QStringLiteral("stat-Selected"));
    return selected && selected->text() == QStringLiteral("0");
  }));
  EXPECT_EQ(labelNamed(&screen(), QStringLiteral("stat-Chapters"))->text(), QStringLiteral("1"));
  QPushButton* import = buttonWithText(&screen(), QStringLiteral("Import"));
  ASSERT_TRUE(import);
  // Selected reads 0 because it leaves out nested items. S1 and S2 are still included, so there is
  // something to import.
  EXPECT_TRUE(import->isEnabled());

  // Listening after the screen: each progress state has been drawn when it arrives here.
  std::vector<std::pair<QString, QString>> drawn;
  // The subscription has to stay in scope until the import is done. It is declared after the list
  // it fills, so it ends first and never writes to a destroyed list.
  Subscription after = screen().bloc().stream().listen([&](const ImportState& s) {
    if (s.step == ImportStep::importing && screen().progressView()) {
      drawn.emplace_back(screen().progressView()->caption(), screen().progressView()->percent());
    }
  });
  QTest::mouseClick(import, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return screen().bloc().state().step == ImportStep::done; }));
  // One state for the start and one for each of the two scenes. C1 is unticked and gets none.
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[0], (std::pair{QStringLiteral("Importing..."), QStringLiteral("0%")}));
  // The percentage counts the item now being written: the first of two gives 1 / 2 = 50%.
  EXPECT_EQ(drawn[1], (std::pair{QStringLiteral("Importing: S1"), QStringLiteral("50%")}));
  EXPECT_EQ(labelNamed(&screen(), QStringLiteral("result-Documents imported"))->text(), QStringLiteral("2"));
  EXPECT_EQ(labelNamed(&screen(), QStringLiteral("result-Folders created"))->text(), QStringLiteral("1"));
  // The bar still exists on the result step but is hidden, leaving "Back to Editor" as the way
  // out.
  EXPECT_FALSE(screen().findChild<QWidget*>(QStringLiteral("importBottomBar"))->isVisible());
  click(QStringLiteral("Back to Editor"));
  EXPECT_EQ(closed_, 1);
}

TEST_F(ImportScreenTest, ThreeItemsRead33PercentWhileTheFirstIsWritten) {
  ImportPreview preview;
  preview.fileName = QStringLiteral("three.md");
  preview.chapters = {screenItem(QStringLiteral("First")), screenItem(QStringLiteral("Second")),
                      screenItem(QStringLiteral("Third"))};
  makeScreen({fixedReader(ImportFormat::markdown, preview)});
  // Takes the bloc to the preview directly, without the format card and pick button. The screen
  // must have reached that step by the time this returns, since Import is clicked with no wait.
  previewOf(ImportFormat::markdown, &screen().bloc());
  std::vector<std::pair<QString, QString>> drawn;
  Subscription after = screen().bloc().stream().listen([&](const ImportState& s) {
    if (s.step == ImportStep::importing && screen().progressView()) {
      drawn.emplace_back(screen().progressView()->caption(), screen().progressView()->percent());
    }
  });
  click(QStringLiteral("Import"));
  ASSERT_TRUE(waitUntil([&] { return screen().bloc().state().step == ImportStep::done; }));
  // The start plus three items gives four states. The first item then reads 1 / 3, shown as 33%.
  ASSERT_EQ(drawn.size(), 4u);
  EXPECT_EQ(drawn[1], (std::pair{QStringLiteral("Importing: First"), QStringLiteral("33%")}));
}

TEST_F(ImportScreenTest, ResultAndFailureViewsShowTheirTexts) {
  const ThemeData theme = currentAppTheme();
  ImportResult result;
  result.documentsImported = 3;
  result.foldersCreated = 1;
  result.totalWords = 600;
  // 1500.999 milliseconds must read "1500ms": the fraction is cut off, where rounding would give
  // 1501.
  result.duration = std::chrono::microseconds(1500999);
  // The views are built alone, without a screen or callbacks. Finding labels and reading their
  // texts works on widgets that were never shown.
  ImportDoneView done(result, theme, {});
  EXPECT_EQ(done.findChild<QLabel*>(QStringLiteral("result-Time taken"))->text(), QStringLiteral("1500ms"));
  EXPECT_EQ(done.findChild<QLabel*>(QStringLiteral("result-Total words"))->text(), QStringLiteral("600"));
  // With no message in the state, the view falls back to its general sentence.
  ImportErrorView failed(std::nullopt, theme, {});
  EXPECT_EQ(failed.findChild<QLabel*>(QStringLiteral("importErrorMessage"))->text(),
            QStringLiteral("An unknown error occurred."));
  // A Markdown chapter counts only its own words, so its tile adds its scenes';
  // other readers' items already hold what their tile shows.
  const DetectedChapter chapter =
      screenItem(QStringLiteral("c"), {screenItem(QStringLiteral("s1")), screenItem(QStringLiteral("s2"))});
  // The same chapter gives two lines: 2 + 2 + 2 = 6 for Markdown, but only its own 2 for
  // Scrivener. An item of scene type gets "(scene)" added.
  const struct {
    DetectedChapter item;
    ImportFormat format;
    const char* line;
  } tiles[] = {
      {screenItem(QStringLiteral("s")), ImportFormat::markdown, "2 words (scene)"},
      {chapter, ImportFormat::markdown, "6 words"},
      {chapter, ImportFormat::scrivener, "2 words"},
  };
  for (const auto& tile : tiles) EXPECT_EQ(chapterTileLine(tile.item, tile.format).toStdString(), tile.line);
}

TEST_F(ImportScreenTest, ARenamedTextFilePickedAsWordShowsTheParseErrorOverTheFormatCards) {
  makeScreen();
  chooseFormat(QStringLiteral("Microsoft Word"));
  // The name passes the pick, but the bytes are no zip archive, so the failure comes only when
  // Preview parses them.
  willPick({file(QStringLiteral("notes.docx"), QByteArray("Just some plain notes, renamed.\n"))});
  click(QStringLiteral("Pick .docx File"));
  click(QStringLiteral("Preview"));
  // A failed parse brings no Import button to wait for, so the wait is for loading to end.
  ASSERT_TRUE(waitUntil([&] { return !screen().bloc().state().isLoading; }));
  auto* bar = screen().findChild<AppSnackBar*>();
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->text(), QStringLiteral("Failed to parse file. It may be corrupt or password-protected."));
  EXPECT_TRUE(screen().findChild<SelectableCard*>(QStringLiteral("formatCard-Microsoft Word")));
  EXPECT_EQ(screen().bloc().state().step, ImportStep::selectFormat);
}

// A Word package of three parts (a lead and two headed chapters) titled "Two Chapters".
QByteArray twoChaptersDocx() {
  const QString w = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
  QString body;
  // Each pair is a heading flag and a paragraph's text. The lead comes before the first heading,
  // so it becomes a part of its own.
  for (const auto& [heading, text] : std::vector<std::pair<bool, QString>>{
           {false, "A lead before the first chapter."}, {true, "One"}, {false, "The first chapter."},
           {true, "Two"}, {false, "The second chapter."}}) {
    body += "<w:p>";
    if (heading) body += "<w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr>";
    // The text goes into the XML without escaping, so the strings above must not contain "<" or
    // "&".
    body += "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
  }
  zip::ZipWriter writer;
  writer.addEntry("[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
  // The namespace is filled in before the body is joined on, so a percent sign in the body could
  // not be taken for a placeholder.
  writer.addEntry("word/document.xml", (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document xmlns:w=\"%1\">"
                                                       "<w:body>").arg(w) + body + "</w:body></w:document>").toUtf8());
  // The title stored here, not the file name "book.docx", is what the imported folder is called.
  writer.addEntry("docProps/core.xml",
                  "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
                  "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Two Chapters</dc:title></cp:coreProperties>");
  auto bytes = writer.finish();
  // A fatal assertion cannot be used in a function that returns a value, so a failed archive is
  // reported here and empty bytes are returned.
  EXPECT_TRUE(bytes.ok());
  return bytes.ok() ? *bytes : QByteArray();
}

TEST_F(ImportScreenTest, AWordDocumentImportsEndToEndAndTheProjectsWatchShowsItsFolder) {
  // The binder's own watch of the project's rows.
  std::vector<std::string> folders;
  // Started before the import, so the new rows have to arrive through the watch. Each report
  // replaces the list, which therefore holds the latest top-level folders and not a history.
  Subscription watching = database::DocumentOperations(db()).watchDocumentsByProject("p1").listen(
      [&](const std::vector<database::DocumentEntry>& rows) {
        folders.clear();
        for (const auto& row : rows) {
          if (row.isFolder && !row.parentId) folders.push_back(row.title);
        }
      });
  makeScreen();
  chooseFormat(QStringLiteral("Microsoft Word"));
  willPick({file(QStringLiteral("book.docx"), twoChaptersDocx())});
  click(QStringLiteral("Pick .docx File"));
  click(QStringLiteral("Preview"));
  ASSERT_TRUE(waitUntil([&] { return buttonWithText(&screen(), QStringLiteral("Import")) != nullptr; }));
  click(QStringLiteral("Import"));
  ASSERT_TRUE(waitUntil([&] { return screen().bloc().state().step == ImportStep::done; }));
  QLabel* heading = nullptr;
  for (QLabel* label : screen().findChildren<QLabel*>()) {
    if (label->text() == QStringLiteral("Import Complete!")) heading = label;
  }
  EXPECT_TRUE(heading);
  // The lead, "One" and "Two" are the three documents, and the folder around them is counted
  // separately.
  EXPECT_EQ(labelNamed(&screen(), QStringLiteral("result-Documents imported"))->text(), QStringLiteral("3"));
  EXPECT_EQ(labelNamed(&screen(), QStringLiteral("result-Folders created"))->text(), QStringLiteral("1"));
  // The watch may report after the import says it is done, so the folder is waited for.
  ASSERT_TRUE(waitUntil([&] { return folders == std::vector<std::string>{"Two Chapters"}; }));
}

}  // namespace
}  // namespace tellwick::importing
