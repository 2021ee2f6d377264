/*
 * Follows a text from the stored document to the spoken sentence: the plain text is taken out of
 * the JSON, cut into ranges, and handed by the service to the engine one range at a time, while
 * the cubit publishes the status, word range and error. The engine is a fake that records its
 * calls and ends a sentence, fails or becomes ready only when a test says so. Time moves only
 * through the fake timers, so waits are checked to the millisecond.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "features/editor/fake_editor_timers.h"
#include "features/read_aloud/bloc/tts_cubit.h"
#include "features/read_aloud/domain/tts_service.h"
#include "support/fake_tts_engine.h"

namespace tellwick::read_aloud {
namespace {

TEST(ExtractPlainText, ReadsTheNodeTextsAndReturnsAnythingElseUnchanged) {
  // A text that is a number rather than a string makes the whole input come back unchanged; the
  // "A" before it is not returned alone.
  const QString numeric = QStringLiteral(R"({"nodes":[{"text":{"text":"A"}},{"text":{"text":5}}]})");
  // An object without "nodes" reads as empty, but one whose "nodes" is not an array comes back as
  // it is. Entries without a text object and empty texts add no line, so "A", an image, "" and "B"
  // give "A\nB".
  const struct {
    QString input;
    QString expected;
  } cases[] = {
      {QString(), QString()},
      {QStringLiteral("hello"), QStringLiteral("hello")},
      {QStringLiteral("[1]"), QStringLiteral("[1]")},
      {QStringLiteral("{}"), QString()},
      {QStringLiteral(R"({"nodes":{"a":1}})"), QStringLiteral(R"({"nodes":{"a":1}})")},
      {QStringLiteral(R"({"nodes":[{"text":{"text":"A"}},{"type":"image","url":"x.png"},)"
                      R"({"text":{"text":""}},{"text":{"text":"B"}}]})"),
       QStringLiteral("A\nB")},
      {QStringLiteral(R"({"nodes":[{"type":"horizontalRule"},{"text":{"text":""}}]})"), QString()},
      {QStringLiteral(R"({"nodes":[1,"x",{"text":"not an object"},{"text":{"text":"C"}}]})"), QStringLiteral("C")},
      {numeric, numeric},
  };
  for (const auto& c : cases) EXPECT_EQ(TtsService::extractPlainText(c.input), c.expected) << c.input.toStdString();
}

TEST(CurrentSentence, FindsTheSentenceAroundTheWord) {
  // The offsets count from the start of the whole text and the end is exclusive: "Two three." is 5
  // to 15, and its word "three" is 9 to 14.
  const QString text = QStringLiteral("One. Two three. Four");
  const QString lines = QStringLiteral("first line here\nsecond line");
  const QString rtl = QStringLiteral("שלום עולם. מה שלומך");
  const struct {
    QString text;
    // Without a start there is no sentence. A start of 20 is already past the last character of
    // the 20-character text and gives an empty result too.
    std::optional<int> start, end;
    QString expected;
  } cases[] = {
      {text, 9, 14, QStringLiteral("Two three.")},
      {text, 0, 3, QStringLiteral("One.")},
      {text, 16, 20, QStringLiteral("Four")},
      {lines, 6, 10, QStringLiteral("first line here")},
      {lines, 16, 22, QStringLiteral("second line")},
      {QStringLiteral("no ends at all here"), 3, 7, QStringLiteral("no ends at all here")},
      {rtl, 11, 13, QStringLiteral("מה שלומך")},
      {text, std::nullopt, 3, QString()},
      {text, 20, 22, QString()},
      {QString(), 0, 1, QString()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(extractCurrentSentence(c.text, c.start, c.end), c.expected) << c.text.toStdString() << " @" << c.start.value_or(-1);
  }
}

TEST(SplitSentences, CutsAtSentenceEndsLineBreaksAndLongSentencesAtASpace) {
  // The double space and the blank line belong to no range and make no empty piece.
  const QString text = QStringLiteral("One. Two three!  Four?\n\nFive");
  std::vector<QString> pieces;
  for (const TextRange& r : splitSentences(text)) pieces.push_back(text.mid(r.start, r.end - r.start));
  EXPECT_EQ(pieces, (std::vector<QString>{"One.", "Two three!", "Four?", "Five"}));

  // 3,000 characters of words with no sentence end: pieces within the limit, cut between words, nothing lost.
  QString longText;
  while (longText.size() < 3000) longText += QStringLiteral("word ");
  // The text is 600 times "word ", 3,000 characters, so the spaces are the only places to cut
  // between words.
  const auto ranges = splitSentences(longText);
  ASSERT_GE(ranges.size(), 2u);
  QString joined;
  for (const TextRange& r : ranges) {
    EXPECT_LE(r.end - r.start, kMaxSentenceLength);
    EXPECT_TRUE(longText.mid(r.start, r.end - r.start).endsWith(QStringLiteral("word")));
    // Each range gets one space back. The result equals the text only if every cut, and the end,
    // dropped exactly one space.
    joined += longText.mid(r.start, r.end - r.start) + QLatin1Char(' ');
  }
  EXPECT_EQ(joined, longText);
  // One unbroken run is cut hard at the limit.
  const QString run(4500, QLatin1Char('x'));
  const auto hard = splitSentences(run);
  // Three pieces from 4,500 characters mean a limit of at least 1,500 and below 2,250.
  ASSERT_EQ(hard.size(), 3u);
  EXPECT_EQ(hard[0].end - hard[0].start, kMaxSentenceLength);
  EXPECT_TRUE(splitSentences(QStringLiteral("  \n \n")).empty());
}

class TtsServiceTest : public ::testing::Test {
 protected:
  std::shared_ptr<FakeTtsEngine> engine = std::make_shared<FakeTtsEngine>();
  std::shared_ptr<editing::FakeEditorTimers> timers = std::make_shared<editing::FakeEditorTimers>();
  // Built from the two members above, so it has to stay declared after them.
  std::shared_ptr<TtsService> service = std::make_shared<TtsService>(engine, timers);
  // Keeps just the sentences and pauses, in order, so that other engine calls such as "stop" or
  // "voice" do not disturb the comparisons.
  QStringList said() const {
    QStringList out;
    for (const QString& call : engine->calls)
      if (call.startsWith(QStringLiteral("say ")) || call == QStringLiteral("pause")) out << call;
    return out;
  }
};

TEST_F(TtsServiceTest, RateIsHeldToItsRangeAndMappedToTheEngineScale) {
  TtsCubit cubit(service);
  // The given rate is first held to 0.5 to 2.0. The figure is its place in that range: (1.0 - 0.5)
  // / 1.5 = 1/3. The engine scale has its zero at normal speed and two slopes: 0.5 to 1.0 covers
  // -1 to 0, and 1.0 to 2.0 covers 0 to 1.
  const struct {
    double given, stored, figure, engineRate;
  } cases[] = {{3.0, 2.0, 1.0, 1.0}, {0.2, 0.5, 0.0, -1.0}, {1.0, 1.0, 1.0 / 3.0, 0.0}, {1.5, 1.5, 2.0 / 3.0, 0.5}};
  for (const auto& c : cases) {
    cubit.setRate(c.given);
    EXPECT_DOUBLE_EQ(cubit.state().rate, c.stored);
    EXPECT_DOUBLE_EQ(service->rateFigure(), c.figure);
    EXPECT_DOUBLE_EQ(engine->rate, c.engineRate);
  }
}

TEST_F(TtsServiceTest, SentencesGoOneAtATimeAndResumeRestartsThePausedOne) {
  TtsCubit cubit(service);
  cubit.startReading(QStringLiteral("One. Two three. Four"));
  EXPECT_EQ(said(), QStringList{"say One."});
  EXPECT_EQ(cubit.state().status, TtsStatus::playing);
  EXPECT_EQ(cubit.state().currentWordStart, 0);
  EXPECT_EQ(cubit.state().currentWordEnd, 3);
  EXPECT_EQ(extractCurrentSentence(cubit.currentText(), 0, 3), QStringLiteral("One."));
  engine->finishPiece();
  // Positions are in the whole text, not in the sentence: "Two" starts at 5.
  EXPECT_EQ(cubit.state().currentWordStart, 5);
  EXPECT_EQ(extractCurrentSentence(cubit.currentText(), cubit.state().currentWordStart, cubit.state().currentWordEnd),
            QStringLiteral("Two three."));
  cubit.pauseReading();
  EXPECT_EQ(cubit.state().status, TtsStatus::paused);
  // A piece ending while paused does not move on.
  engine->finishPiece();
  cubit.resumeReading();
  // Resuming sends the paused sentence again from its start, so it is listed twice. "Four" is
  // missing because the end that came during the pause was ignored.
  EXPECT_EQ(said(), (QStringList{"say One.", "say Two three.", "pause", "say Two three."}));
  EXPECT_EQ(cubit.state().status, TtsStatus::playing);
  // The first end closes the repeated sentence and starts "Four"; the second closes "Four" and,
  // with nothing left, the reading.
  engine->finishPiece();
  engine->finishPiece();
  EXPECT_EQ(said().last(), QStringLiteral("say Four"));
  EXPECT_EQ(cubit.state().status, TtsStatus::idle);
  EXPECT_FALSE(cubit.state().currentWordStart);
  EXPECT_TRUE(cubit.currentText().isEmpty());
  // After the end "Resume" changes nothing.
  const int calls = engine->calls.size();
  cubit.resumeReading();
  EXPECT_EQ(engine->calls.size(), calls);
  EXPECT_EQ(cubit.state().status, TtsStatus::idle);
}

TEST_F(TtsServiceTest, TheNewestHolderTakesTheEngineEvents) {
  TtsCubit first(service);
  first.startReading(QStringLiteral("One. Two."));
  TtsCubit second(service);
  second.startReading(QStringLiteral("Three. Four."));
  engine->finishPiece();
  // "Four." starts at 7 in the second text. The first cubit gets no more events and keeps the
  // state it had when the second took over, including playing.
  EXPECT_EQ(second.state().currentWordStart, 7);
  EXPECT_EQ(first.state().currentWordStart, 0);
  engine->finishPiece();
  EXPECT_EQ(second.state().status, TtsStatus::idle);
  EXPECT_EQ(first.state().status, TtsStatus::playing);
}

TEST_F(TtsServiceTest, EngineFailuresEndInIdleWithTheWritersText) {
  TtsCubit cubit(service);
  cubit.startReading(QStringLiteral("One. Two."));
  engine->failWith(QStringLiteral("audio device lost"));
  EXPECT_EQ(cubit.state().status, TtsStatus::idle);
  // The state carries the fixed text, not the message the engine gave.
  EXPECT_EQ(cubit.state().error, kTtsEngineErrorText);
  EXPECT_FALSE(cubit.state().currentWordStart);

  // An engine that never becomes ready fails the reading after the wait, on the fake clock.
  engine->setNotReady();
  cubit.startReading(QStringLiteral("Again."));
  EXPECT_EQ(said().filter(QStringLiteral("Again")).size(), 0);
  // A new reading clears the last error at once, and counts as playing while it waits for the
  // engine.
  EXPECT_FALSE(cubit.state().error);
  timers->advance(kEngineReadyWaitMs - 1);
  EXPECT_EQ(cubit.state().status, TtsStatus::playing);
  timers->advance(1);
  EXPECT_EQ(cubit.state().status, TtsStatus::idle);
  EXPECT_EQ(cubit.state().error, kTtsEngineErrorText);

  // One that becomes ready in time speaks.
  cubit.startReading(QStringLiteral("Late."));
  // The engine has been not ready since setNotReady, so the sentence is held until this call.
  engine->becomeReady();
  EXPECT_EQ(said().last(), QStringLiteral("say Late."));
}

TEST_F(TtsServiceTest, AnEngineThatNeverEndsASentenceStopsTheReadingAfterItsTimeLimit) {
  TtsCubit cubit(service);
  const QString first = QStringLiteral("A first sentence of some length.");
  const QString second = QStringLiteral("Short.");
  cubit.startReading(first + QLatin1Char(' ') + second);
  // Sentences that end in time, however long the reading takes in all.
  const int firstLimit = sentenceTimeLimitMs(int(first.size()));
  // One millisecond before the limit. The end then starts a new limit for the next sentence; a
  // limit on the whole reading would run out later in this test.
  timers->advance(firstLimit - 1);
  engine->finishPiece();
  ASSERT_EQ(said().last(), QStringLiteral("say Short."));
  // A paused sentence is not late, however long the pause.
  cubit.pauseReading();
  timers->advance(10 * firstLimit);
  EXPECT_EQ(cubit.state().status, TtsStatus::paused);
  EXPECT_FALSE(cubit.state().error);
  // Resumed, it has the limit of its own length from then on.
  cubit.resumeReading();
  // The limit grows with the length: 32 characters are allowed more time than 6.
  const int secondLimit = sentenceTimeLimitMs(int(second.size()));
  EXPECT_GT(firstLimit, secondLimit);
  timers->advance(secondLimit - 1);
  EXPECT_EQ(cubit.state().status, TtsStatus::playing);
  EXPECT_FALSE(cubit.state().error);
  // Emptied so that the check below sees only what the time limit itself sends to the engine.
  engine->calls.clear();
  timers->advance(1);
  EXPECT_EQ(cubit.state().status, TtsStatus::idle);
  EXPECT_EQ(cubit.state().error, kTtsStalledText);
  EXPECT_FALSE(cubit.state().currentWordStart);
  EXPECT_EQ(engine->calls, QStringList{"stop"});
  EXPECT_FALSE(service->isSpeaking());
  // A late end from the engine changes nothing, and the next reading starts clean.
  engine->finishPiece();
  EXPECT_EQ(cubit.state().error, kTtsStalledText);
  cubit.startReading(QStringLiteral("Again."));
  EXPECT_EQ(cubit.state().status, TtsStatus::playing);
  EXPECT_FALSE(cubit.state().error);
  engine->finishPiece();
  // A reading that ended normally leaves no limit running that could report a stall later.
  timers->advance(10 * firstLimit);
  EXPECT_EQ(cubit.state().status, TtsStatus::idle);
  EXPECT_FALSE(cubit.state().error);
}

TEST_F(TtsServiceTest, VoicesAndAvailability) {
  engine->voiceList.clear();
  // An engine with no voices counts as unavailable.
  EXPECT_FALSE(service->isAvailable());
  for (int i = 0; i < 400; ++i) engine->voiceList.push_back({QStringLiteral("v%1").arg(i), QStringLiteral("en_US")});
  // A nameless voice stays in the list, but its map has no "name" entry at all rather than an
  // empty one.
  engine->voiceList[1].name.clear();
  EXPECT_TRUE(service->isAvailable());
  TtsCubit cubit(service);
  cubit.loadVoices();
  ASSERT_EQ(cubit.state().availableVoices.size(), 400u);
  EXPECT_EQ(cubit.state().availableVoices[0].at(QStringLiteral("name")), QStringLiteral("v0"));
  EXPECT_FALSE(cubit.state().availableVoices[1].count(QStringLiteral("name")));
  cubit.selectVoice(cubit.state().availableVoices[2]);
  EXPECT_EQ(cubit.state().currentVoiceName, QStringLiteral("v2"));
  EXPECT_TRUE(engine->calls.contains(QStringLiteral("voice v2")));

  // The engine still holds its 400 voices; the error alone makes the list empty and the service
  // unavailable.
  engine->voicesError = QStringLiteral("bus closed");
  EXPECT_TRUE(service->getVoices().empty());
  EXPECT_FALSE(service->isAvailable());
  // A service without an engine does nothing.
  TtsService none(nullptr, timers);
  none.speak(QStringLiteral("x"));
  EXPECT_FALSE(none.isAvailable());
  EXPECT_TRUE(none.getVoices().empty());
}

}  // namespace
}  // namespace tellwick::read_aloud
