// The chat panel's frame over a plain cubit: width and its handle, the wide
// and narrow headers, the input row, the notices, the first-use hint and the
// automatic scrolling, with the events recorded and the stored settings in
// memory.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/loading_spinner.h"
#include "core/widgets/modal_layer.h"
#include "features/ai/data/repositories/ai_config_repository.h"
#include "features/ai/presentation/widgets/ai_chat_marks.h"
#include "features/ai/presentation/widgets/ai_chat_panel.h"
#include "features/ai/presentation/widgets/ai_conversation_area.h"
#include "features/ai/presentation/widgets/ai_instructions_block.h"
#include "features/ai/presentation/widgets/ai_quick_action_strip.h"
#include "features/editor/fake_editor_timers.h"
#include "platform/fonts/font_registry.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "platform/secure/in_memory_secure_store.h"
#include "ui/ai/ai_chat_test_support.h"
#include "ui/ai/ai_ui_pictures.h"
#include "ui/auth/visible_snack_bars.h"

namespace tellwick::ai::chat_panel_test {
namespace {

using testing::ChatViewsHarness;

ChatMessage message(ChatRole role, const std::string& content) {
  ChatMessage m;
  m.role = role;
  m.content = content;
  return m;
}

// The common starting point: a provider and a model are named but availableModels stays empty, so
// tests of the model picker have to add the models themselves. Tests change the copy they get.
AiChatState configured() {
  AiChatState state;
  state.isConfigured = true;
  state.providerStatus = AiProviderStatus::configured;
  state.providerName = "OpenAI";
  state.modelName = "gpt-4o";
  return state;
}

// Works on its own copy and appends, user first and assistant second. The texts depend only on the
// index, so 13 messages are the same 12 plus one more, which the scrolling test relies on to make
// exactly one message new.
AiChatState withMessages(AiChatState state, int count) {
  for (int i = 0; i < count; ++i) {
    state.messages.push_back(message(i % 2 ? ChatRole::assistant : ChatRole::user,
                                     "Line " + std::to_string(i) + " of a conversation long enough to wrap and to "
                                     "fill the list so that it scrolls."));
  }
  return state;
}

// Holds the window, the panel and everything they read from. The panel takes its sources from the
// harness, so the window has to be deleted while the harness still exists, and that is why
// TearDown does it instead of leaving it to the end.
class ChatPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static fonts::FontRegistry registry(fonts::defaultFontsDir());
    applyTheme(*qApp, AppTheme::lightTheme());
    // Has to be set before open(), which is where the panel receives the harness's sources.
    harness.timers = clock;
  }
  void TearDown() override {
    // Takes the panel along as its child, and deleting null is harmless, so tests may delete the
    // window early provided they also reset the pointer. The event pass then runs while the
    // harness is still alive.
    delete host;
    QApplication::processEvents();
  }

  // Each repository gets a fresh secure store but the same preferences. Width and the seen hint
  // therefore survive a second open(), as they would a restart, while nothing secret carries over.
  std::shared_ptr<AiConfigRepository> config() {
    return std::make_shared<AiConfigRepository>(std::make_shared<InMemorySecureStore>(), preferences);
  }

  // The panel at the right edge of a window `windowWidth` wide; the stored reads have arrived.
  AiChatPanel& open(int windowWidth = 1000, bool withConfig = true) {
    // Opening again replaces the window, so a reference returned by an earlier call is dangling
    // from here on.
    delete host;
    host = new QWidget;
    host->resize(windowWidth, 700);
    auto* row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    // The stretch takes up the spare width, so the panel sits at the right edge with its handle
    // facing the rest of the window.
    row->addStretch(1);
    panel = new AiChatPanel(harness.sources(), withConfig ? config() : nullptr, [this] { ++closes; }, host);
    row->addWidget(panel);
    // Shown before the event passes, so the layout is done and isVisible() can be trusted when the
    // reference is returned.
    host->show();
    QApplication::processEvents();
    QApplication::processEvents();
    return *panel;
  }

  // Has to come before open(). Without it the panel opens its context section and shows a tip,
  // which would upset tests that count notices or expect a closed section. The cast drops the
  // result of the write.
  void seenHint() { (void)preferences->setBool(kAiContextHintSeenKey, true); }

  // value() unwraps the result of the read; the optional inside it is empty when nothing has been
  // stored under the key.
  std::optional<double> storedWidth() const { return preferences->getDouble(kAiChatPanelWidthKey).value(); }

  std::shared_ptr<editing::FakeEditorTimers> clock = std::make_shared<editing::FakeEditorTimers>();
  std::shared_ptr<InMemoryPreferenceStore> preferences = std::make_shared<InMemoryPreferenceStore>();
  ChatViewsHarness harness;
  // Owned by this fixture. A test that deletes the window itself has to set this to null, or
  // TearDown would delete it a second time.
  QWidget* host = nullptr;
  // Owned by the window. Deleting it directly is allowed, since a QObject removes itself from its
  // parent.
  AiChatPanel* panel = nullptr;
  int closes = 0;
};

// ---- width ----

