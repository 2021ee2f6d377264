#pragma once

// The conversation between the chat panel's controls and its input: the
// messages, the live reply and the plan card in a scrolling list, or, with
// nothing to list, the hosted welcome or "Start a conversation", and the
// set-up prompt while no provider is configured.
//
// The list follows the state item by item: a new message adds one bubble, a
// chunk changes only the live bubble's text, and items already shown stay
// the same widgets. The last finished plan (completed or partly failed)
// stays listed with "Undo All" until another takes its place.

#include <QWidget>
#include <optional>
#include <vector>

#include "features/ai/bloc/ai_chat_view_sources.h"
#include "platform/stream/stream.h"

class QScrollArea;
class QStackedWidget;
class QPushButton;
class QVBoxLayout;

namespace tellwick::ai {

class AiActionPlanCard;
class AiHostedWelcome;
class ChatMessageBubble;

// Whether the conversation lists `plan`: while it waits, runs or has finished (not once approved or rejected).
bool conversationListsPlan(const AiActionPlan& plan);

class AiConversationArea : public QWidget {
  Q_OBJECT

 public:
  explicit AiConversationArea(const AiChatViewSources& sources, QWidget* parent = nullptr);

  enum class View { list, welcome, empty, setUp };
  View view() const;

  // The list's items in order: bubbles, then the live reply, then the plan card.
  int itemCount() const;
  QWidget* itemAt(int index) const;
  ChatMessageBubble* liveReply() const { return live_; }
  AiActionPlanCard* planCard() const { return plan_; }

  QScrollArea* scrollArea() const { return scroll_; }
  AiHostedWelcome* welcome() const { return welcome_; }
  QWidget* emptyView() const { return empty_; }
  QWidget* setUpView() const { return setUp_; }
  QPushButton* setUpButton() const { return setUpButton_; }

  // The frame's narrow layout, for the welcome.
  void setNarrow(bool narrow);

 private:
  void render(const AiChatState& state);
  void renderMessages(const std::vector<ChatMessage>& messages);
  void renderLiveReply(const AiChatState& state);
  void renderPlan(const AiChatState& state);
  void drop(QWidget* item);

  AiChatViewSources sources_;
  QStackedWidget* pages_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QVBoxLayout* items_ = nullptr;
  std::vector<ChatMessage> shown_;
  std::vector<ChatMessageBubble*> bubbles_;
  ChatMessageBubble* live_ = nullptr;
  AiActionPlanCard* plan_ = nullptr;
  AiHostedWelcome* welcome_ = nullptr;
  QWidget* empty_ = nullptr;
  QWidget* setUp_ = nullptr;
  QPushButton* setUpButton_ = nullptr;
  Subscription subscription_;
};

}  // namespace tellwick::ai
