/*
 * Builds the form widgets on top of plain Qt ones, with fonts and colours taken from the current
 * theme. SegmentedButton, SwitchRow, SliderRow and DropDownField wrap a Qt control and pass its
 * changes on as their own signals; their setters block the inner signals, so setting a value from
 * code is not reported as a choice. ChoiceChip, ToggleSwitch and SelectableCard paint themselves
 * and look up theme colours while painting, whereas labels and style sheets keep the colours they
 * were given until something sets them again.
 */
#include "core/widgets/form_controls.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QSignalBlocker>
#include <QSlider>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/theme/current_theme.h"
#include "platform/fonts/icon_font.h"

namespace tellwick {

namespace {

// Scales the alpha the colour already has instead of replacing it: 0.8 on a half-transparent
// colour gives 0.4.
QColor formWithOpacity(QColor color, double opacity) {
  color.setAlphaF(color.alphaF() * opacity);
  return color;
}

}  // namespace

QIcon formIcon(const QString& name, const QColor& color, int size) {
  // Twice the pixels at a device pixel ratio of 2 keeps the icon sharp on dense screens, while the
  // painter still works in logical units: size 18 gives a 36 px pixmap drawn on as 18 by 18.
  QPixmap pixmap(size * 2, size * 2);
  pixmap.setDevicePixelRatio(2);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setPen(color);
  fonts::paintIcon(painter, QRectF(0, 0, size, size), name, true);
  return QIcon(pixmap);
}

QLabel* styledLabel(const QString& text, const TextStyle& style, QWidget* parent, bool bold, double opacity) {
  auto* label = new QLabel(text, parent);
  // Without this QLabel guesses the format, and a text that looks like markup would be rendered
  // instead of shown as typed.
  label->setTextFormat(Qt::PlainText);
  QFont font = toFont(style);
  if (bold) font.setBold(true);
  label->setFont(font);
  QPalette pal = label->palette();
  // A text style may carry no colour; the label's palette then supplies the one to fade.
  const QColor base = style.color.isValid() ? style.color : pal.color(QPalette::WindowText);
  pal.setColor(QPalette::WindowText, formWithOpacity(base, opacity));
  label->setPalette(pal);
  return label;
}

QLabel* formIconLabel(const QString& name, int size, QWidget* parent, bool outlined) {
  auto* icon = new QLabel(name, parent);
  icon->setFont(fonts::iconFont(outlined, size));
  icon->setFixedSize(size, size);
  icon->setAlignment(Qt::AlignCenter);
  // A click on the icon goes to the widget below it, so in a SwitchRow it still counts as a click
  // on the row.
  icon->setAttribute(Qt::WA_TransparentForMouseEvents);
  return icon;
}

// ---- FlowLayout ----

FlowLayout::FlowLayout(QWidget* parent, int spacing, int lineSpacing)
    : QLayout(parent), spacing_(spacing), lineSpacing_(lineSpacing) {
  setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
  // The layout owns its items, but deleting an item leaves its widget alone; that belongs to its
  // parent widget.
  for (QLayoutItem* item : items_) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
  items_.push_back(item);
  invalidate();
}

void FlowLayout::invalidate() {
  // Both caches rest on the items' size hints, so a change to the items has to pass through here.
  // A width of -1 marks the height as not yet computed.
  cachedWidth_ = -1;
  cachedMinimum_.reset();
  QLayout::invalidate();
}

QLayoutItem* FlowLayout::itemAt(int index) const {
  // Qt walks a layout by counting up until it gets null, so an index past the end has to be
  // answered, not treated as an error.
  return index >= 0 && index < count() ? items_[index] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
  if (index < 0 || index >= count()) return nullptr;
  // Ownership passes to the caller, who must delete the item; the destructor no longer sees it.
  QLayoutItem* item = items_[index];
  items_.erase(items_.begin() + index);
  invalidate();
  return item;
}

int FlowLayout::heightForWidth(int width) const {
  if (width != cachedWidth_) {
    // A dry run of the same code that places the items, so the height reported and the height used
    // cannot drift apart. The rectangle's height can be 0 because place never reads it.
    cachedHeight_ = place(QRect(0, 0, width, 0), false);
    cachedWidth_ = width;
  }
  return cachedHeight_;
}

QSize FlowLayout::sizeHint() const { return minimumSize(); }

QSize FlowLayout::minimumSize() const {
  if (!cachedMinimum_) {
    QSize size;
    // Room for the largest single item is enough, as the others can wrap below it. The height for
    // several lines comes from heightForWidth.
    for (QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
    cachedMinimum_ = size;
  }
  return *cachedMinimum_;
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  place(rect, true);
}

// Fills lines from left to right and returns the total height used, which is 0 without visible
// items. With apply false it only measures and moves nothing.
int FlowLayout::place(const QRect& rect, bool apply) const {
  int x = rect.x();
  int y = rect.y();
  int lineHeight = 0;
  for (QLayoutItem* item : items_) {
    // Items of hidden widgets take neither room nor spacing.
    if (item->isEmpty()) continue;
    const QSize hint = item->sizeHint();
    // QRect::right() is one less than x + width, hence the + 1. In a width of 100 with spacing 8,
    // a 46 px item puts the next at 54: another 46 px ends at 100 and stays, 47 px wraps. The
    // first item of a line is placed even when it is too wide, since wrapping it would only leave
    // an empty line.
    if (x > rect.x() && x + hint.width() > rect.right() + 1) {
      x = rect.x();
      y += lineHeight + lineSpacing_;
      lineHeight = 0;
    }
    if (apply) item->setGeometry(QRect(QPoint(x, y), hint));
    x += hint.width() + spacing_;
    lineHeight = std::max(lineHeight, hint.height());
  }
  return y + lineHeight - rect.y();
}

// ---- ChoiceChip ----

ChoiceChip::ChoiceChip(const QString& label, const QString& iconName, QWidget* parent)
    : QAbstractButton(parent), iconName_(iconName) {
  setText(label);
  setAccessibleName(label);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
}

void ChoiceChip::setSelected(bool selected) {
  // The chip is not checkable, so a click alone leaves selected_ as it is; the owner has to call
  // this.
  if (selected_ == selected) return;
  selected_ = selected;
  update();
}

void ChoiceChip::setLabelFont(const QFont& font) {
  labelFont_ = font;
  updateGeometry();
  update();
}

void ChoiceChip::setTint(const QColor& fill, const QColor& selectedFill, const QColor& ink) {
  tint_ = fill;
  selectedTint_ = selectedFill;
  ink_ = ink;
  update();
}

void ChoiceChip::setIconName(const QString& iconName) {
  if (iconName_ == iconName) return;
  iconName_ = iconName;
  updateGeometry();
  update();
}

QSize ChoiceChip::sizeHint() const {
  const QFontMetrics metrics(labelFont_.value_or(font()));
  // 12 px of padding on either side, plus 18 px of icon and a 6 px gap. A 50 px text with an icon
  // asks for 98 px, and paintEvent uses the same numbers: text from 36, 98 - 36 - 12 = 50 wide.
  // Change them together or the label is cut off.
  int width = 24 + metrics.horizontalAdvance(text());
  if (!iconName_.isEmpty()) width += 18 + 6;
  return {width, 32};
}

void ChoiceChip::paintEvent(QPaintEvent*) {
  const ColorScheme colors = currentAppTheme().colorScheme;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset puts the 1 px outline on whole pixels and keeps it inside the widget.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const bool tinted = tint_.isValid();
  painter.setPen(selected_ ? Qt::NoPen : QPen(colors.outline, 1));
  QColor fill = selected_ ? colors.primaryContainer : QColor(Qt::transparent);
  if (tinted) fill = selected_ ? selectedTint_ : tint_;
  // Darkening a fully transparent fill would show nothing, so an unfilled chip gets a faint veil
  // of the text colour instead.
  if (underMouse() || isDown()) fill = fill.alpha() ? fill.darker(105) : formWithOpacity(colors.onSurface, 0.08);
  painter.setBrush(fill);
  painter.drawRoundedRect(box, 8, 8);
  // onPrimaryContainer suits only the theme's own selected fill. A tinted chip uses the ink given
  // with the tint, or onSurface if that is invalid.
  QColor ink = selected_ && !tinted ? colors.onPrimaryContainer : colors.onSurface;
  if (tinted && ink_.isValid()) ink = ink_;
  double x = 12;
  if (!iconName_.isEmpty()) {
    painter.setPen(ink);
    fonts::paintIcon(painter, QRectF(x, (height() - 18) / 2.0, 18, 18), iconName_, false);
    x += 18 + 6;
  }
  painter.setPen(ink);
  painter.setFont(labelFont_.value_or(font()));
  painter.drawText(QRectF(x, 0, width() - x - 12, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
  if (hasFocus()) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colors.primary, 2));
    painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 8, 8);
  }
}

