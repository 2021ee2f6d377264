/*
 * Ties the editor screen to one chat holder: it passes on document events, makes panels over the
 * holder and takes both down. Whether there is a holder is settled in the constructor, and the
 * event methods and panelView do nothing without one. Callbacks handed outside carry a weak
 * reference to alive_, so they fall silent once the controller is gone.
 */
#include "features/editor/presentation/screens/controllers/ai_chat_controller.h"

#include "core/widgets/modal_layer.h"
#include "features/ai/bloc/ai_budget_cubit.h"
#include "features/ai/bloc/ai_chat_bloc.h"
#include "features/ai/bloc/ai_chat_view_sources.h"
#include "features/editor/presentation/screens/ai_chat_panel_provider.h"
#include "platform/time/timer_source.h"

namespace tellwick::editor {

AiChatController::AiChatController(Inputs inputs) : inputs_(std::move(inputs)) {
  bloc_ = inputs_.createBloc && inputs_.panels ? inputs_.createBloc() : nullptr;
  // Returning here leaves the timers and the fallback budget unset, so later methods must check
  // bloc_ before using them.
  if (!bloc_) return;
  send_ = inputs_.events ? inputs_.events : ai::sendTo(*bloc_);
  if (!inputs_.timers) inputs_.timers = makeQtTimerSource();
  if (!inputs_.budget) budgetFallback_ = std::make_shared<ai::AiBudgetCubit>();
  std::weak_ptr<const int> alive = alive_;
  bloc_->onToolsExecuted = [this, alive] {
    if (!alive.expired() && inputs_.toolsExecuted) inputs_.toolsExecuted();
  };
}

AiChatController::~AiChatController() { close(); }

template <class E>
void AiChatController::send(E&& event) {
  if (bloc_ && !bloc_->isClosed()) ai::sendChatEvent(send_, std::forward<E>(event));
}

void AiChatController::start(const std::optional<QString>& documentId) {
  if (!documentId) return;
  send(ai::LoadChatHistory(inputs_.projectId));
  send(ai::LoadProjectContext(inputs_.projectId, documentId->toStdString()));
}

void AiChatController::documentSwitched() {
  // A read still waiting was started by changes made before the switch, so it is dropped.
  contextTimer_.reset();
  send(ai::LoadChatHistory(inputs_.projectId));
}

// Changes at 0, 1000 and 2000 ms lead to one read at 5000 ms. The text is fetched when the timer
// fires, so it is the state at that moment.
void AiChatController::contentChanged() {
  if (!bloc_ || bloc_->isClosed()) return;
  // Each change starts the wait again; only the last one of a burst is read.
  contextTimer_ = inputs_.timers->startSingleShot(kAiDocumentContextDelayMs, [this] {
    contextTimer_.reset();
    const std::optional<DocumentText> document = inputs_.documentText ? inputs_.documentText() : std::nullopt;
    if (!document) return;
    send(ai::UpdateDocumentContext(document->text, document->title));
  });
}

QWidget* AiChatController::panelView(std::function<void()> onClose) {
  if (!bloc_ || bloc_->isClosed()) return nullptr;
  StateHolder<ai::AiBudgetState>& budget =
      inputs_.budget ? static_cast<StateHolder<ai::AiBudgetState>&>(*inputs_.budget) : *budgetFallback_;
  std::weak_ptr<const int> alive = alive_;
  ai::AiChatViewSources sources{*bloc_, send_, budget,
                                [this, alive](std::function<void()> onClosed) {
                                  if (!alive.expired() && inputs_.openSettings) inputs_.openSettings(std::move(onClosed));
                                },
                                inputs_.timers};
  QWidget* panel = inputs_.panels->createPanel(sources, inputs_.config, std::move(onClose));
  if (!panel) return nullptr;
  // Deleted panels leave null pointers behind; clearing them here keeps the list from growing with
  // each opening.
  std::erase_if(panels_, [](const QPointer<QWidget>& kept) { return kept.isNull(); });
  panels_.emplace_back(panel);
  return panel;
}

void AiChatController::releasePanelsIn(const QWidget* container) {
  if (!container) return;
  for (const QPointer<QWidget>& panel : panels_) {
    if (!panel || !container->isAncestorOf(panel)) continue;
    // Deletion waits for the event loop, so the panel is hidden at once.
    panel->hide();
    // Its own Close may be what closed it.
    panel->deleteLater();
  }
}

void AiChatController::close() {
  contextTimer_.reset();
  // The panels read the holder by reference; a sheet's panel lives in the window, outside the screen.
  for (QPointer<QWidget>& panel : panels_) {
    if (!panel) continue;
    for (QWidget* up = panel->parentWidget(); up; up = up->parentWidget()) {
      if (auto* layer = qobject_cast<ModalLayer*>(up)) {
        layer->finish();
        break;
      }
    }
    // If finishing the layer already destroyed the panel, the QPointer is null and this delete
    // does nothing. Panels go before the holder closes because they refer to it.
    delete panel;
  }
  panels_.clear();
  if (!bloc_) return;
  bloc_->onToolsExecuted = nullptr;
  bloc_->close();
  if (budgetFallback_) budgetFallback_->close();
}

void AiChatController::toggle() {
  const Inputs& in = inputs_;
  if (in.beforeToggle) in.beforeToggle();
  const bool configured = in.configured && in.configured();
  if (!in.compact || !in.compact()) {
    // An unset panelShown counts as hidden, so the toggle then turns the panel on.
    const bool shown = configured ? !(in.panelShown && in.panelShown()) : true;
    if (in.setPanelShown) in.setPanelShown(shown);
    if (!shown && in.releasePanels) in.releasePanels();
    if (in.layoutChanged) in.layoutChanged();
    return;
  }
  if (!in.showSheet) return;
  // The builder checks the configuration again when it runs, not when the toggle was pressed.
  in.showSheet([this](std::function<void()> close) -> QWidget* {
    const Inputs& now = inputs_;
    if (now.configured && now.configured()) {
      // `close` is copied here and below because a later choice may still need it; only the last
      // use moves it.
      if (QWidget* panel = panelView(close)) return panel;
      if (now.fallbackPanel) {
        // An engaged optional ends the search even if it holds a null widget; an empty one falls
        // through to the "not configured" content.
        if (const std::optional<QWidget*> own = now.fallbackPanel(close)) return *own;
      }
    }
    return now.notConfigured ? now.notConfigured(std::move(close)) : nullptr;
  });
}

}  // namespace tellwick::editor
