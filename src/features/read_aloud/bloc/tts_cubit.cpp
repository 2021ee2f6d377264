/*
 * Turns the calls of a read-aloud bar and the events of the speech service into one TtsState that
 * listeners follow. A call goes down to the service and a new state goes out; word positions, the
 * end and failures come back through the callbacks installed at construction. currentText_ links
 * the two directions: a start sets it, the end of a reading empties it, and resume and close look
 * at it to tell whether there is a reading to act on.
 */
#include "features/read_aloud/bloc/tts_cubit.h"

#include <algorithm>

#include "platform/log/debug_log.h"

namespace tellwick::read_aloud {

// A field left out of the changes keeps its old value, so an empty word position cannot clear one;
// clearWordPositions does that and wins over positions given with it. The error is carried over as
// it is.
TtsState TtsState::copyWith(const Changes& c) const {
  TtsState next = *this;
  if (c.status) next.status = *c.status;
  if (c.rate) next.rate = *c.rate;
  if (c.currentVoiceName) next.currentVoiceName = c.currentVoiceName;
  if (c.availableVoices) next.availableVoices = *c.availableVoices;
  if (c.clearWordPositions) {
    next.currentWordStart.reset();
    next.currentWordEnd.reset();
  } else {
    if (c.currentWordStart) next.currentWordStart = c.currentWordStart;
    if (c.currentWordEnd) next.currentWordEnd = c.currentWordEnd;
  }
  return next;
}

// The callbacks hold a weak pointer to alive_, because the service is shared and can outlive this
// object; once alive_ is gone they return without touching `this`.
TtsCubit::TtsCubit(std::shared_ptr<TtsService> service) : Cubit(TtsState{}), service_(std::move(service)) {
  // The newest holder takes the engine's events; an earlier one hears nothing more.
  std::weak_ptr<const int> alive = alive_;
  TtsService::Callbacks callbacks;
  callbacks.complete = [this, alive] {
    if (!alive.expired()) onPlaybackComplete();
  };
  callbacks.progress = [this, alive](int start, int end) {
    if (!alive.expired()) onPlaybackProgress(start, end);
  };
  callbacks.failed = [this, alive](const QString& error) {
    if (!alive.expired()) onPlaybackFailed(error);
  };
  callbacks.stalled = [this, alive] {
    if (!alive.expired()) stopWith(kTtsStalledText);
  };
  service_->installCallbacks(std::move(callbacks));
}

TtsCubit::~TtsCubit() { close(); }

void TtsCubit::onClose() {
  // A holder with no reading of its own leaves the shared service alone.
  if (!currentText_.isEmpty()) service_->stop();
  currentText_.clear();
}

void TtsCubit::loadVoices() {
  emitState(state().copyWith({.availableVoices = service_->getVoices()}));
}

void TtsCubit::startReading(const QString& text) {
  if (text.isEmpty() || isClosed()) return;
  currentText_ = text;
  service_->setRate(state().rate);
  // The state turns first: the engine may report the first word, or the end, during the call.
  TtsState next = state().copyWith({.status = TtsStatus::playing, .clearWordPositions = true});
  next.error.reset();
  emitState(next);
  service_->speak(text);
}

void TtsCubit::pauseReading() {
  if (isClosed()) return;
  service_->pause();
  emitState(state().copyWith({.status = TtsStatus::paused}));
}

void TtsCubit::resumeReading() {
  if (currentText_.isEmpty() || isClosed()) return;
  emitState(state().copyWith({.status = TtsStatus::playing}));
  // A reading the service still holds as paused goes on from its sentence; one it no longer holds
  // starts again from the beginning of currentText_.
  if (service_->isPaused()) {
    service_->resume();
  } else if (!service_->isSpeaking()) {
    service_->speak(currentText_);
  }
}

void TtsCubit::stopReading() {
  if (isClosed()) return;
  service_->stop();
  currentText_.clear();
  emitState(state().copyWith({.status = TtsStatus::idle, .clearWordPositions = true}));
}

void TtsCubit::setRate(double rate) {
  rate = std::clamp(rate, 0.5, 2.0);
  service_->setRate(rate);
  emitState(state().copyWith({.rate = rate}));
}

void TtsCubit::selectVoice(const VoiceMap& voice) {
  service_->setVoice(voice);
  const auto name = voice.find(QStringLiteral("name"));
  if (name != voice.end()) emitState(state().copyWith({.currentVoiceName = name->second}));
}

void TtsCubit::onPlaybackProgress(int start, int end) {
  emitState(state().copyWith({.currentWordStart = start, .currentWordEnd = end}));
}

void TtsCubit::onPlaybackComplete() {
  currentText_.clear();
  emitState(state().copyWith({.status = TtsStatus::idle, .clearWordPositions = true}));
}

void TtsCubit::onPlaybackFailed(const QString& error) {
  // The log gets the length of the engine's message and the state a fixed sentence; the engine's
  // wording goes to neither.
  logDebug(QStringLiteral("TtsCubit"), QStringLiteral("reading stopped by an engine error (%1 characters)").arg(error.size()));
  stopWith(kTtsEngineErrorText);
}

// Changes has no error field, so the error is set on the copy. With the text emptied, a later
// resume does nothing.
void TtsCubit::stopWith(const QString& error) {
  currentText_.clear();
  TtsState next = state().copyWith({.status = TtsStatus::idle, .clearWordPositions = true});
  next.error = error;
  emitState(next);
}

}  // namespace tellwick::read_aloud
