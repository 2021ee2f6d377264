/*
 * Drives the bloc that shows and changes a project's story template, with a real repository and
 * database beneath it. A change event first scaffolds the template's beats and then stores its id,
 * so a failed scaffold leaves the stored id alone. The bloc emits a TemplateLoaded carrying the
 * name and count of the change, and the watch on the project then brings a plain one without them.
 * The fixture records the emitted states so that the short-lived first one can still be examined.
 */
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include <map>
#include <memory>

#include "core/database/operations/document_operations.h"
#include "core/database/table_test_support.h"
#include "features/plotting/bloc/template_bloc.h"
#include "features/plotting/domain/templates/templates.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/projects/data/services/story_template_scaffold_service.h"
#include "platform/json/json.h"
#include "support/test_support.h"

namespace tellwick::plotting {
namespace {

using database::DocumentEntry;

// The real scaffolding, or a failure once `failing` is set.
class SwitchableScaffolder : public StoryBeatScaffolder {
 public:
  explicit SwitchableScaffolder(std::shared_ptr<StoryTemplateScaffoldService> real) : real_(std::move(real)) {}
  Result<int, StoryScaffoldError> scaffoldBeats(const std::string& projectId, const StoryTemplate& t) const override {
    // Returns before the real service is reached, so a failed attempt writes no rows.
    if (failing) return fail(StoryScaffoldError{StoryScaffoldError::Kind::database, "disk I/O error", std::nullopt});
    return real_->scaffoldBeats(projectId, t);
  }
  bool failing = false;

 private:
  std::shared_ptr<StoryTemplateScaffoldService> real_;
};

class TemplateBlocTest : public testing::DatabaseTest {
 public:
  // The project and its default folders are in place before the bloc is built and its stream is
  // heard, so the recorded states come from the tests' own events and writes.
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().projectsTable());
    createTable(db().documentsTable());
    createTable(db().bookmarksTable());
    projects = std::make_shared<projects::ProjectRepository>(db());
    auto made = projects->createProject("Book", std::nullopt, projects::ProjectType::novel);
    ASSERT_TRUE(made.ok());
    projectId = made.value().id;
    ASSERT_TRUE(projects->ensureDefaultBinderStructure(projectId, std::string("novel")).ok());
    // The bloc gets the wrapper, while the fixture keeps a pointer to it so that a test can switch
    // the failure on and off between events.
    scaffolder = std::make_shared<SwitchableScaffolder>(std::make_shared<StoryTemplateScaffoldService>(db(), *projects));
    bloc = std::make_shared<TemplateBloc>(projects, scaffolder);
    states = bloc->stream().listen([this](const TemplateState& s) { seen.push_back(s); });
  }
  // The listener writes into this fixture, so it is cancelled first. The bloc is then closed while
  // the database it works on is still up.
  void TearDown() override {
    states.cancel();
    bloc->close();
    DatabaseTest::TearDown();
  }

  // Null in other states, such as after an error. The pointer leads into the bloc's current state,
  // so it is fetched anew for each check rather than kept.
  const TemplateLoaded* loaded() const { return std::get_if<TemplateLoaded>(&bloc->state()); }
  // Waits for a TemplateLoaded state, which the tests need before they send a change or look
  // through loaded().
  void load() {
    bloc->add(LoadAppliedTemplatesEvent(projectId));
    ASSERT_TRUE(tellwick::testing::waitUntil([&] { return loaded() != nullptr; }));
  }
  // The first state after a change that carries its name.
  std::optional<TemplateLoaded> changeResult() const {
    // Searches from the oldest state on, so a test that makes a second change has to clear the
    // list first or it would get the first result again.
    for (const auto& s : seen) {
      if (const auto* l = std::get_if<TemplateLoaded>(&s); l && l->lastChangedTemplateName) return *l;
    }
    return std::nullopt;
  }
  std::vector<DocumentEntry> rows() { return database::DocumentOperations(db()).getDocumentsByProject(projectId).valueOr({}); }
  std::vector<DocumentEntry> childrenOf(const std::string& parentId) {
    return database::DocumentOperations(db()).getChildDocuments(parentId).valueOr({});
  }
  std::optional<std::string> stored() { return projects->getStoryTemplateId(projectId).value(); }

