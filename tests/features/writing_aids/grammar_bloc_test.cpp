// The grammar holder of one editor screen on a hand-driven clock, against the
// loopback LanguageTool fake: when it sends, what it keeps, what it drops.

#include <gtest/gtest.h>

#include "brava_editor/core/document.h"
#include "brava_editor/core/paragraph_node.h"
#include "features/editor/fake_editor_timers.h"
#include "features/writing_aids/bloc/grammar_bloc.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "support/fake_language_tool.h"
#include "support/test_support.h"

namespace tellwick::writing_aids {
namespace {

using namespace tellwick::editor;
using testing::FakeLanguageTool;
using testing::waitUntil;

// Joins a real bloc and a real service to a fake server and a fake clock. A change goes into the
// document first and then to the bloc as an event; the bloc waits on the fake timers, reads the
// document through its source and sends the text over a real loopback connection. A test therefore
// moves two things by hand: the timers to end the wait, and the event loop, through waitUntil, to
// let the reply in.
class GrammarBlocTest : public ::testing::Test {
 protected:
  // The server address has to be stored before the first check, because the service takes it from
  // the preferences. The "intro" node stands before "p" so that the text sent is a joined one and
  // not a single paragraph.
  void SetUp() override {
    ASSERT_TRUE(fake.listening());
    ASSERT_TRUE(preferences->setString(kGrammarServerUrlKey, fake.url().toStdString()).ok());
    document.insertNodeAt(0, ParagraphNode::make("intro", SpannedText(QStringLiteral("An opening line."))));
    document.insertNodeAt(1, ParagraphNode::make("p", SpannedText(QStringLiteral("Their is a problm here."))));
  }

  // A new bloc starts switched off. Its document source points into the fixture, so the bloc must
  // not outlive the test that made it.
  std::unique_ptr<GrammarBloc> makeBloc() {
    auto bloc = std::make_unique<GrammarBloc>(service, preferences, timers);
    bloc->setDocumentSource([this] { return &document; });
    return bloc;
  }
  // GrammarToggled flips the switch and carries no value, so this relies on the bloc being off
  // when it is made.
  std::unique_ptr<GrammarBloc> enabledBloc() {
    auto bloc = makeBloc();
    bloc->add(GrammarToggled{});
    EXPECT_TRUE(bloc->state().isEnabled);
    return bloc;
  }
  // The node is replaced before the event goes out, since the event carries a revision number and
  // no text. The number grows with each call, even when the text goes back to an earlier one.
  void type(GrammarBloc& bloc, const QString& text) {
    document.replaceNodeById("p", ParagraphNode::make("p", SpannedText(text)));
    bloc.add(GrammarTextChanged(++revision));
  }
  // Waits for the reply of the check in flight.
  static bool settled(GrammarBloc& bloc) { return waitUntil([&] { return !bloc.state().isChecking; }); }

