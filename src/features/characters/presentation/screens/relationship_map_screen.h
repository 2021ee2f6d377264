#pragma once

// The character hub's map view: the cast on a circle with the relationships
// as coloured lines (RelationshipGraph), an app bar ("Back to list", the type
// filter, "Add relationship", "Keyboard Shortcuts", "Help"), the filter chips,
// the role legend, the add and edit dialog, and a character's relationships
// sheet. The map keeps its own copy of the relationships and changes it only
// after the hub reports that its write succeeded; the hub says why one failed.

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/characters/domain/entities/character_entity.h"
#include "features/characters/domain/entities/relationship_entity.h"
#include "core/widgets/home_dialog.h"

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;

namespace tellwick {
class ChoiceChip;
class IconButton;
class ModalLayer;
class SwitchRow;
}  // namespace tellwick

namespace tellwick::characters {

class AvatarImages;
class RelationshipGraph;

struct RelationshipMapCallbacks {
  // Each stores the change and answers whether it was stored.
  std::function<bool(const RelationshipEntity&)> created;
  std::function<bool(const RelationshipEntity&)> updated;
  std::function<bool(const std::string& relationshipId)> deleted;
  std::function<void()> back;
  std::function<void(QWidget* context)> showTutorial;
  std::function<void(QWidget* context)> showTutorialIfNeeded;
};

// "Add Relationship" or "Edit Relationship": From, To, type, custom label,
// description, "Bidirectional" and the strength from 1 to 5.
class RelationshipDialog : public projects::HomeDialog {
  Q_OBJECT

 public:
  RelationshipDialog(QString projectId, std::vector<CharacterEntity> characters,
                     std::optional<std::string> preselectedId, std::optional<RelationshipEntity> existing,
                     std::function<void(const RelationshipEntity&)> onSave, const ThemeData& theme,
                     QWidget* parent = nullptr);

  bool canSave() const;
  void save();
  void chooseSource(const std::string& id);
  void chooseTarget(const std::string& id);
  void chooseType(RelationshipType type);

  const std::optional<std::string>& sourceId() const { return sourceId_; }
  const std::optional<std::string>& targetId() const { return targetId_; }
  RelationshipType type() const { return type_; }
  std::int64_t strength() const { return strength_; }

  QComboBox* fromField() const { return from_; }
  QComboBox* toField() const { return to_; }
  QComboBox* typeField() const { return typeBox_; }
  QLineEdit* customLabelField() const { return customLabel_; }
  QPlainTextEdit* descriptionField() const { return description_; }
  SwitchRow* bidirectionalRow() const { return bidirectional_; }
  QSlider* strengthSlider() const { return slider_; }
  QPushButton* saveButton() const { return saveButton_; }

 private:
  bool knows(const std::optional<std::string>& id) const;
  void fillCharacterBox(QComboBox* box, const std::optional<std::string>& chosen, const std::optional<std::string>& left);
  void refresh();

  QString projectId_;
  std::vector<CharacterEntity> characters_;
  std::optional<RelationshipEntity> existing_;
  std::function<void(const RelationshipEntity&)> onSave_;
  std::optional<std::string> sourceId_;
  std::optional<std::string> targetId_;
  RelationshipType type_ = RelationshipType::neutral;
  bool isBidirectional_ = true;
  std::int64_t strength_ = 3;

  QComboBox* from_ = nullptr;
  QComboBox* to_ = nullptr;
  QComboBox* typeBox_ = nullptr;
  QWidget* customRow_ = nullptr;
  QLineEdit* customLabel_ = nullptr;
  QPlainTextEdit* description_ = nullptr;
  SwitchRow* bidirectional_ = nullptr;
  QLabel* strengthLabel_ = nullptr;
  QSlider* slider_ = nullptr;
  QPushButton* saveButton_ = nullptr;
};

// A character's relationships: a heading with "Add", then one row per
// relationship naming the other side ("Unknown" on a grey "?" when it is
// gone) with its label, an edit and a delete button; "No relationships" when
// there are none.
class CharacterRelationshipsSheet : public QWidget {
  Q_OBJECT

