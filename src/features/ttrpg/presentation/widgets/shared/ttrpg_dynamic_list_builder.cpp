/*
 * Draws a card per JSON row, with the owner's editor inside, and reports adding, removing and
 * editing as a whole new list. Adding and removing leave shown_ alone: the cards are redrawn once
 * the new list comes back through setItems. An edit writes shown_ first, so the list the owner
 * hands back equals it and the cards stay. A redraw replaces every card, because a card's
 * callbacks hold the index it was drawn with.
 */
#include "features/ttrpg/presentation/widgets/shared/ttrpg_dynamic_list_builder.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/theme/current_theme.h"
#include "core/widgets/form_controls.h"

namespace tellwick::ttrpg {

TtrpgDynamicListBuilder::TtrpgDynamicListBuilder(std::vector<Json> items, Options options, QWidget* parent)
    : QWidget(parent), shown_(std::move(items)), options_(std::move(options)) {
  const ThemeData theme = currentAppTheme();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  rows_ = new QWidget(this);
  rowsLayout_ = new QVBoxLayout(rows_);
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(8);
  column->addWidget(rows_);
  add_ = new QPushButton(formIcon(QStringLiteral("add"), theme.colorScheme.primary, 18), options_.addLabel, this);
  add_->setObjectName(QStringLiteral("listAdd"));
  add_->setFlat(true);
  connect(add_, &QPushButton::clicked, this, [this] {
    // The row is added to a copy, so no card appears until the owner hands the list back. Without
    // createItem the new row is an empty object.
    std::vector<Json> next = shown_;
    next.push_back(options_.createItem ? options_.createItem() : Json::object());
    if (options_.onChanged) options_.onChanged(next);
  });
  column->addWidget(add_, 0, Qt::AlignLeft);
  rebuild();
}

void TtrpgDynamicListBuilder::setItems(const std::vector<Json>& items) {
  // After an edit of [A, B] to [A, C], shown_ is already [A, C] and the owner's answer stops here;
  // after an add, [A, C, {}] differs and is drawn.
  if (items == shown_) return;
  shown_ = items;
  rebuild();
}

void TtrpgDynamicListBuilder::rebuild() {
  // A row's own button may be what asked for this rebuild.
  while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
    if (QWidget* card = item->widget()) {
      // The card lives until the event loop runs again, so it is hidden now to keep it from
      // showing beside the new ones.
      card->hide();
      card->deleteLater();
    }
    delete item;
  }
  const ThemeData theme = currentAppTheme();
  const ColorScheme& s = theme.colorScheme;
  const int count = static_cast<int>(shown_.size());
  for (int i = 0; i < count; ++i) {
    auto* card = new QFrame(rows_);
    card->setObjectName(QStringLiteral("listRow"));
    card->setStyleSheet(QStringLiteral("#listRow { background: %1; border: 1px solid %2; border-radius: 12px; }")
                            .arg(s.surfaceContainerLow.name(), s.outlineVariant.name()));
    auto* line = new QHBoxLayout(card);
    line->setContentsMargins(12, 12, 8, 12);
    line->setSpacing(12);
    if (options_.showNumbers) {
      // Numbers follow the position, so removing the first of three rows leaves 1 and 2.
      auto* badge = new QLabel(QString::number(i + 1), card);
      badge->setObjectName(QStringLiteral("listBadge"));
      badge->setAlignment(Qt::AlignCenter);
      badge->setFixedSize(24, 24);
      badge->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 12px; font-size: 12px;")
                               .arg(s.primaryContainer.name(), s.onPrimaryContainer.name()));
      line->addWidget(badge, 0, Qt::AlignTop);
    }
    RowChanged onRowChanged = [this, i](const Json& row) {
      // A replaced card lives on until its deferred deletion, so its editor can still call with an
      // index the list no longer has.
      if (i >= static_cast<int>(shown_.size())) return;
      std::vector<Json> next = shown_;
      next[i] = row;
      // The row's editor already shows this value; taking it back must not
      // rebuild that editor under the writer's caret.
      shown_[i] = row;
      if (options_.onChanged) options_.onChanged(next);
    };
    // The builder gets a reference into shown_, which a later setItems may reallocate, so an
    // editor that needs the row after building must keep a copy.
    QWidget* editor = options_.itemBuilder ? options_.itemBuilder(shown_[i], i, onRowChanged, card) : nullptr;
    // Without an editor the stretch still pushes the remove button to the far edge.
    if (editor) line->addWidget(editor, 1, Qt::AlignTop);
    else line->addStretch(1);
    auto* remove = new QToolButton(card);
    remove->setObjectName(QStringLiteral("listRemove"));
    remove->setToolTip(QStringLiteral("Remove"));
    remove->setAccessibleName(QStringLiteral("Remove"));
    remove->setIcon(formIcon(QStringLiteral("remove_circle_outline"), s.error, 20));
    remove->setAutoRaise(true);
    // With minItems 1 a single row cannot be removed, while with two rows both buttons work. The
    // limit acts only here: a shorter list handed in is shown as it is.
    remove->setEnabled(count > options_.minItems);
    connect(remove, &QToolButton::clicked, this, [this, i] {
      if (i >= static_cast<int>(shown_.size())) return;
      std::vector<Json> next = shown_;
      next.erase(next.begin() + i);
      if (options_.onChanged) options_.onChanged(next);
    });
    line->addWidget(remove, 0, Qt::AlignTop);
    rowsLayout_->addWidget(card);
  }
  // An empty rows area is hidden so that no gap is left above the add button.
  rows_->setVisible(count > 0);
}

// Goes through the layout, since replaced cards remain children of rows_ until they are deleted.
QList<QAbstractButton*> TtrpgDynamicListBuilder::removeButtons() const {
  QList<QAbstractButton*> buttons;
  for (int i = 0; i < rowsLayout_->count(); ++i) {
    if (QWidget* card = rowsLayout_->itemAt(i)->widget()) buttons << card->findChild<QToolButton*>(QStringLiteral("listRemove"));
  }
  return buttons;
}

QStringList TtrpgDynamicListBuilder::badgeTexts() const {
  QStringList texts;
  for (int i = 0; i < rowsLayout_->count(); ++i) {
    if (QWidget* card = rowsLayout_->itemAt(i)->widget()) {
      // Cards have no badge when showNumbers is off, and the result is then empty.
      if (auto* badge = card->findChild<QLabel*>(QStringLiteral("listBadge"))) texts << badge->text();
    }
  }
  return texts;
}

}  // namespace tellwick::ttrpg
