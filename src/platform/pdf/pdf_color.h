#pragma once

// A colour of the PDF output: 8 bits a channel, alpha first (AARRGGBB), as
// the themes store it. Qt Core only, so the renderers that build pages can
// name colours without Qt Gui; the painting code turns it into a QColor.

#include <QtGlobal>

namespace tellwick::pdf {

class PdfColor {
 public:
  // Opaque black.
  constexpr PdfColor() = default;
  constexpr PdfColor(int red, int green, int blue, int alpha = 255)
      : argb_((quint32(alpha & 0xFF) << 24) | (quint32(red & 0xFF) << 16) | (quint32(green & 0xFF) << 8) |
              quint32(blue & 0xFF)) {}
  static constexpr PdfColor fromArgb(quint32 argb) { return PdfColor(Raw{argb}); }
  // RRGGBB, opaque whatever the top byte holds.
  static constexpr PdfColor fromRgb(quint32 rgb) { return PdfColor(Raw{0xFF000000u | rgb}); }
  static constexpr PdfColor black() { return PdfColor(); }
  static constexpr PdfColor white() { return PdfColor(255, 255, 255); }

  constexpr int red() const { return int((argb_ >> 16) & 0xFF); }
  constexpr int green() const { return int((argb_ >> 8) & 0xFF); }
  constexpr int blue() const { return int(argb_ & 0xFF); }
  constexpr int alpha() const { return int(argb_ >> 24); }
  constexpr quint32 argb() const { return argb_; }
  constexpr PdfColor withAlpha(int alpha) const { return PdfColor(red(), green(), blue(), alpha); }

  constexpr bool operator==(const PdfColor& other) const = default;

 private:
  struct Raw {
    quint32 argb;
  };
  constexpr explicit PdfColor(Raw raw) : argb_(raw.argb) {}
  quint32 argb_ = 0xFF000000u;
};

}  // namespace tellwick::pdf
