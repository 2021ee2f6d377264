#pragma once

// The menu's state: the side panels' open flags that its entries flip, as
// the panels' layout and the app bar read them, and the actions that have no
// part to carry them out.
// Contract: one flag per panel, all closed at first; `flip` and `setOpen`
// change only the named one. `applyTo` gives the layout every flag, the
// panels that follow the open document (cross-references, bookmarks, scene
// navigator, dialogue statistics) shown only while a document is open, their
// flags kept meanwhile. `absentActions` names every action whose part is
// not given, so it has no button, entry or pinned place.

#include <QSet>
#include <QString>

#include <array>
#include <cstddef>
#include <span>
#include <utility>

#include "features/editor/presentation/panels/editor_panels_layout.h"

namespace tellwick::editor {

class MenuController {
 public:
  // An action's id and whether its part is given.
  using ActionPart = std::pair<const char*, bool>;

  bool isPanelOpen(EditorPanel panel) const { return panelFlags_[std::size_t(panel)]; }
  void setPanelOpen(EditorPanel panel, bool open) { panelFlags_[std::size_t(panel)] = open; }
  void flipPanel(EditorPanel panel) { setPanelOpen(panel, !isPanelOpen(panel)); }
  void applyTo(EditorPanelsInputs& inputs, bool documentOpen) const;
  static QSet<QString> absentActions(std::span<const ActionPart> parts);

 private:
  std::array<bool, kEditorPanelCount> panelFlags_{};
};

}  // namespace tellwick::editor
