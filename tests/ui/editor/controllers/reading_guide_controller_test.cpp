// The reading guide's rule without the screen: which modes ask for the caret
// line, and the focus region each mode takes from it.

#include <gtest/gtest.h>

#include "features/editor/presentation/screens/controllers/reading_guide_controller.h"
#include "features/settings/bloc/reading_guide_settings_cubit.h"
#include "platform/prefs/in_memory_preference_store.h"

namespace tellwick::editor {
namespace {

using settings::ReadingGuideMode;

// Switches a real settings cubit through the guide modes and checks what the controller makes of
// one reported caret line. The mode must be set before the line is passed in, and the focus region
// is read after both. The rebuild counter follows the wish for a caret line and not the mode, so
// it moves only when the guide goes on or off.
TEST(ReadingGuideControllerTest, EachModesWishForTheCaretLineAndItsFocusRegion) {
  auto cubit = std::make_shared<settings::ReadingGuideSettingsCubit>(std::make_shared<InMemoryPreferenceStore>());
  int rebuilds = 0;
  ReadingGuideController guide(
      ReadingGuideController::Inputs{.settings = cubit, .reportsChanged = [&] { ++rebuilds; }});
  guide.start();
  EXPECT_FALSE(guide.wantsCursorLine());
  EXPECT_EQ(rebuilds, 0);
  const CursorLineInfo measured{.estimatedTop = 40, .lineHeight = 18, .paragraphTop = 30, .paragraphHeight = 90,
                                .sentenceTop = 48, .sentenceHeight = 36};
  // Has no paragraph or sentence measures, to show what each focus mode falls back to.
  const CursorLineInfo bare{.estimatedTop = 40, .lineHeight = 18};
  struct Case {
    ReadingGuideMode mode;
    CursorLineInfo line;
    std::optional<FocusRegion> region;
  };
  // With the measured line, focusParagraph takes 30 and 90. With the bare one it falls back to top
  // 0 and the line height 18, not to estimatedTop 40, while focusSentence gives no region at all.
  const Case cases[] = {
      {ReadingGuideMode::underline, measured, std::nullopt},
      {ReadingGuideMode::focusParagraph, measured, FocusRegion{30, 90}},
      {ReadingGuideMode::focusParagraph, bare, FocusRegion{0, 18}},
      {ReadingGuideMode::focusSentence, measured, FocusRegion{48, 36}},
      {ReadingGuideMode::focusSentence, bare, std::nullopt},
      {ReadingGuideMode::highlight, measured, std::nullopt},
      {ReadingGuideMode::focus, measured, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    cubit->setMode(c.mode);
    EXPECT_TRUE(guide.wantsCursorLine());
    guide.cursorLine(c.line);
    const std::optional<FocusRegion> region = guide.focusRegion();
    // Stops the test on a mismatch, since the lines below read both optionals.
    ASSERT_EQ(region.has_value(), c.region.has_value());
    if (region) {
      EXPECT_EQ(region->top, c.region->top);
      EXPECT_EQ(region->height, c.region->height);
    }
  }
  EXPECT_EQ(rebuilds, 1);  // on once, whichever mode
  cubit->setMode(ReadingGuideMode::off);
  EXPECT_FALSE(guide.wantsCursorLine());
  EXPECT_EQ(rebuilds, 2);
  EXPECT_FALSE(guide.focusRegion());
  cubit->close();
}

TEST(ReadingGuideControllerTest, WithoutSettingsTheGuideIsOff) {
  // Without a cubit the controller must still start and report the mode as off.
  ReadingGuideController guide(ReadingGuideController::Inputs{});
  guide.start();
  EXPECT_EQ(guide.settings().mode, ReadingGuideMode::off);
  EXPECT_FALSE(guide.wantsCursorLine());
  EXPECT_FALSE(guide.overlay());
}

}  // namespace
}  // namespace tellwick::editor
