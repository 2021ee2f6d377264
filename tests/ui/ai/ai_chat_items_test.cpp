// The conversation's items: message bubbles, the streaming dots, tool-call
// cards and the plan card, driven through their own controls, with the
// events recorded in place of the chat's state holder.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVariantAnimation>

#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "features/ai/presentation/widgets/ai_action_plan_card.h"
#include "features/ai/presentation/widgets/chat_message_bubble.h"
#include "features/ai/presentation/widgets/tool_call_card.h"
#include "core/widgets/elided_label.h"
#include "platform/fonts/font_registry.h"
#include "ui/ai/ai_chat_test_support.h"

namespace tellwick::ai::chat_items_test {
namespace {

using testing::EventRecorder;

// Builds a call that is pending with no arguments unless told otherwise, the state in which a card
// draws a checkbox and no arguments line. The description is derived from the id, so call("c1") is
// titled "Rename c1", and the same id comes back in the approval events.
AiToolCall call(const std::string& id, AiToolCallStatus status = AiToolCallStatus::pending, Json arguments = Json::object()) {
  AiToolCall c;
  c.id = id;
  c.name = "update_document_title";
  c.description = "Rename " + id;
  c.arguments = std::move(arguments);
  c.status = status;
  return c;
}

// Keeps the calls in the order given, which lets tests index toolCallCards() by position. The
// plan's status is set apart from the statuses of its calls and nothing here brings them into
// line, so a test of a running plan has to set both.
AiActionPlan plan(const std::string& id, std::vector<AiToolCall> calls,
                  AiActionPlanStatus status = AiActionPlanStatus::pending) {
  AiActionPlan p;
  p.id = id;
  p.description = "Rename two chapters";
  p.toolCalls = std::move(calls);
  p.status = status;
  return p;
}

class ChatItemsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Being static, the registry is built by the first test that runs and stays until the process
    // ends, so later tests reuse the loaded fonts.
    static fonts::FontRegistry registry(fonts::defaultFontsDir());
    // Applied anew for each test, so a theme left behind by an earlier one cannot change the sizes
    // and colours measured here.
    applyTheme(*qApp, AppTheme::lightTheme());
  }
};

// ---- bubbles ----

TEST_F(ChatItemsTest, AStreamingBubbleShowsDotsFromTheFirstMomentUntilStreamingEnds) {
  // Empty content with the streaming flag on is the state before the first chunk. The label is
  // passed from the start, yet it has to stay hidden until streaming ends.
  ChatMessageBubble bubble(ChatRole::assistant, QString(), true, std::nullopt, QStringLiteral("Gemini Flash"));
  bubble.resize(360, 120);
  // isVisible() is true for a child only once its window is shown, so without this call the
  // indicator check would fail and the hidden label would prove nothing.
  bubble.show();
  EXPECT_EQ(bubble.shownText(), QStringLiteral("..."));
  EXPECT_TRUE(bubble.indicator()->isVisible());
  EXPECT_FALSE(bubble.viaLabel()->isVisible()) << "no provider line while the reply still arrives";

  bubble.setContent(QStringLiteral("Once upon"));
  EXPECT_EQ(bubble.shownText(), QStringLiteral("Once upon"));
  EXPECT_TRUE(bubble.indicator()->isVisible()) << "the dots stay under the text";

  // Ending the stream swaps the two lines at once: the dots go and the provider line appears, with
  // no new content needed.
  bubble.setStreaming(false);
  EXPECT_FALSE(bubble.indicator()->isVisible());
  EXPECT_TRUE(bubble.viaLabel()->isVisible());
  EXPECT_EQ(bubble.viaLabel()->text(), QStringLiteral("via Gemini Flash"));
}

