/*
 * Sends events to a ProjectsBloc and checks the states it emits, using real repositories on a test
 * database, an in-memory preference store and a fake sync source. A test builds the bloc, loads
 * the list and then sends further events, because list changes before a load are ignored. The
 * direct answer to an event is there once add returns, so it is asserted at once; changes noticed
 * by the database watches come later and are waited for. The fixture records the emitted states,
 * and tests clear that record to look at one step alone.
 */
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <algorithm>

#include "core/database/migrations/migration_handler.h"
#include "core/database/operations/database_transaction.h"
#include "core/database/operations/document_operations.h"
#include "core/database/table_test_support.h"
#include "features/projects/data/services/story_template_scaffold_service.h"
#include "features/projects/bloc/projects_bloc.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/projects/data/services/project_scaffold_service.h"
#include "features/series/data/repositories/series_repository.h"
#include "features/workspace/data/repositories/design_theme_repository.h"
#include "platform/json/json.h"
#include "platform/log/debug_log.h"
#include "platform/prefs/in_memory_preference_store.h"

namespace tellwick::projects {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using tellwick::testing::waitUntil;

// Cloud sync as the list sees it; `ends` stands for a finished sync or a disconnect.
struct FakeSync {
  bool backend = false;
  bool synced = false;
  bool down = false;
  int listens = 0;
  StreamController<bool> ends;

  // The callbacks read the fields when they are called, so a test may change them before each
  // load. They hold a pointer to this object, which therefore has to stay in place for as long as
  // the bloc lives.
  InitialSyncSource source() {
    InitialSyncSource s;
    s.isBackendAvailable = [this] { return backend; };
    s.hasCompletedSync = [this] { return synced; };
    s.isConnectionDown = [this] { return down; };
    s.listenForEnd = [this](std::function<void()> ended) {
      // Lets a test see whether the bloc decided to wait at all: each wait makes one subscription.
      ++listens;
      // The value sent is ignored; that something was sent is the signal.
      return ends.stream().listen([ended](const bool&) { ended(); });
    };
    return s;
  }
};

class ProjectsBlocTest : public tellwick::testing::DatabaseTest {
 protected:
  // The bloc reaches projects, documents, series and their links, so the full set of tables is
  // created before the repositories are.
  void SetUp() override {
    DatabaseTest::SetUp();
    for (const database::TableBase* table : db().allTables()) createTable(*table);
    ASSERT_TRUE(database::createAiUsageLogTable(db()).ok());
    projects = std::make_shared<ProjectRepository>(db(), [this] { return signedIn; });
    series = std::make_shared<series::SeriesRepository>(db());
  }
  void TearDown() override {
    // The bloc watches the database, so it has to go before the base class takes the database
    // down.
    bloc.reset();
    DatabaseTest::TearDown();
  }

  ProjectsBloc& makeBloc(ProjectsBlocOptions options = {}) {
    // The default theme repository shares the fixture's preference store, which lets a test read a
    // written theme straight from preferences.
    if (!options.designThemes) options.designThemes = std::make_shared<workspace::DesignThemeRepository>(*preferences);
    bloc = std::make_unique<ProjectsBloc>(projects, std::make_shared<ProjectScaffoldService>(db()), series,
                                          std::make_shared<plotting::StoryTemplateScaffoldService>(db(), *projects),
                                          sync.source(), preferences, std::move(options));
    // A test may build several blocs in turn. Clearing here and listening before the first event
    // means the record holds just the new bloc's states, starting with its first.
    states.clear();
    recording = bloc->stream().listen([this](const ProjectsState& s) { states.push_back(s); });
    return *bloc;
  }
  ProjectsBloc& loadedBloc() {
    makeBloc().add(LoadProjectsEvent{});
    EXPECT_TRUE(loaded());
    return *bloc;
  }

