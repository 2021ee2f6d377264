/*
 * Keeps a fixed group of audio players and starts the current set's sounds on them. Calls to init
 * wait in a list until runSetUp has had doInit make the players; useProfile then loads each
 * requested set into cache_, makes it current and applies the volumes. Once set-up has succeeded,
 * setProfile goes straight to useProfile. play and playReturn only use what these steps left in
 * the members, and do nothing before that.
 */
#include "features/editor/data/services/typewriter_sound_service.h"

#include <QObject>
#include <QPromise>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_output.h"
#include "platform/log/debug_log.h"

namespace tellwick::editing {

namespace {

// A static inside a function is built on first use, so the holder is ready however early instance
// or install is called.
std::unique_ptr<TypewriterSoundService>& installed() {
  static std::unique_ptr<TypewriterSoundService> service;
  return service;
}

const QString kSource = QStringLiteral("TypewriterSoundService");

}  // namespace

// Factors on the user's volume, which may pass 1: soft keys at full volume come to 1.1, so callers
// clamp the product to 0..1.
SoundGains soundGains(TypewriterSoundProfile profile) {
  switch (profile) {
    case TypewriterSoundProfile::classic: return {1.0, 0.85, 0.45};
    case TypewriterSoundProfile::mechanical: return {0.9, 0.75, 0.45};
    case TypewriterSoundProfile::soft: return {1.1, 0.95, 0.5};
    case TypewriterSoundProfile::vintage: return {0.95, 0.8, 0.45};
    case TypewriterSoundProfile::real: return {0.9, 0.85, 0.4};
  }
  return {1.0, 1.0, 1.0};
}

TypewriterSoundService::TypewriterSoundService(std::shared_ptr<audio::AudioOutput> output, SoundAssetReader assets)
    : output_(std::move(output)), assets_(std::move(assets)), context_(std::make_unique<QObject>()) {}

// Defined here because the header only forward-declares QObject, and deleting context_ needs the
// full type.
TypewriterSoundService::~TypewriterSoundService() = default;

TypewriterSoundService& TypewriterSoundService::instance() {
  auto& service = installed();
  if (!service) service = std::make_unique<TypewriterSoundService>(nullptr, SoundAssetReader());
  return *service;
}

// Destroys the previous service, so a reference kept from instance() must not be used afterwards.
// Installing null makes the next instance() call build a silent service again.
void TypewriterSoundService::install(std::unique_ptr<TypewriterSoundService> service) {
  installed() = std::move(service);
}

namespace {

QFuture<SoundResult> answered(SoundResult result) { return QtFuture::makeReadyFuture(std::move(result)); }

}  // namespace

QFuture<SoundResult> TypewriterSoundService::init(TypewriterSoundProfile profile) {
  if (setUp_) return answered(useProfile(profile));
  if (setUpError_) return answered(fail(*setUpError_));
  // One promise per call: a future of this Qt takes only one continuation.
  auto promise = std::make_shared<QPromise<SoundResult>>();
  promise->start();
  // The profile is kept with its promise because waiting callers may ask for different sets. They
  // are served in call order, and the last set that loads stays current.
  waiting_.emplace_back(profile, promise);
  if (!setUpScheduled_) {
    setUpScheduled_ = true;
    // At the next turn, so an editor that opens is not held up by the device.
    QTimer::singleShot(0, context_.get(), [this] { runSetUp(); });
  }
  return promise->future();
}

QFuture<SoundResult> TypewriterSoundService::setProfile(TypewriterSoundProfile profile) {
  if (!setUp_) return init(profile);
  return answered(useProfile(profile));
}

void TypewriterSoundService::runSetUp() {
  const SoundResult result = doInit();
  if (result.ok()) {
    setUp_ = true;
  } else {
    setUpError_ = result.error();
  }
  // The outcome is recorded and the list moved out before any promise finishes, because finishing
  // one can run its continuation at once. If that calls init again, it is answered directly and
  // does not touch the list being walked.
  auto waiting = std::move(waiting_);
  waiting_.clear();
  for (auto& [profile, promise] : waiting) {
    // A failed set-up gives every waiter the same error; after a good one, each waiter gets the
    // result of loading its own set.
    promise->addResult(result.ok() ? useProfile(profile) : result);
    promise->finish();
  }
}

SoundResult TypewriterSoundService::doInit() {
  // profile_ is still classic here, since useProfile runs only after set-up. At the default volume
  // of 0.5 the key, return and bell levels are 0.5, 0.425 and 0.225.
  const SoundGains gains = soundGains(profile_);
  const double keyVolume = std::clamp(volume_ * gains.key, 0.0, 1.0);
  const double returnVolume = std::clamp(volume_ * gains.carriageReturn, 0.0, 1.0);
  const double bellVolume = std::clamp(volume_ * gains.bell, 0.0, 1.0);
  const auto noDevice = [] {
    logDebug(kSource, QStringLiteral("No audio output device; typewriter sounds are off"));
    return fail(SoundError::noOutputDevice);
  };
  auto make = [this](double volume) -> std::optional<int> {
    if (!output_) return std::nullopt;
    auto player = output_->makePlayer();
    if (!player.ok()) return std::nullopt;
    output_->setVolume(*player, volume);
    return *player;
  };
  std::array<int, 4> keys{};
  for (int& key : keys) {
    const auto player = make(keyVolume);
    if (!player) return noDevice();
    key = *player;
  }
  const auto carriageReturn = make(returnVolume);
  const auto bellPlayer = carriageReturn ? make(bellVolume) : std::nullopt;
  if (!carriageReturn || !bellPlayer) return noDevice();
  // Stored only once all six players exist, so a failure partway leaves the members as they were.
  keyPlayers_ = keys;
  keyPlayerCount_ = static_cast<int>(keys.size());
  returnPlayer_ = carriageReturn;
  bellPlayer_ = bellPlayer;
  return {};
}

SoundResult TypewriterSoundService::useProfile(TypewriterSoundProfile profile) {
  // Loading comes before the switch, so a failure leaves profile_ and the volumes unchanged.
  // Nothing is cached for the failed set, and a later request tries it again.
  if (!cache_.contains(profile)) {
    auto sounds = loadProfile(profile);
    if (!sounds.ok()) {
      logDebug(kSource, QStringLiteral("Could not load the sound set %1").arg(typewriterSoundProfileName(profile)));
      return fail(sounds.error());
    }
    cache_.emplace(profile, std::move(sounds).value());
  }
  profile_ = profile;
  applyVolumes();
  return {};
}

Result<ProfileSounds, SoundError> TypewriterSoundService::loadProfile(TypewriterSoundProfile profile) const {
  if (profile != TypewriterSoundProfile::real) return synthesiseProfile(profile);
  auto read = [this](const char* name) -> std::optional<QByteArray> {
    if (!assets_) return std::nullopt;
    auto bytes = assets_(QLatin1String(name));
    // An asset without the opening mark of a WAV file counts as missing, and one missing sound
    // fails the whole set.
    if (!bytes || !bytes->startsWith("RIFF")) return std::nullopt;
    return bytes;
  };
  auto key = read("real_key.wav");
  auto carriageReturn = read("real_return.wav");
  auto bellSound = read("real_bell.wav");
  if (!key || !carriageReturn || !bellSound) return fail(SoundError::missingAsset);
  return ProfileSounds{std::move(*key), std::move(*carriageReturn), std::move(*bellSound)};
}

void TypewriterSoundService::setVolume(double volume) {
  // std::clamp passes NaN through, and it would then spoil each product with a gain, so NaN keeps
  // the old volume.
  volume_ = std::isnan(volume) ? volume_ : std::clamp(volume, 0.0, 1.0);
  applyVolumes();
}

void TypewriterSoundService::applyVolumes() {
  // Before set-up only volume_ changes; the players get it when they are made.
  if (!setUp_ || !output_) return;
  const SoundGains gains = soundGains(profile_);
  for (int i = 0; i < keyPlayerCount_; ++i) output_->setVolume(keyPlayers_[i], std::clamp(volume_ * gains.key, 0.0, 1.0));
  if (returnPlayer_) output_->setVolume(*returnPlayer_, std::clamp(volume_ * gains.carriageReturn, 0.0, 1.0));
  if (bellPlayer_) output_->setVolume(*bellPlayer_, std::clamp(volume_ * gains.bell, 0.0, 1.0));
}

void TypewriterSoundService::play() {
  if (!setUp_ || keyPlayerCount_ == 0) return;
  const auto sounds = cache_.find(profile_);
  // Set-up can succeed while the first requested set fails to load. profile_ then still names
  // classic, which may not be cached, and there is nothing to start.
  if (sounds == cache_.end()) return;
  const int player = keyPlayers_[nextKey_];
  // Goes round the players 0, 1, 2, 3, 0, so a quick key press does not reuse the player of the
  // click before it. The zero check above also protects this division.
  nextKey_ = (nextKey_ + 1) % keyPlayerCount_;
  (void)output_->start(player, sounds->second.key);
}

void TypewriterSoundService::playReturn() {
  if (!setUp_ || !returnPlayer_) return;
  const auto sounds = cache_.find(profile_);
  if (sounds == cache_.end()) return;
  (void)output_->start(*returnPlayer_, sounds->second.carriageReturn);
  // The bell has its own player, so it can sound together with the return.
  if (bellEnabled_ && bellPlayer_) (void)output_->start(*bellPlayer_, sounds->second.bell);
}

}  // namespace tellwick::editing
