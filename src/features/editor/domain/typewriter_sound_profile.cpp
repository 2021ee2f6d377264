/*
 * Turns a typewriter sound profile into its display texts and its stored name, and a stored name
 * back into a profile. Display texts are found by position, names by searching a table of pairs.
 */
#include "features/editor/domain/typewriter_sound_profile.h"

#include <array>
#include <utility>

namespace tellwick {

namespace {
// One table serves both directions, so writing and reading a name agree. Changing a string here
// makes names stored earlier unreadable.
constexpr std::array<std::pair<TypewriterSoundProfile, const char*>, 5> kTypewriterProfiles = {{
    {TypewriterSoundProfile::classic, "classic"},
    {TypewriterSoundProfile::mechanical, "mechanical"},
    {TypewriterSoundProfile::soft, "soft"},
    {TypewriterSoundProfile::vintage, "vintage"},
    {TypewriterSoundProfile::real, "real"},
}};

// The texts must follow the enum's order, since no profile is named beside them.
struct TypewriterProfileText {
  const char* label;
  const char* description;
};

// Indexed by the profile's value.
constexpr std::array<TypewriterProfileText, 5> kTypewriterProfileTexts = {{
    {"Classic", "Sharp mechanical click"},
    {"Mechanical", "Heavy resonant thunk"},
    {"Soft", "Light quiet tap"},
    {"Vintage", "Warm with character"},
    {"Real", "A richer synthesised typewriter"},
}};
}  // namespace

QString typewriterSoundProfileLabel(TypewriterSoundProfile profile) {
  // The bounds check covers values cast from outside the enum: 7 gives a null string instead of
  // reading past the table.
  const auto i = static_cast<std::size_t>(profile);
  return i < kTypewriterProfileTexts.size() ? QString::fromLatin1(kTypewriterProfileTexts[i].label) : QString();
}

QString typewriterSoundProfileDescription(TypewriterSoundProfile profile) {
  const auto i = static_cast<std::size_t>(profile);
  return i < kTypewriterProfileTexts.size() ? QString::fromLatin1(kTypewriterProfileTexts[i].description)
                                            : QString();
}

QString typewriterSoundProfileName(TypewriterSoundProfile profile) {
  for (const auto& [value, name] : kTypewriterProfiles) {
    if (value == profile) return QString::fromLatin1(name);
  }
  return {};
}

std::optional<TypewriterSoundProfile> typewriterSoundProfileFromName(const QString& name) {
  for (const auto& [value, stored] : kTypewriterProfiles) {
    // The match is exact and case-sensitive: "classic" is found, the label "Classic" is not.
    if (name == QLatin1String(stored)) return value;
  }
  return std::nullopt;
}

}  // namespace tellwick