// ---- SegmentedButton ----

SegmentedButton::SegmentedButton(const std::vector<Segment>& segments, int selected, QWidget* parent)
    : QWidget(parent), group_(new QButtonGroup(this)) {
  group_->setExclusive(true);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  const ColorScheme colors = currentAppTheme().colorScheme;
  for (int i = 0; i < static_cast<int>(segments.size()); ++i) {
    auto* button = new QToolButton(this);
    button->setText(segments[i].label);
    button->setAccessibleName(segments[i].label);
    button->setCheckable(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    if (!segments[i].iconName.isEmpty()) button->setIcon(formIcon(segments[i].iconName, colors.onSurface, 18));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setMinimumHeight(40);
    const QString radius = i == 0 ? "border-top-left-radius:20px;border-bottom-left-radius:20px;"
                           : i + 1 == static_cast<int>(segments.size())
                               ? "border-top-right-radius:20px;border-bottom-right-radius:20px;"
                               : "";
    // A disabled segment: its text and border at the on-surface colour's 38 % and 12 %.
    const QColor ink = colors.onSurface;
    // Only three of the four places are filled here; the last stays open for the opacity. Black
    // ink gives rgba(0,0,0,%4), which faded.arg(0.38) below completes.
    const QString faded = QStringLiteral("rgba(%1,%2,%3,%4)").arg(ink.red()).arg(ink.green()).arg(ink.blue());
    button->setStyleSheet(QString("QToolButton{border:1px solid %1;%2padding:0 12px;color:%3;background:transparent;}"
                                  "QToolButton:checked{background:%4;color:%5;}"
                                  "QToolButton:disabled{color:%6;border-color:%7;}")
                              .arg(colors.outline.name(), radius, colors.onSurface.name(),
                                   colors.secondaryContainer.name(), colors.onSecondaryContainer.name(),
                                   faded.arg(0.38), faded.arg(0.12)));
    // The button's id is its index in segments, which is what selectedIndex, segment and
    // selectionChanged work with.
    group_->addButton(button, i);
    row->addWidget(button);
  }
  // Done before the connection, so the starting choice is not announced. An index without a
  // segment leaves nothing checked, and selectedIndex then returns -1.
  setSelectedIndex(selected);
  // A change toggles two segments, the one let go and the one chosen; only the second is passed
  // on, or listeners would hear twice.
  connect(group_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
    if (checked) emit selectionChanged(id);
  });
}

