/*
 * Stands in for a speech engine with a log and a state the test can set. Commands such as say()
 * and stop() are noted in `calls`, and spoken texts also in `spoken`. The test then plays the
 * engine's part with finishPiece(), failWith() and becomeReady(), which set the state first and
 * emit their signals after.
 */
#pragma once

// A speech engine that speaks nothing: it records what it is asked and lets
// the test end the piece being spoken, fail, or stay unready.

#include <QStringList>

#include "features/read_aloud/domain/tts_engine.h"

namespace tellwick::read_aloud {

class FakeTtsEngine final : public TtsEngine {
 public:
  void say(const QString& text) override {
    calls << QStringLiteral("say ") + text;
    spoken << text;
    state_ = TtsEngineState::speaking;
    emit pieceStarted();
  }
  void stop() override {
    calls << QStringLiteral("stop");
    // Stopping does not make an unready or failed engine ready.
    if (state_ != TtsEngineState::notReady && state_ != TtsEngineState::error) state_ = TtsEngineState::ready;
  }
  void pause() override {
    calls << QStringLiteral("pause");
    state_ = TtsEngineState::paused;
  }
  void resume() override {
    calls << QStringLiteral("resume");
    state_ = TtsEngineState::speaking;
  }
  void setRate(double engineRate) override {
    rate = engineRate;
    calls << QStringLiteral("rate ") + QString::number(engineRate);
  }
  void setVoice(const TtsVoice& voice) override { calls << QStringLiteral("voice ") + voice.name; }
  Result<std::vector<TtsVoice>, QString> voices() const override {
    if (voicesError) return fail(*voicesError);
    return voiceList;
  }
  TtsEngineState state() const override { return state_; }

  // The piece being spoken ends.
  void finishPiece() {
    state_ = TtsEngineState::ready;
    emit stateChanged(state_, {});
    // The state is already ready here, so a listener may call say() at once and leave the engine
    // speaking.
    emit pieceFinished();
  }
  void failWith(const QString& error) {
    state_ = TtsEngineState::error;
    emit stateChanged(state_, error);
  }
  void becomeReady() {
    state_ = TtsEngineState::ready;
    emit stateChanged(state_, {});
  }
  // No signal goes out, unlike becomeReady().
  void setNotReady() { state_ = TtsEngineState::notReady; }

  QStringList calls;
  QStringList spoken;
  double rate = 0;
  std::vector<TtsVoice> voiceList{{QStringLiteral("Alba"), QStringLiteral("en_GB")}};
  std::optional<QString> voicesError;

 private:
  TtsEngineState state_ = TtsEngineState::ready;
};

}  // namespace tellwick::read_aloud
