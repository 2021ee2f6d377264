/*
 * Checks how AiChatBloc gathers the project material sent with a chat: which switches are on, what
 * text each one fetches, how many items each key counts, and which instructions apply. Events go
 * into the bloc, the repositories read rows inserted straight into the database, and the results
 * are read from the state or from the list of emitted states. Two extra test events stand in for
 * loading a conversation. Fetches finish through the event loop, so tests call settle() before
 * reading text.
 */
#include <gmock/gmock.h>

#include "features/ai/bloc/ai_chat_bloc.h"
#include "features/ai/data/ai_tools_test_support.h"
#include "features/ai/data/repositories/ai_config_repository.h"
#include "features/ai/data/services/ai_context_service.h"
#include "features/characters/data/models/character_model.h"
#include "features/characters/data/repositories/character_repository_impl.h"
#include "features/locations/data/models/location_model.h"
#include "features/locations/data/repositories/location_repository.h"
#include "features/plotting/data/repositories/plot_point_repository_impl.h"
#include "features/plotting/data/repositories/plotline_repository_impl.h"
#include "platform/secure/in_memory_secure_store.h"

namespace tellwick::ai {
namespace {

using ::testing::ElementsAre;

// A chat's project is set by loading its conversation, which another handler
// does; here a test event sets it, and the switches can be set directly.
struct SetProject : AiChatEvent {
  // Without switches the chat keeps those it has, because copyWith takes none as keep.
  explicit SetProject(std::string project, std::optional<AiContextToggles> switches = std::nullopt)
      : projectId(std::move(project)), toggles(std::move(switches)) {}
  std::string projectId;
  std::optional<AiContextToggles> toggles;
};
// Runs the fetch the conversation's load calls after applying stored switches.
struct FetchKeys : AiChatEvent {
  explicit FetchKeys(std::vector<std::string> list) : keys(std::move(list)) {}
  std::vector<std::string> keys;
};

// Adds handlers for the two test events beside those of AiChatBloc, and calls the real fetch, so
// the tests exercise the bloc's own code.
class ContextChatBloc : public AiChatBloc {
 public:
  explicit ContextChatBloc(AiChatBlocServices services) : AiChatBloc(std::move(services)) {
    on<SetProject>([this](const SetProject& e, Emitter<AiChatState>& out) {
      out(state().copyWith({.contextToggles = e.toggles, .projectId = e.projectId}));
    });
    on<FetchKeys>([this](const FetchKeys& e, Emitter<AiChatState>& out) {
      // Reads the project without a check, so SetProject has to be added before FetchKeys.
      fetchEnabledContext(e.keys, *state().projectId, state().currentDocumentId, out);
    });
  }
};

// Starts each test with project pA holding one character, one location and the documents d1 and
// d2. Expected texts and counts depend on exactly these rows.
class AiChatContextTest : public tooltest::AiToolsTest {
 protected:
  void SetUp() override {
    AiToolsTest::SetUp();
    config = std::make_shared<AiConfigRepository>(std::make_shared<InMemorySecureStore>(), prefs);
    context = std::make_shared<AiContextService>(&db(), std::make_shared<characters::CharacterRepositoryImpl>(db()),
                                                 std::make_shared<locations::LocationRepositoryImpl>(db()),
                                                 std::make_shared<plotting::PlotlineRepositoryImpl>(db()),
                                                 std::make_shared<plotting::PlotPointRepositoryImpl>(db()));
    // Not an owner: the base fixture deletes the executor, so the deleter does nothing.
    shared_executor = std::shared_ptr<AiToolExecutor>(executor.get(), [](AiToolExecutor*) {});
    AiChatBlocServices services;
    services.config = config;
    services.context = context;
    services.executor = shared_executor;
    bloc = std::make_unique<ContextChatBloc>(std::move(services));
    // Hears emitted states, not the one the bloc starts with, so an empty list means that nothing
    // was emitted.
    watch = bloc->stream().listen([this](const AiChatState& s) { seen.push_back(s); });

    addCharacter("c1", "Ana");
    locations::LocationEntity port;
    port.id = "l1";
    port.projectId = "pA";
    port.name = "Port";
    port.type = "city";
    ASSERT_TRUE(db().locations().insert(locations::LocationModel::fromEntity(port).toCompanion()).ok());
    addDocument("d1", "", "pA", "One");
    addDocument("d2", "", "pA", "Two");
  }
  void TearDown() override {
    // The subscription and the bloc end before the base class takes the database and executor
    // away.
    watch.cancel();
    bloc.reset();
    AiToolsTest::TearDown();
  }
  // Writes to the database behind the bloc's back, so a new character shows up in the text only
  // after another fetch. Tests use this to tell whether a fetch took place.
  void addCharacter(const std::string& id, const std::string& name) {
    characters::CharacterEntity c;
    c.id = id;
    c.projectId = "pA";
    c.name = name;
    ASSERT_TRUE(db().characters().insert(characters::CharacterModel::fromEntity(c).toCompanion()).ok());
  }
  void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  // The stored switch, or none.
  std::optional<PreferenceValue> storedToggle(const std::string& project, const std::string& key) {
    // Each project has its own key, for example ai_toggle_pA_characters.
    return prefs->value("ai_toggle_" + project + "_" + key);
  }
  // Looks through the whole list, since the loading flag is off again by the time a test reads the
  // final state.
  bool everLoading() const {
    return std::any_of(seen.begin(), seen.end(), [](const AiChatState& s) { return s.isLoadingContext; });
  }