int SegmentedButton::selectedIndex() const { return group_->checkedId(); }

void SegmentedButton::setSelectedIndex(int index) {
  QAbstractButton* button = group_->button(index);
  if (!button) return;
  // Blocking the group mutes idToggled but not the exclusive switching, so the previous segment is
  // still unchecked.
  const QSignalBlocker blocker(group_);
  button->setChecked(true);
}

QAbstractButton* SegmentedButton::segment(int index) const { return group_->button(index); }

// ---- ToggleSwitch ----

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
  const ColorScheme colors = currentAppTheme().colorScheme;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The track is 8 px lower than the widget, which leaves room for the focus ring around it.
  const QRectF track = QRectF(rect()).adjusted(2, 4, -2, -4);
  const double r = track.height() / 2;
  const bool on = isChecked();
  painter.setPen(on ? Qt::NoPen : QPen(colors.outline, 2));
  painter.setBrush(on ? colors.primary : colors.surfaceContainerHighest);
  // Pulled in by 1 px, half the pen's width, so the 2 px outline does not spill over the track.
  painter.drawRoundedRect(track.adjusted(1, 1, -1, -1), r - 1, r - 1);
  // The thumb grows when switched on: in a widget 32 px high the track is 24, the thumb 16 when on
  // and 10 when off. Its centre sits half a track height from the end, so it follows the rounded
  // end.
  const double thumb = on ? track.height() - 8 : track.height() - 14;
  const QPointF centre(on ? track.right() - r : track.left() + r, track.center().y());
  painter.setPen(Qt::NoPen);
  painter.setBrush(on ? colors.onPrimary : colors.outline);
  painter.drawEllipse(centre, thumb / 2, thumb / 2);
  if (hasFocus()) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colors.primary, 2));
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), r + 2, r + 2);
  }
}

