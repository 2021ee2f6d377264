/*
 * Supplies the building blocks of the settings pages: icon labels, headers, rules, switches,
 * tappable rows, slider rows, notice cards and a bottom sheet of choices. Rows are buttons that
 * paint just their tint and focus ring; child labels carry the text, and a control can be placed
 * in the trailing slot of the same layout. Many colours are palette roles, while an icon drawn as
 * a picture has to be redrawn when the palette changes. A sheet is filled in screen order first
 * and shown afterwards, because showing it measures the rows and places the focus.
 */
#include "features/settings/presentation/settings_widgets.h"

#include "core/theme/color_style.h"
#include "core/widgets/button_icon.h"

#include "core/widgets/home_style.h"
#include "platform/fonts/icon_font.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace tellwick::settings {

namespace {

constexpr int kSettingsSheetMaxWidth = 640;

QColor settingsAlpha(QColor c, int alpha) {
  c.setAlpha(alpha);
  return c;
}


// Thin rule in the divider colour.
class SettingsRule : public QWidget {
 public:
  // The height of 17 is the spacing around the line: 17 / 2 = 8 puts it on row 8, with 8 px above
  // and 8 below.
  SettingsRule(int indent, QWidget* parent) : QWidget(parent), indent_(indent) { setFixedHeight(17); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The indent applies on both sides: at a width of 400 and an indent of 16 the line is 368 long
    // and starts at 16.
    painter.fillRect(QRect(indent_, height() / 2, width() - 2 * indent_, 1), palette().color(QPalette::Midlight));
  }

 private:
  int indent_;
};

}  // namespace

// The icon's name is the label's text, set in the icon font. The icon can therefore be changed
// with setText, and its colour is the label's foreground role.
QLabel* settingsIconLabel(const QString& name, QWidget* parent, int size) {
  auto* icon = new QLabel(name, parent);
  icon->setFont(fonts::iconFont(true, size));
  icon->setFixedSize(size, size);
  icon->setAlignment(Qt::AlignCenter);
  icon->setAttribute(Qt::WA_TransparentForMouseEvents);
  return icon;
}

// Only WindowText is set on the label, to the placeholder colour its palette holds at the time of
// the call.
void muteSettingsText(QLabel* label) {
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, pal.color(QPalette::PlaceholderText));
  label->setPalette(pal);
}

QLabel* buildSettingsSectionHeader(const QString& title, QWidget* parent) {
  // Marked before any text is set: the first accessibility event fixes the
  // role an interface is made with.
  auto* header = new QLabel(parent);
  projects::markAccessibleHeading(header);
  header->setTextFormat(Qt::PlainText);
  header->setText(title);
  header->setObjectName(QStringLiteral("settingsSectionHeader"));
  QFont font = header->font();
  font.setPixelSize(14);
  font.setWeight(QFont::DemiBold);
  header->setFont(font);
  header->setContentsMargins(16, 16, 16, 8);
  // A role and not a fixed colour, so the header takes the accent of whatever palette it has when
  // painted.
  header->setForegroundRole(QPalette::Highlight);
  header->setAccessibleName(title);
  return header;
}

QWidget* settingsDivider(QWidget* parent, int indent) { return new SettingsRule(indent, parent); }

namespace {

// Draws an outlined button's icon in its palette's accent, again after each
// palette change: the icon is a picture, so a live theme switch would keep
// the old theme's colour.
class OutlinedButtonIcon : public QObject {
 public:
  // The button is the parent, so this object lives exactly as long as the button it points to
  // unless it is deleted earlier. The first draw goes through because drawn_ starts as an invalid
  // colour, which differs from a valid accent.
  OutlinedButtonIcon(QPushButton* button, QString icon) : QObject(button), button_(button), icon_(std::move(icon)) {
    draw();
    button->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == button_ && event->type() == QEvent::PaletteChange) draw();
    // False lets the button handle the event as well.
    return false;
  }

