/*
 * Computes each sound as a formula of time, one sample after another, and packs the samples into a
 * WAV file. The noise-based formulas carry state from sample to sample, so synthesise must call
 * them once per index in rising order. synthesiseProfile picks the formulas and their numbers for
 * a set, and samplesToWav brings the values into range, so the formulas need not limit themselves.
 */
#include "features/editor/data/services/typewriter_sound_synthesis.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace tellwick::editing {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// Uniform in [-1, 1) from a generator made anew per sound, so the noise (and
// the sound) is the same on every run and every platform.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : engine_(seed) {}
  // Scales the 32-bit output by hand: 0 gives -1 and 2147483648 gives 0. The standard fixes the
  // numbers of std::mt19937 but not those of its distributions, which could differ between
  // libraries.
  double next() { return static_cast<double>(engine_()) / 4294967296.0 * 2.0 - 1.0; }

 private:
  std::mt19937 engine_;
};

template <class Sample>
std::vector<double> synthesise(double seconds, Sample sample) {
  const int n = soundSampleCount(seconds);
  std::vector<double> out(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) out[static_cast<std::size_t>(i)] = sample(i, static_cast<double>(i) / kSoundSampleRate);
  return out;
}

// WAV numbers are little-endian whatever the machine's own byte order.
void putU32(char* p, quint32 v) { qToLittleEndian(v, p); }
void putU16(char* p, quint16 v) { qToLittleEndian(v, p); }

}  // namespace

// For example, 0.012 s is 529.2 samples, rounded to 529.
int soundSampleCount(double seconds) { return static_cast<int>(std::lround(seconds * kSoundSampleRate)); }

std::vector<double> filteredNoiseClick(double decay, double seconds, double coefficient, std::uint32_t seed) {
  Noise noise(seed);
  double y = 0;
  double previous = 0;
  return synthesise(seconds, [&](int, double t) {
    const double x = noise.next();
    // Adds the change in the input to the last output, so steady levels die away and quick changes
    // pass. A coefficient nearer 1 lets more low sound through: 0.92 gives a fuller click than
    // 0.45.
    y = coefficient * (y + x - previous);
    previous = x;
    // The classic key, with decay 350 over 0.012 s, ends at exp(-4.2), about 1.5% of its starting
    // level, so the cut at the end is faint.
    return y * std::exp(-decay * t);
  });
}

std::vector<double> mechanicalKey() {
  Noise noise(42);
  return synthesise(0.018, [&](int, double t) {
    const double x = noise.next();
    // The weights add up to 1, which keeps the sum within -1..1. The noise fades over three times
    // as fast as the 180 Hz tone, so a click gives way to a thud.
    return 0.6 * x * std::exp(-400 * t) + 0.4 * std::sin(kTwoPi * 180 * t) * std::exp(-120 * t);
  });
}

std::vector<double> mechanicalReturn() {
  Noise noise(99);
  return synthesise(0.06, [&](int, double t) {
    const double x = noise.next();
    // The last term reuses this sample's noise value; a second draw would shift the sequence and
    // change the whole sound.
    return 0.4 * x * std::exp(-80 * t) + 0.4 * std::sin(kTwoPi * 120 * t) * std::exp(-60 * t) +
           0.2 * (0.3 * x * std::exp(-150 * t));
  });
}

std::vector<double> vintageKey() {
  Noise noise(77);
  return synthesise(0.015, [&](int, double t) {
    const double x = noise.next();
    return 0.45 * x * std::exp(-280 * t) + 0.55 * std::sin(kTwoPi * 350 * t) * std::exp(-200 * t);
  });
}

std::vector<double> vintageReturn() {
  Noise noise(88);
  return synthesise(0.055, [&](int, double t) {
    const double x = noise.next();
    // Here the last burst of noise is multiplied by an 800 Hz tone, which gives it some pitch.
    return 0.35 * x * std::exp(-120 * t) + 0.45 * std::sin(kTwoPi * 200 * t) * std::exp(-70 * t) +
           0.2 * (0.3 * x * std::exp(-100 * t) * std::sin(kTwoPi * 800 * t));
  });
}

