#pragma once

// A random table: a die, its numbered rows of results, and texts. The rows
// are a working copy made once when the form opens; each position keeps its
// editors, refreshed in place, so typing in one row touches only that row.

#include <QIcon>
#include <QString>
#include <optional>
#include <vector>

#include "features/ttrpg/domain/table_recipe_values.h"
#include "features/ttrpg/presentation/widgets/shared/ttrpg_form_fields.h"

class QAbstractButton;
class QToolButton;
class QVBoxLayout;

namespace tellwick::ttrpg {

class TableForm : public TtrpgEntryForm {
  Q_OBJECT

 public:
  explicit TableForm(const CompendiumFormInputs& inputs, QWidget* parent = nullptr);

  const std::vector<TableRow>& rows() const { return rows_; }
  int rowEditors() const { return static_cast<int>(editors_.size()); }
  TtrpgTextField* rangeField(int row) const { return editors_.at(row).range; }
  TtrpgTextField* resultField(int row) const { return editors_.at(row).result; }
  QToolButton* removeButton(int row) const { return editors_.at(row).remove; }
  QAbstractButton* addButton() const { return add_; }

 private:
  struct RowEditor {
    QWidget* row = nullptr;
    TtrpgTextField* range = nullptr;
    TtrpgTextField* result = nullptr;
    QToolButton* remove = nullptr;
  };

  void dieChanged(const QString& die);
  void addRow();
  void removeRow(int index);
  void renumber();
  void persist();
  void drawRows();
  RowEditor makeEditor(int index);

  std::vector<TableRow> rows_;
  std::vector<RowEditor> editors_;
  QIcon removeIcon_;
  QVBoxLayout* rowsLayout_ = nullptr;
  QAbstractButton* add_ = nullptr;
};

}  // namespace tellwick::ttrpg
