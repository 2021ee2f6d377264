/*
 * Carries a footnote's id and number as an immutable text attribution, handed out through shared
 * pointers to const. Merging defers to equality, so two attributions join exactly when equals
 * accepts them.
 */
#pragma once

#include "platform/text/text_attribution.h"

namespace tellwick::editor {

// Marks the text a footnote hangs on: the footnote's id and its shown number.
class FootnoteAttribution final : public TextAttribution {
 public:
  FootnoteAttribution(QString footnoteId, qint64 number) : footnoteId_(std::move(footnoteId)), number_(number) {}
  static std::shared_ptr<const FootnoteAttribution> make(const QString& footnoteId, qint64 number) {
    return std::make_shared<const FootnoteAttribution>(footnoteId, number);
  }

  const QString& footnoteId() const { return footnoteId_; }
  qint64 number() const { return number_; }

  // The same text for each instance: it names the kind of attribution, while footnoteId() tells
  // one footnote from another.
  QString id() const override { return QStringLiteral("footnote"); }
  bool canMergeWith(const TextAttribution& other) const override { return equals(other); }
  bool equals(const TextAttribution& other) const override;
  std::size_t hash() const override;
  QString toString() const override;

 private:
  QString footnoteId_;
  qint64 number_;
};

}  // namespace tellwick::editor