 private:
  void draw() {
    const QColor accent = button_->palette().color(QPalette::Highlight);
    // A palette change that leaves the accent as it was ends here, without drawing the picture
    // again.
    if (accent == drawn_) return;
    drawn_ = accent;
    setLabelledButtonIcon(button_, projects::homeIcon(icon_, accent, 18), 18);
  }

  QPushButton* button_;
  QString icon_;
  QColor drawn_;
};

}  // namespace

QPushButton* settingsOutlinedButton(const QString& icon, const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setProperty("variant", QStringLiteral("outlined"));
  button->setAccessibleName(text);
  button->setCursor(Qt::PointingHandCursor);
  // No pointer is kept: the button owns the object as its QObject parent.
  new OutlinedButtonIcon(button, icon);
  return button;
}

// ---- SettingsSwitch ----

SettingsSwitch::SettingsSwitch(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
}

// In a widget of 52 x 32 the track is 48 x 24 at (2, 4) and r is 12. When on, the thumb is 24 - 8
// = 16 across with its centre at x = 50 - 12 = 38; when off, it is 24 - 14 = 10 across with its
// centre at x = 2 + 12 = 14.
void SettingsSwitch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPalette& pal = palette();
  const QRectF track = QRectF(rect()).adjusted(2, 4, -2, -4);
  const double r = track.height() / 2;
  const bool on = isChecked();
  painter.setPen(on ? Qt::NoPen : QPen(pal.color(QPalette::Dark), 2));
  painter.setBrush(on ? pal.color(QPalette::Highlight) : pal.color(QPalette::Button));
  // The inset of 1 keeps the 2 px outline, which is centred on the path, inside the track; the
  // radius shrinks by the same amount.
  painter.drawRoundedRect(track.adjusted(1, 1, -1, -1), r - 1, r - 1);
  const double thumb = on ? track.height() - 8 : track.height() - 14;
  const QPointF centre(on ? track.right() - r : track.left() + r, track.center().y());
  painter.setPen(Qt::NoPen);
  painter.setBrush(on ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Dark));
  painter.drawEllipse(centre, thumb / 2, thumb / 2);
  if (hasFocus()) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(pal.color(QPalette::Highlight), 2));
    // The ring uses the margin left free around the track. Its pen is centred 1 px inside the
    // widget's edge, so its full width is drawn.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), r + 2, r + 2);
  }
}

// ---- SettingsTile ----

SettingsTile::SettingsTile(const QString& icon, const QString& title, QWidget* parent) : QAbstractButton(parent) {
  // The button's text is not painted, but makeSwitch reads it to name the switch.
  setText(title);
  setAccessibleName(title);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 8, 16, 8);
  layout->setSpacing(16);
  icon_ = settingsIconLabel(icon, this);
  layout->addWidget(icon_);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  title_ = new QLabel(title, this);
  title_->setTextFormat(Qt::PlainText);
  QFont titleFont = title_->font();
  titleFont.setPixelSize(16);
  title_->setFont(titleFont);
  subtitle_ = new QLabel(this);
  subtitle_->setTextFormat(Qt::PlainText);
  subtitle_->setWordWrap(true);
  muteSettingsText(subtitle_);
  // Hidden until setSubtitle brings some text, so a row without a subtitle keeps no empty line for
  // it.
  subtitle_->hide();
  for (QLabel* label : {title_, subtitle_}) {
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(label);
  }
  layout->addLayout(texts, 1);
  if (icon.isEmpty()) icon_->hide();
}

// The text is also the row's accessible description. An empty string clears both and hides the
// label.
void SettingsTile::setSubtitle(const QString& text, bool italic) {
  subtitle_->setText(text);
  QFont font = subtitle_->font();
  font.setItalic(italic);
  subtitle_->setFont(font);
  subtitle_->setVisible(!text.isEmpty());
  setAccessibleDescription(text);
}

