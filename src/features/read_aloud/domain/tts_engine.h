#pragma once

// The speech engine as read-aloud sees it: one piece of text at a time, with
// its start and end reported, so that tests can stand in for the machine's
// engine and the real one can be swapped.

#include <QObject>
#include <QString>

#include <vector>

#include "platform/result/result.h"

namespace tellwick::read_aloud {

struct TtsVoice {
  QString name;
  QString locale;
  bool operator==(const TtsVoice&) const = default;
};

enum class TtsEngineState { notReady, ready, speaking, paused, error };

class TtsEngine : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  ~TtsEngine() override = default;

  virtual void say(const QString& text) = 0;
  virtual void stop() = 0;
  virtual void pause() = 0;
  virtual void resume() = 0;
  // -1 (slowest) .. 1 (fastest), 0 normal.
  virtual void setRate(double engineRate) = 0;
  virtual void setVoice(const TtsVoice& voice) = 0;
  [[nodiscard]] virtual Result<std::vector<TtsVoice>, QString> voices() const = 0;
  virtual TtsEngineState state() const = 0;

 signals:
  void stateChanged(tellwick::read_aloud::TtsEngineState state, const QString& errorText);
  // The piece handed to `say` began to sound, and ended (not after a stop).
  void pieceStarted();
  void pieceFinished();
};

}  // namespace tellwick::read_aloud
