// The editor screen's side of the assistant's chat: what it tells the chat
// when a document opens, changes or is switched, the binder's reload after
// tools ran, and where the panel goes on wide and compact windows. The chat's
// events are recorded where the screen hands them on.

#include <QApplication>
#include <QTest>

#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/default_editor/text_commands.h"
#include "core/database/operations/document_operations.h"
#include "core/database/table_test_support.h"
#include "core/sync/worldbuilding_sync_service.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/modal_layer.h"
#include "features/ai/bloc/ai_budget_cubit.h"
#include "features/ai/bloc/ai_chat_bloc.h"
#include "features/ai/data/services/ai_tool_executor.h"
#include "features/ai/presentation/widgets/ai_chat_panel.h"
#include "features/binder/bloc/binder_bloc.h"
#include "features/binder/data/binder_document_queries.h"
#include "features/binder/domain/services/binder_history.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/editor_test_support.h"
#include "features/editor/fake_editor_timers.h"
#include "features/editor/presentation/panels/editor_panels_layout.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "platform/json/json.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "support/test_support.h"

namespace tellwick::editor {
namespace {

// Builds one paragraph in the stored node shape. The span list is an empty array, so the text
// carries no formatting or links.
Json chatParagraph(const std::string& id, const std::string& text) {
  return Json{{"type", "paragraph"},
              {"id", id},
              {"text", Json{{"text", text}, {"spans", Json::array()}}},
              {"customBlockType", "paragraph"}};
}

// Takes the nodes by value and moves them into the tree, then dumps it to a string, because a
// document row keeps its content as text.
std::string chatDocument(std::vector<Json> nodes) {
  return dumpJson(Json{{"version", 1}, {"nodes", Json(std::move(nodes))}});
}

// Fixture that puts a real EditorScreen over the test database. One fake clock drives its waits,
// and each event the screen hands to the chat is appended to `events`, so a test reads what was
// sent rather than what the chat made of it.
class EditorScreenAiChatTest : public testing::DatabaseTest {
 protected:
  // The tables have to exist before addDocument() writes its rows, and the clock before `pending`,
  // which takes it together with a writer for the same database.
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().documentsTable());
    createTable(db().documentSnapshotsTable());
    addDocument("d1", "Ch 1", chatDocument({chatParagraph("p0", "The lamps were lit.")}));
    addDocument("d2", "Ch 2", chatDocument({chatParagraph("q0", "other")}));
    timers = std::make_shared<editing::FakeEditorTimers>();
    prefs = std::make_shared<InMemoryPreferenceStore>();
    pending = std::make_shared<editing::PendingSaves>(editing::documentContentWriter(db()), timers);
  }
  // The screen goes first, since it was given the binder as a bare pointer. The binder is closed
  // next, and the base class comes last because both work on its database.
  void TearDown() override {
    screen.reset();
    if (binder) binder->close();
    DatabaseTest::TearDown();
  }
  // The assertion returns from this helper only. A failed insert is reported, but the test that
  // called it goes on.
  void addDocument(const std::string& id, const std::string& title, const std::string& content) {
    database::DocumentsTableCompanion c;
    c.id = id;
    c.projectId = "p1";
    c.title = title;
    c.content = content;
    ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(c).ok());
  }

  // Builds, shows and settles the screen; the reference holds until `screen` is reset. A test that
  // needs the binder must create it beforehand, because its pointer is read here once. Width 1280
  // gives the wide layout and 560 the compact one.
  EditorScreen& open(std::optional<QString> documentId = QStringLiteral("d1"), int width = 1280) {
    EditorScreenServices services;
    services.createEditorBloc = [this] {
      return std::make_shared<editing::EditorBloc>(editing::testEditorBlocServices(db(), prefs, timers, pending, true));
    };
    services.timers = timers;
    services.binderBloc = binder.get();
    services.isAiConfigured = [] { return QtFuture::makeReadyFuture(true); };
    // The fixture keeps a share of the chat, so a test can call its callbacks and still ask
    // whether it is closed after the screen is gone.
    services.createAiChatBloc = [this] {
      chat = std::make_shared<ai::AiChatBloc>(ai::AiChatBlocServices{.executor = std::make_shared<ai::AiToolExecutor>()});
      return chat;
    };
    services.aiBudget = budget;
    services.aiChatEvents = [this](std::shared_ptr<const ai::AiChatEvent> event) { events.push_back(std::move(event)); };
    screen = std::make_unique<EditorScreen>("p1", std::move(documentId), std::nullopt, std::move(services));
    screen->resize(width, 800);
    screen->show();
    settle();
    return *screen;
  }
  // Handling one event may post another, so the queue is worked through several times.
  static void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  // Appends to the first node, at the offset equal to its length. "The lamps were lit." has 19
  // characters, so " And" goes in at 19 and a following " then" at 23.
  void type(const QString& text) {
    BravaEditorWidget* view = screen->editorView();
    ASSERT_TRUE(view);
    const auto* paragraph = dynamic_cast<const ParagraphNode*>(view->document().getNodeAt(0).get());
    ASSERT_TRUE(paragraph);
    view->editor().execute(std::make_shared<InsertTextRequest>(
        DocumentPosition::text(paragraph->id(), int(paragraph->text().plainText().size())), text));
    view->flushContent();
    settle();
  }
  // Copies out the recorded events of type E in the order they were sent. The list is cumulative,
  // so a count taken after a second action includes the first.
  template <class E>
  std::vector<E> sent() const {
    std::vector<E> found;
    for (const auto& event : events) {
      if (const auto* typed = dynamic_cast<const E*>(event.get())) found.push_back(*typed);
    }
    return found;
  }

  // The screen, the editor bloc and the pending saves share this one clock, so a single advance()
  // moves the waits of all three.
  std::shared_ptr<editing::FakeEditorTimers> timers;
  std::shared_ptr<InMemoryPreferenceStore> prefs;
  std::shared_ptr<editing::PendingSaves> pending;
  std::shared_ptr<binder::BinderBloc> binder;
  // Null until the screen asks for its chat through createAiChatBloc.
  std::shared_ptr<ai::AiChatBloc> chat;
  std::shared_ptr<ai::AiBudgetCubit> budget = std::make_shared<ai::AiBudgetCubit>();
  std::vector<std::shared_ptr<const ai::AiChatEvent>> events;
  std::unique_ptr<EditorScreen> screen;
};

