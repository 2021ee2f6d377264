/*
 * Reads a text aloud by cutting it into sentences and feeding them to the engine one after
 * another. speak fills sentences_ and sayCurrent sends the one at current_; the engine's finish
 * signal moves the index on until complete is called. Two timers guard the waits, one for an
 * engine that is not ready yet and one for a sentence that does not end. active_ stays true from
 * speak until the end, a stop or a failure, pauses included; engine events that arrive while it is
 * false reach no callback.
 */
#include "features/read_aloud/domain/tts_service.h"

#include <algorithm>

#include "platform/log/debug_log.h"

namespace tellwick::read_aloud {

TtsService::TtsService(std::shared_ptr<TtsEngine> engine, std::shared_ptr<TimerSource> timers)
    : engine_(std::move(engine)), timers_(timers ? std::move(timers) : makeQtTimerSource()) {
  if (!engine_) return;
  connect(engine_.get(), &TtsEngine::pieceFinished, this, &TtsService::onPieceFinished);
  connect(engine_.get(), &TtsEngine::stateChanged, this, &TtsService::onEngineState);
}

TtsService::~TtsService() {
  readyWait_.reset();
  sentenceWait_.reset();
  if (engine_ && active_) engine_->stop();
}

void TtsService::installCallbacks(Callbacks callbacks) { callbacks_ = std::move(callbacks); }

bool TtsService::isAvailable() const {
  // An engine that is still starting passes this test if it already lists a voice; sayCurrent then
  // does the waiting.
  if (!engine_ || engine_->state() == TtsEngineState::error) return false;
  auto voices = engine_->voices();
  return voices.ok() && !voices.value().empty();
}

void TtsService::speak(const QString& text) {
  if (!engine_) return;
  if (active_) engine_->stop();
  // A limit left over from the previous text would otherwise end this one.
  readyWait_.reset();
  sentenceWait_.reset();
  waitingForReady_ = false;
  text_ = text;
  sentences_ = splitSentences(text_);
  current_ = 0;
  paused_ = false;
  active_ = !sentences_.empty();
  // A text of white space alone has no sentences and is reported as complete during this call.
  if (!active_) {
    if (callbacks_.complete) callbacks_.complete();
    return;
  }
  sayCurrent();
}

void TtsService::sayCurrent() {
  if (!active_ || current_ >= sentences_.size()) return;
  const TtsEngineState state = engine_->state();
  if (state == TtsEngineState::error) {
    fail(QStringLiteral("The speech engine is not working."));
    return;
  }
  if (state == TtsEngineState::notReady) {
    // The engine is still starting: the sentence goes out once it is ready, or the reading fails.
    waitingForReady_ = true;
    readyWait_ = timers_->startSingleShot(kEngineReadyWaitMs, [this] {
      if (waitingForReady_) fail(QStringLiteral("The speech engine did not become ready."));
    });
    return;
  }
  const TextRange sentence = sentences_[current_];
  // An engine that never ends a sentence (no audio output) must not leave
  // the reading "speaking" for ever.
  sentenceWait_ = timers_->startSingleShot(sentenceTimeLimitMs(sentence.end - sentence.start), [this] { stall(); });
  // The limit is already running here, so a finish reported during the call clears it. Fifty
  // characters get 50 * 200 + 10000 = 20000 ms.
  engine_->say(text_.mid(sentence.start, sentence.end - sentence.start));
  const TextRange word = firstWord(text_, sentence);
  if (callbacks_.progress) callbacks_.progress(word.start, word.end);
}

void TtsService::onPieceFinished() {
  if (!active_ || paused_ || waitingForReady_) return;
  sentenceWait_.reset();
  ++current_;
  if (current_ >= sentences_.size()) {
    // The reading is closed before the callback, which may then start a new text from within.
    active_ = false;
    sentences_.clear();
    if (callbacks_.complete) callbacks_.complete();
    return;
  }
  sayCurrent();
}

void TtsService::onEngineState(TtsEngineState state, const QString& error) {
  if (state == TtsEngineState::error) {
    logDebug(QStringLiteral("TtsService"), QStringLiteral("engine error (%1 characters)").arg(error.size()));
    if (active_) fail(error);
    return;
  }
  // Ready counts only while a sentence is held back for it; at other times the change is ignored.
  if (state == TtsEngineState::ready && waitingForReady_) {
    waitingForReady_ = false;
    readyWait_.reset();
    sayCurrent();
  }
}

// Calls no callback, so stop ends silently, while fail and stall tell the holder afterwards, when
// isSpeaking is already false.
void TtsService::endReading() {
  active_ = false;
  paused_ = false;
  waitingForReady_ = false;
  readyWait_.reset();
  sentenceWait_.reset();
  sentences_.clear();
  if (engine_) engine_->stop();
}

void TtsService::fail(const QString& error) {
  endReading();
  if (callbacks_.failed) callbacks_.failed(error);
}

void TtsService::stall() {
  if (!active_ || paused_) return;
  logDebug(QStringLiteral("TtsService"), QStringLiteral("a sentence outlasted its time limit"));
  endReading();
  if (callbacks_.stalled) callbacks_.stalled();
  else if (callbacks_.failed) callbacks_.failed(QString());
}

void TtsService::stop() {
  if (!engine_) return;
  endReading();
}

void TtsService::pause() {
  if (!engine_ || !active_ || paused_) return;
  paused_ = true;
  // A paused sentence is not late; resume says it again with a new limit.
  sentenceWait_.reset();
  engine_->pause();
}

void TtsService::resume() {
  if (!engine_ || !active_ || !paused_) return;
  paused_ = false;
  // The engine's own resume is not used: stop drops the rest of the paused piece, and sayCurrent
  // sends the whole sentence with a new time limit and reports its first word again.
  engine_->stop();
  sayCurrent();
}

double TtsService::engineRateFor(double rate) {
  rate = std::clamp(rate, 0.5, 2.0);
  // Two slopes meet at 1.0: 0.75 gives -0.25 / 0.5 = -0.5 and 1.5 gives 0.5, while the ends 0.5
  // and 2.0 give -1 and 1.
  return std::clamp(rate <= 1.0 ? (rate - 1.0) / 0.5 : rate - 1.0, -1.0, 1.0);
}

void TtsService::setRate(double rate) {
  if (!engine_) return;
  // The normal rate 1.0 gives 0.5 / 1.5, one third, which is also the figure before the first
  // call.
  rateFigure_ = std::clamp((rate - 0.5) / 1.5, 0.0, 1.0);
  engine_->setRate(engineRateFor(rate));
}

void TtsService::setVoice(const VoiceMap& voice) {
  if (!engine_) return;
  const auto name = voice.find(QStringLiteral("name"));
  const auto locale = voice.find(QStringLiteral("locale"));
  engine_->setVoice({name == voice.end() ? QString() : name->second, locale == voice.end() ? QString() : locale->second});
}

std::vector<VoiceMap> TtsService::getVoices() const {
  if (!engine_) return {};
  auto voices = engine_->voices();
  if (!voices.ok()) {
    logDebug(QStringLiteral("TtsService.getVoices error: ") + voices.error());
    return {};
  }
  std::vector<VoiceMap> out;
  out.reserve(voices.value().size());
  for (const TtsVoice& voice : voices.value()) {
    VoiceMap map;
    // A nameless voice gets no "name" key, so selecting it in TtsCubit leaves the shown voice name
    // as it was.
    if (!voice.name.isEmpty()) map[QStringLiteral("name")] = voice.name;
    map[QStringLiteral("locale")] = voice.locale;
    out.push_back(std::move(map));
  }
  return out;
}

}  // namespace tellwick::read_aloud
