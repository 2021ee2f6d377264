/*
 * Opens share links in the viewer screen over a real database and checks which page the reader
 * gets: the document's text, or an error page for a revoked or unknown link. Each test first
 * stores its rows and links, then passes a token to open(), which builds the screen and returns
 * once it reports that loading has ended. The error pages report this too, so the tests look at
 * the view state or the texts to tell the outcomes apart. The fixture keeps one screen at a time,
 * and opening another destroys the one before.
 */
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTextBlock>
#include <QTextDocument>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextBrowser>

#include <memory>
#include <string>

#include <gmock/gmock.h>

#include "core/database/app_database.h"
#include "core/database/table_test_support.h"
#include "core/theme/app_theme.h"
#include "features/collaboration/data/share_repository.h"
#include "features/collaboration/presentation/screens/shared_viewer_screen.h"
#include "platform/fonts/font_registry.h"

namespace tellwick::collaboration {
namespace {

class SharedViewerScreenTest : public tellwick::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    static fonts::FontRegistry registry(fonts::defaultFontsDir());
    createTable(db().shareLinksTable());
    createTable(db().documentsTable());
    createTable(db().projectsTable());
    // The screen shares the database; the fixture owns it.
    database = std::shared_ptr<database::AppDatabase>(&db(), [](database::AppDatabase*) {});
    shares = std::make_shared<ShareRepository>(db());
  }
  void TearDown() override {
    // The screen goes first, with its deferred deletes run by hand, so that no widget is left to
    // use the database when the base class closes it.
    screen.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DatabaseTest::TearDown();
  }
  // Replaces any earlier screen, so a reference from a previous call is dangling afterwards.
  SharedViewerScreen& open(const std::string& token, int width = 1000) {
    SharedViewerServices services;
    services.shares = shares;
    services.database = database;
    services.theme = AppTheme::lightTheme();
    // Stands in for the tutorial and only counts the requests, so a test can tell how often the
    // screen asked.
    services.showTutorialIfNeeded = [this](QWidget*) { ++tutorials; };
    screen = std::make_unique<SharedViewerScreen>(QString::fromStdString(token), services);
    screen->resize(width, 700);
    screen->show();
    // Connecting after show() is early enough because loading has not finished by then, as the
    // next check confirms; the signal arrives while wait() runs the event loop, for at most two
    // seconds. The checks are EXPECT, since ASSERT cannot be used in a function that returns a
    // value.
    QSignalSpy loaded(screen.get(), &SharedViewerScreen::loaded);
    EXPECT_EQ(screen->viewState(), SharedViewerScreen::ViewState::loading);
    EXPECT_TRUE(loaded.wait(2000));
    return *screen;
  }

  std::shared_ptr<database::AppDatabase> database;
  std::shared_ptr<ShareRepository> shares;
  std::unique_ptr<SharedViewerScreen> screen;
  int tutorials = 0;
};

TEST_F(SharedViewerScreenTest, ARevokedLinkShowsItsPage) {
  auto made = shares->createLink("p", "d1", SharePermission::readOnly, std::nullopt);
  ASSERT_TRUE(made.ok());
  ASSERT_TRUE(shares->revokeLink(made.value().id).ok());
  SharedViewerScreen& viewer = open(made.value().token);
  EXPECT_EQ(viewer.viewState(), SharedViewerScreen::ViewState::error);
  EXPECT_EQ(viewer.errorTitle()->text(), "This link has been revoked");
  // An empty token gets an error page of its own instead of staying in the loading state. This
  // call destroys the screen behind `viewer`, which must not be used after it.
  EXPECT_EQ(open("").errorTitle()->text(), "This link is invalid");
}

TEST_F(SharedViewerScreenTest, ADocumentShowsAsPlainTextUnderItsHeadings) {
  auto row = database::DocumentsTableCompanion::insert("d1", "p", "The Storm");
  // The content is not the JSON node form used in the tests below, and it holds markup on purpose:
  // the tags must come out as typed characters, not as bold text.
  row.content = std::string("<b>Rain</b> on the glass.");
  ASSERT_TRUE(db().documentsTable().insert(row).ok());
  auto made = shares->createLink("p", "d1", SharePermission::readComment, std::nullopt);
  ASSERT_TRUE(made.ok());
  SharedViewerScreen& viewer = open(made.value().token);
  ASSERT_EQ(viewer.viewState(), SharedViewerScreen::ViewState::loaded);
  EXPECT_EQ(viewer.projectNameLabel()->text(), "Shared Document");
  EXPECT_EQ(viewer.documentTitleLabel()->text(), "The Storm");
  EXPECT_EQ(viewer.textView()->toPlainText(), "<b>Rain</b> on the glass.");
  EXPECT_TRUE(viewer.textView()->isReadOnly());
  EXPECT_EQ(viewer.textView()->cursorWidth(), 0);  // no caret on a page to read
  EXPECT_EQ(viewer.textView()->font().pixelSize(), 18);
  EXPECT_EQ(viewer.permissionChip()->accessibleDescription(), "View and comment");
  EXPECT_EQ(viewer.openButton()->text(), "Open in tellwick");
  EXPECT_EQ(tutorials, 1);

  // The same screen is narrowed while open, from 1000 to 599 pixels, so the short button text and
  // the smaller font must come from reacting to the resize, not from how the screen was built.
  viewer.resize(599, 700);
  QApplication::processEvents();
  EXPECT_EQ(viewer.openButton()->text(), "Open");
  EXPECT_EQ(viewer.textView()->font().pixelSize(), 16);
}

