// The live preview inside the design workspace: the compile it asks for
// after theme edits, its states and the page bar, over a compile the test
// finishes by hand and a renderer that holds its requests.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPromise>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "core/widgets/form_controls.h"
#include "features/editor/fake_editor_timers.h"
#include "features/workspace/data/repositories/design_theme_repository.h"
#include "features/workspace/presentation/screens/design_wrapper.h"
#include "features/workspace/presentation/widgets/design_panel.h"
#include "features/workspace/presentation/widgets/design_preview_viewer.h"
#include "features/workspace/presentation/widgets/typography_panel.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "support/test_support.h"

namespace tellwick::workspace {
namespace {

using exporting::PreviewCompileOutcome;

// Collects the viewer's drawing requests and leaves them open until the test calls answer(), so a
// test decides when, and whether, a page gets its picture.
class ViewerPages final : public PageRasterizer {
 public:
  void renderPage(int pageIndex, const PdfBytes&, Done done) override { open.emplace_back(pageIndex, std::move(done)); }
  void answer(int page, bool drawn) {
    for (auto it = open.begin(); it != open.end(); ++it) {
      if (it->first != page) continue;
      // The callback is moved out and its entry erased before the call. Running it may ask for
      // another page, which adds to open and would invalidate the iterator.
      Done done = std::move(it->second);
      open.erase(it);
      // Stays null when the page counts as not drawn; that is how the viewer is told of a failure.
      ProofImagePtr image;
      if (drawn) {
        image = std::make_shared<ProofImage>();
        image->image = QImage(60, 90, QImage::Format_RGB32);
        image->image.fill(Qt::darkBlue);
      }
      done(image);
      return;
    }
    // Records a failure when the viewer never asked for this page, and lets the test run on.
    ADD_FAILURE() << "no request for page " << page;
  }
  std::vector<std::pair<int, Done>> open;
};

class DesignPreviewViewerTest : public ::testing::Test {
 protected:
  void SetUp() override { applyTheme(*qApp, AppTheme::lightTheme()); }
  void TearDown() override {
    // The workspace goes while the timers, the rasterizer and the compile promises it was given
    // still exist.
    wrapper_.reset();
    QApplication::processEvents();
  }
  // Opens the workspace with a compile that starts but never ends by itself. Each start adds a
  // promise to compiles_, so its size counts the compiles and finish() can pick one by index.
  void open() {
    DesignWrapperServices services;
    services.themes = repository_;
    services.timers = timers_;
    services.rasterizer = pages_;
    services.previewCompiler = [this] {
      DesignPreviewCompiler compiler;
      compiler.prefetch = [](const QString&) -> Result<exporting::PreviewCompileBundle, exporting::PreviewCompileException> {
        return exporting::PreviewCompileBundle{};
      };
      // The cancel token is ignored, so a test can still deliver a result after a cancel and see
      // that it is dropped.
      compiler.compile = [this](const exporting::PreviewCompileBundle&, CancelToken) {
        // Shared, because QPromise cannot be copied and has to outlive this call: destroying an
        // unfinished one cancels its future.
        auto promise = std::make_shared<QPromise<PreviewCompileOutcome>>();
        promise->start();
        compiles_.push_back(promise);
        return promise->future();
      };
      return compiler;
    };
    wrapper_ = std::make_unique<DesignWrapper>(QStringLiteral("p"), std::move(services));
    // Wide enough for the desktop layout, where the preview is a column beside the panel. The
    // narrow layouts are reached by resizing later.
    wrapper_->resize(1400, 900);
    wrapper_->show();
    settle();
  }
  // Ends compile number index with pageCount pages. The bytes differ for each index, and the three
  // documents and the title page together make four entries in the chapter menu.
  void finish(std::size_t index, int pageCount) {
    exporting::PreviewCompileResult result;
    result.pdfBytes = "pdf" + QByteArray::number(static_cast<int>(index));
    result.pageCount = pageCount;
    for (const char* title : {"Arrival", "The Market", "Night Watch"}) {
      binder::DocumentEntity d;
      d.id = title;
      d.title = title;
      d.wordCount = 100;
      result.compiledDocuments.push_back(d);
    }
    result.titlePageRendered = true;
    // The result is added before finish(), since a finished promise takes no more results. at()
    // throws if that compile was never started.
    compiles_.at(index)->addResult(PreviewCompileOutcome(result));
    compiles_.at(index)->finish();
    settle();
  }
  // Several passes, because handling one event may post the next. Waits on the fake timers are not
  // covered: those move only with advance().
  static void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }
  // Needs a workspace that was given a preview compiler; without one previewViewer() is null.
  DesignPreviewViewer& viewer() const { return *wrapper_->previewViewer(); }
  // Enters a page as a user would: click the indicator, fill the field, press Return. setText
  // skips the field's input check, so values such as 13 or an empty text reach the commit step.
  void typePage(const QString& text) {
    viewer().pageIndicator()->click();
    ASSERT_TRUE(viewer().isEditingPage());
    viewer().pageField()->setText(text);
    QTest::keyClick(viewer().pageField(), Qt::Key_Return);
    settle();
  }

