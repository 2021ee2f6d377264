#pragma once

// The type scale every theme uses. Sizes and line heights are logical pixels,
// weights use the 100..900 scale (QFont's numbers), letter spacing is pixels.

#include <QColor>
#include <QString>

class QFont;

namespace tellwick {

struct TextStyle {
  QString fontFamily;
  double fontSize = 14;
  double lineHeight = 20;
  int fontWeight = 400;
  double letterSpacing = 0;
  QColor color;

  TextStyle withFontFamily(const QString& family) const;

  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// A QFont for a style: family, pixel size, weight and letter spacing.
QFont toFont(const TextStyle& style);

struct TextTheme {
  TextStyle displayLarge;
  TextStyle displayMedium;
  TextStyle displaySmall;
  TextStyle headlineLarge;
  TextStyle headlineMedium;
  TextStyle headlineSmall;
  TextStyle titleLarge;
  TextStyle titleMedium;
  TextStyle titleSmall;
  TextStyle bodyLarge;
  TextStyle bodyMedium;
  TextStyle bodySmall;
  TextStyle labelLarge;
  TextStyle labelMedium;
  TextStyle labelSmall;

  // The published Material 3 scale in one family and colour.
  static TextTheme material3(const QString& family, const QColor& color);

  // Every style with its family replaced; nothing else changes.
  TextTheme withFontFamily(const QString& family) const;

  friend bool operator==(const TextTheme&, const TextTheme&) = default;
};

}  // namespace tellwick