// The history load names the project, so the switch sends "p1" a second time. The context load
// names d1 and is not repeated when d2 opens.
TEST_F(EditorScreenAiChatTest, OpeningADocumentLoadsTheHistoryAndContextAndASwitchTheHistoryAgain) {
  open();
  const auto histories = [this] {
    std::vector<std::string> ids;
    for (const auto& e : sent<ai::LoadChatHistory>()) ids.push_back(e.projectId);
    return ids;
  };
  EXPECT_EQ(histories(), std::vector<std::string>{"p1"});
  const auto contexts = sent<ai::LoadProjectContext>();
  ASSERT_EQ(contexts.size(), 1u);
  EXPECT_EQ(contexts[0].projectId, "p1");
  EXPECT_EQ(contexts[0].documentId, std::optional<std::string>("d1"));
  screen->changeRoute(QStringLiteral("p1"), QStringLiteral("d2"), std::nullopt);
  settle();
  EXPECT_EQ(histories(), (std::vector<std::string>{"p1", "p1"}));
  EXPECT_EQ(sent<ai::LoadProjectContext>().size(), 1u);
}

// After the second keystroke the clock moves 2999 ms, which is 4999 ms after the first. A wait
// counted from the first would have ended at 3000, so silence here shows the restart; one more
// millisecond completes it.
TEST_F(EditorScreenAiChatTest, ThePlainTextGoesToTheChatThreeSecondsAfterTheLastKeystroke) {
  open();
  ASSERT_TRUE(screen->editorBloc().loaded());
  type(QStringLiteral(" And"));
  timers->advance(2000);
  type(QStringLiteral(" then"));
  timers->advance(2999);
  EXPECT_TRUE(sent<ai::UpdateDocumentContext>().empty()) << "the second keystroke did not restart the wait";
  timers->advance(1);
  const auto updates = sent<ai::UpdateDocumentContext>();
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].documentText, "The lamps were lit. And then");
  // The field called projectTitle carries the title of the open document, "Ch 1".
  EXPECT_EQ(updates[0].projectTitle, "Ch 1");
  EXPECT_EQ(updates[0].documentText.find("\"type\""), std::string::npos) << "the stored JSON went out";
}

