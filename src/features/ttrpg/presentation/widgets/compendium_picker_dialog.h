#pragma once

// Whether a tabletop block put into a document links to an existing
// compendium entry of its kind or starts a new one. Quick insert asks this
// through showCompendiumPickerDialog with the kind's label and the entries
// of that kind; an empty list answers "create new" at once, with no dialog.

#include <QFuture>
#include <QString>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "features/ttrpg/domain/compendium_picker_result.h"

class QAbstractButton;
class QButtonGroup;
class QPushButton;

namespace tellwick::ttrpg {

struct CompendiumEntryInfo;

class CompendiumPickerDialog : public QWidget {
  Q_OBJECT

 public:
  CompendiumPickerDialog(const QString& typeLabel, std::vector<CompendiumEntryInfo> entries, QWidget* parent = nullptr);
  ~CompendiumPickerDialog() override;

  // The create-new option first, then one per entry in order.
  QList<QAbstractButton*> options() const;
  QPushButton* insertButton() const { return insert_; }
  QPushButton* cancelButton() const { return cancel_; }
  // None while the create-new option is chosen.
  std::optional<int> selectedIndex() const { return selected_; }

 signals:
  void inserted(const CompendiumPickerResult& result);
  void cancelled();

 private:
  void onInsert();

  std::vector<CompendiumEntryInfo> entries_;
  std::optional<int> selected_;
  QButtonGroup* group_ = nullptr;
  QPushButton* insert_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

// The choice, or none after "Cancel" or a press outside the dialog.
QFuture<std::optional<CompendiumPickerResult>> showCompendiumPickerDialog(
    QWidget* context, const QString& typeLabel, const std::vector<CompendiumEntryInfo>& entries);

}  // namespace tellwick::ttrpg
