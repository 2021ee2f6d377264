/*
 * Builds a card that sums up a list of export warnings, with a row for each one and a button for
 * going back to the documents. The constructor lays out the fixed parts and ends in setWarnings(),
 * which fills in what depends on the list: icon, tint, title, note, accessible name and rows. The
 * button only emits reviewRequested(), so the move to another step is left to whoever is
 * connected.
 */
#include "features/export/presentation/export_health_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/theme/current_theme.h"
#include "core/widgets/form_controls.h"
#include "features/export/domain/entities/export_health_checks.h"

namespace tellwick::exporting {

namespace {

void healthCardTint(QLabel* label, const QColor& color) {
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, color);
  label->setPalette(pal);
}

}  // namespace

ExportHealthCard::ExportHealthCard(QWidget* parent) : QFrame(parent) {
  const ThemeData theme = currentAppTheme();
  setObjectName(QStringLiteral("exportHealthCard"));
  // The id selector keeps the background on the card itself; a bare rule would reach its child
  // widgets too.
  setStyleSheet(QStringLiteral("#exportHealthCard{background:%1;border-radius:12px;}")
                    .arg(theme.colorScheme.surfaceContainerLow.name()));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(0);
  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  icon_ = formIconLabel(QStringLiteral("task_alt"), 20, this);
  header->addWidget(icon_);
  title_ = styledLabel({}, theme.textTheme.titleSmall, this, true);
  header->addWidget(title_, 1);
  column->addLayout(header);
  column->addSpacing(8);
  note_ = styledLabel({}, theme.textTheme.bodySmall, this);
  note_->setWordWrap(true);
  column->addWidget(note_);
  // The review button and the warning rows share this container, so one setVisible() in
  // setWarnings() shows or hides both.
  rows_ = new QWidget(this);
  auto* rowsColumn = new QVBoxLayout(rows_);
  rowsColumn->setContentsMargins(0, 8, 0, 0);
  rowsColumn->setSpacing(0);
  review_ = new QPushButton(QStringLiteral("Review selected documents"), rows_);
  review_->setFlat(true);
  review_->setIcon(formIcon(QStringLiteral("rule_folder"), theme.colorScheme.primary, 18));
  auto* reviewRow = new QHBoxLayout;
  reviewRow->addWidget(review_);
  reviewRow->addStretch(1);
  rowsColumn->addLayout(reviewRow);
  rowsColumn->addSpacing(12);
  // Holds nothing but warning rows, so setWarnings() can empty it without touching the button
  // above.
  rowsLayout_ = new QVBoxLayout;
  rowsLayout_->setSpacing(0);
  rowsColumn->addLayout(rowsLayout_);
  column->addWidget(rows_);
  connect(review_, &QPushButton::clicked, this, &ExportHealthCard::reviewRequested);
  setWarnings({});
}

void ExportHealthCard::setWarnings(const QStringList& warnings) {
  // first_ lets the constructor's empty list through: it equals the initial warnings_, and
  // returning here would leave the title and note blank.
  if (!first_ && warnings == warnings_) return;
  first_ = false;
  warnings_ = warnings;
  const ThemeData theme = currentAppTheme();
  const int n = static_cast<int>(warnings.size());
  icon_->setText(n > 0 ? QStringLiteral("warning_amber") : QStringLiteral("task_alt"));
  healthCardTint(icon_, n > 0 ? theme.colorScheme.error : theme.colorScheme.primary);
  title_->setText(exportHealthTitle(n));
  note_->setText(n > 0 ? QStringLiteral("These warnings are informational only. Export can continue.")
                       : QStringLiteral("No warnings detected."));
  setAccessibleName(n > 0 ? QStringLiteral("Export health checks found %1 warnings. Warnings do not block export.").arg(n)
                          : QStringLiteral("Export health checks found no warnings."));
  rows_->setVisible(n > 0);
  while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
    // Deleting a layout item leaves its widget alive, so the row is deleted separately and takes
    // its icon and text with it.
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  for (const QString& message : warnings) {
    auto* row = new QWidget(rows_);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(8);
    auto* mark = formIconLabel(QStringLiteral("warning_amber"), 18, row);
    healthCardTint(mark, theme.colorScheme.error);
    layout->addWidget(mark, 0, Qt::AlignTop);
    auto* text = styledLabel(message, theme.textTheme.bodyMedium, row);
    text->setWordWrap(true);
    // Plain text, so a message holding markup characters shows them as typed.
    text->setTextFormat(Qt::PlainText);
    layout->addWidget(text, 1);
    rowsLayout_->addWidget(row);
  }
}

}  // namespace tellwick::exporting
