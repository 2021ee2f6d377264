// The screen's chat without the screen: what the chat hears and when, the
// panels made over its holder by the provider it is given, and nothing after
// it closed.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>

#include "features/ai/bloc/ai_chat_bloc.h"
#include "features/ai/bloc/ai_chat_view_sources.h"
#include "features/ai/data/services/ai_tool_executor.h"
#include "features/editor/fake_editor_timers.h"
#include "features/editor/presentation/screens/ai_chat_panel_provider.h"
#include "features/editor/presentation/screens/controllers/ai_chat_controller.h"

namespace tellwick::editor {
namespace {

// Plain widgets for panels, keeping what each was made over.
struct RecordingPanels final : AiChatPanelProvider {
  // Only the address of the holder inside sources is kept, to be compared later. The widget has no
  // parent, so whoever asked for it must delete it or give it one.
  QWidget* createPanel(const ai::AiChatViewSources& sources, std::shared_ptr<ai::AiConfigRepository>,
                       std::function<void()> onClose) override {
    chats.push_back(&sources.chat);
    closes.push_back(std::move(onClose));
    return new QWidget;
  }
  std::vector<StateHolder<ai::AiChatState>*> chats;
  std::vector<std::function<void()>> closes;
};

class AiChatControllerTest : public ::testing::Test {
 protected:
  // The lambdas capture the fixture and read its members when they are called, so a test can
  // change text after the controller is built. With withHolder false createBloc stays an empty
  // function, and with withPanels false panels stays null.
  AiChatController::Inputs inputs(bool withHolder = true, bool withPanels = true) {
    AiChatController::Inputs in;
    if (withHolder) {
      in.createBloc = [this] {
        // The holder is also kept in the fixture, which lets a test see whether one was made,
        // compare its address and ask whether it was closed.
        chat = std::make_shared<ai::AiChatBloc>(ai::AiChatBlocServices{.executor = std::make_shared<ai::AiToolExecutor>()});
        return chat;
      };
    }
    if (withPanels) in.panels = panels;
    // Events are turned into text on arrival, so a test can compare a whole sequence, order
    // included, with a plain list of strings.
    in.events = [this](std::shared_ptr<const ai::AiChatEvent> event) { heard.push_back(describe(*event)); };
    in.timers = timers;
    in.projectId = "p1";
    in.documentText = [this]() -> std::optional<AiChatController::DocumentText> {
      // An empty text plays the state in which no document is loaded, which is different from a
      // document whose text is an empty string.
      if (!text) return std::nullopt;
      return AiChatController::DocumentText{*text, "Chapter"};
    };
    return in;
  }
  // The dynamic casts tell the event kinds apart. A missing document id is written as "-", and an
  // event of a kind not listed becomes "other", so an unexpected event still makes a comparison
  // fail instead of vanishing.
  static std::string describe(const ai::AiChatEvent& event) {
    if (const auto* e = dynamic_cast<const ai::LoadChatHistory*>(&event)) return "history " + e->projectId;
    if (const auto* e = dynamic_cast<const ai::LoadProjectContext*>(&event)) {
      return "context " + e->projectId + " " + e->documentId.value_or("-");
    }
    if (const auto* e = dynamic_cast<const ai::UpdateDocumentContext*>(&event)) return "text " + e->documentText;
    return "other";
  }

