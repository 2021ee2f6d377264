/*
 * Maps each conversion target to its label, folder, document type and tint, and maps a header
 * keyword back to its target. The label is the common source: the lower-case name and the keyword
 * lookup both derive from it, so changing a label also changes which headers are recognised.
 */
#include "features/scratchpad/domain/conversion_target.h"

namespace tellwick::scratchpad {

QString conversionTargetLabel(ConversionTarget target) {
  switch (target) {
    case ConversionTarget::note: return QStringLiteral("Note");
    case ConversionTarget::scene: return QStringLiteral("Scene");
    case ConversionTarget::beat: return QStringLiteral("Beat");
    case ConversionTarget::character: return QStringLiteral("Character");
    case ConversionTarget::location: return QStringLiteral("Location");
  }
  // The switches have no default, so compilers can warn when a new enumerator is not handled; this
  // line serves only values outside the enum.
  return {};
}

QString conversionTargetDestination(ConversionTarget target) {
  switch (target) {
    case ConversionTarget::note: return QStringLiteral("Notes");
    // Scenes and beats share one folder, so the destination does not identify the target.
    case ConversionTarget::scene:
    case ConversionTarget::beat: return QStringLiteral("Manuscript");
    case ConversionTarget::character: return QStringLiteral("Characters");
    case ConversionTarget::location: return QStringLiteral("Locations");
  }
  return {};
}

binder::DocumentType conversionTargetDocumentType(ConversionTarget target) {
  switch (target) {
    case ConversionTarget::note: return binder::DocumentType::note;
    case ConversionTarget::scene: return binder::DocumentType::scene;
    case ConversionTarget::beat: return binder::DocumentType::beat;
    case ConversionTarget::character: return binder::DocumentType::character;
    case ConversionTarget::location: return binder::DocumentType::location;
  }
  // An out-of-range value falls back to a plain note.
  return binder::DocumentType::note;
}

QString conversionTargetName(ConversionTarget target) { return conversionTargetLabel(target).toLower(); }

std::optional<ConversionTarget> conversionTargetFromName(QStringView name) {
  for (ConversionTarget target : kConversionTargets) {
    // The whole word must match: "SCENE" gives scene, while "Scenes" or a word with spaces around
    // it gives none.
    if (name.compare(conversionTargetLabel(target), Qt::CaseInsensitive) == 0) return target;
  }
  return std::nullopt;
}

unsigned conversionTargetColor(ConversionTarget target) {
  switch (target) {
    case ConversionTarget::character: return 0xFF2196F3u;
    case ConversionTarget::location: return 0xFF4CAF50u;
    case ConversionTarget::note: return 0xFFFFC107u;
    case ConversionTarget::scene: return 0xFF9C27B0u;
    case ConversionTarget::beat: return 0xFFFF9800u;
  }
  // The fallback is the same tint as a character's.
  return 0xFF2196F3u;
}

}  // namespace tellwick::scratchpad
