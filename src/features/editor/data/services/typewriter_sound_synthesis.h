#pragma once

// The typewriter sounds made in memory: seeded noise clicks, the mechanical
// and vintage keys and returns, and the bell, each encoded as a complete
// 44,100 Hz mono 16-bit WAV file. The same call always gives the same bytes.

#include <QByteArray>
#include <cstdint>
#include <vector>

#include "features/editor/domain/typewriter_sound_profile.h"

namespace tellwick::editing {

inline constexpr int kSoundSampleRate = 44100;

// Duration in seconds to samples, halves rounded away from zero.
int soundSampleCount(double seconds);

// A first-order high-pass over seeded noise, fading as exp(-decay t).
std::vector<double> filteredNoiseClick(double decay, double seconds, double coefficient, std::uint32_t seed = 42);
std::vector<double> mechanicalKey();
std::vector<double> mechanicalReturn();
std::vector<double> vintageKey();
std::vector<double> vintageReturn();
// A struck bell at `frequency` Hz: three partials and, over its first 133
// samples, the strike.
std::vector<double> bell(double decay, double seconds, double frequency);

// The RIFF/WAVE PCM file of the samples (each clamped to -1..1).
QByteArray samplesToWav(const std::vector<double>& samples);

struct ProfileSounds {
  QByteArray key;
  QByteArray carriageReturn;
  QByteArray bell;
};

// The three sounds of a synthesised set; the recorded set has none here.
ProfileSounds synthesiseProfile(TypewriterSoundProfile profile);

}  // namespace tellwick::editing