TEST_F(ChatItemsTest, AStreamedBubbleIsAsWideAsOneMadeWithItsWholeText) {
  // One bubble lives through the whole loop and takes each text through setContent, so a width
  // remembered from an earlier text would show up as a difference.
  ChatMessageBubble streamed(ChatRole::assistant, QString(), true, std::nullopt, QStringLiteral("Gemini Flash"));
  streamed.show();
  // Chunks that lengthen the last line, open a wider line and a shorter one,
  // then a text that is no longer the earlier one plus more.
  const QString texts[] = {QStringLiteral("Once"), QStringLiteral("Once upon a time"),
                           QStringLiteral("Once upon a time\nthere was a lighthouse keeper who kept"),
                           QStringLiteral("Once upon a time\nthere was a lighthouse keeper who kept\nlamps"),
                           QStringLiteral("Short")};
  // The texts run from growing to shrinking on purpose. A shortcut that measures just the added
  // part passes while text is appended, but "Short" shares no beginning with the text before it
  // and needs a full measurement.
  for (const QString& text : texts) {
    SCOPED_TRACE(text.toStdString());
    streamed.setContent(text);
    // Made with streaming on as well, so both bubbles carry the dots and any difference in width
    // comes from the way the text arrived.
    ChatMessageBubble whole(ChatRole::assistant, text, true, std::nullopt, QStringLiteral("Gemini Flash"));
    whole.show();
    QApplication::processEvents();
    EXPECT_EQ(streamed.sizeHint().width(), whole.sizeHint().width());
  }
}

// A long address streaming in wraps the same as when it arrives whole, and its
// selection copies without the breaks the wrapping placed in it.
TEST_F(ChatItemsTest, AStreamedAddressWrapsAsOneMadeWholeAndCopiesWhole) {
  // The 200 letters hold no space or punctuation, so at a width of 300 the address has to be
  // broken somewhere inside.
  const QString address = QStringLiteral("https://example.test/") + QString(200, u'z');
  ChatMessageBubble streamed(ChatRole::assistant, QString(), true, std::nullopt, std::nullopt);
  streamed.resize(300, 400);
  streamed.show();
  // The steps take the address from its bare beginning, through a part cut at 60 characters, to
  // its full length, and finally to a word after it. Each can change where the breaks belong in
  // text that is already on screen.
  for (const QString& text : {QStringLiteral("See https"), QStringLiteral("See ") + address.left(60),
                              QStringLiteral("See ") + address, QStringLiteral("See ") + address + QStringLiteral(" ok")}) {
    SCOPED_TRACE(text.toStdString());
    streamed.setContent(text);
    ChatMessageBubble whole(ChatRole::assistant, text, true, std::nullopt, std::nullopt);
    // The same 300 by 400 as the streamed bubble, so that both wrap against the same width before
    // their label texts are compared.
    whole.resize(300, 400);
    whole.show();
    QApplication::processEvents();
    // The label's text includes the break places and shownText() does not. The first check
    // compares where the breaks fell; the second shows that the message itself came through
    // unchanged.
    EXPECT_EQ(streamed.contentLabel()->text(), whole.contentLabel()->text());
    EXPECT_EQ(streamed.shownText(), text);
  }
  QLabel* label = streamed.contentLabel();
  // Guards the rest of the test: if no breaks had been inserted, copying would return the plain
  // address even without code to remove them.
  EXPECT_GT(label->text().size(), streamed.shownText().size()) << "the address got places to break";
  // Selects exactly the address with its breaks: "See " takes 4 characters at the front and " ok"
  // takes 3 at the back, so the length is the whole text less 7.
  label->setSelection(4, static_cast<int>(label->text().size()) - 7);
  // Emptied first, so that text left from an earlier copy cannot pass for the result if the key
  // sequence does nothing.
  QGuiApplication::clipboard()->clear();
  QTest::keySequence(label, QKeySequence::Copy);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), address);
}

TEST_F(ChatItemsTest, AnEmptyFinishedMessageShowsNoPlaceholder) {
  // Same empty text as a fresh streaming bubble but with the flag off. The three dots stand for a
  // reply on its way, so a finished message without text has to stay empty.
  ChatMessageBubble bubble(ChatRole::assistant, QString(), false, std::nullopt, std::nullopt);
  EXPECT_EQ(bubble.shownText(), QString());
}