  std::shared_ptr<AiConfigRepository> config;
  std::shared_ptr<AiContextService> context;
  std::shared_ptr<AiToolExecutor> shared_executor;
  std::unique_ptr<ContextChatBloc> bloc;
  Subscription watch;
  std::vector<AiChatState> seen;
};

TEST_F(AiChatContextTest, OpeningTheEditorFetchesTheSwitchesOnAndCountsEveryKey) {
  bloc->add(LoadProjectContext("pA", std::string("d1")));
  settle();
  const AiChatState& s = bloc->state();
  EXPECT_EQ(s.characterContext, "- **Ana** (Supporting)\n");
  EXPECT_EQ(s.locationContext, "");  // off by default
  EXPECT_EQ(s.currentDocumentId, "d1");
  EXPECT_FALSE(s.isLoadingContext);
  // Every key is counted, whether its switch is on or not: locations gives 1 although its text is
  // empty. previousChapters counts both documents, the open one included.
  EXPECT_EQ(s.contextCounts,
            (std::map<std::string, int>{{"characters", 1}, {"locations", 1}, {"plotBeats", 0}, {"previousChapters", 2}}));
  EXPECT_EQ(s.projectId, std::nullopt);  // the conversation's load sets it
  // Asserted because the first entry is read next. That entry already has the document and the
  // loading flag, before any text arrives.
  ASSERT_GE(seen.size(), 3u);
  EXPECT_TRUE(seen.front().isLoadingContext);
  EXPECT_EQ(seen.front().currentDocumentId, "d1");
}

TEST_F(AiChatContextTest, SwitchingOnStoresAndFetchesAndSwitchingOffEmptiesAtOnce) {
  // Loading the context does not set the project, and without one a switch would be neither stored
  // nor fetched.
  bloc->add(SetProject("pA"));
  bloc->add(LoadProjectContext("pA", std::string("d1")));
  settle();
  ASSERT_EQ(bloc->state().characterContext, "- **Ana** (Supporting)\n");

  seen.clear();
  // On by default, so one toggle turns it off. The text is emptied without a fetch and the choice
  // is stored.
  bloc->add(ToggleContext("characters"));
  settle();
  EXPECT_FALSE(contextToggleOn(bloc->state().contextToggles, "characters"));
  EXPECT_EQ(bloc->state().characterContext, "");
  EXPECT_FALSE(everLoading());  // no fetch
  EXPECT_EQ(storedToggle("pA", "characters"), PreferenceValue(false));

  seen.clear();
  bloc->add(ToggleContext("previousChapters"));
  settle();
  EXPECT_EQ(bloc->state().previousChaptersContext, "- **Two**\n");  // the open document left out
  EXPECT_EQ(storedToggle("pA", "previousChapters"), PreferenceValue(true));
  // An assertion, because entries 1 and 3 are read below.
  ASSERT_EQ(seen.size(), 4u);  // the switch, loading, the text, loaded
  EXPECT_TRUE(seen[1].isLoadingContext);
  EXPECT_FALSE(seen[3].isLoadingContext);
  // Counts are not recomputed by a switch.
  EXPECT_EQ(bloc->state().contextCounts.at("previousChapters"), 2);
}

TEST_F(AiChatContextTest, SwitchingWithoutAProjectEmptiesTheTextAndStoresNothing) {
  // The switch changes even without a project, but there is nothing to fetch from and no key to
  // store it under.
  bloc->add(ToggleContext("locations"));
  settle();
  EXPECT_TRUE(contextToggleOn(bloc->state().contextToggles, "locations"));
  EXPECT_EQ(bloc->state().locationContext, "");
  EXPECT_FALSE(everLoading());
  EXPECT_TRUE(prefs->keys().empty());

  // A key that is none of the four is switched, and changes no text.
  bloc->add(SetProject("pA"));
  bloc->add(ToggleContext("weather"));
  settle();
  EXPECT_TRUE(contextToggleOn(bloc->state().contextToggles, "weather"));
  EXPECT_EQ(bloc->state().characterContext, "");
}

TEST_F(AiChatContextTest, ARefreshNeedsAProjectAndUsesTheSwitchesAndDocumentOfTheState) {
  // Without a project the refresh ends before emitting anything, so not even the loading flag
  // appears.
  bloc->add(RefreshProjectContext());
  settle();
  EXPECT_TRUE(seen.empty());

  // Makes d2 the open document. The refresh carries no arguments, so finding just "One" in the
  // chapters shows that it took the document from the state.
  bloc->add(LoadProjectContext("pA", std::string("d2")));
  addCharacter("c2", "Bo");
  // Turns on previousChapters without fetching it, which leaves that to the refresh.
  bloc->add(SetProject("pA", withContextToggle(defaultAiContextToggles(), "previousChapters", true)));
  bloc->add(RefreshProjectContext());
  settle();
  EXPECT_EQ(bloc->state().characterContext, "- **Ana** (Supporting)\n- **Bo** (Supporting)\n");
  EXPECT_EQ(bloc->state().previousChaptersContext, "- **One**\n");
  EXPECT_EQ(bloc->state().contextCounts.at("characters"), 2);
  EXPECT_FALSE(bloc->state().isLoadingContext);
}

// The conversation's load applies the stored switches after the first fetch
// may have run with the defaults, then fetches those it turned on.
TEST_F(AiChatContextTest, TheSwitchesAppliedLaterAreFetchedForTheKeysAsked) {
  bloc->add(LoadProjectContext("pA", std::string("d1")));
  settle();
  AiContextToggles stored = withContextToggle(defaultAiContextToggles(), "locations", true);
  stored = withContextToggle(stored, "characters", false);
  bloc->add(SetProject("pA", stored));
  // A marker for an unwanted fetch: if characters were read again, Bo would appear in the text.
  addCharacter("c2", "Bo");
  bloc->add(FetchKeys({"locations", "characters"}));
  settle();
  EXPECT_EQ(bloc->state().locationContext, "- **Port** (city)\n");
  EXPECT_EQ(bloc->state().characterContext, "- **Ana** (Supporting)\n");  // off: kept as it was
}

TEST_F(AiChatContextTest, InstructionsAndTheOpenDocument) {
  // Set outside the bloc, as the text to fall back on when a project has none of its own.
  ASSERT_TRUE(prefs->setString("ai_global_instructions", "Global voice.").ok());
  bloc->add(UpdateCustomInstructions("Project voice."));
  settle();
  EXPECT_EQ(bloc->state().customInstructions, "Project voice.");
  EXPECT_TRUE(bloc->state().isUsingProjectInstructions);
  EXPECT_FALSE(prefs->containsKey("ai_instructions_pA"));  // no project yet

  bloc->add(SetProject("pA"));
  bloc->add(UpdateCustomInstructions("Project voice."));
  // An empty text gives up the project's instructions: the global ones return and the flag goes
  // off. The key stays, holding an empty string, instead of being removed.
  bloc->add(UpdateCustomInstructions(""));
  settle();
  EXPECT_EQ(bloc->state().customInstructions, "Global voice.");
  EXPECT_FALSE(bloc->state().isUsingProjectInstructions);
  EXPECT_EQ(prefs->value("ai_instructions_pA"), PreferenceValue(std::string()));

  // Nothing is fetched for this event, so the state is read at once, without settle().
  bloc->add(UpdateDocumentContext("It rained.", "Salt Roads"));
  EXPECT_EQ(bloc->state().documentText, "It rained.");
  EXPECT_EQ(bloc->state().projectTitle, "Salt Roads");
}

}  // namespace
}  // namespace tellwick::ai