  // Points into the bloc's current state and is null unless that state is a loaded list. An event
  // replaces the state, so tests ask again instead of keeping the pointer.
  const ProjectsLoaded* loaded() const { return std::get_if<ProjectsLoaded>(&bloc->state()); }
  std::vector<std::string> titles(const std::vector<ProjectEntity>& list) const {
    std::vector<std::string> out;
    for (const auto& p : list) out.push_back(p.title);
    return out;
  }
  // Writes past the bloc, straight into the repository, as some other part of the app would; a
  // loaded bloc learns of it through its watch.
  ProjectEntity addProject(const std::string& title) {
    return projects->createProject(title, std::nullopt, ProjectType::novel).value();
  }
  // Picks the recorded states of one type, in the order they were emitted, and copies them so that
  // clearing the record does not affect the result.
  template <class S>
  std::vector<S> statesOf() const {
    std::vector<S> out;
    for (const auto& s : states) {
      if (const auto* x = std::get_if<S>(&s)) out.push_back(*x);
    }
    return out;
  }

  std::optional<std::string> signedIn;
  std::shared_ptr<ProjectRepository> projects;
  std::shared_ptr<series::SeriesRepository> series;
  std::shared_ptr<InMemoryPreferenceStore> preferences = std::make_shared<InMemoryPreferenceStore>();
  FakeSync sync;
  std::unique_ptr<ProjectsBloc> bloc;
  std::vector<ProjectsState> states;
  Subscription recording;
};

// A saved sort mode is used if it is a known name; an unknown name, no value and a value of
// another type fall back to manual order without an error.
TEST_F(ProjectsBlocTest, LoadGoesThroughLoadingAndSortsBySavedMode) {
  struct Case {
    const char* name;
    std::optional<PreferenceValue> stored;
    ProjectSortMode expected;
  };
  const Case cases[] = {
      {"saved name", std::string("lastOpened"), ProjectSortMode::lastOpened},
      {"unknown name", std::string("xyz"), ProjectSortMode::manual},
      {"nothing saved", std::nullopt, ProjectSortMode::manual},
      {"not a text", std::int64_t{3}, ProjectSortMode::manual},
  };
  addProject("Beta");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the previous case's value, without which "nothing saved" would still see "xyz".
    ASSERT_TRUE(preferences->clear().ok());
    if (c.stored) {
      ASSERT_TRUE(preferences->setValue(ProjectsBloc::kSortModeKey, *c.stored).ok());
    }
    makeBloc().add(LoadProjectsEvent{});
    // Exactly two states, loading and loaded, and both are there when add returns.
    ASSERT_EQ(states.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<ProjectsLoading>(states[0]));
    ASSERT_TRUE(loaded());
    EXPECT_EQ(loaded()->sortMode, c.expected);
    EXPECT_THAT(titles(loaded()->filteredProjects), ElementsAre("Beta"));
  }
}

// SQLite calls this as each statement starts and passes the statement as the third argument. The
// text belongs to SQLite, so it is copied into the vector, and a null text is skipped.
int recordStatement(unsigned, void* into, void* statement, void*) {
  if (const char* text = sqlite3_sql(static_cast<sqlite3_stmt*>(statement))) {
    static_cast<std::vector<std::string>*>(into)->emplace_back(text);
  }
  return 0;
}

// The watches' first runs bring the rows the load just read: no second read
// of the list; a change after them still refreshes it.
TEST_F(ProjectsBlocTest, TheWatchesFirstRunsReadTheListNoMore) {
  addProject("Alpha");
  addProject("Beta");
  ASSERT_TRUE(series->createSeries("Saga", "").ok());
  std::vector<std::string> statements;
  // Switched on after the rows are in place, so the setup's own statements are not counted.
  sqlite3_trace_v2(db().connection().handle(), SQLITE_TRACE_STMT, &recordStatement, &statements);
  loadedBloc();
  addProject("Gamma");
  ASSERT_TRUE(waitUntil([&] { return loaded() && loaded()->projects.size() == 3; }));
  // Tracing stops before the vector is examined, because the callback holds a pointer to it and
  // would go on adding statements.
  sqlite3_trace_v2(db().connection().handle(), 0, nullptr, nullptr);
  const auto reads = [&](const std::string& part) {
    // Inserts name the same tables, so just statements that begin with SELECT are counted.
    return std::count_if(statements.begin(), statements.end(),
                         [&](const std::string& text) { return text.starts_with("SELECT") && text.find(part) != std::string::npos; });
  };
  // The load's read and the watch's own first run; after Gamma at most the watch's run and one refresh.
  EXPECT_LE(reads("FROM \"projects\" WHERE deleted_at IS NULL"), 4);
  // The load's read, the watch's first run and Gamma's refresh.
  EXPECT_LE(reads("FROM \"series\""), 3);
  std::vector<std::size_t> listed;
  for (const ProjectsLoaded& list : statesOf<ProjectsLoaded>()) listed.push_back(list.projects.size());
  // One loaded state with two projects and one with three. If the watches' first runs refreshed
  // the list, a second entry of 2 would stand between them.
  EXPECT_THAT(listed, ElementsAre(2u, 3u));
}