std::vector<double> bell(double decay, double seconds, double frequency) {
  const double w = kTwoPi * frequency;
  return synthesise(seconds, [&](int i, double t) {
    // The hammer's strike: about the first 3 ms (indices below 132.3).
    const double strike = i < 132.3 ? 0.4 * std::sin(4 * w * t) * std::exp(-800 * t) : 0.0;
    // The upper partials are not whole multiples of the base, which makes the ring metallic. The
    // highest, 5.4 times the frequency, must stay below half the sample rate, so the frequency
    // must be under about 4,083 Hz; at 3,200 Hz it is 17,280.
    return (std::sin(w * t) + 0.2 * std::sin(2.76 * w * t) + 0.08 * std::sin(5.4 * w * t) + strike) *
           std::exp(-decay * t);
  });
}

QByteArray samplesToWav(const std::vector<double>& samples) {
  const auto n = static_cast<quint32>(samples.size());
  // May start uninitialised because the 44 header bytes and two bytes per sample are all written
  // below.
  QByteArray wav(44 + 2 * static_cast<qsizetype>(n), Qt::Uninitialized);
  char* p = wav.data();
  std::copy_n("RIFF", 4, p);
  // Counts what follows the first 8 bytes: 529 samples make a 1,102-byte file, so 1,094 here and
  // 1,058 in the data size.
  putU32(p + 4, 36 + 2 * n);
  std::copy_n("WAVEfmt ", 8, p + 8);
  putU32(p + 16, 16);
  putU16(p + 20, 1);  // PCM
  putU16(p + 22, 1);  // mono
  putU32(p + 24, kSoundSampleRate);
  // Bytes per second, bytes per sample and bits per sample describe the same 16-bit mono format
  // and must change together.
  putU32(p + 28, kSoundSampleRate * 2);
  putU16(p + 32, 2);
  putU16(p + 34, 16);
  std::copy_n("data", 4, p + 36);
  putU32(p + 40, 2 * n);
  char* out = p + 44;
  for (const double s : samples) {
    const double clamped = std::clamp(s, -1.0, 1.0);
    // Scaling by 32767 keeps both ends even: 1.0 gives 32767 and -1.0 gives -32767.
    const long v = std::clamp(std::lround(clamped * 32767), -32768L, 32767L);
    qToLittleEndian(static_cast<qint16>(v), out);
    out += 2;
  }
  return wav;
}

ProfileSounds synthesiseProfile(TypewriterSoundProfile profile) {
  switch (profile) {
    case TypewriterSoundProfile::classic:
      // The values fill ProfileSounds by position, so the order must stay key, return, bell.
      return {samplesToWav(filteredNoiseClick(350, 0.012, 0.88)), samplesToWav(filteredNoiseClick(100, 0.04, 0.45)),
              samplesToWav(bell(6, 0.35, 2200))};
    case TypewriterSoundProfile::mechanical:
      return {samplesToWav(mechanicalKey()), samplesToWav(mechanicalReturn()), samplesToWav(bell(5, 0.45, 1200))};
    case TypewriterSoundProfile::soft:
      return {samplesToWav(filteredNoiseClick(500, 0.008, 0.92)), samplesToWav(filteredNoiseClick(200, 0.025, 0.7)),
              samplesToWav(bell(8, 0.25, 3200))};
    case TypewriterSoundProfile::vintage:
      return {samplesToWav(vintageKey()), samplesToWav(vintageReturn()), samplesToWav(bell(5, 0.4, 1500))};
    case TypewriterSoundProfile::real:
      break;
  }
  // The recorded set ends here with three empty arrays; loadProfile reads that set from the assets
  // instead of calling this.
  return {};
}

}  // namespace tellwick::editing
