#pragma once

// The states of the story structure screen. A loaded state's change values
// (`lastChangedTemplateName`, `scaffoldedCount`) are present only in the
// state emitted right after a change, for its one message; every copy drops
// them unless it is given new ones.

#include <optional>
#include <string>
#include <variant>

namespace tellwick::plotting {

struct TemplateInitial {
  friend bool operator==(const TemplateInitial&, const TemplateInitial&) = default;
};

struct TemplateLoading {
  friend bool operator==(const TemplateLoading&, const TemplateLoading&) = default;
};

struct TemplateLoaded {
  std::string projectId;
  std::optional<std::string> storyTemplateId;  // the project's current template
  std::optional<std::string> lastChangedTemplateName;
  std::optional<int> scaffoldedCount;

  TemplateLoaded copyWith(std::optional<std::string> newTemplateId,
                          std::optional<std::string> changedTemplateName = std::nullopt,
                          std::optional<int> count = std::nullopt) const {
    return TemplateLoaded{projectId, std::move(newTemplateId), std::move(changedTemplateName), count};
  }
  friend bool operator==(const TemplateLoaded&, const TemplateLoaded&) = default;
};

struct TemplateError {
  std::string message;  // the fixed text followed by a reason fit for the writer
  friend bool operator==(const TemplateError&, const TemplateError&) = default;
};

using TemplateState = std::variant<TemplateInitial, TemplateLoading, TemplateLoaded, TemplateError>;

}  // namespace tellwick::plotting