// The bloc waits for a first sync just when the backend is available, no sync has completed and
// the connection is up. The list is shown at once in each case; the wait affects
// initialSyncComplete alone, which turns true when the sync reports its end or the timeout passes.
TEST_F(ProjectsBlocTest, InitialSyncWait) {
  struct Case {
    const char* name;
    bool backend, synced, down;
    bool firstFlag;
    bool waits;  // a subscription is made
    std::chrono::milliseconds timeout;
    bool signal;  // the sync reports its end
  };
  using std::chrono::hours;
  using std::chrono::milliseconds;
  const Case cases[] = {
      {"offline", false, false, false, true, false, hours(1), false},
      {"already synced", true, true, false, true, false, hours(1), false},
      {"connection down", true, false, true, true, false, hours(1), false},
      {"first sync running, then ends", true, false, false, false, true, hours(1), true},
      {"first sync never reports", true, false, false, false, true, milliseconds(1), false},
  };
  addProject("Book");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sync.backend = c.backend;
    sync.synced = c.synced;
    sync.down = c.down;
    sync.listens = 0;
    ProjectsBlocOptions options;
    // One hour keeps the timer from ending the wait in place of the signal, and one millisecond
    // lets the case without a signal end by timeout.
    options.initialSyncTimeout = c.timeout;
    makeBloc(std::move(options)).add(LoadProjectsEvent{});
    ASSERT_TRUE(loaded());
    EXPECT_EQ(loaded()->initialSyncComplete, c.firstFlag);
    EXPECT_EQ(sync.listens, c.waits ? 1 : 0);
    if (c.firstFlag) continue;
    if (c.signal) sync.ends.add(true);
    ASSERT_TRUE(waitUntil([&] { return loaded() && loaded()->initialSyncComplete; }));
    // After either ending the bloc must have let go of its subscription, so a later sync end finds
    // no listener.
    EXPECT_FALSE(sync.ends.hasListener());
  }
}

TEST_F(ProjectsBlocTest, CreatingANovelWithoutStarterContentGivesTheDefaultFolders) {
  // A story template is passed too, but starter content is off, so the project gets the plain
  // novel folders and the metadata below has no trace of the template.
  loadedBloc().add(CreateProjectEvent("My Novel", std::string("About"), ProjectType::novel, std::string("novel"),
                                      std::string("heros_journey"), false));
  const auto successes = statesOf<ProjectOperationSuccess>();
  ASSERT_EQ(successes.size(), 1u);
  EXPECT_EQ(successes[0].message, "Project created successfully");
  EXPECT_EQ(successes[0].operationType, ProjectOperationType::other);
  ASSERT_TRUE(successes[0].project);
  const std::string id = successes[0].project->id;

  std::vector<std::pair<std::string, std::string>> folders;
  const auto roots = database::DocumentOperations(db()).getRootDocuments(id).value();
  for (const auto& d : roots) {
    folders.emplace_back(d.title, d.folderType.value_or(""));
  }
  EXPECT_THAT(folders, ElementsAre(std::pair<std::string, std::string>{"Manuscript", "manuscript"},
                                   std::pair<std::string, std::string>{"Characters", "characters"},
                                   std::pair<std::string, std::string>{"Locations", "locations"},
                                   std::pair<std::string, std::string>{"Notes", "notes"},
                                   std::pair<std::string, std::string>{"Research", "research"}));
  const auto stored = projects->getProjectById(id).value();
  ASSERT_TRUE(stored && stored->metadata);
  // Compared as text, which fixes the order of the keys as well as their values.
  EXPECT_EQ(dumpJson(*stored->metadata), R"({"starterContentEnabled":false,"formatTemplateId":"novel"})");
  ASSERT_TRUE(loaded());
  EXPECT_THAT(titles(loaded()->projects), ElementsAre("My Novel"));
}

