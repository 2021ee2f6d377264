// Focus mode's frame without the screen: the view bare on the backdrop, or
// on a page of its own while the design gives the page a look, and taken
// back out either way.

#include <gtest/gtest.h>

#include <QWidget>

#include "features/editor/bloc/editor_state.h"
#include "features/editor/presentation/panels/editor_page_container.h"
#include "features/editor/presentation/screens/controllers/focus_mode_controller.h"
#include "features/workspace/domain/entities/design_theme.h"

namespace tellwick::editor {
namespace {

class FocusModeControllerTest : public ::testing::Test {
 protected:
  std::unique_ptr<FocusModeController> make() {
    return std::make_unique<FocusModeController>(FocusModeController::Inputs{
        .view = [this] { return view; },
        .overlay = [this] { return &overlay; },
        .design = [this]() -> const workspace::DesignTheme* { return design ? &*design : nullptr; },
        .tint = [] { return std::optional<QColor>(QColor(0xF5, 0xEB, 0xD7)); },
    });
  }
  workspace::DesignTheme pageDesign() {
    workspace::DesignTheme d;
    d.pageBackgroundColorHex = "#FAF3E0";
    return d;
  }

  QWidget host;
  QWidget* view = new QWidget(&host);
  FocusModeOverlay overlay{ThemeData{}, [] {}};
  std::optional<workspace::DesignTheme> design;
};

TEST_F(FocusModeControllerTest, TheViewGoesBareOrOnAPageAndComesBackOut) {
  auto focus = make();
  struct Case {
    const char* name;
    bool pageLook;
  };
  for (const Case& c : {Case{"bare", false}, Case{"on a page", true}, Case{"bare again", false}}) {
    SCOPED_TRACE(c.name);
    if (c.pageLook) design = pageDesign();
    else design.reset();
    focus->place();
    if (c.pageLook) {
      ASSERT_TRUE(focus->page());
      EXPECT_EQ(overlay.content(), focus->page());
      EXPECT_EQ(focus->page()->child(), view);
    } else {
      EXPECT_FALSE(focus->page());
      EXPECT_EQ(overlay.content(), view);
    }
  }
  design = pageDesign();
  focus->place();
  EXPECT_TRUE(focus->take());
  EXPECT_FALSE(focus->page());
  EXPECT_FALSE(overlay.content());
  EXPECT_FALSE(focus->take());  // nothing held any more
}

TEST_F(FocusModeControllerTest, CountsAreTheDocumentsAndSessionsWithoutAGoal) {
  auto focus = make();
  editing::EditorLoaded loaded;
  loaded.wordCount = 1200;
  loaded.sessionWordCount = 85;
  const FocusModeCounts counts = focus->counts(loaded);
  EXPECT_EQ(counts, (FocusModeCounts{.wordCount = 1200, .sessionWordCount = 85}));
  // No view: nothing to place or take.
  view = nullptr;
  focus->place();
  EXPECT_FALSE(overlay.content());
  EXPECT_FALSE(focus->take());
}

}  // namespace
}  // namespace tellwick::editor