// The binder is made before open(), which passes its pointer on. The new row is written straight
// to the database, and the callback is then called by hand in place of a tool run.
TEST_F(EditorScreenAiChatTest, ToolsThatRanReloadTheBinder) {
  binder = std::make_shared<binder::BinderBloc>(std::make_shared<binder::BinderDocumentQueries>(db()),
                                                std::make_shared<binder::BinderHistory>(),
                                                std::make_shared<WorldbuildingSyncService>(db()));
  open();
  ASSERT_TRUE(chat && chat->onToolsExecuted);
  // Answers false while the binder is in another state than loaded, so waitUntil() can keep
  // polling it through a reload.
  const auto listed = [this](const std::string& id) {
    const auto* loaded = std::get_if<binder::BinderLoaded>(&binder->state());
    if (!loaded) return false;
    for (const auto& document : *loaded->documentList) {
      if (document.id == id) return true;
    }
    return false;
  };
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return listed("d1"); }));
  addDocument("d3", "Made by the assistant", chatDocument({chatParagraph("r0", "new")}));
  chat->onToolsExecuted();
  EXPECT_TRUE(tellwick::testing::waitUntil([&] { return listed("d3"); }));
}

TEST_F(EditorScreenAiChatTest, TheChatSitsBesideThePageOnWideWindowsAndClosesWithItsOwnClose) {
  EditorScreen& s = open();
  ASSERT_TRUE(s.isAiConfigured());
  s.handleMenuAction("ai_chat");
  settle();
  auto* panel = qobject_cast<ai::AiChatPanel*>(s.panelsLayout()->shownWidget(EditorPanel::aiChat));
  ASSERT_TRUE(panel);
  EXPECT_TRUE(panel->resizeHandle()->isVisible());
  // A QPointer turns null when its object is destroyed, which tells a deleted panel from one that
  // is merely hidden.
  QPointer<ai::AiChatPanel> guard(panel);
  panel->closeButton()->click();
  settle();
  // Objects released with deleteLater() wait for this event type, and processEvents() called from
  // a test body does not reliably deliver it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(s.showsAiChat());
  EXPECT_FALSE(guard) << "a closed chat keeps its panel";
  // The menu action is a toggle: this call opens a new panel and the next one takes it away.
  s.handleMenuAction("ai_chat");
  settle();
  EXPECT_TRUE(qobject_cast<ai::AiChatPanel*>(s.panelsLayout()->shownWidget(EditorPanel::aiChat)));
  s.handleMenuAction("ai_chat");
  settle();
  EXPECT_FALSE(s.panelsLayout()->shownWidget(EditorPanel::aiChat));
}

// At 560 pixels the same menu action puts the panel into a modal layer at the bottom, where it is
// narrow and its resize handle is hidden.
TEST_F(EditorScreenAiChatTest, TheCompactBreakpointOpensThePanelInTheSheet) {
  EditorScreen& s = open(QStringLiteral("d1"), 560);
  ASSERT_TRUE(s.isCompactLayout());
  s.handleMenuAction("ai_chat");
  settle();
  ModalLayer* sheet = ModalLayer::openOver(&s);
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->placement(), ModalLayer::Placement::bottom);
  auto* panel = sheet->findChild<ai::AiChatPanel*>();
  ASSERT_TRUE(panel);
  EXPECT_TRUE(panel->isNarrow());
  EXPECT_FALSE(panel->resizeHandle()->isVisible());
  panel->closeButton()->click();
  settle();
  EXPECT_FALSE(ModalLayer::openOver(&s));
}

// The panel is watched through a QPointer, because it lives in the sheet and has to go when the
// screen does. The chat object survives in the fixture, so its closed state can still be read.
TEST_F(EditorScreenAiChatTest, ClosingTheScreenClosesItsChatAndAnOpenSheetWithIt) {
  EditorScreen& s = open(QStringLiteral("d1"), 560);
  s.handleMenuAction("ai_chat");
  settle();
  ASSERT_TRUE(ModalLayer::openOver(&s));
  QPointer<ai::AiChatPanel> panel = ModalLayer::openOver(&s)->findChild<ai::AiChatPanel*>();
  ASSERT_TRUE(panel);
  screen.reset();
  settle();
  EXPECT_FALSE(panel);
  EXPECT_TRUE(chat->isClosed());
}

}  // namespace
}  // namespace tellwick::editor