TEST_F(ChatPanelTest, TheStoredWidthIsClampedAndNothingStoredGives350) {
  seenHint();
  struct Case {
    const char* name;
    std::optional<double> stored;
    double shown;
  };
  // The range is 250 to 600: 900 comes down to 600, 100 goes up to 250, and 420 stays. With
  // nothing stored the panel starts at 350.
  for (const Case& c : {Case{"nothing stored", std::nullopt, 350}, Case{"too wide", 900, 600},
                        Case{"too narrow", 100, 250}, Case{"in range", 420, 420}}) {
    SCOPED_TRACE(c.name);
    // The preferences are shared between the rounds, so the case without a value has to remove the
    // key rather than merely not write it.
    if (c.stored) (void)preferences->setDouble(kAiChatPanelWidthKey, *c.stored);
    else (void)preferences->remove(kAiChatPanelWidthKey);
    AiChatPanel& p = open();
    EXPECT_DOUBLE_EQ(p.panelWidth(), c.shown);
    // panelWidth() leaves out the handle, so the widget is wider by that much: with a handle of 4,
    // a panel of 350 takes 354.
    EXPECT_EQ(p.width(), int(c.shown) + kAiChatResizeHandleWidth);
  }
}

TEST_F(ChatPanelTest, DraggingTheHandleLeftWidensLiveAndStoresOnlyOnRelease) {
  seenHint();
  AiChatPanel& p = open();
  AiChatResizeHandle* handle = p.resizeHandle();
  ASSERT_TRUE(handle->isVisible());
  EXPECT_EQ(handle->width(), 4);
  EXPECT_EQ(handle->cursor().shape(), Qt::SplitHCursor);
  // Positions are in the handle's own coordinates, and 2 is the middle of its width of 4.
  const QPoint start(2, 100);
  QTest::mousePress(handle, Qt::LeftButton, {}, start);
  // Built by hand so that it carries the held left button and a matching global position. The
  // handle is on the left edge, so moving 50 to the left adds 50: 350 becomes 400.
  QMouseEvent move(QEvent::MouseMove, QPointF(start - QPoint(50, 0)), handle->mapToGlobal(QPointF(start - QPoint(50, 0))),
                   Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(handle, &move);
  EXPECT_DOUBLE_EQ(p.panelWidth(), 400);
  // Storing waits for the release, so one drag makes one write and not one for every mouse move.
  EXPECT_FALSE(storedWidth().has_value()) << "stored while dragging";
  // Far beyond the right end of the range: the width stops at 600.
  QMouseEvent far(QEvent::MouseMove, QPointF(start - QPoint(500, 0)), handle->mapToGlobal(QPointF(start - QPoint(500, 0))),
                  Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(handle, &far);
  EXPECT_DOUBLE_EQ(p.panelWidth(), 600);
  // Back at 50 to the left of the press, the width is 400 again. It is counted from where the drag
  // began: counting back 450 from the clamped 600 would have given 150, and so 250.
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(start - QPoint(50, 0)),
                      handle->mapToGlobal(QPointF(start - QPoint(50, 0))), Qt::LeftButton, Qt::NoButton, {});
  QApplication::sendEvent(handle, &release);
  EXPECT_DOUBLE_EQ(p.panelWidth(), 400);
  EXPECT_EQ(storedWidth(), 400);
}

TEST_F(ChatPanelTest, AWindowNarrowedBelow600TakesTheNarrowHeaderAndLosesTheHandle) {
  seenHint();
  AiChatPanel& p = open();
  EXPECT_FALSE(p.isNarrow());
  EXPECT_TRUE(p.wideHeader()->isVisible());
  // The limit applies to the window, not to the panel, which at 350 is under 600 in either layout.
  host->resize(560, 700);
  QApplication::processEvents();
  EXPECT_TRUE(p.isNarrow());
  EXPECT_FALSE(p.wideHeader()->isVisible());
  EXPECT_TRUE(p.narrowHeader()->isVisible());
  EXPECT_FALSE(p.resizeHandle()->isVisible());
  EXPECT_EQ(p.menuButton()->toolTip(), QStringLiteral("More options"));
  // Widening the window brings back the wide header's layout and the handle, so the switch has to
  // work both ways on the same panel.
  host->resize(900, 700);
  QApplication::processEvents();
  EXPECT_FALSE(p.isNarrow());
  EXPECT_TRUE(p.resizeHandle()->isVisible());
}

// ---- input ----

TEST_F(ChatPanelTest, EnterSendsTheTrimmedTextAndWhiteSpaceAloneStays) {
  seenHint();
  harness.chat.set(configured());
  AiChatPanel& p = open();
  p.inputField()->setFocus();
  QTest::keyClicks(p.inputField(), QStringLiteral("   "));
  QTest::keyClick(p.inputField(), Qt::Key_Return);
  // Three spaces trim to nothing, so nothing is sent. The field keeps them, as it is cleared only
  // after a message goes out.
  EXPECT_TRUE(harness.recorder.of<SendMessage>().empty());
  EXPECT_EQ(p.inputField()->toPlainText(), QStringLiteral("   "));

  // Replaces the spaces left over from the first part, so the text sent can come from this line
  // alone.
  p.inputField()->setPlainText(QStringLiteral("  hi "));
  QTest::keyClick(p.inputField(), Qt::Key_Return);
  EXPECT_EQ(harness.recorder.fieldOf<SendMessage>(&SendMessage::message), std::vector<std::string>{"hi"});
  EXPECT_TRUE(p.inputField()->toPlainText().isEmpty());

  // Shift+Enter breaks the line and sends nothing; Send sends the two lines.
  QTest::keyClicks(p.inputField(), QStringLiteral("one"));
  QTest::keyClick(p.inputField(), Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClicks(p.inputField(), QStringLiteral("two"));
  // Still the one event from "hi": the shifted Enter went into the text.
  EXPECT_EQ(harness.recorder.of<SendMessage>().size(), 1u);
  EXPECT_EQ(p.inputField()->toPlainText(), QStringLiteral("one\ntwo"));
  // Enter and the button take the same path. Trimming touches the ends of the text, so the line
  // break in the middle gets through.
  p.sendButton()->click();
  EXPECT_EQ(harness.recorder.fieldOf<SendMessage>(&SendMessage::message).back(), "one\ntwo");
  EXPECT_GE(p.sendButton()->width(), 48);
  EXPECT_GE(p.sendButton()->height(), 48);
}

TEST_F(ChatPanelTest, TheFieldAndTheButtonFollowStreamingToolsAndAPendingPlan) {
  seenHint();
  // Opened before any state is set, so each row below reaches a living panel as an update instead
  // of being read when it is built.
  AiChatPanel& p = open();
  AiActionPlan plan;
  plan.id = "p1";
  plan.status = AiActionPlanStatus::pending;
  AiToolCall call;
  call.id = "c1";
  call.name = "update_document_title";
  call.description = "Rename chapter";
  plan.toolCalls = {call};
  struct Case {
    const char* name;
    // A std::function rather than a plain function pointer, because the case with the waiting plan
    // captures the plan from this test.
    std::function<void(AiChatState&)> change;
    const char* hint;
    bool fieldEnabled;
    bool stopShown;
    bool sendEnabled;
    bool ring;
  };
  const Case cases[] = {
      {"idle", [](AiChatState&) {}, "Ask something...", true, false, true, false},
      {"streaming", [](AiChatState& s) { s.isStreaming = true; }, "Waiting for response...", false, true, false, false},
      {"executing tools", [](AiChatState& s) { s.isExecutingTools = true; }, "Executing actions...", false, false,
       false, true},
      {"plan awaiting approval", [&](AiChatState& s) { s.pendingPlan = plan; }, "Review pending actions...", false,
       false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AiChatState state = withMessages(configured(), 1);
    c.change(state);
    harness.chat.set(state);
    EXPECT_EQ(p.inputField()->placeholderText(), QString::fromLatin1(c.hint));
    EXPECT_EQ(p.inputField()->isEnabled(), c.fieldEnabled);
    EXPECT_EQ(p.stopButton()->isVisible(), c.stopShown);
    EXPECT_EQ(p.sendButton()->isVisible(), !c.stopShown);
    // While streaming, the stop button takes the place of Send, so whether the hidden button is
    // enabled is not checked.
    if (!c.stopShown) {
      EXPECT_EQ(p.sendButton()->isEnabled(), c.sendEnabled);
    }
    EXPECT_EQ(p.sendProgress()->isVisible(), c.ring);
  }
  // From a streamed reply straight to a plan that waits, as the chat goes: the
  // field paints its new hint rather than keeping the old words on screen.
  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      // The comparison adds 1 for a paint event and 0 for others. Returning false passes the event
      // on, so the field still paints itself.
      paints += event->type() == QEvent::Paint;
      return false;
    }
  } counter;
  AiChatState streamingReply = withMessages(configured(), 1);
  streamingReply.isStreaming = true;
  harness.chat.set(streamingReply);
  // Lets the painting for the streaming state finish before the counter is installed; otherwise
  // those paints would be counted and the check below would pass without a new one.
  QApplication::processEvents();
  // A text field draws on its viewport, so a filter on the field itself would miss these paint
  // events.
  p.inputField()->viewport()->installEventFilter(&counter);
  AiChatState waiting = withMessages(configured(), 1);
  waiting.pendingPlan = plan;
  // The field is disabled both before and after this update. No change of the enabled state can
  // cause the repaint, so it has to come from the new hint.
  harness.chat.set(waiting);
  QApplication::processEvents();
  EXPECT_EQ(p.inputField()->placeholderText(), QStringLiteral("Review pending actions..."));
  EXPECT_GT(counter.paints, 0);
  // The panel outlives the counter, which goes at the end of this test while the window stays
  // until TearDown.
  p.inputField()->viewport()->removeEventFilter(&counter);

  // While the plan waits, Enter in the field and Send send nothing.
  p.inputField()->setPlainText(QStringLiteral("more"));
  // The text was set by code because a disabled field takes no typing. click() does nothing on a
  // disabled button, so the words stay unsent even with text in the field.
  p.sendButton()->click();
  EXPECT_TRUE(harness.recorder.of<SendMessage>().empty());

  AiChatState streaming = withMessages(configured(), 1);
  streaming.isStreaming = true;
  harness.chat.set(streaming);
  EXPECT_EQ(p.stopButton()->toolTip(), QStringLiteral("Stop generating"));
  EXPECT_GE(p.stopButton()->width(), 48);
  p.stopButton()->click();
  EXPECT_EQ(harness.recorder.of<CancelStream>().size(), 1u);
}

TEST_F(ChatPanelTest, TheErrorBannerShowsWhileTheStateHoldsAnError) {
  seenHint();
  AiChatPanel& p = open();
  EXPECT_FALSE(p.errorBanner()->isVisible());
  AiChatState state = configured();
  state.error = "No AI provider configured. Go to Settings to set up AI.";
  // The check follows at once, without an event pass: the panel reacts within set() itself.
  harness.chat.set(state);
  EXPECT_TRUE(p.errorBanner()->isVisible());
  EXPECT_EQ(p.errorLabel()->text(), QStringLiteral("No AI provider configured. Go to Settings to set up AI."));
  // The state decides in both directions. The banner has no life of its own and goes as soon as
  // the optional is empty.
  state.error.reset();
  harness.chat.set(state);
  EXPECT_FALSE(p.errorBanner()->isVisible());
}

// ---- header ----

TEST_F(ChatPanelTest, ClearChatIsDisabledOnAnEmptyChatAndClearsWithoutAsking) {
  seenHint();
  harness.chat.set(configured());
  AiChatPanel& p = open();
  EXPECT_FALSE(p.clearButton()->isEnabled());
  harness.chat.set(withMessages(configured(), 2));
  ASSERT_TRUE(p.clearButton()->isEnabled());
  p.clearButton()->click();
  EXPECT_EQ(harness.recorder.of<ClearHistory>().size(), 1u);
  // openOver returns the modal layer over the panel; null means that the history was cleared
  // without a question in between.
  EXPECT_EQ(ModalLayer::openOver(&p), nullptr) << "a question was asked";

  // The narrow menu's entry follows the same rule.
  host->resize(560, 700);
  QApplication::processEvents();
  // Set before the menu is built, since the entries take their text and enabled state from the
  // chat at that moment.
  harness.chat.set(configured());
  // The caller owns the menu, so each build goes into a unique_ptr and is gone before the next.
  std::unique_ptr<QMenu> menu(p.buildMoreMenu());
  QAction* clear = nullptr;
  for (QAction* action : menu->actions()) {
    if (action->text() == QStringLiteral("Clear chat")) clear = action;
  }
  ASSERT_NE(clear, nullptr);
  EXPECT_FALSE(clear->isEnabled());
}

TEST_F(ChatPanelTest, TheProviderLineOpensThePickerOnlyWhenModelsAreKnown) {
  seenHint();
  harness.chat.set(configured());
  AiChatPanel& p = open();
  EXPECT_EQ(p.providerLabel()->text(), QStringLiteral("OpenAI / gpt-4o"));
  // configured() lists no models, so there is nothing to choose from: no arrow, and a click on the
  // line opens nothing.
  EXPECT_FALSE(p.providerArrow()->isVisible());
  QTest::mouseClick(p.providerLine(), Qt::LeftButton);
  EXPECT_EQ(p.modelPicker(), nullptr);

  host->resize(560, 700);
  QApplication::processEvents();
  {
    std::unique_ptr<QMenu> menu(p.buildMoreMenu());
    QStringList entries;
    for (QAction* action : menu->actions()) entries << action->text();
    EXPECT_EQ(entries, (QStringList{"Context & instructions", "AI Settings", "Clear chat"}));
  }
  AiChatState state = configured();
  // With a list known, the menu gains an entry between the instructions and the settings, titled
  // with the current model.
  state.availableModels = {"gpt-4o", "gpt-4o-mini"};
  harness.chat.set(state);
  {
    std::unique_ptr<QMenu> menu(p.buildMoreMenu());
    QStringList entries;
    for (QAction* action : menu->actions()) entries << action->text();
    EXPECT_EQ(entries, (QStringList{"Context & instructions", "gpt-4o", "AI Settings", "Clear chat"}));
  }
  // Without a current model there is no name for that entry, so it falls back to "Switch model" at
  // the same second place.
  state.modelName.reset();
  harness.chat.set(state);
  {
    std::unique_ptr<QMenu> menu(p.buildMoreMenu());
    EXPECT_EQ(menu->actions().at(1)->text(), QStringLiteral("Switch model"));
  }
  // The line and its arrow sit in the wide header, so the window has to be wide again, and the
  // events processed, before they can be seen and clicked.
  host->resize(1000, 700);
  state.modelName = "gpt-4o";
  harness.chat.set(state);
  QApplication::processEvents();
  EXPECT_TRUE(p.providerArrow()->isVisible());
  QTest::mouseClick(p.providerLine(), Qt::LeftButton);
  ASSERT_NE(p.modelPicker(), nullptr);
  // Gives the sheet an event pass to be put in place before its content is looked up.
  QApplication::processEvents();
  QWidget* sheet = p.modelPicker()->content();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(p.modelPicker()->placement(), ModalLayer::Placement::bottom);
  QList<QPushButton*> rows = sheet->findChildren<QPushButton*>(QStringLiteral("aiModelRow"));
  ASSERT_EQ(rows.size(), 2);
  // The current model is the checked row, and the rows keep the order of availableModels, so
  // rows[1] is "gpt-4o-mini".
  EXPECT_TRUE(rows[0]->isChecked());
  EXPECT_FALSE(rows[1]->isChecked());
  rows[1]->click();
  EXPECT_EQ(harness.recorder.fieldOf<SwitchModel>(&SwitchModel::model), std::vector<std::string>{"gpt-4o-mini"});
  QApplication::processEvents();
  // Either answer counts as closed: the pointer may already be empty, or the layer may still exist
  // while it finishes.
  EXPECT_TRUE(p.modelPicker() == nullptr || p.modelPicker()->isFinished());
}

TEST_F(ChatPanelTest, TheModeChipFollowsTheModeAndTogglesIt) {
  seenHint();
  harness.chat.set(configured());
  AiChatPanel& p = open();
  EXPECT_EQ(p.modeChip()->text(), QStringLiteral("Chat"));
  EXPECT_EQ(p.modeChip()->iconName(), QStringLiteral("chat_bubble_outline"));
  EXPECT_EQ(p.modeChip()->toolTip(), QStringLiteral("Chat mode: AI is read-only"));
  AiChatState agent = configured();
  agent.toolUseEnabled = true;
  harness.chat.set(agent);
  EXPECT_EQ(p.modeChip()->text(), QStringLiteral("Agent"));
  // The wrench.
  EXPECT_EQ(p.modeChip()->iconName(), QStringLiteral("build"));
  EXPECT_EQ(p.modeChip()->toolTip(), QStringLiteral("Agent mode: AI can read and modify your project"));
  // The click sends a request and does not itself switch the mode. The chip changes when a state
  // with the other mode arrives, as the next set() shows.
  p.modeChip()->click();
  EXPECT_EQ(harness.recorder.of<ToggleToolUse>().size(), 1u);
  harness.chat.set(configured());
  EXPECT_EQ(p.modeChip()->iconName(), QStringLiteral("chat_bubble_outline"));
}

// In a look whose tertiary container is as dark as its text, "Agent" was drawn in the text colour on it.
TEST_F(ChatPanelTest, TheAgentChipsLabelStandsOutFromItsFillInEveryLook) {
  seenHint();
  for (AppThemeMode mode : {AppThemeMode::light, AppThemeMode::dark, AppThemeMode::sepia, AppThemeMode::highContrast,
                            AppThemeMode::softHighContrast, AppThemeMode::einkLight, AppThemeMode::einkDark}) {
    SCOPED_TRACE(toString(mode).toStdString());
    const ThemeData theme = AppTheme::getTheme(mode);
    // Applied before open(), so the chip is built and drawn in the look being tested.
    applyTheme(*qApp, theme);
    AiChatState agent = configured();
    agent.toolUseEnabled = true;
    harness.chat.set(agent);
    // Each round opens a new window and deletes the one before, so no colours are carried from
    // look to look.
    AiChatPanel& p = open();
    QWidget* chip = p.modeChip();
    const QImage image = chip->grab().toImage();
    const QColor fill = theme.colorScheme.tertiaryContainer;
    // Ink: pixels far from the fill, inside the chip's rounded edge.
    int ink = 0;
    // Leaves out 6 pixels at the top and bottom and 10 at the sides, where what lies behind the
    // rounded corners could be taken for ink.
    for (int y = 6; y < image.height() - 6; ++y) {
      for (int x = 10; x < image.width() - 10; ++x) {
        const QColor c = image.pixelColor(x, y);
        // The sum of the differences in red, green and blue, from 0 for the fill itself up to 765
        // for black against white. Above 200, faint edge pixels do not count, and a label drawn in
        // nearly the colour of the fill gives none.
        const int distance = std::abs(c.red() - fill.red()) + std::abs(c.green() - fill.green()) +
                             std::abs(c.blue() - fill.blue());
        if (distance > 200) ++ink;
      }
    }
    // More than 40 such pixels have to be found, so a few stray ones cannot stand in for a
    // readable label.
    EXPECT_GT(ink, 40);
  }
  applyTheme(*qApp, AppTheme::lightTheme());
}

TEST_F(ChatPanelTest, AiSettingsChecksTheConfigurationOnlyIfThePanelIsStillThere) {
  seenHint();
  AiChatPanel& p = open();
  p.settingsButton()->click();
  ASSERT_EQ(harness.settingsPushes.size(), 1u);
  // The harness keeps the callback the panel handed over with the settings page. Calling it plays
  // the return from that page, after which the panel checks the configuration and loads the models
  // again.
  harness.settingsPushes[0]();
  EXPECT_EQ(harness.recorder.of<CheckConfiguration>().size(), 1u);
  EXPECT_EQ(harness.recorder.of<LoadAvailableModels>().size(), 1u);

  p.settingsButton()->click();
  delete host;
  // Reset because TearDown deletes the window too.
  host = nullptr;
  // The callback outlives the panel, as when the chat is closed while the settings are open. It
  // has to notice this and do nothing, so the count stays at 1.
  harness.settingsPushes[1]();
  EXPECT_EQ(harness.recorder.of<CheckConfiguration>().size(), 1u);
}

TEST_F(ChatPanelTest, CloseCallsTheHostAndIsDisabledWithoutOne) {
  seenHint();
  AiChatPanel& p = open();
  p.closeButton()->click();
  EXPECT_EQ(closes, 1);
  // The empty callback leaves the button with nothing to call, so it is disabled. This panel has
  // no parent and goes at the end of the test, before the harness.
  AiChatPanel bare(harness.sources(), nullptr, {});
  EXPECT_FALSE(bare.closeButton()->isEnabled());
}

TEST_F(ChatPanelTest, ContextOptionsOpensTheSectionWithTheStatesInstructions) {
  seenHint();
  AiChatState state = configured();
  state.customInstructions = "Keep it short.";
  harness.chat.set(state);
  AiChatPanel& p = open();
  EXPECT_FALSE(p.contextSection()->isVisible());
  // Stands for text that has drifted from the state while the section was closed. Opening has to
  // load the state's text over it.
  p.instructions()->setInstructionsText(QStringLiteral("stale"));
  p.contextButton()->click();
  EXPECT_TRUE(p.contextSection()->isVisible());
  EXPECT_EQ(p.instructions()->instructionsText(), QStringLiteral("Keep it short."));
  p.contextButton()->click();
  EXPECT_FALSE(p.contextSection()->isVisible());
}

TEST_F(ChatPanelTest, TheInstructionsFollowTheStateUnlessTheyAlreadyHoldIt) {
  seenHint();
  harness.chat.set(configured());
  AiChatPanel& p = open();
  p.contextButton()->click();
  struct Case {
    const char* name;
    const char* typed;
    const char* state;
    const char* shown;
  };
  // The text is replaced unless it already contains what the state holds. "Be terse. And kind."
  // contains "Be terse.", so it stays: a state that arrives late must not wipe out words typed
  // since.
  for (const Case& c : {Case{"replaced", "old", "Be terse.", "Be terse."},
                        Case{"already contained", "Be terse. And kind.", "Be terse.", "Be terse. And kind."},
                        Case{"empty state value", "mine", "", "mine"}}) {
    SCOPED_TRACE(c.name);
    p.instructions()->setInstructionsText(QString::fromLatin1(c.typed));
    AiChatState state = configured();
    state.customInstructions = c.state;
    // Gives each state a message of its own. The first two cases carry the same instructions, and
    // without this difference the second state would equal the first.
    state.messages = {message(ChatRole::user, c.name)};
    harness.chat.set(state);
    EXPECT_EQ(p.instructions()->instructionsText(), QString::fromLatin1(c.shown));
  }
}

TEST_F(ChatPanelTest, ClosingDropsAnInstructionsEditStillWaiting) {
  seenHint();
  harness.chat.set(configured());
  AiChatPanel& p = open();
  p.contextButton()->click();
  p.instructions()->field()->setFocus();
  // Typed through the field so that the edit starts its delay, which setting the text by code need
  // not do.
  QTest::keyClicks(p.instructions()->field(), QStringLiteral("Be brief"));
  delete host;
  host = nullptr;
  // Moves the fake clock 2000 ms on after the panel is gone. The fixture holds the clock, so a
  // timer left behind would fire here and record an update.
  clock->advance(2000);
  EXPECT_TRUE(harness.recorder.of<UpdateCustomInstructions>().empty());
}

// ---- notices ----

TEST_F(ChatPanelTest, TheNinetyPercentWarningShowsOncePerRise) {
  seenHint();
  AiChatPanel& p = open();
  (void)p;
  // Counts the visible bars alone, since a dismissed one can remain a child of the window for a
  // while.
  const auto warnings = [this] {
    int n = 0;
    for (auto* bar : host->findChildren<AppSnackBar*>()) {
      if (bar->isVisible() && bar->text().startsWith(QStringLiteral("You've used 90%"))) ++n;
    }
    return n;
  };
  // 910000 of 1000000 is 91 percent, and the last flag is what announces the warning.
  AiBudgetState rising{910000, 1000000, true, true};
  harness.budget.set(rising);
  QApplication::processEvents();
  ASSERT_EQ(warnings(), 1);
  for (auto* bar : host->findChildren<AppSnackBar*>()) {
    EXPECT_EQ(bar->text(), budgetWarningText(rising));
    EXPECT_EQ(bar->level(), SnackBarLevel::warning);
    EXPECT_TRUE(bar->text().endsWith(QStringLiteral(".")));
    // Dismissing inside the loop is fine because findChildren returned a list of its own. The bar
    // has to go, or the count of zero below could not tell an old warning from a new one.
    bar->dismiss();
  }
  QApplication::processEvents();
  // At 95 percent the flag is still up, so nothing has risen; at 96 percent it is down. Neither
  // update may bring the notice back.
  harness.budget.set(AiBudgetState{950000, 1000000, true, true});
  harness.budget.set(AiBudgetState{960000, 1000000, true, false});
  QApplication::processEvents();
  EXPECT_EQ(warnings(), 0) << "a later update showed the warning again";
}

TEST_F(ChatPanelTest, TheFallbackDialogOpensOncePerRiseAndItsButtonsAnswer) {
  seenHint();
  AiChatPanel& p = open();
  // Looks for a visible dialog, because a closed one may still be found among the window's
  // children.
  const auto dialog = [this]() -> QDialog* {
    for (auto* d : host->findChildren<QDialog*>(QStringLiteral("aiBudgetFallbackDialog"))) {
      if (d->isVisible()) return d;
    }
    return nullptr;
  };
  const auto button = [](QDialog* d, const QString& text) -> QPushButton* {
    for (auto* b : d->findChildren<QPushButton*>()) {
      if (b->text() == text) return b;
    }
    return nullptr;
  };
  AiChatState pending = configured();
  // The dialog answers the change of this flag from off to on, not each state in which it is on.
  pending.budgetFallbackPending = true;
  harness.chat.set(pending);
  QApplication::processEvents();
  QDialog* first = dialog();
  ASSERT_NE(first, nullptr);
  QStringList texts;
  for (auto* label : first->findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("AI budget used up")));
  EXPECT_TRUE(texts.join('|').contains(QStringLiteral(
      "Your included monthly AI budget is used up.\n\nYou have a personal API key configured. Continue using AI with "
      "your own key?\n\nYour budget resets ")));
  // Neither a press beside it nor Escape closes it.
  QTest::mouseClick(ModalLayer::openOver(&p), Qt::LeftButton, {}, QPoint(2, 2));
  // A QDialog closes on Escape by default, so the dialog has to refuse the key itself. Comparing
  // with the first pointer also rules out one that closed and opened again.
  QTest::keyClick(first, Qt::Key_Escape);
  QApplication::processEvents();
  ASSERT_EQ(dialog(), first);
  // A later state still pending opens no second one.
  pending.messages = {message(ChatRole::user, "hi")};
  harness.chat.set(pending);
  QApplication::processEvents();
  // Counts hidden dialogs too, so a second one created but not shown would fail as well.
  EXPECT_EQ(host->findChildren<QDialog*>(QStringLiteral("aiBudgetFallbackDialog")).size(), 1);
  button(first, QStringLiteral("Continue with my key"))->click();
  QApplication::processEvents();
  EXPECT_EQ(harness.recorder.of<BudgetFallbackApproved>().size(), 1u);
  EXPECT_EQ(dialog(), nullptr);

  // Off and on again makes a second rise. No events run in between, so the panel has to see each
  // set() as it happens; looking at the latest state later would miss the change.
  pending.budgetFallbackPending = false;
  harness.chat.set(pending);
  pending.budgetFallbackPending = true;
  harness.chat.set(pending);
  QApplication::processEvents();
  QDialog* second = dialog();
  ASSERT_NE(second, nullptr);
  button(second, QStringLiteral("Stop for now"))->click();
  QApplication::processEvents();
  EXPECT_EQ(harness.recorder.of<BudgetFallbackDeclined>().size(), 1u);
  // Still the one approval from the first dialog: declining sends its own event and nothing else.
  EXPECT_EQ(harness.recorder.of<BudgetFallbackApproved>().size(), 1u);

  // A panel that goes takes its question with it: nothing can answer for a chat that may be gone.
  pending.budgetFallbackPending = false;
  harness.chat.set(pending);
  pending.budgetFallbackPending = true;
  harness.chat.set(pending);
  QApplication::processEvents();
  ASSERT_NE(dialog(), nullptr);
  // Deletes the panel and leaves the window, in which dialog() keeps searching, so the question
  // can have gone only because the panel did.
  delete panel;
  panel = nullptr;
  QApplication::processEvents();
  EXPECT_EQ(dialog(), nullptr);
  // One approval and one refusal. The third question went without an answer, and closing it may
  // not be taken for either.
  EXPECT_EQ(harness.recorder.events.size(), 2u);
}

