#pragma once

// The process-wide typewriter sounds. The sound sets are not bundled yet, so
// nothing is loaded and nothing plays; the editor view still asks at the
// same moments, and the requests are counted.

#include <optional>

#include "features/editor/domain/typewriter_sound_profile.h"

namespace tellwick::editing {

class TypewriterSoundService {
 public:
  static TypewriterSoundService& instance();

  // Prepares once, then makes `profile` current and applies the volume.
  void init(TypewriterSoundProfile profile);
  void setProfile(TypewriterSoundProfile profile);
  // Limited to 0..1.
  void setVolume(double volume);
  void setBellEnabled(bool on) { bellEnabled_ = on; }

  // Nothing happens before preparation or without loaded sounds.
  void play();
  void playReturn();

  bool prepared() const { return prepared_; }
  std::optional<TypewriterSoundProfile> currentProfile() const { return profile_; }
  double volume() const { return volume_; }
  bool bellEnabled() const { return bellEnabled_; }
  int keyRequests() const { return keyRequests_; }
  int returnRequests() const { return returnRequests_; }

 private:
  bool prepared_ = false;
  bool soundsLoaded_ = false;
  std::optional<TypewriterSoundProfile> profile_;
  double volume_ = 0.5;
  bool bellEnabled_ = true;
  int keyRequests_ = 0;
  int returnRequests_ = 0;
};

}  // namespace tellwick::editing
