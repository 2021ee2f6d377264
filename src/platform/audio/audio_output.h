#pragma once

// Sound playback as the application needs it: a few players, each with its
// own volume, that start short sounds from bytes in memory. Playback is
// asynchronous; a start never waits for the sound to end.

#include <QByteArray>

#include "platform/result/result.h"

namespace tellwick::audio {

enum class AudioError {
  noOutputDevice,  // nothing to play on (a server, a CI machine)
  unplayable,      // the bytes are not a sound the player can take
};

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;

  // A new player, numbered from 0 in the order made; fails when there is no
  // device to play on.
  [[nodiscard]] virtual Result<int, AudioError> makePlayer() = 0;
  // 0 to 1.
  virtual void setVolume(int player, double volume) = 0;
  // Plays `wav` (a complete 44,100 Hz mono 16-bit PCM file) on `player`,
  // cutting off what that player was playing.
  [[nodiscard]] virtual Result<void, AudioError> start(int player, const QByteArray& wav) = 0;
};

}  // namespace tellwick::audio
