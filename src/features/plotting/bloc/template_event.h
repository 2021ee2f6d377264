#pragma once

// The events of the story structure screen's state holder. Each compares by
// value with an event of its own type.

#include <optional>
#include <string>

namespace tellwick::plotting {

struct TemplateEvent {
  virtual ~TemplateEvent() = default;
};

struct LoadAppliedTemplatesEvent final : TemplateEvent {
  explicit LoadAppliedTemplatesEvent(std::string projectId) : projectId(std::move(projectId)) {}
  std::string projectId;
  bool operator==(const LoadAppliedTemplatesEvent&) const = default;
};

struct ChangeStoryTemplateEvent final : TemplateEvent {
  ChangeStoryTemplateEvent(std::string projectId, std::optional<std::string> storyTemplateId, std::string templateName)
      : projectId(std::move(projectId)),
        storyTemplateId(std::move(storyTemplateId)),
        templateName(std::move(templateName)) {}
  std::string projectId;
  std::optional<std::string> storyTemplateId;  // none removes the structure
  std::string templateName;                    // of the template applied or removed
  bool operator==(const ChangeStoryTemplateEvent&) const = default;
};

// Sent only by the state holder itself, from the project's watch.
struct TemplateUpdatedEvent final : TemplateEvent {
  TemplateUpdatedEvent(std::string projectId, std::optional<std::string> storyTemplateId)
      : projectId(std::move(projectId)), storyTemplateId(std::move(storyTemplateId)) {}
  std::string projectId;
  std::optional<std::string> storyTemplateId;
  bool operator==(const TemplateUpdatedEvent&) const = default;
};

}  // namespace tellwick::plotting
