/*
 * Edits a random table whose rows_ are the working copy and whose editors_ mirror them by
 * position. A change to the number of rows alters rows_ first, then drawRows() brings the editors
 * into step and persist() reports the whole list. Typing in an editor writes straight to its row
 * and reports without a redraw.
 */
#include "features/ttrpg/presentation/widgets/forms/table_form.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/theme/current_theme.h"
#include "core/widgets/form_controls.h"
#include "platform/json/json_values.h"

namespace tellwick::ttrpg {
TableForm::TableForm(const CompendiumFormInputs& inputs, QWidget* parent) : TtrpgEntryForm(inputs, parent) {
  // Read before drawRows() below, which makes one editor for each of these rows.
  rows_ = tableRowsFromFields(fields());
  addMultilineField(QStringLiteral("description"), QStringLiteral("Description"), QStringLiteral("What is this table for?"),
                    3, 4);
  auto* dice = new TtrpgChoiceField(QStringLiteral("Dice Expression"), tableDice(), this, false);
  dice->setObjectName(QStringLiteral("dice_expression"));
  column()->addWidget(dice);
  connect(dice, &TtrpgChoiceField::picked, this, &TableForm::dieChanged);
  // The die is shown again from the stored value on each refresh, so it follows changes made
  // elsewhere.
  onRefresh([this, dice] { dice->showStored(stored(QStringLiteral("dice_expression"))); });

  QWidget* heading = ttrpgSectionHeading(QStringLiteral("Entries *"), {}, [this] { addRow(); }, this);
  // The heading creates the button itself, so it is looked up by type to give it a tip and a name
  // for screen readers.
  add_ = heading->findChild<QPushButton*>();
  add_->setToolTip(QStringLiteral("Add row"));
  add_->setAccessibleName(QStringLiteral("Add row"));
  column()->addWidget(heading);
  rowsLayout_ = new QVBoxLayout;
  rowsLayout_->setSpacing(8);
  column()->addLayout(rowsLayout_);
  drawRows();

  addSwitchRow(QStringLiteral("reroll_duplicates"), QStringLiteral("Reroll Duplicates"),
               QStringLiteral("Reroll if the same result comes up twice"), false);
  addChipField(QStringLiteral("tags"), QStringLiteral("Tags"));
  addMultilineField(QStringLiteral("notes"), QStringLiteral("Notes"), QStringLiteral("Internal notes"), 3, 4);
}

TableForm::RowEditor TableForm::makeEditor(int index) {
  RowEditor editor;
  editor.row = new QWidget(this);
  auto* line = new QHBoxLayout(editor.row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(8);
  editor.range = new TtrpgTextField(TtrpgTextField::line(QStringLiteral("Range"), {}, 10, TtrpgCharacters::any, true), editor.row);
  editor.range->setFixedWidth(96);
  line->addWidget(editor.range, 0, Qt::AlignTop);
  // The label counts from 1 and belongs to the position: the editor at index 2 reads "Result 3"
  // whichever row it shows, so removing a row needs no relabelling.
  editor.result = new TtrpgTextField(TtrpgTextField::line(QStringLiteral("Result %1").arg(index + 1), {}, 500, TtrpgCharacters::any, true), editor.row);
  line->addWidget(editor.result, 1, Qt::AlignTop);
  editor.remove = new QToolButton(editor.row);
  if (removeIcon_.isNull()) {
    removeIcon_ = formIcon(QStringLiteral("close"), currentAppTheme().colorScheme.onSurfaceVariant, 20);
  }
  editor.remove->setIcon(removeIcon_);
  editor.remove->setToolTip(QStringLiteral("Remove row"));
  editor.remove->setAccessibleName(QStringLiteral("Remove row"));
  editor.remove->setAutoRaise(true);
  line->addWidget(editor.remove, 0, Qt::AlignBottom);
  // Editors stay at their position; what they edit is the row there now.
  connect(editor.range, &TtrpgTextField::edited, this, [this, index](const QString& text) {
    rows_.at(index).range = text;
    persist();
  });
  connect(editor.result, &TtrpgTextField::edited, this, [this, index](const QString& text) {
    rows_.at(index).result = text;
    persist();
  });
  connect(editor.remove, &QToolButton::clicked, this, [this, index] { removeRow(index); });
  rowsLayout_->addWidget(editor.row);
  editor.row->show();
  return editor;
}

void TableForm::drawRows() {
  while (editors_.size() > rows_.size()) {
    // The row's own remove button may be what asked for this redraw.
    editors_.back().row->hide();
    editors_.back().row->deleteLater();
    editors_.pop_back();
  }
  while (editors_.size() < rows_.size()) editors_.push_back(makeEditor(static_cast<int>(editors_.size())));
  // With a single row left its button is hidden, so the user cannot empty the table by removing
  // rows.
  const bool removable = rows_.size() >= 2;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    editors_[i].range->showStored(rows_[i].range);
    editors_[i].result->showStored(rows_[i].result);
    editors_[i].remove->setVisible(removable);
  }
}

void TableForm::dieChanged(const QString& die) {
  change(QStringLiteral("dice_expression"), Json(die.toStdString()));
  const std::size_t size = static_cast<std::size_t>(tableDieSize(die));
  // Rows that fit keep their results, extra ones are dropped from the end and missing ones are
  // added blank. Going from six rows to a size of 8 keeps six results and adds two empty rows,
  // which renumber() then labels 7 and 8.
  rows_.resize(size);
  renumber();
  drawRows();
  persist();
}

void TableForm::addRow() {
  // Only the new row gets a number, one above the old count, so ranges typed in the other rows are
  // left alone.
  rows_.push_back({QString::number(rows_.size() + 1), {}});
  drawRows();
  persist();
}

void TableForm::removeRow(int index) {
  if (index < 0 || index >= static_cast<int>(rows_.size())) return;
  // Removing the second of three rows drops the third editor; the first two then show the
  // remaining rows, numbered 1 and 2.
  rows_.erase(rows_.begin() + index);
  renumber();
  drawRows();
  persist();
}

// Overwrites every range with its position, including one typed by hand such as 2-4.
void TableForm::renumber() {
  for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i].range = QString::number(i + 1);
}

// Ranges are stored as text, exactly as typed.
void TableForm::persist() {
  Json list = Json::array();
  for (const TableRow& row : rows_) list.push_back({{"range", row.range.toStdString()}, {"result", row.result.toStdString()}});
  change(QStringLiteral("entries"), list);
}

}  // namespace tellwick::ttrpg