// The home's card counts the words its binder holds: chapters another writer
// (an import, a sample) adds to a listed project count without the project
// being opened.
TEST_F(ProjectsBlocTest, TheListCountsTheWordsANewProjectsBinderHolds) {
  // Returns -1 while the list is not loaded or lacks the project, so "not listed yet" cannot be
  // confused with a listed count of 0.
  const auto listedWords = [&](const std::string& id) -> std::int64_t {
    if (!loaded()) return -1;
    for (const ProjectEntity& p : loaded()->projects) {
      if (p.id == id) return p.currentWordCount;
    }
    return -1;
  };
  loadedBloc();
  const database::DocumentOperations documents(db());
  // The chapter ids passed in are built from the project's id, which keeps the two cases from
  // colliding in the shared documents table.
  const auto chapter = [](const std::string& project, const std::string& id, std::int64_t words) {
    database::DocumentsTableCompanion c;
    c.id = id;
    c.projectId = project;
    c.title = std::string("Chapter");
    c.wordCount = words;
    return c;
  };
  struct Case {
    const char* name;
    std::function<bool(const std::string& project)> write;
    std::int64_t words;
  };
  const Case cases[] = {
      {"one chapter written alone", [&](const std::string& project) {
         return documents.insertDocument(chapter(project, project + "-1", 120)).ok();
       }, 120},
      // As an import writes: its chapters in one transaction, counted once at its end.
      {"an import's chapters in one transaction", [&](const std::string& project) {
         return database::runInTransaction(db(), [&]() -> Result<void, database::DatabaseError> {
                  for (int i = 0; i < 3; ++i) {
                    auto written = documents.insertDocument(chapter(project, project + "-" + std::to_string(i), 40),
                                                            database::WordCountRefresh::byCaller);
                    if (!written) return written;
                  }
                  documents.refreshProjectWordCount(project);
                  return {};
                }).ok();
       }, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProjectEntity made = addProject(c.name);
    // The project has to be listed with 0 words before the chapters are written, so that the new
    // count can only have come from a refresh caused by that write.
    ASSERT_TRUE(waitUntil([&] { return listedWords(made.id) == 0; }));
    ASSERT_TRUE(c.write(made.id));
    EXPECT_TRUE(waitUntil([&] { return listedWords(made.id) == c.words; })) << listedWords(made.id) << " listed";
  }
}

// One create event has to do three things besides making the project: store the game system in its
// metadata, save the matching theme preset with its preview flag, and link the project to the
// series.
TEST_F(ProjectsBlocTest, ATabletopModuleGetsItsThemeAndJoinsItsSeries) {
  const auto saga = series->createSeries("Saga", "").value();
  loadedBloc().add(CreateProjectEvent("Crypt", std::nullopt, ProjectType::ttrpgModule, std::string("blank"),
                                      std::nullopt, true, std::string("callOfCthulhu"), saga.id));
  const auto successes = statesOf<ProjectOperationSuccess>();
  ASSERT_EQ(successes.size(), 1u);
  const std::string id = successes[0].project->id;

  EXPECT_EQ(projects->getProjectById(id).value()->ttrpgSystem(), "callOfCthulhu");
  // The theme is kept in preferences under a key that ends in the project's id, so it is found by
  // the id the success state reported.
  const auto theme = preferences->getString("design_theme_" + id).value();
  ASSERT_TRUE(theme);
  EXPECT_EQ(parseJson(*theme).value()["id"], "ttrpg_horror");
  EXPECT_EQ(parseJson(*theme).value()["name"], "Horror Module");
  EXPECT_EQ(preferences->getBool("design_preview_editor_" + id).value(), true);

  ASSERT_TRUE(loaded());
  ASSERT_TRUE(loaded()->projectSeriesMap.contains(id));
  // The reloaded list already knows the series, so no further event is needed before the project
  // shows under it.
  EXPECT_EQ(loaded()->projectSeriesMap.at(id).seriesName, "Saga");
}

// Two kinds of failure are told apart. A project that was made but could not join its series still
// counts as created; a record that is refused gives an error state and leaves no row.
TEST_F(ProjectsBlocTest, CreationFailures) {
  // No series books table: joining the series fails, which is only logged.
  loadedBloc();
  // Dropped after the load, which reads the table; from here on just the join can fail.
  ASSERT_TRUE(connection().execute("DROP TABLE series_books"));
  LogCapture log;
  bloc->add(CreateProjectEvent("Kept", std::nullopt, ProjectType::general, std::nullopt, std::nullopt, false,
                               std::nullopt, std::string("s")));
  EXPECT_EQ(statesOf<ProjectOperationSuccess>().size(), 1u);
  EXPECT_TRUE(log.contains("Failed to add project to series"));

  // A refused record's values stay out of the log and the state's text.
  const std::string description = "Qzx private synopsis of the book";
  // Titles of 0 and of 256 characters are both refused, one for each end of the allowed length.
  for (const std::string& title : {std::string(), std::string(256, 't')}) {
    SCOPED_TRACE(title.size());
    states.clear();
    LogCapture refused;
    bloc->add(CreateProjectEvent(title, description, ProjectType::novel, std::nullopt, std::nullopt, false));
    // The error is the one state emitted; a refused create does not reload the list.
    ASSERT_EQ(states.size(), 1u);
    const auto* error = std::get_if<ProjectsError>(&states[0]);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "Failed to create project");
    EXPECT_EQ(error->error.find("Qzx"), std::string::npos) << error->error;
    EXPECT_FALSE(refused.contains("Qzx"));
    EXPECT_TRUE(refused.contains("Failed to create project"));
  }
  // "Kept" is the one project stored, so neither refused title left a row behind.
  EXPECT_EQ(projects->getAllProjects().value().size(), 1u);
}

