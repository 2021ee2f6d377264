#pragma once

// The screen's side of the assistant's chat: its own chat holder, the chat
// panels made over it, and what the chat hears of the open document.
// Contract: without a holder (none made), or without the panel provider
// (`panels`, then no holder is made), nothing is sent and no panel is made.
// Once a document is open at the start, the chat loads its history and the
// project's context; each switch of document loads the history again and
// drops a pending read. The document's text (`documentText`) is sent once
// `kAiDocumentContextDelayMs` after the last content change of a burst.
// Events go through `events` when given, else to the holder's queue, and
// never after the holder closed. Each panel reads the hosted budget given, or
// the controller's own. `close` removes every panel still shown (a sheet's
// panel with its sheet) and closes the holder and the own budget.
// `toggle` is the writer's chat entry: beside the page it flips the chat
// panel's flag (always on while the assistant is not configured, so the panel
// says how to set it up) and lets the panels go when it turns off; in a
// compact window it opens a sheet with a new panel, or the page's own chat
// content, or the "not configured" content.

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace tellwick {
class Timer;
class TimerSource;
}  // namespace tellwick

namespace tellwick::ai {
struct AiChatEvent;
class AiBudgetCubit;
class AiChatBloc;
class AiConfigRepository;
}  // namespace tellwick::ai

namespace tellwick::editor {

class AiChatPanelProvider;

// The chat hears the open document's text this long after its last change.
inline constexpr int kAiDocumentContextDelayMs = 3000;

class AiChatController {
 public:
  // The open document's plain text and title, or none while no document is loaded.
  struct DocumentText {
    std::string text;
    std::string title;
  };
  struct Inputs {
    std::function<std::shared_ptr<ai::AiChatBloc>()> createBloc;
    // Makes the panels; the assistant's own in the application.
    std::shared_ptr<AiChatPanelProvider> panels;
    std::function<void(std::shared_ptr<const ai::AiChatEvent>)> events;
    std::shared_ptr<ai::AiBudgetCubit> budget;
    std::shared_ptr<ai::AiConfigRepository> config;
    std::shared_ptr<TimerSource> timers;  // unset: Qt timers
    std::string projectId;
    // The assistant's tools ran: they may have added, renamed or moved documents.
    std::function<void()> toolsExecuted;
    // The AI settings page; `whenBack` runs once the writer is back.
    std::function<void(std::function<void()> whenBack)> openSettings;
    std::function<std::optional<DocumentText>()> documentText;

    // The toggle's wiring. A sheet's builder gets the sheet's close action.
    using SheetBuilder = std::function<QWidget*(std::function<void()> close)>;
    std::function<bool()> configured;
    std::function<bool()> compact;
    std::function<bool()> panelShown;
    std::function<void(bool shown)> setPanelShown;
    // The panels beside the page let go of their inputs; the next opening makes new ones.
    std::function<void()> releasePanels;
    std::function<void()> layoutChanged;
    std::function<void()> beforeToggle;
    std::function<void(SheetBuilder builder)> showSheet;
    // The page's own chat content for a sheet; none: the page has none of its own.
    std::function<std::optional<QWidget*>(std::function<void()> close)> fallbackPanel;
    SheetBuilder notConfigured;
  };

  explicit AiChatController(Inputs inputs);
  ~AiChatController();
  AiChatController(const AiChatController&) = delete;
  AiChatController& operator=(const AiChatController&) = delete;

  bool available() const { return bloc_ != nullptr; }
  // The screen opened with this document (none: nothing is loaded).
  void start(const std::optional<QString>& documentId);
  void documentSwitched();
  void contentChanged();
  // A new chat panel with `onClose` as its close action; null without an open holder.
  QWidget* panelView(std::function<void()> onClose);
  // Lets go of the panels shown inside `container` (beside the page); a sheet's stays.
  void releasePanelsIn(const QWidget* container);
  void close();
  void toggle();

  ai::AiChatBloc* bloc() const { return bloc_.get(); }

 private:
  template <class E>
  void send(E&& event);

  Inputs inputs_;
  std::shared_ptr<ai::AiChatBloc> bloc_;
  std::function<void(std::shared_ptr<const ai::AiChatEvent>)> send_;
  std::shared_ptr<ai::AiBudgetCubit> budgetFallback_;  // only without the given one
  std::unique_ptr<Timer> contextTimer_;
  std::vector<QPointer<QWidget>> panels_;
  std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

}  // namespace tellwick::editor
