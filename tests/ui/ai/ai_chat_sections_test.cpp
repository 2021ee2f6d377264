// The chat panel's sections (quick actions, context toggles and agent
// settings, instructions, the conversation and its empty views) over a plain
// cubit whose states the tests set, with the events recorded, the settings
// route as a list of pushes and the instructions' wait on an injected clock.
// Pictures in the light and the dark look go to TELLWICK_SCREENSHOT_DIR when
// it names a folder.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/loading_spinner.h"
#include "features/ai/domain/models/instruction_preset.h"
#include "features/ai/presentation/widgets/ai_action_plan_card.h"
#include "features/ai/presentation/widgets/ai_agent_settings_block.h"
#include "features/ai/presentation/widgets/ai_chat_marks.h"
#include "features/ai/presentation/widgets/ai_context_toggles_block.h"
#include "features/ai/presentation/widgets/ai_conversation_area.h"
#include "features/ai/presentation/widgets/ai_hosted_welcome.h"
#include "features/ai/presentation/widgets/ai_instructions_block.h"
#include "features/ai/presentation/widgets/ai_quick_action_strip.h"
#include "features/ai/presentation/widgets/chat_message_bubble.h"
#include "features/editor/fake_editor_timers.h"
#include "platform/fonts/font_registry.h"
#include "ui/ai/ai_chat_test_support.h"
#include "ui/ai/ai_ui_pictures.h"

namespace tellwick::ai::chat_sections_test {
namespace {

using testing::ChatViewsHarness;

// The label is for assistant messages that name their provider. Without one, providerLabel stays
// empty, as for the user and tool result messages here.
ChatMessage message(ChatRole role, const std::string& content, std::optional<std::string> label = std::nullopt) {
  ChatMessage m;
  m.role = role;
  m.content = content;
  m.providerLabel = std::move(label);
  return m;
}

// Every call gets the same tool name, so the cards differ only in description, arguments, status
// and risk. The defaults make a call that has not run and carries the lowest risk used here.
AiToolCall call(const std::string& id, const std::string& description, Json arguments,
                AiToolCallStatus status = AiToolCallStatus::pending, AiToolRisk risk = AiToolRisk::safe) {
  AiToolCall c;
  c.id = id;
  c.name = "update_document_title";
  c.description = description;
  c.arguments = std::move(arguments);
  c.status = status;
  c.risk = risk;
  return c;
}

// Builds a plan whose calls agree with its status, so a test can ask for a stage by one value.
// Completed gives two succeeded calls; partialFailure gives "a" succeeded and "b" failed; any
// other status, executing included, leaves both pending. Call "a" is moderate and "b" destructive,
// and tests rely on that order when they index the cards.
AiActionPlan twoCallPlan(const std::string& id, AiActionPlanStatus status = AiActionPlanStatus::pending) {
  AiActionPlan p;
  p.id = id;
  p.description = "I'll rename the first chapter and tidy its notes.";
  const bool ran = status == AiActionPlanStatus::completed || status == AiActionPlanStatus::partialFailure;
  p.toolCalls = {
      call("a", "Rename chapter", Json{{"documentId", "d1"}, {"new_title", "The Crossing"}},
           ran ? AiToolCallStatus::succeeded : AiToolCallStatus::pending, AiToolRisk::moderate),
      call("b", "Delete the draft notes", Json{{"documentId", "d2"}},
           status == AiActionPlanStatus::partialFailure ? AiToolCallStatus::failed
                                                        : (ran ? AiToolCallStatus::succeeded : AiToolCallStatus::pending),
           AiToolRisk::destructive),
  };
  // Index 1 is call "b", so this has to come after the list is filled. The error text is what the
  // failed call's card shows in the test of a changed look.
  if (status == AiActionPlanStatus::partialFailure) p.toolCalls[1].error = "Document not found";
  p.status = status;
  return p;
}

// Only the flag that leads past the set-up view is changed. The remaining fields keep the state's
// own defaults, and several tests build on those: the four context toggles with Characters
// selected, and the agent settings that read "Confirm · 3 turns".
AiChatState configured() {
  AiChatState state;
  state.isConfigured = true;
  return state;
}

class ChatSectionsTest : public ::testing::Test {
 protected:
  // The registry is static, so the fonts load once for the whole run, at the first test. The light
  // theme is applied before each test because the theme belongs to the application: a test that
  // stops at an ASSERT while the dark look is on would otherwise hand it to the next one. The
  // clock goes into the harness here, before a test builds a widget from harness.sources().
  void SetUp() override {
    static fonts::FontRegistry registry(fonts::defaultFontsDir());
    applyTheme(*qApp, AppTheme::lightTheme());
    harness.timers = clock;
  }

