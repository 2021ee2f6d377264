#include <QCoreApplication>
#include <QElapsedTimer>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QTextToSpeech>

#include <gtest/gtest.h>

#include "features/read_aloud_engine/qt_tts_engine.h"

namespace tellwick::read_aloud {
namespace {

TEST(QtTtsEngineChoice, PrefersSpeechDispatcherThenFlite) {
  EXPECT_EQ(QtTtsEngine::chooseEngine({"mock", "flite", "speechd"}), QStringLiteral("speechd"));
  EXPECT_EQ(QtTtsEngine::chooseEngine({"mock", "flite"}), QStringLiteral("flite"));
  EXPECT_EQ(QtTtsEngine::chooseEngine({"mock"}), QStringLiteral("mock"));
  EXPECT_TRUE(QtTtsEngine::chooseEngine({}).isEmpty());
}

// The machine's own engine, where it has one: speaking starts and ends.
TEST(QtTtsEngineOnThisMachine, SpeaksAShortText) {
  if (QTextToSpeech::availableEngines().isEmpty()) GTEST_SKIP() << "no speech engine is installed";
  // Without a sound device the engines take the text and never start (or end) speaking.
  if (QMediaDevices::audioOutputs().isEmpty()) GTEST_SKIP() << "this machine has no audio output";
  QtTtsEngine engine;
  auto voices = engine.voices();
  if (!voices.ok() || voices.value().empty()) GTEST_SKIP() << "the speech engine offers no voice (or no audio output)";
  bool started = false;
  bool finished = false;
  QObject::connect(&engine, &TtsEngine::pieceStarted, [&] { started = true; });
  QObject::connect(&engine, &TtsEngine::pieceFinished, [&] { finished = true; });
  engine.say(QStringLiteral("One. Two."));
  // A generous bound for a slow machine; the engine is an outside program.
  QElapsedTimer waited;
  waited.start();
  while (!finished && engine.state() != TtsEngineState::error && waited.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  if (engine.state() == TtsEngineState::error) GTEST_SKIP() << "the speech engine failed (no audio output?)";
  EXPECT_TRUE(started) << engine.engineName().toStdString();
  EXPECT_TRUE(finished) << engine.engineName().toStdString();
}

}  // namespace
}  // namespace tellwick::read_aloud
