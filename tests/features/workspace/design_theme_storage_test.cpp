/*
 * Checks how themes are kept per project in a preference store and how a theme is carried into
 * export settings. The repository tests put data in through the repository or as raw values
 * straight into the store, then look at both the themes read back and the text left behind. Their
 * common rule is that data which does not read is logged and skipped but not lost, whether by a
 * read or by a later write. The bridge test needs no store: it applies variations of the classic
 * theme to compile settings and compares the results.
 */
#include <gtest/gtest.h>

#include "features/export/domain/entities/compile_settings.h"
#include "features/workspace/data/repositories/design_theme_repository.h"
#include "features/export/domain/entities/design_theme_bridge.h"
#include "features/workspace/domain/entities/design_theme_presets.h"
#include "platform/json/json.h"
#include "platform/log/debug_log.h"
#include "platform/prefs/in_memory_preference_store.h"

namespace tellwick::workspace {
namespace {

// A default theme that differs in id and name, which is enough to tell list entries apart:
// "custom_1" gets the name "Theme custom_1".
DesignTheme named(const char* id) {
  DesignTheme t;
  t.id = id;
  t.name = QString("Theme %1").arg(id);
  return t;
}

// Keeps order and duplicates, both of which the tests compare.
std::vector<QString> ids(const std::vector<DesignTheme>& themes) {
  std::vector<QString> out;
  for (const auto& t : themes) out.push_back(t.id);
  return out;
}

TEST(DesignThemeRepository, ActiveAndCustomThemesPerProject) {
  InMemoryPreferenceStore preferences;
  DesignThemeRepository repository(preferences);
  EXPECT_EQ(repository.getActiveTheme("a"), std::nullopt);
  EXPECT_TRUE(repository.getCustomThemes("a").empty());

  ASSERT_TRUE(repository.saveActiveTheme("a", horrorModuleTheme()));
  EXPECT_EQ(repository.getActiveTheme("a"), horrorModuleTheme());
  // Project "b" stays empty after a save for "a", since the project id is part of the stored key.
  EXPECT_EQ(repository.getActiveTheme("b"), std::nullopt);

  const DesignTheme mine = named("custom_1");
  ASSERT_TRUE(repository.addCustomTheme("a", mine));
  ASSERT_TRUE(repository.addCustomTheme("a", named("custom_2")));
  ASSERT_TRUE(repository.addCustomTheme("a", mine));  // no duplicate check
  EXPECT_EQ(ids(repository.getCustomThemes("a")), (std::vector<QString>{"custom_1", "custom_2", "custom_1"}));
  EXPECT_TRUE(repository.getCustomThemes("b").empty());

  ASSERT_TRUE(repository.deleteCustomTheme("a", "custom_1"));  // every match
  EXPECT_EQ(ids(repository.getCustomThemes("a")), (std::vector<QString>{"custom_2"}));
  // The raw text is compared, not the themes, so that deleting an unknown id is shown to leave the
  // stored value exactly as it was.
  const auto before = preferences.getString(customDesignThemesKey("a")).value();
  ASSERT_TRUE(repository.deleteCustomTheme("a", "nothing"));
  EXPECT_EQ(preferences.getString(customDesignThemesKey("a")).value(), before);
}

TEST(DesignThemeRepository, UnreadableStoredTextsReadAsAbsentAndStay) {
  struct Case {
    const char* name;
    const char* activeText;
    const char* customText;
    std::size_t customRead;  // the elements that still read
  };
  // List elements are judged one by one: {"name":"Fine"} reads with defaults for the rest, while
  // its neighbour with a text as fontSize is dropped, giving 1. A lone object is not taken as a
  // list of one, so it gives 0.
  const Case cases[] = {
      {"not JSON", "{broken", "[broken", 0},
      {"wrong kinds", R"({"fontSize":"big"})", R"([{"name":"Fine"},{"fontSize":"big"}])", 1},
      {"not a list / not an object", "[]", R"({"name":"Alone"})", 0},
      {"an element that is no object", R"("text")", R"([{"name":"Fine"},3])", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InMemoryPreferenceStore preferences;
    ASSERT_TRUE(preferences.setString(activeDesignThemeKey("p"), c.activeText));
    ASSERT_TRUE(preferences.setString(customDesignThemesKey("p"), c.customText));
    DesignThemeRepository repository(preferences);
    // Opened after the setup, so the lines counted below come from the two reads.
    LogCapture log;
    EXPECT_EQ(repository.getActiveTheme("p"), std::nullopt);
    EXPECT_EQ(repository.getCustomThemes("p").size(), c.customRead);
    EXPECT_TRUE(log.contains("DesignThemeRepository: failed to parse theme for p: "));
    EXPECT_TRUE(log.contains("DesignThemeRepository: failed to parse custom themes for p: "));
    // One line for the active theme and one for the custom list.
    EXPECT_EQ(log.lines().size(), 2);
    EXPECT_EQ(preferences.getString(activeDesignThemeKey("p")).value(), std::string(c.activeText));
    EXPECT_EQ(preferences.getString(customDesignThemesKey("p")).value(), std::string(c.customText));
  }
  // A value of another preference type counts as unreadable too.
  InMemoryPreferenceStore preferences;
  // The key is right but holds an integer where a text is expected, and the read gives an absent
  // theme instead of failing.
  ASSERT_TRUE(preferences.setInt(activeDesignThemeKey("p"), 3));
  EXPECT_EQ(DesignThemeRepository(preferences).getActiveTheme("p"), std::nullopt);
}

TEST(DesignThemeRepository, WritesKeepWhatDidNotRead) {
  const DesignTheme first = named("custom_1");
  const DesignTheme second = named("custom_2");
  // fontSize makes the element unreadable. The name is there so that the log can be checked for
  // not repeating what the user wrote.
  const Json bad = Json::parse(R"({"fontSize":"big","name":"Secret Title"})");
  // The bad element sits in the middle, so that both its index in the log and its place after
  // later writes can be checked.
  Json stored = Json::array({first.toJson(), bad, second.toJson()});
  InMemoryPreferenceStore preferences;
  ASSERT_TRUE(preferences.setString(customDesignThemesKey("p"), dumpJson(stored)));
  DesignThemeRepository repository(preferences);
  {
    LogCapture log;
    EXPECT_EQ(repository.getCustomThemes("p"), (std::vector<DesignTheme>{first, second}));
    ASSERT_EQ(log.lines().size(), 1);
    // The index counts from 0 over the stored elements, so the middle one is theme 1.
    EXPECT_TRUE(log.lines()[0].startsWith("DesignThemeRepository: failed to parse custom themes for p: theme 1: "));
    EXPECT_FALSE(log.contains("Secret Title"));
  }
  // Parses the raw stored text anew on each call, because getCustomThemes would leave out the bad
  // element that the checks are about.
  const auto storedList = [&] { return Json::parse(*preferences.getString(customDesignThemesKey("p")).value()); };

  const DesignTheme added = named("custom_3");
  ASSERT_TRUE(repository.addCustomTheme("p", added));
  EXPECT_EQ(storedList(), Json::array({first.toJson(), bad, second.toJson(), added.toJson()}));
  ASSERT_TRUE(repository.deleteCustomTheme("p", "custom_1"));
  // The bad element stays at index 1 and the readable ones fill the places around it in order:
  // first, bad, second, added without first becomes second, bad, added.
  EXPECT_EQ(storedList(), Json::array({second.toJson(), bad, added.toJson()}));
  ASSERT_TRUE(repository.saveCustomThemes("p", {}));
  // Saving an empty list removes the readable themes and still leaves the bad element.
  EXPECT_EQ(storedList(), Json::array({bad}));
  // The stored value was a proper list, so no copy was set aside under the second key.
  EXPECT_FALSE(preferences.value(customDesignThemesKey("p") + ".unreadable"));
}

TEST(DesignThemeRepository, AStoredValueThatIsNoListIsKeptAside) {
  struct Case {
    const char* name;
    PreferenceValue stored;
  };
  const Case cases[] = {
      {"no JSON", PreferenceValue(std::string("[{broken"))},
      {"an object", PreferenceValue(std::string(R"({"name":"Alone"})"))},
      {"another preference type", PreferenceValue(std::int64_t(3))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InMemoryPreferenceStore preferences;
    ASSERT_TRUE(preferences.setValue(customDesignThemesKey("p"), c.stored));
    DesignThemeRepository repository(preferences);
    ASSERT_TRUE(repository.addCustomTheme("p", named("custom_1")));
    // The old value moves to its own key with its type intact, the integer 3 included, while the
    // main key starts a new list holding the added theme.
    EXPECT_EQ(preferences.value(customDesignThemesKey("p") + ".unreadable"), c.stored);
    EXPECT_EQ(ids(repository.getCustomThemes("p")), (std::vector<QString>{"custom_1"}));
  }
}

TEST(DesignThemeBridge, AppliesTypographyAndMargins) {
  exporting::CompileSettings settings;
  // The order is top, bottom, inside, outside, as the last case below shows.
  settings.margins = {10, 20, 30, 40};
  struct Case {
    const char* name;
    // Applied on top of the classic theme, which sets no margins of its own.
    DesignTheme::Changes theme;
    bool sceneBreaksBefore;
    exporting::CompileMargins margins;
    const char* marker;
    bool sceneBreaksAfter;
  };
  // Theme margins are in inches and settings in points, 72 to the inch. One margin given is enough
  // to replace all four: with top 1.0 the result is 72, and the others fall back to 0.75, 0.875
  // and 0.75, or 54, 63 and 54. An ornament switches scene breaks on, even an image with an empty
  // marker, while blankLine leaves the switch as it was.
  const Case cases[] = {
      {"no margins keep the settings'", {.sceneBreakOrnament = SceneBreakOrnament::fleuron}, false,
       {10, 20, 30, 40}, "\u2767", true},
      {"only the top margin", {.marginTop = 1.0, .sceneBreakOrnament = SceneBreakOrnament::blankLine}, false,
       {72, 54, 63, 54}, "", false},
      {"blank line keeps breaks on", {.sceneBreakOrnament = SceneBreakOrnament::blankLine}, true, {10, 20, 30, 40},
       "", true},
      {"custom image", {.sceneBreakOrnament = SceneBreakOrnament::customImage}, false, {10, 20, 30, 40}, "", true},
      {"inside and outside, mirror off",
       {.marginInside = 1.0, .marginOutside = 0.5, .mirrorMargins = false}, true, {54, 54, 72, 36}, "\u2767", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DesignTheme theme = classicTheme().copyWith(c.theme);
    exporting::CompileSettings before = settings;
    before.sceneBreaks = c.sceneBreaksBefore;
    const exporting::CompileSettings after = DesignThemeBridge::applyToCompileSettings(theme, before);
    EXPECT_EQ(after.margins, c.margins);
    EXPECT_EQ(after.sceneBreakMarker, QString::fromUtf8(c.marker));
    EXPECT_EQ(after.sceneBreaks, c.sceneBreaksAfter);
    EXPECT_EQ(after.fontFamily, "Garamond");
    EXPECT_EQ(after.fontSize, 11);
    EXPECT_EQ(after.lineHeight, 1.5);
    // Nothing else changes.
    exporting::CompileSettings rest = after;
    // Puts the six fields the bridge may write back to their old values, so any difference that
    // remains is a field it should not have touched.
    rest.margins = before.margins;
    rest.sceneBreakMarker = before.sceneBreakMarker;
    rest.sceneBreaks = before.sceneBreaks;
    rest.fontFamily = before.fontFamily;
    rest.fontSize = before.fontSize;
    rest.lineHeight = before.lineHeight;
    EXPECT_EQ(rest, before);
  }
}

}  // namespace
}  // namespace tellwick::workspace
