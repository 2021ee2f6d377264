/*
 * Paints the round stepper button and the toggle tile, and runs the number field. The field's
 * value changes by two paths: the owner's setValue, which does not call the change callback, and
 * the writer's typing or stepping, which ends in report and does. Both store the value first and
 * then work out afresh which stepper buttons have an action. The toggle tile, in contrast, does
 * not change itself on a click: it reports the wish and waits for setActive.
 */
#include "features/editor/presentation/widgets/manage_styles_dialog/style_editor_fields.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>

#include <algorithm>
#include <cmath>

#include "core/widgets/form_controls.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::editor {

namespace {

std::optional<double> stepperRead(const QString& text) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Clears the binary residue of repeated steps: with one decimal, 1.1 + 0.1 arrives as
// 1.2000000000000002, is scaled to about 12, rounded, and comes back as 1.2.
double stepperRound(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}

}  // namespace

StepperButton::StepperButton(const ThemeData& theme, const QString& icon, QWidget* parent)
    : QAbstractButton(parent), theme_(theme), icon_(icon) {
  setAccessibleName(icon);
  setFocusPolicy(Qt::TabFocus);
  setFixedSize(32, 32);
  setEnabled(false);
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (action_) action_();
  });
}

void StepperButton::setAction(std::function<void()> action) {
  action_ = std::move(action);
  setEnabled(static_cast<bool>(action_));
  update();
}

void StepperButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ColorScheme& c = theme_.colorScheme;
  QColor ink = c.onSurfaceVariant;
  QColor border = c.outline;
  if (!isEnabled()) {
    ink.setAlphaF(0.38);
    border.setAlphaF(0.12);
  }
  if (isEnabled() && (underMouse() || isDown())) {
    p.setPen(Qt::NoPen);
    p.setBrush(c.surfaceContainerHighest);
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
  }
  // Drawn after the hover fill so that the fill does not cover it. The inset of 1.5 keeps the
  // 2-pixel focus pen inside the widget's square.
  p.setPen(QPen(hasFocus() ? c.primary : border, hasFocus() ? 2 : 1));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
  p.setPen(ink);
  fonts::paintIcon(p, QRectF(7, 7, 18, 18), icon_, false);
}

FormatToggle::FormatToggle(const ThemeData& theme, const QString& label, const QString& icon,
                           std::function<void(bool)> changed, QWidget* parent)
    : QAbstractButton(parent), theme_(theme), icon_(icon) {
  setToolTip(label);
  setAccessibleName(label);
  setFocusPolicy(Qt::TabFocus);
  setFixedSize(40, 40);
  // active_ is left alone here, so until the owner calls setActive a second click reports the same
  // value again.
  connect(this, &QAbstractButton::clicked, this, [this, changed = std::move(changed)] {
    if (changed) changed(!active_);
  });
}

void FormatToggle::setActive(bool active) {
  if (active == active_) return;
  active_ = active;
  update();
}

void FormatToggle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ColorScheme& c = theme_.colorScheme;
  const QRectF tile = QRectF(rect()).adjusted(1, 1, -1, -1);
  p.setPen(QPen(hasFocus() ? c.primary : (active_ ? c.primary : c.outlineVariant), hasFocus() ? 2 : 1));
  QColor lightPrimary = c.primary;
  lightPrimary.setAlphaF(0.12);
  p.setBrush(active_ ? lightPrimary : (underMouse() ? c.surfaceContainerHighest : QColor(Qt::transparent)));
  p.drawRoundedRect(tile, 8, 8);
  p.setPen(active_ ? c.primary : c.onSurfaceVariant);
  fonts::paintIcon(p, QRectF(10, 10, 20, 20), icon_, false);
}

