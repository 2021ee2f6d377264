#pragma once

// The row of four ready prompts over the conversation, 40 high, scrolling
// sideways when the panel is narrow. A chip sends its prompt as the writer's
// message; the chips are disabled only while a reply streams.

#include <QString>
#include <QWidget>
#include <vector>

#include "features/ai/bloc/ai_chat_view_sources.h"
#include "platform/stream/stream.h"

namespace tellwick {
class ChoiceChip;
class HorizontalScrollHint;
}  // namespace tellwick

namespace tellwick::ai {

struct AiQuickAction {
  QString label;
  QString prompt;
};

// "Brainstorm ideas", "Find plot holes", "Suggest names", "Describe setting", with their prompts.
const std::vector<AiQuickAction>& aiQuickActions();

class AiQuickActionStrip : public QWidget {
  Q_OBJECT

 public:
  AiQuickActionStrip(StateHolder<AiChatState>& chat, AiChatSend send, QWidget* parent = nullptr);

  const std::vector<ChoiceChip*>& chips() const { return chips_; }
  HorizontalScrollHint* scroller() const { return scroller_; }

 signals:
  // A prompt went out; the frame scrolls the conversation to its end.
  void promptSent();

 private:
  void render(const AiChatState& state);

  AiChatSend send_;
  std::vector<ChoiceChip*> chips_;
  HorizontalScrollHint* scroller_ = nullptr;
  Subscription subscription_;
};

}  // namespace tellwick::ai
