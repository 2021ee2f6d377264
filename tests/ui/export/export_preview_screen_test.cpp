// The device preview driven by keys, buttons and drags: page turning and its
// limits, a held arrow key, device changes, the overlays and the hand-off of
// the unchanged settings.

#include "features/export/presentation/export_preview_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QTest>

#include <set>

#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "support/test_support.h"
#include "features/export/presentation/compile_screen.h"
#include "platform/pdf/pdf_document.h"
#include "platform/pdf/pdf_rich_text.h"

namespace tellwick::exporting {
namespace {

// The id doubles as the title, and the word count follows from the text: the repeated sentence has
// nine words, so 80 paragraphs give 720. Zero paragraphs would give empty content and a count of
// 0. The page tests use 80 or more so that the text runs over several pages.
binder::DocumentEntity previewDoc(const char* id, int order, int paragraphs) {
  binder::DocumentEntity d;
  d.id = id;
  d.projectId = "p1";
  d.title = id;
  d.sortOrder = order;
  QString text;
  for (int i = 0; i < paragraphs; ++i) text += QStringLiteral("A line of the story that takes some room.\n");
  d.content = text.toStdString();
  d.wordCount = 9 * paragraphs;
  return d;
}

// Title page and contents are off, so the pages under test come from the documents alone. The
// custom title is what the running head is later expected to show. An empty id list includes no
// document.
CompileSettings previewSettings(std::initializer_list<QString> ids) {
  CompileSettings s;
  s.includedDocumentIds = DocumentIdSet(ids);
  s.includeTitlePage = false;
  s.includeTableOfContents = false;
  s.customTitle = "Night Train";
  return s;
}

// Puts the screen on a real window, so focus, layout and visibility work as they do in use. The
// export callback captures `this`, which ties the screen to this one harness object; `screen` is a
// plain pointer that the harness never deletes.
struct PreviewHarness {
  QWidget window;
  ExportPreviewScreen* screen;
  std::vector<CompileSettings> exported;

  PreviewHarness(CompileSettings settings, std::vector<binder::DocumentEntity> docs, PreviewPdfCompile compile = {}) {
    window.resize(1000, 800);
    window.show();
    screen = ExportPreviewScreen::push(
        &window, {.settings = std::move(settings), .documents = std::move(docs), .compilePdf = std::move(compile),
                  .onExport = [this](const CompileSettings& s) { exported.push_back(s); }});
    // Events queued by the push are delivered first and focus is set afterwards, because `key`
    // sends to whichever widget has the focus.
    QApplication::processEvents();
    screen->setFocus();
  }
  // Sends the press straight to the focus widget, past Qt's shortcut handling, and with no release
  // after it. `repeat` marks the event as auto-repeat, which is how a held key is imitated. Some
  // widget must have the focus.
  void key(Qt::Key key, bool repeat = false) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat);
    QApplication::sendEvent(QApplication::focusWidget(), &press);
  }
  // Order is first, previous, next, last, so {true, true, false, false} is what the last of
  // several pages gives.
  std::vector<bool> enabled() const {
    return {screen->firstButton()->isEnabled(), screen->previousButton()->isEnabled(),
            screen->nextButton()->isEnabled(), screen->lastButton()->isEnabled()};
  }
};

// A PDF of `pages` pages, each holding its number.
QByteArray numberedPdf(int pages) {
  pdf::PdfDocument doc;
  for (int i = 1; i <= pages; ++i) {
    pdf::PdfPage page;
    page.content = std::make_shared<pdf::PdfText>(QStringLiteral("Page number %1").arg(i));
    doc.addPage(std::move(page));
  }
  auto bytes = doc.save();
  // An EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a value. A
  // failed save is recorded here and the caller gets empty bytes.
  EXPECT_TRUE(bytes.ok());
  return bytes.ok() ? *bytes : QByteArray();
}