void SettingsTile::setIcon(const QString& name) {
  icon_->setText(name);
  // A leading view takes the icon's place, so a name set later must not bring the icon back beside
  // it.
  icon_->setVisible(!name.isEmpty() && !leading_);
}

void SettingsTile::setIconColor(std::optional<QColor> color) {
  if (color) {
    QPalette pal = icon_->palette();
    pal.setColor(QPalette::WindowText, *color);
    icon_->setPalette(pal);
  } else {
    // A default palette drops the override, and the label inherits its colours from the row again.
    icon_->setPalette(QPalette());
  }
}

void SettingsTile::setTitleColor(std::optional<QColor> color) {
  if (color) {
    QPalette pal = title_->palette();
    pal.setColor(QPalette::WindowText, *color);
    title_->setPalette(pal);
  } else {
    title_->setPalette(QPalette());
  }
}

// This changes the focus policy, the cursor and the tints. It does not disable the button.
void SettingsTile::setInteractive(bool interactive) {
  interactive_ = interactive;
  // A row that only tells something is still a Tab stop, so a reader reaches it.
  setFocusPolicy(interactive ? Qt::StrongFocus : Qt::TabFocus);
  setCursor(interactive ? Qt::PointingHandCursor : Qt::ArrowCursor);
  update();
}

void SettingsTile::setChevron() { setTrailing(settingsIconLabel(QStringLiteral("chevron_right"), nullptr)); }

// The row stays without interaction until setInteractive(true) is called; replacing the trailing
// view does not restore it.
void SettingsTile::setBusy() {
  auto* progress = new QProgressBar;
  progress->setRange(0, 0);
  progress->setTextVisible(false);
  progress->setFixedSize(48, 4);
  progress->setAccessibleName(QStringLiteral("Loading"));
  setTrailing(progress);
  // Stored after setTrailing, which clears progress_ along with the previous view.
  progress_ = progress;
  setInteractive(false);
}

// The first state is set before the switch is returned, so a caller that connects to it hears only
// later changes. The switch is also the context of the row's click connection, which therefore
// ends when setTrailing replaces and deletes it.
SettingsSwitch* SettingsTile::makeSwitch(bool checked) {
  auto* toggle = new SettingsSwitch;
  toggle->setChecked(checked);
  toggle->setAccessibleName(text());
  setTrailing(toggle);
  switch_ = toggle;
  // One control, one Tab stop: the switch, named by the row's title; a row
  // beside it under the same name would read as a second control.
  setFocusPolicy(Qt::NoFocus);
  // The row's own press flips the switch, which reports the change.
  connect(this, &QAbstractButton::clicked, toggle, [toggle] { toggle->click(); });
  return toggle;
}

// Takes ownership of `view`; null empties the slot. The old view is deleted from the event loop
// and not at once, so it can be replaced from inside one of its own signals. Both typed pointers
// are cleared here, and makeSwitch and setBusy set theirs again afterwards.
void SettingsTile::setTrailing(QWidget* view) {
  if (trailing_) trailing_->deleteLater();
  switch_ = nullptr;
  progress_ = nullptr;
  trailing_ = view;
  if (view) {
    view->setParent(this);
    static_cast<QHBoxLayout*>(layout())->addWidget(view, 0, Qt::AlignVCenter);
  }
}

// Unlike in setTrailing, `view` must not be null. It goes in front of the hidden icon and lets the
// mouse through, so a press on it presses the row.
void SettingsTile::setLeading(QWidget* view) {
  if (leading_) leading_->deleteLater();
  leading_ = view;
  icon_->hide();
  view->setParent(this);
  view->setAttribute(Qt::WA_TransparentForMouseEvents);
  static_cast<QHBoxLayout*>(layout())->insertWidget(0, view, 0, Qt::AlignVCenter);
}

// The layout's own height counts once it exceeds 56, for example when a subtitle or a tall
// trailing view needs more.
QSize SettingsTile::sizeHint() const { return {320, qMax(56, layout()->sizeHint().height())}; }

void SettingsTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor text = palette().color(QPalette::WindowText);
  if (interactive_ && isDown()) {
    painter.fillRect(rect(), settingsAlpha(text, 0x1F));
  } else if (interactive_ && (underMouse() || hasFocus())) {
    painter.fillRect(rect(), settingsAlpha(text, 0x14));
  }
  // The ring does not ask for interactive_: a row that only informs is still a Tab stop and has to
  // show that it holds the focus.
  if (hasFocus()) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(clearestColor({palette().color(QPalette::Highlight), text}, {palette().color(QPalette::Window)}), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
  }
}

// ---- SettingsSliderRow ----

SettingsSliderRow::SettingsSliderRow(const QString& icon, const QString& title, double min, double max, int divisions,
                                     std::function<QString(double)> label, QWidget* parent)
    : QWidget(parent), min_(min), max_(max), divisions_(divisions), label_(std::move(label)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 4, 16, 4);
  layout->setSpacing(16);
  layout->addWidget(settingsIconLabel(icon, this));
  auto* column = new QVBoxLayout;
  column->setSpacing(0);
  auto* top = new QHBoxLayout;
  title_ = new QLabel(title, this);
  title_->setTextFormat(Qt::PlainText);
  QFont titleFont = title_->font();
  titleFont.setPixelSize(16);
  title_->setFont(titleFont);
  valueLabel_ = new QLabel(this);
  valueLabel_->setTextFormat(Qt::PlainText);
  valueLabel_->setForegroundRole(QPalette::Highlight);
  top->addWidget(title_, 1);
  top->addWidget(valueLabel_);
  column->addLayout(top);
  slider_ = new QSlider(Qt::Horizontal, this);
  // The slider counts whole steps from 0 to divisions and knows nothing of the real range; at()
  // and setValue convert between the two.
  slider_->setRange(0, divisions);
  slider_->setSingleStep(1);
  // A page step equals a single step, so Page Up and Page Down move by one division, like the
  // arrows.
  slider_->setPageStep(1);
  slider_->setAccessibleName(title);
  slider_->setFocusPolicy(Qt::StrongFocus);
  slider_->installEventFilter(this);
  column->addWidget(slider_);
  layout->addLayout(column, 1);
  // setValue blocks the slider's signals, so this runs for moves made on the slider itself. The
  // label is updated before valueChanged goes out, so a listener already finds the row showing the
  // new value.
  connect(slider_, &QSlider::valueChanged, this, [this](int step) {
    valueLabel_->setText(label_(at(step)));
    slider_->setAccessibleDescription(valueLabel_->text());
    emit valueChanged(at(step));
  });
}

// Without the focus the slider does not take the wheel; otherwise scrolling the page with the
// pointer over a slider would change the setting.
bool SettingsSliderRow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == slider_ && event->type() == QEvent::Wheel && !slider_->hasFocus()) {
    // Handed to the scrolling page under it.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
      if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
        // The nearest enclosing scroll area gets the event at its viewport, where it handles wheel
        // events.
        QCoreApplication::sendEvent(area->viewport(), event);
        break;
      }
    }
    // The event ends here even if no scroll area was found. Passed on, it would move the slider as
    // well.
    event->accept();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// With min 0.8, max 2.0 and 12 divisions, step 3 gives 0.8 + 1.2 * 3 / 12 = 1.1. The count of
// divisions must not be zero.
double SettingsSliderRow::at(int step) const { return min_ + (max_ - min_) * step / divisions_; }