// A create reloads the list, and the reload must carry over the sort mode, filter and query
// already chosen. The new project is placed by them too: "Alpha2" lands between "alpha" and
// "Beta".
TEST_F(ProjectsBlocTest, ArrangementSurvivesTheRefreshAfterACreate) {
  addProject("Beta");
  addProject("alpha");
  addProject("Zulu");
  auto& b = loadedBloc();
  b.add(ChangeSortModeEvent(ProjectSortMode::alphabetical));
  b.add(FilterProjectsEvent(ProjectFilter::active));
  b.add(SearchProjectsEvent("a"));
  b.add(CreateProjectEvent("Alpha2", std::nullopt, ProjectType::novel, std::nullopt, std::nullopt, false));
  ASSERT_TRUE(loaded());
  EXPECT_EQ(loaded()->sortMode, ProjectSortMode::alphabetical);
  EXPECT_EQ(loaded()->currentFilter, ProjectFilter::active);
  EXPECT_EQ(loaded()->searchQuery, "a");
  EXPECT_THAT(titles(loaded()->projects), ElementsAre("alpha", "Alpha2", "Beta", "Zulu"));
  // The query narrows filteredProjects alone. "Zulu" has no "a", so it is missing here but still
  // present in projects above.
  EXPECT_THAT(titles(loaded()->filteredProjects), ElementsAre("alpha", "Alpha2", "Beta"));
}

