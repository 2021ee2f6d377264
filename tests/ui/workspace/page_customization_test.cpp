// Customizing a preview page: the promotion into a stored layout page, the
// frames moved and resized on the page picture within the margins, each
// gesture stored once and undoable, the reset to the automatic layout. Over
// a real layout store (rows read back with the sqlcipher program), a preview
// compile the test finishes by hand and a renderer that answers at once.

#include <gmock/gmock.h>

#include <QApplication>
#include <QDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QPromise>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "core/database/table_test_support.h"
#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "core/utils/app_snack_bar.h"
#include "features/editor/fake_editor_timers.h"
#include "features/page_layout/data/repositories/layout_repository.h"
#include "features/page_layout/bloc/layout_history_cubit.h"
#include "features/workspace/data/repositories/design_theme_repository.h"
#include "features/workspace/domain/entities/design_theme_presets.h"
#include "features/workspace/presentation/screens/design_wrapper.h"
#include "features/workspace/presentation/widgets/customization_toolbar.h"
#include "features/workspace/presentation/widgets/desktop_preview_column.h"
#include "features/workspace/presentation/widgets/page_customization_overlay.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "support/outside_programs.h"

namespace tellwick::workspace {
namespace {

using exporting::PreviewCompileOutcome;
using page_layout::LayoutElement;

// ---- the frame arithmetic ----

struct FrameCase {
  // Printed with a failed comparison, since all the cases run inside one test and the values alone
  // would not say which row broke.
  const char* name;
  PageDimensions page;
  QRectF frame;
  std::optional<FrameCorner> corner;  // none: a move
  // The pull in page points, positive to the right and down. For a resize it is applied to the
  // named corner, while the corner across from it stays where it is.
  double dx, dy;
  QRectF expected;
};

// The limits come from the page size less its margins. On the 432 x 648 page the block runs from x
// = 63 to 432 - 54 = 378 and from y = 54 to 648 - 54 = 594. A 200 x 300 frame pushed far down and
// right therefore ends at x = 378 - 200 = 178 and y = 594 - 300 = 294.
TEST(PageCustomizationFrames, MovesAndResizesStayInsideTheMargins) {
  const PageDimensions sixByNine{432, 648, 63, 54, 54, 54};
  const PageDimensions inch{432, 648, 72, 72, 72, 72};
  // A resize has two limits: the margins outward and 18 points a side inward. The edges across
  // from the dragged corner must not shift when a limit is hit. In the crossed top-left case right
  // and bottom stay at 200, so the frame ends at 200 - 18 = 182. In the case past the margin the
  // left edge stops at 63 and the width becomes 200 - 63 = 137.
  const FrameCase cases[] = {
      {"far left stops at the inside margin", sixByNine, {63, 54, 315, 540}, std::nullopt, -400, 0, {63, 54, 315, 540}},
      {"down and right up to the far margins", sixByNine, {63, 54, 200, 300}, std::nullopt, 500, 500, {178, 294, 200, 300}},
      {"a frame wider than the block sits at the left margin", inch, {72, 72, 500, 100}, std::nullopt, 40, 0,
       {72, 72, 500, 100}},
      {"bottom-right inward stops at 18 x 18", sixByNine, {63, 54, 315, 540}, FrameCorner::bottomRight, -1000, -1000,
       {63, 54, 18, 18}},
      {"bottom-right outward stops at the margins", sixByNine, {100, 100, 100, 100}, FrameCorner::bottomRight, 900, 900,
       {100, 100, 278, 494}},
      {"top-left past the opposite corner keeps right and bottom", sixByNine, {100, 100, 100, 100},
       FrameCorner::topLeft, 500, 500, {182, 182, 18, 18}},
      {"top-left past the margin keeps the right edge", sixByNine, {100, 100, 100, 100}, FrameCorner::topLeft, -200,
       -200, {63, 54, 137, 146}},
      {"top-right up past the margin keeps the bottom edge", sixByNine, {100, 100, 100, 100}, FrameCorner::topRight, 10,
       -200, {100, 54, 110, 146}},
      {"bottom-left left past the margin keeps the right edge", sixByNine, {100, 100, 100, 100},
       FrameCorner::bottomLeft, -200, 20, {63, 100, 137, 120}},
  };
  for (const FrameCase& c : cases) {
    QRectF got;
    if (c.corner) {
      got = resizedFrame(c.page, c.frame, *c.corner, c.dx, c.dy);
    } else {
      // A move clamps each axis by itself and hands the size through unchanged. The size has to go
      // into the clamp because the far limit depends on it. A frame wider than the block has no
      // valid range at all, and then the left margin wins.
      got = QRectF(clampFrameX(c.page, c.frame.x() + c.dx, c.frame.width()),
                   clampFrameY(c.page, c.frame.y() + c.dy, c.frame.height()), c.frame.width(), c.frame.height());
    }
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

// ---- the preview column and the overlay ----

class InstantPages final : public PageRasterizer {
 public:
  // Calls `done` before returning, so a page picture needs no thread or wait. The arguments are
  // ignored: each page gets the same grey 60 x 90 picture, which has the 2:3 shape of the 6 x 9
  // page set up below.
  void renderPage(int, const PdfBytes&, Done done) override {
    auto image = std::make_shared<ProofImage>();
    image->image = QImage(60, 90, QImage::Format_RGB32);
    image->image.fill(Qt::lightGray);
    done(image);
  }
};

class PageCustomizationTest : public tellwick::testing::DatabaseTest {
 protected:
  // The base class goes first because the tables and the layout repository need its open database.
  // The theme is saved before a wrapper exists, so the first load already finds the 6 x 9 page.
  void SetUp() override {
    DatabaseTest::SetUp();
    applyTheme(*qApp, AppTheme::lightTheme());
    createTable(db().layoutPages());
    createTable(db().layoutElements());
    createTable(db().layoutTemplates());
    layouts_ = std::make_shared<page_layout::LayoutRepository>(db());
    DesignTheme theme = classicTheme();
    theme.pageWidth = 6;
    theme.pageHeight = 9;
    // With no margins stored, the automatic ones apply. The promoted frame later shows them in
    // points: 63 on the left and 54 on the other three sides.
    theme.marginTop = theme.marginBottom = theme.marginInside = theme.marginOutside = std::nullopt;
    ASSERT_TRUE(themes_->saveActiveTheme("p", theme).ok());
  }
  // The wrapper must go before the database, because its widgets hold the layout repository. The
  // event pass between the two lets work it left queued run while the database is still there.
  void TearDown() override {
    wrapper_.reset();
    QApplication::processEvents();
    DatabaseTest::TearDown();
  }

  // Builds the wrapper over the fakes and shows it. The callbacks capture the fixture, so the
  // wrapper must not outlive it.
  void open() {
    DesignWrapperServices services;
    services.themes = themes_;
    services.timers = timers_;
    services.rasterizer = std::make_shared<InstantPages>();
    services.layouts = layouts_;
    services.previewCompiler = [this] {
      DesignPreviewCompiler compiler;
      // Counts the start of each compile. Tests compare this count before and after a timer
      // advance to see that exactly one new compile was asked for.
      compiler.prefetch = [this](const QString&) -> Result<exporting::PreviewCompileBundle, exporting::PreviewCompileException> {
        ++prefetches_;
        return exporting::PreviewCompileBundle{};
      };
      // Hands out a started future with no result and keeps its promise. The preview therefore
      // stays in its compiling state until finishCompile() answers.
      compiler.compile = [this](const exporting::PreviewCompileBundle&, CancelToken) {
        auto promise = std::make_shared<QPromise<PreviewCompileOutcome>>();
        promise->start();
        compiles_.push_back(promise);
        return promise->future();
      };
      return compiler;
    };
    wrapper_ = std::make_unique<DesignWrapper>(QStringLiteral("p"), std::move(services));
    wrapper_->resize(1400, 900);
    wrapper_->show();
    settle();
  }
  // Ten pages: the title page, then chapter "c1" with nodes n1... two to a page.
  void finishCompile() {
    // Answers the newest promise, so at least one compile must have been started by then. The
    // bytes carry the number of compiles so far, which makes the PDF of a later compile differ
    // from an earlier one.
    exporting::PreviewCompileResult result;
    result.pdfBytes = "pdf" + QByteArray::number(int(compiles_.size()));
    result.pageCount = 10;
    binder::DocumentEntity d;
    d.id = "c1";
    d.title = "The Long Street";
    d.wordCount = 3000;
    result.compiledDocuments.push_back(d);
    result.titlePageRendered = true;
    // The title page gets an empty entry, so an index into the list equals the zero-based page
    // number. Page 5 then holds nodes 2 * 5 - 1 = n9 to 2 * 5 = n10, the values the promotion test
    // looks for.
    result.pageNodes.push_back({});
    for (int page = 1; page < 10; ++page)
      result.pageNodes.push_back({QStringLiteral("c1"), QStringLiteral("n%1").arg(2 * page - 1),
                                  QStringLiteral("n%1").arg(2 * page)});
    compiles_.back()->addResult(PreviewCompileOutcome(result));
    compiles_.back()->finish();
    settle();
  }
  // Several passes, because handling one event can queue another, as with a future's result that
  // leads to a repaint. The number is fixed, so a test cannot hang here.
  static void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }
  DesktopPreviewColumn& column() const { return *wrapper_->previewColumn(); }
  PageCustomizationOverlay* overlay() const { return column().overlay(); }
  // Takes a zero-based page, while the titles and the stored page number count from one. The
  // overlay may be missing afterwards, when the page is refused or its promotion fails, so callers
  // check for it. The enter animation is ended at once instead of being waited for.
  void customize(int page) {
    wrapper_->previewCubit()->goToPage(page);
    settle();
    column().customizeButton()->click();
    settle();
    if (overlay()) overlay()->finishEnterAnimation();
    settle();
  }
  // Returns the first visible bar in the window, so one that is hidden but not yet deleted does
  // not count. Null means that no message is on show.
  AppSnackBar* snackBar() const {
    for (AppSnackBar* bar : wrapper_->window()->findChildren<AppSnackBar*>()) {
      if (bar->isVisible()) return bar;
    }
    return nullptr;
  }
  // The sqlcipher program's answer to `sql`, outside our code.
  QString outside(const QString& sql) {
    const auto run = tellwick::testing::runOutsideProgram(
        "sqlcipher", {"-cmd", QString::fromStdString(keyPragma()), path("tables.db"), sql}, "sqlcipher");
    EXPECT_TRUE(run);
    if (!run) return {};
    EXPECT_EQ(run->exitCode, 0) << run->errors.toStdString();
    return QString::fromUtf8(run->output).trimmed();
  }
  // Reads the first layout page of "c1" through the repository, not through the overlay, so that a
  // test can tell what is stored from what is shown. The result is empty if there is no page or a
  // read fails, so front() on it needs a page promoted earlier.
  std::vector<LayoutElement> storedElements() {
    auto pages = layouts_->getPagesForDocument(QStringLiteral("c1"));
    if (!pages || pages.value().empty()) return {};
    auto elements = layouts_->getElementsForPage(pages.value().front().id);
    return elements ? elements.value() : std::vector<LayoutElement>{};
  }
  // The local position is worked out anew for each event, because the frame itself moves or
  // shrinks under the pointer during a drag; the screen point is the fixed reference. As in real
  // Qt events, a move names no button but lists the held one, and a release names the left button
  // with none still held.
  static void send(QWidget* target, QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
    QMouseEvent e(type, target->mapFromGlobal(QPointF(global)), QPointF(global),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
  }
  // A press at `from`, moves to the screen points `steps` away from it and,
  // unless `andRelease` is false, a release at the last; that last point.
  static QPoint drag(QWidget* target, QPoint from, const std::vector<QPoint>& steps, bool andRelease = true) {
    const QPoint pressed = target->mapToGlobal(from);
    send(target, QEvent::MouseButtonPress, pressed, Qt::LeftButton);
    for (QPoint step : steps) send(target, QEvent::MouseMove, pressed + step, Qt::LeftButton);
    const QPoint last = pressed + steps.back();
    if (andRelease) release(target, last);
    settle();
    return last;
  }
  static void release(QWidget* target, QPoint global) {
    send(target, QEvent::MouseButtonRelease, global, Qt::NoButton);
    settle();
  }

  InMemoryPreferenceStore preferences_;
  // Built from the preference store, so it has to be declared after it: members are initialized in
  // the order of their declaration.
  std::shared_ptr<DesignThemeRepository> themes_ = std::make_shared<DesignThemeRepository>(preferences_);
  std::shared_ptr<editing::FakeEditorTimers> timers_ = std::make_shared<editing::FakeEditorTimers>();
  // Filled in SetUp(), since the database is not open yet when the fixture is constructed.
  std::shared_ptr<page_layout::LayoutRepository> layouts_;
  std::vector<std::shared_ptr<QPromise<PreviewCompileOutcome>>> compiles_;
  int prefetches_ = 0;
  std::unique_ptr<DesignWrapper> wrapper_;
};

TEST_F(PageCustomizationTest, PromotesAPreviewPageIntoOneStoredLayoutPageOnce) {
  open();
  // While compiling there is nothing to customize.
  ASSERT_NE(column().customizeButton(), nullptr);
  EXPECT_FALSE(column().customizeButton()->isVisible());
  finishCompile();
  EXPECT_TRUE(column().customizeButton()->isVisible());

  // Zero-based page 5 is the sixth page, so the row is stored with number 6 and the title reads
  // "Page 6 of 10".
  customize(5);
  ASSERT_NE(overlay(), nullptr);
  EXPECT_EQ(outside("SELECT count(*) FROM layout_pages"), QStringLiteral("1"));
  EXPECT_EQ(outside("SELECT document_id, page_number, page_width, page_height FROM layout_pages"),
            QStringLiteral("c1|6|432.0|648.0"));
  const QString anchor = outside("SELECT content_anchor FROM layout_pages");
  EXPECT_THAT(anchor.toStdString(), ::testing::HasSubstr("\"paragraphNodeId\":\"n9\""));
  // The first frame fills the whole text block: 432 - 63 - 54 = 315 wide and 648 - 54 - 54 = 540
  // high.
  EXPECT_EQ(outside("SELECT type, x, y, width, height FROM layout_elements"), QStringLiteral("flowContent|63.0|54.0|315.0|540.0"));
  const QJsonObject content = QJsonDocument::fromJson(outside("SELECT content_json FROM layout_elements").toUtf8()).object();
  EXPECT_EQ(content.value(QStringLiteral("documentId")).toString(), QStringLiteral("c1"));
  EXPECT_EQ(content.value(QStringLiteral("startNodeId")).toString(), QStringLiteral("n9"));
  EXPECT_EQ(content.value(QStringLiteral("endNodeId")).toString(), QStringLiteral("n10"));
  EXPECT_EQ(overlay()->titleLabel()->text(), QStringLiteral("Page 6 of 10 — Custom Layout"));
  ASSERT_EQ(overlay()->elements().size(), 1u);
  EXPECT_NE(overlay()->toolbar(), nullptr);

  // Done goes back to the preview and asks for a compile after the wait.
  overlay()->toolbar()->doneButton()->click();
  settle();
  EXPECT_EQ(overlay(), nullptr);
  // Read after Done and before the timers move, so the check below counts just the compile that
  // the wait lets through.
  const int before = prefetches_;
  timers_->advance(DesignPreviewCubit::kDebounceMs);
  settle();
  EXPECT_EQ(prefetches_, before + 1);
  finishCompile();

  // The same page again reuses its layout page; the next page gets its own.
  customize(5);
  ASSERT_NE(overlay(), nullptr);
  EXPECT_EQ(outside("SELECT count(*) FROM layout_pages"), QStringLiteral("1"));
  overlay()->closeButton()->click();
  settle();
  finishCompile();
  // Page 6 starts at n11 where page 5 started at n9, which gives its row an anchor of its own.
  customize(6);
  EXPECT_EQ(outside("SELECT count(*) FROM layout_pages"), QStringLiteral("2"));
  EXPECT_EQ(outside("SELECT count(DISTINCT content_anchor) FROM layout_pages"), QStringLiteral("2"));
}

TEST_F(PageCustomizationTest, TheTitlePageCannotBeCustomized) {
  open();
  finishCompile();
  // The first entry of the page list names no document and no nodes, so there is no text that a
  // layout page could be anchored to.
  customize(0);
  EXPECT_EQ(overlay(), nullptr);
  ASSERT_NE(snackBar(), nullptr);
  EXPECT_EQ(snackBar()->text(), QStringLiteral("This page cannot be customized (title/TOC page)"));
  EXPECT_EQ(outside("SELECT count(*) FROM layout_pages"), QStringLiteral("0"));
}

TEST_F(PageCustomizationTest, AFailedPromotionLeavesThePreviewAndNoPage) {
  open();
  finishCompile();
  // The trigger refuses only the frame's row; the page's own row could still be written. Finding
  // no page afterwards therefore shows that the two are stored together or not at all.
  ASSERT_TRUE(connection()
                  .execute("CREATE TRIGGER refuse BEFORE INSERT ON layout_elements BEGIN SELECT RAISE(ABORT, 'no'); END")
                  .ok());
  customize(5);
  EXPECT_EQ(overlay(), nullptr);
  // The failure must also end the busy state, or the column would stay blocked after the message.
  EXPECT_FALSE(column().isBusy());
  ASSERT_NE(snackBar(), nullptr);
  EXPECT_EQ(snackBar()->text(), QStringLiteral("Failed to open page customization. Please try again."));
  // The page went with its frame.
  EXPECT_EQ(outside("SELECT count(*) FROM layout_pages"), QStringLiteral("0"));
}

TEST_F(PageCustomizationTest, AGestureIsStoredOnceAtItsEndAndIsOneUndoStep) {
  open();
  finishCompile();
  customize(5);
  ASSERT_NE(overlay(), nullptr);
  // The id and the frame widget are kept for the whole test. The overlay has to go on using the
  // same widget for an element after a store, or the second drag would go to a dead pointer.
  const QString id = overlay()->elements().front().id;
  DraggableElement* frame = overlay()->draggable(id);
  ASSERT_NE(frame, nullptr);

  // A press without a move selects and stores nothing.
  drag(frame, frame->bodyRect().center(), {{0, 0}});
  ASSERT_TRUE(frame->isSelected());
  EXPECT_FALSE(overlay()->history().state().canUndo);

  // The bottom-right handle dragged far inward, in steps: the view follows,
  // the store waits for the release; then an 18-point square.
  const QPoint corner = frame->handleRect(FrameCorner::bottomRight).center();
  const QPoint last = drag(frame, corner, {{-100, -100}, {-2000, -2000}}, false);
  // The pull goes far beyond the frame's size, so the result is the 18-point minimum whatever
  // scale the page picture has.
  EXPECT_EQ(overlay()->elements().front().width, 18);
  EXPECT_EQ(storedElements().front().width, 315);
  release(frame, last);
  EXPECT_EQ(storedElements().front().width, 18);
  EXPECT_EQ(storedElements().front().height, 18);
  ASSERT_TRUE(overlay()->toolbar()->undoButton()->isEnabled());

  // Moved right and down, then far left: held at the inside margin, one step.
  drag(frame, frame->bodyRect().center(), {{60, 45}, {20, 45}, {-600, 45}});
  const LayoutElement moved = storedElements().front();
  EXPECT_EQ(moved.x, 63);
  EXPECT_GT(moved.y, 54);

  // Undo twice goes back through both, the row following; redo comes forward again.
  overlay()->toolbar()->undoButton()->click();
  settle();
  EXPECT_EQ(storedElements().front().y, 54);
  EXPECT_EQ(storedElements().front().width, 18);
  overlay()->toolbar()->undoButton()->click();
  settle();
  EXPECT_EQ(storedElements().front().width, 315);
  EXPECT_EQ(storedElements().front().height, 540);
  EXPECT_EQ(overlay()->elements().front().width, 315);
  EXPECT_FALSE(overlay()->toolbar()->undoButton()->isEnabled());
  // Two clicks with no event pass between them: the second has to build on the state the first one
  // left.
  overlay()->toolbar()->redoButton()->click();
  overlay()->toolbar()->redoButton()->click();
  settle();
  EXPECT_EQ(storedElements().front().y, moved.y);
  EXPECT_EQ(storedElements().front().width, 18);
  EXPECT_FALSE(overlay()->toolbar()->redoButton()->isEnabled());
}

TEST_F(PageCustomizationTest, AFailedStoreSaysSoAndPutsTheFrameBack) {
  open();
  finishCompile();
  customize(5);
  ASSERT_NE(overlay(), nullptr);
  const QString id = overlay()->elements().front().id;
  DraggableElement* frame = overlay()->draggable(id);
  // Selected directly instead of by a press, so that the handle can be dragged at once.
  frame->setSelected(true);
  // Set up after the page is open, and only for updates: the promotion inserts its row and must
  // succeed, while storing the gesture changes that row and fails.
  ASSERT_TRUE(connection()
                  .execute("CREATE TRIGGER refuse BEFORE UPDATE ON layout_elements BEGIN SELECT RAISE(ABORT, 'no'); END")
                  .ok());
  drag(frame, frame->handleRect(FrameCorner::bottomRight).center(), {{-50, -50}});
  ASSERT_NE(snackBar(), nullptr);
  EXPECT_EQ(snackBar()->text(), QStringLiteral("Failed to save page layout. Please try again."));
  EXPECT_EQ(overlay()->elements().front().width, 315);
  EXPECT_EQ(overlay()->elements().front().height, 540);
  // A gesture that was not stored leaves no undo step, or undo would go back to a state that was
  // never left.
  EXPECT_FALSE(overlay()->history().state().canUndo);
}

TEST_F(PageCustomizationTest, ResetToAutoAsksFirstThenDeletesThePage) {
  open();
  finishCompile();
  customize(5);
  ASSERT_NE(overlay(), nullptr);
  CustomizationToolbar* bar = overlay()->toolbar();
  // click() returns with the question still open, so the test can look for it. A dialog with an
  // event loop of its own would hold the test on this line.
  bar->resetButton()->click();
  settle();
  ASSERT_NE(bar->confirmation(), nullptr);
  QPushButton* cancel = nullptr;
  for (QPushButton* b : bar->confirmation()->findChildren<QPushButton*>())
    if (b->text() == QStringLiteral("Cancel")) cancel = b;
  ASSERT_NE(cancel, nullptr);
  cancel->click();
  settle();
  EXPECT_NE(overlay(), nullptr);
  EXPECT_EQ(outside("SELECT count(*) FROM layout_pages"), QStringLiteral("1"));

  // The toolbar pointer is still the one from before the question, so cancelling must leave the
  // toolbar in place. After the reset it is not used again.
  bar->resetButton()->click();
  settle();
  ASSERT_NE(bar->confirmation(), nullptr);
  QPushButton* reset = nullptr;
  for (QPushButton* b : bar->confirmation()->findChildren<QPushButton*>())
    if (b->text() == QStringLiteral("Reset")) reset = b;
  ASSERT_NE(reset, nullptr);
  const int before = prefetches_;
  reset->click();
  settle();
  EXPECT_EQ(overlay(), nullptr);
  EXPECT_EQ(outside("SELECT count(*) FROM layout_pages"), QStringLiteral("0"));
  // The frame's row has to go with its page; a leftover would belong to no page.
  EXPECT_EQ(outside("SELECT count(*) FROM layout_elements"), QStringLiteral("0"));
  timers_->advance(DesignPreviewCubit::kDebounceMs);
  settle();
  EXPECT_EQ(prefetches_, before + 1);
}

TEST_F(PageCustomizationTest, PagingShowsPagesWithoutALayoutAsPicturesOnly) {
  open();
  finishCompile();
  // Zero-based 8 is page 9, the last but one, so a single step forward reaches the end and next is
  // disabled there.
  customize(8);
  ASSERT_NE(overlay(), nullptr);
  EXPECT_TRUE(overlay()->previousButton()->isEnabled());
  overlay()->nextButton()->click();
  settle();
  EXPECT_EQ(overlay()->titleLabel()->text(), QStringLiteral("Page 10 of 10"));
  EXPECT_FALSE(overlay()->nextButton()->isEnabled());
  // A page without a layout has nothing to edit, so the toolbar is missing altogether and not
  // merely disabled. It comes back with the frame on return to page 9.
  EXPECT_EQ(overlay()->toolbar(), nullptr);
  EXPECT_TRUE(overlay()->elements().empty());
  overlay()->previousButton()->click();
  settle();
  EXPECT_EQ(overlay()->titleLabel()->text(), QStringLiteral("Page 9 of 10 — Custom Layout"));
  EXPECT_NE(overlay()->toolbar(), nullptr);
  EXPECT_NE(overlay()->draggable(overlay()->elements().front().id), nullptr);
}

TEST_F(PageCustomizationTest, AnUnreadablePageSaysSoAndRetries) {
  open();
  finishCompile();
  customize(5);
  ASSERT_NE(overlay(), nullptr);
  // Renaming the table makes the read fail but keeps the row, so that renaming it back lets the
  // retry find the same frame.
  ASSERT_TRUE(connection().execute("ALTER TABLE layout_elements RENAME TO elements_away").ok());
  // click() needs the button to be enabled, not visible, so it can start a reload before an error
  // is shown.
  overlay()->retryButton()->click();  // a reload of the shown page
  settle();
  EXPECT_EQ(overlay()->errorText(), std::optional<QString>(QStringLiteral("Failed to load page data")));
  EXPECT_TRUE(overlay()->retryButton()->isVisible());
  ASSERT_TRUE(connection().execute("ALTER TABLE elements_away RENAME TO layout_elements").ok());
  overlay()->retryButton()->click();
  settle();
  EXPECT_EQ(overlay()->errorText(), std::nullopt);
  EXPECT_EQ(overlay()->elements().size(), 1u);
  EXPECT_EQ(overlay()->titleLabel()->text(), QStringLiteral("Page 6 of 10 — Custom Layout"));
}

TEST_F(PageCustomizationTest, ALockedFrameShowsNoHandles) {
  LayoutElement e;
  e.id = QStringLiteral("e1");
  e.type = page_layout::LayoutElementType::textFrame;
  e.width = e.height = 100;
  e.locked = true;
  // The frame widget is built by itself here, with no overlay or stored page behind it.
  DraggableElement frame(e);
  frame.setSelected(true);
  EXPECT_FALSE(frame.showsHandles());
  e.locked = false;
  // Selection belongs to the widget and not to the element, so it lasts through setElement(), and
  // unlocking alone brings the handles back.
  frame.setElement(e);
  EXPECT_TRUE(frame.showsHandles());
  EXPECT_EQ(DraggableElement::typeLabel(page_layout::LayoutElementType::flowContent), QStringLiteral("Flow Content"));
}

// The label sits on the frame's top edge: the page's text under the frame
// and the running head over it stay uncovered.
TEST_F(PageCustomizationTest, AFramesLabelIsDrawnOnItsTopEdgeClearOfTheTextInside) {
  for (bool selected : {false, true}) {
    SCOPED_TRACE(selected);
    LayoutElement e;
    e.id = QStringLiteral("e1");
    e.type = page_layout::LayoutElementType::flowContent;
    DraggableElement frame(e);
    frame.setSelected(selected);
    // One handle size is added to 240 x 120 in both directions, since the handles reach beyond the
    // body's edges.
    frame.resize(240 + DraggableElement::kHandleHitSize, 120 + DraggableElement::kHandleHitSize);
    const QRect body = frame.bodyRect();
    const QRect label = frame.labelRect();
    EXPECT_LT(label.top(), body.top());
    EXPECT_GT(label.bottom(), body.top());
    // At most half of the label, rounded up, may stand above the edge: with a height of 15 that is
    // (15 + 1) / 2 = 8 pixels.
    EXPECT_LE(body.top() - label.top(), (label.height() + 1) / 2);

    QImage image(frame.size(), QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it is filled with white first; whatever is dark
    // afterwards was drawn by the frame.
    image.fill(Qt::white);
    frame.render(&image);
    const auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 160; };
    int inLabel = 0;
    // Both ends are included because QRect::bottom() and right() name the last pixel inside the
    // rectangle.
    for (int y = label.top(); y <= label.bottom(); ++y) {
      for (int x = label.left(); x <= label.right(); ++x) inLabel += dark(x, y) ? 1 : 0;
    }
    EXPECT_GT(inLabel, 10);
    // Below the chip and clear of the border and the handles, nothing is drawn over the page.
    const int inset = DraggableElement::kHandleHitSize / 2;
    for (int y = label.bottom() + 1; y < body.bottom() - inset; ++y) {
      for (int x = body.left() + inset; x < body.right() - inset; ++x) {
        // An assertion instead of an expectation: it stops at the first dark pixel, where a filled
        // frame would otherwise report thousands.
        ASSERT_FALSE(dark(x, y)) << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace tellwick::workspace
