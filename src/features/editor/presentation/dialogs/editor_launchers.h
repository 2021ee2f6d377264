#pragma once

// What the editor's launchers hand the tools they open: the arguments of a
// template saved from the open document, and the picker of a document to
// keep beside the editor as a quick reference.

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/documents/domain/document_entity.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tellwick::binder {
struct BinderLoaded;
}

namespace tellwick::editing {
struct EditorLoaded;
}

namespace tellwick::editor {

struct SaveAsTemplateArguments {
  std::string blockType;  // the document type's name
  std::string content;
  QString suggestedName;  // the title and " Template"
  friend bool operator==(const SaveAsTemplateArguments&, const SaveAsTemplateArguments&) = default;
};

SaveAsTemplateArguments saveAsTemplateArguments(const editing::EditorLoaded& loaded);

// A document read by id: `failed` when it could not be read, no document when it is gone.
struct EditorDocumentRead {
  bool failed = false;
  std::optional<binder::DocumentEntity> document;
};

// The binder's documents other than folders and the open one, in binder order.
std::vector<binder::DocumentEntity> quickReferenceCandidates(const binder::BinderLoaded& binder,
                                                             const std::optional<std::string>& openDocumentId);

class QuickReferencePicker : public QWidget {
  Q_OBJECT

 public:
  QuickReferencePicker(std::vector<binder::DocumentEntity> candidates, const ThemeData& theme, QWidget* parent = nullptr);

  QLineEdit* searchField() const { return search_; }
  // The titles listed now.
  QStringList shownTitles() const;
  QLabel* emptyLabel() const { return empty_; }
  QPushButton* cancelButton() const { return cancel_; }
  void choose(int row);

 signals:
  void chosen(const QString& documentId);
  void cancelled();

 private:
  void refilter();

  std::vector<binder::DocumentEntity> candidates_;
  std::vector<const binder::DocumentEntity*> shown_;
  ThemeData theme_;
  QLineEdit* search_ = nullptr;
  QListWidget* list_ = nullptr;
  QLabel* empty_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace tellwick::editor