TEST_F(ProjectsBlocTest, SearchFindsAuthorsAndSeriesNames) {
  auto byAuthor = addProject("One");
  byAuthor.author = "Ada Quill";
  // The author is set by an update, since createProject takes a title, a description and a type.
  ASSERT_TRUE(projects->updateProject(byAuthor).ok());
  const auto inSeries = addProject("Two");
  addProject("Three");
  ASSERT_TRUE(series->addBookToSeries(inSeries.id, series->createSeries("Dragon Saga", "").value().id).ok());
  auto& b = loadedBloc();
  for (const auto& [query, expected] :
       std::vector<std::pair<std::string, std::vector<std::string>>>{{"quill", {"One"}}, {"SAGA", {"Two"}}}) {
    SCOPED_TRACE(query);
    // Each search runs over the full list and not over the previous result: the first leaves "One"
    // alone, and the second still finds "Two".
    b.add(SearchProjectsEvent(query));
    EXPECT_THAT(titles(loaded()->filteredProjects), ElementsAreArray(expected));
  }
}

// Filter, search and sort events before the first load emit nothing and are not remembered, so the
// list then loads with its defaults.
TEST_F(ProjectsBlocTest, ListChangesWaitForALoadedList) {
  makeBloc();
  bloc->add(FilterProjectsEvent(ProjectFilter::archived));
  bloc->add(SearchProjectsEvent("x"));
  bloc->add(ChangeSortModeEvent(ProjectSortMode::dateCreated));
  EXPECT_TRUE(states.empty());
  bloc->add(LoadProjectsEvent{});
  ASSERT_TRUE(loaded());
  EXPECT_EQ(loaded()->currentFilter, ProjectFilter::all);
  EXPECT_EQ(loaded()->searchQuery, "");
  EXPECT_EQ(loaded()->sortMode, ProjectSortMode::manual);
}

// A load also purges old deleted projects. The limit is 7 x 86400 = 604800 seconds, so 604801 is
// past it and six days, 518400, is not. Another writer's project stays whatever its age, because
// the repository refuses to purge it.
TEST_F(ProjectsBlocTest, LoadPurgesProjectsDeletedMoreThanSevenDaysAgo) {
  const DateTime now = DateTime::now();
  const std::string me = "2f6e9a40-7d1b-4b8e-a0c3-55e2d9b17c42";
  const std::string owner = "8b0c3f1e-0a51-4c57-9d59-3c1f5a0c2d11";
  struct Case {
    const char* title;
    std::int64_t deletedSecondsAgo;
    bool kept;
    bool anothersProject = false;  // shared with me; only its owner purges it
  };
  const Case cases[] = {
      {"eight days", 8 * 86400, false},
      {"just past the week", 604801, false},
      {"six days", 6 * 86400, true},
      {"eight days, another writer's", 8 * 86400, true, true},
  };
  std::vector<std::pair<const Case*, std::string>> created;
  for (const auto& c : cases) {
    // Each project is created and deleted by the user it belongs to, so the soft delete itself is
    // not refused; the load later runs as "me".
    signedIn = c.anothersProject ? owner : me;
    const auto p = addProject(c.title);
    ASSERT_TRUE(projects->deleteProject(p.id).ok());
    // deleteProject stamps the current time, so the column is set back by hand to give the row the
    // age its case needs.
    ASSERT_TRUE(connection().execute("UPDATE projects SET deleted_at = ? WHERE id = ?",
                                     {now.addSeconds(-c.deletedSecondsAgo).toUtc().toSqlText().value(), p.id}));
    created.emplace_back(&c, p.id);
  }
  signedIn = me;
  LogCapture log;
  ProjectsBlocOptions options;
  // The bloc measures age from the same fixed instant the rows were dated from. With a running
  // clock the case one second past the limit would depend on how long the test takes.
  options.clock = [now] { return now; };
  makeBloc(std::move(options)).add(LoadProjectsEvent{});
  // The purge may finish after the loaded state is out, so the test waits for the first expired
  // project to vanish before it checks the rest.
  ASSERT_TRUE(waitUntil([&] { return !projects->getProjectById(created[0].second).value(); }));
  for (const auto& [c, id] : created) {
    SCOPED_TRACE(c->title);
    EXPECT_EQ(projects->getProjectById(id).value().has_value(), c->kept);
  }
  // The refusal is no failure: nothing is logged at every load.
  EXPECT_FALSE(log.contains("Failed to purge")) << log.lines().join('\n').toStdString();
}

