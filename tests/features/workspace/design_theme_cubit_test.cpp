// The theme state holder with time moved by hand: no event loop, no widget.

#include <gtest/gtest.h>

#include "features/editor/fake_editor_timers.h"
#include "features/workspace/data/repositories/design_theme_repository.h"
#include "features/workspace/domain/entities/design_theme_presets.h"
#include "features/workspace/presentation/cubit/design_theme_cubit.h"
#include "platform/log/debug_log.h"
#include "platform/prefs/in_memory_preference_store.h"

namespace tellwick::workspace {
namespace {

// Returns one fixed microsecond count until a test assigns us. The ids in these tests follow from
// it: 1'700'000'000'000'000 microseconds is 1'700'000'000'000 milliseconds, the number in
// "custom_1700000000000".
class StoppedClock final : public WallClock {
 public:
  qint64 nowUs() const override { return us; }
  qint64 us = 1'700'000'000'000'000;
};

std::vector<QString> themeIds(const std::vector<DesignTheme>& themes) {
  std::vector<QString> out;
  for (const auto& t : themes) out.push_back(t.id);
  return out;
}

// Leaves the other fields alone, the id included, so a preset passed through here still names its
// preset but no longer equals it, provided the size differs.
DesignTheme withFontSize(const DesignTheme& theme, double size) { return theme.copyWith({.fontSize = size}); }

// Holds what a cubit is built from, so it has to be declared before the cubit in a test and thus
// outlive it. preferences stands before repository because members are initialised in declaration
// order and repository is constructed from it.
struct Desk {
  explicit Desk(bool isTtrpg = false) : isTtrpg(isTtrpg) {}
  // A further call builds a fresh cubit over the same store and project "p", which is how a test
  // reopens a project. load() belongs here because a new cubit starts with isLoaded false.
  std::unique_ptr<DesignThemeCubit> open() {
    auto cubit = std::make_unique<DesignThemeCubit>("p", repository, isTtrpg, timers, clock);
    cubit->load();
    return cubit;
  }
  bool isTtrpg;
  InMemoryPreferenceStore preferences;
  DesignThemeRepository repository{preferences};
  std::shared_ptr<editing::FakeEditorTimers> timers = std::make_shared<editing::FakeEditorTimers>();
  std::shared_ptr<StoppedClock> clock = std::make_shared<StoppedClock>();
};

TEST(DesignThemeCubit, LoadsTheStoredThemeOrTheProjectsDefault) {
  struct Case {
    const char* name;
    bool isTtrpg;
    // Empty means that nothing is saved before loading.
    std::optional<DesignTheme> stored;
    QString active;
    bool modified;
    std::optional<QString> base;
    std::vector<DesignTheme> presets;
  };
  // The id ties a theme to its preset and the content decides whether it was modified:
  // builtin_modern stored with size 12 keeps that id and base but counts as edited. custom_5
  // matches no preset, so it has no base and nothing to be modified from.
  const Case cases[] = {
      {"prose, nothing stored", false, std::nullopt, "builtin_classic", false, "builtin_classic", proseThemePresets()},
      {"tabletop, nothing stored", true, std::nullopt, "ttrpg_fantasy", false, "ttrpg_fantasy", tabletopThemePresets()},
      {"edited preset", false, withFontSize(*findThemePreset("builtin_modern"), 12), "builtin_modern", true,
       "builtin_modern", proseThemePresets()},
      {"untouched preset", false, *findThemePreset("builtin_modern"), "builtin_modern", false, "builtin_modern",
       proseThemePresets()},
      {"unlisted preset", false, *findThemePreset("builtin_large_print"), "builtin_large_print", false,
       "builtin_large_print", proseThemePresets()},
      {"custom", false, classicTheme().copyWith({.name = "Mine", .id = "custom_5", .isBuiltIn = false}), "custom_5",
       false, std::nullopt, proseThemePresets()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Desk desk(c.isTtrpg);
    if (c.stored) {
      ASSERT_TRUE(desk.repository.saveActiveTheme("p", *c.stored));
    }
    // Built by hand instead of through open(), which would already have loaded it and hidden the
    // state before load().
    DesignThemeCubit cubit("p", desk.repository, c.isTtrpg, desk.timers, desk.clock);
    EXPECT_FALSE(cubit.state().isLoaded);
    cubit.load();
    const DesignThemeState& s = cubit.state();
    EXPECT_TRUE(s.isLoaded);
    EXPECT_EQ(s.activeTheme.id, c.active);
    EXPECT_EQ(s.isModifiedFromPreset, c.modified);
    EXPECT_EQ(s.baseBuiltInId, c.base);
    // The list is the project's presets even when the active theme is not among them, as with
    // builtin_large_print, or with custom_5, which was saved as active but not added to the custom
    // themes.
    EXPECT_EQ(s.allThemes, c.presets);
    EXPECT_EQ(s.previewGeneration, 0);
    // Loading stores nothing.
    EXPECT_EQ(desk.repository.getActiveTheme("p").has_value(), c.stored.has_value());
  }
}

TEST(DesignThemeCubit, PreviewFollowsTheLastEditAfterTheQuietTime) {
  Desk desk;
  auto cubit = desk.open();
  // The edits fall at 0, 500 and 1000, and the loop ends at 1500. A wait counted from the first
  // edit would have fired by then, so the 0 expected below shows that each edit restarts it.
  for (double size : {12.0, 13.0, 14.0}) {
    cubit->updateTheme([size](const DesignTheme& t) { return withFontSize(t, size); });
    desk.timers->advance(500);
  }
  EXPECT_EQ(cubit->state().previewGeneration, 0);
  // 500 have passed since the last edit, so this makes 1499 and the next step 1500, where the
  // preview is due.
  desk.timers->advance(999);
  EXPECT_EQ(cubit->state().previewGeneration, 0);
  desk.timers->advance(1);
  EXPECT_EQ(cubit->state().previewGeneration, 1);
  // The wait fires once and does not repeat: a long idle stretch leaves the count at 1.
  desk.timers->advance(10'000);
  EXPECT_EQ(cubit->state().previewGeneration, 1);
  // Every edit was stored in order: the last one is what a reopen shows.
  EXPECT_EQ(desk.repository.getActiveTheme("p")->fontSize, 14);
  EXPECT_TRUE(cubit->state().isModifiedFromPreset);
  EXPECT_EQ(cubit->state().baseBuiltInId, "builtin_classic");

  // The preview button raises it at once and takes the pending one's place.
  cubit->updateTheme([](const DesignTheme& t) { return withFontSize(t, 15); });
  // 700 is short of 1500, so the preview for size 15 is still pending when the button is pressed.
  // Had it survived, the 5000 below would have raised the count to 3.
  desk.timers->advance(700);
  cubit->requestPreview();
  EXPECT_EQ(cubit->state().previewGeneration, 2);
  desk.timers->advance(5000);
  EXPECT_EQ(cubit->state().previewGeneration, 2);

  // A quiet time still running when the holder closes never fires.
  cubit->updateTheme([](const DesignTheme& t) { return withFontSize(t, 16); });
  cubit->close();
  desk.timers->advance(5000);
  // The state can still be read after close(), and it keeps its last values.
  EXPECT_EQ(cubit->state().previewGeneration, 2);
}

TEST(DesignThemeCubit, SaveAsCustomTrimsAndCutsTheName) {
  struct Case {
    const char* name;
    QString given;
    // Empty means that no theme is saved, although the call still reports success.
    std::optional<QString> saved;
  };
  // The limit is 100 UTF-16 units. In the surrogate case 99 letters are followed by a character
  // that takes two units, at positions 99 and 100. A plain cut at 100 would keep half of it, so
  // the name ends at 99.
  const Case cases[] = {
      {"blanks around", "  My Theme  ", "My Theme"},
      {"too long", QString(150, QChar('x')), QString(100, QChar('x'))},
      {"a pair of surrogates at the cut", QString(99, QChar('x')) + QString::fromUtf8("\U0001F58B") + "tail",
       QString(99, QChar('x'))},
      {"only blanks", " \t  ", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Desk desk;
    auto cubit = desk.open();
    // An unsaved-as-custom edit has to travel into the new theme, which is why size 13 is expected
    // there later.
    cubit->updateTheme([](const DesignTheme& t) { return withFontSize(t, 13); });
    ASSERT_TRUE(cubit->saveAsCustom(c.given));
    const std::vector<DesignTheme> stored = desk.repository.getCustomThemes("p");
    if (!c.saved) {
      EXPECT_TRUE(stored.empty());
      EXPECT_EQ(cubit->state().activeTheme.id, "builtin_classic");
      continue;
    }
    ASSERT_EQ(stored.size(), 1u);
    const DesignThemeState& s = cubit->state();
    // The new theme becomes the active one, in the same form in which it was stored.
    EXPECT_EQ(s.activeTheme, stored[0]);
    EXPECT_EQ(s.activeTheme.name, *c.saved);
    EXPECT_EQ(s.activeTheme.id, "custom_1700000000000");
    EXPECT_FALSE(s.activeTheme.isBuiltIn);
    EXPECT_EQ(s.activeTheme.fontSize, 13);
    EXPECT_EQ(s.allThemes.back(), stored[0]);
    // The edited classic preset was the source, but the custom theme has no base, so the modified
    // mark goes away with it.
    EXPECT_FALSE(s.isModifiedFromPreset);
    EXPECT_EQ(s.baseBuiltInId, std::nullopt);
    EXPECT_EQ(desk.repository.getActiveTheme("p"), stored[0]);
  }
}

TEST(DesignThemeCubit, CustomThemesKeepTheirEditsAndTheirOwnIds) {
  Desk desk;
  auto cubit = desk.open();
  // Two saves in one millisecond: two ids, so one delete removes one theme.
  ASSERT_TRUE(cubit->saveAsCustom("First"));
  // The clock has not moved, so the id made from the time is already taken and the next number is
  // used: ...000 becomes ...001.
  ASSERT_TRUE(cubit->saveAsCustom("Second"));
  EXPECT_EQ(themeIds(desk.repository.getCustomThemes("p")),
            (std::vector<QString>{"custom_1700000000000", "custom_1700000000001"}));

  // An edit of the active custom theme outlives choosing another and back,
  // and a reopen; it never reads as an edited preset.
  cubit->updateTheme([](const DesignTheme& t) { return withFontSize(t, 17); });
  EXPECT_FALSE(cubit->state().isModifiedFromPreset);
  cubit->selectTheme("builtin_modern");
  cubit->selectTheme("custom_1700000000001");
  EXPECT_EQ(cubit->state().activeTheme.fontSize, 17);
  // Index 1 is "Second", the active theme that was edited. Index 0 is "First", which must not pick
  // up the size.
  EXPECT_EQ(desk.repository.getCustomThemes("p")[1].fontSize, 17);
  EXPECT_NE(desk.repository.getCustomThemes("p")[0].fontSize, 17);
  EXPECT_EQ(desk.open()->state().activeTheme.fontSize, 17);

  // Deleting another custom theme keeps the active one and stores nothing;
  // deleting the active one brings back the default and stores it.
  ASSERT_TRUE(desk.preferences.remove(activeDesignThemeKey("p")));
  ASSERT_TRUE(cubit->deleteCustomTheme("custom_1700000000000"));
  EXPECT_EQ(cubit->state().activeTheme.id, "custom_1700000000001");
  EXPECT_EQ(desk.repository.getActiveTheme("p"), std::nullopt);
  ASSERT_TRUE(cubit->deleteCustomTheme("custom_1700000000001"));
  EXPECT_EQ(cubit->state().activeTheme, classicTheme());
  EXPECT_EQ(desk.repository.getActiveTheme("p"), classicTheme());
  EXPECT_EQ(cubit->state().allThemes, proseThemePresets());
  // Nothing to go back to from what was a custom theme.
  cubit->resetToDefault();
  EXPECT_EQ(cubit->state().activeTheme, classicTheme());
}

TEST(DesignThemeCubit, SelectingAndResettingPresets) {
  Desk desk;
  auto cubit = desk.open();
  // An accessibility preset chosen from the palette is unedited, with its own base.
  cubit->selectTheme("builtin_large_print");
  EXPECT_EQ(cubit->state().activeTheme, *findThemePreset("builtin_large_print"));
  EXPECT_FALSE(cubit->state().isModifiedFromPreset);
  EXPECT_EQ(cubit->state().baseBuiltInId, "builtin_large_print");
  cubit->updateTheme([](const DesignTheme& t) { return withFontSize(t, 20); });
  EXPECT_TRUE(cubit->state().isModifiedFromPreset);
  // Goes back to the preset the edit started from, here large print, and not to the project's
  // default, which would be classic.
  cubit->resetToDefault();
  EXPECT_EQ(cubit->state().activeTheme, *findThemePreset("builtin_large_print"));
  EXPECT_FALSE(cubit->state().isModifiedFromPreset);
  EXPECT_EQ(desk.repository.getActiveTheme("p"), *findThemePreset("builtin_large_print"));
  // An id no list holds falls back to the project's default.
  cubit->selectTheme("builtin_nothing");
  EXPECT_EQ(cubit->state().activeTheme, classicTheme());
  EXPECT_EQ(cubit->state().baseBuiltInId, "builtin_classic");
  // A tabletop preset id in a prose project is not listed either.
  cubit->selectTheme("ttrpg_horror");
  EXPECT_EQ(cubit->state().activeTheme, classicTheme());
}

TEST(DesignThemeCubit, AFailingStoreKeepsTheEditAndIsReportedOncePerRun) {
  Desk desk;
  auto cubit = desk.open();
  QStringList reports;
  cubit->setStoreFailureReporter([&reports](const QString& message) { reports << message; });
  LogCapture log;
  // Writes keep failing until failWrites is given nullopt, so all three edits below fail.
  desk.preferences.failWrites(PreferenceError{PreferenceErrorKind::ioFailure, "disk full"});
  for (double size : {12.0, 13.0, 14.0}) {
    cubit->updateTheme([size](const DesignTheme& t) { return withFontSize(t, size); });
  }
  // The state keeps the latest edit even though none of the three reached the store.
  EXPECT_EQ(cubit->state().activeTheme.fontSize, 14);
  EXPECT_EQ(reports, QStringList{"Failed to save theme"});
  EXPECT_TRUE(log.contains("DesignThemeCubit: failed to persist theme: disk full"));
  // Once a store has gone through, a new failure is news again.
  desk.preferences.failWrites(std::nullopt);
  // This write succeeds and ends the run of failures, so the failure for size 16 brings the
  // reports to two.
  cubit->updateTheme([](const DesignTheme& t) { return withFontSize(t, 15); });
  desk.preferences.failWrites(PreferenceError{PreferenceErrorKind::ioFailure, "disk full"});
  cubit->updateTheme([](const DesignTheme& t) { return withFontSize(t, 16); });
  EXPECT_EQ(reports.size(), 2);
  // Saving a custom theme hands the failure back and changes nothing.
  const DesignThemeState before = cubit->state();
  EXPECT_FALSE(cubit->saveAsCustom("Mine"));
  EXPECT_EQ(cubit->state(), before);
}

}  // namespace
}  // namespace tellwick::workspace
