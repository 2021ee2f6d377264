#pragma once

// A sound device for tests: it makes players, keeps their volumes and
// records every sound started, with the player it was started on.

#include <vector>

#include "platform/audio/audio_output.h"

namespace tellwick::editing::testing {

// Records what the service asks of the sound device.
class RecordingOutput : public audio::AudioOutput {
 public:
  struct Start {
    int player;
    QByteArray wav;
  };
  Result<int, audio::AudioError> makePlayer() override {
    ++made;
    if (!hasDevice) return fail(audio::AudioError::noOutputDevice);
    volumes.push_back(-1);
    return static_cast<int>(volumes.size()) - 1;
  }
  void setVolume(int player, double volume) override { volumes.at(static_cast<std::size_t>(player)) = volume; }
  Result<void, audio::AudioError> start(int player, const QByteArray& wav) override {
    starts.push_back({player, wav});
    return {};
  }
  std::vector<int> startedPlayers() const {
    std::vector<int> out;
    for (const Start& s : starts) out.push_back(s.player);
    return out;
  }

  bool hasDevice = true;
  int made = 0;
  std::vector<double> volumes;
  std::vector<Start> starts;
};


}  // namespace tellwick::editing::testing