// Rounds to the nearest step and needs max_ above min_, as their difference is the divisor. With a
// range of 1 to 2 and 10 divisions, 1.26 becomes step 3: the slider stands at 1.3 while the label
// tells 1.26.
void SettingsSliderRow::setValue(double value) {
  const double clamped = std::clamp(value, min_, max_);
  const int step = int(std::lround((clamped - min_) / (max_ - min_) * divisions_));
  // Keeps a value set from code from coming back through valueChanged as if the user had moved the
  // slider. The label and the description must therefore be updated here as well.
  const QSignalBlocker quiet(slider_);
  slider_->setValue(step);
  // The label tells the stored value itself, also one outside the range.
  valueLabel_->setText(label_(value));
  slider_->setAccessibleDescription(valueLabel_->text());
}

// The result lies on the step grid, so it can differ from the value last passed to setValue.
double SettingsSliderRow::value() const { return at(slider_->value()); }

// ---- SettingsNoticeCard ----

SettingsNoticeCard::SettingsNoticeCard(const QString& icon, const QString& title, const QString& text,
                                       const QString& actionLabel, QWidget* parent)
    : QWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  // These margins are the gap around the painted card, and paintEvent insets its rectangle by the
  // same 16 and 8. The two must change together, or the text would no longer sit evenly in the
  // card.
  outer->setContentsMargins(16, 8, 16, 8);
  auto* inner = new QVBoxLayout;
  inner->setContentsMargins(16, 16, 16, 16);
  inner->setSpacing(8);
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  row->addWidget(settingsIconLabel(icon, this, 20));
  title_ = new QLabel(title, this);
  title_->setTextFormat(Qt::PlainText);
  QFont titleFont = title_->font();
  titleFont.setPixelSize(14);
  titleFont.setWeight(QFont::DemiBold);
  title_->setFont(titleFont);
  row->addWidget(title_, 1);
  inner->addLayout(row);
  text_ = new QLabel(text, this);
  text_->setTextFormat(Qt::PlainText);
  text_->setWordWrap(true);
  QFont textFont = text_->font();
  textFont.setPixelSize(12);
  text_->setFont(textFont);
  inner->addWidget(text_);
  // An empty label means no button, and then nothing in the card triggers the action.
  if (!actionLabel.isEmpty()) {
    action_ = settingsOutlinedButton(QStringLiteral("chevron_right"), actionLabel, this);
    inner->addWidget(action_, 0, Qt::AlignLeft);
    connect(action_, &QPushButton::clicked, this, &SettingsNoticeCard::actionTriggered);
  }
  outer->addLayout(inner);
  setAccessibleName(title);
}

void SettingsNoticeCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The theme is read at each paint, so the card has the right colour after a theme change as soon
  // as it is repainted.
  const ThemeData theme = currentAppTheme();
  const ColorScheme scheme = projects::resolvedScheme(theme);
  QPainterPath path;
  // In a widget of 400 x 100 the card covers 368 x 84.
  path.addRoundedRect(QRectF(rect()).adjusted(16, 8, -16, -8), 12, 12);
  painter.fillPath(path, scheme.surfaceContainerHighest);
}

// ---- SettingsSheet ----

SettingsSheet::SettingsSheet(QWidget* context, const QString& title)
    : ModalLayer(context, nullptr, Placement::bottom, currentAppTheme()) {
  setObjectName(QStringLiteral("settingsSheet"));
  auto* card = new QWidget;
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(0, 16, 0, 16);
  layout->setSpacing(0);
  title_ = new QLabel(card);
  projects::markAccessibleHeading(title_);
  title_->setTextFormat(Qt::PlainText);
  title_->setText(title);
  QFont font = title_->font();
  font.setPixelSize(18);
  font.setBold(true);
  title_->setFont(font);
  title_->setContentsMargins(24, 0, 24, 12);
  layout->addWidget(title_);
  auto* body = new QWidget;
  body_ = body;
  rows_ = new QVBoxLayout(body);
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(0);
  auto* scroll = new QScrollArea(card);
  scroll->setWidget(body);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // Its rows are the Tab stops, not the nameless area around them.
  scroll->setFocusPolicy(Qt::NoFocus);
  scroll->viewport()->setAutoFillBackground(false);
  // QScrollArea::setWidget turns on the background fill of the widget it takes, so this has to
  // come after that call.
  body->setAutoFillBackground(false);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_ = scroll;
  layout->addWidget(scroll);
  setAccessibleName(title);
  setContent(card);
  setSheetSize(kSettingsSheetMaxWidth, 0, 0.9);
  // closed passes on the layer's own finished signal, so it does not matter here what ended the
  // sheet.
  connect(this, &ModalLayer::finished, this, &SettingsSheet::closed);
}

