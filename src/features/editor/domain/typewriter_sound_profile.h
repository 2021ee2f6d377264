#pragma once

// The typewriter sound sets, stored by name.

#include <QString>
#include <cstdint>
#include <optional>

namespace tellwick {

enum class TypewriterSoundProfile : std::uint8_t { classic, mechanical, soft, vintage, real };

QString typewriterSoundProfileName(TypewriterSoundProfile profile);
// None for a name that is not one of the five.
std::optional<TypewriterSoundProfile> typewriterSoundProfileFromName(const QString& name);

}  // namespace tellwick
