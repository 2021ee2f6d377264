#pragma once

// The add-document and add-folder dialogs of the binder panel, shown as
// layers inside the window, and the rules they follow: the title, the
// offered types and the default type by the parent folder's type, and the
// metadata a new document gets from the project's writing layout.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/binder/bloc/binder_event.h"
#include "features/documents/domain/folder_type.h"
#include "features/projects/domain/writing_layout_type.h"
#include "features/documents/domain/project_type.h"
#include "features/templates/domain/template_entity.h"

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tellwick::projects {
class ModalOverlay;
}

namespace tellwick::binder {

struct AddDocumentChoices {
  QString title;  // "Add Document", "Add Note"
  DocumentType chosen = DocumentType::chapter;
  std::vector<DocumentType> offered;
};
AddDocumentChoices addDocumentChoices(std::optional<FolderType> parentFolderType,
                                      std::optional<projects::ProjectType> projectType);
// None for notes, characters, locations, organizations, research and prose.
std::optional<Json> newDocumentMetadata(DocumentType type, projects::WritingLayoutType layout);
QString documentTypeDescription(DocumentType type);

// Opens the template picker for a document type's stored name; the answer
// comes back through the callback (none: the picker was cancelled).
using TemplatePicker = std::function<void(const std::string& blockType,
                                          std::function<void(std::optional<templates::TemplatePickerResult>)> done)>;

struct AddDialogContext {
  std::string projectId;
  std::optional<std::string> parentId;
  std::optional<FolderType> parentFolderType;
  std::optional<projects::ProjectType> projectType;
  projects::WritingLayoutType layoutType = projects::WritingLayoutType::prose;
  // Without it the add-document dialog has no template row.
  TemplatePicker pickTemplate;
};

// The content of the add-document dialog; `created` carries the event to send.
class AddDocumentDialog : public QWidget {
  Q_OBJECT

 public:
  AddDocumentDialog(AddDialogContext context, const ThemeData& theme, QWidget* parent = nullptr);
  QLineEdit* titleField() const { return title_; }
  QComboBox* typeField() const { return type_; }
  const AddDocumentChoices& choices() const { return choices_; }
  // The template row: "From Template", or the chosen template's name with a close icon.
  QPushButton* fromTemplateButton() const { return fromTemplate_; }
  QWidget* chosenTemplateBox() const { return chosenBox_; }
  QAbstractButton* forgetTemplateButton() const { return forgetTemplate_; }
  const std::optional<templates::TemplatePickerResult>& chosenTemplate() const { return template_; }
  void pickTemplate();
  void submit();

 signals:
  void created(const tellwick::binder::CreateDocumentEvent& event);
  void cancelled();

 private:
  void setTemplate(std::optional<templates::TemplatePickerResult> chosen);

  AddDialogContext context_;
  AddDocumentChoices choices_;
  QLineEdit* title_ = nullptr;
  QComboBox* type_ = nullptr;
  QPushButton* fromTemplate_ = nullptr;
  QWidget* chosenBox_ = nullptr;
  QLabel* chosenName_ = nullptr;
  QAbstractButton* forgetTemplate_ = nullptr;
  std::optional<templates::TemplatePickerResult> template_;
};

class AddFolderDialog : public QWidget {
  Q_OBJECT

 public:
  AddFolderDialog(AddDialogContext context, const ThemeData& theme, QWidget* parent = nullptr);
  QLineEdit* nameField() const { return name_; }
  void submit();

 signals:
  void created(const tellwick::binder::CreateDocumentEvent& event);
  void cancelled();

 private:
  AddDialogContext context_;
  QLineEdit* name_ = nullptr;
};

// Shows the dialog over the window of `context`; `send` gets the event of a
// successful submit.
QPointer<projects::ModalOverlay> showAddDocumentDialog(QWidget* context, AddDialogContext dialogContext,
                                                       const ThemeData& theme,
                                                       std::function<void(const CreateDocumentEvent&)> send);
QPointer<projects::ModalOverlay> showAddFolderDialog(QWidget* context, AddDialogContext dialogContext,
                                                     const ThemeData& theme,
                                                     std::function<void(const CreateDocumentEvent&)> send);

}  // namespace tellwick::binder