TEST_F(ChatItemsTest, OnlyAMessageOfTheAssistantWithALabelSaysWhoWroteIt) {
  struct Case {
    const char* name;
    ChatRole role;
    std::optional<std::string> label;
    std::optional<QString> via;
  };
  // The label alone is not enough: a user's message that carries one still gets no line. Role and
  // label both have to fit.
  const Case cases[] = {
      {"user with a label", ChatRole::user, "OpenAI", std::nullopt},
      {"assistant without a label", ChatRole::assistant, std::nullopt, std::nullopt},
      {"assistant with a label", ChatRole::assistant, "OpenAI", QStringLiteral("via OpenAI")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChatMessage message;
    message.role = c.role;
    message.content = "Hello";
    message.providerLabel = c.label;
    ChatMessageBubble bubble(message);
    // A bubble made from a finished message has no label object at all when there is nothing to
    // say, unlike a streaming one, which holds a hidden label. The assertion stops the test before
    // the pointer is used below.
    ASSERT_EQ(bubble.viaLabel() != nullptr, c.via.has_value());
    if (c.via) {
      EXPECT_EQ(bubble.viaLabel()->text(), *c.via);
      EXPECT_TRUE(bubble.viaLabel()->alignment().testFlag(Qt::AlignRight));
    }
  }
}

TEST_F(ChatItemsTest, TheContentIsSelectablePlainTextAndTheAvatarSitsOnTheWritersSide) {
  // Tool results are left out of these roles because they are built without an avatar or a bubble,
  // and the geometry calls below would go through null pointers.
  for (ChatRole role : {ChatRole::user, ChatRole::assistant, ChatRole::system}) {
    SCOPED_TRACE(std::string(chatRoleName(role)));
    ChatMessage message;
    message.role = role;
    // A QLabel left to detect its format would take this for rich text and swallow the tags. Plain
    // text keeps what was written, markup included.
    message.content = "<b>not bold</b>";
    ChatMessageBubble bubble(message);
    bubble.resize(400, 80);
    bubble.show();
    // The positions below are meaningful only after the layout has run at the width of 400.
    QApplication::processEvents();
    EXPECT_EQ(bubble.contentLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(bubble.contentLabel()->text(), QStringLiteral("<b>not bold</b>"));
    EXPECT_TRUE(bubble.contentLabel()->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    EXPECT_TRUE(bubble.contentLabel()->textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard));
    const QRect avatar = bubble.avatar()->geometry();
    const QRect box = bubble.bubble()->geometry();
    if (role == ChatRole::user) {
      EXPECT_GT(avatar.left(), box.right()) << "the avatar follows the user's bubble";
      // 400 / 2 is the middle of the row. A short text starting beyond 200 shows that the bubble
      // was pushed to the right, not merely placed before the avatar.
      EXPECT_GT(box.left(), 400 / 2) << "the row is aligned to the right";
    } else {
      EXPECT_LT(avatar.right(), box.left()) << "the avatar comes first";
      // The limit is 250, half the row plus 50 to spare. A bubble stretched over the row would end
      // near 400 and fail.
      EXPECT_LT(box.right(), 400 / 2 + 50) << "the bubble is only as wide as its text";
    }
  }
}

TEST_F(ChatItemsTest, AToolResultIsOneIndentedLineOfAtMostTwoLines) {
  ChatMessage message;
  message.role = ChatRole::toolResult;
  message.content = "Renamed the chapter.";
  ChatMessageBubble bubble(message);
  // These parts are null rather than hidden, so code that walks over bubbles of mixed roles has to
  // check before using them.
  EXPECT_EQ(bubble.avatar(), nullptr);
  EXPECT_EQ(bubble.bubble(), nullptr);
  ASSERT_NE(bubble.toolResultLine(), nullptr);
  EXPECT_EQ(bubble.toolResultLine()->text(), QStringLiteral("Renamed the chapter."));
  EXPECT_EQ(bubble.toolResultLine()->maxLines(), 2);
  bubble.resize(300, 40);
  bubble.show();
  QApplication::processEvents();
  // The line has to start at 32 or further in, the sum of the two 16s. x() is read after show()
  // and an event pass, since before the layout it says nothing.
  EXPECT_GE(bubble.toolResultLine()->x(), 16 + 16) << "indented, after the arrow";
}

TEST_F(ChatItemsTest, AMessageWithToolCallsCountsTheProposedChanges) {
  struct Case {
    std::size_t calls;
    const char* text;
  };
  for (const Case& c : {Case{2, "Proposed 2 changes"}, Case{1, "Proposed 1 changes"}, Case{0, nullptr}}) {
    SCOPED_TRACE(c.calls);
    ChatMessage message;
    message.role = ChatRole::assistant;
    message.content = "I'll rename them.";
    // toolCalls is optional and stays unset for a count of zero, so that case covers a message
    // that has no list, not one whose list is empty.
    if (c.calls > 0) {
      message.toolCalls = std::vector<AiToolCall>{};
      for (std::size_t i = 0; i < c.calls; ++i) message.toolCalls->push_back(call("c" + std::to_string(i)));
    }
    ChatMessageBubble bubble(message);
    // A null text stands for "no line at all"; continue keeps the checks below from reading a
    // label that does not exist.
    if (!c.text) {
      EXPECT_EQ(bubble.proposedLabel(), nullptr);
      continue;
    }
    ASSERT_NE(bubble.proposedLabel(), nullptr);
    EXPECT_EQ(bubble.proposedLabel()->text(), QString::fromLatin1(c.text));
    EXPECT_TRUE(bubble.proposedLabel()->font().italic());
  }
}

// ---- the streaming indicator ----

TEST_F(ChatItemsTest, TheDotsFollowOneCycleEachBehindTheOneBefore) {
  struct Case {
    double v;
    double dots[3];
  };
  // Each dot rises from 0.3 to 1.0 at half a cycle and falls back, and each lags 0.2 behind its
  // neighbour. At v = 0.25 dot 0 is halfway up, 0.3 + 0.7 * 0.5 = 0.65, and dot 1 is at 0.05,
  // giving 0.3 + 0.7 * 0.1 = 0.37. Dot 2 would be at -0.15 and rests at 0.3: a dot that has not
  // started waits and does not wrap round to the end of the cycle.
  const Case cases[] = {
      {0.0, {0.3, 0.3, 0.3}},
      {0.25, {0.65, 0.37, 0.3}},
      {0.5, {1.0, 0.72, 0.44}},
      {1.0, {0.3, 0.58, 0.86}},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(::testing::Message() << "v " << c.v << " dot " << i);
      EXPECT_NEAR(streamingDotOpacity(c.v, i), c.dots[i], 1e-9);
    }
  }

  QWidget host;
  // Owned by the host on the stack, which deletes it when the test ends.
  auto* indicator = new StreamingIndicator(Qt::blue, &host);
  EXPECT_EQ(indicator->animation()->duration(), 1200);
  EXPECT_NE(indicator->animation()->state(), QAbstractAnimation::Running) << "not before it is shown";
  host.show();
  // Showing the parent is enough to start the animation; nobody calls start(). A bubble that is
  // built but not on screen therefore costs no ticks.
  EXPECT_EQ(indicator->animation()->state(), QAbstractAnimation::Running);
  // Moves the animation by hand to 600 of its 1200 ms, so the opacities do not depend on how fast
  // the test runs. They match the row for 0.5 above.
  indicator->animation()->setCurrentTime(600);  // v = 0.5
  EXPECT_NEAR(indicator->dotOpacity(0), 1.0, 1e-6);
  EXPECT_NEAR(indicator->dotOpacity(1), 0.72, 1e-6);
  EXPECT_NEAR(indicator->dotOpacity(2), 0.44, 1e-6);
  indicator->hide();
  EXPECT_NE(indicator->animation()->state(), QAbstractAnimation::Running) << "stopped once removed";
}

// ---- tool-call cards ----

TEST_F(ChatItemsTest, ArgumentNamesReadInTitleCase) {
  // An underscore and a capital after a small letter both begin a word, while a run of capitals
  // stays together: "targetDocumentID" ends in "ID", not "I D". An empty name gives an empty
  // title.
  const std::pair<const char*, const char*> cases[] = {{"documentId", "Document Id"},
                                                       {"new_title", "New Title"},
                                                       {"targetDocumentID", "Target Document ID"},
                                                       {"", ""}};
  for (const auto& [name, expected] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(titleCaseArgumentName(QString::fromLatin1(name)), QString::fromLatin1(expected));
  }
}

TEST_F(ChatItemsTest, TheArgumentsLineShowsTheFirstThreeValuesThatSaySomething) {
  struct Case {
    const char* name;
    Json arguments;
    const char* line;
  };
  // Values are dropped before they are counted: "notes" is empty and "parentId" is null, so "mode"
  // still makes it as the third. The expected lines follow the order of writing, not the alphabet,
  // so they also rely on Json keeping its members in insertion order.
  const Case cases[] = {
      {"empty and missing values left out",
       Json{{"title", "Ch 1"}, {"notes", ""}, {"parentId", nullptr}, {"position", 2}, {"mode", "x"}},
       "Title: Ch 1, Position: 2, Mode: x"},
      {"only three", Json{{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}}, "A: 1, B: 2, C: 3"},
      {"lists and maps as compact JSON", Json{{"tags", Json::array({"a", "b"})}, {"flag", true}},
       "Tags: [\"a\",\"b\"], Flag: true"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The two flags are selected and enabled. The empty callback will do because no card is tapped
    // here.
    ToolCallCard card(call("c1", AiToolCallStatus::pending, c.arguments), true, true, {});
    ASSERT_NE(card.argumentsLabel(), nullptr);
    EXPECT_EQ(card.argumentsLabel()->text(), QString::fromUtf8(c.line));
    EXPECT_EQ(card.argumentsLabel()->maxLines(), 1);
  }
}

TEST_F(ChatItemsTest, ACallWithoutArgumentsShowsOnlyItsTitleNamedByDescriptionElseName) {
  // The arguments default to an empty object, and for that the card makes no label, which is why
  // the pointer is null rather than its text empty.
  AiToolCall bare = call("c1");
  ToolCallCard described(bare, true, true, {});
  EXPECT_EQ(described.argumentsLabel(), nullptr);
  EXPECT_EQ(described.titleLabel()->text(), QStringLiteral("Rename c1"));
  // Nothing but the description changes between the two cards, so the new title can come only from
  // falling back to the name.
  bare.description.clear();
  ToolCallCard named(bare, true, true, {});
  EXPECT_EQ(named.titleLabel()->text(), QStringLiteral("update_document_title"));
}

TEST_F(ChatItemsTest, EachStatusHasItsMarkAndAFailedCallItsError) {
  struct Case {
    AiToolCallStatus status;
    std::optional<std::string> error;
    const char* mark;  // accessible name; null: the checkbox
    const char* errorText;
  };
  // The checkbox belongs to the pending status alone; every other status has a named mark. For a
  // failed call, a missing error and an empty one are treated alike, so no blank error line is
  // left under the title.
  const Case cases[] = {
      {AiToolCallStatus::pending, std::nullopt, nullptr, nullptr},
      {AiToolCallStatus::approved, std::nullopt, "Approved", nullptr},
      {AiToolCallStatus::rejected, std::nullopt, "Rejected", nullptr},
      {AiToolCallStatus::executing, std::nullopt, "Running", nullptr},
      {AiToolCallStatus::succeeded, std::nullopt, "Succeeded", nullptr},
      {AiToolCallStatus::failed, "Document not found", "Failed", "Document not found"},
      {AiToolCallStatus::failed, std::nullopt, "Failed", nullptr},
      {AiToolCallStatus::failed, "", "Failed", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(aiToolCallStatusName(c.status)) + " " + c.error.value_or("-"));
    AiToolCall shown = call("c1", c.status);
    shown.error = c.error;
    // The card is disabled here, which shows that neither the marks nor the error text depend on
    // the card accepting taps.
    ToolCallCard card(shown, true, false, {});
    if (!c.mark) {
      ASSERT_NE(card.checkBox(), nullptr);
      // For a pending call the mark and the box are one widget, so replacing the box also means
      // replacing what statusMark() returns.
      EXPECT_EQ(card.statusMark(), card.checkBox());
    } else {
      EXPECT_EQ(card.checkBox(), nullptr);
      EXPECT_EQ(card.statusMark()->accessibleName(), QString::fromLatin1(c.mark));
    }
    // Compares presence in both directions, so an error label that should not be there fails as
    // well as one that is missing, and the text is read only when it exists.
    ASSERT_EQ(card.errorLabel() != nullptr, c.errorText != nullptr);
    if (c.errorText) {
      EXPECT_EQ(card.errorLabel()->text(), QString::fromLatin1(c.errorText));
    }
  }
}

TEST_F(ChatItemsTest, TheRiskMarkShowsForModerateAndDestructiveCalls) {
  // std::pair deduces const char* for the literals in spite of their different lengths, which lets
  // the three pairs share one type and form the list. An empty mark means that no widget is
  // expected.
  for (const auto& [risk, mark] : {std::pair{AiToolRisk::safe, ""}, std::pair{AiToolRisk::moderate, "Moderate risk"},
                                   std::pair{AiToolRisk::destructive, "Destructive"}}) {
    AiToolCall shown = call("c1");
    shown.risk = risk;
    ToolCallCard card(shown, true, true, {});
    if (QString::fromLatin1(mark).isEmpty()) {
      EXPECT_EQ(card.riskMark(), nullptr);
    } else {
      ASSERT_NE(card.riskMark(), nullptr);
      EXPECT_EQ(card.riskMark()->accessibleName(), QString::fromLatin1(mark));
    }
  }
}

TEST_F(ChatItemsTest, ATapTogglesOnlyAPendingCardThatIsEnabled) {
  struct Case {
    const char* name;
    AiToolCallStatus status;
    bool enabled;
    bool toggles;
  };
  for (const Case& c : {Case{"pending, enabled", AiToolCallStatus::pending, true, true},
                        Case{"pending, disabled", AiToolCallStatus::pending, false, false},
                        Case{"running", AiToolCallStatus::executing, true, false}}) {
    SCOPED_TRACE(c.name);
    std::vector<bool> asked;
    // The card starts out selected and its callback writes down each value it asks for, so both
    // the number of requests and their direction can be checked.
    ToolCallCard card(call("c1", c.status), true, c.enabled, [&](bool selected) { asked.push_back(selected); });
    card.resize(300, 60);
    card.show();
    // The press goes to the card itself, at the middle of its 300 by 60 pixels, and not to the
    // checkbox inside it.
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(150, 30));
    if (c.toggles) {
      // Exactly one request for the opposite of the current selection. A second entry would mean
      // that one tap had been counted twice.
      EXPECT_EQ(asked, std::vector<bool>{false});
    } else {
      EXPECT_TRUE(asked.empty());
    }
    if (card.checkBox()) {
      EXPECT_EQ(card.checkBox()->isEnabled(), c.enabled);
      // Holds after the tap as well: the card asks and leaves its box as it was. The owner has to
      // carry out the change and show it.
      EXPECT_TRUE(card.checkBox()->isChecked()) << "the box shows the selection it was given";
    }
  }
}

// ---- the plan card ----

TEST_F(ChatItemsTest, UntickingEveryCallDisablesApplyAndTickingOneCountsIt) {
  // Declared before the card, so it is destroyed after it and the sink stays valid for as long as
  // the card may send.
  EventRecorder recorder;
  AiActionPlanCard card(plan("p1", {call("a"), call("b")}), recorder.sink());
  card.resize(360, 300);
  card.show();
  EXPECT_EQ(card.applyButton()->text(), QStringLiteral("Apply 2 changes"));
  // One by its box, one by a tap on its card.
  card.toolCallCards()[0]->checkBox()->click();
  // The plan card answers a request from the card and one from the box in the same way; both end
  // up in its selection.
  QTest::mouseClick(card.toolCallCards()[1], Qt::LeftButton, {}, QPoint(150, 20));
  EXPECT_TRUE(card.applyButton()->isHidden()) << "nothing would run";
  EXPECT_FALSE(card.applyButton()->isEnabled());
  EXPECT_FALSE(card.toolCallCards()[0]->checkBox()->isChecked());

  // Ticking "b" alone brings the button back with the singular "change", and "b" is then the one
  // id sent for approval.
  card.toolCallCards()[1]->checkBox()->click();
  EXPECT_EQ(card.applyButton()->text(), QStringLiteral("Apply 1 change"));
  EXPECT_TRUE(card.applyButton()->isEnabled());
  EXPECT_FALSE(card.applyButton()->isHidden());
  card.applyButton()->click();
  // fieldOf gathers the field from every recorded event of that type, so a list of one also proves
  // that one click sent one event.
  EXPECT_EQ(recorder.fieldOf<ApproveToolCalls>(&ApproveToolCalls::planId), std::vector<std::string>{"p1"});
  EXPECT_EQ(recorder.fieldOf<ApproveToolCalls>(&ApproveToolCalls::approvedIds),
            std::vector<std::vector<std::string>>{{"b"}});

  // Applying does not settle the plan inside the card: it was given a pending plan and keeps its
  // controls until it gets another, so Cancel still works here.
  card.cancelButton()->click();
  EXPECT_EQ(recorder.fieldOf<RejectToolCalls>(&RejectToolCalls::planId), std::vector<std::string>{"p1"});
  // One approval and one rejection. The ticking before them sent nothing, because the selection
  // stays inside the card until Apply.
  EXPECT_EQ(recorder.events.size(), 2u);
}

// The button counts the calls that will run: a call refused or failed on arrival never does.
TEST_F(ChatItemsTest, TheApplyButtonCountsOnlyTheCallsThatWillRun) {
  // Makes the kind of call that arrives already turned down: rejected, with its reason as the
  // error, inside a plan that is itself still pending.
  const auto refused = [](const std::string& id) {
    return call(id).copyWith(AiToolCallStatus::rejected, "Refused: x is not one of the assistant's tools");
  };
  struct Case {
    const char* name;
    std::vector<AiToolCall> calls;
    const char* text;  // empty: no button
    std::vector<std::string> approved;
  };
  // In the last case the refused call stands between the others, so counting or sending the first
  // three would give the wrong ids: "c" has to be skipped and "d" kept.
  const std::vector<Case> cases = {
      {"only a refused call", {refused("a")}, "", {}},
      {"one to run beside a refused one", {refused("a"), call("b")}, "Apply 1 change", {"b"}},
      {"three to run", {call("a"), call("b"), refused("c"), call("d")}, "Apply 3 changes", {"a", "b", "d"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EventRecorder recorder;
    AiActionPlanCard card(plan("p1", c.calls), recorder.sink());
    card.resize(360, 300);
    card.show();
    EXPECT_EQ(card.applyButton()->isHidden(), std::string(c.text).empty());
    // With nothing to run the button is hidden, so there is no text or click to check.
    if (std::string(c.text).empty()) continue;
    EXPECT_EQ(card.applyButton()->text(), QString::fromLatin1(c.text));
    card.applyButton()->click();
    EXPECT_EQ(recorder.fieldOf<ApproveToolCalls>(&ApproveToolCalls::approvedIds),
              std::vector<std::vector<std::string>>{c.approved});
  }
}

TEST_F(ChatItemsTest, APlanWithANewIdSelectsAllItsCallsAgain) {
  EventRecorder recorder;
  AiActionPlanCard card(plan("p1", {call("a"), call("b")}), recorder.sink());
  // click() needs an enabled button, not a visible one, so this test does without showing the
  // card.
  card.toolCallCards()[0]->checkBox()->click();
  ASSERT_EQ(card.selectedIds(), (std::set<std::string>{"b"}));

  AiActionPlan changed = plan("p1", {call("a"), call("b")});
  // Makes the new plan differ from the old one under the same id. The card has to take over the
  // change and still keep "a" unticked.
  changed.toolCalls[1].risk = AiToolRisk::moderate;
  card.setPlan(changed);
  EXPECT_EQ(card.selectedIds(), (std::set<std::string>{"b"})) << "the same plan keeps the writer's choice";
  EXPECT_FALSE(card.toolCallCards()[0]->checkBox()->isChecked());

  // A new id is a new proposal: the whole selection is replaced, so "b" does not linger and the
  // untick of "a" carries over to nothing.
  card.setPlan(plan("p2", {call("c"), call("d"), call("e")}));
  EXPECT_EQ(card.selectedIds(), (std::set<std::string>{"c", "d", "e"}));
  EXPECT_EQ(card.applyButton()->text(), QStringLiteral("Apply 3 changes"));
}

TEST_F(ChatItemsTest, TapsOnARunningPlanChangeNothing) {
  EventRecorder recorder;
  AiActionPlanCard card(plan("p1", {call("a", AiToolCallStatus::executing), call("b", AiToolCallStatus::approved)},
                             AiActionPlanStatus::executing),
                        recorder.sink());
  card.resize(360, 300);
  card.show();
  // Both calls are past pending, one running and one approved, so neither card should pass on the
  // tap.
  for (ToolCallCard* item : card.toolCallCards()) QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(100, 20));
  // The selection still holds both ids although the cards no longer show boxes; a tap that slipped
  // through would have removed one.
  EXPECT_EQ(card.selectedIds(), (std::set<std::string>{"a", "b"}));
  EXPECT_FALSE(card.pendingActions()->isVisible());
  EXPECT_TRUE(recorder.events.empty());
}

TEST_F(ChatItemsTest, TheBadgeAndControlsFollowThePlansStatus) {
  struct Case {
    AiActionPlanStatus status;
    const char* badge;
    bool pendingControls;
    bool undo;
  };
  // Undo is offered after a partial failure just as after completion. Approved shows neither
  // controls nor badge: the choice has been made and the work has not begun.
  const Case cases[] = {
      {AiActionPlanStatus::pending, "", true, false},
      {AiActionPlanStatus::approved, "", false, false},
      {AiActionPlanStatus::executing, "Running...", false, false},
      {AiActionPlanStatus::completed, "Done", false, true},
      {AiActionPlanStatus::partialFailure, "Partial", false, true},
      {AiActionPlanStatus::rejected, "Rejected", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.badge);
    EventRecorder recorder;
    // The call stays pending in each case, so what shows or hides below follows the status of the
    // plan, not that of its calls.
    AiActionPlanCard card(plan("p7", {call("a")}, c.status), recorder.sink());
    card.show();
    // An empty string in the table means that no badge is expected, and its text is then not
    // looked at.
    EXPECT_EQ(card.badge()->isVisible(), *c.badge != '\0');
    if (*c.badge) {
      EXPECT_EQ(card.badge()->text(), QString::fromLatin1(c.badge));
    }
    EXPECT_EQ(card.pendingActions()->isVisible(), c.pendingControls);
    EXPECT_EQ(card.undoActions()->isVisible(), c.undo);
    if (c.undo) {
      card.undoButton()->click();
      EXPECT_EQ(recorder.fieldOf<UndoAiSession>(&UndoAiSession::planId), std::vector<std::string>{"p7"});
    }
  }
}

TEST_F(ChatItemsTest, APlanWithoutDescriptionCountsItsChanges) {
  AiActionPlan shown = plan("p1", {call("a"), call("b"), call("c")});
  shown.description.clear();
  // No event can arise here since nothing is clicked, so an empty sink is enough. The header falls
  // back to counting the plan's three calls.
  AiActionPlanCard card(shown, {});
  EXPECT_EQ(card.headerLabel()->text(), QStringLiteral("AI wants to make 3 changes"));
}

}  // namespace
}  // namespace tellwick::ai::chat_items_test
