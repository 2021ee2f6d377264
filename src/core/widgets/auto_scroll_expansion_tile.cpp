/*
 * Builds a list entry from a pressable header row and a body that holds the child, and opens or
 * closes it by showing or hiding the body. Presses and keys on the header end in setExpanded,
 * which updates the body and arrow, queues a scroll where one is due and then emits
 * expansionChanged. The queued scrollIntoView looks up the enclosing scroll area, settles pending
 * layouts and moves its vertical bar to a computed target. scroll_ points to the running
 * animation, so that a later scroll can stop it first.
 */
#include "core/widgets/auto_scroll_expansion_tile.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/utils/eink_helpers.h"
#include "platform/fonts/icon_font.h"

namespace tellwick {

namespace {

constexpr int kIconSize = 24;
constexpr std::chrono::milliseconds kScrollDuration(300);
// Where the tile lands: this share of the viewport's free space above it.
constexpr double kAlignment = 0.1;

}  // namespace

// Named, not anonymous: a class of this file's header holds it.
namespace expansion_tile_parts {

// A glyph of the icon font in the text colour of the palette.
class IconLabel final : public QWidget {
 public:
  IconLabel(QString name, QWidget* parent) : QWidget(parent), name_(std::move(name)) {
    setFixedSize(kIconSize, kIconSize);
    // Lets clicks through to the header, which handles press and release for the whole row.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void setName(const QString& name) {
    name_ = name;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    fonts::paintIcon(painter, QRectF(rect()), name_, /*outlined=*/false);
  }

 private:
  QString name_;
};

}  // namespace expansion_tile_parts

using expansion_tile_parts::IconLabel;

namespace {

// The ease-in-out curve of the platform's animations: cubic (0.42, 0, 0.58, 1).
QEasingCurve easeInOut() {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  // The spline starts at (0, 0) by itself; the last point has to be (1, 1) so that the animation
  // ends at its end value.
  curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
  return curve;
}

}  // namespace

// The row that opens and closes the tile: by click, Space or Enter.
class AutoScrollExpansionTile::Header final : public QWidget {
 public:
  Header(AutoScrollExpansionTile* tile, const QString& title, const ExpansionTileOptions& options)
      : QWidget(tile), tile_(tile) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(options.subtitle.isEmpty() ? 56 : 72);
    setAccessibleName(title);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(16);
    if (!options.leadingIcon.isEmpty()) {
      auto* icon = new IconLabel(options.leadingIcon, this);
      icon->setObjectName(QStringLiteral("leadingIcon"));
      row->addWidget(icon, 0, Qt::AlignVCenter);
    }

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLabel = new QLabel(title, this);
    // Markup in the title is shown as typed, not interpreted.
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setWordWrap(true);
    titleLabel->setObjectName(QStringLiteral("title"));
    titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(titleLabel);
    if (!options.subtitle.isEmpty()) {
      auto* subtitle = new QLabel(options.subtitle, this);
      subtitle->setTextFormat(Qt::PlainText);
      subtitle->setWordWrap(true);
      subtitle->setObjectName(QStringLiteral("subtitle"));
      subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
      subtitle->setForegroundRole(QPalette::PlaceholderText);
      texts->addWidget(subtitle);
    }
    row->addLayout(texts, 1);

    if (options.trailing) {
      // Reparenting hands the widget to the header. arrow_ stays null in this case, which
      // showExpanded has to allow for.
      options.trailing->setParent(this);
      row->addWidget(options.trailing, 0, Qt::AlignVCenter);
    } else {
      // The name is empty only until the tile's constructor calls showExpanded.
      arrow_ = new IconLabel(QString(), this);
      row->addWidget(arrow_, 0, Qt::AlignVCenter);
    }
  }

