/*
 * Connects the editor screen to the assistant's widgets without the editor naming their classes.
 * Two small adapters implement the editor's interfaces by forwarding to the chat panel and to the
 * two consistency check dialogs, and the factory functions at the end return them as interface
 * pointers. The adapters keep no state of their own.
 */
#include "features/ai/presentation/editor_ai_views.h"

#include "features/ai/presentation/widgets/ai_chat_panel.h"
#include "features/ai/presentation/widgets/consistency_check_loading_dialog.h"
#include "features/ai/presentation/widgets/consistency_results_dialog.h"
#include "features/editor/presentation/screens/ai_chat_panel_provider.h"
#include "features/editor/presentation/screens/editor_writing_checks.h"

namespace tellwick::ai {

namespace {

class EditorChatPanels final : public editor::AiChatPanelProvider {
 public:
  QWidget* createPanel(const AiChatViewSources& sources, std::shared_ptr<AiConfigRepository> config,
                       std::function<void()> onClose) override {
    // No parent is passed here, so the caller has to place the panel in its own layout.
    return new AiChatPanel(sources, std::move(config), std::move(onClose));
  }
};

class ConsistencyCheckDialogs final : public editor::ConsistencyCheckPresenter {
 public:
  // The returned layer is the caller's handle on the waiting dialog; `showFindings` is not given
  // it.
  ModalLayer* showRunning(QWidget* context, const ThemeData& theme) override {
    return showConsistencyCheckLoadingDialog(context, theme);
  }
  void showFindings(QWidget* context, const std::vector<ConsistencyFinding>& findings,
                    const ThemeData& theme) override {
    showConsistencyResultsDialog(context, findings, theme);
  }
};

}  // namespace

std::shared_ptr<editor::AiChatPanelProvider> makeEditorChatPanels() { return std::make_shared<EditorChatPanels>(); }

std::shared_ptr<editor::ConsistencyCheckPresenter> makeConsistencyCheckDialogs() {
  return std::make_shared<ConsistencyCheckDialogs>();
}

}  // namespace tellwick::ai