  // Shared with the harness, so advancing it in a test moves the same timers the instructions
  // block waits on. No test has to sleep.
  std::shared_ptr<editing::FakeEditorTimers> clock = std::make_shared<editing::FakeEditorTimers>();
  ChatViewsHarness harness;
};

// ---- the number format ----

TEST_F(ChatSectionsTest, TokenCountsReadAsThousandsBelowAMillionAndMillionsAbove) {
  // The unit is chosen from the raw count and the rounding comes after: 999499 is 999.499 and
  // reads 999K, while 999500 rounds up to 1000K and does not turn into 1.0M. Ties go up: 1250000
  // is 1.25 and reads 1.3M. 1450000 and 2050000 matter because 1.45 and 2.05 have no exact binary
  // form and lie slightly below the tie, so plain floating-point formatting would give 1.4 and
  // 2.0.
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0K"},          {999499, "999K"},  {999500, "1000K"}, {1000000, "1.0M"},
      {1250000, "1.3M"}, {1349999, "1.3M"}, {1450000, "1.5M"}, {2050000, "2.1M"}};
  for (const auto& [tokens, text] : cases) {
    SCOPED_TRACE(tokens);
    EXPECT_EQ(formatTokenCount(tokens), QString::fromLatin1(text));
  }
}

TEST_F(ChatSectionsTest, TheWelcomesBudgetBoxShowsWhatIsLeftOnceFiguresArrive) {
  // Built before any figures are set, so the label first holds the fixed sentence. The loop below
  // then changes the budget under the same widget, which has to follow it.
  AiHostedWelcome welcome(harness.budget);
  EXPECT_EQ(welcome.budgetLabel()->text(), QStringLiteral("1M tokens included monthly"));
  struct Case {
    std::int64_t used;
    std::int64_t limit;
    const char* text;
  };
  // What is left is the limit minus the use, and each side picks its own unit. 1000000 - 250000 =
  // 750000 gives 750K. 1000000 - 1 = 999999 is still below a million, so it reads 1000K beside a
  // limit of 1.0M.
  for (const Case& c : {Case{250000, 1000000, "750K of 1.0M tokens remaining"},
                        Case{1, 1000000, "1000K of 1.0M tokens remaining"}}) {
    SCOPED_TRACE(c.text);
    harness.budget.set(AiBudgetState{c.used, c.limit, true, false});
    EXPECT_EQ(welcome.budgetLabel()->text(), QString::fromLatin1(c.text));
  }
}

TEST_F(ChatSectionsTest, TheWelcomeShowsTheShortTipsOnNarrowWindowsAndTheFullOnesOnWide) {
  AiHostedWelcome welcome(harness.budget);
  welcome.resize(360, 700);
  // isVisible() is false for a child of a window that was not shown, so the checks need this. The
  // full tips appear although the widget is just 360 wide: setNarrow() makes the choice, not the
  // widget's own width.
  welcome.show();
  EXPECT_TRUE(welcome.wideTips()->isVisible());
  EXPECT_FALSE(welcome.narrowTips()->isVisible());
  QStringList texts;
  for (QLabel* label : welcome.wideTips()->findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("Great for")));
  EXPECT_TRUE(texts.contains(QStringLiteral("Large documents use more tokens \u2014 pasting a full novel for review will "
                                            "use budget quickly")));
  welcome.setNarrow(true);
  EXPECT_FALSE(welcome.wideTips()->isVisible());
  EXPECT_TRUE(welcome.narrowTips()->isVisible());
}

// ---- the conversation ----

TEST_F(ChatSectionsTest, MessagesTheLiveReplyAndAPendingPlanAreListedInThatOrder) {
  AiChatState state = configured();
  state.messages = {message(ChatRole::user, "Rename chapter one"), message(ChatRole::assistant, "Sure.", "OpenAI"),
                    message(ChatRole::toolResult, "Renamed.")};
  state.isStreaming = true;
  state.streamBuffer = "Working";
  // Together with the two streaming fields this gives five items: three messages at 0 to 2, the
  // live reply at 3 and the plan card at 4.
  state.pendingPlan = twoCallPlan("p1");
  harness.chat.set(state);
  // The state is set before the area exists, so the area has to build its list from the current
  // state and not merely from later changes.
  AiConversationArea area(harness.sources());
  EXPECT_EQ(area.view(), AiConversationArea::View::list);
  ASSERT_EQ(area.itemCount(), 5);
  EXPECT_EQ(area.itemAt(3), area.liveReply());
  EXPECT_TRUE(area.liveReply()->isStreaming());
  EXPECT_EQ(area.liveReply()->shownText(), QStringLiteral("Working"));
  EXPECT_EQ(area.itemAt(4), area.planCard());
  for (int i = 0; i < 3; ++i) {
    auto* bubble = qobject_cast<ChatMessageBubble*>(area.itemAt(i));
    ASSERT_NE(bubble, nullptr);
    // The roles are compared by index with the state, which also shows that a tool result gets a
    // bubble of its own.
    EXPECT_EQ(bubble->role(), state.messages[i].role);
    EXPECT_FALSE(bubble->isStreaming());
  }
}

// Counts the layout passes an item goes through.
class LayoutCounter : public QObject {
 public:
  // The filter sees the events before the watched widget does. Declare a counter after the area it
  // watches, so that it is destroyed first; Qt drops a destroyed filter object by itself.
  explicit LayoutCounter(QWidget* watched) { watched->installEventFilter(this); }
  int passes = 0;

 protected:
  // Returning false lets each event go on to the widget. Returning true would swallow the layout
  // work that is being counted and change the result.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest || event->type() == QEvent::Move) {
      ++passes;
    }
    return false;
  }
};

