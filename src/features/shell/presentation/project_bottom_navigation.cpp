/*
 * Draws the bottom bar of groups and the collapsible row of chips for one group's destinations.
 * Both widgets report taps through signals and leave their check marks alone; the selection
 * changes when the owner calls setCurrentIndex or setGroup. Items and chips refer to their owner's
 * theme_ member, so setTheme assigns that member and repaints. In SubDestinationRow, shownHeight_
 * is the height now on screen and group_ decides the target, and the animation moves the first
 * towards the second.
 */
#include "features/shell/presentation/project_bottom_navigation.h"
#include "core/theme/color_style.h"

#include "core/widgets/horizontal_scroll_hint.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/shell_style.h"

#include <QAbstractButton>
#include <QEasingCurve>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVariantAnimation>

namespace tellwick::projects {

namespace {

// Padding above and below the chips, so an open row is 6 + 40 + 6 = 52 high.
constexpr int kRowPadding = 6;
constexpr int kChipHeight = 40;
constexpr int kNavigationAnimationMs = 200;

// The standard ease-in-out curve, cubic (0.42, 0, 0.58, 1).
QEasingCurve navigationEase() {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
  return curve;
}

}  // namespace

// One bar item: the group's icon in a pill when current, its short label below.
class ProjectBottomNavigation::Item : public QAbstractButton {
 public:
  Item(NavIcon icon, const QString& label, const QString& fullLabel, const ThemeData& theme, QWidget* parent)
      : QAbstractButton(parent), icon_(icon), theme_(theme) {
    setText(label);
    setToolTip(fullLabel);
    setAccessibleName(fullLabel);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setObjectName(QStringLiteral("bottomNavItem"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }

 protected:
  // Stops a click from toggling the check mark; clicked is still emitted, and the bar's owner
  // decides which item is current.
  void nextCheckState() override {}
  void paintEvent(QPaintEvent*) override {
    const ColorScheme s = resolvedScheme(theme_);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool current = isChecked();
    // Centred across the item and spanning y 12 to 44; the icon and the label are both placed from
    // it.
    const QRectF pill(width() / 2.0 - 32, 12, 64, 32);
    painter.setPen(Qt::NoPen);
    if (current) {
      painter.setBrush(s.secondaryContainer);
      painter.drawRoundedRect(pill, 16, 16);
    }
    // E-ink themes get no hover or press tint.
    if ((underMouse() || isDown()) && !theme_.extension.isEink) {
      painter.setBrush(faded(s.onSurface, isDown() ? 0.12 : 0.08));
      painter.drawRoundedRect(pill, 16, 16);
    }
    // On e-ink the current item is also outlined. Focus and current share this one outline, and
    // the focus colour wins when both apply.
    if (showsFocusRing(this) || (theme_.extension.isEink && current)) {
      painter.setPen(QPen(showsFocusRing(this) ? s.primary : s.onSurface, 2));
      painter.setBrush(Qt::NoBrush);
      // Moved in by 1 so that the 2-wide stroke stays within the pill's edge.
      painter.drawRoundedRect(pill.adjusted(1, 1, -1, -1), 16, 16);
    }
    paintNavIcon(painter, QRectF(pill.center().x() - 12, pill.center().y() - 12, 24, 24), icon_,
                 current ? s.onSecondaryContainer : s.onSurfaceVariant);
    const QFont font = homeFont(theme_.textTheme.labelMedium, current ? 600 : 500);
    painter.setFont(font);
    painter.setPen(current ? s.onSurface : s.onSurfaceVariant);
    // The label box starts at 44 + 4 = 48 and ends at 66, within the bar's height of 80. A label
    // wider than the item less 4 pixels ends in an ellipsis.
    painter.drawText(QRectF(2, pill.bottom() + 4, width() - 4, 18), Qt::AlignHCenter | Qt::AlignTop,
                     QFontMetrics(font).elidedText(text(), Qt::ElideRight, width() - 4));
  }

 private:
  NavIcon icon_;
  // A reference to the bar's own theme_, not a copy: it must name something that outlives the
  // item's painting, and it shows a new theme at the next repaint.
  const ThemeData& theme_;
};

ProjectBottomNavigation::ProjectBottomNavigation(const ThemeData& theme, QWidget* parent)
    : QWidget(parent), theme_(theme) {
  setObjectName(QStringLiteral("projectBottomNavigation"));
  setAccessibleName(QStringLiteral("Project sections"));
  setFixedHeight(kHeight);
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(8, 0, 8, 0);
  row_->setSpacing(0);
}

void ProjectBottomNavigation::setGroups(const std::vector<NavGroup>& groups, bool tabletopModule) {
  // Deleted later rather than at once, because the call may come from an item's own click, whose
  // signal is still being delivered.
  for (QAbstractButton* item : items_) item->deleteLater();
  items_.clear();
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const int index = static_cast<int>(i);
    // The icon is chosen by position and the label by name, so the order of the groups matters.
    auto* item = new Item(bottomNavIcon(tabletopModule, index), bottomNavLabel(groups[i].label), groups[i].label,
                          theme_, this);
    connect(item, &QAbstractButton::clicked, this, [this, index] { emit itemTapped(index); });
    // Equal stretch shares the bar's width evenly among the items.
    row_->addWidget(item, 1);
    items_.append(item);
  }
  // New items start unchecked, so the remembered index is applied again. If it lies past the end
  // of a shorter list, no item is checked.
  setCurrentIndex(current_);
}

// Emits no itemTapped, so an owner can call it from that signal's handler without looping.
void ProjectBottomNavigation::setCurrentIndex(int index) {
  current_ = index;
  for (int i = 0; i < items_.size(); ++i) items_[i]->setChecked(i == index);
}

void ProjectBottomNavigation::setTheme(const ThemeData& theme) {
  theme_ = theme;
  update();
  for (QAbstractButton* item : items_) item->update();
}

void ProjectBottomNavigation::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), resolvedScheme(theme_).surfaceContainer);
}

