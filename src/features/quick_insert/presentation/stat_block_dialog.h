#pragma once

// The one dialog that creates and edits stat blocks: a form built from one
// game system's template, the link to a character of the project, and the
// entered data. It writes nothing; callers act on the result.

#include <QDialog>
#include <QFuture>
#include <QString>

#include <map>
#include <optional>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/quick_insert/domain/entities/stat_block_template.h"
#include "features/quick_insert/domain/entities/tabletop_dialog_values.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tellwick {
class ChoiceChip;
}

namespace tellwick::quick_insert {

class FieldMessageLabel;

class StatBlockDialog : public QDialog {
 public:
  StatBlockDialog(const StatBlockDialogRequest& request, const ThemeData& theme, QWidget* parent = nullptr);
  ~StatBlockDialog() override;

  bool isEditMode() const { return initialFields_.has_value(); }
  const StatBlockTemplate& selectedTemplate() const;
  std::optional<StatBlockDialogResult> result() const { return result_; }

  // The controls, for the tests and the accessibility tree. None when the
  // field has no such control.
  QComboBox* linkList() const { return linkList_; }
  QComboBox* systemList() const { return systemList_; }
  QWidget* infoPanel() const { return infoPanel_; }
  QPushButton* confirmButton() const { return confirm_; }
  QPushButton* cancelButton() const { return cancel_; }
  QLineEdit* lineField(const QString& key) const;
  QPlainTextEdit* textArea(const QString& key) const;
  QComboBox* dropdown(const QString& key) const;
  QLineEdit* abilityBox(const QString& key, const QString& label) const;
  ChoiceChip* chip(const QString& key, const QString& option) const;
  // The − and + of a selected leveled option.
  QPushButton* levelButton(const QString& key, const QString& option, bool plus) const;
  // The message line under the field ("Required", "Digits only"), empty when none.
  QString message(const QString& key) const;

  // `_collectValues`: the data as the dialog would save it now.
  editor::BlockFields collectValues() const;
  // The form scrolls beyond this height.
  void setMaximumFormHeight(int height);

 private:
  struct ChipGroup {
    QWidget* box = nullptr;
    std::vector<std::pair<QString, ChoiceChip*>> chips;
    QWidget* levels = nullptr;
  };

  void buildControls();
  void onSystemChanged(int index);
  void onConfirm();
  void refreshInfoPanel();
  QWidget* buildField(const StatBlockField& field, QWidget* parent);
  QWidget* buildChips(const StatBlockField& field, QWidget* parent);
  void toggleChip(const StatBlockField& field, const QString& option);
  void refreshChips(const StatBlockField& field);
  QWidget* buildLevelRows(const StatBlockField& field);

  ThemeData theme_;
  std::vector<characters::CharacterEntity> characters_;
  std::optional<editor::BlockFields> initialFields_;
  bool knownSystem_ = true;
  int selectedIndex_ = 0;
  std::optional<QString> linkedCharacterId_;
  std::optional<StatBlockDialogResult> result_;

  QComboBox* linkList_ = nullptr;
  QComboBox* systemList_ = nullptr;
  QLabel* templateTitle_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* fieldsBox_ = nullptr;
  QVBoxLayout* fieldsLayout_ = nullptr;
  QWidget* infoPanel_ = nullptr;
  QPushButton* confirm_ = nullptr;
  QPushButton* cancel_ = nullptr;

  std::map<QString, QLineEdit*> lineFields_;
  std::map<QString, QPlainTextEdit*> textAreas_;
  std::map<QString, QLineEdit*> abilityBoxes_;  // key "_" label
  std::map<QString, QComboBox*> dropdowns_;
  std::map<QString, std::vector<QString>> chipSelections_;
  std::map<QString, std::vector<std::pair<QString, int>>> leveledSelections_;
  std::map<QString, FieldMessageLabel*> messages_;
  std::map<QString, ChipGroup> chipGroups_;
};

// Opens the dialog in the window's modal layer; resolves to the result, or
// none when it was closed without the confirm button.
QFuture<std::optional<StatBlockDialogResult>> showStatBlockDialog(QWidget* context, const StatBlockDialogRequest& request,
                                                                  const ThemeData& theme);

}  // namespace tellwick::quick_insert
