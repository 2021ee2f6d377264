/*
 * Runs the named style repository against a test database: entries are read out of old project
 * metadata, stored as table rows and replaced as a whole list per project. Reading a project's
 * styles is also what moves its old entries, so the tests prepare the metadata first and inspect
 * it after the read. Further tests use no database and check how rows and JSON decode, when two
 * styles are equal, and how a style's formatting resolves to colour, text style, indent and
 * alignment.
 */
#include <gmock/gmock.h>

#include "core/database/operations/named_style_operations.h"
#include "core/database/operations/project_operations.h"
#include "core/database/table_test_support.h"
#include "features/editor/bloc/named_styles_cubit.h"
#include "features/documents/data/named_styles_repository.h"
#include "features/documents/domain/style_definition.h"
#include "platform/json/json.h"

namespace tellwick::editing {
namespace {

using ::testing::ElementsAre;

// Builds one entry in the old metadata form. The type is fixed to character, so a test that sees
// that type back knows it was read and did not come from the paragraph fallback.
Json styleJson(const std::string& id, const std::string& name, Json formatting = Json::object()) {
  return Json{{"id", id}, {"name", name}, {"type", "character"}, {"formatting", std::move(formatting)}};
}

// Both tables must exist before a test touches the repository, so SetUp creates them first and
// builds the repository last. It is held by pointer because it needs db() after the base SetUp has
// run.
class NamedStylesRepositoryTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().projectsTable());
    createTable(db().namedStylesTable());
    repoHolder = std::make_unique<NamedStylesRepository>(db());
  }
  // Takes the metadata as raw text, so a case can store something that is not JSON. With nullopt
  // the companion's field is left unset.
  void addProject(const std::string& id, std::optional<std::string> metadata) {
    database::ProjectsTableCompanion c;
    c.id = id;
    c.title = "Book";
    if (metadata) c.metadata = *metadata;
    ASSERT_TRUE(database::ProjectOperations(db()).insertProject(c).ok());
  }
  // ASSERT macros need a void function, so a missing project or missing metadata is recorded with
  // EXPECT and then answered with a null Json, before the optional would be dereferenced.
  Json metadataOf(const std::string& id) {
    auto project = database::ProjectOperations(db()).getProjectById(id);
    EXPECT_TRUE(project.ok() && project.value() && project.value()->metadata);
    if (!project.ok() || !project.value() || !project.value()->metadata) return Json();
    return parseJson(std::string_view(*project.value()->metadata)).value();
  }
  // Reads through getStyles, the call that also moves old entries. A failed read is recorded as a
  // test failure and gives an empty list, so a caller expecting emptiness still fails.
  std::vector<StyleDefinition> styles(const QString& projectId) {
    auto listed = repo().getStyles(projectId);
    EXPECT_TRUE(listed.ok()) << (listed.ok() ? "" : listed.error().message());
    return listed.ok() ? listed.value() : std::vector<StyleDefinition>{};
  }
  static std::vector<QString> ids(const std::vector<StyleDefinition>& list) {
    std::vector<QString> out;
    for (const auto& s : list) out.push_back(s.id);
    return out;
  }

  std::unique_ptr<NamedStylesRepository> repoHolder;
  NamedStylesRepository& repo() { return *repoHolder; }
};

