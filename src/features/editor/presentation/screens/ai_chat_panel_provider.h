#pragma once

// Where the editor screen gets the assistant's chat panel. The assistant is
// built over the editor, so the editor names what it needs here and the
// composition root hands in the assistant's own panel; while none is given
// the screen offers no chat.

#include <functional>
#include <memory>

class QWidget;

namespace tellwick::ai {
struct AiChatViewSources;
class AiConfigRepository;
}  // namespace tellwick::ai

namespace tellwick::editor {

class AiChatPanelProvider {
 public:
  virtual ~AiChatPanelProvider() = default;
  // A new panel over the screen's chat. `config` (may be null) keeps the
  // panel's width and first-use hint; `onClose` is its close action.
  virtual QWidget* createPanel(const ai::AiChatViewSources& sources, std::shared_ptr<ai::AiConfigRepository> config,
                               std::function<void()> onClose) = 0;
};

}  // namespace tellwick::editor
