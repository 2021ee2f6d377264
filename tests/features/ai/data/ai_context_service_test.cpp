/*
 * Compares the text AiContextService builds from stored plotlines, characters, locations and
 * documents with the exact text expected. The fixture creates the tables, then builds repositories
 * and the service over that one database. Its add helpers write rows for project "p", and the
 * fetch methods read them back. Lengths in the tests sit on a limit or one past it, so changing a
 * heading, label or limit in the service means working the numbers out again.
 */
#include <gmock/gmock.h>

#include "core/database/operations/document_operations.h"
#include "core/database/table_test_support.h"
#include "features/ai/data/services/ai_context_service.h"
#include "features/characters/data/models/character_model.h"
#include "features/characters/data/repositories/character_repository_impl.h"
#include "features/locations/data/models/location_model.h"
#include "features/locations/data/repositories/location_repository.h"
#include "features/plotting/data/repositories/plot_point_repository_impl.h"
#include "features/plotting/data/repositories/plotline_repository_impl.h"

namespace tellwick::ai {
namespace {

class AiContextServiceTest : public tellwick::testing::DatabaseTest {
 protected:
  // The base SetUp runs first because db() is used right after it. The service comes last, since
  // it takes the two plot repositories made just before.
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().plotlinesTable());
    createTable(db().plotPointsTable());
    createTable(db().characters());
    createTable(db().locations());
    createSyncedShape(db().documentsTable());  // as synced rows arrive: any column may be null
    plotlines = std::make_shared<plotting::PlotlineRepositoryImpl>(db());
    points = std::make_shared<plotting::PlotPointRepositoryImpl>(db());
    service.emplace(&db(), std::make_shared<characters::CharacterRepositoryImpl>(db()),
                    std::make_shared<locations::LocationRepositoryImpl>(db()), plotlines, points);
  }

  // The fields the context shows.
  struct Cast {
    std::string name;
    characters::CharacterRole role = characters::CharacterRole::supporting;
    // An absent field and an empty string are different inputs here, and the tests use both:
    // neither may leave a labelled line in the text.
    std::optional<std::string> backstory{};
    std::optional<std::string> motivation{};
    std::optional<std::string> flaw{};
    std::optional<std::string> arc{};
  };
  struct Place {
    std::string name;
    std::string type = "other";
    std::optional<std::string> description{};
    std::optional<std::string> atmosphere{};
  };
  // The id is made from the name, so characters within one test need different names. A failed
  // ASSERT in this helper leaves only the helper, and the test body runs on.
  void addCharacter(const Cast& cast) {
    characters::CharacterEntity c;
    c.id = "c-" + cast.name;
    c.projectId = "p";
    c.name = cast.name;
    c.role = cast.role;
    c.backstory = cast.backstory;
    c.motivation = cast.motivation;
    c.flaw = cast.flaw;
    c.arc = cast.arc;
    // A fixed time keeps the stored rows independent of the clock.
    c.createdAt = c.updatedAt = DateTime::local(2024, 1, 1, 9, 0);
    auto inserted = db().characters().insert(characters::CharacterModel::fromEntity(c).toCompanion());
    ASSERT_TRUE(inserted.ok()) << inserted.error().message();
  }
  void addLocation(const Place& place) {
    locations::LocationEntity l;
    l.id = "l-" + place.name;
    l.projectId = "p";
    l.name = place.name;
    l.type = place.type;
    l.description = place.description;
    l.atmosphere = place.atmosphere;
    l.createdAt = l.updatedAt = DateTime::local(2024, 1, 1, 9, 0);
    auto inserted = db().locations().insert(locations::LocationModel::fromEntity(l).toCompanion());
    ASSERT_TRUE(inserted.ok()) << inserted.error().message();
  }
  void addDocument(const std::string& id, const std::string& type, std::optional<std::string> synopsis,
                   std::optional<std::string> markdown, bool folder = false, bool deleted = false) {
    database::DocumentsTableCompanion c;
    c.id = id;
    c.projectId = "p";
    c.title = "Title " + id;
    c.documentType = type;
    c.isFolder = folder;
    c.isDeleted = deleted;
    // Documents are numbered in the order they are added, which is the binder order the chapter
    // test expects.
    c.sortOrder = documents_++;
    // A marker value: the expected chapter texts hold only titles, synopses and markdown, so text
    // taken from this column would break an exact comparison.
    c.content = "{\"never\":\"read\"}";
    // With nullopt the companion's field is left untouched, while an empty string is assigned as a
    // value. The chapter test needs both forms.
    if (synopsis) c.synopsis = *synopsis;
    if (markdown) c.contentMarkdown = *markdown;
    ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(c).ok());
  }

  void addPlotline(const std::string& id, const std::string& name, const std::string& description,
                   plotting::PlotlineType type = plotting::PlotlineType::main) {
    plotting::PlotlineEntity p{
        .id = id, .projectId = "p", .name = name, .description = description, .color = "#4CAF50", .type = type};
    // Plotlines take rising sort orders, so the order of the calls is the order expected in the
    // text.
    p.sortOrder = sortOrder_++;
    p.createdAt = p.updatedAt = DateTime::local(2024, 1, 1, 9, 0);
    auto created = plotlines->createPlotline(p);
    ASSERT_TRUE(created.ok()) << created.error().message();
  }
  // The plotline id isn't checked here, which lets a test store a beat whose plotline doesn't
  // exist. Each point gets a scene of its own, derived from its id.
  void addPoint(const std::string& id, const std::string& plotlineId, const std::string& synopsis, bool key) {
    plotting::PlotPointEntity point{.id = id, .projectId = "p", .sceneId = "scene-" + id, .plotlineId = plotlineId,
                                    .synopsis = synopsis, .isKeyMoment = key};
    point.createdAt = point.updatedAt = DateTime::local(2024, 1, 1, 9, 0);
    ASSERT_TRUE(points->upsertPlotPoint(point).ok());
  }

  std::shared_ptr<plotting::PlotlineRepositoryImpl> plotlines;
  std::shared_ptr<plotting::PlotPointRepositoryImpl> points;
  // Optional because it can only be built in SetUp, once the database and its tables exist.
  std::optional<AiContextService> service;

 private:
  // Both counters start at 0 for each test, since the framework makes a new fixture object every
  // time. Deleting rows within a test doesn't reset them.
  int sortOrder_ = 0;
  int documents_ = 0;
};

