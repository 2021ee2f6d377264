#pragma once

// One compendium entry: its Name, its identity chips (entity id, kind,
// module) and the form of its kind, with Save, Delete and Help. A delivery
// of the stored entry replaces the values while nothing is edited; with
// edits they stay and a notice says the entry changed elsewhere.

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "features/ttrpg/domain/compendium_document_metadata.h"
#include "features/ttrpg/presentation/widgets/shared/entity_suggestion.h"
#include "platform/json/json.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tellwick {
class LoadingSpinner;
}

namespace tellwick::ttrpg {

struct CompendiumProfileDocument {
  std::string id;
  QString title;
  std::optional<Json> metadata;  // the decoded metadata object
};

struct CompendiumProfileScreenServices {
  // The saved title and metadata object; false when the write failed.
  std::function<bool(const QString& title, const Json& metadata)> onSave;
  // After a successful save: the entry's fields into its linked blocks.
  std::function<void(const Json& customFields)> syncLinkedBlocks;
  std::function<void()> onDelete;
  std::function<void()> onBack;
  std::function<void(QWidget* context)> showTutorial;
  std::function<void(QWidget* context)> showTutorialIfNeeded;
  // The delete question; tests replace it.
  std::function<bool(QWidget* context, const QString& title)> confirmDelete;
  // The project's characters, locations and entries; unset, every search is empty.
  EntitySearch searchEntities;
};

class CompendiumProfileScreen : public QWidget {
  Q_OBJECT

 public:
  CompendiumProfileScreen(CompendiumProfileDocument document, CompendiumProfileScreenServices services,
                          QWidget* parent = nullptr);

  // A later delivery of the stored entry.
  void setDocument(const CompendiumProfileDocument& document);
  void setQobSystem(bool qob);

  bool hasChanges() const { return hasChanges_; }
  bool isSaving() const { return saving_; }
  const Json& customFields() const { return customFields_; }
  QLabel* titleLabel() const { return title_; }
  QLineEdit* nameField() const { return name_; }
  QPushButton* saveButton() const { return save_; }
  QToolButton* deleteButton() const { return delete_; }
  QToolButton* backButton() const { return back_; }
  QStringList chipTexts() const;
  QLabel* changedElsewhereNotice() const { return notice_; }
  QWidget* form() const { return form_; }

  void onFieldChanged(const QString& key, const Json& value);
  // What the link fields of the forms search.
  void searchEntities(const QString& query, const QStringList& kinds, const EntitySearchAnswer& answer) const;
  void save();
  void requestDelete();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void takeDocument(const CompendiumProfileDocument& document);
  void rebuildChips();
  void rebuildForm();
  void refreshSave();

  CompendiumProfileDocument document_;
  CompendiumProfileScreenServices services_;
  CompendiumDocumentMetadata meta_{CompendiumDocumentType::item};
  Json customFields_ = Json::object();
  bool qob_ = false;
  bool hasChanges_ = false;
  bool saving_ = false;
  bool tutorialAsked_ = false;
  QLabel* title_ = nullptr;
  QToolButton* back_ = nullptr;
  QToolButton* delete_ = nullptr;
  QPushButton* save_ = nullptr;
  LoadingSpinner* spinner_ = nullptr;
  QLineEdit* name_ = nullptr;
  QWidget* chips_ = nullptr;
  QLabel* notice_ = nullptr;
  QVBoxLayout* body_ = nullptr;
  QWidget* form_ = nullptr;
};

// "Delete Entry?" with "Cancel" and "Delete"; true for Delete.
bool confirmCompendiumDelete(QWidget* context, const QString& title);

}  // namespace tellwick::ttrpg
