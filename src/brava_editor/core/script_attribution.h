/*
 * Declares a text attribution that tells superscript from subscript by a kind string.
 */
#pragma once

#include "platform/text/text_attribution.h"

namespace tellwick::editor {

// Superscript or subscript over a span.
class ScriptAttribution final : public TextAttribution {
 public:
  explicit ScriptAttribution(QString kind) : kind_(std::move(kind)) {}
  static std::shared_ptr<const ScriptAttribution> superscript();
  static std::shared_ptr<const ScriptAttribution> subscript();

  const QString& kind() const { return kind_; }

  // Both kinds share this id, so the id alone cannot tell them apart; kind() does.
  QString id() const override { return QStringLiteral("script"); }
  // Only equal kinds merge: superscript joins superscript, but not subscript.
  bool canMergeWith(const TextAttribution& other) const override { return equals(other); }
  bool equals(const TextAttribution& other) const override;
  std::size_t hash() const override;
  QString toString() const override { return QStringLiteral("[ScriptAttribution]: ") + kind_; }

 private:
  QString kind_;
};

}  // namespace tellwick::editor
