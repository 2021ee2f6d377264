#include "features/editor/domain/typewriter_sound_profile.h"

#include <array>
#include <utility>

namespace tellwick {

namespace {
constexpr std::array<std::pair<TypewriterSoundProfile, const char*>, 5> kTypewriterProfiles = {{
    {TypewriterSoundProfile::classic, "classic"},
    {TypewriterSoundProfile::mechanical, "mechanical"},
    {TypewriterSoundProfile::soft, "soft"},
    {TypewriterSoundProfile::vintage, "vintage"},
    {TypewriterSoundProfile::real, "real"},
}};
}  // namespace

QString typewriterSoundProfileName(TypewriterSoundProfile profile) {
  for (const auto& [value, name] : kTypewriterProfiles) {
    if (value == profile) return QString::fromLatin1(name);
  }
  return {};
}

std::optional<TypewriterSoundProfile> typewriterSoundProfileFromName(const QString& name) {
  for (const auto& [value, stored] : kTypewriterProfiles) {
    if (name == QLatin1String(stored)) return value;
  }
  return std::nullopt;
}

}  // namespace tellwick
