#pragma once

// The editor actions a writer can pin to the editor toolbar, in the table's
// fixed order, with the layouts and project types each applies to; and the
// split view's two panes.

#include <QString>
#include <optional>
#include <set>
#include <vector>

#include "features/export/domain/entities/writing_layout_preset.h"
#include "features/documents/domain/project_type.h"

namespace tellwick::editing {

struct EditorActionMeta {
  QString id;
  QString label;
  QString icon;  // a Material icon name
  std::optional<QString> activeIcon;
  bool isToggle = false;
  QString category;
  std::set<exporting::WritingLayoutType> layouts;  // empty: every layout
  std::set<projects::ProjectType> projectTypes;    // empty: every project type
};

class EditorActionRegistry {
 public:
  // Every entry in table order.
  static const std::vector<EditorActionMeta>& all();
  // The five categories in the order the toolbar customisation lists them.
  static const std::vector<QString>& categories();
  // The pinned actions before the writer chooses any.
  static const std::vector<QString>& defaultPinned();
  // None for an id the table does not know.
  static const EditorActionMeta* find(const QString& id);
  // The entries that apply, in table order; without a project type the
  // project-type limits are not applied.
  static std::vector<EditorActionMeta> availableActions(std::optional<projects::ProjectType> projectType,
                                                        exporting::WritingLayoutType layout);
};

enum class ActivePane { primary, secondary };
QString toString(ActivePane pane);  // "ActivePane.<name>"

}  // namespace tellwick::editing
