/*
 * Follows one project's story template id and applies the changes the writer makes to it. A load
 * starts the watch, reads the current id and emits TemplateLoaded; later watch deliveries return
 * as events instead of changing the state directly. Updates and changes are acted on only in the
 * loaded state, so after an error a new load is needed first.
 */
#include "features/plotting/bloc/template_bloc.h"

#include <QString>

#include <utility>

#include "core/errors/error_sanitizer.h"
#include "features/plotting/domain/templates/templates.h"
#include "features/plotting/data/services/story_structure_services.h"
#include "platform/log/debug_log.h"

namespace tellwick::plotting {

namespace {

void logTemplates(const std::string& line) {
  logDebug(QStringLiteral("TemplateBloc"), QString::fromStdString(line));
}

// Only the error's own words, never a record's values (see DatabaseError::logText).
std::string templateFailureLogText(const StoryScaffoldError& error) {
  return error.databaseError ? error.databaseError->logText() : error.message;
}

}  // namespace

TemplateBloc::TemplateBloc(std::shared_ptr<ProjectStoryTemplates> projects, std::shared_ptr<StoryBeatScaffolder> scaffold,
                           ErrorReason reason)
    : Bloc(TemplateInitial{}), projects_(std::move(projects)), scaffold_(std::move(scaffold)), reason_(std::move(reason)) {
  on<LoadAppliedTemplatesEvent>([this](const LoadAppliedTemplatesEvent& e, Emit& emitter) { onLoad(e, emitter); });
  on<TemplateUpdatedEvent>([this](const TemplateUpdatedEvent& e, Emit& emitter) { onUpdated(e, emitter); });
  on<ChangeStoryTemplateEvent>([this](const ChangeStoryTemplateEvent& e, Emit& emitter) { onChange(e, emitter); });
}

// Closing has to happen here, since a base class destructor could no longer reach this class's
// onClose, and watch_ would already be gone.
TemplateBloc::~TemplateBloc() { close(); }

void TemplateBloc::onClose() { watch_.cancel(); }

// The full error text goes to the log only; the writer sees the fixed text plus the chosen reason.
// The fixed texts end in a colon and a space because the reason is appended directly.
std::string TemplateBloc::failureText(const char* fixed, const std::string& errorText) const {
  logTemplates(std::string(fixed) + errorText);
  const std::string reason = reason_ ? reason_(errorText) : std::string(kGeneralErrorText);
  return std::string(fixed) + reason;
}

void TemplateBloc::onLoad(const LoadAppliedTemplatesEvent& e, Emit& emitter) {
  emitter(TemplateLoading{});
  watch_.cancel();
  const std::string projectId = e.projectId;
  // Listening starts before the read, so a change between the two is still reported. The listener
  // only adds an event, which waits until this load is done and the state can take it.
  watch_ = projects_->watchStoryTemplateId(projectId).listen([this, projectId](const std::optional<std::string>& id) {
    if (isClosed()) return;
    add(TemplateUpdatedEvent(projectId, id));
  });
  auto current = projects_->getStoryTemplateId(projectId);
  if (!current) {
    emitter(TemplateError{failureText("Failed to load story template: ", current.error().logText())});
    return;
  }
  emitter(TemplateLoaded{projectId, current.value(), std::nullopt, std::nullopt});
}

void TemplateBloc::onUpdated(const TemplateUpdatedEvent& e, Emit& emitter) {
  const auto* loaded = std::get_if<TemplateLoaded>(&state());
  // An event queued for a project that has since been replaced is dropped here.
  if (!loaded || loaded->projectId != e.projectId) return;
  emitter(loaded->copyWith(e.storyTemplateId));
}

void TemplateBloc::onChange(const ChangeStoryTemplateEvent& e, Emit& emitter) {
  const auto* current = std::get_if<TemplateLoaded>(&state());
  if (!current) return;
  // A copy, so the final state does not depend on a pointer into the current state across the
  // calls below.
  const TemplateLoaded noted = *current;
  constexpr const char* kFailed = "Failed to change story template: ";

  // Stays empty when the structure is removed or the id matches no known template; nothing is
  // scaffolded then, and the id is stored as given.
  std::optional<int> count;
  if (e.storyTemplateId) {
    if (const StoryTemplate* story = findTemplateById(*e.storyTemplateId)) {
      // Scaffolding first: an apply that fails stores nothing, and the next
      // one fills in what this one left out.
      auto scaffolded = scaffold_->scaffoldBeats(e.projectId, *story);
      if (!scaffolded) {
        emitter(TemplateError{failureText(kFailed, templateFailureLogText(scaffolded.error()))});
        return;
      }
      count = scaffolded.value();
    }
  }
  if (auto stored = projects_->setStoryTemplate(e.projectId, e.storyTemplateId); !stored) {
    emitter(TemplateError{failureText(kFailed, stored.error().logText())});
    return;
  }
  emitter(noted.copyWith(e.storyTemplateId, e.templateName, count));
}

}  // namespace tellwick::plotting