TEST_F(NamedStylesRepositoryTest, MovesValidLegacyEntriesOnceAndSkipsOthers) {
  // The 5 between the two styles is not an object and is skipped, but it still takes up position 1
  // of the list.
  Json metadata{{"customStyles", Json::array({styleJson("a", "Quote", {{"italic", true}}), 5,
                                              styleJson("b", "Aside")})},
                {"keep", "me"}};
  addProject("p1", dumpJson(metadata));

  const auto listed = styles("p1");
  // New ids are made from the project id and the position in the old list, not from the old ids a
  // and b. Position 1 was skipped, hence the jump from 0 to 2.
  EXPECT_THAT(ids(listed), ElementsAre("p1_style_0", "p1_style_2"));
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].name, "Quote");
  EXPECT_EQ(listed[0].projectId, "p1");
  EXPECT_EQ(listed[0].type, StyleType::character);
  EXPECT_EQ(listed[0].formatting, (Json{{"italic", true}}));
  auto rows = database::NamedStyleOperations(db()).getStylesByProject("p1");
  ASSERT_TRUE(rows.ok());
  ASSERT_EQ(rows->size(), 2u);
  // The sort order is the old position too, so the gap stays in the rows.
  EXPECT_EQ((*rows)[0].sortOrder, 0);
  EXPECT_EQ((*rows)[1].sortOrder, 2);

  const Json after = metadataOf("p1");
  // The old list is removed and the flag set, while unrelated keys such as keep pass through
  // unchanged.
  EXPECT_FALSE(after.contains("customStyles"));
  EXPECT_EQ(after["customStylesMigratedToTable"], true);
  EXPECT_EQ(after["keep"], "me");

  // A second read leaves the metadata alone: a style put back by hand is not moved again.
  Json again = after;
  again["customStyles"] = Json::array({styleJson("c", "Late")});
  ASSERT_TRUE(database::ProjectOperations(db()).updateProjectMetadata("p1", again).ok());
  EXPECT_THAT(ids(styles("p1")), ElementsAre("p1_style_0", "p1_style_2"));
  // The flag alone decides: the list put back is neither moved nor cleaned away.
  EXPECT_EQ(metadataOf("p1"), again);
}