  // Time moves only through advance(), so the wait before a text is sent can be tested to the
  // exact step without sleeping.
  std::shared_ptr<editing::FakeEditorTimers> timers = std::make_shared<editing::FakeEditorTimers>();
  std::shared_ptr<RecordingPanels> panels = std::make_shared<RecordingPanels>();
  std::shared_ptr<ai::AiChatBloc> chat;
  std::optional<std::string> text = std::string("Once upon a time");
  std::vector<std::string> heard;
};

TEST_F(AiChatControllerTest, TheChatHearsTheOpeningEachSwitchAndTheLastChangeOfABurst) {
  AiChatController controller(inputs());
  ASSERT_TRUE(controller.available());
  struct Step {
    const char* name;
    std::function<void()> act;
    std::vector<std::string> heard;  // what this step adds
  };
  const int wait = kAiDocumentContextDelayMs;
  // The steps share one controller and build on each other, so their order matters. After the
  // first change the clock moves wait - 1, then a second change comes and it moves wait - 1 again:
  // nearly twice the wait has passed and nothing is sent, because the second change restarted it.
  // One step more sends the text once. In the switch step the pending change is dropped, so only
  // the history is asked for again although the full wait runs out.
  const std::vector<Step> steps = {
      {"opened on a document", [&] { controller.start(QStringLiteral("d1")); }, {"history p1", "context p1 d1"}},
      {"a change, before the wait is over", [&] { controller.contentChanged(); timers->advance(wait - 1); }, {}},
      {"another change starts the wait again", [&] { controller.contentChanged(); timers->advance(wait - 1); }, {}},
      {"the wait is over", [&] { timers->advance(1); }, {"text Once upon a time"}},
      {"a change, then a switch drops it", [&] { controller.contentChanged(); controller.documentSwitched(); timers->advance(wait); },
       {"history p1"}},
      {"a change with no document loaded", [&] { text.reset(); controller.contentChanged(); timers->advance(wait); }, {}},
  };
  std::size_t seen = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    // Only the part of heard beyond seen belongs to this step, so an event that arrives too early
    // is reported under the step that caused it.
    const std::vector<std::string> added(heard.begin() + std::ptrdiff_t(seen), heard.end());
    EXPECT_EQ(added, step.heard);
    seen = heard.size();
  }
}

TEST_F(AiChatControllerTest, OpeningWithoutADocumentLoadsNothing) {
  AiChatController controller(inputs());
  controller.start(std::nullopt);
  EXPECT_TRUE(heard.empty());
}

TEST_F(AiChatControllerTest, AfterCloseNothingIsSentAndThePanelsAreGone) {
  AiChatController controller(inputs());
  int closed = 0;
  // QPointer becomes null when the widget is destroyed, which lets the test ask after close()
  // whether the panel is gone without touching freed memory.
  QPointer<QWidget> panel = controller.panelView([&closed] { ++closed; });
  ASSERT_TRUE(panel);
  // The provider made it over the controller's own holder, with the close action given.
  ASSERT_EQ(panels->chats.size(), 1u);
  // Both sides are compared as pointers to the StateHolder base, the type under which the panel
  // received the holder.
  EXPECT_EQ(panels->chats[0], static_cast<StateHolder<ai::AiChatState>*>(chat.get()));
  panels->closes[0]();
  EXPECT_EQ(closed, 1);
  // This leaves a wait running when the controller closes. The clock is later moved by the full
  // delay, so a timer that survived close() would show up in heard.
  controller.contentChanged();
  controller.close();
  // No event loop runs between close() and this check, so the panel has to be destroyed inside
  // close() and not by a later deferred delete.
  EXPECT_FALSE(panel);
  EXPECT_TRUE(chat->isClosed());
  timers->advance(kAiDocumentContextDelayMs);
  // Calls that arrive after closing must be harmless: they send nothing, and asking for another
  // panel gives null.
  controller.documentSwitched();
  controller.contentChanged();
  EXPECT_TRUE(heard.empty());
  EXPECT_FALSE(controller.panelView({}));
}

TEST_F(AiChatControllerTest, WithoutAHolderOrWithoutPanelsThereIsNoChat) {
  struct Case {
    const char* name;
    bool holder, panels;
  };
  const Case cases[] = {{"no holder", false, true}, {"no panel provider", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture's chat outlives a round of the loop. Cleared here, it can be set again only by
    // createBloc, which is what the check after the controller's construction relies on.
    chat.reset();
    AiChatController controller(inputs(c.holder, c.panels));
    EXPECT_FALSE(controller.available());
    EXPECT_FALSE(chat) << "a holder was made that no panel could show";
    // With no chat available the usual calls are still allowed and simply do nothing, so the
    // screen need not ask available() before each of them.
    controller.start(QStringLiteral("d1"));
    controller.contentChanged();
    timers->advance(kAiDocumentContextDelayMs);
    EXPECT_TRUE(heard.empty());
    EXPECT_FALSE(controller.panelView({}));
  }
  EXPECT_TRUE(panels->chats.empty());
}

TEST_F(AiChatControllerTest, ReleasingLetsGoOfThePanelsBesideThePageOnly) {
  AiChatController controller(inputs());
  QWidget beside, sheet;
  // One controller can have several views open over the same holder. These two are told apart
  // later only by the widget they are put into.
  QPointer<QWidget> inSide = controller.panelView({});
  QPointer<QWidget> inSheet = controller.panelView({});
  ASSERT_TRUE(inSide && inSheet);
  inSide->setParent(&beside);
  inSheet->setParent(&sheet);
  controller.releasePanelsIn(&beside);
  // A plain processEvents() does not reliably carry out deleteLater() outside a running event
  // loop. Sending the DeferredDelete events explicitly does, so the check sees the final state.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(inSide);
  EXPECT_TRUE(inSheet);
  // A null container matches no panel, so a page that has no side area yet can pass it without
  // losing the panel in the sheet.
  controller.releasePanelsIn(nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(inSheet);
}

// The toggle's wiring recorded: what the flag became, what was let go, what a sheet showed.
struct ToggleWorld {
  bool configured = true, compact = false, shown = false;
  std::vector<std::string> calls;
  QWidget fallback, notConfigured;
  bool hasFallback = true;
  QWidget* sheet = nullptr;
  int sheetCloses = 0;

  // The lambdas keep a pointer to this object, so a world must stay where it is and outlive the
  // controller wired to it. The tests declare the world first, and so it is destroyed last.
  void wire(AiChatController::Inputs& in) {
    in.configured = [this] { return configured; };
    in.compact = [this] { return compact; };
    in.panelShown = [this] { return shown; };
    // The flag is really changed here, not just noted, so a controller that reads panelShown again
    // later in the same toggle gets the new value.
    in.setPanelShown = [this](bool on) {
      shown = on;
      calls.push_back(on ? "shown" : "hidden");
    };
    in.releasePanels = [this] { calls.push_back("released"); };
    in.layoutChanged = [this] { calls.push_back("layout"); };
    in.beforeToggle = [this] { calls.push_back("collapse"); };
    // The builder is run at once and its widget kept, as a real sheet would do when it opens.
    // Nothing here takes ownership of that widget.
    in.showSheet = [this](const AiChatController::Inputs::SheetBuilder& builder) {
      calls.push_back("sheet");
      sheet = builder([this] { ++sheetCloses; });
    };
    // An empty optional means the page has no panel of its own, which sends the controller on to
    // the notConfigured view. The widget returned otherwise is a member of this struct and must
    // not be deleted.
    in.fallbackPanel = [this](std::function<void()>) -> std::optional<QWidget*> {
      if (!hasFallback) return std::nullopt;
      return &fallback;
    };
    in.notConfigured = [this](std::function<void()>) { return &notConfigured; };
  }
};

TEST_F(AiChatControllerTest, BesideThePageTheToggleFlipsTheFlagWhichStaysOnWhileNotConfigured) {
  struct Case {
    const char* name;
    bool configured, shownBefore, shownAfter;
    std::vector<std::string> calls;
  };
  // In each row "collapse" comes first and "layout" last, after the flag has changed. "released"
  // appears only when the panel really closes. While not configured, an open panel stays open: the
  // flag is set to true again and nothing is released, so the toggle cannot hide the view that
  // says so.
  const std::vector<Case> cases = {
      {"configured, closed", true, false, true, {"collapse", "shown", "layout"}},
      {"configured, open", true, true, false, {"collapse", "hidden", "released", "layout"}},
      {"not configured, open", false, true, true, {"collapse", "shown", "layout"}},
      {"not configured, closed", false, false, true, {"collapse", "shown", "layout"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new world for each round starts with an empty call list and a null sheet, so nothing
    // carries over from the row before.
    ToggleWorld world;
    world.configured = c.configured;
    world.shown = c.shownBefore;
    AiChatController::Inputs in = inputs();
    world.wire(in);
    AiChatController controller(std::move(in));
    controller.toggle();
    EXPECT_EQ(world.shown, c.shownAfter);
    EXPECT_EQ(world.calls, c.calls);
    EXPECT_EQ(world.sheet, nullptr);
  }
}

TEST_F(AiChatControllerTest, InACompactWindowTheToggleOpensASheetWithTheRightContent) {
  enum Content { ownPanel, fallback, notConfigured };
  struct Case {
    const char* name;
    bool holder, configured, hasFallback;
    Content content;
  };
  // The holder counts only when the chat is configured: the last row has both a holder and a
  // fallback and still shows notConfigured. Without a holder the page's own panel is next, and
  // notConfigured is what remains when that is missing too.
  const std::vector<Case> cases = {
      {"configured, a holder", true, true, true, ownPanel},
      {"configured, no holder: the page's own", false, true, true, fallback},
      {"configured, no holder and none of the page's", false, true, false, notConfigured},
      {"not configured", true, false, true, notConfigured},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToggleWorld world;
    world.compact = true;
    world.configured = c.configured;
    world.hasFallback = c.hasFallback;
    AiChatController::Inputs in = inputs(c.holder);
    world.wire(in);
    AiChatController controller(std::move(in));
    controller.toggle();
    // The exact list also proves what did not happen: no flag was set, no panel released and no
    // layout change announced.
    EXPECT_EQ(world.calls, (std::vector<std::string>{"collapse", "sheet"}));
    EXPECT_FALSE(world.shown);  // the flag is the wide window's
    ASSERT_NE(world.sheet, nullptr);
    switch (c.content) {
      case ownPanel:
        // The controller's own panel comes from the recording provider and has no fixed address to
        // compare with, so it is recognised by being neither of the world's two widgets.
        EXPECT_NE(world.sheet, &world.fallback);
        EXPECT_NE(world.sheet, &world.notConfigured);
        // This widget was made without a parent and no real sheet adopted it, so the test deletes
        // it. The other two contents are members of the world and go with it.
        delete world.sheet;
        break;
      case fallback: EXPECT_EQ(world.sheet, &world.fallback); break;
      case notConfigured: EXPECT_EQ(world.sheet, &world.notConfigured); break;
    }
  }
}

}  // namespace
}  // namespace tellwick::editor
