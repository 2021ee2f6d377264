/*
 * Offers suggestions in an inline list tied to a line edit and writes the chosen one back. The
 * owner refills it through setSuggestions, which also decides whether it shows. An event filter on
 * the field hands Down and Escape to the list, keyPressEvent handles the way back, and clicks and
 * Return end in take().
 */
#include "core/widgets/suggestion_list.h"

#include <QKeyEvent>

#include <algorithm>
#include <QLineEdit>

namespace tellwick {

SuggestionList::SuggestionList(QLineEdit* field, QWidget* parent) : QListWidget(parent), field_(field) {
  setObjectName(QStringLiteral("suggestionList"));
  setAccessibleName(QStringLiteral("Suggestions"));
  setFocusPolicy(Qt::ClickFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformItemSizes(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  hide();
  if (field_) field_->installEventFilter(this);
  connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { take(item); });
  connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { take(item); });
}

void SuggestionList::setSuggestions(const QStringList& suggestions) {
  clear();
  // Stops the list from reappearing after a choice, when a refill for the new text finds just that
  // text.
  const bool onlyTheText = field_ && suggestions.size() == 1 && suggestions.front() == field_->text();
  if (suggestions.isEmpty() || onlyTheText) {
    hide();
    return;
  }
  for (const QString& s : suggestions) {
    auto* item = new QListWidgetItem(s, this);
    item->setData(Qt::AccessibleTextRole, s);
  }
  updateGeometry();
  // Must follow the filling loop, since sizeHint() reads the item count.
  setFixedHeight(sizeHint().height());
  show();
}

QStringList SuggestionList::suggestions() const {
  QStringList out;
  for (int i = 0; i < count(); ++i) out << item(i)->text();
  return out;
}

QSize SuggestionList::sizeHint() const {
  // At least one row is counted even when empty. With 8 items, a font height of 16 and a row hint
  // of 20, the row is 24 and five rows give 120, plus the frame on both sides.
  const int rows = std::max(1, std::min(count(), kVisibleRows));
  const int row = count() ? std::max(sizeHintForRow(0), fontMetrics().height() + 8) : fontMetrics().height() + 8;
  return {QListWidget::sizeHint().width(), rows * row + 2 * frameWidth()};
}

void SuggestionList::take(QListWidgetItem* item) {
  if (!item) return;
  // Copied before setText(), whose change signal may lead to a refill that deletes the item.
  const QString text = item->text();
  if (field_) {
    field_->setText(text);
    field_->setFocus(Qt::OtherFocusReason);
  }
  // Focus has already gone to the field; hiding a focused list would let Qt pass the focus
  // elsewhere.
  hide();
  emit chosen(text);
}

bool SuggestionList::eventFilter(QObject* watched, QEvent* event) {
  // The event's type first: while the field is being destroyed it is no line edit any more.
  if (event->type() == QEvent::KeyPress && watched == field_ && isVisible() && count() > 0) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier) {
      setFocus(Qt::TabFocusReason);
      setCurrentRow(0);
      // Consumed here, so the field doesn't handle the key as well.
      return true;
    }
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
      hide();
      return true;
    }
  }
  return QListWidget::eventFilter(watched, event);
}

void SuggestionList::keyPressEvent(QKeyEvent* event) {
  // Without a current item Return falls through to the base class.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
    take(currentItem());
    return;
  }
  // currentRow() is -1 with no selection, so Up leaves the list then too. Up keeps the list open,
  // while Escape also hides it.
  if (event->key() == Qt::Key_Escape || (event->key() == Qt::Key_Up && currentRow() <= 0)) {
    if (field_) field_->setFocus(Qt::OtherFocusReason);
    if (event->key() == Qt::Key_Escape) hide();
    return;
  }
  QListWidget::keyPressEvent(event);
}

}  // namespace tellwick
