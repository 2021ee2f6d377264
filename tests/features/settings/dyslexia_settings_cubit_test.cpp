/*
 * Checks that dyslexia settings load from a preference store, change through the cubit's setters
 * and are written back as one JSON text. A cubit loads in its constructor, so a test prepares the
 * store first and then builds the cubit; a second cubit on the same store shows what was really
 * saved. Load and save errors appear in the state next to usable settings. The final test covers
 * the enum helpers and the JSON round trip of each font.
 */
#include "features/settings/bloc/dyslexia_settings_cubit.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "platform/json/json.h"
#include "platform/prefs/in_memory_preference_store.h"

namespace tellwick::settings {
namespace {

// Has to equal the key the cubit reads and writes; otherwise the seeded values would not reach it
// and the tests would see only defaults.
constexpr char kDyslexiaKey[] = "dyslexia_settings";
const QString kDyslexiaLoadError = QStringLiteral("Failed to load dyslexia settings: ");

// With nullopt the key stays absent, which is a different input from an empty text. EXPECT_TRUE is
// used because ASSERT_TRUE cannot appear in a function that returns a value.
std::shared_ptr<InMemoryPreferenceStore> dyslexiaStoreWith(std::optional<std::string> stored) {
  auto store = std::make_shared<InMemoryPreferenceStore>();
  if (stored) {
    EXPECT_TRUE(store->setString(kDyslexiaKey, *stored));
  }
  return store;
}

// Starts from the defaults, so an expected value names only the fields that differ.
DyslexiaSettings dyslexiaDefaultsWith(const std::function<void(DyslexiaSettings&)>& change) {
  DyslexiaSettings s = DyslexiaSettings::defaults();
  change(s);
  return s;
}

// Separates two kinds of bad input. An unknown enum name costs only that field, so "Lexend" falls
// back while fontSize 18 still loads. A value of the wrong JSON type rejects the whole text: with
// maxLineWidth 72.5 the valid font "lexend" beside it is dropped too, and the defaults come with
// an error.
TEST(DyslexiaSettingsCubitTest, LoadsWhatIsStoredOrFallsBackToTheDefaultsWithTheLoadError) {
  struct Case {
    const char* name;
    std::optional<std::string> stored;
    DyslexiaSettings expected;
    bool fails;
  };
  const DyslexiaSettings defaults = DyslexiaSettings::defaults();
  // An integer is accepted where a real is expected, so lineHeight 2 loads as 2.0, but a real is
  // refused for the integer maxLineWidth. A null counts as absent. Sizes outside the setters'
  // limits load unchanged, such as fontSize 40, because clamping belongs to the setters.
  const Case cases[] = {
      {"nothing stored", std::nullopt, defaults, false},
      {"one field", R"({"font": "lexend"})", dyslexiaDefaultsWith([](auto& s) { s.font = DyslexiaFont::lexend; }),
       false},
      {"enum names are case-sensitive, the rest still loads", R"({"font": "Lexend", "fontSize": 18})",
       dyslexiaDefaultsWith([](auto& s) { s.fontSize = 18.0; }), false},
      {"unknown names and non-text enums give the first value",
       R"({"font": "comic", "tintedBackground": 3, "bionicReading": "strong"})",
       dyslexiaDefaultsWith([](auto& s) { s.bionicReading = BionicReadingMode::strong; }), false},
      {"nothing is clamped on reading", R"({"fontSize": 40, "letterSpacing": -1})",
       dyslexiaDefaultsWith([](auto& s) {
         s.fontSize = 40.0;
         s.letterSpacing = -1.0;
       }),
       false},
      {"null keeps the default", R"({"enabled": null, "maxLineWidth": null, "tintedBackground": "rose"})",
       dyslexiaDefaultsWith([](auto& s) { s.tintedBackground = TintedBackground::rose; }), false},
      {"every field", R"({"enabled":true,"font":"comicNeue","letterSpacing":0.2,"wordSpacing":0.3,)"
                      R"("lineHeight":2,"paragraphSpacing":1.2,"tintedBackground":"lavender",)"
                      R"("bionicReading":"subtle","fontSize":20.5,"maxLineWidth":64,"reduceAnimations":true})",
       DyslexiaSettings{true, DyslexiaFont::comicNeue, 0.2, 0.3, 2.0, 1.2, TintedBackground::lavender,
                        BionicReadingMode::subtle, 20.5, 64, true},
       false},
      {"a real maxLineWidth", R"({"maxLineWidth": 72.5, "font": "lexend"})", defaults, true},
      {"a text in a boolean", R"({"enabled": "yes"})", defaults, true},
      {"a text in a real", R"({"fontSize": "18"})", defaults, true},
      {"a boolean in a real", R"({"lineHeight": true})", defaults, true},
      {"not JSON", "dyslexia", defaults, true},
      {"not an object", "[1, 2]", defaults, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto store = dyslexiaStoreWith(c.stored);
    DyslexiaSettingsCubit cubit(store);
    // Loading has already finished when the constructor returns, so no waiting is needed.
    EXPECT_FALSE(cubit.state().isLoading);
    EXPECT_EQ(cubit.state().settings, c.expected);
    // Must stop the test on a mismatch, since the next check dereferences the error.
    ASSERT_EQ(cubit.state().error.has_value(), c.fails);
    if (c.fails) {
      EXPECT_TRUE(cubit.state().error->startsWith(kDyslexiaLoadError)) << cubit.state().error->toStdString();
    }
    // A failed read never rewrites what is stored.
    EXPECT_EQ(store->getString(kDyslexiaKey).value(), c.stored);
  }
}

// Here the store holds a number under the key instead of a text. It must end in the same error and
// defaults as unreadable JSON.
TEST(DyslexiaSettingsCubitTest, AValueOfAnotherPreferenceTypeFailsTheLoad) {
  auto store = std::make_shared<InMemoryPreferenceStore>();
  ASSERT_TRUE(store->setInt(kDyslexiaKey, 3));
  DyslexiaSettingsCubit cubit(store);
  EXPECT_EQ(cubit.state().settings, DyslexiaSettings::defaults());
  ASSERT_TRUE(cubit.state().error);
  EXPECT_TRUE(cubit.state().error->startsWith(kDyslexiaLoadError));
}

// The rows fix the limits by one value beyond each end: font size 12 to 32, letter spacing -0.1 to
// 0.3, line height 1 to 3 and word spacing 0 to 0.5. Font size 21.5 lies inside its range and must
// pass through unchanged.
TEST(DyslexiaSettingsCubitTest, SettersClampAndEveryChangeIsStoredWhole) {
  struct Case {
    const char* name;
    std::function<void(DyslexiaSettingsCubit&)> change;
    // Picks out the field a case is about, so that one loop can serve setters of different fields.
    std::function<double(const DyslexiaSettings&)> field;
    double expected;
  };
  const Case cases[] = {
      {"font size above", [](auto& c) { c.setFontSize(40); }, [](const auto& s) { return s.fontSize; }, 32.0},
      {"font size below", [](auto& c) { c.setFontSize(3); }, [](const auto& s) { return s.fontSize; }, 12.0},
      {"font size inside", [](auto& c) { c.setFontSize(21.5); }, [](const auto& s) { return s.fontSize; }, 21.5},
      {"letter spacing below", [](auto& c) { c.setLetterSpacing(-1); },
       [](const auto& s) { return s.letterSpacing; }, -0.1},
      {"letter spacing above", [](auto& c) { c.setLetterSpacing(1); },
       [](const auto& s) { return s.letterSpacing; }, 0.3},
      {"line height below", [](auto& c) { c.setLineHeight(0.5); }, [](const auto& s) { return s.lineHeight; }, 1.0},
      {"line height above", [](auto& c) { c.setLineHeight(4); }, [](const auto& s) { return s.lineHeight; }, 3.0},
      {"word spacing below", [](auto& c) { c.setWordSpacing(-0.2); }, [](const auto& s) { return s.wordSpacing; },
       0.0},
      {"word spacing above", [](auto& c) { c.setWordSpacing(0.9); }, [](const auto& s) { return s.wordSpacing; },
       0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto store = dyslexiaStoreWith(std::nullopt);
    DyslexiaSettingsCubit cubit(store);
    c.change(cubit);
    EXPECT_DOUBLE_EQ(c.field(cubit.state().settings), c.expected);
    // A new cubit reads only what was stored. Comparing all fields shows that the clamped value
    // was saved, and that the others were saved with it.
    DyslexiaSettingsCubit reloaded(store);
    EXPECT_EQ(reloaded.state().settings, cubit.state().settings);
  }
}

// A preset overwrites all fields at once, whereas toggleEnabled() changes only the switch, so
// turning the feature off and on again does not lose the chosen font or spacing.
TEST(DyslexiaSettingsCubitTest, PresetsReplaceEveryFieldAndTheMasterSwitchKeepsTheChoices) {
  auto store = dyslexiaStoreWith(std::nullopt);
  DyslexiaSettingsCubit cubit(store);
  cubit.applyRecommendedSettings();
  EXPECT_EQ(cubit.state().settings, DyslexiaSettings::recommended());
  // The stored form: field order, reals as reals, the width as an integer.
  EXPECT_EQ(store->getString(kDyslexiaKey).value(),
            R"({"enabled":true,"font":"openDyslexic","letterSpacing":0.1,"wordSpacing":0.1,"lineHeight":1.8,)"
            R"("paragraphSpacing":1.5,"tintedBackground":"cream","bionicReading":"off","fontSize":18.0,)"
            R"("maxLineWidth":70,"reduceAnimations":true})");

  cubit.toggleEnabled(false);
  DyslexiaSettings off = DyslexiaSettings::recommended();
  off.enabled = false;
  EXPECT_EQ(cubit.state().settings, off);

  cubit.resetToDefaults();
  EXPECT_EQ(cubit.state().settings, DyslexiaSettings::defaults());
  // The width comes from a newly loaded cubit, so the reset must have reached the store, where
  // recommended settings with width 70 were saved before.
  EXPECT_EQ(DyslexiaSettingsCubit(store).state().settings.maxLineWidth, 80);
}

// Begins with a stored text that fails to load, so an error is already present. The failed save
// then replaces it with its own message, and the next successful save removes it.
TEST(DyslexiaSettingsCubitTest, AFailedSaveKeepsTheChangeAndTheNextChangeClearsTheError) {
  auto store = dyslexiaStoreWith(R"({"maxLineWidth": "wide"})");
  DyslexiaSettingsCubit cubit(store);
  ASSERT_TRUE(cubit.state().error);

  // From here each write fails. The chosen font must stay in the state all the same, so the user
  // keeps the change for the session although the store does not have it.
  store->failWrites(PreferenceError{PreferenceErrorKind::ioFailure, "disk full"});
  cubit.setFont(DyslexiaFont::atkinsonHyperlegible);
  EXPECT_EQ(cubit.state().settings.font, DyslexiaFont::atkinsonHyperlegible);
  EXPECT_EQ(cubit.state().error, QStringLiteral("Failed to save settings: disk full"));

  store->failWrites(std::nullopt);
  // Since the settings are always written as a whole, this save also carries the font that could
  // not be stored before.
  cubit.setBionicReading(BionicReadingMode::normal);
  EXPECT_FALSE(cubit.state().error);
  // The earlier change is written again with this one.
  const DyslexiaSettings reloaded = DyslexiaSettingsCubit(store).state().settings;
  EXPECT_EQ(reloaded.font, DyslexiaFont::atkinsonHyperlegible);
  EXPECT_EQ(reloaded.bionicReading, BionicReadingMode::normal);
}

// Setting the same font twice must announce twice, so equal states are not filtered out. A total
// of 2 also shows that listen() itself delivers nothing; a replayed current state would make it 3.
TEST(DyslexiaSettingsCubitTest, AnnouncesEveryChangeEvenWhenTheSettingsRepeat) {
  DyslexiaSettingsCubit cubit(dyslexiaStoreWith(std::nullopt));
  int announced = 0;
  Subscription sub = cubit.stream().listen([&](const DyslexiaSettingsState&) { ++announced; });
  cubit.setFont(DyslexiaFont::lexend);
  cubit.setFont(DyslexiaFont::lexend);
  EXPECT_EQ(announced, 2);
}

// The printed form includes the enum's type name, unlike the stored form, which is only the
// value's name. The system font and the absent tint have no family or colour of their own and give
// nullopt, which callers must handle.
TEST(DyslexiaSettingsTest, EnumValuesCarryTheirNamesLabelsAndValues) {
  EXPECT_EQ(toString(DyslexiaFont::lexend), "DyslexiaFont.lexend");
  EXPECT_EQ(toString(TintedBackground::lightBlue), "TintedBackground.lightBlue");
  EXPECT_EQ(label(DyslexiaFont::atkinsonHyperlegible), "Atkinson Hyperlegible");
  EXPECT_EQ(fontFamily(DyslexiaFont::atkinsonHyperlegible), QStringLiteral("AtkinsonHyperlegible"));
  EXPECT_EQ(fontFamily(DyslexiaFont::systemDefault), std::nullopt);
  EXPECT_EQ(tintColor(TintedBackground::cream), 0xFFFFFAF0u);
  EXPECT_EQ(tintColor(TintedBackground::none), std::nullopt);
  EXPECT_DOUBLE_EQ(highlightRatio(BionicReadingMode::normal), 0.4);
  // Runs through all listed fonts, so a font whose stored name is not recognised on reading shows
  // up here: it would come back as the first value. The nullopt passed to copyWith() leaves the
  // enabled flag as it was.
  for (DyslexiaFont font : kDyslexiaFonts) {
    const Json json = DyslexiaSettings::defaults().copyWith(std::nullopt, font).toJson();
    EXPECT_EQ(DyslexiaSettings::fromJson(json).value().font, font) << storedName(font).toStdString();
  }
}

}  // namespace
}  // namespace tellwick::settings
