/*
 * Loads what the editor screen needs to know about its project from the injected repositories and
 * keeps the latest answers in members. The loaders do not call one another, and `loadProject` and
 * `loadEntities` leave the earlier values standing when a read fails. `loadProject` and
 * `checkAiConfigured` report through callbacks, while `loadEntities` and `loadDesignTheme` tell
 * nobody, so their caller has to pass the news on. `checkAiConfigured` is the one whose answer may
 * arrive after the call has returned.
 */
#include "features/editor/presentation/screens/controllers/project_context_controller.h"

#include <QFuture>

#include "features/characters/data/repositories/character_repository_impl.h"
#include "features/editor/data/repositories/editor_design_preferences.h"
#include "features/locations/data/repositories/location_repository.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/workspace/data/repositories/design_theme_repository.h"
#include "platform/json/json.h"
#include "platform/state/continue_in.h"

namespace tellwick::editor {

ProjectContextController::ProjectContextController(Inputs inputs) : inputs_(std::move(inputs)) {}

ProjectContextController::~ProjectContextController() = default;

void ProjectContextController::loadProject() {
  if (!inputs_.projects) return;
  auto project = inputs_.projects->getProjectById(inputs_.projectId.toStdString());
  // A failed read and a missing project both return before any member is written.
  if (!project.ok() || !project.value()) return;
  const projects::ProjectEntity& entity = *project.value();
  std::optional<quick_insert::StatBlockSystem> system;
  std::optional<QString> font;
  // The first value of the wrong kind ends the reading; what came before it stays.
  if (entity.metadata && entity.metadata->is_object()) {
    const Json& metadata = *entity.metadata;
    // With a number under "ttrpgSystem" the font is not read, even if "fontFamily" holds a string.
    // A missing "ttrpgSystem" leaves `readable` true, so the font is still read.
    bool readable = true;
    if (const Json* value = jsonFind(metadata, "ttrpgSystem")) {
      readable = value->is_string();
      if (value->is_string()) system = quick_insert::systemFromName(QString::fromStdString(value->get<std::string>()));
    }
    if (readable) {
      if (const Json* value = jsonFind(metadata, "fontFamily"); value && value->is_string()) {
        font = QString::fromStdString(value->get<std::string>());
      }
    }
  }
  type_ = entity.projectType;
  title_ = QString::fromStdString(entity.title);
  statBlockSystem_ = system;
  // Compared before the old value is overwritten. Both sides are optional, so a font that was
  // removed counts as a change, and none before and none now does not.
  const bool fontChanged = font != fontFamily_;
  fontFamily_ = font;
  // Called last, so the receiver finds the type, title, system and font already updated.
  if (inputs_.projectLoaded) inputs_.projectLoaded(fontChanged);
}

// Both reads must succeed before either member changes, so characters from a new read are never
// paired with locations from an old one.
void ProjectContextController::loadEntities() {
  if (!inputs_.database) return;
  const std::string projectId = inputs_.projectId.toStdString();
  auto people = characters::CharacterRepositoryImpl(*inputs_.database).getCharacters(projectId);
  if (!people.ok()) return;
  auto places = locations::LocationRepositoryImpl(*inputs_.database).getLocations(projectId);
  if (!places.ok()) return;
  // A new list replaces the shared pointer instead of editing the old list, so code still holding
  // the earlier pointer keeps reading unchanged data.
  characters_ = std::make_shared<const std::vector<characters::CharacterEntity>>(std::move(people.value()));
  locations_ = std::make_shared<const std::vector<locations::LocationEntity>>(std::move(places.value()));
}

// Reads the database afresh and leaves `characters_` and `locations_` alone. The first list holds
// character names, the second location names. A failed read gives no value, which differs from a
// project without either, where both lists are empty.
std::optional<std::pair<QStringList, QStringList>> ProjectContextController::smartTypeNames() const {
  if (!inputs_.database) return std::nullopt;
  const std::string projectId = inputs_.projectId.toStdString();
  auto people = characters::CharacterRepositoryImpl(*inputs_.database).getCharacters(projectId);
  auto places = locations::LocationRepositoryImpl(*inputs_.database).getLocations(projectId);
  if (!people.ok() || !places.ok()) return std::nullopt;
  std::pair<QStringList, QStringList> names;
  for (const auto& c : people.value()) names.first << QString::fromStdString(c.name);
  for (const auto& l : places.value()) names.second << QString::fromStdString(l.name);
  return names;
}

void ProjectContextController::checkAiConfigured() {
  std::weak_ptr<const int> alive = alive_;
  auto apply = [this, alive](bool configured) {
    // An answer equal to the current one stops here, so `aiConfiguredChanged` fires only on a real
    // change: false followed by false is silent.
    if (alive.expired() || configured == aiConfigured_) return;
    aiConfigured_ = configured;
    if (inputs_.aiConfiguredChanged) inputs_.aiConfiguredChanged();
  };
  if (!inputs_.isAiConfigured) return apply(false);
  // An answer at hand applies at once; the key store's comes later, dropped if the owner is gone.
  continueIn(inputs_.owner, inputs_.isAiConfigured(), [apply](QFuture<bool> answer) {
    // A cancelled answer or one without a result counts as not configured. Both tests come before
    // `result()`, which needs a result to return.
    apply(!answer.isCanceled() && answer.resultCount() > 0 && answer.result());
  });
}

// The theme stays null when the preview is off, a repository is missing or no theme is active. The
// flag is derived from the pointer, so here the two cannot disagree.
void ProjectContextController::loadDesignTheme() {
  std::shared_ptr<const workspace::DesignTheme> theme;
  if (inputs_.designPreferences && inputs_.designPreferences->isDesignPreviewEnabled(inputs_.projectId) &&
      inputs_.designThemes) {
    if (auto active = inputs_.designThemes->getActiveTheme(inputs_.projectId.toStdString())) {
      theme = std::make_shared<const workspace::DesignTheme>(std::move(*active));
    }
  }
  designTheme_ = theme;
  designPreviewEnabled_ = bool(theme);
}

// The answer says whether the switch took effect, not whether the preview is now on: turning it
// off also gives true, and only turning it on without an active theme gives false.
bool ProjectContextController::toggleDesignPreview() {
  const bool on = !designPreviewEnabled_;
  const std::shared_ptr<editing::EditorDesignPreferences>& preferences = inputs_.designPreferences;
  if (preferences) (void)preferences->setDesignPreviewEnabled(inputs_.projectId, on);
  if (!on) {
    designTheme_.reset();
    designPreviewEnabled_ = false;
    return true;
  }
  std::optional<workspace::DesignTheme> active;
  if (inputs_.designThemes) active = inputs_.designThemes->getActiveTheme(inputs_.projectId.toStdString());
  if (!active) {
    // Takes back the "on" stored above, so that a later `loadDesignTheme` does not read a preview
    // the writer never got. The members need no undoing, as they are set only once a theme is
    // found.
    if (preferences) (void)preferences->setDesignPreviewEnabled(inputs_.projectId, false);
    if (inputs_.notice) inputs_.notice(QStringLiteral("Visit the Design tab to set up a theme first"));
    return false;
  }
  designTheme_ = std::make_shared<const workspace::DesignTheme>(std::move(*active));
  designPreviewEnabled_ = true;
  return true;
}

}  // namespace tellwick::editor
