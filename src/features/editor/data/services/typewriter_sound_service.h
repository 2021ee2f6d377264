#pragma once

// The process-wide typewriter sounds: a key click on every change of the
// text, a carriage return (and the bell) on a new paragraph. Four sets are
// made in memory on first use; the "real" set reads three WAV files from the
// application's assets. Sounds are made once per set and kept, so a key press
// only picks the next of four key players and starts bytes already in memory.
//
// Everything runs on the UI thread. `init` sets the players up once (at the
// next turn of the event loop, shared by every call that comes meanwhile);
// a set-up that fails (no output device) stays failed for the process, and
// nothing ever plays. Playback failures are swallowed: typing never waits
// for, or fails on, a sound.

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "features/editor/data/services/typewriter_sound_synthesis.h"
#include "features/editor/domain/typewriter_sound_profile.h"
#include "platform/result/result.h"

class QObject;
template <class T>
class QPromise;

namespace tellwick::audio {
class AudioOutput;
}

namespace tellwick::editing {

enum class SoundError {
  noOutputDevice,   // set-up failed: nothing to play on
  missingAsset,     // a recorded sound is not among the assets
};
using SoundResult = Result<void, SoundError>;

// The bytes of an asset of the audio folder ("real_key.wav"); none when missing.
using SoundAssetReader = std::function<std::optional<QByteArray>(const QString& fileName)>;

struct SoundGains {
  double key;
  double carriageReturn;
  double bell;
};
SoundGains soundGains(TypewriterSoundProfile profile);

class TypewriterSoundService {
 public:
  // Without an output nothing can be set up, and nothing plays.
  TypewriterSoundService(std::shared_ptr<audio::AudioOutput> output, SoundAssetReader assets);
  ~TypewriterSoundService();
  TypewriterSoundService(const TypewriterSoundService&) = delete;
  TypewriterSoundService& operator=(const TypewriterSoundService&) = delete;

  // The installed service; until one is installed, a silent one.
  static TypewriterSoundService& instance();
  // At the composition root (and in tests): replaces the process's service.
  static void install(std::unique_ptr<TypewriterSoundService> service);

  // Sets up once, then loads `profile`'s sounds if needed, makes it current
  // and applies the volumes.
  QFuture<SoundResult> init(TypewriterSoundProfile profile);
  // As init before set-up; afterwards loads and switches at once. A set
  // that fails to load leaves the current one playing.
  QFuture<SoundResult> setProfile(TypewriterSoundProfile profile);
  // Stored limited to 0..1, then applied to the players.
  void setVolume(double volume);
  void setBellEnabled(bool on) { bellEnabled_ = on; }

  void play();
  void playReturn();

  bool isSetUp() const { return setUp_; }
  TypewriterSoundProfile currentProfile() const { return profile_; }
  double volume() const { return volume_; }
  bool bellEnabled() const { return bellEnabled_; }
  // How many sets have been made or read so far (each at most once).
  int setsLoaded() const { return static_cast<int>(cache_.size()); }

 private:
  void runSetUp();
  SoundResult doInit();
  SoundResult useProfile(TypewriterSoundProfile profile);
  Result<ProfileSounds, SoundError> loadProfile(TypewriterSoundProfile profile) const;
  void applyVolumes();

  std::shared_ptr<audio::AudioOutput> output_;
  SoundAssetReader assets_;
  // Owns the queued set-up, so it never runs on a deleted service.
  std::unique_ptr<QObject> context_;
  std::array<int, 4> keyPlayers_{};
  int keyPlayerCount_ = 0;
  int nextKey_ = 0;
  std::optional<int> returnPlayer_;
  std::optional<int> bellPlayer_;
  bool setUp_ = false;
  bool setUpScheduled_ = false;
  std::optional<SoundError> setUpError_;  // a failed set-up stays failed
  // The init calls made while the set-up is pending, answered when it ends.
  std::vector<std::pair<TypewriterSoundProfile, std::shared_ptr<QPromise<SoundResult>>>> waiting_;
  TypewriterSoundProfile profile_ = TypewriterSoundProfile::classic;
  bool bellEnabled_ = true;
  double volume_ = 0.5;
  std::map<TypewriterSoundProfile, ProfileSounds> cache_;
};

}  // namespace tellwick::editing
