#pragma once

// The style of a run of text. Every property has its own "is set" state (an
// empty optional), so a merge can tell "not said" from "said to be the
// default": the newer style's set properties win.

#include <QColor>
#include <QFont>
#include <QString>
#include <QTextCharFormat>
#include <optional>

namespace tellwick::editor {

enum class TextDecoration : unsigned { none = 0, underline = 1, lineThrough = 2 };

// A set of decorations; adding one keeps the ones already there.
class TextDecorations {
 public:
  constexpr TextDecorations() = default;
  constexpr TextDecorations(TextDecoration d) : bits_(static_cast<unsigned>(d)) {}  // NOLINT: a set of one
  bool has(TextDecoration d) const { return (bits_ & static_cast<unsigned>(d)) != 0; }
  bool isNone() const { return bits_ == 0; }
  TextDecorations with(TextDecoration d) const {
    TextDecorations out = *this;
    out.bits_ |= static_cast<unsigned>(d);
    return out;
  }
  friend bool operator==(const TextDecorations&, const TextDecorations&) = default;

 private:
  unsigned bits_ = 0;
};

// Qt 6.4 has no OpenType feature switch: superscript and subscript stand in
// for the "sups" and "subs" features.
enum class TextVerticalAlignment { normal, superscript, subscript };

// How an underline is stroked.
enum class TextDecorationStyle { solid, dashed, dotted, wavy };

struct TextStyle {
  std::optional<QString> fontFamily;
  std::optional<double> fontSize;  // logical pixels
  std::optional<int> fontWeight;   // 100..900
  std::optional<bool> italic;
  std::optional<TextDecorations> decoration;
  std::optional<QColor> color;
  std::optional<double> lineHeight;  // a multiple of the font size
  std::optional<TextVerticalAlignment> verticalAlignment;
  // Behind the glyphs, over the height of the text's line.
  std::optional<QColor> backgroundColor;
  // Added after every character / every space, in logical pixels.
  std::optional<double> letterSpacing;
  std::optional<double> wordSpacing;
  // The underline's colour (the text colour when none) and stroke.
  std::optional<QColor> decorationColor;
  std::optional<TextDecorationStyle> decorationStyle;

  bool isEmpty() const { return *this == TextStyle{}; }
  // This style with every property `newer` sets replaced by the newer value.
  TextStyle merge(const TextStyle& newer) const;

  QFont toFont() const;
  QTextCharFormat toCharFormat() const;

  friend bool operator==(const TextStyle&, const TextStyle&) = default;
  QString toString() const;
};

}  // namespace tellwick::editor
