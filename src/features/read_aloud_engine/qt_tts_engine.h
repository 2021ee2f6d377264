#pragma once

// The machine's speech engine through Qt TextToSpeech: the speech-dispatcher
// engine when there is one, then flite, then any other.

#include <QStringList>

#include <memory>

#include "features/read_aloud/domain/tts_engine.h"

class QTextToSpeech;

namespace tellwick::read_aloud {

class QtTtsEngine final : public TtsEngine {
  Q_OBJECT

 public:
  // Over the engines installed.
  explicit QtTtsEngine(QObject* parent = nullptr);
  // Over the engines named (none: the editor tells the writer there is no engine).
  explicit QtTtsEngine(const QStringList& engines, QObject* parent = nullptr);
  ~QtTtsEngine() override;

  // The engine picked from those installed; empty when there is none.
  static QString chooseEngine(const QStringList& available);
  QString engineName() const { return engineName_; }

  void say(const QString& text) override;
  void stop() override;
  void pause() override;
  void resume() override;
  void setRate(double engineRate) override;
  void setVoice(const TtsVoice& voice) override;
  Result<std::vector<TtsVoice>, QString> voices() const override;
  TtsEngineState state() const override;

 private:
  void onQtState(int state);

  QString engineName_;
  QTextToSpeech* speech_ = nullptr;
  // A piece was handed over and has not begun / is sounding; a stop ends both.
  bool pending_ = false;
  bool sounding_ = false;
};

}  // namespace tellwick::read_aloud
