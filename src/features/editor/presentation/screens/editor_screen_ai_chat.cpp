// The editor screen's side of the assistant's chat: its own chat holder,
// the chat panel beside the page or in the sheet, and what the chat hears of
// the open document (its history and context when it opens, its plain text
// 3 s after the last change) and of tools that changed the project.

#include <QPointer>

#include "core/widgets/modal_layer.h"
#include "features/ai/bloc/ai_budget_cubit.h"
#include "features/ai/bloc/ai_chat_bloc.h"
#include "features/ai/presentation/widgets/ai_chat_panel.h"
#include "features/binder/bloc/binder_bloc.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "platform/time/timer_source.h"

namespace tellwick::editor {

namespace {

// The side-panel slot's maker: a new panel over the screen's holder each time the slot is empty.
class AiChatSidePanelSource final : public EditorSidePanelSource {
 public:
  explicit AiChatSidePanelSource(EditorScreen* screen) : screen_(screen) {}
  QWidget* createPanel(QWidget* parent, const EditorSidePanelArgs& args) override {
    if (!screen_) return nullptr;
    QWidget* panel = screen_->aiChatPanelView(args.onClose);
    if (panel && parent) panel->setParent(parent);
    return panel;
  }

 private:
  QPointer<EditorScreen> screen_;
};

}  // namespace

template <class E>
void EditorScreen::sendToAiChat(E&& event) {
  if (aiChatBloc_ && !aiChatBloc_->isClosed()) ai::sendChatEvent(aiChatSend_, std::forward<E>(event));
}

void EditorScreen::initAiChat() {
  aiChatBloc_ = services_.createAiChatBloc ? services_.createAiChatBloc() : nullptr;
  if (!aiChatBloc_) return;
  aiChatSend_ = services_.aiChatEvents ? services_.aiChatEvents : ai::sendTo(*aiChatBloc_);
  aiTimers_ = services_.timers ? services_.timers : makeQtTimerSource();
  if (!services_.aiBudget) aiBudgetFallback_ = std::make_shared<ai::AiBudgetCubit>();
  if (!services_.neighbours.aiChat) services_.neighbours.aiChat = std::make_shared<AiChatSidePanelSource>(this);
  std::weak_ptr<const int> alive = alive_;
  aiChatBloc_->onToolsExecuted = [this, alive] {
    // The assistant may have added, renamed or moved documents.
    if (alive.expired() || !binderBloc_) return;
    binderBloc_->add(binder::LoadBinderEvent(projectId_.toStdString()));
  };
  if (documentId_) {
    sendToAiChat(ai::LoadChatHistory(projectId_.toStdString()));
    sendToAiChat(ai::LoadProjectContext(projectId_.toStdString(), documentId_->toStdString()));
  }
}

void EditorScreen::closeAiChat() {
  aiContextTimer_.reset();
  // The panels read the holder by reference; a sheet's panel lives in the window, outside the screen.
  for (QPointer<QWidget>& panel : aiChatPanels_) {
    if (!panel) continue;
    for (QWidget* up = panel->parentWidget(); up; up = up->parentWidget()) {
      if (auto* layer = qobject_cast<ModalLayer*>(up)) {
        layer->finish();
        break;
      }
    }
    delete panel;
  }
  aiChatPanels_.clear();
  if (!aiChatBloc_) return;
  aiChatBloc_->onToolsExecuted = nullptr;
  aiChatBloc_->close();
  if (aiBudgetFallback_) aiBudgetFallback_->close();
}

void EditorScreen::aiChatDocumentSwitched() {
  aiContextTimer_.reset();
  sendToAiChat(ai::LoadChatHistory(projectId_.toStdString()));
}

void EditorScreen::aiChatContentChanged() {
  if (!aiChatBloc_ || aiChatBloc_->isClosed()) return;
  // Each change starts the wait again; only the last one of a burst is read.
  aiContextTimer_ = aiTimers_->startSingleShot(kAiDocumentContextDelayMs, [this] {
    aiContextTimer_.reset();
    const editing::EditorLoaded* loaded = editorBloc_->loaded();
    MutableDocument* document = controller_.document();
    if (!loaded || !document) return;
    sendToAiChat(ai::UpdateDocumentContext(DocumentSerializer::documentToPlainText(*document).toStdString(),
                                               loaded->document.title));
  });
}

QWidget* EditorScreen::aiChatPanelView(std::function<void()> onClose) {
  if (!aiChatBloc_ || aiChatBloc_->isClosed()) return nullptr;
  StateHolder<ai::AiBudgetState>& budget =
      services_.aiBudget ? static_cast<StateHolder<ai::AiBudgetState>&>(*services_.aiBudget) : *aiBudgetFallback_;
  std::weak_ptr<const int> alive = alive_;
  ai::AiChatViewSources sources{*aiChatBloc_, aiChatSend_, budget,
                                [this, alive](std::function<void()> onClosed) {
                                  if (!alive.expired()) openAiSettings(std::move(onClosed));
                                },
                                aiTimers_};
  auto* panel = new ai::AiChatPanel(sources, services_.aiConfig, std::move(onClose));
  std::erase_if(aiChatPanels_, [](const QPointer<QWidget>& kept) { return kept.isNull(); });
  aiChatPanels_.emplace_back(panel);
  return panel;
}

void EditorScreen::releaseAiChatPanel() {
  // A closed chat lets go of its inputs and its waiting instructions edit; the next opening makes a new panel.
  if (!panels_) return;
  for (ai::AiChatPanel* panel : panels_->findChildren<ai::AiChatPanel*>()) {
    panel->hide();
    // Its own Close may be what closed it.
    panel->deleteLater();
  }
}

}  // namespace tellwick::editor
