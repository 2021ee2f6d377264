#pragma once

// The kinds of project item a scratchpad block or a piece of scratchpad text
// becomes. The declaration order is the order menus list them in.

#include <QString>
#include <array>
#include <optional>

#include "features/documents/domain/document_type.h"

namespace tellwick::scratchpad {

enum class ConversionTarget { note, scene, beat, character, location };

inline constexpr std::array<ConversionTarget, 5> kConversionTargets = {
    ConversionTarget::note, ConversionTarget::scene, ConversionTarget::beat, ConversionTarget::character,
    ConversionTarget::location};

// "Character": the label and the header keyword.
QString conversionTargetLabel(ConversionTarget target);
// "Characters": the binder folder the created item goes to.
QString conversionTargetDestination(ConversionTarget target);
binder::DocumentType conversionTargetDocumentType(ConversionTarget target);
// "character": the value's name, as in object names ("convert_character").
QString conversionTargetName(ConversionTarget target);
// The keyword of a header, in any case ("character"); none for other words.
std::optional<ConversionTarget> conversionTargetFromName(QStringView name);
// The block tint's opaque colour as 0xAARRGGBB.
unsigned conversionTargetColor(ConversionTarget target);

}  // namespace tellwick::scratchpad