// ---- SwitchRow ----

SwitchRow::SwitchRow(const QString& title, const QString& subtitle, const QString& iconName, bool checked,
                     QWidget* parent)
    : QWidget(parent) {
  const ThemeData theme = currentAppTheme();
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 4, 16, 4);
  row->setSpacing(16);
  if (!iconName.isEmpty()) row->addWidget(formIconLabel(iconName, 24, this, true));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  title_ = styledLabel(title, theme.textTheme.bodyLarge, this);
  texts->addWidget(title_);
  if (!subtitle.isEmpty()) {
    QLabel* sub = styledLabel(subtitle, theme.textTheme.bodyMedium, this, false, 0.7);
    sub->setWordWrap(true);
    texts->addWidget(sub);
  }
  row->addLayout(texts, 1);
  switch_ = new ToggleSwitch(this);
  // Set before the signal is connected, so building the row reports no change.
  switch_->setChecked(checked);
  switch_->setAccessibleName(title);
  row->addWidget(switch_);
  setCursor(Qt::PointingHandCursor);
  connect(switch_, &QAbstractButton::toggled, this, &SwitchRow::toggled);
}

bool SwitchRow::isChecked() const { return switch_->isChecked(); }

void SwitchRow::setChecked(bool checked) {
  // Code that sets the state gets no toggled signal back; only the user's clicks and keys on the
  // switch, or clicks on the row, produce one.
  const QSignalBlocker blocker(switch_);
  switch_->setChecked(checked);
  switch_->update();
}

QString SwitchRow::title() const { return title_->text(); }

void SwitchRow::mouseReleaseEvent(QMouseEvent* event) {
  // Reached for clicks beside the switch; the switch handles its own, so one click never toggles
  // twice. Letting go outside the row cancels.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) switch_->toggle();
}

// ---- DenseTextField ----

DenseTextField::DenseTextField(const QString& label, const QString& iconName, const QString& hint, QWidget* parent)
    : QWidget(parent) {
  const ThemeData theme = currentAppTheme();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  label_ = styledLabel(label, theme.textTheme.labelMedium, this, false, 0.8);
  column->addWidget(label_);
  edit_ = new QLineEdit(this);
  edit_->setPlaceholderText(hint);
  edit_->setAccessibleName(label);
  edit_->setMinimumHeight(36);
  column->addWidget(edit_);
  error_ = styledLabel({}, theme.textTheme.bodySmall, this);
  QPalette pal = error_->palette();
  // styledLabel has already put in the text style's own colour, so the error colour has to be set
  // after it.
  pal.setColor(QPalette::WindowText, theme.colorScheme.error);
  error_->setPalette(pal);
  error_->hide();
  column->addWidget(error_);
  // Comes last because the icon is an action on edit_, which must exist by now.
  setIconName(iconName);
}

QString DenseTextField::label() const { return label_->text(); }

void DenseTextField::setLabel(const QString& label) {
  label_->setText(label);
  // Screen readers read the field's accessible name, not the label above it, so both change
  // together.
  edit_->setAccessibleName(label);
}