 public:
  CharacterRelationshipsSheet(const CharacterEntity& character, const std::vector<RelationshipEntity>& relationships,
                              const std::vector<CharacterEntity>& allCharacters, std::shared_ptr<AvatarImages> avatars,
                              const ThemeData& theme, QWidget* parent = nullptr);

  // Per row: the other side's name and the relationship's label.
  const std::vector<std::pair<QString, QString>>& rows() const { return rows_; }
  QPushButton* addButton() const { return add_; }
  QAbstractButton* editButton(int row) const { return edits_.at(static_cast<std::size_t>(row)); }
  QAbstractButton* deleteButton(int row) const { return deletes_.at(static_cast<std::size_t>(row)); }

 signals:
  void addRequested();
  void editRequested(const QString& relationshipId);
  void deleteRequested(const QString& relationshipId);

 private:
  std::vector<std::pair<QString, QString>> rows_;
  QPushButton* add_ = nullptr;
  std::vector<QAbstractButton*> edits_;
  std::vector<QAbstractButton*> deletes_;
};

class RelationshipMapScreen : public QWidget {
  Q_OBJECT

 public:
  RelationshipMapScreen(QString projectId, std::vector<CharacterEntity> characters,
                        std::vector<RelationshipEntity> relationships, RelationshipMapCallbacks callbacks,
                        const ThemeData& theme, std::shared_ptr<AvatarImages> avatars, QWidget* parent = nullptr);
  ~RelationshipMapScreen() override;

  const std::vector<RelationshipEntity>& relationships() const { return relationships_; }
  const std::set<RelationshipType>& selectedTypes() const { return selectedTypes_; }
  // The hub's characters changed (a watch, a delete elsewhere).
  void setCharacters(std::vector<CharacterEntity> characters);

  // The views, for tests.
  RelationshipGraph* graph() const { return graph_; }
  IconButton* backButton() const { return back_; }
  IconButton* filterButton() const { return filterToggle_; }
  IconButton* addButton() const { return add_; }
  IconButton* shortcutsButton() const { return shortcuts_; }
  IconButton* helpButton() const { return help_; }
  QWidget* filterPanel() const { return filterPanel_; }
  ChoiceChip* typeChip(RelationshipType type) const;
  QWidget* emptyState() const { return emptyState_; }
  QStringList legendLabels() const;
  RelationshipDialog* openDialog() const { return dialog_; }
  CharacterRelationshipsSheet* openSheet() const;

  void onCharacterTap(const std::string& characterId);
  void deleteRelationship(const std::string& relationshipId);
  void showEditRelationshipDialog(const RelationshipEntity& relationship);
  void showAddRelationshipDialog(std::optional<std::string> preselectedCharacterId = std::nullopt);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* buildAppBar();
  QWidget* buildFilterPanel();
  QWidget* buildLegend();
  QWidget* buildEmptyState();
  void closeSheet();
  void openDialogNow();
  void syncGraph();

  QString projectId_;
  std::vector<CharacterEntity> characters_;
  std::vector<RelationshipEntity> relationships_;
  RelationshipMapCallbacks callbacks_;
  ThemeData theme_;
  std::shared_ptr<AvatarImages> avatars_;
  std::set<RelationshipType> selectedTypes_;
  bool tutorialTried_ = false;

  IconButton* back_ = nullptr;
  IconButton* filterToggle_ = nullptr;
  IconButton* add_ = nullptr;
  IconButton* shortcuts_ = nullptr;
  IconButton* help_ = nullptr;
  QWidget* filterPanel_ = nullptr;
  std::map<RelationshipType, ChoiceChip*> chips_;
  RelationshipGraph* graph_ = nullptr;
  QWidget* emptyState_ = nullptr;
  std::vector<QLabel*> legend_;
  QPointer<RelationshipDialog> dialog_;
  QPointer<ModalLayer> sheetLayer_;
};

}  // namespace tellwick::characters