  std::shared_ptr<projects::ProjectRepository> projects;
  std::shared_ptr<SwitchableScaffolder> scaffolder;
  std::shared_ptr<TemplateBloc> bloc;
  Subscription states;
  std::vector<TemplateState> seen;
  std::string projectId;
};

TEST_F(TemplateBlocTest, ApplyingThreeActsScaffoldsItsBeatsAndThenStoresIt) {
  load();
  EXPECT_EQ(loaded()->storyTemplateId, std::nullopt);
  bloc->add(ChangeStoryTemplateEvent(projectId, std::string("three_act"), "Three-Act Structure"));
  // There is no wait before this check, so it relies on the bloc having handled the event by the
  // time add() returns.
  ASSERT_TRUE(changeResult().has_value());
  // The count is 3 act folders plus 8 beats.
  EXPECT_EQ(*changeResult(), (TemplateLoaded{projectId, "three_act", "Three-Act Structure", 11}));
  EXPECT_EQ(stored(), "three_act");
  // The watch's update follows and drops the change values.
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return loaded() && !loaded()->lastChangedTemplateName; }));
  EXPECT_EQ(loaded()->storyTemplateId, "three_act");

  std::map<std::string, std::vector<DocumentEntry>> beatsByAct;
  // Act folders are picked by their title, which keeps the default folders out of the map.
  for (const auto& row : rows()) {
    if (row.isFolder && row.title.starts_with("Act ")) beatsByAct[row.title] = childrenOf(row.id);
  }
  ASSERT_EQ(beatsByAct.size(), 3u);
  EXPECT_EQ(beatsByAct["Act 1"].size(), 3u);
  EXPECT_EQ(beatsByAct["Act 2"].size(), 3u);
  EXPECT_EQ(beatsByAct["Act 3"].size(), 2u);
  const DocumentEntry& first = beatsByAct["Act 1"].front();
  EXPECT_EQ(first.title, "Opening Image");
  EXPECT_EQ(first.documentType, "beat");
  EXPECT_FALSE(first.includeInCompile);
  // Compared as parsed JSON, so the order of keys in the stored text does not matter here.
  EXPECT_EQ(parseJson(std::string_view(*first.metadata)).value(),
            (Json{{"storyBeatSource", "three_act"}, {"storyBeatNumber", 1}}));
  const Json content = parseJson(std::string_view(first.content)).value();
  const Json& heading = content["nodes"][0];
  EXPECT_EQ(heading.value("type", ""), "header1");
  // Searches the dumped heading, so the check does not depend on where inside the node the title
  // is kept.
  EXPECT_NE(dumpJson(heading).find("Opening Image"), std::string::npos);
}

TEST_F(TemplateBlocTest, RemovingKeepsTheBeatsAndApplyingAgainCreatesNothing) {
  load();
  bloc->add(ChangeStoryTemplateEvent(projectId, std::string("three_act"), "Three-Act Structure"));
  // Taken after the first apply, so it counts the default folders, the acts and the beats
  // together.
  const std::size_t before = rows().size();
  seen.clear();
  bloc->add(ChangeStoryTemplateEvent(projectId, std::nullopt, "Three-Act Structure"));
  ASSERT_TRUE(changeResult().has_value());
  // A removal reports the name it was given but no count, as nothing was scaffolded. That differs
  // from the 0 further down, which means that a scaffold ran and found nothing missing.
  EXPECT_EQ(*changeResult(), (TemplateLoaded{projectId, std::nullopt, "Three-Act Structure", std::nullopt}));
  EXPECT_EQ(stored(), std::nullopt);
  EXPECT_EQ(rows().size(), before);

  seen.clear();
  bloc->add(ChangeStoryTemplateEvent(projectId, std::string("three_act"), "Three-Act Structure"));
  ASSERT_TRUE(changeResult().has_value());
  // The beats stayed when the template was removed, and the new run recognises them.
  EXPECT_EQ(changeResult()->scaffoldedCount, 0);
  EXPECT_EQ(rows().size(), before);
}