void SettingsSheet::addNote(const QString& text) {
  auto* note = new QLabel(text);
  note->setTextFormat(Qt::PlainText);
  note->setWordWrap(true);
  QFont font = note->font();
  font.setPixelSize(13);
  note->setFont(font);
  QPalette pal = note->palette();
  pal.setColor(QPalette::WindowText, QColor(0x9E, 0x9E, 0x9E));
  note->setPalette(pal);
  note->setContentsMargins(24, 0, 24, 12);
  rows_->addWidget(note);
}

// The view goes below whatever was added before it. It is not entered in choices_, so the arrow
// keys pass over it.
void SettingsSheet::addContent(QWidget* view) { rows_->addWidget(view); }

void SettingsSheet::addDivider() { rows_->addWidget(settingsDivider(body_)); }

QLabel* SettingsSheet::addCaption(const QString& text) {
  auto* caption = new QLabel(text);
  caption->setTextFormat(Qt::PlainText);
  QFont font = caption->font();
  font.setPixelSize(12);
  font.setWeight(QFont::Medium);
  caption->setFont(font);
  muteSettingsText(caption);
  caption->setContentsMargins(24, 8, 24, 4);
  rows_->addWidget(caption);
  return caption;
}

// This can narrow the sheet but not widen it past its usual limit: 500 gives 500 and 900 gives
// 640. Zero or less changes nothing.
void SettingsSheet::setMaxSheetWidth(int maxWidth) {
  if (maxWidth > 0) setSheetSize(qMin(maxWidth, kSettingsSheetMaxWidth), 0, 0.9);
}

SettingsTile* SettingsSheet::addChoice(const QString& title, bool checked, std::function<void()> onTap,
                                       const QString& subtitle, const QString& icon) {
  auto* row = new SettingsTile(icon, title);
  if (!subtitle.isEmpty()) row->setSubtitle(subtitle);
  if (checked) {
    auto* check = settingsIconLabel(QStringLiteral("check"), nullptr);
    check->setForegroundRole(QPalette::Highlight);
    row->setTrailing(check);
  }
  // The checked state does not draw the mark, which is the trailing icon above. It tells which row
  // is current, and showSheet looks for it to place the focus.
  row->setCheckable(true);
  row->setChecked(checked);
  connect(row, &QAbstractButton::clicked, this, [this, onTap = std::move(onTap)] {
    // A second click on a sheet that has already finished must not run the callback again. The
    // callback runs before the sheet is dismissed.
    if (isFinished()) return;
    onTap();
    dismiss();
  });
  rows_->addWidget(row);
  // The order in which choices are added is the order the arrow keys follow.
  choices_ << row;
  row->installEventFilter(this);
  return row;
}

