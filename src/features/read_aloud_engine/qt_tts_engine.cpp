/*
 * Drives one QTextToSpeech and turns its state changes into the start and end of spoken pieces.
 * say marks a piece as pending, the first Speaking turns that into sounding, and the next Ready
 * ends it. A stop or an error clears both marks. When no engine is found speech_ stays null: the
 * commands then do nothing, and voices and state report an error.
 */
#include "features/read_aloud_engine/qt_tts_engine.h"

#include <QLocale>
#include <QTextToSpeech>
#include <QVoice>

namespace tellwick::read_aloud {

QString QtTtsEngine::chooseEngine(const QStringList& available) {
  for (const QString& preferred : {QStringLiteral("speechd"), QStringLiteral("flite")}) {
    if (available.contains(preferred)) return preferred;
  }
  return available.isEmpty() ? QString() : available.first();
}

QtTtsEngine::QtTtsEngine(QObject* parent) : QtTtsEngine(QTextToSpeech::availableEngines(), parent) {}

QtTtsEngine::QtTtsEngine(const QStringList& engines, QObject* parent) : TtsEngine(parent) {
  engineName_ = chooseEngine(engines);
  if (engineName_.isEmpty()) return;
  speech_ = new QTextToSpeech(engineName_, this);
  connect(speech_, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State state) { onQtState(state); });
}

QtTtsEngine::~QtTtsEngine() = default;

void QtTtsEngine::onQtState(int state) {
  switch (state) {
    case QTextToSpeech::Speaking:
      // Speaking also arrives after a resume; pending_ is clear by then, so a piece is announced
      // once.
      if (pending_) {
        pending_ = false;
        sounding_ = true;
        emit pieceStarted();
      }
      emit stateChanged(TtsEngineState::speaking, {});
      break;
    case QTextToSpeech::Paused:
      emit stateChanged(TtsEngineState::paused, {});
      break;
    case QTextToSpeech::Ready:
      emit stateChanged(TtsEngineState::ready, {});
      // Only the end of a piece that sounded counts; a stop's late Ready does not.
      if (sounding_) {
        // Cleared before the signal, so a handler that says the next piece straight away does not
        // have its new marks wiped afterwards.
        sounding_ = false;
        emit pieceFinished();
      }
      break;
    default:
      pending_ = sounding_ = false;
      emit stateChanged(TtsEngineState::error, speech_->errorString());
      break;
  }
}

void QtTtsEngine::say(const QString& text) {
  if (!speech_) return;
  // Set before the text is handed over, in case the engine reports Speaking within the call.
  pending_ = true;
  sounding_ = false;
  speech_->say(text);
}

void QtTtsEngine::stop() {
  // Cleared ahead of the engine's stop, so a Ready that comes during or after that call does not
  // count as a finished piece.
  pending_ = sounding_ = false;
  if (speech_) speech_->stop(QTextToSpeech::BoundaryHint::Immediate);
}

void QtTtsEngine::pause() {
  if (speech_) speech_->pause(QTextToSpeech::BoundaryHint::Immediate);
}

void QtTtsEngine::resume() {
  if (speech_) speech_->resume();
}

void QtTtsEngine::setRate(double engineRate) {
  if (speech_) speech_->setRate(engineRate);
}

void QtTtsEngine::setVoice(const TtsVoice& voice) {
  if (!speech_) return;
  for (const QVoice& candidate : speech_->availableVoices()) {
    // An empty locale accepts any, and the first match wins. With no match the engine keeps the
    // voice it has.
    if (candidate.name() == voice.name && (voice.locale.isEmpty() || candidate.locale().name() == voice.locale)) {
      speech_->setVoice(candidate);
      return;
    }
  }
}

Result<std::vector<TtsVoice>, QString> QtTtsEngine::voices() const {
  if (!speech_) return fail(QStringLiteral("no speech engine is installed"));
  if (speech_->state() == QTextToSpeech::Error) return fail(speech_->errorString());
  std::vector<TtsVoice> out;
  // Name and locale take the same form setVoice compares, so an entry from this list can be passed
  // back to it.
  for (const QVoice& voice : speech_->availableVoices()) out.push_back({voice.name(), voice.locale().name()});
  return out;
}

TtsEngineState QtTtsEngine::state() const {
  if (!speech_) return TtsEngineState::error;
  switch (speech_->state()) {
    case QTextToSpeech::Ready:
      return TtsEngineState::ready;
    case QTextToSpeech::Speaking:
      return TtsEngineState::speaking;
    case QTextToSpeech::Paused:
      return TtsEngineState::paused;
    default:
      return TtsEngineState::error;
  }
}

}  // namespace tellwick::read_aloud
