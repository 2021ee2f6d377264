#pragma once

// The scratchpad in the editor's side area: the panel for the editor's
// project, closed by its own button, converting through the editor's binder.

#include <QWidget>
#include <functional>
#include <memory>

#include "features/editor/presentation/panels/editor_neighbours.h"
#include "features/scratchpad/presentation/widgets/scratchpad_panel.h"

namespace tellwick::scratchpad {

class ScratchpadSidePanelSource : public editor::EditorSidePanelSource {
 public:
  // `services` is asked for each new panel, given the panel's parent.
  explicit ScratchpadSidePanelSource(std::function<ScratchpadPanelServices(const QWidget* host)> services);

  QWidget* createPanel(QWidget* parent, const editor::EditorSidePanelArgs& args) override;

 private:
  std::function<ScratchpadPanelServices(const QWidget* host)> services_;
};

}  // namespace tellwick::scratchpad