TEST_F(ProjectsBlocTest, ArchiveRestoreAndDelete) {
  const auto p = addProject("Book");
  // A remembered place in the editor, stored under a key that contains the project's id; the
  // delete further down has to remove it.
  ASSERT_TRUE(preferences->setString("nav_memory_" + p.id + "_editor", "doc-1").ok());
  auto& b = loadedBloc();

  b.add(ArchiveProjectEvent(p.id));
  EXPECT_EQ(projects->getProjectById(p.id).value()->status, ProjectStatus::archived);

  // Cleared before each step, so the single success counted afterwards belongs to that step and
  // not to the one before.
  states.clear();
  b.add(RestoreProjectEvent(p.id));
  const auto restored = statesOf<ProjectOperationSuccess>();
  ASSERT_EQ(restored.size(), 1u);
  EXPECT_EQ(restored[0].message, "Project restored");
  // The operation type sets a restore and a delete apart from other successes, so a listener need
  // not compare messages.
  EXPECT_EQ(restored[0].operationType, ProjectOperationType::restored);
  EXPECT_EQ(projects->getProjectById(p.id).value()->status, ProjectStatus::active);
  ASSERT_TRUE(loaded());
  EXPECT_EQ(loaded()->projects.front().status, ProjectStatus::active);

  states.clear();
  b.add(DeleteProjectEvent(p.id));
  const auto deleted = statesOf<ProjectOperationSuccess>();
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0].message, "Project moved to Recently Deleted");
  EXPECT_EQ(deleted[0].operationType, ProjectOperationType::deleted);
  // The success state still carries the deleted project, although the refreshed list no longer
  // contains it.
  ASSERT_TRUE(deleted[0].project);
  EXPECT_EQ(deleted[0].project->title, "Book");
  // Moving a project to Recently Deleted already clears its remembered places; this does not wait
  // for the permanent delete.
  EXPECT_FALSE(preferences->containsKey("nav_memory_" + p.id + "_editor"));
  ASSERT_TRUE(loaded());
  EXPECT_TRUE(loaded()->projects.empty());
}

TEST_F(ProjectsBlocTest, SeriesOperationsReportTheirOwnFailures) {
  auto& b = loadedBloc();
  b.add(CreateSeriesFromHomeEvent("Saga", std::nullopt));
  ASSERT_TRUE(loaded());
  ASSERT_EQ(loaded()->series.size(), 1u);
  // A series created without a description gets an empty text, not a missing value.
  EXPECT_EQ(loaded()->series[0].description, "");

  // Dropped once the list is loaded, so the four operations fail in the database while the bloc is
  // in a normal loaded state.
  ASSERT_TRUE(connection().execute("DROP TABLE series"));
  struct Case {
    // Held by shared pointer to the base event, which lets one table carry four different event
    // types.
    std::shared_ptr<const ProjectsEvent> event;
    const char* message;
  };
  const Case cases[] = {
      {std::make_shared<CreateSeriesFromHomeEvent>("Other", std::nullopt), "Failed to create series"},
      {std::make_shared<EditSeriesDetailsEvent>("s", "New", ""), "Failed to update series"},
      {std::make_shared<BatchReorderSeriesEvent>(SortOrderChanges{{"s", 5}}), "Failed to reorder series"},
      {std::make_shared<DeleteSeriesFromHomeEvent>("s"), "Failed to delete series"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    states.clear();
    b.add(c.event);
    // One error and nothing else: a failed series operation neither reports success nor reloads
    // the list.
    ASSERT_EQ(states.size(), 1u);
    const auto* error = std::get_if<ProjectsError>(&states[0]);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, c.message);
  }
}

}  // namespace
}  // namespace tellwick::projects
