/*
 * Takes a SaveIndicator through sequences of save statuses and checks the view, text, tooltip and
 * size that result. The saved mark depends on what came before: it appears when a change to saving
 * is followed by saved, and a timer clears it after two seconds. The test and the indicator share
 * the fake timers, so time passes through calls to advance and no test really waits.
 */
#include "features/editor/presentation/panels/save_indicator.h"

#include <QTest>

#include "core/theme/app_theme.h"
#include "features/editor/fake_editor_timers.h"
#include "support/test_support.h"

namespace tellwick::editor {
namespace {

using S = SaveStatus;
using V = SaveIndicator::View;

struct SaveIndicatorFixture {
  // Must stay above the indicator: members are initialized in order of declaration, and the
  // indicator is given these timers.
  std::shared_ptr<editing::FakeEditorTimers> timers = std::make_shared<editing::FakeEditorTimers>();
  int retries = 0;
  SaveIndicator indicator{AppTheme::lightTheme(), [this] { ++retries; }, timers};
};

TEST(SaveIndicatorTest, ShowsEachStatusAndTheSavedMarkOnlyAfterAWatchedSave) {
  // Each step: a status, then milliseconds passing, then the view expected.
  struct Step {
    std::optional<S> status;
    int afterMs;
    V view;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    bool fresh = false;  // the first step is the indicator's very first status
  };
  // In the second case the first save's timer has 500 ms left when the second save ends. Were it
  // still running, it would clear the mark within the following 1500 ms step, and that step would
  // find an empty view.
  const std::vector<Case> cases = {
      {"unsaved, saving, saved, then nothing after 2 s",
       {{S::unsaved, 0, V::unsaved}, {S::saving, 0, V::saving}, {S::saved, 1999, V::saved}, {{}, 1, V::empty}}},
      {"a second save within 2 s restarts the period",
       {{S::saving, 0, V::saving},
        {S::saved, 1500, V::saved},
        {S::unsaved, 0, V::unsaved},
        {S::saving, 0, V::saving},
        {S::saved, 1500, V::saved},
        {{}, 499, V::saved},
        {{}, 1, V::empty}}},
      {"unsaved straight to saved shows nothing", {{S::unsaved, 0, V::unsaved}, {S::saved, 0, V::empty}}},
      {"the first status is compared with nothing", {{S::saving, 0, V::saving}, {S::saved, 0, V::empty}}, true},
      {"an error stays until the status changes",
       {{S::saving, 0, V::saving}, {S::error, 60000, V::error}, {S::saving, 0, V::saving}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SaveIndicatorFixture f;
    // Gives the indicator a status to compare with, so the first step counts as a change from
    // saved. A fresh case skips this, and a saving that comes first is then not a watched one.
    if (!c.fresh) f.indicator.setStatus(S::saved);
    for (const Step& step : c.steps) {
      if (step.status) f.indicator.setStatus(*step.status);
      // The view is read after the time has passed: at 1999 ms the mark is still there, and one
      // more millisecond completes the 2000 and clears it.
      f.timers->advance(step.afterMs);
      EXPECT_EQ(f.indicator.view(), step.view);
    }
  }
}

TEST(SaveIndicatorTest, TextsTooltipAndRetry) {
  SaveIndicatorFixture f;
  f.indicator.setStatus(S::unsaved);
  EXPECT_EQ(f.indicator.text(), "Unsaved");
  f.indicator.setStatus(S::saving);
  EXPECT_EQ(f.indicator.text(), "Saving...");
  f.indicator.setStatus(S::saved);
  EXPECT_EQ(f.indicator.text(), "Saved");
  EXPECT_GT(f.indicator.sizeHint().width(), 0);
  f.timers->advance(SaveIndicator::kSavedMarkMs);
  EXPECT_EQ(f.indicator.text(), "");
  EXPECT_EQ(f.indicator.sizeHint(), QSize(0, 0));

  f.indicator.setStatus(S::error);
  EXPECT_EQ(f.indicator.text(), "Save failed");
  EXPECT_EQ(f.indicator.toolTip(), "Failed to save. Click to retry.");
  // The status stays the same, yet the given message has to replace the default tooltip.
  f.indicator.setStatus(S::error, QStringLiteral("Failed to save"));
  EXPECT_EQ(f.indicator.toolTip(), "Failed to save");
  // The widget is in no layout, so it gets its size by hand; mouseClick without a position aims at
  // the centre.
  f.indicator.resize(f.indicator.sizeHint());
  QTest::mouseClick(&f.indicator, Qt::LeftButton);
  EXPECT_EQ(f.retries, 1);

  // Clicks outside the error view retry nothing.
  f.indicator.setStatus(S::unsaved);
  QTest::mouseClick(&f.indicator, Qt::LeftButton);
  EXPECT_EQ(f.retries, 1);
}

TEST(SaveIndicatorTest, TheHideTimerDiesWithTheIndicator) {
  auto timers = std::make_shared<editing::FakeEditorTimers>();
  {
    SaveIndicator indicator(AppTheme::lightTheme(), {}, timers);
    // Needed as the first status, so that saving counts as a change and saved then starts the
    // timer.
    indicator.setStatus(S::unsaved);
    indicator.setStatus(S::saving);
    indicator.setStatus(S::saved);
    ASSERT_EQ(timers->pending(), 1u) << "the saved mark's hide is waiting";
  }
  EXPECT_EQ(timers->pending(), 0u);
  // An empty pending list could also mean that the hide had already run; this count shows that it
  // was cancelled.
  EXPECT_EQ(timers->cancelled(), 1) << "the gone indicator's hide was not dropped";
  timers->advance(SaveIndicator::kSavedMarkMs);  // must not touch the gone indicator
}

}  // namespace
}  // namespace tellwick::editor