void DenseTextField::setIconName(const QString& iconName) {
  if (icon_) {
    edit_->removeAction(icon_);
    delete icon_;
    icon_ = nullptr;
  }
  if (iconName.isEmpty()) return;
  icon_ = new QAction(formIcon(iconName, currentAppTheme().colorScheme.onSurfaceVariant, 20), {}, edit_);
  // The drawn pixmap no longer tells which icon it shows, so the name is kept here.
  icon_->setObjectName(iconName);
  edit_->addAction(icon_, QLineEdit::LeadingPosition);
}

// isHidden asks about the label's own state. isVisible would also be false while the form is not
// on screen, and a pending error would read as empty.
QString DenseTextField::errorText() const { return error_->isHidden() ? QString() : error_->text(); }

void DenseTextField::setErrorText(const QString& error) {
  error_->setText(error);
  error_->setVisible(!error.isEmpty());
}

// ---- SliderRow ----

SliderRow::SliderRow(const QString& iconName, double min, double max, int divisions,
                     std::function<QString(double)> caption, QWidget* parent)
    : QWidget(parent), min_(min), max_(max), divisions_(std::max(1, divisions)), captionFor_(std::move(caption)) {
  const ThemeData theme = currentAppTheme();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  caption_ = styledLabel({}, theme.textTheme.bodyMedium, this);
  column->addWidget(caption_);
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  row->addWidget(formIconLabel(iconName, 24, this, true));
  slider_ = new QSlider(Qt::Horizontal, this);
  // The slider counts whole steps and valueAt turns them into values: from 1 to 2 in 10 divisions,
  // step 5 is 1.5. The initializer keeps divisions_ at 1 or more because valueAt divides by it.
  slider_->setRange(0, divisions_);
  row->addWidget(slider_, 1);
  column->addLayout(row);
  // Runs when the user moves the slider; setValue blocks it and writes the caption itself.
  connect(slider_, &QSlider::valueChanged, this, [this](int step) {
    caption_->setText(captionFor_(valueAt(step)));
    slider_->setAccessibleName(caption_->text());
    emit valueChanged(valueAt(step));
  });
  // The slider already stands at step 0; this fills in the first caption. It calls captionFor_, so
  // the caption function must not be empty.
  setValue(min);
}

double SliderRow::valueAt(int step) const {
  // Whole steps from the start, rounded so 1.0 + 5 × 0.1 is 1.5 exactly.
  const double raw = min_ + (max_ - min_) * step / divisions_;
  return std::round(raw * 1e6) / 1e6;
}

double SliderRow::value() const { return valueAt(slider_->value()); }

void SliderRow::setValue(double value) {
  const double clamped = std::clamp(value, min_, max_);
  // Needs min_ below max_, as the span is the divisor. From 1 to 2 in 10 divisions, 1.26 gives 2.6
  // and lands on step 3, so value() returns 1.3 while the caption is made from 1.26.
  const int step = static_cast<int>(std::lround((clamped - min_) / (max_ - min_) * divisions_));
  {
    const QSignalBlocker blocker(slider_);
    slider_->setValue(step);
  }
  // The caption names the stored value, also between steps.
  caption_->setText(captionFor_(value));
  slider_->setAccessibleName(caption_->text());
}

QString SliderRow::caption() const { return caption_->text(); }

// ---- DropDownField ----

DropDownField::DropDownField(const QString& label, const QString& iconName, const std::vector<Item>& items,
                             QWidget* parent, bool underline)
    : QWidget(parent) {
  const ThemeData theme = currentAppTheme();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  if (!label.isEmpty()) column->addWidget(styledLabel(label, theme.textTheme.labelMedium, this, false, 0.8));
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  if (!iconName.isEmpty()) row->addWidget(formIconLabel(iconName, 24, this, true));
  // A bare row's drop-down keeps the row's own frameless look.
  combo_ = underline ? new FieldComboBox(this) : new QComboBox(this);
  combo_->setAccessibleName(label);
  // All rows in one insertion: added one by one, a list of thousands (the
  // event editor's documents) costs a model signal and a view update each.
  auto* model = new QStandardItemModel(0, 1, combo_);
  QList<QStandardItem*> rows;
  rows.reserve(static_cast<qsizetype>(items.size()));
  for (const auto& item : items) {
    auto* row = new QStandardItem(item.text);
    // itemData, currentData and findData read this role by default, so the calls below need not
    // name one.
    row->setData(item.value, Qt::UserRole);
    rows.append(row);
  }
  // The model takes over the row items, and the combo box owns the model as its parent.
  if (!rows.isEmpty()) model->invisibleRootItem()->appendRows(rows);
  combo_->setModel(model);
  // Setting a model makes the combo box select an entry by itself. Clearing that keeps
  // currentValue null until a value is set or picked.
  combo_->setCurrentIndex(-1);
  combo_->setMinimumHeight(underline ? 36 : 28);
  if (!underline) combo_->setFrame(false);
  row->addWidget(combo_, 1);
  column->addLayout(row);
  // activated reports only the user's picks, including picking the current entry again, so chosen
  // may repeat a value.
  connect(combo_, &QComboBox::activated, this, [this](int index) {
    if (index >= 0) emit chosen(combo_->itemData(index));
  });
}

