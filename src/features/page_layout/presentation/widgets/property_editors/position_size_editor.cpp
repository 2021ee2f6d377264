/*
 * Edits an element's geometry through five number fields. Each field parses its finished text,
 * turns inches into points (rotation passes through unchanged) and calls a lambda, which copies
 * the held element with that one property changed and gives the copy to the host. The editor
 * doesn't keep the copy: its element changes only in setElement, so the host must feed the
 * accepted element back before the next edit can build on it.
 */
#include "features/page_layout/presentation/widgets/property_editors/position_size_editor.h"

#include <QGridLayout>
#include <QLineEdit>
#include <algorithm>

namespace tellwick::page_layout {

InchField::InchField(const QString& label, double value, std::function<void(double)> onChanged,
                     std::shared_ptr<TimerSource> timers, QWidget* parent, bool raw, const QString& suffix)
    : PropertyField(label, FieldCharacters::signedNumber, std::move(timers), parent,
                    suffix.isEmpty() ? QStringLiteral("in") : suffix),
      raw_(raw),
      onChanged_(std::move(onChanged)) {
  showText(displayFor(value, raw_));
}

// 72 points make an inch: 36 pt shows as "0.50", while a raw 36 shows as "36.00".
QString InchField::displayFor(double value, bool raw) { return QString::number(raw ? value : value / 72.0, 'f', 2); }

// The tolerance is in shown units, inches unless raw: at 36 pt a typed "0.5" stays and isn't
// rewritten to "0.50". An emptied field stays empty too.
void InchField::setValue(double value) {
  if (hasPendingEdit()) return;
  showText(resyncedNumberText(lineEdit()->text(), displayFor(value, raw_), raw_ ? value : value / 72.0, 0.005, true));
}

void InchField::report(const QString& text) {
  const auto number = parseLayoutNumber(text);
  if (!number || !onChanged_) return;
  onChanged_(raw_ ? *number : *number * 72.0);
}

PositionSizeEditor::PositionSizeEditor(const LayoutElement& element,
                                       std::function<void(const LayoutElement&)> onElementChanged,
                                       std::shared_ptr<TimerSource> timers, QWidget* parent)
    : QWidget(parent), element_(element), onElementChanged_(std::move(onElementChanged)) {
  // Reads element_ when an edit is reported, not when the field is built, so a change to another
  // property in between is kept.
  auto send = [this](LayoutElement::Changes changes) {
    if (onElementChanged_) onElementChanged_(element_.copyWith(changes));
  };
  x_ = new InchField(QStringLiteral("X"), element.x, [send](double v) { send({.x = v}); }, timers, this);
  y_ = new InchField(QStringLiteral("Y"), element.y, [send](double v) { send({.y = v}); }, timers, this);
  width_ = new InchField(
      QStringLiteral("W"), element.width,
      [send](double v) {
        // A typed "0.2" is 14.4 pt and is not reported; the text stays until a later setValue
        // replaces it.
        if (v >= kMinimumElementSidePt) send({.width = v});
      },
      timers, this);
  height_ = new InchField(
      QStringLiteral("H"), element.height,
      [send](double v) {
        if (v >= kMinimumElementSidePt) send({.height = v});
      },
      timers, this);
  // A typed "400" is reported as 360 and "-10" as 0.
  rotation_ = new InchField(
      QStringLiteral("Rotation"), element.rotation, [send](double v) { send({.rotation = std::clamp(v, 0.0, 360.0)}); },
      timers, this, true, QStringLiteral("°"));
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(8);
  grid->addWidget(x_, 0, 0);
  grid->addWidget(y_, 0, 1);
  grid->addWidget(width_, 1, 0);
  grid->addWidget(height_, 1, 1);
  grid->addWidget(rotation_, 2, 0);
}

// A field with a waiting edit keeps its text, and its later report is built on the element stored
// here.
void PositionSizeEditor::setElement(const LayoutElement& element) {
  element_ = element;
  x_->setValue(element.x);
  y_->setValue(element.y);
  width_->setValue(element.width);
  height_->setValue(element.height);
  rotation_->setValue(element.rotation);
}

InchField* PositionSizeEditor::field(const QString& label) const {
  for (InchField* f : {x_, y_, width_, height_, rotation_}) {
    if (f->label() == label) return f;
  }
  return nullptr;
}

}  // namespace tellwick::page_layout