TEST_F(ChatPanelTest, TheBudgetLabelShowsForTheHostedProviderColouredByUse) {
  seenHint();
  AiChatState hosted = configured();
  hosted.appAiAvailable = true;
  harness.chat.set(hosted);
  AiChatPanel& p = open();
  // The hosted provider alone is not enough; the label waits for the first budget, since until
  // then there is no amount to show.
  EXPECT_FALSE(p.budgetLabel()->isVisible()) << "shown before figures arrived";
  const ColorScheme& c = AppTheme::lightTheme().colorScheme;
  struct Case {
    std::int64_t used;
    QColor colour;
  };
  // One case for each colour: a tenth used is primary, exactly half already takes the middle
  // colour, and exactly nine tenths already takes the error colour.
  for (const Case& k : {Case{100000, c.primary}, Case{500000, tertiaryOrSecondary(c)}, Case{900000, c.error}}) {
    SCOPED_TRACE(k.used);
    harness.budget.set(AiBudgetState{k.used, 1000000, true, false});
    EXPECT_TRUE(p.budgetLabel()->isVisible());
    // The expected text comes from an equal state, so this checks that the panel shows
    // remainingLabel(), not how that is worded.
    EXPECT_EQ(p.budgetLabel()->text(), AiBudgetState({k.used, 1000000, true, false}).remainingLabel());
    EXPECT_EQ(p.budgetLabel()->palette().color(QPalette::WindowText), k.colour);
  }
}

