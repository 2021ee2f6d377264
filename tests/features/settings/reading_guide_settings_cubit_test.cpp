/*
 * Exercises ReadingGuideSettingsCubit on an in-memory preference store: loading, clamping, presets
 * and failed saves. The JSON text under one key is the state that cubits share, so a second cubit
 * built on the same store shows what was really written. The cubit loads while it is being
 * constructed. A test therefore fills the store first and can read the state straight afterwards.
 */
#include "features/settings/bloc/reading_guide_settings_cubit.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "platform/prefs/in_memory_preference_store.h"

namespace tellwick::settings {
namespace {

// Has to match the key the cubit itself uses. Otherwise the seeded text would not be loaded and
// the raw reads below would find nothing.
constexpr char kGuideKey[] = "reading_guide_settings";

// Without a value the key stays absent, which is a different case from storing unreadable text:
// the first loads defaults quietly, the second reports an error.
std::shared_ptr<InMemoryPreferenceStore> guideStoreWith(std::optional<std::string> stored) {
  auto store = std::make_shared<InMemoryPreferenceStore>();
  if (stored) {
    EXPECT_TRUE(store->setString(kGuideKey, *stored));
  }
  return store;
}

// Expected values start from the defaults, so each case names only the fields its JSON sets and
// also proves that the fields left out keep their default.
ReadingGuideSettings guideDefaultsWith(const std::function<void(ReadingGuideSettings&)>& change) {
  ReadingGuideSettings s = ReadingGuideSettings::defaults();
  change(s);
  return s;
}

TEST(ReadingGuideSettingsCubitTest, LoadsWhatIsStoredOrFallsBackToTheDefaultsWithTheLoadError) {
  struct Case {
    const char* name;
    std::optional<std::string> stored;
    ReadingGuideSettings expected;
    bool fails;
  };
  const ReadingGuideSettings defaults = ReadingGuideSettings::defaults();
  // The stored colour 4283215696 is 0xFF4CAF50 in decimal. Wrong types and mode indexes outside
  // the range are refused with an error rather than converted or clamped.
  const Case cases[] = {
      {"nothing stored", std::nullopt, defaults, false},
      {"a mode index", R"({"mode": 3})", guideDefaultsWith([](auto& s) { s.mode = ReadingGuideMode::focus; }), false},
      {"a colour as its ARGB integer", R"({"guideColor": 4283215696})",
       guideDefaultsWith([](auto& s) { s.guideColor = 0xFF4CAF50u; }), false},
      {"integers in reals, nothing clamped", R"({"guideOpacity": 1, "guideThickness": 12})",
       guideDefaultsWith([](auto& s) {
         // Both numbers lie above the limits the setters apply, 0.8 and 8.0, yet loading takes
         // them as stored. Clamping belongs to the setters alone.
         s.guideOpacity = 1.0;
         s.guideThickness = 12.0;
       }),
       false},
      {"null keeps the default", R"({"mode": null, "animateTransitions": false})",
       guideDefaultsWith([](auto& s) { s.animateTransitions = false; }), false},
      {"mode past the last", R"({"mode": 6})", defaults, true},
      {"negative mode", R"({"mode": -1})", defaults, true},
      {"mode by name", R"({"mode": "focus"})", defaults, true},
      {"colour by name", R"({"guideColor": "blue"})", defaults, true},
      {"a number in a boolean", R"({"animateTransitions": 1})", defaults, true},
      {"a text in a real", R"({"focusDimAmount": "0.4"})", defaults, true},
      {"not JSON", "{", defaults, true},
      {"not an object", "3", defaults, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto store = guideStoreWith(c.stored);
    ReadingGuideSettingsCubit cubit(store);
    EXPECT_FALSE(cubit.state().isLoading);
    EXPECT_EQ(cubit.state().settings, c.expected);
    // Stops the test on a mismatch, because the block below dereferences the error.
    ASSERT_EQ(cubit.state().error.has_value(), c.fails);
    if (c.fails) {
      EXPECT_TRUE(cubit.state().error->startsWith(QStringLiteral("Failed to load reading guide settings: ")))
          << cubit.state().error->toStdString();
    }
    // Loading must not write. Unreadable text stays in the store as it was, and an absent key
    // stays absent.
    EXPECT_EQ(store->getString(kGuideKey).value(), c.stored);
  }
}

TEST(ReadingGuideSettingsCubitTest, SettersClampAndEveryChangeIsStoredWhole) {
  struct Case {
    const char* name;
    std::function<void(ReadingGuideSettingsCubit&)> change;
    // Reads back the field that the change wrote, so one table can serve three setters.
    std::function<double(const ReadingGuideSettings&)> field;
    double expected;
  };
  const Case cases[] = {
      {"opacity below", [](auto& c) { c.setGuideOpacity(0.05); }, [](const auto& s) { return s.guideOpacity; }, 0.1},
      {"opacity above", [](auto& c) { c.setGuideOpacity(0.95); }, [](const auto& s) { return s.guideOpacity; }, 0.8},
      {"thickness above", [](auto& c) { c.setGuideThickness(12); }, [](const auto& s) { return s.guideThickness; },
       8.0},
      {"thickness below", [](auto& c) { c.setGuideThickness(0); }, [](const auto& s) { return s.guideThickness; },
       1.0},
      {"dim above", [](auto& c) { c.setFocusDimAmount(1.0); }, [](const auto& s) { return s.focusDimAmount; }, 0.8},
      {"dim below", [](auto& c) { c.setFocusDimAmount(0.1); }, [](const auto& s) { return s.focusDimAmount; }, 0.2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto store = guideStoreWith(std::nullopt);
    ReadingGuideSettingsCubit cubit(store);
    c.change(cubit);
    EXPECT_DOUBLE_EQ(c.field(cubit.state().settings), c.expected);
    // Comparing whole settings through a fresh cubit shows that the clamped value was saved, not
    // the requested one, and that no other field was lost. Asking for opacity 0.95 must give 0.8
    // in both cubits.
    EXPECT_EQ(ReadingGuideSettingsCubit(store).state().settings, cubit.state().settings);
  }
}

TEST(ReadingGuideSettingsCubitTest, PresetsReplaceEveryFieldWhateverCameBefore) {
  auto store = guideStoreWith(std::nullopt);
  ReadingGuideSettingsCubit cubit(store);
  // The state already equals the defaults here, but the reset still writes them: the key was
  // absent before and holds the full JSON after.
  cubit.resetToDefaults();
  // The stored form: the mode as its index, the colour as its ARGB integer.
  EXPECT_EQ(store->getString(kGuideKey).value(),
            R"({"mode":0,"guideColor":4280391411,"guideOpacity":0.3,"guideThickness":2.0,)"
            R"("focusDimAmount":0.5,"animateTransitions":true})");

  // Moves several fields away first. Mode and colour then differ from the values the preset must
  // bring back, so a preset that merged instead of replacing would be noticed.
  cubit.setMode(ReadingGuideMode::focusSentence);
  cubit.setGuideColor(0xFF4CAF50u);
  cubit.setGuideThickness(6);
  cubit.toggleAnimateTransitions(false);
  cubit.applyRecommendedSettings();
  EXPECT_EQ(cubit.state().settings, ReadingGuideSettings::recommended());
  // The comparison above would still pass if recommended() itself changed, so mode and colour are
  // also pinned to fixed values.
  EXPECT_EQ(cubit.state().settings.mode, ReadingGuideMode::highlight);
  EXPECT_EQ(cubit.state().settings.guideColor, 0xFF2196F3u);

  cubit.resetToDefaults();
  EXPECT_EQ(ReadingGuideSettingsCubit(store).state().settings, ReadingGuideSettings::defaults());
}

TEST(ReadingGuideSettingsCubitTest, AFailedSaveKeepsTheChangeUntilTheNextChangeWritesIt) {
  auto store = guideStoreWith(std::nullopt);
  ReadingGuideSettingsCubit cubit(store);
  // From here on writes fail with this message, which the cubit appends to its own "Failed to save
  // settings: " text.
  store->failWrites(PreferenceError{PreferenceErrorKind::ioFailure, "read-only"});
  cubit.setMode(ReadingGuideMode::underline);
  EXPECT_EQ(cubit.state().settings.mode, ReadingGuideMode::underline);
  EXPECT_EQ(cubit.state().error, QStringLiteral("Failed to save settings: read-only"));
  store->failWrites(std::nullopt);
  // Allowing writes again does not save anything by itself. This setter touches only the opacity,
  // but the whole settings are written, so the underline mode from the failed save reaches the
  // store too and the error is cleared.
  cubit.setGuideOpacity(0.5);
  EXPECT_FALSE(cubit.state().error);
  EXPECT_EQ(ReadingGuideSettingsCubit(store).state().settings.mode, ReadingGuideMode::underline);
  EXPECT_EQ(toString(ReadingGuideMode::focusParagraph), "ReadingGuideMode.focusParagraph");
}

}  // namespace
}  // namespace tellwick::settings