TEST_F(ChatSectionsTest, AChunkOrANewMessageTouchesOnlyItsOwnItem) {
  AiChatState state = configured();
  state.messages = {message(ChatRole::user, "Hello"), message(ChatRole::assistant, "Hi, how can I help?", "OpenAI")};
  state.isStreaming = true;
  harness.chat.set(state);
  AiConversationArea area(harness.sources());
  area.resize(380, 600);
  area.show();
  // Lets the first layout finish before the counters are attached. Otherwise the events of showing
  // the area would be counted and the expected zero would fail.
  QApplication::processEvents();
  QWidget* first = area.itemAt(0);
  QWidget* second = area.itemAt(1);
  ChatMessageBubble* live = area.liveReply();
  ASSERT_NE(live, nullptr);
  // No text has arrived yet, so the live bubble shows dots in place of an empty reply.
  EXPECT_EQ(live->shownText(), QStringLiteral("..."));
  LayoutCounter firstPasses(first);
  LayoutCounter secondPasses(second);

  // Each entry is the whole reply so far, not just the added part. The last one is too long for a
  // single line at this width, so the live bubble has to grow, and the items above it must still
  // not move or resize.
  for (const char* buffer : {"Once", "Once upon a time", "Once upon a time, in a lighthouse at the end of the world, "
                                                         "there lived a keeper who wrote letters to the sea."}) {
    state.streamBuffer = buffer;
    harness.chat.set(state);
    QApplication::processEvents();
  }
  // Comparing pointers proves that the bubble was kept. A bubble rebuilt with the same text would
  // pass a check of the text alone.
  EXPECT_EQ(area.liveReply(), live) << "the live bubble takes the chunks in place";
  EXPECT_EQ(live->shownText().left(16), QStringLiteral("Once upon a time"));
  EXPECT_TRUE(live->indicator()->isVisible());
  EXPECT_EQ(area.itemAt(0), first);
  EXPECT_EQ(area.itemAt(1), second);
  EXPECT_EQ(firstPasses.passes, 0);
  EXPECT_EQ(secondPasses.passes, 0);

  // The reply ends as a message: one new item, the others stay.
  state.isStreaming = false;
  // The buffer is copied into the message before it is cleared; the other way round the finished
  // message would be empty. With streaming off the live item goes and the message takes its place,
  // so two earlier items plus one give three.
  state.messages.push_back(message(ChatRole::assistant, state.streamBuffer, "OpenAI"));
  state.streamBuffer.clear();
  harness.chat.set(state);
  QApplication::processEvents();
  ASSERT_EQ(area.itemCount(), 3);
  EXPECT_EQ(area.itemAt(0), first);
  EXPECT_EQ(area.itemAt(1), second);
  EXPECT_EQ(area.liveReply(), nullptr);
  EXPECT_EQ(firstPasses.passes, 0);
  EXPECT_EQ(secondPasses.passes, 0);
}

// One message with a word wider than the panel widened the whole list, so the writer's own messages,
// at the right, went out of view.
TEST_F(ChatSectionsTest, AWordWiderThanThePanelKeepsEveryMessageInView) {
  // There is no space to break at, and 300 letters are far wider than the 360 pixels of the area.
  const std::string address = "https://example.test/" + std::string(300, 'y');
  AiChatState state = configured();
  // The long word comes once from each side, as the two roles have their own bubbles. The short
  // last message shows that a neighbour is not pushed out of view by them.
  state.messages = {message(ChatRole::user, "Look at " + address),
                    message(ChatRole::assistant, "It reads " + address, "OpenAI"), message(ChatRole::user, "And now?")};
  harness.chat.set(state);
  AiConversationArea area(harness.sources());
  area.resize(360, 600);
  area.show();
  QApplication::processEvents();
  QWidget* viewport = area.scrollArea()->viewport();
  // The content must not be wider than the part that shows; otherwise bubbles placed at its right
  // edge would lie outside the view.
  EXPECT_LE(area.scrollArea()->widget()->width(), viewport->width());
  for (int i = 0; i < area.itemCount(); ++i) {
    SCOPED_TRACE(i);
    auto* bubble = qobject_cast<ChatMessageBubble*>(area.itemAt(i));
    ASSERT_NE(bubble, nullptr);
    // The bubble's position is relative to its parent, so it is mapped to the viewport before it
    // is compared with the visible width.
    const QRect shown(bubble->mapTo(viewport, QPoint(0, 0)), bubble->size());
    EXPECT_LE(shown.right(), viewport->width());
    EXPECT_EQ(bubble->shownText().toStdString(), state.messages[i].content) << "the text itself stays whole";
    // The word wraps inside the bubble rather than running on past its edge.
    QLabel* text = bubble->contentLabel();
    const QFontMetrics metrics(text->font());
    // A lower bound for the lines needed: the width of the text on one line divided by the room in
    // the label, rounded down. A text of 2900 pixels in 300 gives 9. The short message gives 0 and
    // so passes the height checks without effort. The max() avoids a division by zero if the label
    // has no width.
    const int lines = metrics.horizontalAdvance(bubble->shownText()) / std::max(text->contentsRect().width(), 1);
    EXPECT_GE(text->height(), lines * metrics.lineSpacing());
    // Both the actual height and the height the label asks for are checked, since the layout works
    // from the second.
    EXPECT_GE(text->heightForWidth(text->width()), lines * metrics.lineSpacing());
    // Copied by keyboard, it comes out as the message holds it.
    text->setSelection(0, static_cast<int>(text->text().size()));
    // Emptied first, so that a copy that does nothing leaves an empty text and fails, rather than
    // leaving what an earlier round put there.
    QGuiApplication::clipboard()->clear();
    QTest::keySequence(text, QKeySequence::Copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), state.messages[i].content);
  }
}

