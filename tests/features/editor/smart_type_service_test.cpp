/*
 * Checks which names and times of day are offered while the user types, and which part of the text
 * an accepted offer would replace. Loaded names are kept in two forms: upper case for script cues
 * and scene headings, and the original spelling for prose. Detection takes the caret offset and
 * the paragraph's text, and returns either nothing or a context with the partial word, its range
 * and the suggestions. Names accepted later join both forms and survive another load.
 */
#include <gmock/gmock.h>

#include "features/editor/domain/smart_type_service.h"

namespace tellwick {
namespace {

using ::testing::ElementsAre;

// The service is built and loaded anew for each test, so names added in one test do not reach the
// next.
class SmartTypeServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The names hold spaces, a blank entry and three spellings of one name on purpose. They reduce
    // to seven characters and two locations; the first spelling met is the one kept, so "  anna "
    // is stored as "anna" and not as "Anna".
    service.loadNames({"Kara Voss", "  anna ", "Anna", "ANNA", "", "Bob", "Cy", "Dee", "Eve", "Flo"},
                      {"Old Mill", "Harbour", "old mill"});
  }
  SmartTypeService service;
};

TEST_F(SmartTypeServiceTest, LoadingKeepsOneNamePerUpperCaseForm) {
  EXPECT_THAT(service.allCharacterNames(), ElementsAre("ANNA", "BOB", "CY", "DEE", "EVE", "FLO", "KARA VOSS"));
  EXPECT_THAT(service.allOriginalCharacterNames(), ElementsAre("anna", "Bob", "Cy", "Dee", "Eve", "Flo", "Kara Voss"));
  EXPECT_THAT(service.allOriginalLocationNames(), ElementsAre("Harbour", "Old Mill"));
}

TEST_F(SmartTypeServiceTest, CharacterCues) {
  const auto offered = service.detectContext(2, QString("characterName"), "ka");
  ASSERT_TRUE(offered);
  // The cue is the whole paragraph, so the range runs from 0 to the caret at 2. Lower-case input
  // still finds the upper-case form.
  EXPECT_EQ(*offered, (SmartTypeContext{SmartTypeContextType::characterName, "ka", 0, 2, {"KARA VOSS"}}));
  // A name typed out in full has nothing left to complete, so no context comes back.
  EXPECT_FALSE(service.detectContext(9, QString("characterName"), "KARA VOSS"));
  const auto empty = service.detectContext(0, QString("characterName"), "");
  ASSERT_TRUE(empty);
  // An empty cue matches all seven names, and the list is cut to the first five in sorted order.
  EXPECT_THAT(empty->suggestions, ElementsAre("ANNA", "BOB", "CY", "DEE", "EVE"));
  EXPECT_FALSE(service.detectContext(2, std::nullopt, "ka"));
  EXPECT_FALSE(service.detectContext(2, QString("action"), "ka"));
}

TEST_F(SmartTypeServiceTest, SceneHeadings) {
  struct Case {
    QString text;
    std::optional<SmartTypeContext> expected;
  };
  // The range covers just the part being typed. In "EXT. MILL - D" the prefix, place and dash take
  // up 12 characters, so "D" is replaced from 12 to 13; in "INT. OLD" the place starts at 5. Times
  // of day keep their own order, not the alphabetical one.
  const std::vector<Case> cases = {
      {"EXT. MILL - D", SmartTypeContext{SmartTypeContextType::timeOfDay, "D", 12, 13, {"DAY", "DAWN", "DUSK"}}},
      {"INT. OLD", SmartTypeContext{SmartTypeContextType::location, "OLD", 5, 8, {"OLD MILL"}}},
      {"int./ext. h", SmartTypeContext{SmartTypeContextType::location, "h", 10, 11, {"HARBOUR"}}},
      {"INT/EXT. OLD", std::nullopt},
      {"INT. OLD MILL", std::nullopt},
      {"EXT. MILL - DAY", std::nullopt},
      {"INTERIOR", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(service.detectContext(static_cast<int>(c.text.size()), QString("sceneHeading"), c.text), c.expected)
        << c.text.toStdString();
  }
}

TEST_F(SmartTypeServiceTest, Prose) {
  // "Kar" starts at 6 and ends at the caret, 9. Prose offers the original spelling, "Kara Voss",
  // not the upper-case form.
  const auto kar = service.detectProseContext(9, "I met Kar");
  ASSERT_TRUE(kar);
  EXPECT_EQ(*kar, (SmartTypeContext{SmartTypeContextType::characterName, "Kar", 6, 9, {"Kara Voss"}}));
  // Two letters are too few in prose, though a cue accepts them. The next two calls put the caret
  // before the first character and past the end of the text, and neither gives a context.
  EXPECT_FALSE(service.detectProseContext(8, "I met Ka"));
  EXPECT_FALSE(service.detectProseContext(0, "Kar"));
  EXPECT_FALSE(service.detectProseContext(4, "Kar"));
  // The longest fragment that matches wins: "Old M" over "M".
  const auto mill = service.detectProseContext(12, "at the Old M");
  ASSERT_TRUE(mill);
  EXPECT_EQ(mill->type, SmartTypeContextType::location);
  EXPECT_EQ(mill->replaceFrom, 7);
  // A finished name is not offered again.
  EXPECT_FALSE(service.detectProseContext(10, "I met Anna"));
}

TEST_F(SmartTypeServiceTest, AcceptedNamesJoinBothLists) {
  // A second spelling of an added name, a name already loaded and a blank one change nothing, so
  // these four calls add one location.
  service.addAdHocLocationName("Old Pier");
  service.addAdHocLocationName(" old pier ");
  service.addAdHocLocationName("HARBOUR");  // known: keeps its own spelling
  service.addAdHocLocationName("   ");
  EXPECT_THAT(service.allLocationNames(), ElementsAre("HARBOUR", "OLD MILL", "OLD PIER"));
  EXPECT_THAT(service.allOriginalLocationNames(), ElementsAre("Harbour", "Old Mill", "Old Pier"));
  const auto heading = service.detectContext(10, QString("sceneHeading"), "EXT. OLD P");
  ASSERT_TRUE(heading);
  // "OLD P" rules out "OLD MILL", so the accepted name alone is left: in upper case here and in
  // its own spelling in prose below.
  EXPECT_THAT(heading->suggestions, ElementsAre("OLD PIER"));
  const auto prose = service.detectProseContext(9, "to Old Pi");
  ASSERT_TRUE(prose);
  EXPECT_THAT(prose->suggestions, ElementsAre("Old Pier"));

  // Loading again keeps accepted names and rebuilds the prose list.
  service.loadNames({}, {"Quay"});
  EXPECT_THAT(service.allOriginalLocationNames(), ElementsAre("Old Pier", "Quay"));
}

TEST(SmartTypeTextTest, TitleCaseAndTextForms) {
  // Both spaces survive, so the text keeps its length and offsets into it stay valid.
  EXPECT_EQ(SmartTypeService::titleCase("ST.  JOHN"), "St.  John");
  EXPECT_EQ(SmartTypeService::titleCase(""), "");
  const SmartTypeContext c{SmartTypeContextType::timeOfDay, "D", 1, 2, {"DAY", "DAWN"}};
  EXPECT_EQ(c.toString(),
            "SmartTypeContext(type: SmartTypeContextType.timeOfDay, partial: \"D\", replaceFrom: 1, replaceTo: 2, "
            "suggestions: [DAY, DAWN])");
}

}  // namespace
}  // namespace tellwick