// The title once, in the header; the text's headings set as headings, bold and
// larger, with the body's line height; its words as written.
TEST_F(SharedViewerScreenTest, TheTitleShowsOnceAndHeadingsAreHeadingsInTheBodysSpacing) {
  auto row = database::DocumentsTableCompanion::insert("d1", "p", "The Harbour");
  // The first header repeats the document's title. It is the one node of the four that must be
  // missing from the text below, as the title already stands in the header.
  row.content = std::string(R"({"version":1,"nodes":[{"type":"header1","text":"The Harbour"},)"
                            R"({"type":"paragraph","text":"Ships came in."},{"type":"header2","text":"Arrival"},)"
                            R"({"type":"paragraph","text":"Mara stepped ashore."}]})");
  ASSERT_TRUE(db().documentsTable().insert(row).ok());
  auto made = shares->createLink("p", "d1", SharePermission::readOnly, std::nullopt);
  ASSERT_TRUE(made.ok());
  SharedViewerScreen& viewer = open(made.value().token);
  ASSERT_EQ(viewer.viewState(), SharedViewerScreen::ViewState::loaded);
  EXPECT_EQ(viewer.documentTitleLabel()->text(), "The Harbour");
  EXPECT_EQ(viewer.textView()->toPlainText(), "Ships came in.\n\nArrival\n\nMara stepped ashore.");
  const QTextDocument* document = viewer.textView()->document();
  // The blank lines are blocks of their own: block 0 is "Ships came in.", 1 is empty, 2 is
  // "Arrival", 3 is empty and 4 is the last paragraph. That is why the heading is number 2.
  const QTextBlock body = document->findBlockByNumber(0);
  const QTextBlock heading = document->findBlockByNumber(2);
  EXPECT_EQ(heading.text(), "Arrival");
  EXPECT_EQ(heading.blockFormat().headingLevel(), 2);
  EXPECT_EQ(body.blockFormat().headingLevel(), 0);
  EXPECT_EQ(heading.blockFormat().lineHeight(), body.blockFormat().lineHeight());
  // The character format is read from the first piece of text in the block. The larger size is a
  // step relative to the view's font, not a fixed size, so headings can follow when the body font
  // changes with the width.
  const QTextCharFormat look = heading.begin().fragment().charFormat();
  EXPECT_EQ(look.fontWeight(), QFont::Bold);
  EXPECT_GT(look.intProperty(QTextFormat::FontSizeAdjustment), 0);
  EXPECT_NE(body.begin().fragment().charFormat().fontWeight(), QFont::Bold);
}

// Written only when TELLWICK_SCREENSHOT_DIR names a folder.
TEST_F(SharedViewerScreenTest, PictureOfADocumentAndAnErrorPage) {
  const QString dir = qEnvironmentVariable("TELLWICK_SCREENSHOT_DIR");
  auto row = database::DocumentsTableCompanion::insert("d1", "p", "The Harbour at Dawn");
  row.content = std::string(R"({"version":1,"nodes":[{"type":"header2","text":"Arrival"},)"
                            R"({"type":"paragraph","text":"The ship docked before dawn, its lanterns still lit."},)"
                            R"({"type":"paragraph","text":"Mara stepped onto the quay and did not look back."}]})");
  ASSERT_TRUE(db().documentsTable().insert(row).ok());
  auto made = shares->createLink("p", "d1", SharePermission::readOnly, std::nullopt);
  ASSERT_TRUE(made.ok());
  // The token "x" belongs to no stored link and so leads to the error card. Both pages are
  // rendered and checked on each run; the folder only decides whether the pictures are saved.
  for (const auto& [name, token] : {std::pair{"document", made.value().token}, std::pair{"invalid", std::string("x")}}) {
    SharedViewerScreen& viewer = open(token, 1100);
    const QImage picture = viewer.grab().toImage();
    // The branding line keeps its height on the error card too.
    for (QLabel* label : viewer.findChildren<QLabel*>()) {
      if (label->text() == QLatin1String("Shared via tellwick") && label->isVisible()) {
        EXPECT_GT(label->height(), 8);
      }
    }
    if (!dir.isEmpty()) {
      EXPECT_TRUE(picture.save(QDir(dir).filePath(QStringLiteral("shared-viewer-view-%1-light.png").arg(QLatin1String(name)))));
    }
  }
}

}  // namespace
}  // namespace tellwick::collaboration
