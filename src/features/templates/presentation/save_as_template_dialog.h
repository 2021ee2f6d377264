#pragma once

// "Save as Template": the open document's body saved under a name, a
// description and a document type, from the editor's menu.

#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/widgets/home_dialog.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tellwick {
class LoadingSpinner;
}

namespace tellwick::templates {

class TemplateRepository;

// The six types a template can be filed under, in their order: (stored name, label).
struct TemplateBlockTypeChoice {
  const char* value;
  const char* label;
};
const std::array<TemplateBlockTypeChoice, 6>& templateBlockTypeChoices();

class SaveAsTemplateDialog : public projects::HomeDialog {
  Q_OBJECT

 public:
  SaveAsTemplateDialog(std::shared_ptr<TemplateRepository> repository, std::string blockType, std::string content,
                       const QString& suggestedName, const ThemeData& theme, QWidget* parent = nullptr);

  QLineEdit* nameField() const { return name_; }
  QPlainTextEdit* descriptionField() const { return description_; }
  QComboBox* typeField() const { return type_; }
  QPushButton* saveButton() const { return save_; }
  QPushButton* cancelButton() const { return cancel_; }
  const std::string& blockType() const { return blockType_; }
  bool isSaving() const { return saving_; }
  // True after a save, false after "Cancel", none while open or when dismissed otherwise.
  std::optional<bool> outcome() const { return outcome_; }

  // A blank name does nothing; otherwise the dialog shows its saving state
  // and stores the template on the next turn of the event loop.
  void save();

 private:
  void setSaving(bool saving);
  void store();

  std::shared_ptr<TemplateRepository> repository_;
  std::string blockType_;
  std::string content_;
  QLineEdit* name_ = nullptr;
  QPlainTextEdit* description_ = nullptr;
  QComboBox* type_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* save_ = nullptr;
  LoadingSpinner* spinner_ = nullptr;
  bool saving_ = false;
  std::optional<bool> outcome_;
};

// Shows the dialog over the window of `context`. `done` gets true after a
// save, false after "Cancel", none when the dialog was dismissed otherwise.
QPointer<SaveAsTemplateDialog> showSaveAsTemplateDialog(QWidget* context, std::shared_ptr<TemplateRepository> repository,
                                                        const std::string& blockType, const std::string& content,
                                                        const QString& suggestedName, const ThemeData& theme,
                                                        std::function<void(std::optional<bool>)> done = {});

}  // namespace tellwick::templates