void DropDownField::setCurrentValue(const QVariant& value) {
  const QSignalBlocker blocker(combo_);
  // For a value not in the list findData returns -1, which clears the selection instead of keeping
  // the old one.
  combo_->setCurrentIndex(combo_->findData(value));
}

QVariant DropDownField::currentValue() const { return combo_->currentIndex() < 0 ? QVariant() : combo_->currentData(); }

QString DropDownField::currentText() const { return combo_->currentIndex() < 0 ? QString() : combo_->currentText(); }

// ---- FieldComboBox ----

namespace {
// Shared by the text's right padding, the drop-down area and the painted arrow, so the text stops
// before the arrow.
constexpr int kFieldArrowWidth = 28;
}  // namespace

FieldComboBox::FieldComboBox(QWidget* parent) : QComboBox(parent) { applyTheme(currentAppTheme()); }

// With followsScreen_ off, event() does not replace the given theme by the current one when the
// palette changes.
FieldComboBox::FieldComboBox(const ThemeData& theme, QWidget* parent) : QComboBox(parent), followsScreen_(false) {
  setMinimumHeight(40);
  applyTheme(theme);
}

void FieldComboBox::applyTheme(const ThemeData& theme) {
  arrow_ = theme.colorScheme.onSurfaceVariant;
  const InputDecorationTheme& in = theme.inputDecorationTheme;
  const QColor fill = in.filled ? in.fillColor : QColor(Qt::transparent);
  auto side = [](const BorderSide& b) {
    // A border that exists is at least 1 px wide, since a width such as 0.4 would round to 0 and
    // vanish.
    return b.isNone() ? QStringLiteral("none")
                      : QStringLiteral("%1px solid %2").arg(qMax(1, qRound(b.width))).arg(b.color.name(QColor::HexArgb));
  };
  // The text keeps its place when the focused border is wider.
  auto inset = [](const BorderSide& b) {
    // Border and padding together stay at 9 px above and below and 13 px at the left: a 1 px
    // border gets 8 and 12, a 2 px border 7 and 11.
    const int w = b.isNone() ? 0 : qMax(1, qRound(b.width));
    return QStringLiteral("padding: %1px %2px %1px %3px;").arg(9 - w).arg(kFieldArrowWidth).arg(13 - w);
  };
  const QColor& ink = theme.colorScheme.onSurface;
  // Each arg fills the lowest numbers still open, so the calls must follow the numbering and not
  // the order in the text, where %9 stands before %8. The sheet's own arrow is switched off
  // because paintEvent draws one.
  const QString sheet =
      QStringLiteral("QComboBox { background-color: %1; color: %2; border: %3; border-radius: %4px; %5 }"
                     "QComboBox:focus { border: %6; %7 }"
                     "QComboBox:disabled { color: %9; }"
                     "QComboBox::drop-down { border: none; width: %8px; }"
                     "QComboBox::down-arrow { image: none; width: 0px; height: 0px; }")
          .arg(fill.name(QColor::HexArgb), ink.name(), side(in.enabledBorder))
          .arg(qRound(in.borderRadius))
          .arg(inset(in.enabledBorder), side(in.focusedBorder), inset(in.focusedBorder))
          .arg(kFieldArrowWidth)
          .arg(QColor(ink.red(), ink.green(), ink.blue(), 0x61).name(QColor::HexArgb));
  // A sheet set anew restyles the box and hands it a palette change again.
  if (sheet != styleSheet()) setStyleSheet(sheet);
  update();
}

