/*
 * Draws list rows as rounded cards through a delegate and turns mouse releases and keys into open
 * and delete requests that carry the row number. The delete icon is only painted, with no widget
 * behind it, so the delegate's drawing and deleteButtonRect must agree on its place. Nothing here
 * removes a row; that is left to whoever receives the signals.
 */
#include "core/widgets/entity_card_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

#include "platform/fonts/icon_font.h"

namespace tellwick {

namespace {

// The gap is part of the row: a row is 72 + 8 = 80 px high, and painting and hit testing both take
// the 8 px off the bottom again.
constexpr int kCardGap = 8;

// Holds its own copy of the theme, so a new look reaches the cards only through setTheme followed
// by a repaint.
class EntityCardDelegate : public QStyledItemDelegate {
 public:
  EntityCardDelegate(const ThemeData& theme, QObject* parent) : QStyledItemDelegate(parent), theme_(theme) {}
  void setTheme(const ThemeData& theme) { theme_ = theme; }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {option.rect.width(), EntityCardView::kCardHeight + kCardGap};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const ColorScheme& s = theme_.colorScheme;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(option.rect).adjusted(0, 0, 0, -kCardGap);
    QPainterPath path;
    path.addRoundedRect(card, 12, 12);
    QColor fill = s.surfaceContainerLow;
    if (option.state & QStyle::State_MouseOver) fill = s.surfaceContainerHigh;
    painter->fillPath(path, fill);
    if (option.state & QStyle::State_HasFocus) {
      painter->setPen(QPen(s.primary, 2));
      painter->drawPath(path);
    }
    const QRectF avatar(card.left() + 16, card.center().y() - 20, 40, 40);
    painter->setPen(Qt::NoPen);
    painter->setBrush(s.primaryContainer);
    painter->drawEllipse(avatar);
    painter->setPen(s.onPrimaryContainer);
    fonts::paintIcon(*painter, avatar.adjusted(10, 10, -10, -10), index.data(EntityCardView::kIconRole).toString(),
                     false);
    // The text starts 72 px from the card's left and leaves 64 px at the right for the delete
    // icon. On a card 400 px wide it runs from 72 to 336, and the icon starts at 356.
    const QRectF text(avatar.right() + 16, card.top() + 14, card.width() - 16 - 40 - 16 - 64, card.height() - 28);
    QFont title = toFont(theme_.textTheme.titleMedium);
    painter->setFont(title);
    painter->setPen(s.onSurface);
    // Each text has one half of the 44 px block, so a line break in the name must not open a
    // second line.
    const QString name = index.data(Qt::DisplayRole).toString().replace(QLatin1Char('\n'), QLatin1Char(' '));
    painter->drawText(text.adjusted(0, 0, 0, -text.height() / 2), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(title).elidedText(name, Qt::ElideRight, static_cast<int>(text.width())));
    QFont body = toFont(theme_.textTheme.bodyMedium);
    painter->setFont(body);
    painter->setPen(s.onSurfaceVariant);
    painter->drawText(text.adjusted(0, text.height() / 2, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(body).elidedText(index.data(EntityCardView::kSubtitleRole).toString(),
                                                    Qt::ElideRight, static_cast<int>(text.width())));
    fonts::paintIcon(*painter, QRectF(card.right() - 44, card.center().y() - 12, 24, 24), QStringLiteral("delete"),
                     true);
    painter->restore();
  }

 private:
  ThemeData theme_;
};

}  // namespace

EntityCardView::EntityCardView(const ThemeData& theme, QWidget* parent) : QListView(parent) {
  setItemDelegate(new EntityCardDelegate(theme, this));
  setMouseTracking(true);
  // Lets the view measure one row and reuse the result, which holds because sizeHint ignores the
  // index.
  setUniformItemSizes(true);
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  viewport()->setAutoFillBackground(false);
  setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
}

void EntityCardView::setTheme(const ThemeData& theme) {
  // The cast relies on the delegate installed by the constructor still being in place.
  static_cast<EntityCardDelegate*>(itemDelegate())->setTheme(theme);
  viewport()->update();
}

QRect EntityCardView::deleteButtonRect(int row) const {
  const QRect card = visualRect(model()->index(row, 0)).adjusted(0, 0, 0, -kCardGap);
  // A 48 px target around the 24 px icon; both are centred about 32 px from the card's right edge.
  // Move one and the other has to follow.
  return {card.right() - 56, card.center().y() - 24, 48, 48};
}

void EntityCardView::mouseReleaseEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  QListView::mouseReleaseEvent(event);
  if (!index.isValid() || event->button() != Qt::LeftButton) return;
  if (deleteButtonRect(index.row()).contains(event->position().toPoint())) {
    emit deleteRequested(index.row());
  } else {
    emit openRequested(index.row());
  }
}

void EntityCardView::keyPressEvent(QKeyEvent* event) {
  const QModelIndex index = currentIndex();
  if (index.isValid() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    // Returning here keeps the key from QListView, which could otherwise report an activation as
    // well.
    emit openRequested(index.row());
    return;
  }
  if (index.isValid() && event->key() == Qt::Key_Delete) {
    emit deleteRequested(index.row());
    return;
  }
  QListView::keyPressEvent(event);
}

}  // namespace tellwick