bool SettingsSheet::eventFilter(QObject* watched, QEvent* event) {
  // Only key presses on a tile of this sheet's choices are handled here. Everything else goes to
  // the base class, which may watch objects of its own.
  auto* row = event->type() == QEvent::KeyPress ? qobject_cast<SettingsTile*>(watched) : nullptr;
  const qsizetype at = row ? choices_.indexOf(QPointer<SettingsTile>(row)) : -1;
  if (at < 0 || isFinished()) return ModalLayer::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  // Arrow keys can carry the keypad modifier, on macOS for one, so it is masked out. Shift, Ctrl
  // and the other modifiers leave the key to the base class.
  if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return ModalLayer::eventFilter(watched, event);
  // Enter is the application's own (EnterKeyActivation): it clicks the focused row.
  switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
      const int step = key->key() == Qt::Key_Up ? -1 : 1;
      // Hidden, disabled and deleted rows are skipped, and the ends do not wrap. With four rows of
      // which the second is disabled, Down on the first goes to the third, and Down on the fourth
      // leaves the focus there.
      for (qsizetype i = at + step; i >= 0 && i < choices_.size(); i += step) {
        SettingsTile* next = choices_[i];
        if (!next || !next->isVisibleTo(this) || !next->isEnabled()) continue;
        next->setFocus(Qt::TabFocusReason);
        if (auto* scroll = qobject_cast<QScrollArea*>(scroll_)) scroll->ensureWidgetVisible(next, 0, 0);
        break;
      }
      // True even when there was no row to go to; otherwise the button's own arrow handling could
      // move the focus to some other widget.
      return true;
    }
    default: return ModalLayer::eventFilter(watched, event);
  }
}

// Call this once, after all the rows have been added: the stretch closes the list, and the height
// is measured from the rows present now.
void SettingsSheet::showSheet() {
  rows_->addStretch();
  // The scroll area measured its rows before they were added: ask for all
  // of them, up to the window's height; the sheet's own limit scrolls the rest.
  const QWidget* window = this->window();
  const int room = window ? window->height() : 0;
  // The 32 is the card's top and bottom margin of 16 each. With a window 800 high and a title of
  // 40, the limit is 720 - 40 - 32 = 648: rows of 300 in total get 300, rows of 1000 get 648 and
  // scroll.
  scroll_->setMinimumHeight(qMin(body_->sizeHint().height(), room > 0 ? room * 9 / 10 - title_->sizeHint().height() - 32
                                                                      : body_->sizeHint().height()));
  open();
  // The keys start on the row that holds the current choice, so Enter keeps it and the arrows move from it.
  SettingsTile* start = nullptr;
  for (SettingsTile* row : choices_) {
    if (!row || !row->isVisibleTo(this) || !row->isEnabled()) continue;
    // The first usable row is the fallback, and a checked one further down replaces it and ends
    // the search. With no usable row the focus is not moved here.
    if (!start || row->isChecked()) start = row;
    if (row->isChecked()) break;
  }
  if (start) start->setFocus(Qt::PopupFocusReason);
}

// Makes the Tab stops inside `group` follow the last one inside `after`, in their existing order.
// If `after` holds a and b and `group` holds x and y, the links made are b to x and x to y.
void followInTabOrder(QWidget* after, QWidget* group) {
  const auto takesTab = [](const QWidget* w) { return (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy(); };
  // If `after` has no Tab stop inside it, the group follows `after` itself.
  QWidget* last = after;
  for (QWidget* w = after->nextInFocusChain(); w && w != after; w = w->nextInFocusChain()) {
    if (after->isAncestorOf(w) && takesTab(w)) last = w;
  }
  // The stops are collected before any is moved, because setTabOrder rewrites the very chain this
  // loop walks. `group` itself is not among them, just its descendants.
  QList<QWidget*> stops;
  for (QWidget* w = group->nextInFocusChain(); w && w != group; w = w->nextInFocusChain()) {
    if (group->isAncestorOf(w) && takesTab(w) && !stops.contains(w)) stops << w;
  }
  for (QWidget* stop : stops) {
    QWidget::setTabOrder(last, stop);
    last = stop;
  }
}

SettingsSheet* openSettingsSheet(const QWidget* context) {
  if (!context || !context->window()) return nullptr;
  // Several sheets may exist under the window, such as a hidden one awaiting deletion; the first
  // visible one is returned.
  for (SettingsSheet* sheet : context->window()->findChildren<SettingsSheet*>()) {
    if (sheet->isVisible()) return sheet;
  }
  return nullptr;
}

}  // namespace tellwick::settings
