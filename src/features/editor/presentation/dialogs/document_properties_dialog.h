#pragma once

// The open document's title, synopsis, target word count and, for chapters,
// scenes and beats, its section type. Title, synopsis and target are sent
// on "Save"; a picked section type is sent at once and stays on "Cancel".

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/theme/theme_data.h"
#include "features/documents/domain/document_entity.h"
#include "features/documents/domain/section_type.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tellwick {
class ModalLayer;
}

namespace tellwick::editing {
class EditorBloc;
}

namespace tellwick::editor {

// What "Save" changes; unset members stay as stored.
struct DocumentPropertiesChanges {
  std::optional<std::string> title;
  std::optional<std::string> synopsis;
  bool targetChanged = false;
  std::optional<std::int64_t> target;  // none clears the target

  friend bool operator==(const DocumentPropertiesChanges&, const DocumentPropertiesChanges&) = default;
};

// Compared with the document as it was when the dialog opened.
DocumentPropertiesChanges documentPropertiesChanges(const binder::DocumentEntity& document, const QString& title,
                                                    const QString& synopsis, const QString& target);
// One event for each change, to the document's holder.
void sendDocumentPropertiesChanges(editing::EditorBloc& editor, const DocumentPropertiesChanges& changes);

bool documentShowsSectionType(binder::DocumentType type);
// "Chapter (default)" for none.
QString documentSectionTypeLabel(std::optional<binder::SectionType> type);

class DocumentPropertiesDialog : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTitleLimit = 255;
  static constexpr int kSynopsisLimit = 500;
  static constexpr int kTargetDigits = 9;

  // `sectionTypePicked` gets the document id and the new type's name (none: the default).
  DocumentPropertiesDialog(const binder::DocumentEntity& document, const ThemeData& theme,
                           std::function<void(const std::string&, std::optional<std::string>)> sectionTypePicked,
                           QWidget* parent = nullptr);

  QLineEdit* titleField() const { return title_; }
  QPlainTextEdit* synopsisField() const { return synopsis_; }
  QLineEdit* targetField() const { return target_; }
  // Null for documents without a section type.
  QPushButton* sectionTypeField() const { return sectionType_; }
  QPushButton* saveButton() const { return save_; }
  QPushButton* cancelButton() const { return cancel_; }
  std::optional<binder::SectionType> currentSectionType() const { return currentSectionType_; }

  DocumentPropertiesChanges changes() const;
  // Opens the picker; an answer other than the current type is sent at once.
  void pickSectionType();
  // What the picker answered (none: dismissed).
  void takeSectionTypePick(std::optional<std::optional<binder::SectionType>> picked);

 signals:
  void saved(const tellwick::editor::DocumentPropertiesChanges& changes);
  void cancelled();

 private:
  binder::DocumentEntity document_;
  ThemeData theme_;
  std::function<void(const std::string&, std::optional<std::string>)> sectionTypePicked_;
  std::optional<binder::SectionType> currentSectionType_;
  QLineEdit* title_ = nullptr;
  QPlainTextEdit* synopsis_ = nullptr;
  QLineEdit* target_ = nullptr;
  QPushButton* sectionType_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QString lastTitle_;
  QString lastSynopsis_;
};

// The dialog over `context`'s window; a press outside counts as "Cancel".
QPointer<ModalLayer> showDocumentPropertiesDialog(
    QWidget* context, const binder::DocumentEntity& document, const ThemeData& theme,
    std::function<void(const DocumentPropertiesChanges&)> save,
    std::function<void(const std::string&, std::optional<std::string>)> sectionTypePicked);

}  // namespace tellwick::editor