bool FieldComboBox::event(QEvent* event) {
  if (followsScreen_) refreshAfterPaletteChange(event, this, refreshPending_, [this] { applyTheme(currentAppTheme()); });
  return QComboBox::event(event);
}

void FieldComboBox::paintEvent(QPaintEvent* event) {
  QComboBox::paintEvent(event);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // 0x61 is 97 of 255, about 38 %, the same fading the sheet gives disabled text.
  painter.setBrush(isEnabled() ? arrow_ : QColor(arrow_.red(), arrow_.green(), arrow_.blue(), 0x61));
  const QPointF c(width() - kFieldArrowWidth / 2.0, height() / 2.0);
  painter.drawPolygon(QPolygonF({c + QPointF(-5, -2.5), c + QPointF(5, -2.5), c + QPointF(0, 2.5)}));
}

// ---- SelectableCard ----

SelectableCard::SelectableCard(QWidget* parent) : QFrame(parent), row_(new QHBoxLayout(this)) {
  row_->setContentsMargins(16, 12, 16, 12);
  row_->setSpacing(12);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
  fill_ = currentAppTheme().colorScheme.surfaceContainerLow;
  applyElevation();
}

void SelectableCard::setSelected(bool selected) {
  selected_ = selected;
  const ColorScheme colors = currentAppTheme().colorScheme;
  setLook(selected ? colors.primaryContainer : colors.surfaceContainerLow, selected ? 4 : 1);
  // Texts coloured for the plain card would be unreadable on the selected
  // one (dark on dark in the dark looks): they take the container's own text
  // colour while selected and their own again after.
  static const char* const kOwnColour = "selectableCardOwnColour";
  // The search is recursive, so labels inside nested widgets are recoloured too. One added later
  // keeps its colour until the next call.
  for (QLabel* label : findChildren<QLabel*>()) {
    QPalette palette = label->palette();
    // Recorded only the first time a label is met. On a second call while selected, the palette
    // already holds the container's colour and would overwrite the real one.
    if (!label->property(kOwnColour).isValid()) label->setProperty(kOwnColour, palette.color(QPalette::WindowText));
    const QColor own = label->property(kOwnColour).value<QColor>();
    QColor shown = colors.onPrimaryContainer;
    // Keeps the label's own opacity, so a faded subtitle stays fainter than its title.
    shown.setAlphaF(own.alphaF());
    palette.setColor(QPalette::WindowText, selected ? shown : own);
    label->setPalette(palette);
  }
}

void SelectableCard::setLook(const QColor& fill, double elevation) {
  fill_ = fill;
  elevation_ = elevation;
  applyElevation();
  update();
}

void SelectableCard::applyElevation() {
  auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(graphicsEffect());
  if (elevation_ <= 0) {
    // The widget owns its effect, so passing null also deletes the shadow; a later positive
    // elevation builds a new one.
    setGraphicsEffect(nullptr);
    return;
  }
  if (!shadow) {
    shadow = new QGraphicsDropShadowEffect(this);
    setGraphicsEffect(shadow);
  }
  // Blur and offset grow with the elevation: 1 gives 3 and 0.5, the selected card's 4 gives 12 and
  // 2.
  shadow->setBlurRadius(elevation_ * 3);
  shadow->setOffset(0, elevation_ / 2);
  shadow->setColor(formWithOpacity(currentAppTheme().colorScheme.shadow, 0.25));
}

void SelectableCard::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

void SelectableCard::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    emit clicked();
    return;
  }
  // Other keys go on to the base class, so a parent can still act on them.
  QFrame::keyPressEvent(event);
}

// QFrame's own painting is not called, so a frame style set on the card would not show. The focus
// ring is drawn after the fill, or the fill would cover it.
void SelectableCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill_);
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  if (hasFocus()) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(currentAppTheme().colorScheme.primary, 2));
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
  }
}

}  // namespace tellwick