// With the real compile, a PDF export previews the file's own pages: its
// page count and shape; a failed compile or another format keeps the estimate.
TEST(ExportPreviewScreenTest, APdfPreviewShowsTheCompiledFile) {
  struct Case {
    const char* name;
    ExportFormat format;
    std::optional<int> compiledPages;  // none: the compile fails
    bool compiled;                     // the file's pages are shown
    bool asked;                        // the compile was asked for
  };
  // The epub row's three pages are never built: that format must not ask for a compile, so nothing
  // is there to answer.
  for (const Case& c : {Case{"pdf", ExportFormat::pdf, 3, true, true}, Case{"failed", ExportFormat::pdf, std::nullopt, false, true},
                        Case{"epub", ExportFormat::epub, 3, false, false}}) {
    SCOPED_TRACE(c.name);
    CompileSettings settings = previewSettings({"a"});
    settings.format = c.format;
    std::vector<CompileSettings> asked;
    // Keeps the compile's answer in the test's hands. The screen can be examined while the compile
    // is still pending, and then `finish` ends it with a file or a failure.
    std::function<void(std::optional<QByteArray>)> finish;
    PreviewHarness h(settings, {previewDoc("a", 0, 200)},
                     [&](const CompileSettings& s, std::function<void(std::optional<QByteArray>)> done) {
                       asked.push_back(s);
                       finish = std::move(done);
                     });
    // Must stop the test on a mismatch: `asked.front()` and `finish` below are valid only once the
    // compile has been asked for.
    ASSERT_EQ(asked.size(), c.asked ? 1u : 0u);
    // Taken before the compile answers, so the failed case can show that the same estimate is
    // still on the page label afterwards.
    const QString estimate = h.screen->pageLabel()->text();
    if (!c.asked) {
      EXPECT_FALSE(h.screen->compileStatus()->isVisible());
      continue;
    }
    EXPECT_EQ(asked.front(), settings);
    EXPECT_TRUE(h.screen->compileStatus()->isVisible());
    finish(c.compiledPages ? std::optional(numberedPdf(*c.compiledPages)) : std::nullopt);
    // The compiled pages may appear some time after `finish` returns, so the test waits for them.
    // For the failed compile the condition is true at once, as no pages will come.
    ASSERT_TRUE(tellwick::testing::waitUntil([&] { return h.screen->showsCompiledPages() || !c.compiledPages; }));
    QApplication::processEvents();
    EXPECT_EQ(h.screen->showsCompiledPages(), c.compiled);
    if (!c.compiled) {
      EXPECT_EQ(h.screen->pageLabel()->text(), estimate);
      // The status stays up after a failure, but now explains the estimate; after a success it
      // goes away.
      EXPECT_TRUE(h.screen->compileStatus()->isVisible());
      EXPECT_EQ(h.screen->compileStatus()->text(),
                QStringLiteral("The preview could not be compiled: the pages shown are an estimate."));
      continue;
    }
    EXPECT_FALSE(h.screen->compileStatus()->isVisible());
    EXPECT_EQ(h.screen->pageLabel()->text(), QStringLiteral("Page 1 of 3"));
    EXPECT_TRUE(h.screen->renderer()->showsCompiledPage());
    EXPECT_EQ(h.screen->renderer()->pageNumberText(), QString()) << "the file's page carries its own";
    EXPECT_FALSE(h.screen->deviceButtons()->isVisibleTo(h.screen));
    // A Letter page's shape, whatever the device.
    const QSize page = h.screen->renderer()->size();
    // `numberedPdf` sets no page size, so the default has to come out as Letter: 612 / 792 is
    // about 0.773. The tolerance covers rounding to whole pixels and still tells Letter from A4,
    // at about 0.707.
    EXPECT_NEAR(double(page.width()) / page.height(), 612.0 / 792.0, 0.02);
    // Three presses on three pages: the first two go to pages 2 and 3, and the third must change
    // nothing.
    h.key(Qt::Key_Right);
    h.key(Qt::Key_Right);
    h.key(Qt::Key_Right);
    EXPECT_EQ(h.screen->pageLabel()->text(), QStringLiteral("Page 3 of 3"));
    EXPECT_EQ(h.enabled(), (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(h.screen->renderer()->accessibleName(), QStringLiteral("Page 3"));
  }
}

// Even with no documents there is one page, so the label never reads "Page 1 of 0" and the current
// index stays at 0. The index counts from 0, the label from 1.
TEST(ExportPreviewScreenTest, OnePageDisablesEverything) {
  PreviewHarness h(previewSettings({}), {});
  EXPECT_EQ(h.screen->pageLabel()->text(), "Page 1 of 1");
  EXPECT_EQ(h.enabled(), (std::vector<bool>{false, false, false, false}));
  h.key(Qt::Key_Right);
  EXPECT_EQ(h.screen->state().currentPage(), 0);
  EXPECT_EQ(h.screen->renderer()->runningHead(), "") << "never on page 1";
  EXPECT_EQ(h.screen->renderer()->pageNumberText(), "1");
}

TEST(ExportPreviewScreenTest, KeysTurnOnePageEachAndComeBeforeWindowShortcuts) {
  PreviewHarness h(previewSettings({"a", "b"}), {previewDoc("a", 0, 80), previewDoc("b", 1, 80)});
  // Page index 2 is later expected to have all four buttons enabled, which needs at least one more
  // page after it.
  ASSERT_GE(h.screen->state().pages().size(), 4u);
  int shortcutFired = 0;
  // A rival for the same key on the window. If the screen did not claim the arrow first, the
  // shortcut would fire and the page would not turn.
  QShortcut shortcut(QKeySequence(Qt::Key_Right), &h.window);
  QObject::connect(&shortcut, &QShortcut::activated, [&] { ++shortcutFired; });
  EXPECT_EQ(QApplication::focusWidget(), h.screen);
  // Unlike the harness's `key`, QTest's key click goes through Qt's shortcut handling, so this
  // press really tests who comes first.
  QTest::keyClick(h.screen, Qt::Key_Right);
  EXPECT_EQ(shortcutFired, 0);
  EXPECT_EQ(h.screen->state().currentPage(), 1);
  // Held: one press, then repeats.
  h.key(Qt::Key_Right);
  // The single press moved from index 1 to 2. The five repeats must add nothing, or a held key
  // would race through the document.
  for (int i = 0; i < 5; ++i) h.key(Qt::Key_Right, true);
  EXPECT_EQ(h.screen->state().currentPage(), 2);
  EXPECT_EQ(h.enabled(), (std::vector<bool>{true, true, true, true}));
  EXPECT_EQ(h.screen->renderer()->runningHead(), "Night Train");
  QTest::keyClick(h.screen, Qt::Key_Left);
  EXPECT_EQ(h.screen->state().currentPage(), 1);
  QTest::mouseClick(h.screen->lastButton(), Qt::LeftButton);
  EXPECT_EQ(h.enabled(), (std::vector<bool>{true, true, false, false}));
  // On the last page a further press is ignored, and the index stays one below the page count.
  h.key(Qt::Key_Right);
  EXPECT_EQ(h.screen->state().currentPage(), int(h.screen->state().pages().size()) - 1);

  // Changing the device from the last page goes back to index 0, since another page size can
  // divide the text into a different number of pages.
  QTest::mouseClick(h.screen->deviceButtons()->segment(2), Qt::LeftButton);
  EXPECT_EQ(h.screen->state().device(), DevicePreset::letter);
  EXPECT_EQ(h.screen->state().currentPage(), 0);
  // Compares only the first nine characters, "Page 1 of", because the total depends on how the
  // text is laid out.
  EXPECT_EQ(h.screen->pageLabel()->text().left(9), "Page 1 of");
}

TEST(ExportPreviewScreenTest, TabAndEnterStayOnThePageOverTheStudio) {
  // The window's own controls under the page: never reached, never pressed.
  QWidget under;
  under.resize(1000, 800);
  auto* behind = new QPushButton(QStringLiteral("Behind"), &under);
  auto* field = new QLineEdit(&under);
  field->move(0, 40);
  int behindPresses = 0;
  QObject::connect(behind, &QPushButton::clicked, [&] { ++behindPresses; });
  under.show();
  under.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&under));
  behind->setFocus();
  // The page is pushed from the focused button itself, not from the window, so focus starts on a
  // control that the page must take it away from.
  auto* screen = ExportPreviewScreen::push(behind, {.settings = previewSettings({"a"}), .documents = {previewDoc("a", 0, 80)}});
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return screen->isAncestorOf(QApplication::focusWidget()) ||
                                                         QApplication::focusWidget() == screen; }));
  std::set<QWidget*> reached;
  // Goes through the focus chain forwards and then backwards, checking after every step, as focus
  // could slip out at either end of the page's controls.
  for (Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
    for (int i = 0; i < 30; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
      QWidget* now = QApplication::focusWidget();
      // Losing the focus altogether fails too: `isAncestorOf` is false for a null widget, and the
      // message then says "nothing".
      ASSERT_TRUE(now == screen || screen->isAncestorOf(now))
          << "Tab " << i << " left the page for " << (now ? now->metaObject()->className() : "nothing");
      reached.insert(now);
    }
  }
  // The set counts each widget once. Without this check, a page that simply held the focus in one
  // place would pass the loop above.
  EXPECT_GE(reached.size(), 4u) << "the page's own controls are reached";
  // Focus goes to the screen itself, so that Return is not just taken by one of the page's own
  // buttons.
  screen->setFocus();
  QTest::keyClick(screen, Qt::Key_Return);
  EXPECT_EQ(behindPresses, 0);

  // A focus that wanders behind comes back onto the page.
  field->setFocus();
  EXPECT_TRUE(tellwick::testing::waitUntil([&] { return screen->isAncestorOf(QApplication::focusWidget()) ||
                                                         QApplication::focusWidget() == screen; }));
  screen->closePage();
}

