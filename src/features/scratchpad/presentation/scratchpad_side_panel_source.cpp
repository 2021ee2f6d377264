/*
 * Creates the editor side area's scratchpad panel from the editor's arguments, in the narrow form
 * with a 300 starting width.
 */
#include "features/scratchpad/presentation/scratchpad_side_panel_source.h"

namespace tellwick::scratchpad {

ScratchpadSidePanelSource::ScratchpadSidePanelSource(std::function<ScratchpadPanelServices(const QWidget*)> services)
    : services_(std::move(services)) {}

QWidget* ScratchpadSidePanelSource::createPanel(QWidget* parent, const editor::EditorSidePanelArgs& args) {
  ScratchpadPanelArgs panel;
  panel.projectId = args.projectId;
  panel.onClose = args.onClose;
  panel.onConvert = args.onScratchpadConvert;
  panel.initialWidth = 300;
  panel.fullScreen = false;
  panel.projectType = args.projectType;
  // Calling an empty std::function throws, so without a provider the panel gets
  // default-constructed services.
  return new ScratchpadPanel(std::move(panel), services_ ? services_(parent) : ScratchpadPanelServices{}, parent);
}

}  // namespace tellwick::scratchpad