TEST_F(NamedStylesRepositoryTest, LegacyValuesThatHoldNothingToMove) {
  struct Case {
    const char* name;
    std::optional<std::string> metadata;
    bool flagged;  // the metadata is marked as moved afterwards
  };
  const std::vector<Case> cases = {
      {"not a list", R"({"customStyles": 5})", true},
      {"no legacy key", R"({"a": 1})", true},
      {"undecodable", "{not json", false},
      {"no metadata", std::nullopt, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one database, so each gets its own project, p0 to p3.
    const std::string id = "p" + std::to_string(n++);
    addProject(id, c.metadata);
    EXPECT_TRUE(styles(QString::fromStdString(id)).empty());
    auto project = database::ProjectOperations(db()).getProjectById(id);
    ASSERT_TRUE(project.ok() && project.value());
    if (c.flagged) {
      const Json after = metadataOf(id);
      EXPECT_EQ(after["customStylesMigratedToTable"], true);
      EXPECT_FALSE(after.contains("customStyles"));
    } else {
      // Metadata that could not be decoded, or was absent, must be left exactly as it was.
      // Comparing the optionals also checks that an absent value stays absent.
      EXPECT_EQ(project.value()->metadata, c.metadata);
    }
  }
}

TEST_F(NamedStylesRepositoryTest, ReplaceAllKeepsExactlyTheListForItsProject) {
  // With the flag already set, reading the styles finds nothing to move and works from the table
  // alone.
  addProject("p1", R"({"customStylesMigratedToTable": true})");
  addProject("p2", R"({"customStylesMigratedToTable": true})");
  // The foreign project id is deliberate: replaceAll files a style under the project it is called
  // for, whatever the style itself says.
  StyleDefinition a{.id = "a", .projectId = "elsewhere", .name = "A", .formatting = {{"indent", 24}}};
  StyleDefinition b{.id = "b", .projectId = "p1", .name = "B", .type = StyleType::character};
  StyleDefinition other{.id = "o", .projectId = "p2", .name = "Other"};
  ASSERT_TRUE(repo().replaceAll("p2", {other}).ok());
  ASSERT_TRUE(repo().replaceAll("p1", {a, b}).ok());
  // The same two styles in the other order: the result must be two rows in the new order, with
  // nothing left from the previous call.
  ASSERT_TRUE(repo().replaceAll("p1", {b, a}).ok());

  const auto listed = styles("p1");
  EXPECT_THAT(ids(listed), ElementsAre("b", "a"));
  // The second argument of copyWith is the project id, and nullopt keeps the id as it is. Apart
  // from the project, the style must come back equal, formatting included.
  EXPECT_EQ(listed[1], a.copyWith(std::nullopt, QString("p1")));

  // An empty list clears this project and leaves the rows of p2 in place.
  ASSERT_TRUE(repo().replaceAll("p1", {}).ok());
  EXPECT_TRUE(styles("p1").empty());
  EXPECT_THAT(ids(styles("p2")), ElementsAre("o"));
}

TEST_F(NamedStylesRepositoryTest, TheCubitFollowsTheStoredListAndFallsBackToNone) {
  addProject("p1", R"({"customStylesMigratedToTable": true})");
  StyleDefinition a{.id = "a", .projectId = "p1", .name = "A"};
  StyleDefinition b{.id = "b", .projectId = "p1", .name = "B"};
  // Stored as b, a so that a cubit sorting by id or name would be noticed.
  ASSERT_TRUE(repo().replaceAll("p1", {b, a}).ok());
  NamedStylesCubit cubit(repo());
  EXPECT_TRUE(cubit.state().empty());
  cubit.load("p1");
  EXPECT_THAT(ids(cubit.state()), ElementsAre("b", "a"));
  // Without the table the next read fails. The cubit must then drop the list it had loaded and
  // show none.
  ASSERT_TRUE(connection().execute("DROP TABLE named_styles", {}).ok());
  cubit.load("p1");
  EXPECT_TRUE(cubit.state().empty());
}

TEST_F(NamedStylesRepositoryTest, ReplaceAllIsAllOrNothing) {
  addProject("p1", R"({"customStylesMigratedToTable": true})");
  StyleDefinition a{.id = "a", .projectId = "p1", .name = "A"};
  ASSERT_TRUE(repo().replaceAll("p1", {a}).ok());
  // Makes the database refuse the row with id b, whatever else is written along with it.
  ASSERT_TRUE(connection()
                  .execute("CREATE TRIGGER no_b BEFORE INSERT ON named_styles WHEN NEW.id = 'b' "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                  .ok());
  // The refused style is second in the list, so the failure comes partway through. Finding a alone
  // afterwards shows that neither its removal nor the insertion of c was kept.
  EXPECT_FALSE(repo().replaceAll("p1", {StyleDefinition{.id = "c", .name = "C"}, StyleDefinition{.id = "b", .name = "B"}}).ok());
  EXPECT_THAT(ids(styles("p1")), ElementsAre("a"));
}

TEST(NamedStyleRowTest, UnreadableFormattingAndTypeFallBack) {
  // The first text does not parse; the others are valid JSON but not objects. Each must give an
  // empty formatting object, and the unknown type must become paragraph.
  for (const char* text : {"not json", "null", "[1]", "3"}) {
    database::NamedStyleEntry row{.id = "s", .projectId = "p", .name = "N", .styleType = "bogus", .formattingJson = text};
    const auto style = NamedStylesRepository::toEntity(row);
    EXPECT_EQ(style.type, StyleType::paragraph) << text;
    EXPECT_TRUE(style.formatting.is_object() && style.formatting.empty()) << text;
  }
}

TEST(StyleDefinitionTest, JsonFormsEqualityAndHash) {
  // An id that is not a string and a missing name both make fromJson return nothing, whereas a
  // missing project id or an unknown type, as below, gets a default.
  EXPECT_FALSE(StyleDefinition::fromJson(Json{{"id", 3}, {"name", "x"}}));
  EXPECT_FALSE(StyleDefinition::fromJson(Json{{"id", "x"}}));
  const auto minimal = StyleDefinition::fromJson(Json{{"id", "s"}, {"name", "N"}, {"type", "odd"}});
  ASSERT_TRUE(minimal);
  EXPECT_EQ(minimal->projectId, "");
  EXPECT_EQ(minimal->type, StyleType::paragraph);
  EXPECT_EQ(toString(StyleType::character), "StyleType.character");

  StyleDefinition s{.id = "s", .projectId = "p", .name = "N", .type = StyleType::character,
                    .formatting = {{"bold", true}, {"fontSize", 12}}};
  EXPECT_EQ(StyleDefinition::fromJson(s.toJson()), s);
  // The formatting is the fourth argument. The same keys in another order must still compare
  // equal.
  StyleDefinition reordered = s.copyWith(std::nullopt, std::nullopt, std::nullopt, Json{{"fontSize", 12}, {"bold", true}});
  EXPECT_EQ(reordered, s);
  StyleDefinition differs = s.copyWith(std::nullopt, std::nullopt, std::nullopt, Json{{"fontSize", 13}});
  EXPECT_NE(differs, s);
  // Unequal styles may share a hash. This expectation fixes that a change of formatting does not
  // alter the hash.
  EXPECT_EQ(std::hash<StyleDefinition>{}(differs), std::hash<StyleDefinition>{}(s));
  EXPECT_EQ(differs.type, StyleType::character);
}

TEST(NamedStyleResolverTest, Colors) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> argb;
  };
  // Six digits get the opaque alpha FF in front, so 336699 becomes FF336699. Eight digits already
  // begin with their alpha. The leading # is optional, and lower case is accepted.
  for (const auto& c : std::vector<Case>{{"#336699", 0xFF336699u},
                                         {"336699", 0xFF336699u},
                                         {"80FF0000", 0x80FF0000u},
                                         {"#80ff0000", 0x80FF0000u},
                                         {"#zzzzzz", std::nullopt},
                                         {"", std::nullopt}}) {
    EXPECT_EQ(parseNamedStyleColor(c.text), c.argb) << c.text;
  }
}

