#pragma once

// The sections of a character's Links tab that reach beyond the edited copy:
// the stat block with its variant and unlink actions, the variants list and
// the linked idea boards. The stat block changes only the edited copy (it is
// written with the profile's Save); a variant and board links are written at
// once.

#include <QFrame>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/characters/domain/entities/character_entity.h"
#include "features/documents/domain/entities/block_fields.h"
#include "features/idea_boards/domain/entities/idea_board_entity.h"

class QLabel;
class QMenu;
class QVBoxLayout;

namespace tellwick {
class IconButton;
}
namespace tellwick::idea_boards {
class IdeaBoardRepository;
}

namespace tellwick::characters {

class CharacterRepository;
class RelationshipRepository;

using CharacterGetter = std::function<const CharacterEntity&()>;
using CharacterUpdate = std::function<void(const CharacterEntity&)>;

// What the stat-block dialog opens with: the project's characters, the
// system's stored name, every entry of the block as text in stored order and
// the character it starts linked to.
struct StatBlockDialogRequest {
  std::vector<CharacterEntity> characters;
  QString system;
  editor::BlockFields values;
  std::string initialLinkedCharacterId;
};

struct StatBlockDialogResult {
  Json statBlockData = Json::object();
  std::optional<std::string> linkedCharacterId;  // none: "create new" was chosen
  bool createNew = false;
};

// Opens the stat-block dialog; `done` gets none when it was dismissed.
using StatBlockDialog = std::function<void(QWidget* context, const StatBlockDialogRequest& request,
                                           std::function<void(std::optional<StatBlockDialogResult>)> done)>;

struct LinksTabServices {
  std::shared_ptr<CharacterRepository> characters;
  // The relationships the map draws; unset, the Relationships card keeps
  // every entry in the profile.
  std::shared_ptr<RelationshipRepository> relationships;
  std::shared_ptr<idea_boards::IdeaBoardRepository> boards;
  // Unset, the stat block has no edit button.
  StatBlockDialog statBlockDialog;
};

// A stored value as the writer reads it: a text as it is, null as "", any
// other value as compact JSON ("12", "true", "[1,2]").
QString valueText(const Json& value);
// "statBlockData" when it is a map; none otherwise.
std::optional<Json> statBlockDataOf(const Json& customFields);

// The cards of the tab: a rounded frame with a padded column.
QFrame* linksCard(const QString& objectName, const ThemeData& theme, QWidget* parent, QVBoxLayout** column);
// A title row with an optional leading icon; a trailing button goes into
// the returned row's layout by the caller.
QWidget* linksCardHeader(const QString& icon, const QString& title, const ThemeData& theme, QWidget* parent);
// The card look on a frame of its own (its object name is set).
void styleLinksCard(QFrame* card, const ThemeData& theme);
// Takes a container's children out at once and deletes them after the event
// that may come from one of them.
void clearLinksChildren(QWidget* widget);
// The italic hint of an empty card.
QLabel* linksEmptyText(const QString& text, const ThemeData& theme, QWidget* parent);

class StatBlockSection : public QFrame {
  Q_OBJECT

 public:
  StatBlockSection(CharacterGetter current, CharacterUpdate onUpdate, QString projectId, LinksTabServices services,
                   ThemeData theme, QWidget* parent = nullptr);

  // Drawn again from the current copy; hidden without a stat block.
  void refresh();
  void editStatBlock();
  void createVariant();
  void unlinkStatBlock();

  IconButton* editButton() const { return edit_; }
  QMenu* menu() const { return menu_; }
  // The system chip's text; empty without a known system.
  QString systemChip() const;
  // "Label: value" per listed entry, an ability-score entry as
  // "Label: item | item".
  QStringList rows() const;

 private:
  CharacterGetter current_;
  CharacterUpdate onUpdate_;
  QString projectId_;
  LinksTabServices services_;
  ThemeData theme_;
  QWidget* body_ = nullptr;
  IconButton* edit_ = nullptr;
  QMenu* menu_ = nullptr;
  QLabel* chip_ = nullptr;
};

class VariantsSection : public QFrame {
  Q_OBJECT

 public:
  VariantsSection(const CharacterEntity& character, std::shared_ptr<CharacterRepository> characters,
                  const ThemeData& theme, QWidget* parent = nullptr);

  // "Name" or "Name (Has stat block)" per variant, in the order read.
  QStringList rows() const;

 private:
  QStringList rows_;
};

class BoardsSection : public QFrame {
  Q_OBJECT

 public:
  BoardsSection(const CharacterEntity& character, QString projectId,
                std::shared_ptr<idea_boards::IdeaBoardRepository> boards, const ThemeData& theme,
                QWidget* parent = nullptr);

  void loadLinkedBoards();
  void attachBoard();
  void unlinkBoard(const std::string& boardId);

  const std::vector<idea_boards::IdeaBoardEntity>& linkedBoards() const { return linked_; }
  IconButton* addButton() const { return add_; }

 private:
  void showChips();

  std::string characterId_;
  std::string projectId_;
  std::shared_ptr<idea_boards::IdeaBoardRepository> boards_;
  ThemeData theme_;
  std::vector<idea_boards::IdeaBoardEntity> linked_;
  IconButton* add_ = nullptr;
  QLabel* empty_ = nullptr;
  QWidget* chips_ = nullptr;
};

}  // namespace tellwick::characters
