#pragma once

// The assistant's views in the editor screen, behind the interfaces the editor
// names for them: the chat panel beside the page or in a sheet, and the
// consistency check's waiting and results dialogs. The composition root hands
// them to each editor screen it builds.

#include <memory>

namespace tellwick::editor {
class AiChatPanelProvider;
class ConsistencyCheckPresenter;
}  // namespace tellwick::editor

namespace tellwick::ai {

// Makes an `AiChatPanel` over the screen's chat.
std::shared_ptr<editor::AiChatPanelProvider> makeEditorChatPanels();
// `ConsistencyCheckLoadingDialog` while the check waits, `ConsistencyResultsDialog` with its findings.
std::shared_ptr<editor::ConsistencyCheckPresenter> makeConsistencyCheckDialogs();

}  // namespace tellwick::ai
