#pragma once

// The typewriter sound sets, stored by name.

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace tellwick {

enum class TypewriterSoundProfile : std::uint8_t { classic, mechanical, soft, vintage, real };

// Every profile, in the order menus list them.
inline constexpr std::array<TypewriterSoundProfile, 5> kTypewriterSoundProfiles = {
    TypewriterSoundProfile::classic, TypewriterSoundProfile::mechanical, TypewriterSoundProfile::soft,
    TypewriterSoundProfile::vintage, TypewriterSoundProfile::real};

// What the writer reads: "Classic", and under it "Sharp mechanical click".
QString typewriterSoundProfileLabel(TypewriterSoundProfile profile);
QString typewriterSoundProfileDescription(TypewriterSoundProfile profile);

QString typewriterSoundProfileName(TypewriterSoundProfile profile);
// None for a name that is not one of the five.
std::optional<TypewriterSoundProfile> typewriterSoundProfileFromName(const QString& name);

}  // namespace tellwick
