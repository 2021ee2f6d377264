/*
 * Draws the toolbar button and builds its popup menu, with choices flowing one way and settings
 * the other. Opening the menu copies the button's settings into the menu's own fields; each
 * control changes those fields, calls redraw to bring the widgets in line, and then reports
 * through the button's callbacks. The button's own settings change only in setSettings, so its
 * face follows the owner's answer and not the click itself. Signals are blocked where redraw
 * writes to the switch and slider, which keeps a redraw from being reported as a user's choice.
 */
#include "features/editor/presentation/toolbar/typewriter_sound_button.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>
#include <cmath>

#include "core/widgets/form_controls.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::editor {

namespace {

constexpr int kSoundButtonHeight = 32;
// QSlider holds whole numbers, so the 0..1 volume is scaled by this: 0.25 is position 250, and
// position 251 reads back as 0.251.
constexpr int kSoundSliderSteps = 1000;

// NaN needs its own test because std::clamp would return it unchanged, and rounding it to a whole
// number later has no defined result.
double soundClampedVolume(double volume) { return std::isnan(volume) ? 0.0 : std::clamp(volume, 0.0, 1.0); }

// Multiplies the alpha the colour already has, so a half-transparent colour faded by 0.5 ends at a
// quarter.
QColor soundFaded(QColor color, double opacity) {
  color.setAlphaF(color.alphaF() * opacity);
  return color;
}

void soundSetIcon(QLabel* label, const QString& name, const QColor& color, int size) {
  label->setPixmap(formIcon(name, color, size).pixmap(size, size));
}

// One profile of the menu: a radio mark, the label and under it the description.
class SoundProfileRow : public QAbstractButton {
 public:
  SoundProfileRow(TypewriterSoundProfile profile, const ThemeData& theme, QWidget* parent)
      : QAbstractButton(parent), theme_(theme) {
    setCheckable(true);
    setText(typewriterSoundProfileLabel(profile));
    setAccessibleName(text());
    description_ = typewriterSoundProfileDescription(profile);
    setCursor(Qt::PointingHandCursor);
  }
  // Whether the sounds are on as a whole, which is separate from the checked state: it dims the
  // row but does not disable it, so a click on a dimmed row can still turn the sounds on.
  void setOn(bool on) {
    on_ = on;
    update();
  }
  QSize sizeHint() const override { return {280, 52}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme& c = theme_.colorScheme;
    if (underMouse()) p.fillRect(rect(), soundFaded(c.onSurface, 0.06));
    const QColor mark = on_ ? c.primary : soundFaded(c.onSurface, 0.38);
    p.setPen(mark);
    fonts::paintIcon(p, QRectF(16, (height() - 22) / 2.0, 22, 22),
                     isChecked() ? QStringLiteral("radio_button_checked") : QStringLiteral("radio_button_unchecked"),
                     false);
    QFont title = toFont(theme_.textTheme.bodyMedium);
    p.setFont(title);
    p.setPen(soundFaded(c.onSurface, on_ ? 1.0 : 0.6));
    // Title and description meet around the middle of the row. At the hinted height of 52 the
    // title's box runs from 6 to 28 and is aligned to its bottom, while the description's starts
    // at 26 and is aligned to its top.
    p.drawText(QRectF(52, 6, width() - 60, height() / 2.0 - 4), Qt::AlignLeft | Qt::AlignBottom, text());
    p.setFont(toFont(theme_.textTheme.bodySmall));
    p.setPen(soundFaded(c.onSurfaceVariant, on_ ? 1.0 : 0.6));
    p.drawText(QRectF(52, height() / 2.0, width() - 60, height() / 2.0 - 6), Qt::AlignLeft | Qt::AlignTop,
               description_);
  }