  void showExpanded(bool expanded) {
    if (arrow_) arrow_->setName(expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"));
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // A release outside the row does not toggle, so a press can be cancelled by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
      tile_->setExpanded(!tile_->isExpanded());
      event->accept();
      return;
    }
    QWidget::mouseReleaseEvent(event);
  }
  // Accepting the press keeps it from travelling on to the parent widgets; the toggle itself waits
  // for the release.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      tile_->setExpanded(!tile_->isExpanded());
      event->accept();
      return;
    }
    QWidget::keyPressEvent(event);
  }

 private:
  AutoScrollExpansionTile* tile_;
  IconLabel* arrow_ = nullptr;
};

AutoScrollExpansionTile::AutoScrollExpansionTile(const QString& title, QWidget* child, ExpansionTileOptions options,
                                                 QWidget* parent)
    : QWidget(parent), expanded_(options.initiallyExpanded), child_(child) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  header_ = new Header(this, title, options);
  column->addWidget(header_);

  body_ = new QWidget(this);
  auto* bodyLayout = new QVBoxLayout(body_);
  bodyLayout->setContentsMargins(options.childPadding.value_or(QMargins()));
  if (child) bodyLayout->addWidget(child);
  column->addWidget(body_);

  body_->setVisible(expanded_);
  header_->showExpanded(expanded_);
}

QWidget* AutoScrollExpansionTile::header() const { return header_; }

void AutoScrollExpansionTile::setExpanded(bool expanded) {
  // A call that changes nothing returns before firstChange_ is touched, so it does not use up the
  // first change.
  if (expanded == expanded_) return;
  expanded_ = expanded;
  body_->setVisible(expanded_);
  header_->showExpanded(expanded_);
  // Read before firstChange_ is cleared on the next line. A tile that starts closed does not
  // scroll on its first opening but does on its second; one that starts open uses up its first
  // change by closing and scrolls on its next opening.
  const bool scroll = expanded_ && !firstChange_;
  firstChange_ = false;
  // After the layouts have taken the opened child in.
  if (scroll) QTimer::singleShot(0, this, &AutoScrollExpansionTile::scrollIntoView);
  // The scroll is only queued at this point, so listeners run before it and already see the new
  // isExpanded().
  emit expansionChanged(expanded_);
}

void AutoScrollExpansionTile::scrollIntoView() {
  QScrollArea* area = nullptr;
  for (QWidget* up = parentWidget(); up && !area; up = up->parentWidget()) {
    auto* candidate = qobject_cast<QScrollArea*>(up);
    // The tile has to lie inside the area's content widget; only then can its position be mapped
    // to that widget below. The loop ends at the nearest match.
    if (candidate && candidate->widget() && candidate->widget()->isAncestorOf(this)) area = candidate;
  }
  // Not inside a scroll area: nothing to bring into view.
  if (!area) return;
  // Layout requests still queued would leave the content at its old size.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

  QScrollBar* bar = area->verticalScrollBar();
  // Measured in the content's coordinates, so the result does not depend on how far the area is
  // scrolled now.
  const int top = mapTo(area->widget(), QPoint(0, 0)).y();
  const int freeSpace = area->viewport()->height() - height();
  // With a viewport of 600, a tile of 200 and a top of 1000, the free space is 400 and the target
  // 1000 - 40 = 960. A tile of 800 gives -200 and a target of 1020, so its first 20 pixels end up
  // above the viewport. The clamp keeps tiles near either end within the bar's range.
  const int target =
      std::clamp(static_cast<int>(std::lround(top - kAlignment * freeSpace)), bar->minimum(), bar->maximum());
  // Two animations running at once would both write the bar's value.
  if (scroll_) scroll_->stop();
  const std::chrono::milliseconds duration = einkSafeDuration(this, kScrollDuration);
  // Without a duration, or with the bar already in place, the value is set directly and no
  // animation is created.
  if (duration.count() == 0 || bar->value() == target) {
    bar->setValue(target);
    return;
  }
  auto* animation = new QPropertyAnimation(bar, "value", this);
  animation->setDuration(static_cast<int>(duration.count()));
  animation->setStartValue(bar->value());
  animation->setEndValue(target);
  animation->setEasingCurve(easeInOut());
  scroll_ = animation;
  // The animation deletes itself when it stops; scroll_ is a QPointer and becomes null with it.
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace tellwick