// A compact chip for one destination of the open group.
class SubDestinationRow::Chip : public QAbstractButton {
 public:
  Chip(ProjectDestination destination, bool selected, const ThemeData& theme, QWidget* parent)
      : QAbstractButton(parent), destination_(destination), theme_(theme) {
    setText(destinationLabel(destination));
    setAccessibleName(text());
    setCheckable(true);
    setChecked(selected);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setObjectName(QStringLiteral("subDestinationChip"));
    setFixedHeight(kChipHeight);
  }
  ProjectDestination destination() const { return destination_; }
  // Adds left padding 8, icon 18, gap 8, the text and 12 at the end. The text is measured at the
  // selected weight of 600, so selecting a chip doesn't change the width it asks for.
  QSize sizeHint() const override {
    const QFontMetrics metrics(homeFont(theme_.textTheme.labelLarge, 600));
    return {8 + 18 + 8 + metrics.horizontalAdvance(text()) + 12, kChipHeight};
  }

 protected:
  // As with the bar items, a click reports the choice but doesn't check the chip.
  void nextCheckState() override {}
  void paintEvent(QPaintEvent*) override {
    const ColorScheme s = resolvedScheme(theme_);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool selected = isChecked();
    // The half pixels centre the 1-wide border on the pixel grid. The other 4 at top and bottom
    // make the chip look slimmer than its 40-pixel touch area.
    const QRectF chip = QRectF(rect()).adjusted(0.5, 4.5, -0.5, -4.5);
    const QColor fg = selected ? s.onSecondaryContainer : s.onSurfaceVariant;
    painter.setPen(QPen(selected ? s.secondaryContainer : s.outlineVariant, 1));
    painter.setBrush(selected ? s.secondaryContainer : QColor(Qt::transparent));
    painter.drawRoundedRect(chip, 8, 8);
    if ((underMouse() || isDown()) && !theme_.extension.isEink) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(faded(fg, isDown() ? 0.12 : 0.08));
      painter.drawRoundedRect(chip, 8, 8);
    }
    if (showsFocusRing(this) || (theme_.extension.isEink && selected)) {
      painter.setPen(QPen(showsFocusRing(this) ? s.primary : s.onSurface, 2));
      painter.setBrush(Qt::NoBrush);
      painter.drawRoundedRect(chip.adjusted(1, 1, -1, -1), 8, 8);
    }
    paintNavIcon(painter, QRectF(chip.left() + 8, chip.center().y() - 9, 18, 18), destinationIcon(destination_), fg);
    painter.setFont(homeFont(theme_.textTheme.labelLarge, selected ? 600 : 400));
    painter.setPen(fg);
    // The text starts after 8 + 18 + 8 = 34 and leaves 8 at the right. For a text 60 wide the hint
    // is 106, the chip 105 and this box 63, which leaves a little slack.
    painter.drawText(QRectF(chip.left() + 34, chip.top(), chip.width() - 42, chip.height()),
                     Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
  }

 private:
  ProjectDestination destination_;
  // Refers to the row's theme_ member, as the bar items do to theirs.
  const ThemeData& theme_;
};

