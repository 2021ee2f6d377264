#pragma once

// Sound playback over Qt Multimedia: every player is a QAudioSink on the
// default output device in 44,100 Hz mono 16-bit, fed from a buffer over the
// sound's samples, with a small device buffer so a key click starts at once.

#include <memory>
#include <vector>

#include "platform/audio/audio_output.h"

namespace tellwick::audio {

class QtAudioOutput final : public AudioOutput {
 public:
  QtAudioOutput();
  ~QtAudioOutput() override;
  QtAudioOutput(const QtAudioOutput&) = delete;
  QtAudioOutput& operator=(const QtAudioOutput&) = delete;

  Result<int, AudioError> makePlayer() override;
  void setVolume(int player, double volume) override;
  Result<void, AudioError> start(int player, const QByteArray& wav) override;

  // Whether this machine has an output device that takes the format.
  static bool hasOutputDevice();

 private:
  struct Player;
  std::vector<std::unique_ptr<Player>> players_;
};

// The sample bytes of a 44,100 Hz mono 16-bit PCM WAV file; empty for
// anything else.
QByteArray pcmSamplesOfWav(const QByteArray& wav);

}  // namespace tellwick::audio