// ---- first use ----

TEST_F(ChatPanelTest, TheFirstPanelOpensTheContextAndTipsOnceAndTheSecondDoesNot) {
  // seenHint() is left out on purpose, so the preferences look like those of a first start.
  harness.chat.set(configured());
  AiChatPanel& first = open();
  QApplication::processEvents();
  EXPECT_TRUE(first.isContextOpen());
  EXPECT_TRUE(auth::visibleSnackBars(*host).contains(QStringLiteral("Tip: Configure context sources and Agent mode here.")));
  // Written by showing the tip, without waiting for it to be dismissed. The second panel reads the
  // same preferences and so stays quiet.
  EXPECT_EQ(preferences->getBool(kAiContextHintSeenKey).value(), true);

  AiChatPanel& second = open();
  QApplication::processEvents();
  EXPECT_FALSE(second.isContextOpen());
  EXPECT_TRUE(auth::visibleSnackBars(*host).isEmpty());
}

TEST_F(ChatPanelTest, TheFirstPanelOnANarrowWindowTipsTheMenuAndKeepsTheContextClosed) {
  harness.chat.set(configured());
  // Narrow from the start, where the context button gives way to the menu, so the tip points to
  // the menu and the section stays shut.
  AiChatPanel& p = open(560);
  QApplication::processEvents();
  EXPECT_TRUE(p.isNarrow());
  EXPECT_FALSE(p.isContextOpen());
  EXPECT_TRUE(auth::visibleSnackBars(*host).contains(QStringLiteral("Tip: Click ⋮ to configure context and Agent mode.")));
}

