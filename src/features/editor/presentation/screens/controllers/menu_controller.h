#pragma once

// The menu's state: the side panels' open flags that its entries flip, as
// the panels' layout and the app bar read them, and the actions that have no
// part to carry them out.
// Contract: one flag per panel, all closed at first; `flip` and `setOpen`
// change only the named one. `applyTo` gives the layout every flag, the
// panels that follow the open document (cross-references, bookmarks, scene
// navigator, dialogue statistics) shown only while a document is open, their
// flags kept meanwhile. `absentActions` names every action whose part is
// not given, so it has no button, entry or pinned place. The bionic preview
// is off at first. `applyTo` gives the app bar the panels' flags, the
// preview's, and the facts the screen holds elsewhere, as they stand.

#include <QSet>
#include <QString>

#include <array>
#include <cstddef>
#include <span>
#include <utility>

#include "features/editor/presentation/panels/editor_panels_layout.h"

namespace tellwick::editor {

struct EditorAppBarInputs;

class MenuController {
 public:
  // An action's id and whether its part is given.
  using ActionPart = std::pair<const char*, bool>;

  bool isPanelOpen(EditorPanel panel) const { return panelFlags_[std::size_t(panel)]; }
  void setPanelOpen(EditorPanel panel, bool open) { panelFlags_[std::size_t(panel)] = open; }
  void flipPanel(EditorPanel panel) { setPanelOpen(panel, !isPanelOpen(panel)); }
  void applyTo(EditorPanelsInputs& inputs, bool documentOpen) const;
  static QSet<QString> absentActions(std::span<const ActionPart> parts);

  bool isBionicPreview() const { return bionicPreview_; }
  void setBionicPreview(bool on) { bionicPreview_ = on; }

  // What the app bar shows that other parts of the screen hold.
  struct AppBarFacts {
    bool splitView = false;
    bool aiConfigured = false;
    bool readThrough = false;
  };
  void applyTo(EditorAppBarInputs& inputs, const AppBarFacts& facts) const;

 private:
  std::array<bool, kEditorPanelCount> panelFlags_{};
  bool bionicPreview_ = false;
};

}  // namespace tellwick::editor
