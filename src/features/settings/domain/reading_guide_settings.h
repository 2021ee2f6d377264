#pragma once

// How the editor's reading guide follows the caret: a line under the current
// line, a band behind it, or a dimming of everything but the current line,
// paragraph or sentence. Stored as one JSON object; a field the object lacks
// takes its default, and nothing is clamped on reading (the setters clamp).

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

#include "platform/json/json_fwd.h"
#include "platform/result/result.h"

namespace tellwick::settings {

// Stored by position, so the order is part of the stored format.
enum class ReadingGuideMode { off, underline, highlight, focus, focusParagraph, focusSentence };

inline constexpr std::array kReadingGuideModes{
    ReadingGuideMode::off,   ReadingGuideMode::underline,      ReadingGuideMode::highlight,
    ReadingGuideMode::focus, ReadingGuideMode::focusParagraph, ReadingGuideMode::focusSentence};

// "focusParagraph".
QString storedName(ReadingGuideMode mode);
// The diagnostic form: "ReadingGuideMode.focus".
QString toString(ReadingGuideMode mode);

struct ReadingGuideSettings {
  ReadingGuideMode mode = ReadingGuideMode::off;
  std::uint32_t guideColor = 0xFF2196F3u;  // ARGB, sRGB
  double guideOpacity = 0.3;
  double guideThickness = 2.0;  // logical pixels
  double focusDimAmount = 0.5;  // opacity of the black laid over the rest
  bool animateTransitions = true;

  static ReadingGuideSettings defaults();
  static ReadingGuideSettings recommended();

  // Limits of the setters.
  static constexpr double kMinGuideOpacity = 0.1, kMaxGuideOpacity = 0.8;
  static constexpr double kMinGuideThickness = 1.0, kMaxGuideThickness = 8.0;
  static constexpr double kMinFocusDimAmount = 0.2, kMaxFocusDimAmount = 0.8;

  ReadingGuideSettings copyWith(std::optional<ReadingGuideMode> mode = std::nullopt,
                                std::optional<std::uint32_t> guideColor = std::nullopt,
                                std::optional<double> guideOpacity = std::nullopt,
                                std::optional<double> guideThickness = std::nullopt,
                                std::optional<double> focusDimAmount = std::nullopt,
                                std::optional<bool> animateTransitions = std::nullopt) const;

  // The six keys in field order: the mode as its index, the colour as its
  // ARGB integer.
  Json toJson() const;
  // A mode index outside 0..5 or a wrong JSON type for any key fails the
  // whole read with a text naming the key.
  static Result<ReadingGuideSettings, QString> fromJson(const Json& json);

  friend bool operator==(const ReadingGuideSettings&, const ReadingGuideSettings&) = default;
};

}  // namespace tellwick::settings