StepperNumberField::StepperNumberField(const ThemeData& theme, const QString& label, const QString& unit,
                                       NumberFieldRange range, std::function<void(std::optional<double>)> changed,
                                       QWidget* parent)
    : QWidget(parent), range_(range), changed_(std::move(changed)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 4, 0, 4);
  row->setSpacing(8);
  auto* name = styledLabel(label, theme.textTheme.bodyMedium, this);
  name->setMinimumWidth(90);
  row->addWidget(name);
  minus_ = new StepperButton(theme, QStringLiteral("remove"), this);
  minus_->setAccessibleName(label + QStringLiteral(" down"));
  row->addWidget(minus_);
  box_ = new QLineEdit(this);
  box_->setAlignment(Qt::AlignCenter);
  box_->setPlaceholderText(QStringLiteral("-"));
  box_->setFixedWidth(72);
  box_->setAccessibleName(label);
  box_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  // Stops signs, letters and exponents from being typed. It still lets "1.2.3" through, which
  // stepperRead then refuses.
  box_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), box_));
  row->addWidget(box_);
  if (!unit.isEmpty()) row->addWidget(styledLabel(unit, theme.textTheme.bodySmall, this, false, 0.7));
  plus_ = new StepperButton(theme, QStringLiteral("add"), this);
  plus_->setAccessibleName(label + QStringLiteral(" up"));
  row->addWidget(plus_);
  row->addStretch(1);
  // textEdited fires for the writer's typing but not for setText, so setValue and step can fill
  // the box without coming back through edited.
  connect(box_, &QLineEdit::textEdited, this, [this](const QString& text) { edited(text); });
  connect(box_, &QLineEdit::editingFinished, this, [this] { commit(); });
  updateButtons();
}

QString StepperNumberField::formatValue(std::optional<double> value, int decimals) {
  if (!value) return {};
  if (decimals < 1) return QString::number(static_cast<long long>(std::trunc(*value)));
  return QString::number(*value, 'f', decimals);
}

void StepperNumberField::setValue(std::optional<double> value) {
  // report stores the value before it calls the owner, so an owner that hands the same value back
  // stops here and the text being typed stays as it is.
  if (value == value_) return;
  value_ = value;
  const std::optional<double> shown = stepperRead(box_->text());
  if (shown != value) {
    box_->setText(formatValue(value, range_.decimals));
    box_->setCursorPosition(box_->text().size());
  }
  updateButtons();
}

void StepperNumberField::increment() { step(range_.step); }
void StepperNumberField::decrement() { step(-range_.step); }

// Counts from the last reported value, not from the box's text; an unset value counts as the
// minimum, so with the default range the first step up gives 1. Clamping needs minimum <= maximum.
void StepperNumberField::step(double delta) {
  double next = std::clamp(value_.value_or(range_.minimum) + delta, range_.minimum, range_.maximum);
  if (range_.decimals >= 1) next = stepperRound(next, range_.decimals);
  box_->setText(formatValue(next, range_.decimals));
  report(next);
}

// Clearing the box reports none at once. In the default range of 0 to 100, typing "150" reports 1,
// then 15, then nothing; commit later turns the box to "100" and reports 100.
void StepperNumberField::edited(const QString& text) {
  if (text.trimmed().isEmpty()) {
    report(std::nullopt);
    return;
  }
  const std::optional<double> v = stepperRead(text);
  if (v && *v >= range_.minimum && *v <= range_.maximum) report(*v);
}

void StepperNumberField::commit() {
  const std::optional<double> v = stepperRead(box_->text());
  // Empty or unreadable text is left standing, and value_ keeps what was last reported.
  if (!v) return;
  const double clamped = std::clamp(*v, range_.minimum, range_.maximum);
  if (clamped != *v) {
    box_->setText(formatValue(clamped, range_.decimals));
    box_->setCursorPosition(box_->text().size());
  }
  // editingFinished also comes when the box is left untouched; the comparison keeps that from
  // being reported as a change.
  if (value_ != clamped) report(clamped);
}

void StepperNumberField::report(std::optional<double> value) {
  value_ = value;
  updateButtons();
  if (changed_) changed_(value);
}

// An unset value can only be stepped up. At either end of the range the matching button gets an
// empty action, which disables it.
void StepperNumberField::updateButtons() {
  if (value_ && *value_ > range_.minimum) minus_->setAction([this] { decrement(); });
  else minus_->setAction({});
  if (!value_ || *value_ < range_.maximum) plus_->setAction([this] { increment(); });
  else plus_->setAction({});
}

}  // namespace tellwick::editor