TEST(ExportPreviewScreenTest, SwipesTurnPagesByTheirEndVelocity) {
  struct Case {
    const char* name;
    std::vector<DragSample> samples;
    std::optional<double> velocity;
  };
  // Samples are a time in ms and an x position, and velocity is in px/s, negative to the left.
  // From 300 to 250 in 100 ms is -50 / 0.1 = -500. In the last row, 0 to 40 between 500 and 600 ms
  // gives 400, where the whole drag would give about 67. With one sample or no time passed there
  // is no velocity, which avoids dividing by zero.
  for (const Case& c : std::vector<Case>{
           {"one sample", {{0, 10}}, std::nullopt},
           {"no time passed", {{5, 10}, {5, 40}}, std::nullopt},
           {"left at 500 px/s", {{0, 300}, {50, 275}, {100, 250}}, -500.0},
           {"only the last 100 ms count", {{0, 0}, {500, 0}, {550, 20}, {600, 40}}, 400.0},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(horizontalDragVelocity(c.samples), c.velocity);
  }
  PreviewHarness h(previewSettings({"a"}), {previewDoc("a", 0, 80)});
  // On the page itself: the area under it sees the drag.
  QWidget* area = h.screen->renderer();
  // The timestamps are set by hand, so the speed depends on `ms` and not on how fast the test
  // runs. Move and release share one time and place, so the release adds no slow tail to the drag.
  const auto drag = [&](int fromX, int toX, int ms) {
    const QPointF from(fromX, 200), to(toX, 200);
    QMouseEvent press(QEvent::MouseButtonPress, from, area->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, {});
    press.setTimestamp(1000);
    QApplication::sendEvent(area, &press);
    QMouseEvent move(QEvent::MouseMove, to, area->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
    move.setTimestamp(1000 + ms);
    QApplication::sendEvent(area, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, area->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, {});
    release.setTimestamp(1000 + ms);
    QApplication::sendEvent(area, &release);
  };
  drag(300, 200, 50);  // 2000 px/s to the left
  EXPECT_EQ(h.screen->state().currentPage(), 1);
  // 5 px in 100 ms is 50 px/s, which must leave the page where it is.
  drag(200, 205, 100);  // too slow
  EXPECT_EQ(h.screen->state().currentPage(), 1);
  // The same 2000 px/s to the right turns back to the page before.
  drag(200, 300, 50);
  EXPECT_EQ(h.screen->state().currentPage(), 0);
}

TEST(ExportPreviewScreenTest, ANarrowWindowChoosesTheDeviceFromAList) {
  PreviewHarness h(previewSettings({"a"}), {previewDoc("a", 0, 80)});
  // Leaves the first page, so that the return to index 0 after the device change proves something.
  h.screen->nextPage();
  h.window.resize(500, 800);
  QApplication::processEvents();
  // `isVisibleTo` asks whether the control is hidden within the screen, so the state of the
  // windows above it does not matter.
  EXPECT_TRUE(h.screen->deviceList()->isVisibleTo(h.screen));
  EXPECT_FALSE(h.screen->deviceButtons()->isVisibleTo(h.screen));
  EXPECT_EQ(h.screen->deviceList()->itemText(1), QString::fromUtf8("Paperback (6\u00D79)"));
  // Emitted by hand because `activated` stands for a user's choice; setting the combo box's index
  // from code would not send it.
  emit h.screen->deviceList()->activated(1);
  EXPECT_EQ(h.screen->state().device(), DevicePreset::paperback);
  EXPECT_EQ(h.screen->state().currentPage(), 0);
  QTest::keyClick(h.screen, Qt::Key_Escape);
  EXPECT_FALSE(h.screen->isVisible()) << "Escape takes the page away";
}

TEST(ExportPreviewScreenTest, OverlaysFollowTheSettings) {
  CompileSettings noTitle = previewSettings({"a"});
  noTitle.customTitle.reset();
  noTitle.includePageNumbers = false;
  PreviewHarness h(noTitle, {previewDoc("a", 0, 80)});
  // The running head is never shown on page 1, so only a later page can show that it is missing
  // because of the settings.
  h.screen->nextPage();
  EXPECT_EQ(h.screen->renderer()->runningHead(), "");
  EXPECT_EQ(h.screen->renderer()->pageNumberText(), "");
}

TEST(ExportPreviewScreenTest, ExportFromTheStudioClosesThePageAndHandsOnTheSettings) {
  std::vector<CompileSettings> compiled;
  CompileScreenArgs args;
  args.projectId = "p1";
  args.projectTitle = "Night Train";
  args.documents = {previewDoc("a", 0, 3)};
  args.onCompile = [&](const CompileSettings& s) { compiled.push_back(s); };
  CompileScreen studio(std::move(args));
  studio.resize(1000, 800);
  studio.show();
  // An edit made after the studio was built, so the comparison below also covers changes made
  // since the arguments were passed.
  studio.updateSettings(studio.settings().copyWith({.authorName = "Ann"}));
  // Closing may delete the page. The QPointer then turns null, and the last check looks at it
  // before asking for visibility.
  QPointer<ExportPreviewScreen> page = studio.openPreview();
  ASSERT_TRUE(page);
  // A device picked in the preview is only for looking: the settings handed on must still equal
  // the studio's own.
  page->selectDevice(DevicePreset::a4);
  QTest::mouseClick(page->exportButton(), Qt::LeftButton);
  ASSERT_EQ(compiled.size(), 1u);
  EXPECT_EQ(compiled[0], studio.settings());
  EXPECT_FALSE(page && page->isVisible());
}

}  // namespace
}  // namespace tellwick::exporting
