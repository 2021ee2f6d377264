/*
 * Provides the superscript and subscript factories and value comparison. Each factory call makes a
 * new object, so attributions must be compared with equals(), not by pointer.
 */
#include "brava_editor/core/script_attribution.h"

#include <QHash>

namespace tellwick::editor {

std::shared_ptr<const ScriptAttribution> ScriptAttribution::superscript() {
  return std::make_shared<ScriptAttribution>(QStringLiteral("superscript"));
}

std::shared_ptr<const ScriptAttribution> ScriptAttribution::subscript() {
  return std::make_shared<ScriptAttribution>(QStringLiteral("subscript"));
}

bool ScriptAttribution::equals(const TextAttribution& other) const {
  // Another attribution class casts to null and so compares unequal.
  const auto* script = dynamic_cast<const ScriptAttribution*>(&other);
  return script && script->kind_ == kind_;
}

std::size_t ScriptAttribution::hash() const { return qHash(kind_, 0x5343u); }

}  // namespace tellwick::editor
