#pragma once

// The hex colour input of the layout panels: "#" before up to eight hex
// digits, and a swatch of the value it was given (not of the text being
// typed). It reports the text in upper case, or no value when emptied.

#include <QColor>
#include <QString>
#include <functional>
#include <optional>

#include "features/page_layout/presentation/widgets/property_editors/property_field.h"

namespace tellwick::page_layout {

// The swatch's colour: six digits are opaque RGB, any other length reads as
// ARGB (so fewer than seven digits are invisible); none, empty or not hex
// is transparent. A leading "#" is skipped.
QColor colorPickerSwatchColor(const std::optional<QString>& value);

class ColorPickerField final : public PropertyField {
  Q_OBJECT

 public:
  ColorPickerField(const QString& label, std::optional<QString> value,
                   std::function<void(std::optional<QString>)> onChanged, std::shared_ptr<TimerSource> timers = {},
                   QWidget* parent = nullptr);

  // Rewrites the text only when it differs from the value in more than letter case.
  void setValue(const std::optional<QString>& value);
  QWidget* swatch() const { return swatch_; }
  QColor swatchColor() const { return colorPickerSwatchColor(value_); }

 private:
  void report(const QString& text) override;

  std::optional<QString> value_;
  std::function<void(std::optional<QString>)> onChanged_;
  QWidget* swatch_ = nullptr;
};

}  // namespace tellwick::page_layout