 private:
  ThemeData theme_;
  QString description_;
  bool on_ = false;
};

// The bell row: a check box mark and its text.
class SoundBellRow : public QAbstractButton {
 public:
  SoundBellRow(const ThemeData& theme, QWidget* parent) : QAbstractButton(parent), theme_(theme) {
    setCheckable(true);
    setText(QStringLiteral("Line-return bell"));
    setAccessibleName(text());
    setCursor(Qt::PointingHandCursor);
  }
  QSize sizeHint() const override { return {280, 44}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme& c = theme_.colorScheme;
    if (underMouse()) p.fillRect(rect(), soundFaded(c.onSurface, 0.06));
    p.setPen(isChecked() ? c.primary : c.onSurfaceVariant);
    fonts::paintIcon(p, QRectF(16, (height() - 22) / 2.0, 22, 22),
                     isChecked() ? QStringLiteral("check_box") : QStringLiteral("check_box_outline_blank"), false);
    p.setFont(toFont(theme_.textTheme.bodyMedium));
    p.setPen(c.onSurface);
    p.drawText(QRectF(52, 0, width() - 60, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
  }

 private:
  ThemeData theme_;
};

QFrame* soundDivider(const ThemeData& theme, QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFixedHeight(1);
  line->setAutoFillBackground(true);
  QPalette pal = line->palette();
  pal.setColor(QPalette::Window, theme.colorScheme.outlineVariant);
  line->setPalette(pal);
  return line;
}

}  // namespace

// Clamps before rounding, so 1.7 gives "100%", and a negative volume or NaN gives "0%".
QString typewriterVolumePercent(double volume) {
  return QString::number(static_cast<long>(std::lround(soundClampedVolume(volume) * 100))) + QLatin1Char('%');
}

QString typewriterSoundTooltip(const std::optional<TypewriterSoundProfile>& profile) {
  return QStringLiteral("Typewriter Sound: ") +
         (profile ? typewriterSoundProfileLabel(*profile) : QStringLiteral("Off"));
}

// Takes its copy of the settings first, then builds the widgets, and calls redraw last because
// that touches every one of them. With the sounds off there is no profile to copy, so classic is
// held as the selection but no row shows as checked.
TypewriterSoundMenu::TypewriterSoundMenu(TypewriterSoundButton* button, const ThemeData& theme)
    : QMenu(button), button_(button), theme_(theme) {
  const TypewriterSoundSettings& s = button->settings();
  on_ = s.profile.has_value();
  selected_ = s.profile.value_or(TypewriterSoundProfile::classic);
  volume_ = soundClampedVolume(s.volume);
  bellOn_ = s.bellEnabled;

  auto* panel = new QWidget(this);
  panel->setMinimumWidth(280);
  panel->setMaximumWidth(320);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 8, 0, 8);
  column->setSpacing(0);

  auto* header = new QHBoxLayout;
  header->setContentsMargins(16, 4, 12, 4);
  headerIcon_ = new QLabel(panel);
  header->addWidget(headerIcon_);
  header->addSpacing(12);
  header->addWidget(styledLabel(QStringLiteral("Typewriter Sounds"), theme.textTheme.titleSmall, panel, true), 1);
  switch_ = new ToggleSwitch(panel);
  switch_->setCheckable(true);
  switch_->setAccessibleName(QStringLiteral("Typewriter Sounds"));
  header->addWidget(switch_);
  column->addLayout(header);
  // Runs for a user's flip only, since redraw blocks the switch's signals. The callback carries no
  // value: it says that the state flipped, not what it became.
  connect(switch_, &QAbstractButton::toggled, this, [this](bool on) {
    on_ = on;
    redraw();
    if (button_->callbacks().onSoundToggled) button_->callbacks().onSoundToggled();
  });