TEST_F(TemplateBlocTest, TwoAppliesBackToBackCreateTheBeatsOnce) {
  load();
  bloc->add(ChangeStoryTemplateEvent(projectId, std::string("three_act"), "Three-Act Structure"));
  // Sent without waiting for the watch, so the second change must find the rows of the first. Were
  // the beats created twice, the count below would be 16 instead of 8.
  bloc->add(ChangeStoryTemplateEvent(projectId, std::string("three_act"), "Three-Act Structure"));
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return loaded() && !loaded()->lastChangedTemplateName; }));
  int beats = 0;
  for (const auto& row : rows()) beats += row.documentType == "beat" ? 1 : 0;
  EXPECT_EQ(beats, 8);
}

TEST_F(TemplateBlocTest, AFailedScaffoldStoresNothingAndTheNextApplyFillsIn) {
  load();
  scaffolder->failing = true;
  bloc->add(ChangeStoryTemplateEvent(projectId, std::string("three_act"), "Three-Act Structure"));
  ASSERT_TRUE(std::holds_alternative<TemplateError>(bloc->state()));
  // The reason is the writer's; the database's words stay in the log.
  EXPECT_EQ(std::get<TemplateError>(bloc->state()).message,
            "Failed to change story template: Something went wrong. Please try again.");
  // The id is stored after the scaffold succeeds, so the project does not claim a template whose
  // beats are missing.
  EXPECT_EQ(stored(), std::nullopt);

  scaffolder->failing = false;
  // The failure left the bloc in its error state; loading again brings it back to TemplateLoaded
  // before the next change.
  load();
  bloc->add(ChangeStoryTemplateEvent(projectId, std::string("three_act"), "Three-Act Structure"));
  EXPECT_EQ(stored(), "three_act");
  // The failed attempt left no named TemplateLoaded in the list, so the first match is this
  // change. All 11 rows are new, since the earlier attempt wrote none.
  EXPECT_EQ(changeResult()->scaffoldedCount, 11);
}

TEST_F(TemplateBlocTest, ARenamedManuscriptGetsANewManuscriptFolder) {
  for (const auto& row : rows()) {
    if (row.title == "Manuscript") {
      database::DocumentsTableCompanion c;
      c.title = std::string("Draft One");
      // Renames through the table itself and sets just the title, so the row keeps its id and its
      // place at the top level.
      ASSERT_TRUE(db().documentsTable().update(c, database::Where{"id = ?", {row.id}}).ok());
    }
  }
  load();
  bloc->add(ChangeStoryTemplateEvent(projectId, std::string("three_act"), "Three-Act Structure"));
  std::optional<DocumentEntry> manuscript;
  for (const auto& row : rows()) {
    // A new top-level folder must carry the title, because Draft One no longer matches it.
    if (!row.parentId && row.title == "Manuscript") manuscript = row;
  }
  ASSERT_TRUE(manuscript.has_value());
  const auto acts = childrenOf(manuscript->id);
  ASSERT_EQ(acts.size(), 3u);
  EXPECT_EQ(acts.front().title, "Act 1");
}

TEST_F(TemplateBlocTest, StoredIdsReadAsTheProjectHasThem) {
  struct Case {
    const char* name;
    Json metadata;
    std::optional<std::string> current;
  };
  // The older list counts when it is the only thing stored, and its first entry is taken. Neither
  // expected value is a catalogue id, so the state shows what is stored and not what the lookup
  // would make of it.
  const Case cases[] = {
      {"only the older list", Json{{"appliedTemplates", {"romance_beats", "heros_journey"}}}, "romance_beats"},
      // An older alias is kept as stored, so no card (they compare ids exactly) is current.
      {"an older alias", Json{{"storyTemplateId", "save_the_cat"}}, "save_the_cat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(projects->updateProjectMetadata(projectId, c.metadata).ok());
    load();
    EXPECT_EQ(loaded()->storyTemplateId, c.current);
  }
}

TEST_F(TemplateBlocTest, AChangeWrittenElsewhereReachesTheState) {
  load();
  // Goes round the bloc and sends it no event, so the new id can reach the state just through the
  // watch.
  ASSERT_TRUE(projects->setStoryTemplate(projectId, std::string("heros_journey")).ok());
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return loaded() && loaded()->storyTemplateId == "heros_journey"; }));
  // The name belongs to changes asked of this bloc, so an update from elsewhere arrives without
  // one.
  EXPECT_EQ(loaded()->lastChangedTemplateName, std::nullopt);
}

}  // namespace
}  // namespace tellwick::plotting