TEST_F(ChatSectionsTest, APlanIsListedWhileItWaitsRunsOrHasFinished) {
  struct Case {
    AiActionPlanStatus status;
    bool listed;
    bool undo;
  };
  // Approved and rejected plans have no card. Undo is offered only for the two statuses in which
  // calls have run, and a partial failure counts, since one of its calls succeeded.
  const Case cases[] = {
      {AiActionPlanStatus::pending, true, false},        {AiActionPlanStatus::executing, true, false},
      {AiActionPlanStatus::completed, true, true},       {AiActionPlanStatus::partialFailure, true, true},
      {AiActionPlanStatus::approved, false, false},      {AiActionPlanStatus::rejected, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.status));
    AiChatState state = configured();
    state.messages = {message(ChatRole::user, "Tidy up")};
    state.pendingPlan = twoCallPlan("p1", c.status);
    harness.chat.set(state);
    AiConversationArea area(harness.sources());
    area.show();
    // The one user message is always there, so a listed plan makes two items.
    EXPECT_EQ(area.itemCount(), c.listed ? 2 : 1);
    ASSERT_EQ(area.planCard() != nullptr, c.listed);
    if (!c.listed) continue;
    EXPECT_EQ(area.planCard()->undoButton()->isVisible(), c.undo);
    if (c.undo) {
      // The recorder lives through the whole loop. Without this, the second finished status would
      // find the first one's UndoAiSession as well, and the list would hold "p1" twice.
      harness.recorder.events.clear();
      area.planCard()->undoButton()->click();
      EXPECT_EQ(harness.recorder.fieldOf<UndoAiSession>(&UndoAiSession::planId), std::vector<std::string>{"p1"});
    }
  }
}

TEST_F(ChatSectionsTest, ThePlanCardFollowsItsPlanAndGoesWhenItIsApproved) {
  AiChatState state = configured();
  state.pendingPlan = twoCallPlan("p1");
  harness.chat.set(state);
  AiConversationArea area(harness.sources());
  area.show();
  AiActionPlanCard* card = area.planCard();
  ASSERT_NE(card, nullptr);
  // The calls of a pending plan start out checked, so this click takes "b" out and leaves "a" as
  // the only approved id.
  card->toolCallCards()[1]->checkBox()->click();
  card->applyButton()->click();
  EXPECT_EQ(harness.recorder.fieldOf<ApproveToolCalls>(&ApproveToolCalls::planId), std::vector<std::string>{"p1"});
  EXPECT_EQ(harness.recorder.fieldOf<ApproveToolCalls>(&ApproveToolCalls::approvedIds),
            std::vector<std::vector<std::string>>{{"a"}});

  // Pressing Apply only records an event here; nothing carries it out. The test therefore plays
  // the later statuses itself.
  state.pendingPlan->status = AiActionPlanStatus::approved;
  harness.chat.set(state);
  EXPECT_EQ(area.planCard(), nullptr);
  state.pendingPlan->status = AiActionPlanStatus::executing;
  harness.chat.set(state);
  // The card is asked for anew, because the one held in "card" left the list when the plan was
  // approved.
  ASSERT_NE(area.planCard(), nullptr);
  EXPECT_EQ(area.planCard()->badge()->text(), QStringLiteral("Running..."));
}

TEST_F(ChatSectionsTest, AnEmptyConversationShowsTheSetUpTheWelcomeOrTheInvitation) {
  struct Case {
    const char* name;
    bool configured;
    bool hosted;
    bool messages;
    AiConversationArea::View view;
  };
  // The first row has hosted AI and messages and still expects the set-up view, so missing
  // configuration outranks both. Messages in turn outrank the welcome, and hosted AI decides only
  // when there are none.
  const Case cases[] = {
      {"not configured", false, true, true, AiConversationArea::View::setUp},
      {"hosted, no messages", true, true, false, AiConversationArea::View::welcome},
      {"own provider, no messages", true, false, false, AiConversationArea::View::empty},
      {"messages", true, true, true, AiConversationArea::View::list},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AiChatState state;
    state.isConfigured = c.configured;
    state.appAiAvailable = c.hosted;
    if (c.messages) state.messages = {message(ChatRole::user, "Hi")};
    harness.chat.set(state);
    AiConversationArea area(harness.sources());
    EXPECT_EQ(area.view(), c.view);
  }
  harness.chat.set(configured());
  AiConversationArea area(harness.sources());
  QStringList texts;
  // The exact comparison below pins the order of the two labels and that there is no third.
  for (QLabel* label : area.emptyView()->findChildren<QLabel*>()) texts << label->text();
  EXPECT_EQ(texts, (QStringList{QStringLiteral("Start a conversation"),
                                QStringLiteral("Ask for writing help, brainstorm ideas, or use the quick actions above.")}));
}

