#pragma once

// The one speech client of the process. It hands the engine one sentence at a
// time, reports each sentence's first word as the progress of the text it was
// given, and tells the newest state holder when the text ends or the engine fails.

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "features/read_aloud/domain/tts_engine.h"
#include "features/read_aloud/domain/tts_text.h"
#include "platform/time/timer_source.h"

namespace tellwick::read_aloud {

using VoiceMap = std::map<QString, QString>;

// How long the engine may take to become ready for a text.
inline constexpr int kEngineReadyWaitMs = 10000;
// How long one sentence may take before the engine counts as stopped: its
// characters at the slowest rate (about 60 words a minute), plus a margin.
inline constexpr int kSlowestMsPerCharacter = 200;
inline constexpr int kSentenceMarginMs = 10000;
inline constexpr int sentenceTimeLimitMs(int characters) {
  return characters * kSlowestMsPerCharacter + kSentenceMarginMs;
}

class TtsService : public QObject {
  Q_OBJECT

 public:
  struct Callbacks {
    std::function<void()> complete;
    std::function<void(int start, int end)> progress;
    std::function<void(const QString& error)> failed;
    // A sentence outlasted its time limit: the engine stopped answering.
    std::function<void()> stalled;
  };

  // A null engine: every operation does nothing and the service is unavailable.
  TtsService(std::shared_ptr<TtsEngine> engine, std::shared_ptr<TimerSource> timers);
  ~TtsService() override;

  // Replaces the callbacks of the holder installed before.
  void installCallbacks(Callbacks callbacks);

  // An engine that is not failed and offers a voice.
  bool isAvailable() const;

  void speak(const QString& text);
  void stop();
  void pause();
  // Speaks the paused sentence again from its start, then goes on.
  void resume();
  // The logical rate, 0.5 .. 2.0; the engine gets -1 .. 1 with 1.0 at 0.
  void setRate(double rate);
  // The rate as a 0 .. 1 figure, (rate - 0.5) / 1.5, of the last setRate.
  double rateFigure() const { return rateFigure_; }
  static double engineRateFor(double rate);
  void setVoice(const VoiceMap& voice);
  std::vector<VoiceMap> getVoices() const;

  bool isSpeaking() const { return active_; }
  bool isPaused() const { return active_ && paused_; }

  static QString extractPlainText(const QString& text) { return read_aloud::extractPlainText(text); }

 private:
  void sayCurrent();
  void onPieceFinished();
  void onEngineState(TtsEngineState state, const QString& error);
  void fail(const QString& error);
  void stall();
  // Ends the reading and the waits, and silences the engine.
  void endReading();

  std::shared_ptr<TtsEngine> engine_;
  std::shared_ptr<TimerSource> timers_;
  Callbacks callbacks_;
  QString text_;
  std::vector<TextRange> sentences_;
  std::size_t current_ = 0;
  bool active_ = false;
  bool paused_ = false;
  bool waitingForReady_ = false;
  std::unique_ptr<Timer> readyWait_;
  std::unique_ptr<Timer> sentenceWait_;
  double rateFigure_ = 1.0 / 3.0;
};

}  // namespace tellwick::read_aloud
