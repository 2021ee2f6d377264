/*
 * Edits an optional hex colour as text beside a swatch that previews it. New values enter through
 * setValue, which repaints the swatch and, if no edit is pending, refreshes the text. Edits leave
 * through report, which passes them to the callback without storing them in value_.
 */
#include "features/page_layout/presentation/widgets/property_editors/color_picker_field.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

#include "core/theme/current_theme.h"

namespace tellwick::page_layout {

namespace {

class ColorSwatchBox final : public QWidget {
 public:
  ColorSwatchBox(const ColorPickerField* field, QWidget* parent) : QWidget(parent), field_(field) { setFixedSize(28, 28); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    // The half-pixel inset keeps the one-pixel outline inside the widget and on whole pixels.
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    painter.fillPath(box, field_->swatchColor());
    painter.setPen(QPen(currentAppTheme().colorScheme.outline, 1));
    painter.drawPath(box);
  }

 private:
  const ColorPickerField* field_;
};

}  // namespace

// Six digits give an opaque colour; other lengths take alpha from the top byte of the low 32 bits.
// "2196F3" is opaque, "802196F3" has alpha 128. Missing or unparsable text gives full
// transparency.
QColor colorPickerSwatchColor(const std::optional<QString>& value) {
  if (!value || value->isEmpty()) return QColor(0, 0, 0, 0);
  QString rest = *value;
  if (const int hash = rest.indexOf(QLatin1Char('#')); hash >= 0) rest.remove(hash, 1);
  bool ok = false;
  const quint64 number = rest.toULongLong(&ok, 16);
  // toULongLong accepts a leading sign, so signs are refused separately.
  if (!ok || rest.isEmpty() || rest.startsWith(QLatin1Char('-')) || rest.startsWith(QLatin1Char('+'))) {
    return QColor(0, 0, 0, 0);
  }
  const auto argb = static_cast<quint32>(number & 0xFFFFFFFFu);
  if (rest.size() == 6) return QColor(qRed(argb), qGreen(argb), qBlue(argb));
  return QColor(qRed(argb), qGreen(argb), qBlue(argb), qAlpha(argb));
}

ColorPickerField::ColorPickerField(const QString& label, std::optional<QString> value,
                                   std::function<void(std::optional<QString>)> onChanged,
                                   std::shared_ptr<TimerSource> timers, QWidget* parent)
    : PropertyField(label, FieldCharacters::hexColor, std::move(timers), parent, {}, QStringLiteral("#")),
      value_(std::move(value)),
      onChanged_(std::move(onChanged)) {
  swatch_ = new ColorSwatchBox(this, this);
  swatch_->setAccessibleName(label + QStringLiteral(" color preview"));
  fieldRow()->insertWidget(0, swatch_);
  showText(value_.value_or(QString()));
}

void ColorPickerField::setValue(const std::optional<QString>& value) {
  value_ = value;
  swatch_->update();
  if (hasPendingEdit()) return;
  const QString shown = value.value_or(QString());
  // Since report sends upper case, typed "ff00aa" may come back as "FF00AA"; ignoring case leaves
  // the typed text alone.
  if (lineEdit()->text().compare(shown, Qt::CaseInsensitive) != 0) showText(shown);
}

void ColorPickerField::report(const QString& text) {
  if (!onChanged_) return;
  // Cleared text is reported as no value, not as an empty string.
  if (text.isEmpty()) {
    onChanged_(std::nullopt);
  } else {
    onChanged_(text.toUpper());
  }
}

}  // namespace tellwick::page_layout