  FakeLanguageTool fake;
  std::shared_ptr<InMemoryPreferenceStore> preferences = std::make_shared<InMemoryPreferenceStore>();
  std::shared_ptr<editing::FakeEditorTimers> timers = std::make_shared<editing::FakeEditorTimers>();
  // Built from the two members above, so it has to be declared after them. The 400 is the reply's
  // time limit in milliseconds; it runs in real time and not on the fake timers, and is kept short
  // because one test waits it out.
  std::shared_ptr<LanguageToolService> service =
      std::make_shared<LanguageToolService>(LanguageToolServiceOptions{preferences, timers, 400});
  MutableDocument document;
  std::uint64_t revision = 0;
};

TEST_F(GrammarBlocTest, SendsOnceAfterThePauseWithTheDocumentsText) {
  auto bloc = enabledBloc();
  // Ten changes one second apart, each with one more exclamation mark so that no two texts are
  // equal. Each change starts the wait afresh, so ten seconds pass without a check.
  for (int i = 0; i < 10; ++i) {
    type(*bloc, QStringLiteral("Their is a problm here") + QString(i + 1, QLatin1Char('!')));
    timers->advance(1000);
    EXPECT_FALSE(bloc->state().isChecking) << i;
  }
  // The last change is already 1000 ms old, so this brings it to 1499 ms; the one millisecond
  // after that completes the wait of 1500 ms.
  timers->advance(499);
  EXPECT_FALSE(bloc->state().isChecking);
  timers->advance(1);
  EXPECT_TRUE(bloc->state().isChecking);
  // settled returns at once when no check is open, so the count of requests on the next line is
  // what shows that one was sent.
  ASSERT_TRUE(settled(*bloc));
  ASSERT_EQ(fake.requests.size(), 1);
  EXPECT_EQ(fake.requests.first().form.value(QStringLiteral("text")), DocumentTextMap::build(document).text());
  EXPECT_EQ(fake.requests.first().form.value(QStringLiteral("language")), QStringLiteral("auto"));
  // Sending must leave no timer behind that would start a second check of the same text.
  EXPECT_EQ(timers->pending(), 0u);
}

TEST_F(GrammarBlocTest, AppliesIssuesAndSkipsTextsAlreadySent) {
  auto bloc = enabledBloc();
  fake.standing.body = testing::language_tool_replies::kThreeKinds;
  type(*bloc, QStringLiteral("Their is a problm here."));
  timers->advance(GrammarBloc::kWaitMs);
  ASSERT_TRUE(settled(*bloc));
  ASSERT_EQ(bloc->state().issues.size(), 3u);
  // The issues' offsets count in the text that was sent, so the state keeps that text's map beside
  // them.
  ASSERT_TRUE(bloc->state().checkedText);
  EXPECT_EQ(bloc->state().checkedText->text(), DocumentTextMap::build(document).text());

  // Changed and changed back within the wait: the same text, nothing sent.
  type(*bloc, QStringLiteral("Their is a problm here!"));
  // Shorter than the wait, so the text with the exclamation mark is gone again before it could be
  // sent.
  timers->advance(700);
  type(*bloc, QStringLiteral("Their is a problm here."));
  timers->advance(GrammarBloc::kWaitMs);
  EXPECT_FALSE(bloc->state().isChecking);
  EXPECT_EQ(fake.requests.size(), 1);

  // An empty page sends nothing and keeps the issues.
  document.replaceNodeById("intro", ParagraphNode::make("intro", SpannedText()));
  // Both paragraphs have to be blank, because the check looks at the joined text: now two line
  // breaks and three spaces. The issues of the last check stay, as no reply came to replace them.
  type(*bloc, QStringLiteral("   "));
  timers->advance(GrammarBloc::kWaitMs);
  EXPECT_FALSE(bloc->state().isChecking);
  EXPECT_EQ(fake.requests.size(), 1);
  EXPECT_EQ(bloc->state().issues.size(), 3u);
}

TEST_F(GrammarBlocTest, SwitchingOffEmptiesTheIssuesAndDropsTheWait) {
  auto bloc = makeBloc();
  // Off: changes start nothing.
  type(*bloc, QStringLiteral("Their is a problm."));
  EXPECT_EQ(timers->pending(), 0u);
  // The change made while off is not caught up on by itself; the switch goes on here and the text
  // typed below is the first one sent.
  bloc->add(GrammarToggled{});
  fake.standing.body = testing::language_tool_replies::kThreeKinds;
  type(*bloc, QStringLiteral("Their is a problm here."));
  timers->advance(GrammarBloc::kWaitMs);
  ASSERT_TRUE(settled(*bloc));
  ASSERT_FALSE(bloc->state().issues.empty());

  // Leaves a wait running, so that switching off has something to drop. The 5000 ms further down
  // are well past its end and still bring no second request.
  type(*bloc, QStringLiteral("Their is a problm here, again."));
  bloc->add(GrammarToggled{});
  EXPECT_FALSE(bloc->state().isEnabled);
  EXPECT_TRUE(bloc->state().issues.empty());
  EXPECT_EQ(timers->pending(), 0u);
  timers->advance(5000);
  EXPECT_EQ(fake.requests.size(), 1);

  // Off while a check is open: its reply is never applied.
  bloc->add(GrammarToggled{});
  // Holds the reply back, which keeps the check open while the switch goes off.
  fake.standing.stall = true;
  type(*bloc, QStringLiteral("Yet another text."));
  timers->advance(GrammarBloc::kWaitMs);
  // The request has to be at the fake before the switch goes off; otherwise there would be no
  // connection whose closing could be seen.
  ASSERT_TRUE(waitUntil([&] { return fake.requests.size() == 2; }));
  bloc->add(GrammarToggled{});
  EXPECT_TRUE(waitUntil([&] { return fake.requests.last().closedByClient; }));
  // Answers the request that was given up. Running the event loop once gives a reply that slipped
  // through its chance to show in the state.
  fake.answerHeld(200, testing::language_tool_replies::kThreeKinds);
  QCoreApplication::processEvents();
  EXPECT_TRUE(bloc->state().issues.empty());
  EXPECT_FALSE(bloc->state().isChecking);
}

TEST_F(GrammarBlocTest, ANewerCheckAbortsTheStalledOne) {
  auto bloc = enabledBloc();
  // The first check stays open because its answer is held back; the second one gets an answer of
  // its own below.
  fake.script({.stall = true});
  type(*bloc, QStringLiteral("First version."));
  timers->advance(GrammarBloc::kWaitMs);
  // Without this wait the second check could start before the first had reached the fake, and the
  // order of the two requests would not be certain.
  ASSERT_TRUE(waitUntil([&] { return fake.requests.size() == 1; }));

  fake.script({.body = FakeLanguageTool::manyMatches(2)});
  type(*bloc, QStringLiteral("Second version."));
  timers->advance(GrammarBloc::kWaitMs);
  EXPECT_TRUE(waitUntil([&] { return fake.requests.first().closedByClient; }));
  ASSERT_TRUE(settled(*bloc));
  ASSERT_EQ(fake.requests.size(), 2);
  EXPECT_EQ(bloc->state().issues.size(), 2u);
  // A copy, taken before the late answer, to compare the whole state with afterwards.
  const GrammarState applied = bloc->state();

  // The first one's late answer finds its connection gone and changes nothing.
  fake.answerHeld(200, FakeLanguageTool::manyMatches(7));
  QCoreApplication::processEvents();
  EXPECT_EQ(bloc->state(), applied);
}

TEST_F(GrammarBlocTest, AFailureKeepsTheIssuesAndIsRetriedAtTheNextPause) {
  auto bloc = enabledBloc();
  // Puts three issues in place, which each failure below has to leave standing.
  fake.script({.body = testing::language_tool_replies::kThreeKinds});
  type(*bloc, QStringLiteral("Their is a problm here."));
  timers->advance(GrammarBloc::kWaitMs);
  ASSERT_TRUE(settled(*bloc));

  struct Case {
    const char* name;
    FakeLanguageTool::Answer answer;
    QString message;
    // A text too long for the server goes out again only once it has changed.
    bool retried = true;
  };
  // The service reports a 413 with the status line alone; the bloc adds the sentence that tells
  // the writer what to do with it.
  const QString tooLong = QStringLiteral(
      "LanguageTool API error: 413 This document is too long for the grammar server to check at once (the public "
      "server takes at most 20 KB of text).");
  const Case cases[] = {
      {"server error", {.status = 500, .body = "{}"}, QStringLiteral("LanguageTool API error: 500")},
      {"size refusal", {.status = 413, .body = "too large"}, tooLong, false},
      {"not JSON", {.status = 200, .body = "<html>"},
       QStringLiteral("Grammar check failed: the grammar server's reply could not be read")},
      {"stall", {.stall = true}, QStringLiteral("Grammar check failed: the grammar server did not answer")},
  };
  // The running total of requests, starting with the check above. A retried case adds three: the
  // failure, the retry and the reset. The size refusal adds two, as its text is not sent again.
  // The four cases therefore end at 1 + 3 + 2 + 3 + 3 = 12.
  int sent = 1;
  // Starts false so that the first case uses "there."; the text with "here." was checked just
  // above and would be skipped as already sent.
  bool flip = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.script(c.answer);
    // The same text each time: only a failure lets it go out again.
    type(*bloc, flip ? QStringLiteral("Their is a problm here.") : QStringLiteral("Their is a problm there."));
    timers->advance(GrammarBloc::kWaitMs);
    // In the stall case this waits in real time until the service's 400 ms are over.
    ASSERT_TRUE(settled(*bloc));
    EXPECT_EQ(fake.requests.size(), ++sent);
    EXPECT_EQ(bloc->state().errorMessage, c.message);
    EXPECT_EQ(bloc->state().issues.size(), 3u);
    // An answer is scripted just where a request will come to take it; the size refusal sends none
    // here.
    if (c.retried) fake.script({.body = FakeLanguageTool::manyMatches(1)});
    // Two changes with no time between them: the text goes away and comes back within one wait, so
    // the bloc compares the failed text with itself.
    type(*bloc, QStringLiteral("changed"));
    type(*bloc, flip ? QStringLiteral("Their is a problm here.") : QStringLiteral("Their is a problm there."));
    timers->advance(GrammarBloc::kWaitMs);
    ASSERT_TRUE(settled(*bloc));
    if (c.retried) {
      EXPECT_EQ(fake.requests.size(), ++sent);
      EXPECT_FALSE(bloc->state().errorMessage.has_value());
      // One issue instead of three shows that the retry's reply replaced the old list and was not
      // added to it.
      EXPECT_EQ(bloc->state().issues.size(), 1u);
    } else {
      // No request went out, so the total stays and the message of the refusal is still shown.
      EXPECT_EQ(fake.requests.size(), sent);
      EXPECT_EQ(bloc->state().errorMessage, c.message);
    }
    flip = !flip;
    // Brings back three issues and clears the failure before the next case, whose count of 3
    // depends on it.
    fake.script({.body = testing::language_tool_replies::kThreeKinds});
    type(*bloc, QStringLiteral("Reset."));
    timers->advance(GrammarBloc::kWaitMs);
    ASSERT_TRUE(settled(*bloc));
    ++sent;
  }
}

TEST_F(GrammarBlocTest, ARefusedAddressAndTheRateLimitReadAsTheySay) {
  auto bloc = enabledBloc();
  // Changed while the bloc is in use: the address is read for each check, so the next one meets
  // the refusal. The service's own wording follows the prefix "Grammar check failed: ".
  ASSERT_TRUE(preferences->setString(kGrammarServerUrlKey, "http://example.com/v2").ok());
  type(*bloc, QStringLiteral("Text one."));
  timers->advance(GrammarBloc::kWaitMs);
  ASSERT_TRUE(settled(*bloc));
  EXPECT_EQ(bloc->state().errorMessage,
            QStringLiteral("Grammar check failed: the grammar server address must start with https://"));

  ASSERT_TRUE(preferences->setString(kGrammarServerUrlKey, fake.url().toStdString()).ok());
  // Each text differs, as an equal one would be skipped and not counted. Every round moves the
  // timers by 1500 ms, so twenty rounds take 30 seconds and stay inside the rate window of 60.
  for (int i = 0; i < LanguageToolService::kRateLimitRequests; ++i) {
    type(*bloc, QStringLiteral("Text %1.").arg(i));
    timers->advance(GrammarBloc::kWaitMs);
    ASSERT_TRUE(settled(*bloc));
  }
  type(*bloc, QStringLiteral("One too many."));
  timers->advance(GrammarBloc::kWaitMs);
  ASSERT_TRUE(settled(*bloc));
  // The rate limit's message stands alone, without the prefix that the refused address gets.
  EXPECT_EQ(bloc->state().errorMessage, QString::fromLatin1(kRateLimitMessage));
  // Neither refusal reached the server, and the refused address took no place in the window, or
  // one of the numbered texts would have been turned away.
  EXPECT_EQ(fake.requests.size(), LanguageToolService::kRateLimitRequests);
}

TEST_F(GrammarBlocTest, ReadsLanguageAndIgnoredRulesFromThePreferences) {
  // The stored values are variants and not strings, so that a case can also store a value of the
  // wrong type. An empty one leaves the key unset.
  struct Case {
    const char* name;
    std::optional<PreferenceValue> language;
    std::optional<PreferenceValue> rules;
    QString sentLanguage;
    std::optional<QString> sentRules;
  };
  const Case cases[] = {
      {"nothing stored", std::nullopt, std::nullopt, "auto", std::nullopt},
      {"both stored", PreferenceValue(std::string("de-DE")), PreferenceValue(std::vector<std::string>{"A", "B"}),
       "de-DE", "A,B"},
      {"wrong types count as absent", PreferenceValue(std::int64_t{4}), PreferenceValue(std::string("A,B")), "auto",
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (void)preferences->remove(kGrammarLanguageKey);
    (void)preferences->remove("grammar_ignored_project-1");
    // Both keys were cleared just before, so a case without a value does not see the one stored by
    // the case before it.
    if (c.language) {
      ASSERT_TRUE(preferences->setValue(kGrammarLanguageKey, *c.language).ok());
    }
    if (c.rules) {
      ASSERT_TRUE(preferences->setValue("grammar_ignored_project-1", *c.rules).ok());
    }
    // Made after the preferences are written, with a new bloc for each case, so that no language
    // or rule is carried over.
    auto bloc = enabledBloc();
    bloc->add(GrammarLoadIgnoredRules("project-1"));
    EXPECT_EQ(bloc->state().projectId, std::optional<std::string>("project-1"));
    EXPECT_EQ(bloc->state().language, c.sentLanguage);
    // The fake is shared by all cases; emptying its list lets each one expect a single request.
    fake.requests.clear();
    type(*bloc, QStringLiteral("Text for %1.").arg(QString::fromLatin1(c.name)));
    timers->advance(GrammarBloc::kWaitMs);
    ASSERT_TRUE(settled(*bloc));
    ASSERT_EQ(fake.requests.size(), 1);
    EXPECT_EQ(fake.requests.first().form.value(QStringLiteral("language")), c.sentLanguage);
    // With no ignored rules the field is left out of the form altogether and not sent empty.
    EXPECT_EQ(fake.requests.first().form.contains(QStringLiteral("disabledRules")), c.sentRules.has_value());
    if (c.sentRules) {
      EXPECT_EQ(fake.requests.first().form.value(QStringLiteral("disabledRules")), *c.sentRules);
    }
  }

  // Ignoring a rule stores it under the project and drops its issues.
  auto bloc = enabledBloc();
  // The rules key still holds the plain string of the last case, which counts as absent. Ignoring
  // a rule below writes a proper list in its place.
  bloc->add(GrammarLoadIgnoredRules("project-1"));
  fake.standing.body = testing::language_tool_replies::kThreeKinds;
  type(*bloc, QStringLiteral("Their is a problm here."));
  timers->advance(GrammarBloc::kWaitMs);
  ASSERT_TRUE(settled(*bloc));
  bloc->add(GrammarIgnoreRule(QStringLiteral("THEIR_IS")));
  // One of the three issues has this rule. It goes at once, without a new check.
  EXPECT_EQ(bloc->state().issues.size(), 2u);
  const auto stored = preferences->getStringList("grammar_ignored_project-1");
  ASSERT_TRUE(stored.ok() && stored.value());
  EXPECT_EQ(stored.value()->back(), "THEIR_IS");
}


// The open document is checked after the pause once a project's settings are
// read with checking on, on switching on and after a language change (also one
// made in the settings); the switch is kept per project.
TEST_F(GrammarBlocTest, ChecksAfterOpeningSwitchingOnAndALanguageChange) {
  // Expects the total of requests after the check, not the number of new ones. It stops one
  // millisecond before the end of the wait to catch a check that comes too early, then lets the
  // wait end.
  const auto checkedAfterPause = [&](GrammarBloc& bloc, int requests) {
    timers->advance(GrammarBloc::kWaitMs - 1);
    if (fake.requests.size() != requests - 1) return false;
    timers->advance(1);
    return settled(bloc) && fake.requests.size() == requests;
  };
  {
    auto bloc = makeBloc();
    bloc->add(GrammarLoadIgnoredRules("project-1"));
    timers->advance(5000);
    EXPECT_EQ(fake.requests.size(), 0) << "off: nothing is sent";
    bloc->add(GrammarToggled{});
    EXPECT_TRUE(checkedAfterPause(*bloc, 1)) << "switched on";
    // A language picked elsewhere: the next check, after the pause, is in it.
    ASSERT_TRUE(preferences->setString(kGrammarLanguageKey, "de-DE").ok());
    // Gives a change notice that is queued the chance to arrive before the state is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(bloc->state().language, QStringLiteral("de-DE"));
    EXPECT_TRUE(checkedAfterPause(*bloc, 2)) << "language changed";
    EXPECT_EQ(fake.requests.last().form.value(QStringLiteral("language")), QStringLiteral("de-DE"));
    bloc->add(GrammarLanguageChanged(QStringLiteral("fr")));
    EXPECT_TRUE(checkedAfterPause(*bloc, 3)) << "language changed here";
    EXPECT_EQ(fake.requests.last().form.value(QStringLiteral("language")), QStringLiteral("fr"));
    // A further wait brings nothing more: one change of language leads to one check.
    timers->advance(5000);
    EXPECT_EQ(fake.requests.size(), 3);
  }
  // Reopened: still on, and the document is checked without a keystroke.
  {
    // A new bloc on the same preferences stands for reopening the screen. What it knows of the
    // switch can come from the store alone, and no text is typed before its check.
    auto bloc = makeBloc();
    bloc->add(GrammarLoadIgnoredRules("project-1"));
    EXPECT_TRUE(bloc->state().isEnabled);
    EXPECT_TRUE(checkedAfterPause(*bloc, 4)) << "reopened";
    bloc->add(GrammarToggled{});
  }
  // Switched off stays off; another project has its own switch.
  for (const char* project : {"project-1", "project-2"}) {
    auto bloc = makeBloc();
    bloc->add(GrammarLoadIgnoredRules(project));
    EXPECT_FALSE(bloc->state().isEnabled) << project;
    timers->advance(5000);
    EXPECT_EQ(fake.requests.size(), 4) << project;
  }
}

// "Ignore" hides one occurrence for the session: a later check that flags the
// same words again after an edit further on leaves it out; the others stay.
TEST_F(GrammarBlocTest, AnIgnoredOccurrenceStaysHiddenInLaterChecks) {
  auto bloc = enabledBloc();
  // The reply's offsets count in "Their is a problm here." alone.
  document.deleteNode(QStringLiteral("intro"));
  // The same three matches come back for every check, so hiding one in the second round has to be
  // the bloc's own work.
  fake.standing.body = testing::language_tool_replies::kThreeKinds;
  type(*bloc, QStringLiteral("Their is a problm here. The road ran on past the mill."));
  timers->advance(GrammarBloc::kWaitMs);
  ASSERT_TRUE(settled(*bloc));
  ASSERT_EQ(bloc->state().issues.size(), 3u);
  // A copy, because the next event replaces the list it is taken from.
  const GrammarIssue spelling = bloc->state().issues.front();
  bloc->add(GrammarIgnoreIssue(spelling));
  ASSERT_EQ(bloc->state().issues.size(), 2u);
  // The added word "old" stands behind the flagged words, so their offsets and their text are the
  // same as before while the whole text is new and does get sent.
  type(*bloc, QStringLiteral("Their is a problm here. The road ran on past the old mill."));
  timers->advance(GrammarBloc::kWaitMs);
  ASSERT_TRUE(settled(*bloc));
  // Shows that the second check ran; without it the two issues could be left over from the first.
  EXPECT_EQ(fake.requests.size(), 2);
  ASSERT_EQ(bloc->state().issues.size(), 2u);
  for (const GrammarIssue& issue : bloc->state().issues) EXPECT_NE(issue.ruleId, spelling.ruleId);
}

}  // namespace
}  // namespace tellwick::writing_aids