SubDestinationRow::SubDestinationRow(const ThemeData& theme, QWidget* parent) : QWidget(parent), theme_(theme) {
  setObjectName(QStringLiteral("subDestinationRow"));
  // The row starts closed, matching shownHeight_ at 0.
  setFixedHeight(0);
  animation_ = new QVariantAnimation(this);
  animation_->setEasingCurve(navigationEase());
  // Each step is recorded in shownHeight_, so a change of direction midway starts from the height
  // on screen.
  connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    shownHeight_ = v.toInt();
    setFixedHeight(shownHeight_);
  });
  // The strip stays visible while the row closes and is hidden at the end; the group_ test keeps
  // it shown after an opening.
  connect(animation_, &QVariantAnimation::finished, this, [this] {
    if (!group_ && strip_) strip_->hide();
  });
}

int SubDestinationRow::naturalHeight() const { return group_ ? kRowPadding + kChipHeight + kRowPadding : 0; }

QSize SubDestinationRow::sizeHint() const { return {200, shownHeight_}; }

void SubDestinationRow::setGroup(const std::optional<NavGroup>& group, ProjectDestination selected, bool animate) {
  // Compared before group_ is overwritten; afterwards the two would always be equal.
  const bool sameGroup = group == group_;
  group_ = group;
  // Runs for an unchanged group too, since the selected chip may differ. When closing, the old
  // chips are kept so that they stay in view as the row shrinks.
  if (group_) rebuild(selected);
  // Nothing to move when the same group is already at rest at its full height, or the row is
  // already closed.
  if (sameGroup && animation_->state() != QAbstractAnimation::Running && shownHeight_ == naturalHeight()) return;
  const int target = naturalHeight();
  // Stopped before either path, so a running animation can't overwrite the height set below.
  animation_->stop();
  if (!animate) {
    // Does at once what the animation's two handlers would do: record the height, apply it and
    // hide the strip of a closed row.
    shownHeight_ = target;
    setFixedHeight(target);
    if (!group_ && strip_) strip_->hide();
    return;
  }
  animation_->setDuration(kNavigationAnimationMs);
  // Starts from the current height: a row closed while opening at 30 runs from 30 to 0 without a
  // jump.
  animation_->setStartValue(shownHeight_);
  animation_->setEndValue(target);
  animation_->start();
}

// Needs group_ to hold a value, which setGroup checks. The whole strip is replaced, with the chip
// matching `selected` checked.
void SubDestinationRow::rebuild(ProjectDestination selected) {
  chips_.clear();
  // Deferred because a click on one of the old chips may have led here.
  if (strip_) strip_->deleteLater();
  const ColorScheme s = resolvedScheme(theme_);
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(12, 0, 12, 0);
  row->setSpacing(8);
  auto* label = new QLabel(bottomNavLabel(group_->label), content);
  styleLabel(label, theme_.textTheme.labelSmall, s.onSurfaceVariant);
  row->addWidget(label);
  for (ProjectDestination destination : group_->destinations) {
    auto* chip = new Chip(destination, destination == selected, theme_, content);
    // The destination is captured by value, and the signal carries its overall index, not its
    // place among the chips.
    connect(chip, &QAbstractButton::clicked, this,
            [this, destination] { emit destinationChosen(destinationIndex(destination)); });
    row->addWidget(chip);
    chips_.append(chip);
  }
  row->addStretch(1);
  strip_ = new HorizontalScrollHint(content, 24, false, s.surfaceContainerLow, this);
  strip_->setFrameShape(QFrame::NoFrame);
  strip_->setAutoFillBackground(false);
  strip_->viewport()->setAutoFillBackground(false);
  // The scroll area turned the row's background on; the strip's colour shows through.
  content->setAutoFillBackground(false);
  strip_->setObjectName(QStringLiteral("subDestinationStrip"));
  // Gives the same position as resizeEvent. It is set here as well because a rebuild at an
  // unchanged height brings no resize.
  strip_->setGeometry(0, height() - naturalHeight() + kRowPadding, width(), kChipHeight);
  // A child added to a parent that is already visible stays hidden until it is shown.
  strip_->show();
}

void SubDestinationRow::setTheme(const ThemeData& theme) {
  theme_ = theme;
  update();
  for (QAbstractButton* chip : chips_) chip->update();
}

// At height 20 the strip sits at y = -26, so its lowest 14 pixels show above the padding of 6; at
// the full 52 it sits at 6.
void SubDestinationRow::resizeEvent(QResizeEvent*) {
  // Anchored at the bottom edge while the height animates.
  if (strip_) strip_->setGeometry(0, height() - (kRowPadding + kChipHeight), width(), kChipHeight);
}

void SubDestinationRow::paintEvent(QPaintEvent*) {
  const ColorScheme s = resolvedScheme(theme_);
  QPainter painter(this);
  painter.fillRect(rect(), s.surfaceContainerLow);
  // Drawn after the fill, which would otherwise cover the line.
  paintHairline(painter, QLineF(0, 0, width(), 0), s.outlineVariant);
}

}  // namespace tellwick::projects
