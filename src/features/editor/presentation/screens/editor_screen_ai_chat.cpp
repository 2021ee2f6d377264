// The editor screen's side of the assistant's chat: the controller's panel
// beside the page or in the sheet, the binder reloaded after the assistant's
// tools ran, and the open document's text when the chat asks for it.

#include <QPointer>

#include "features/ai/bloc/ai_chat_bloc.h"
#include "features/binder/bloc/binder_bloc.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/presentation/screens/controllers/ai_chat_controller.h"
#include "features/editor/presentation/screens/controllers/project_context_controller.h"
#include "features/editor/presentation/screens/controllers/menu_controller.h"
#include "features/editor/presentation/screens/controllers/panel_sheet_controller.h"
#include "features/editor/presentation/screens/editor_screen.h"

namespace tellwick::editor {

namespace {

// The side-panel slot's maker: a new panel over the screen's holder each time the slot is empty.
class AiChatSidePanelSource final : public EditorSidePanelSource {
 public:
  explicit AiChatSidePanelSource(EditorScreen* screen) : screen_(screen) {}
  QWidget* createPanel(QWidget* parent, const EditorSidePanelArgs& args) override {
    if (!screen_) return nullptr;
    QWidget* panel = screen_->aiChat().panelView(args.onClose);
    if (panel && parent) panel->setParent(parent);
    return panel;
  }

 private:
  QPointer<EditorScreen> screen_;
};

}  // namespace

void EditorScreen::initAiChat() {
  aiChat_ = std::make_unique<AiChatController>(AiChatController::Inputs{
      .createBloc = services_.createAiChatBloc,
      .panels = services_.aiChatPanels,
      .events = services_.aiChatEvents,
      .budget = services_.aiBudget,
      .config = services_.aiConfig,
      .timers = services_.timers,
      .projectId = projectId_.toStdString(),
      .toolsExecuted =
          [this] {
            if (binderBloc_) binderBloc_->add(binder::LoadBinderEvent(projectId_.toStdString()));
          },
      .openSettings = [this](std::function<void()> whenBack) { openAiSettings(std::move(whenBack)); },
      .documentText = [this]() -> std::optional<AiChatController::DocumentText> {
        const editing::EditorLoaded* loaded = editorBloc_->loaded();
        MutableDocument* document = controller_.document();
        if (!loaded || !document) return std::nullopt;
        return AiChatController::DocumentText{DocumentSerializer::documentToPlainText(*document).toStdString(),
                                              loaded->document.title};
      },
      .configured = [this] { return project_->isAiConfigured(); },
      .compact = [this] { return isCompactLayout(); },
      .panelShown = [this] { return menu_->isPanelOpen(EditorPanel::aiChat); },
      .setPanelShown = [this](bool shown) { menu_->setPanelOpen(EditorPanel::aiChat, shown); },
      .releasePanels = [this] { releaseAiChatPanel(); },
      .layoutChanged = [this] { refreshLayout(); },
      .beforeToggle =
          [this] {
            if (hooks_.collapseQuickInsertButton) hooks_.collapseQuickInsertButton();
          },
      .showSheet = [this](AiChatController::Inputs::SheetBuilder builder) { panelSheet_->showPanelSheet(builder); },
      .fallbackPanel = [this](std::function<void()> close) -> std::optional<QWidget*> {
        if (!hooks_.panelContent) return std::nullopt;
        return hooks_.panelContent(EditorPanel::aiChat, std::move(close));
      },
      .notConfigured = [this](std::function<void()> close) { return panelSheet_->buildAiNotConfiguredContent(std::move(close)); },
  });
  if (!aiChat_->available()) return;
  if (!services_.neighbours.aiChat) services_.neighbours.aiChat = std::make_shared<AiChatSidePanelSource>(this);
  aiChat_->start(documentId_);
}

void EditorScreen::releaseAiChatPanel() {
  // A closed chat lets go of its inputs and its waiting instructions edit; the next opening makes a new panel.
  if (aiChat_) aiChat_->releasePanelsIn(panels_);
}

}  // namespace tellwick::editor
