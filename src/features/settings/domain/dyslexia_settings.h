#pragma once

// The reading-comfort settings the editor views apply while the mode is on:
// a reading font, sizes and spacings, a page tint and a bionic-reading
// strength. Stored as one JSON object; a field the object lacks takes its
// default, and nothing is clamped on reading (the setters clamp).

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

#include "platform/json/json_fwd.h"
#include "platform/result/result.h"

namespace tellwick::settings {

enum class DyslexiaFont { systemDefault, openDyslexic, lexend, atkinsonHyperlegible, comicNeue };
enum class TintedBackground { none, cream, lightYellow, lightBlue, lightGreen, peach, lavender, rose };
enum class BionicReadingMode { off, subtle, normal, strong };

// Every value in declaration order, the order of every list that offers them.
inline constexpr std::array kDyslexiaFonts{DyslexiaFont::systemDefault, DyslexiaFont::openDyslexic,
                                           DyslexiaFont::lexend, DyslexiaFont::atkinsonHyperlegible,
                                           DyslexiaFont::comicNeue};
inline constexpr std::array kTintedBackgrounds{
    TintedBackground::none,       TintedBackground::cream, TintedBackground::lightYellow,
    TintedBackground::lightBlue,  TintedBackground::lightGreen, TintedBackground::peach,
    TintedBackground::lavender,   TintedBackground::rose};
inline constexpr std::array kBionicReadingModes{BionicReadingMode::off, BionicReadingMode::subtle,
                                                BionicReadingMode::normal, BionicReadingMode::strong};

// The name a value is stored under ("openDyslexic").
QString storedName(DyslexiaFont font);
QString storedName(TintedBackground tint);
QString storedName(BionicReadingMode mode);

// What the writer sees ("Atkinson Hyperlegible").
QString label(DyslexiaFont font);
QString label(TintedBackground tint);
QString label(BionicReadingMode mode);

// The diagnostic form: "DyslexiaFont.lexend".
QString toString(DyslexiaFont font);
QString toString(TintedBackground tint);
QString toString(BionicReadingMode mode);

// The family handed to the text style; none keeps the reader's own family.
std::optional<QString> fontFamily(DyslexiaFont font);
// The page colour as 32-bit ARGB; none for no tint.
std::optional<std::uint32_t> tintColor(TintedBackground tint);
// The share of each word set in bold.
double highlightRatio(BionicReadingMode mode);

struct DyslexiaSettings {
  bool enabled = false;
  DyslexiaFont font = DyslexiaFont::systemDefault;
  double letterSpacing = 0.0;  // logical pixels; 0 means none
  double wordSpacing = 0.0;    // logical pixels; 0 means none
  double lineHeight = 1.5;     // multiple of the font size
  double paragraphSpacing = 1.0;
  TintedBackground tintedBackground = TintedBackground::none;
  BionicReadingMode bionicReading = BionicReadingMode::off;
  double fontSize = 16.0;  // points
  int maxLineWidth = 80;
  bool reduceAnimations = false;

  static DyslexiaSettings defaults();
  static DyslexiaSettings recommended();

  // Limits of the setters.
  static constexpr double kMinFontSize = 12.0, kMaxFontSize = 32.0;
  static constexpr double kMinLetterSpacing = -0.1, kMaxLetterSpacing = 0.3;
  static constexpr double kMinLineHeight = 1.0, kMaxLineHeight = 3.0;
  static constexpr double kMinWordSpacing = 0.0, kMaxWordSpacing = 0.5;

  // paragraphSpacing and maxLineWidth have no control, so they always carry over.
  DyslexiaSettings copyWith(std::optional<bool> enabled = std::nullopt,
                            std::optional<DyslexiaFont> font = std::nullopt,
                            std::optional<double> letterSpacing = std::nullopt,
                            std::optional<double> wordSpacing = std::nullopt,
                            std::optional<double> lineHeight = std::nullopt,
                            std::optional<TintedBackground> tintedBackground = std::nullopt,
                            std::optional<BionicReadingMode> bionicReading = std::nullopt,
                            std::optional<double> fontSize = std::nullopt,
                            std::optional<bool> reduceAnimations = std::nullopt) const;

  // The eleven keys in field order; enums by stored name.
  Json toJson() const;
  // Unknown enum names fall back to the enum's first value; a wrong JSON type
  // for a boolean, a real or maxLineWidth fails the whole read with a text
  // naming the key.
  static Result<DyslexiaSettings, QString> fromJson(const Json& json);

  friend bool operator==(const DyslexiaSettings&, const DyslexiaSettings&) = default;
};

// The page colour the settings ask for while they are on, as 32-bit ARGB; none otherwise.
std::optional<std::uint32_t> activeTintColor(const DyslexiaSettings& settings);

}  // namespace tellwick::settings
