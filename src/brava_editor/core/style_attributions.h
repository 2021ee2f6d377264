/*
 * Defines immutable attributions that each carry one value, a font size or a colour. They share
 * one pattern: id() names the kind of style, while equals() also compares the value, and merging
 * is allowed only between equals.
 */
#pragma once

// The framework's value-carrying style attributions. Nothing in the system
// creates them yet; the composer-styles reaction extends them by type.

#include "platform/text/text_attribution.h"

#include <QtGlobal>

namespace tellwick::editor {

// A font size for a span, stored as given without a range check.
class FontSizeAttribution final : public TextAttribution {
 public:
  explicit FontSizeAttribution(double fontSize) : fontSize_(fontSize) {}
  double fontSize() const { return fontSize_; }
  QString id() const override { return QStringLiteral("fontSize"); }
  // Size 14 merges with size 14 but not with 16, although both have the id "fontSize".
  bool canMergeWith(const TextAttribution& other) const override { return equals(other); }
  bool equals(const TextAttribution& other) const override;
  std::size_t hash() const override;
  QString toString() const override;

 private:
  double fontSize_;
};

// Colours as 0xAARRGGBB.
class ColorAttribution final : public TextAttribution {
 public:
  explicit ColorAttribution(quint32 argb) : argb_(argb) {}
  quint32 argb() const { return argb_; }
  QString id() const override { return QStringLiteral("color"); }
  bool canMergeWith(const TextAttribution& other) const override { return equals(other); }
  bool equals(const TextAttribution& other) const override;
  // Unsigned arithmetic, so a large colour wraps round without undefined behaviour; equal colours
  // still give equal hashes.
  std::size_t hash() const override { return argb_ * 31u + 7u; }
  QString toString() const override;

 private:
  quint32 argb_;
};

// The colour behind a span. It is a class of its own, not a flag on ColorAttribution, so equals()
// tells the two apart by type.
class BackgroundColorAttribution final : public TextAttribution {
 public:
  explicit BackgroundColorAttribution(quint32 argb) : argb_(argb) {}
  quint32 argb() const { return argb_; }
  QString id() const override { return QStringLiteral("backgroundColor"); }
  bool canMergeWith(const TextAttribution& other) const override { return equals(other); }
  bool equals(const TextAttribution& other) const override;
  // Its constants differ from those of ColorAttribution, so the same colour hashes differently:
  // argb 1 gives 48 here and 38 there.
  std::size_t hash() const override { return argb_ * 37u + 11u; }
  QString toString() const override;

 private:
  quint32 argb_;
};

}  // namespace tellwick::editor