TEST(NamedStyleResolverTest, TextStyleIndentAndAlignment) {
  const NamedTextStyle base{.fontFamily = "Base", .fontSize = 16};
  StyleDefinition indentOnly{.id = "i", .name = "I", .formatting = {{"indent", 36}, {"alignment", "center"}}};
  // Indent and alignment belong to the paragraph, not to its text, so a style holding just these
  // yields no text style at all.
  EXPECT_FALSE(resolveNamedStyleToTextStyle(indentOnly, base));
  EXPECT_EQ(resolveNamedStyleIndent(indentOnly), 36.0);
  EXPECT_EQ(resolveNamedStyleAlignment(indentOnly), NamedStyleAlignment::center);
  EXPECT_FALSE(resolveNamedStyleAlignment(StyleDefinition{.formatting = {{"alignment", "middle"}}}));
  EXPECT_FALSE(resolveNamedStyleIndent(StyleDefinition{}));

  StyleDefinition full{.formatting = {{"fontFamily", "Garamond"}, {"fontSize", 20}, {"lineHeight", 1.5},
                                      {"bold", true}, {"italic", false}, {"underline", true}, {"color", "#000000"}}};
  // The last argument maps a family name to the one really used, here Garamond to GaramondX. The
  // style's family and size replace those of the base.
  const auto resolved = resolveNamedStyleToTextStyle(full, base, [](const QString& f) { return f + "X"; });
  ASSERT_TRUE(resolved);
  EXPECT_EQ(resolved->fontFamily, "GaramondX");
  EXPECT_EQ(resolved->fontSize, 20);
  EXPECT_EQ(resolved->lineHeight, 1.5);
  EXPECT_EQ(resolved->fontWeight, 700);
  EXPECT_FALSE(resolved->italic);
  EXPECT_TRUE(resolved->underline);
  EXPECT_EQ(resolved->color, 0xFF000000u);
}

}  // namespace
}  // namespace tellwick::editing
