/*
 * Ties a span of text to a named style by holding the style's id, not its formatting. Instances
 * don't change after construction, and two may merge only when their style ids are equal.
 */
#pragma once

#include "platform/text/text_attribution.h"

namespace tellwick::editor {

// A user-defined named style over a span, by the style's id.
class NamedStyleAttribution final : public TextAttribution {
 public:
  explicit NamedStyleAttribution(QString styleId) : styleId_(std::move(styleId)) {}
  static std::shared_ptr<const NamedStyleAttribution> make(const QString& styleId) {
    return std::make_shared<const NamedStyleAttribution>(styleId);
  }

  const QString& styleId() const { return styleId_; }

  // Shared by all instances; styleId() is what tells styles apart.
  QString id() const override { return QStringLiteral("named_style"); }
  bool canMergeWith(const TextAttribution& other) const override { return equals(other); }
  bool equals(const TextAttribution& other) const override;
  std::size_t hash() const override;
  QString toString() const override { return QStringLiteral("NamedStyleAttribution(styleId: %1)").arg(styleId_); }

 private:
  QString styleId_;
};

}  // namespace tellwick::editor
