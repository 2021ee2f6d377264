#pragma once

// One character's profile: an edited copy in five tabs (Overview,
// Personality, Arc, Links, Cross-References), saved with the app bar's
// button, deleted after a question. Leaving with unsaved edits asks first.
// A stored version that arrives while the profile is open is taken over
// silently without edits, or warned of with "Reload" when it was written
// after the form was filled. The screen never writes: the wrapper does.

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "core/router/page_leave_guard.h"
#include "core/theme/theme_data.h"
#include "core/widgets/sync_conflict_mixin.h"
#include "features/characters/domain/entities/character_entity.h"
#include "features/characters/presentation/widgets/character_avatar_picker.h"
#include "features/characters/presentation/widgets/character_link_sections.h"
#include "platform/stream/stream.h"

class QAbstractButton;
class QLabel;

namespace tellwick {
class IconButton;
class ProfileFrame;
namespace projects {
class ProjectRepository;
}
}  // namespace tellwick

namespace tellwick::characters {

class RelationshipRepository;

class CharacterRepository;

struct CharacterProfileCallbacks {
  // Writes the character; false when the write failed (the caller has told the writer).
  std::function<bool(const CharacterEntity&)> save;
  std::function<void()> remove;
  // Leaves the profile (pops its route).
  std::function<void()> close;
  std::function<void(QWidget* context)> showTutorial;
  std::function<void(const ConflictInfo&)> reportConflict;
  // The Cross-References tab's content; unset, the tab is disabled.
  std::function<QWidget*(const QString& characterId, QWidget* parent)> crossReferences;
  AvatarPicking avatars;
  // What the Links tab reaches: the characters, the boards, the stat-block dialog.
  LinksTabServices links;
};

class CharacterProfileScreen : public QWidget {
  Q_OBJECT

 public:
  CharacterProfileScreen(std::optional<CharacterEntity> stored, QString projectId, bool isTabletop,
                         CharacterProfileCallbacks callbacks, ThemeData theme, QWidget* parent = nullptr);
  ~CharacterProfileScreen() override;

  // A newer stored version (or none when the row went away).
  void setStoredCharacter(std::optional<CharacterEntity> stored);
  void setTabletop(bool isTabletop);

  const CharacterEntity& editingCharacter() const { return editing_; }
  bool hasUnsavedChanges() const { return unsaved_; }
  bool isNew() const { return !stored_.has_value(); }
  void updateCharacter(const CharacterEntity& character);
  void save();
  void confirmDelete();
  // Runs `proceed` at once without unsaved edits, else after "Discard".
  void requestLeave(std::function<void()> proceed);
  // How often the tab pages were built from a stored version.
  int tabBuildCount() const { return tabBuilds_; }

  ProfileFrame* tabs() const { return tabs_; }
  QLabel* titleLabel() const { return title_; }
  IconButton* backButton() const { return back_; }
  IconButton* helpButton() const { return help_; }
  IconButton* deleteButton() const { return delete_; }
  IconButton* saveButton() const { return save_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void acceptRemoteVersion();
  void rebuildTabs();
  void refreshAppBar();
  void applyBreakpoint();

  std::optional<CharacterEntity> stored_;
  QString projectId_;
  bool tabletop_ = false;
  CharacterProfileCallbacks callbacks_;
  ThemeData theme_;
  CharacterEntity editing_;
  // The stamp of the version the form was filled from or last saved.
  DateTime baseUpdatedAt_;
  bool unsaved_ = false;
  bool narrow_ = false;
  bool leaving_ = false;
  int tabBuilds_ = 0;
  std::unique_ptr<SyncConflictMixin> sync_;

  QLabel* title_ = nullptr;
  IconButton* back_ = nullptr;
  IconButton* help_ = nullptr;
  IconButton* delete_ = nullptr;
  IconButton* save_ = nullptr;
  ProfileFrame* tabs_ = nullptr;
};

struct CharacterProfileServices {
  std::shared_ptr<CharacterRepository> characters;
  std::shared_ptr<projects::ProjectRepository> projects;
  std::function<ThemeData()> theme;
  std::function<void(QWidget* context)> showTutorial;
  std::function<void(QWidget* context)> showTutorialIfNeeded;
  std::function<void()> close;
  // After a delete: forgets the character when the section remembers it.
  std::function<void(const QString& characterId)> forgetRemembered;
  std::function<void(const ConflictInfo&)> reportConflict;
  std::function<QWidget*(const QString& characterId, QWidget* parent)> crossReferences;
  AvatarPicking avatars;
  // The Links tab's idea-board links; unset, no board can be linked.
  std::shared_ptr<idea_boards::IdeaBoardRepository> boards;
  // The relationship map's records, listed and written by the Links tab.
  std::shared_ptr<RelationshipRepository> relationships;
  // Unset, the stat block has no edit button.
  StatBlockDialog statBlockDialog;
};

// Loads the character and the project's type, watches the stored row, and
// owns the writes: save (a missing row is created with its twin) and delete.
class CharacterProfileWrapper : public QWidget, public PageLeaveGuard {
  Q_OBJECT

 public:
  CharacterProfileWrapper(QString projectId, QString characterId, CharacterProfileServices services,
                          QWidget* parent = nullptr);
  ~CharacterProfileWrapper() override;

  bool isLoading() const { return loading_; }
  const std::optional<QString>& errorText() const { return errorText_; }
  bool isTabletop() const { return tabletop_; }
  // Null until loaded.
  CharacterProfileScreen* screen() const { return screen_; }
  QAbstractButton* retryButton() const { return retry_; }

  void loadCharacter();
  // Asks the profile first when it holds unsaved edits.
  void requestLeave(std::function<void()> proceed) override;
  bool saveCharacter(const CharacterEntity& character);
  void deleteCharacter();

 private:
  void loadProjectType();
  void showCurrent();
  void close();

  QString projectId_;
  QString characterId_;
  CharacterProfileServices services_;
  ThemeData theme_;
  bool loading_ = true;
  bool deleted_ = false;
  bool tabletop_ = false;
  std::optional<QString> errorText_;
  std::optional<CharacterEntity> character_;
  Subscription watch_;
  CharacterProfileScreen* screen_ = nullptr;
  QWidget* statusPage_ = nullptr;
  QAbstractButton* retry_ = nullptr;
};

}  // namespace tellwick::characters