  auto* volumeRow = new QHBoxLayout;
  volumeRow->setContentsMargins(16, 4, 16, 4);
  lowIcon_ = new QLabel(panel);
  highIcon_ = new QLabel(panel);
  slider_ = new QSlider(Qt::Horizontal, panel);
  slider_->setRange(0, kSoundSliderSteps);
  slider_->setAccessibleName(QStringLiteral("Volume"));
  percent_ = new QLabel(panel);
  percent_->setFixedWidth(36);
  percent_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  percent_->setFont(toFont(theme.textTheme.bodySmall));
  volumeRow->addWidget(lowIcon_);
  volumeRow->addWidget(slider_, 1);
  volumeRow->addWidget(highIcon_);
  volumeRow->addWidget(percent_);
  column->addLayout(volumeRow);
  connect(slider_, &QSlider::valueChanged, this, [this](int value) {
    // While the sounds are off a slider change is dropped, leaving both the stored volume and the
    // owner's setting as they were.
    if (!on_) return;
    volume_ = static_cast<double>(value) / kSoundSliderSteps;
    redraw();
    if (button_->callbacks().onVolumeChanged) button_->callbacks().onVolumeChanged(volume_);
  });

  column->addWidget(soundDivider(theme, panel));
  auto* caption = styledLabel(QStringLiteral("Sound"), theme.textTheme.labelMedium, panel, true, 0.7);
  caption->setContentsMargins(16, 8, 16, 4);
  column->addWidget(caption);
  for (TypewriterSoundProfile profile : kTypewriterSoundProfiles) {
    auto* row = new SoundProfileRow(profile, theme, panel);
    // Rows are stored under the enum's numeric value, so each listed profile must have a value
    // from 0 to 4 to fit the array.
    rows_[static_cast<std::size_t>(profile)] = row;
    column->addWidget(row);
    // Uses clicked and not toggled, because redraw's setChecked calls would emit toggled and
    // choose a profile by themselves.
    connect(row, &QAbstractButton::clicked, this, [this, profile] { choose(profile); });
  }
  column->addWidget(soundDivider(theme, panel));
  bell_ = new SoundBellRow(theme, panel);
  column->addWidget(bell_);
  // The bell keeps its own state and can be switched while the sounds are off. The click has
  // already flipped the button's check mark; redraw then sets it from bellOn_.
  connect(bell_, &QAbstractButton::clicked, this, [this] {
    bellOn_ = !bellOn_;
    redraw();
    if (button_->callbacks().onBellToggled) button_->callbacks().onBellToggled();
  });

