#include "features/editor/data/services/typewriter_sound_service.h"

#include <algorithm>

namespace tellwick::editing {

TypewriterSoundService& TypewriterSoundService::instance() {
  static TypewriterSoundService service;
  return service;
}

void TypewriterSoundService::init(TypewriterSoundProfile profile) {
  prepared_ = true;
  profile_ = profile;
  setVolume(volume_);
}

void TypewriterSoundService::setProfile(TypewriterSoundProfile profile) {
  if (!prepared_) {
    init(profile);
    return;
  }
  profile_ = profile;
  setVolume(volume_);
}

void TypewriterSoundService::setVolume(double volume) { volume_ = std::clamp(volume, 0.0, 1.0); }

void TypewriterSoundService::play() {
  ++keyRequests_;
  if (!prepared_ || !soundsLoaded_) return;
}

void TypewriterSoundService::playReturn() {
  ++returnRequests_;
  if (!prepared_ || !soundsLoaded_) return;
}

}  // namespace tellwick::editing
