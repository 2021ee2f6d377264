#pragma once

// A format template decides what a new project is: its type, its writing
// layout and the starter binder tree made when starter content is on. The
// templates are fixed constants that live for the whole run.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/projects/data/templates/scaffold_node.h"
#include "features/projects/domain/writing_layout_type.h"
#include "features/documents/domain/project_type.h"

namespace tellwick::projects {

struct DocumentFormatTemplate {
  std::string id;  // stored in project metadata under "formatTemplateId"
  std::string name;
  std::string description;
  std::string icon;  // icon key of the template card
  ProjectType projectType = ProjectType::general;
  WritingLayoutType layoutType = WritingLayoutType::prose;
  std::vector<ScaffoldNode> nodes;  // top-level nodes in binder order; empty for "blank"

  friend bool operator==(const DocumentFormatTemplate&, const DocumentFormatTemplate&) = default;
};

// The nine general templates in card order.
const std::vector<DocumentFormatTemplate>& generalFormatTemplates();
// The five QoB module templates in drop-down order.
const std::vector<DocumentFormatTemplate>& tabletopFormatTemplates();

// The general list first, then the tabletop list; exact match. The result
// points into the constant lists. None for an unknown or absent id.
const DocumentFormatTemplate* findFormatTemplateById(std::string_view id);
const DocumentFormatTemplate* findFormatTemplateById(const std::optional<std::string>& id);

}  // namespace tellwick::projects
