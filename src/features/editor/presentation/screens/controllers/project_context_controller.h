#pragma once

// What the editor screen knows of its project beside the open document: its
// type, title, game system and font, its characters and locations, whether
// the assistant can be used, and the design theme while the design preview is
// on.
// Contract: `loadProject` reads the project (without a repository or a
// project nothing changes) and runs `projectLoaded`, saying whether the
// project's font changed. `loadEntities` keeps the characters and locations
// only when both were read. `checkAiConfigured` asks `isAiConfigured` (unset:
// not configured) and runs `aiConfiguredChanged` on each change of the
// answer; a late answer is dropped once the owner went. The design preview
// follows the project's stored choice; `toggleDesignPreview` turns it off, or
// on with the project's active theme, and answers whether it changed; without
// a theme it stays off, the choice is stored off, and `notice` tells "Visit
// the Design tab to set up a theme first".

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "features/documents/domain/project_type.h"
#include "features/quick_insert/domain/entities/stat_block_template.h"

template <class T>
class QFuture;
class QObject;

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::projects {
class ProjectRepository;
}

namespace tellwick::editing {
class EditorDesignPreferences;
}

namespace tellwick::workspace {
class DesignThemeRepository;
struct DesignTheme;
}  // namespace tellwick::workspace

namespace tellwick::characters {
struct CharacterEntity;
}

namespace tellwick::locations {
struct LocationEntity;
}

namespace tellwick::editor {

class ProjectContextController {
 public:
  struct Inputs {
    QString projectId;
    std::shared_ptr<projects::ProjectRepository> projects;
    database::AppDatabase* database = nullptr;
    std::shared_ptr<editing::EditorDesignPreferences> designPreferences;
    std::shared_ptr<workspace::DesignThemeRepository> designThemes;
    std::function<QFuture<bool>()> isAiConfigured;
    QObject* owner = nullptr;
    std::function<void(bool fontChanged)> projectLoaded;
    std::function<void()> aiConfiguredChanged;
    std::function<void(const QString& text)> notice;
  };

  explicit ProjectContextController(Inputs inputs);
  ~ProjectContextController();
  ProjectContextController(const ProjectContextController&) = delete;
  ProjectContextController& operator=(const ProjectContextController&) = delete;

  void loadProject();
  void loadEntities();
  // The characters' and locations' names for smart type; none when either could not be read.
  std::optional<std::pair<QStringList, QStringList>> smartTypeNames() const;
  void checkAiConfigured();
  void loadDesignTheme();
  bool toggleDesignPreview();
  // The writer picked another project font.
  void setFontFamily(std::optional<QString> family) { fontFamily_ = std::move(family); }

  std::optional<projects::ProjectType> type() const { return type_; }
  const std::optional<QString>& title() const { return title_; }
  std::optional<quick_insert::StatBlockSystem> statBlockSystem() const { return statBlockSystem_; }
  const std::optional<QString>& fontFamily() const { return fontFamily_; }
  const std::shared_ptr<const std::vector<characters::CharacterEntity>>& characters() const { return characters_; }
  const std::shared_ptr<const std::vector<locations::LocationEntity>>& locations() const { return locations_; }
  bool isAiConfigured() const { return aiConfigured_; }
  bool isDesignPreviewEnabled() const { return designPreviewEnabled_; }
  const std::shared_ptr<const workspace::DesignTheme>& designTheme() const { return designTheme_; }
  // The design the views show: the theme while the preview is on, else none.
  const workspace::DesignTheme* shownDesign() const { return designPreviewEnabled_ ? designTheme_.get() : nullptr; }

 private:
  Inputs inputs_;
  std::optional<projects::ProjectType> type_;
  std::optional<QString> title_;
  std::optional<quick_insert::StatBlockSystem> statBlockSystem_;
  std::optional<QString> fontFamily_;
  std::shared_ptr<const std::vector<characters::CharacterEntity>> characters_;
  std::shared_ptr<const std::vector<locations::LocationEntity>> locations_;
  bool aiConfigured_ = false;
  bool designPreviewEnabled_ = false;
  std::shared_ptr<const workspace::DesignTheme> designTheme_;
  std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

}  // namespace tellwick::editor