// ---- scrolling ----

TEST_F(ChatPanelTest, ANewMessageScrollsToTheEndAndAStreamedChunkDoesNot) {
  seenHint();
  harness.chat.set(withMessages(configured(), 12));
  AiChatPanel& p = open();
  QScrollBar* bar = p.conversation()->scrollArea()->verticalScrollBar();
  // Jumps to the end of the animation rather than waiting for it, so the opening scroll is over
  // before the test starts its own.
  p.scrollAnimation()->setCurrentTime(kAiChatScrollMs);
  QApplication::processEvents();
  // The list has to overflow. With a maximum of 0 the later comparisons of value and maximum would
  // hold without any scrolling.
  ASSERT_GT(bar->maximum(), 0);
  EXPECT_EQ(p.scrollAnimation()->duration(), 300);
  EXPECT_EQ(p.scrollAnimation()->easingCurve().type(), QEasingCurve::OutCubic);

  AiChatState streaming = withMessages(configured(), 13);
  streaming.isStreaming = true;
  harness.chat.set(streaming);
  // The layout has to include the new message before the animation is run to its end, so that the
  // position is compared with the final maximum.
  QApplication::processEvents();
  p.scrollAnimation()->setCurrentTime(kAiChatScrollMs);
  EXPECT_EQ(bar->value(), bar->maximum());

  // Plays a reader who has scrolled back up. Chunks that pulled the list down would make the
  // earlier messages impossible to read during a reply.
  bar->setValue(0);
  for (const char* chunk : {"Once", "Once upon", "Once upon a time"}) {
    // Only the buffer grows while the number of messages stays at 13, which is how the panel can
    // tell a chunk from a new message.
    streaming.streamBuffer = chunk;
    harness.chat.set(streaming);
    QApplication::processEvents();
  }
  EXPECT_NE(p.scrollAnimation()->state(), QAbstractAnimation::Running);
  EXPECT_EQ(bar->value(), 0) << "a chunk scrolled the list";

  // The finished reply arrives as the 14th message with streaming off, so the list scrolls again
  // even though the reader was at the top.
  AiChatState done = withMessages(configured(), 14);
  harness.chat.set(done);
  QApplication::processEvents();
  // Checked before the jump: moving a stopped animation to its end could also place the list at
  // the bottom and hide that no scroll was started.
  ASSERT_EQ(p.scrollAnimation()->state(), QAbstractAnimation::Running);
  p.scrollAnimation()->setCurrentTime(kAiChatScrollMs);
  EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(ChatPanelTest, AQuickActionSendsItsPromptAndScrolls) {
  seenHint();
  harness.chat.set(withMessages(configured(), 12));
  AiChatPanel& p = open();
  p.scrollAnimation()->setCurrentTime(kAiChatScrollMs);
  QScrollBar* bar = p.conversation()->scrollArea()->verticalScrollBar();
  bar->setValue(0);
  // The recorder takes the event and the state gets no new message, so the scroll seen below comes
  // from sending the prompt and not from a longer conversation.
  p.quickActions()->chips().front()->click();
  QApplication::processEvents();
  EXPECT_EQ(harness.recorder.of<SendMessage>().size(), 1u);
  EXPECT_EQ(p.scrollAnimation()->state(), QAbstractAnimation::Running);
}

// ---- pictures ----

TEST_F(ChatPanelTest, PicturesOfThePanel) {
  seenHint();
  // Three messages and one known model, so the picture includes bubbles from both sides and the
  // arrow beside the provider.
  AiChatState state = withMessages(configured(), 3);
  state.availableModels = {"gpt-4o"};
  harness.chat.set(state);
  AiChatPanel& p = open();
  host->resize(1000, 640);
  testing::saveShot(p, QStringLiteral("ai-chat-panel-light.png"));
  p.setContextOpen(true);
  testing::saveShot(p, QStringLiteral("ai-chat-panel-context-light.png"));
  // Below 600, with the context section still open from the step before, so the last picture shows
  // the narrow header together with that section.
  host->resize(560, 640);
  QApplication::processEvents();
  testing::saveShot(p, QStringLiteral("ai-chat-panel-narrow-light.png"));
}

// The hosted budget used up while a personal key is stored: the question over the panel, in both looks.
TEST_F(ChatPanelTest, PicturesOfTheBudgetFallbackQuestion) {
  seenHint();
  for (const auto& [look, theme] : {std::pair{"light", AppTheme::lightTheme()}, std::pair{"dark", AppTheme::darkTheme()}}) {
    SCOPED_TRACE(look);
    applyTheme(*qApp, theme);
    AiChatState state = withMessages(configured(), 2);
    harness.chat.set(state);
    // Opened while no question is pending; raising the flag afterwards gives the panel the change
    // it reacts to.
    open();
    host->resize(1000, 640);
    state.budgetFallbackPending = true;
    harness.chat.set(state);
    QApplication::processEvents();
    QDialog* question = nullptr;
    for (auto* d : host->findChildren<QDialog*>(QStringLiteral("aiBudgetFallbackDialog"))) {
      if (d->isVisible()) question = d;
    }
    ASSERT_NE(question, nullptr);
    // Takes the whole window, because the question lies over it and a picture of the panel alone
    // could cut it off.
    testing::saveShot(*host, QStringLiteral("ai-budget-fallback-%1.png").arg(QLatin1String(look)));
    // Closes the question together with its panel, so the next look starts without the old dialog.
    delete panel;
    panel = nullptr;
    QApplication::processEvents();
  }
  // Puts the light look back for whatever runs next in this process. A failed assertion above
  // would skip this line, and then the next SetUp does it.
  applyTheme(*qApp, AppTheme::lightTheme());
}

}  // namespace
}  // namespace tellwick::ai::chat_panel_test