// Beats are shown only under a plotline, so a key beat that points to a missing one must not
// appear by itself.
TEST_F(AiContextServiceTest, PlotPointsWithoutPlotlinesGiveNothing) {
  addPoint("x", "gone", "A beat", true);
  EXPECT_EQ(service->fetchPlotContext("p"), "");
}

TEST_F(AiContextServiceTest, EachPlotlineGivesItsHeadingDescriptionAndKeyBeats) {
  addPlotline("l1", "Quest", "Find the map", plotting::PlotlineType::main);
  addPlotline("l2", "Rivals", "", plotting::PlotlineType::romance);
  // Only "a" is a key moment with text, so it alone gives a beat line. Rivals has an empty
  // description and no key beat, and must shrink to its heading without a blank line.
  addPoint("a", "l1", "The map burns", true);
  addPoint("b", "l1", "A quiet supper", false);
  addPoint("c", "l2", "", false);
  EXPECT_EQ(service->fetchPlotContext("p"),
            "- **Quest** (main)\n  Find the map\n  Key beat: The map burns\n- **Rivals** (romance)\n");
}

// A description may have 120 characters and a beat 100. At the limit the text stays whole; with
// 121 or 101 the extra character is replaced by three dots, which come on top of the limit.
TEST_F(AiContextServiceTest, LongTextsAreCutAtTheirLimits) {
  struct Case {
    const char* name;
    std::string description;
    std::string beat;
    std::string expected;
  };
  const std::string d120(120, 'd');
  const std::string b100(100, 'b');
  const std::vector<Case> cases = {
      {"at the limits", d120, b100, "- **L** (main)\n  " + d120 + "\n  Key beat: " + b100 + "\n"},
      {"one over", d120 + "e", b100 + "c", "- **L** (main)\n  " + d120 + "...\n  Key beat: " + b100 + "...\n"},
      {"counted in characters", std::string(60, 'x') + std::string(30, 'y') + "\xc3\xa9", "",
       "- **L** (main)\n  " + std::string(60, 'x') + std::string(30, 'y') + "\xc3\xa9\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case uses the ids "l" and "k" again, so both tables are emptied first. Otherwise an
    // earlier case's beat could turn up under the new plotline.
    ASSERT_TRUE(connection().execute("DELETE FROM plotlines"));
    ASSERT_TRUE(connection().execute("DELETE FROM plot_points"));
    addPlotline("l", "L", c.description);
    // No point is stored for an empty beat, so that case expects no beat line.
    if (!c.beat.empty()) addPoint("k", "l", c.beat, true);
    EXPECT_EQ(service->fetchPlotContext("p"), c.expected);
  }
}

TEST_F(AiContextServiceTest, ManyLongPlotlinesAreCutToExactlyTheBudget) {
  for (int i = 0; i < 30; ++i) {
    // Uncut, a plotline takes 24 or 25 bytes of heading, 126 of description and 116 of beat. Ten
    // at 266 and twenty at 267 make 8000 bytes, so the budget has to stay below 8000 for this test
    // to force a cut.
    addPlotline("l" + std::to_string(i), "Plotline " + std::to_string(i), std::string(200, 'w'));
    addPoint("k" + std::to_string(i), "l" + std::to_string(i), std::string(150, 's'), true);
  }
  const std::string text = service->fetchPlotContext("p");
  EXPECT_EQ(text.size(), kPlotContextBudget);
  EXPECT_NE(text.back(), '\n');  // cut in the middle of a line
}

TEST_F(AiContextServiceTest, AFailingReadGivesNothing) {
  // Each kind of context has a row before the tables go, so an empty answer can't come from an
  // empty project.
  addPlotline("l", "L", "");
  addCharacter({.name = "Ana"});
  addLocation({.name = "Port"});
  addDocument("d", "chapter", "S", std::nullopt);
  // The plotlines table is kept: its read still works, yet the plot context must be empty as a
  // whole once the beats can't be read, not a list of bare headings.
  for (const char* table : {"plot_points", "characters", "locations", "documents"}) {
    ASSERT_TRUE(connection().execute(std::string("DROP TABLE ") + table));
  }
  EXPECT_EQ(service->fetchPlotContext("p"), "");
  EXPECT_EQ(service->fetchCharacterContext("p"), "");
  EXPECT_EQ(service->fetchLocationContext("p"), "");
  EXPECT_EQ(service->fetchPreviousChaptersContext("p", std::nullopt), "");
  for (const char* key : {"characters", "locations", "previousChapters"}) EXPECT_EQ(service->getContextCount("p", key), 0);
}

TEST_F(AiContextServiceTest, CharactersComeByRoleThenNameWithTheirFields) {
  using characters::CharacterRole;
  // Added out of order on purpose. Role decides first, so Ana and Vos lead; the name then puts Bel
  // before Zed within the minor role.
  addCharacter({.name = "Zed", .role = CharacterRole::minor});
  // An empty motivation counts as none, so Mira gets a heading only.
  addCharacter({.name = "Mira", .role = CharacterRole::mentioned, .motivation = ""});
  // One character over the backstory limit, so 150 remain plus the dots; Bel's 150 stay whole. The
  // backstory is printed last, after motivation, flaw and arc.
  addCharacter({.name = "Ana", .role = CharacterRole::protagonist, .backstory = std::string(151, 'b'),
                .motivation = "Find her brother", .flaw = "Pride", .arc = "Learns to ask"});
  addCharacter({.name = "Bel", .role = CharacterRole::minor, .backstory = std::string(150, 'c')});
  addCharacter({.name = "Vos", .role = CharacterRole::antagonist});
  EXPECT_EQ(service->fetchCharacterContext("p"),
            "- **Ana** (Protagonist)\n  Motivation: Find her brother\n  Flaw: Pride\n  Arc: Learns to ask\n"
            "  Backstory: " + std::string(150, 'b') + "...\n"
            "- **Vos** (Antagonist)\n"
            "- **Bel** (Minor)\n  Backstory: " + std::string(150, 'c') + "\n"
            "- **Zed** (Minor)\n"
            "- **Mira** (Mentioned)\n");
  EXPECT_EQ(service->getContextCount("p", "characters"), 5);
  EXPECT_EQ(service->fetchCharacterContext("other"), "");
}

TEST_F(AiContextServiceTest, TheBudgetEndsTheTextExactlyAndNeverSplitsACharacter) {
  // Each character is 137 characters: the 15th (C14) reaches 2000 in its
  // backstory line, and a 16th never begins.
  for (int i = 0; i < 80; ++i) {
    // The zero padding makes name order equal number order: without it C10 would sort before C2.
    // Fourteen characters fill 1918 units, leaving 82 for C14: its 23-unit heading and 59 units of
    // its backstory line.
    addCharacter({.name = QStringLiteral("C%1").arg(i, 2, 10, QLatin1Char('0')).toStdString(),
                  .backstory = std::string(100, 'x')});
  }
  const std::string text = service->fetchCharacterContext("p");
  // The budget counts UTF-16 units, so the text is converted to QString before it is measured.
  EXPECT_EQ(QString::fromStdString(text).size(), 2000);
  EXPECT_THAT(text, ::testing::HasSubstr("**C14**"));
  EXPECT_THAT(text, ::testing::Not(::testing::HasSubstr("**C15**")));

  // An emoji across the budget: the cut steps back one unit.
  ASSERT_TRUE(connection().execute("DELETE FROM characters"));
  const std::string emoji = "\xf0\x9f\x8c\x8a";
  // The heading opens with four units, "- **", and 1995 letters bring it to 1999. The emoji takes
  // two units, so a plain cut at 2000 would keep only its first half.
  std::string name(1995, 'n');  // the emoji's first unit is the 2000th
  addCharacter({.name = name + emoji, .role = characters::CharacterRole::minor});
  const QString cut = QString::fromStdString(service->fetchCharacterContext("p"));
  EXPECT_EQ(cut.size(), 1999);
  EXPECT_FALSE(cut.back().isHighSurrogate());
  EXPECT_TRUE(cut.endsWith(QLatin1Char('n')));
}

TEST_F(AiContextServiceTest, LocationsAndLongBackstoriesAreCutWhereTheyShouldBe) {
  // One over the 120 limit for descriptions, while Abbey sits right on it. Abbey is added later
  // but listed first, as locations go by name.
  addLocation({.name = "Port", .type = "city", .description = std::string(121, 'd'), .atmosphere = "Salt and smoke"});
  addLocation({.name = "Abbey", .type = "ruin", .description = std::string(120, 'e')});
  // The expected heading holds just the stored bytes, with no direction marks added around the
  // name.
  addLocation({.name = "\xd7\xa9\xd7\x95\xd7\xa7", .type = "market"});  // a right-to-left name, as stored
  EXPECT_EQ(service->fetchLocationContext("p"),
            "- **Abbey** (ruin)\n  " + std::string(120, 'e') + "\n"
            "- **Port** (city)\n  " + std::string(120, 'd') + "...\n  Atmosphere: Salt and smoke\n"
            "- **\xd7\xa9\xd7\x95\xd7\xa7** (market)\n");
  EXPECT_EQ(service->getContextCount("p", "locations"), 3);

  // A very long backstory must give the same 150 characters and dots as one of 151.
  addCharacter({.name = "Long", .backstory = std::string(100000, 'b')});
  EXPECT_EQ(service->fetchCharacterContext("p"), "- **Long** (Supporting)\n  Backstory: " + std::string(150, 'b') + "...\n");
}

TEST_F(AiContextServiceTest, PreviousChaptersAreTheOtherChaptersAndScenesInBinderOrder) {
  // The synopsis wins over the markdown, so "Rain." must not appear.
  addDocument("one", "chapter", "A storm rises", "# One\n\nRain.");
  addDocument("folder", "folder", std::nullopt, std::nullopt, true);
  addDocument("current", "chapter", "Now", "Now.");
  // This note, the folder and the deleted scene are each left out for a different reason: type,
  // folder flag and deleted flag.
  addDocument("notes", "note", "Not a chapter", std::nullopt);
  addDocument("trashed", "scene", "Gone", std::nullopt, false, true);
  // Listed although it stands after the current document: only the current one is left out,
  // whatever its position. Without a synopsis the markdown is used, cut at 200.
  addDocument("later", "scene", std::nullopt, std::string(201, 'w'));
  // An empty synopsis falls back to the markdown just as an absent one does.
  addDocument("exact", "scene", "", std::string(200, 'v'));
  addDocument("empty", "chapter", std::nullopt, std::nullopt);
  // Rows synced in without values read as the defaults the documents' read repairs them to.
  ASSERT_TRUE(connection().execute(
      "UPDATE documents SET content_markdown = NULL, is_folder = NULL, document_type = NULL WHERE id = 'empty'"));
  EXPECT_EQ(service->fetchPreviousChaptersContext("p", std::string("current")),
            "- **Title one**\n  Synopsis: A storm rises\n"
            "- **Title later**\n  " + std::string(200, 'w') + "...\n"
            "- **Title exact**\n  " + std::string(200, 'v') + "\n"
            "- **Title empty**\n");
  // The count includes the current document.
  EXPECT_EQ(service->getContextCount("p", "previousChapters"), 5);
  // With no current document nothing is left out, so "current" is listed too.
  EXPECT_THAT(service->fetchPreviousChaptersContext("p", std::nullopt), ::testing::HasSubstr("- **Title current**\n"));
  // With no beats stored the count is 0, and an unknown key also gives 0 instead of an error.
  EXPECT_EQ(service->getContextCount("p", "plotBeats"), 0);
  EXPECT_EQ(service->getContextCount("p", "bogus"), 0);
}

TEST_F(AiContextServiceTest, TheChapterCutCountsUnitsThoughTheDatabaseCountsCodePoints) {
  // 150 emoji are 300 units: the text is cut at 200 units, 100 emoji.
  std::string emoji;
  for (int i = 0; i < 150; ++i) emoji += "\xf0\x9f\x8c\x8a";
  // 150 code points are below the limit of 200, so a limit counted in code points would keep them
  // all. Only counting units, two for each emoji, finds the text too long.
  addDocument("a", "chapter", std::nullopt, emoji);
  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred += "\xf0\x9f\x8c\x8a";
  EXPECT_EQ(service->fetchPreviousChaptersContext("p", std::nullopt), "- **Title a**\n  " + hundred + "...\n");
}

}  // namespace
}  // namespace tellwick::ai