  auto* action = new QWidgetAction(this);
  // The action takes ownership of the panel, and the menu owns the action, so closing the menu
  // frees the whole tree.
  action->setDefaultWidget(panel);
  addAction(action);
  redraw();
}

QAbstractButton* TypewriterSoundMenu::profileRow(TypewriterSoundProfile profile) const {
  return rows_[static_cast<std::size_t>(profile)];
}

// Picking a profile also turns the sounds on, then closes the menu. The settings are read into a
// local copy before any callback runs, as a callback may change them through setSettings.
void TypewriterSoundMenu::choose(TypewriterSoundProfile profile) {
  selected_ = profile;
  on_ = true;
  redraw();
  // Asked of the editor's settings as they are now: the switch may have
  // turned the sounds off since the menu opened.
  const std::optional<TypewriterSoundProfile> current = button_->settings().profile;
  const TypewriterSoundCallbacks& cb = button_->callbacks();
  // With the sounds off both callbacks run, the toggle first and then the profile, because an
  // empty optional differs from every profile. With classic playing, picking classic calls
  // neither, and picking another calls only onProfileChosen.
  if (!current && cb.onSoundToggled) cb.onSoundToggled();
  if (current != profile && cb.onProfileChosen) cb.onProfileChosen(profile);
  close();
}

// Brings every widget in line with the menu's fields, and is safe to call from their handlers
// because it reports nothing.
void TypewriterSoundMenu::redraw() {
  const ColorScheme& c = theme_.colorScheme;
  soundSetIcon(headerIcon_, on_ ? QStringLiteral("volume_up") : QStringLiteral("volume_off"),
               on_ ? c.primary : c.onSurfaceVariant, 22);
  {
    // Without the blocker, a change made here would emit toggled and send the owner a second flip,
    // undoing the first.
    const QSignalBlocker block(switch_);
    switch_->setChecked(on_);
  }
  const QColor iconInk = soundFaded(c.onSurface, on_ ? 0.7 : 0.3);
  soundSetIcon(lowIcon_, QStringLiteral("volume_mute"), iconInk, 18);
  soundSetIcon(highIcon_, QStringLiteral("volume_up"), iconInk, 18);
  {
    // Blocked for the same reason: valueChanged would store the rounded position as the volume,
    // call redraw again and report a volume nobody set.
    const QSignalBlocker block(slider_);
    slider_->setValue(static_cast<int>(std::lround(volume_ * kSoundSliderSteps)));
  }
  slider_->setEnabled(on_);
  percent_->setText(typewriterVolumePercent(volume_));
  QPalette pal = percent_->palette();
  pal.setColor(QPalette::WindowText, soundFaded(c.onSurface, on_ ? 0.8 : 0.4));
  percent_->setPalette(pal);
  for (TypewriterSoundProfile profile : kTypewriterSoundProfiles) {
    auto* row = static_cast<SoundProfileRow*>(profileRow(profile));
    // With the sounds off no row is checked, though selected_ is kept, so flipping the switch back
    // on marks the same row again.
    row->setChecked(on_ && profile == selected_);
    row->setOn(on_);
  }
  bell_->setChecked(bellOn_);
}

TypewriterSoundButton::TypewriterSoundButton(const ThemeData& theme, TypewriterSoundCallbacks callbacks,
                                             QWidget* parent)
    : QToolButton(parent), theme_(theme), callbacks_(std::move(callbacks)) {
  setFixedSize(48, kSoundButtonHeight);
  setAutoRaise(true);
  // Reachable with Tab, but a mouse click does not take the keyboard focus from the widget being
  // typed in.
  setFocusPolicy(Qt::TabFocus);
  setAccessibleName(QStringLiteral("Typewriter sound"));
  setToolTip(typewriterSoundTooltip(settings_.profile));
  // Keyboard activation; the mouse opens the menu on press.
  connect(this, &QAbstractButton::clicked, this, [this] { showSoundMenu(); });
}

// Equal settings return early, avoiding a needless repaint. A menu that is already open keeps the
// copy it made when it was built.
void TypewriterSoundButton::setSettings(const TypewriterSoundSettings& settings) {
  if (settings == settings_) return;
  settings_ = settings;
  setToolTip(typewriterSoundTooltip(settings_.profile));
  update();
}

// Closes an earlier menu first, so at most one is open. The popup call returns at once, and the
// pointer handed back is valid only until the menu closes and is deleted.
TypewriterSoundMenu* TypewriterSoundButton::showSoundMenu(std::optional<QPoint> globalPos) {
  if (menu_) menu_->close();
  auto* menu = new TypewriterSoundMenu(this, theme_);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu_ = menu;
  menu->popup(globalPos.value_or(mapToGlobal(rect().bottomLeft())));
  return menu;
}

// The base class is not called, so the button never goes down and a mouse release emits no
// clicked; otherwise the menu would open a second time. Other mouse buttons are accepted but open
// nothing.
void TypewriterSoundButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    showSoundMenu(event->globalPosition().toPoint());
  } else if (event->button() == Qt::LeftButton) {
    showSoundMenu();
  }
  event->accept();
}

void TypewriterSoundButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ColorScheme& c = theme_.colorScheme;
  const bool on = settings_.profile.has_value();
  if (on || underMouse()) {
    p.setPen(Qt::NoPen);
    p.setBrush(on ? soundFaded(c.primary, 0.12) : c.surfaceContainerHighest);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
  }
  if (hasFocus()) {
    p.setPen(QPen(c.primary, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
  }
  p.setPen(on ? c.primary : c.onSurfaceVariant);
  fonts::paintIcon(p, QRectF(6, 7, 18, 18), on ? QStringLiteral("volume_up") : QStringLiteral("volume_off"), false);
  fonts::paintIcon(p, QRectF(26, 8, 16, 16), QStringLiteral("arrow_drop_down"), false);
}

}  // namespace tellwick::editor