// Each entry in settingsPushes is the function to run when the settings close, so calling it
// stands for the user coming back.
TEST_F(ChatSectionsTest, SettingUpAProviderChecksTheConfigurationOnceTheSettingsClose) {
  harness.chat.set(AiChatState{});
  {
    AiConversationArea area(harness.sources());
    area.setUpButton()->click();
    ASSERT_EQ(harness.settingsPushes.size(), 1u);
    EXPECT_TRUE(harness.recorder.events.empty()) << "nothing before the settings close";
    harness.settingsPushes[0]();
    // The order counts as well as the number: the configuration is checked first, then the models
    // are loaded.
    ASSERT_EQ(harness.recorder.events.size(), 2u);
    EXPECT_EQ(harness.recorder.of<CheckConfiguration>().size(), 1u);
    EXPECT_NE(dynamic_cast<const CheckConfiguration*>(harness.recorder.events[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<const LoadAvailableModels*>(harness.recorder.events[1].get()), nullptr);
    // Opens the settings a second time, and the area is destroyed at the end of this block. The
    // callback kept in the list then outlives it, and running it must neither touch the area nor
    // send anything.
    area.setUpButton()->click();
  }
  // The panel went while the settings were open.
  harness.settingsPushes[1]();
  EXPECT_EQ(harness.recorder.events.size(), 2u);
}

// ---- quick actions ----

TEST_F(ChatSectionsTest, EachQuickActionSendsItsPromptAndWaitsOnlyForAStreamingReply) {
  const std::pair<const char*, const char*> expected[] = {
      {"Brainstorm ideas",
       "Help me brainstorm ideas for developing the current scene further. Consider the existing characters and plot "
       "context."},
      {"Find plot holes",
       "Analyze the current document for potential plot holes, inconsistencies, or loose ends that need addressing."},
      {"Suggest names",
       "Suggest 10 character names that fit the tone and genre of this story. Provide a brief note on the feel of each "
       "name."},
      {"Describe setting",
       "Write a vivid, sensory description of the setting in the current scene. Include sight, sound, smell, and "
       "atmosphere."},
  };
  AiChatState state = configured();
  // The plan is there from the start, so every click below happens while approval is pending.
  state.pendingPlan = twoCallPlan("p1");
  harness.chat.set(state);
  AiQuickActionStrip strip(harness.chat, harness.recorder.sink());
  EXPECT_EQ(strip.height(), 40);
  int sent = 0;
  // promptSent is counted apart from the recorded events, so a chip that sends its message without
  // telling its owner would be noticed.
  QObject::connect(&strip, &AiQuickActionStrip::promptSent, [&] { ++sent; });
  ASSERT_EQ(strip.chips().size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(expected[i].first);
    EXPECT_EQ(strip.chips()[i]->text(), QString::fromLatin1(expected[i].first));
    EXPECT_TRUE(strip.chips()[i]->isEnabled()) << "a plan awaiting approval does not hold them back";
    strip.chips()[i]->click();
    // One event per click: after chip i there are i + 1 in all, and back() is the one just sent.
    ASSERT_EQ(harness.recorder.events.size(), i + 1);
    EXPECT_EQ(harness.recorder.fieldOf<SendMessage>(&SendMessage::message).back(), expected[i].second);
  }
  EXPECT_EQ(sent, 4);

  state.isStreaming = true;
  harness.chat.set(state);
  for (ChoiceChip* chip : strip.chips()) EXPECT_FALSE(chip->isEnabled());
  // Streaming is switched off as tool execution goes on, so the check sees the second flag alone.
  // It must not disable the chips.
  state.isStreaming = false;
  state.isExecutingTools = true;
  harness.chat.set(state);
  for (ChoiceChip* chip : strip.chips()) EXPECT_TRUE(chip->isEnabled());
}

// ---- context toggles and agent settings ----

TEST_F(ChatSectionsTest, ChipsFollowTheTogglesInOrderWithTheirCounts) {
  AiChatState state = configured();
  state.contextCounts = {{"characters", 12}, {"locations", 0}, {"plotBeats", 3}};
  // Added after the default toggles, with a key that has no title of its own, so its chip falls
  // back to showing the key.
  state.contextToggles.push_back({"timeline", true});
  harness.chat.set(state);
  AiContextTogglesBlock block(harness.chat, harness.recorder.sink());
  QStringList labels;
  std::vector<bool> selected;
  for (ChoiceChip* chip : block.chips()) {
    labels << chip->text();
    selected.push_back(chip->isSelected());
  }
  // A count is written only when it is above zero: 12 gives "Characters (12)", while 0 for
  // locations and no entry at all for the previous chapters both give the bare title.
  EXPECT_EQ(labels, (QStringList{QStringLiteral("Characters (12)"), QStringLiteral("Locations"),
                                 QStringLiteral("Plot Beats (3)"), QStringLiteral("Prev. Chapters"),
                                 QStringLiteral("timeline")}));
  EXPECT_EQ(selected, (std::vector<bool>{true, false, false, false, true}));

  block.chips()[2]->click();
  EXPECT_EQ(harness.recorder.fieldOf<ToggleContext>(&ToggleContext::key), std::vector<std::string>{"plotBeats"});

  // A count that falls to zero takes its brackets away from a chip already shown.
  state.contextCounts["characters"] = 0;
  state.contextToggles = withContextToggle(state.contextToggles, "plotBeats", true);
  harness.chat.set(state);
  EXPECT_EQ(block.chips()[0]->text(), QStringLiteral("Characters"));
  EXPECT_TRUE(block.chips()[2]->isSelected());
}

TEST_F(ChatSectionsTest, RefreshWaitsWhileContextLoads) {
  AiChatState state = configured();
  harness.chat.set(state);
  AiContextTogglesBlock block(harness.chat, harness.recorder.sink());
  block.show();
  EXPECT_FALSE(block.loadingRing()->isVisible());
  block.refreshButton()->click();
  EXPECT_EQ(harness.recorder.of<RefreshProjectContext>().size(), 1u);
  state.isLoadingContext = true;
  harness.chat.set(state);
  // The ring and the disabled button both follow isLoadingContext, so a second refresh cannot be
  // started by a click while one is running.
  EXPECT_TRUE(block.loadingRing()->isVisible());
  EXPECT_FALSE(block.refreshButton()->isEnabled());
}

TEST_F(ChatSectionsTest, AgentSettingsShowOnlyInAgentModeWithTheirSummary) {
  AiChatState state = configured();
  harness.chat.set(state);
  AiContextTogglesBlock block(harness.chat, harness.recorder.sink());
  block.show();
  AiAgentSettingsBlock* agent = block.agentSettings();
  EXPECT_FALSE(agent->isVisible());

  state.toolUseEnabled = true;
  harness.chat.set(state);
  EXPECT_TRUE(agent->isVisible());
  EXPECT_EQ(agent->summaryLabel()->text(), QStringLiteral("Confirm \u00b7 3 turns"));
  EXPECT_FALSE(agent->controls()->isVisible());
  // The controls start folded, and a click on the header opens or closes them. The summary is
  // readable either way.
  QTest::mouseClick(agent->headerRow(), Qt::LeftButton);
  EXPECT_TRUE(agent->isExpanded());
  EXPECT_TRUE(agent->controls()->isVisible());

  // The 0 is the number of turns and means no limit: the summary shows ∞ and the field
  // "Unlimited". The empty second argument keeps the current number of calls.
  state.toolSettings = state.toolSettings.copyWith(0, {}, AiTrustLevel::autoApprove);
  harness.chat.set(state);
  EXPECT_EQ(agent->summaryLabel()->text(), QStringLiteral("Auto \u00b7 \u221e turns"));
  EXPECT_EQ(agent->maxTurnsField()->currentText(), QStringLiteral("Unlimited"));
  EXPECT_EQ(agent->trustLevelField()->currentText(), QStringLiteral("Auto-approve"));
  QTest::mouseClick(agent->headerRow(), Qt::LeftButton);
  EXPECT_FALSE(agent->controls()->isVisible());
}

TEST_F(ChatSectionsTest, EachAgentControlChangesOnlyItsOwnValue) {
  AiChatState state = configured();
  state.toolUseEnabled = true;
  // Every value differs from the one chosen below, so each choice is a real change.
  state.toolSettings = AiToolSettings{5, 20, AiTrustLevel::confirmAll, true};
  harness.chat.set(state);
  AiContextTogglesBlock block(harness.chat, harness.recorder.sink());
  block.show();
  AiAgentSettingsBlock* agent = block.agentSettings();
  agent->setExpanded(true);
  // setCurrentIndex() alone does not emit activated(), the signal Qt keeps for a choice by the
  // user, so it is sent by hand. The ASSERT leaves only this lambda: a missing entry is reported,
  // but the test goes on.
  const auto choose = [](DropDownField* field, const QString& text) {
    QComboBox* combo = field->comboBox();
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  };
  // The state is never updated between the choices, so each event must be the original settings
  // with one value replaced. The second, for instance, has unlimited turns but still confirmAll,
  // not the autoApprove picked just before.
  const AiToolSettings base = state.toolSettings;
  choose(agent->trustLevelField(), QStringLiteral("Auto-approve"));
  choose(agent->maxTurnsField(), QStringLiteral("Unlimited"));
  choose(agent->maxCallsField(), QStringLiteral("50"));
  agent->safeguardRow()->toggle()->click();
  // An empty argument keeps a value, while 0 and false are real values. That is why unlimited
  // turns and a switched-off safeguard can be told apart from "unchanged".
  const std::vector<AiToolSettings> expected = {
      base.copyWith({}, {}, AiTrustLevel::autoApprove),
      base.copyWith(0),
      base.copyWith({}, 50),
      base.copyWith({}, {}, {}, false),
  };
  EXPECT_EQ(harness.recorder.fieldOf<UpdateToolSettings>(&UpdateToolSettings::settings), expected);
  EXPECT_EQ(harness.recorder.events.size(), 4u);

  QStringList turns;
  for (int i = 0; i < agent->maxTurnsField()->comboBox()->count(); ++i) turns << agent->maxTurnsField()->comboBox()->itemText(i);
  EXPECT_EQ(turns, (QStringList{"Unlimited", "1", "3", "5", "10"}));
  QStringList calls;
  for (int i = 0; i < agent->maxCallsField()->comboBox()->count(); ++i) calls << agent->maxCallsField()->comboBox()->itemText(i);
  EXPECT_EQ(calls, (QStringList{"Unlimited", "5", "10", "20", "50"}));
}

// ---- instructions ----

TEST_F(ChatSectionsTest, TypedInstructionsGoOutOneSecondAfterTheLastKeystroke) {
  harness.chat.set(configured());
  AiInstructionsBlock block(harness.sources());
  block.show();
  block.field()->setFocus();
  QTest::keyClicks(block.field(), QStringLiteral("Be"));
  clock->advance(999);
  EXPECT_TRUE(harness.recorder.events.empty());
  // Typed 999 ms into the first wait. If the wait were not started again, it would end 1 ms into
  // the next advance and send the text too early.
  QTest::keyClicks(block.field(), QStringLiteral(" brief"));
  clock->advance(999);
  EXPECT_TRUE(harness.recorder.events.empty()) << "each keystroke starts the second again";
  clock->advance(1);
  EXPECT_EQ(harness.recorder.fieldOf<UpdateCustomInstructions>(&UpdateCustomInstructions::instructions),
            std::vector<std::string>{"Be brief"});
  // The wait runs once: more time without typing sends nothing further.
  clock->advance(5000);
  EXPECT_EQ(harness.recorder.events.size(), 1u);
}

TEST_F(ChatSectionsTest, APresetGoesOutAtOnce) {
  harness.chat.set(configured());
  AiInstructionsBlock block(harness.sources());
  block.show();
  // Leaves a wait running, so that the preset has something to cancel.
  QTest::keyClicks(block.field(), QStringLiteral("draft"));
  block.presetButton()->click();
  // The menu is still open when click() returns, so it can be looked up by its object name and its
  // entries triggered without a mouse.
  auto* menu = block.findChild<QMenu*>(QStringLiteral("aiChatPresetMenu"));
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->actions().size(), 8);
  EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Writing Coach"));
  menu->actions()[2]->trigger();
  // The entries stand in the order of instructionPresets(), so index 2 is the same preset in both.
  const QString chosen = instructionPresets()[2].instructions;
  EXPECT_EQ(block.instructionsText(), chosen);
  EXPECT_EQ(harness.recorder.fieldOf<UpdateCustomInstructions>(&UpdateCustomInstructions::instructions),
            std::vector<std::string>{chosen.toStdString()});
  clock->advance(2000);
  EXPECT_EQ(harness.recorder.events.size(), 1u) << "the typing before it is not sent afterwards";
  menu->close();
}

TEST_F(ChatSectionsTest, TypingPastTwoThousandCharactersIsRefusedWithoutCuttingALongerText) {
  harness.chat.set(configured());
  AiInstructionsBlock block(harness.sources());
  block.show();
  // Fills the field exactly to the limit, so one more character of any kind is too many.
  block.setInstructionsText(QString(2000, u'a'));
  EXPECT_EQ(block.counter()->text(), QStringLiteral("2000/2000"));
  block.field()->setFocus();
  block.field()->moveCursor(QTextCursor::End);
  QTest::keyClick(block.field(), Qt::Key_B);
  // A line break counts as a character too, so Return is refused like a letter.
  QTest::keyClick(block.field(), Qt::Key_Return);
  EXPECT_EQ(block.instructionsText(), QString(2000, u'a'));

  // A paste takes what still fits.
  QTest::keyClick(block.field(), Qt::Key_Backspace);
  // Two deletions leave 1998 characters and room for two, so of "xyz" only "xy" goes in.
  QTest::keyClick(block.field(), Qt::Key_Backspace);
  QApplication::clipboard()->setText(QStringLiteral("xyz"));
  block.field()->paste();
  EXPECT_EQ(block.instructionsText(), QString(1998, u'a') + QStringLiteral("xy"));

  // A longer text from the state stays whole; deleting still works.
  block.setInstructionsText(QString(2500, u'c'));
  EXPECT_EQ(block.instructionsText().size(), 2500);
  QTest::keyClick(block.field(), Qt::Key_D);
  // The refused key must not shorten the text to 2000: the limit holds back additions and leaves
  // existing text alone.
  EXPECT_EQ(block.instructionsText().size(), 2500);
  // Backspace removes what stands before the cursor, so the cursor has to be at the end for 2500
  // to become 2499.
  block.field()->moveCursor(QTextCursor::End);
  QTest::keyClick(block.field(), Qt::Key_Backspace);
  EXPECT_EQ(block.instructionsText().size(), 2499);
}

TEST_F(ChatSectionsTest, EditShowsOnlyWhileTheGlobalInstructionsAreInUse) {
  AiChatState state = configured();
  state.isUsingProjectInstructions = true;
  state.customInstructions = "Only critique";
  harness.chat.set(state);
  AiInstructionsBlock block(harness.sources());
  block.show();
  EXPECT_EQ(block.headingLabel()->text(), QStringLiteral("Instructions (project):"));
  EXPECT_FALSE(block.editLink()->isVisible());
  EXPECT_EQ(block.instructionsText(), QStringLiteral("Only critique"));
  EXPECT_EQ(block.field()->placeholderText(), QStringLiteral("e.g., \"Never write prose, only critique\""));

  state.isUsingProjectInstructions = false;
  harness.chat.set(state);
  EXPECT_EQ(block.headingLabel()->text(), QStringLiteral("Instructions (global default):"));
  ASSERT_TRUE(block.editLink()->isVisible());
  block.editLink()->click();
  ASSERT_EQ(harness.settingsPushes.size(), 1u);
  // The pushed function is empty, unlike the one from the set-up button, which checks the
  // configuration. Code that runs these entries has to allow for an empty one.
  EXPECT_FALSE(harness.settingsPushes[0]) << "nothing runs when the settings close";
  EXPECT_TRUE(harness.recorder.events.empty());
}

// ---- a change of look ----

TEST_F(ChatSectionsTest, TextsTakeTheNewLookWhileThePanelStaysOpen) {
  AiChatState state = configured();
  state.messages = {message(ChatRole::assistant, "Hello", "OpenAI")};
  // A partial failure gives the second call an error label, whose colour is checked below.
  state.pendingPlan = twoCallPlan("p1", AiActionPlanStatus::partialFailure);
  harness.chat.set(state);
  AiConversationArea area(harness.sources());
  area.show();
  auto* bubble = qobject_cast<ChatMessageBubble*>(area.itemAt(0));
  ASSERT_NE(bubble, nullptr);
  const ThemeData dark = AppTheme::darkTheme();
  const ThemeData light = AppTheme::lightTheme();
  // If the two looks shared this colour, the checks after the change would pass without any
  // repaint, so the test stops here instead.
  ASSERT_NE(dark.colorScheme.onSurface, light.colorScheme.onSurface);
  EXPECT_EQ(bubble->contentLabel()->palette().color(QPalette::WindowText), light.colorScheme.onSurface);

  applyTheme(*qApp, dark);
  QApplication::processEvents();
  EXPECT_EQ(bubble->contentLabel()->palette().color(QPalette::WindowText), dark.colorScheme.onSurface);
  // Compared by rgb(), which leaves out the opacity; only the base colour is held to the theme
  // here.
  EXPECT_EQ(bubble->viaLabel()->palette().color(QPalette::WindowText).rgb(), dark.colorScheme.onSurface.rgb());
  EXPECT_EQ(area.planCard()->toolCallCards()[1]->errorLabel()->textColor(), dark.colorScheme.error);
  // The badge takes its colour from a style sheet, not the palette, so the new colour is looked
  // for in the sheet's text, written as hex with the alpha first.
  EXPECT_TRUE(area.planCard()->badge()->styleSheet().contains(
      withOpacity(tertiaryOrSecondary(dark.colorScheme), 1).name(QColor::HexArgb)));
  applyTheme(*qApp, light);
}

// ---- pictures ----

TEST_F(ChatSectionsTest, PicturesOfTheConversationWithAPendingAndAFinishedPlan) {
  // Two looks and two plan stages make four pictures, each with its own file name.
  for (const auto& [look, theme] : {std::pair{"light", AppTheme::lightTheme()}, std::pair{"dark", AppTheme::darkTheme()}}) {
    for (const auto& [name, status] :
         {std::pair{"pending", AiActionPlanStatus::pending}, std::pair{"finished", AiActionPlanStatus::partialFailure}}) {
      SCOPED_TRACE(std::string(look) + " " + name);
      applyTheme(*qApp, theme);
      AiChatState state = configured();
      state.toolUseEnabled = true;
      state.contextCounts = {{"characters", 12}, {"locations", 4}};
      state.messages = {message(ChatRole::user, "Rename chapter one to The Crossing and delete the old notes."),
                        message(ChatRole::assistant, "I can do that. Here is what I'd change:", "Gemini Flash")};
      // The assistant's message carries the same calls as the plan, so the picture shows the
      // bubble and the card as they appear together.
      state.messages.back().toolCalls = twoCallPlan("p1").toolCalls;
      if (status != AiActionPlanStatus::pending) state.messages.push_back(message(ChatRole::toolResult, "Renamed."));
      state.pendingPlan = twoCallPlan("p1", status);
      harness.chat.set(state);

      // The widgets below are children of this host and go with it at the end of each round,
      // before the next theme is applied.
      QWidget host;
      host.setAutoFillBackground(true);
      auto* column = new QVBoxLayout(&host);
      column->setContentsMargins(0, 0, 0, 0);
      column->setSpacing(0);
      column->addWidget(new AiQuickActionStrip(harness.chat, harness.recorder.sink(), &host));
      column->addWidget(new AiContextTogglesBlock(harness.chat, harness.recorder.sink(), &host));
      column->addWidget(new AiInstructionsBlock(harness.sources(), &host));
      // The stretch of 1 gives the conversation all the height the three sections above leave
      // over.
      column->addWidget(new AiConversationArea(harness.sources(), &host), 1);
      host.resize(400, 900);
      host.show();
      testing::saveShot(host, QStringLiteral("ai-chat-conversation-%1-%2.png").arg(QLatin1String(name), QLatin1String(look)));
    }
  }
  applyTheme(*qApp, AppTheme::lightTheme());
}

// An applied plan undone: its card with "Undo All" (pressed, the event sent)
// and the chat's word on what it reverted, in both looks.
TEST_F(ChatSectionsTest, PicturesOfAnAgentPlanUndone) {
  for (const auto& [look, theme] : {std::pair{"light", AppTheme::lightTheme()}, std::pair{"dark", AppTheme::darkTheme()}}) {
    SCOPED_TRACE(look);
    applyTheme(*qApp, theme);
    AiChatState state = configured();
    state.toolUseEnabled = true;
    state.messages = {message(ChatRole::user, "Rename chapter one to The Crossing and delete the old notes."),
                      message(ChatRole::assistant, "I can do that. Here is what I'd change:", "Gemini Flash")};
    // back() is the assistant's message only until the tool result is added on the next line, so
    // the calls have to be set first.
    state.messages.back().toolCalls = twoCallPlan("p1").toolCalls;
    state.messages.push_back(message(ChatRole::toolResult, "Renamed."));
    state.pendingPlan = twoCallPlan("p1", AiActionPlanStatus::completed);
    harness.chat.set(state);
    QWidget host;
    host.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    auto* area = new AiConversationArea(harness.sources(), &host);
    column->addWidget(area, 1);
    host.resize(400, 760);
    host.show();
    QApplication::processEvents();
    // These stop the test before the card is used. The dark look may then still be on, and SetUp
    // puts the light one back for the next test.
    ASSERT_NE(area->planCard(), nullptr);
    ASSERT_TRUE(area->planCard()->undoButton()->isVisible());
    harness.recorder.events.clear();
    area->planCard()->undoButton()->click();
    EXPECT_EQ(harness.recorder.fieldOf<UndoAiSession>(&UndoAiSession::planId), std::vector<std::string>{"p1"});
    // What the chat answers once the undo has run.
    state.messages.push_back(message(ChatRole::assistant,
                                     "Undo completed. Reverted 2 document(s), 0 bookmark(s), 0 comment(s), and 0 entity "
                                     "change(s)."));
    // The click above was only recorded, so the answer is set by hand. The plan stays in the state
    // as completed, which keeps its card in the picture along with the new message.
    harness.chat.set(state);
    testing::saveShot(host, QStringLiteral("ai-agent-undo-%1.png").arg(QLatin1String(look)));
  }
  applyTheme(*qApp, AppTheme::lightTheme());
}

}  // namespace
}  // namespace tellwick::ai::chat_sections_test