  InMemoryPreferenceStore preferences_;
  std::shared_ptr<DesignThemeRepository> repository_ = std::make_shared<DesignThemeRepository>(preferences_);
  std::shared_ptr<editing::FakeEditorTimers> timers_ = std::make_shared<editing::FakeEditorTimers>();
  std::shared_ptr<ViewerPages> pages_ = std::make_shared<ViewerPages>();
  std::vector<std::shared_ptr<QPromise<PreviewCompileOutcome>>> compiles_;
  // Declared last, so that it is destroyed before the services above even if TearDown does not get
  // to it.
  std::unique_ptr<DesignWrapper> wrapper_;
};

TEST_F(DesignPreviewViewerTest, TheFirstCompileStartsAtOnceAndCanBeCancelledAndRetried) {
  open();
  // No timer has been advanced yet, so the first compile does not sit through the wait that edits
  // have.
  ASSERT_EQ(compiles_.size(), 1u);
  EXPECT_TRUE(viewer().isVisible());
  EXPECT_EQ(viewer().statusLabel()->text(), QStringLiteral("Compiling..."));
  EXPECT_TRUE(viewer().cancelButton()->isVisible());
  EXPECT_FALSE(viewer().navigationBar()->isVisible());
  viewer().cancelButton()->click();
  settle();
  EXPECT_EQ(viewer().statusLabel()->text(), QStringLiteral("Preview cancelled"));
  EXPECT_TRUE(viewer().retryButton()->isVisible());
  finish(0, 12);  // the cancelled compile's result is never shown
  EXPECT_EQ(viewer().statusLabel()->text(), QStringLiteral("Preview cancelled"));
  // Retry after a cancel starts a new compile, again without a wait. Its result goes in under
  // index 1.
  viewer().retryButton()->click();
  ASSERT_EQ(compiles_.size(), 2u);
  finish(1, 12);
  EXPECT_TRUE(viewer().navigationBar()->isVisible());
  EXPECT_EQ(viewer().pageIndicator()->text(), QStringLiteral("Page 1 of 12"));
  EXPECT_FALSE(viewer().previousButton()->isEnabled());
  EXPECT_TRUE(viewer().nextButton()->isEnabled());
  // The page's picture once drawn; a page that cannot be drawn says so.
  pages_->answer(0, true);
  settle();
  EXPECT_FALSE(viewer().frame()->image().isNull());
  viewer().nextButton()->click();
  settle();
  // Page indexes count from 0, so this is the page the bar calls 2. Answering without a picture is
  // what brings up the message and the retry button.
  pages_->answer(1, false);
  settle();
  EXPECT_EQ(viewer().statusLabel()->text(), QStringLiteral("This page could not be shown."));
  EXPECT_TRUE(viewer().retryButton()->isVisible());
  // Here retry asks for the drawing again and not for a compile. The failed request was erased
  // when answered, so the next answer finds a new one.
  viewer().retryButton()->click();
  pages_->answer(1, true);
  settle();
  EXPECT_FALSE(viewer().frame()->image().isNull());
}

TEST_F(DesignPreviewViewerTest, ThePageBarGoesToTypedPagesArrowsAndChapters) {
  open();
  finish(0, 12);
  typePage(QStringLiteral("7"));
  EXPECT_EQ(viewer().pageIndicator()->text(), QStringLiteral("Page 7 of 12"));
  EXPECT_FALSE(viewer().isEditingPage());
  // One above the last page, one below the first, and nothing at all: each is refused and leaves
  // page 7 in place.
  for (const char* bad : {"13", "0", ""}) {
    typePage(QString::fromLatin1(bad));
    EXPECT_EQ(viewer().pageIndicator()->text(), QStringLiteral("Page 7 of 12")) << bad;
  }
  // Escape ends editing without moving; digits only.
  viewer().pageIndicator()->click();
  // Typed key by key this time, so the field's own filter sees each character and drops the
  // letter.
  QTest::keyClicks(viewer().pageField(), QStringLiteral("3a"));
  EXPECT_EQ(viewer().pageField()->text(), QStringLiteral("3"));
  QTest::keyClick(viewer().pageField(), Qt::Key_Escape);
  settle();
  EXPECT_FALSE(viewer().isEditingPage());
  EXPECT_TRUE(viewer().pageIndicator()->isVisible());
  EXPECT_EQ(viewer().pageIndicator()->text(), QStringLiteral("Page 7 of 12"));

  QTest::keyClick(viewer().navigationBar(), Qt::Key_Right);
  EXPECT_EQ(viewer().pageIndicator()->text(), QStringLiteral("Page 8 of 12"));
  QTest::keyClick(viewer().navigationBar(), Qt::Key_Left);
  QTest::keyClick(viewer().navigationBar(), Qt::Key_Left);
  EXPECT_EQ(viewer().pageIndicator()->text(), QStringLiteral("Page 6 of 12"));

  QMenu* menu = viewer().chapterButton()->menu();
  // The title page comes first, followed by the three documents that finish() reports.
  ASSERT_EQ(menu->actions().size(), 4);
  EXPECT_EQ(menu->actions().at(0)->text(), QStringLiteral("Title Page  (p. 1)"));
  EXPECT_TRUE(menu->actions().at(1)->text().startsWith(QStringLiteral("Arrival  (p. ")));
  menu->actions().at(0)->trigger();
  EXPECT_EQ(viewer().pageIndicator()->text(), QStringLiteral("Page 1 of 12"));
}

TEST_F(DesignPreviewViewerTest, ThemeEditsAskForOneCompileAfterTheQuietTime) {
  open();
  finish(0, 4);
  QSlider* size = wrapper_->panel()->styleProperties()->typography()->fontSizeRow()->slider();
  size->setValue(size->value() + 1);
  timers_->advance(700);
  size->setValue(size->value() + 1);
  // The second edit must start the wait afresh. Had the first one's wait kept running, it would
  // have ended 700 ms earlier and the count would already be 2. One millisecond short there is
  // still one compile, and the last one brings the second.
  timers_->advance(DesignThemeCubit::kPreviewQuietMs + DesignPreviewCubit::kDebounceMs - 1);
  EXPECT_EQ(compiles_.size(), 1u);
  timers_->advance(1);
  EXPECT_EQ(compiles_.size(), 2u);
  EXPECT_EQ(viewer().statusLabel()->text(), QStringLiteral("Compiling..."));
  // The frame takes the page's proportions: 6 × 9 unless the theme says otherwise.
  EXPECT_DOUBLE_EQ(viewer().frame()->aspectRatio(), 6.0 / 9.0);
  // Checked with no time advanced: the frame follows the theme directly and does not wait for the
  // new compile.
  wrapper_->themeCubit()->updateTheme(
      [](const DesignTheme& t) { return t.copyWith({.pageWidth = 5.5, .pageHeight = 8.5}); });
  EXPECT_DOUBLE_EQ(viewer().frame()->aspectRatio(), 5.5 / 8.5);
  // With true as its second argument the function gives 8.5 by 11 for an untouched theme, not 6 by
  // 9.
  EXPECT_DOUBLE_EQ(previewAspectRatio(DesignTheme{}, true), 8.5 / 11);
}

TEST(PageFrameTest, APageShownKeepsItsOwnShape) {
  PageFrame frame;
  frame.resize(500, 700);
  frame.setAspectRatio(6.0 / 9.0);
  // Reads pageRect() afresh at each call. The rectangle is in whole pixels, hence the tolerance of
  // 0.01 in the checks.
  const auto shape = [&] { return double(frame.pageRect().width()) / frame.pageRect().height(); };
  EXPECT_NEAR(shape(), 6.0 / 9.0, 0.01);
  // A page of another size than the theme's (a compile still under way) is
  // drawn at its own shape, not stretched into the frame's.
  QImage letter(850, 1100, QImage::Format_RGB32);
  letter.fill(Qt::white);
  // 850 by 1100 is about 0.77 against the frame's 0.67, far enough apart for the tolerance to tell
  // them. Taking the image away brings the frame's ratio back.
  frame.setImage(letter);
  EXPECT_NEAR(shape(), 8.5 / 11, 0.01);
  frame.setImage(QImage());
  EXPECT_NEAR(shape(), 6.0 / 9.0, 0.01);
  // A theme giving one side of its trim prints on 6 x 9 in, and is framed so.
  EXPECT_DOUBLE_EQ(previewAspectRatio(DesignTheme{}.copyWith({.pageWidth = 5.0}), false), 6.0 / 9.0);
}

TEST_F(DesignPreviewViewerTest, NarrowWindowsOpenThePreviewInADialog) {
  open();
  finish(0, 3);
  EXPECT_EQ(wrapper_->panel()->previewButton(), nullptr);  // desktop: the column itself
  for (int width : {700, 500}) {
    SCOPED_TRACE(width);
    wrapper_->resize(width, 900);
    settle();
    // Fetched again after each resize, since the button exists only in the narrow layouts and may
    // be a different one at the next width.
    QAbstractButton* button = wrapper_->panel()->previewButton();
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Show preview"));
    const int before = wrapper_->themeCubit()->state().previewGeneration;
    button->click();
    settle();
    // The press asks for a fresh preview at once.
    EXPECT_EQ(wrapper_->themeCubit()->state().previewGeneration, before + 1);
    QDialog* dialog = wrapper_->window()->findChild<QDialog*>(QStringLiteral("previewDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_LE(dialog->width(), 400);
    EXPECT_LE(dialog->height(), 700);
    auto* shown = dialog->findChild<DesignPreviewViewer*>();
    ASSERT_NE(shown, nullptr);
    // The pages compiled so far, until the requested compile starts after its wait.
    EXPECT_EQ(shown->pageIndicator()->text(), QStringLiteral("Page 1 of 3"));
    // Only the debounce is needed here, without the quiet time that follows an edit, because the
    // press has already raised the generation.
    timers_->advance(DesignPreviewCubit::kDebounceMs);
    settle();
    EXPECT_EQ(shown->statusLabel()->text(), QStringLiteral("Compiling..."));
    // The newest compile, whichever round this is: each width adds one to the list.
    finish(compiles_.size() - 1, 3);
    EXPECT_EQ(shown->pageIndicator()->text(), QStringLiteral("Page 1 of 3"));
    dialog->reject();
    settle();
  }
}

TEST_F(DesignPreviewViewerTest, TheWorkspaceKeepsThePreviewChaptersOfItsDocuments) {
  DesignWrapperServices services;
  services.themes = repository_;
  services.timers = timers_;
  services.readDocuments = [](const QString&) -> Result<std::vector<PreviewSourceDocument>, QString> {
    return std::vector<PreviewSourceDocument>{{true, false, false, 2, "Second"}, {true, false, false, 1, "First"},
                                              {true, false, true, 0, "a folder"}};
  };
  wrapper_ = std::make_unique<DesignWrapper>(QStringLiteral("p"), std::move(services));
  // The documents are read in the background, so the test waits. Two of three remain because the
  // folder is dropped, and First leads since its order number 1 comes before 2.
  ASSERT_TRUE(tellwick::testing::waitUntil([this] { return wrapper_->previewChapters().size() == 2; }));
  EXPECT_EQ(wrapper_->previewChapters()[0].elements, (std::vector<PreviewElement>{ParagraphElement{"First"}}));
  // Without a preview compile the workspace simply has no preview.
  EXPECT_EQ(wrapper_->previewViewer(), nullptr);
}

TEST_F(DesignPreviewViewerTest, AdvancedLayoutOpensTheFocusedDocumentOrAsksForOne) {
  std::optional<QString> focused;
  std::vector<std::pair<QString, QString>> opened;
  DesignWrapperServices services;
  services.themes = repository_;
  services.timers = timers_;
  services.rasterizer = pages_;
  services.previewCompiler = [this] {
    DesignPreviewCompiler compiler;
    compiler.prefetch = [](const QString&) -> Result<exporting::PreviewCompileBundle, exporting::PreviewCompileException> {
      return exporting::PreviewCompileBundle{};
    };
    compiler.compile = [this](const exporting::PreviewCompileBundle&, CancelToken) {
      auto promise = std::make_shared<QPromise<PreviewCompileOutcome>>();
      promise->start();
      compiles_.push_back(promise);
      return promise->future();
    };
    return compiler;
  };
  services.readDocuments = [](const QString&) -> Result<std::vector<PreviewSourceDocument>, QString> {
    // Stored out of the picker's order on purpose: a note comes first, beta stands before Alpha,
    // and a folder lies between them.
    return std::vector<PreviewSourceDocument>{{true, false, false, 0, "", "n1", "Clues", "note"},
                                              {true, false, false, 1, "", "c2", "beta", "chapter"},
                                              {true, false, true, 2, "", "f1", "Part One", "folder"},
                                              {true, false, false, 3, "", "c1", "Alpha", "chapter"}};
  };
  // Held by reference, so the test can change the focused document after the workspace has been
  // built.
  services.focusedDocument = [&focused](const QWidget*) { return focused; };
  services.openLayoutEditor = [&opened](const QString& p, const QString& d) { opened.emplace_back(p, d); };
  wrapper_ = std::make_unique<DesignWrapper>(QStringLiteral("p"), std::move(services));
  wrapper_->resize(1400, 900);
  wrapper_->show();
  settle();
  ASSERT_NE(wrapper_->advancedLayoutButton(), nullptr);
  EXPECT_FALSE(wrapper_->advancedLayoutButton()->isVisible());  // nothing compiled yet
  finish(0, 3);
  EXPECT_TRUE(wrapper_->advancedLayoutButton()->isVisible());

  focused = QStringLiteral("c2");
  // With a document in focus the editor opens for it directly, and the call carries the project id
  // and the document id.
  wrapper_->advancedLayoutButton()->click();
  EXPECT_EQ(opened, (std::vector<std::pair<QString, QString>>{{"p", "c2"}}));

  focused.reset();
  wrapper_->advancedLayoutButton()->click();
  settle();
  QDialog* picker = wrapper_->window()->findChild<QDialog*>(QStringLiteral("layoutDocumentPicker"));
  ASSERT_NE(picker, nullptr);
  QStringList headings, rows;
  for (QLabel* l : picker->findChildren<QLabel*>(QStringLiteral("groupHeading"))) headings << l->text();
  std::vector<QPushButton*> buttons;
  for (QPushButton* b : picker->findChildren<QPushButton*>(QStringLiteral("documentRow"))) {
    // A row's text has several lines; the first is the title. The buttons are kept in the same
    // order, so an index into rows also picks the button.
    rows << b->text().section('\n', 0, 0);
    buttons.push_back(b);
  }
  // Chapters come before notes although the note was stored first, the folder has no group, and
  // titles are sorted within a group: Alpha before beta.
  EXPECT_EQ(headings, (QStringList{"CHAPTER", "NOTE"}));
  EXPECT_EQ(rows, (QStringList{"Alpha", "beta", "Clues"}));
  buttons[1]->click();
  settle();
  EXPECT_EQ(opened.back(), (std::pair<QString, QString>{"p", "c2"}));
}

}  // namespace
}  // namespace tellwick::workspace
