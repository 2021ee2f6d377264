/*
 * Shows the conversation as one of four pages: the list, a welcome, an empty hint or a set-up
 * prompt. Each state from the chat's stream goes through render, which updates the bubbles, the
 * live reply and the plan card in that order and then picks the page. The list keeps the same
 * order: messages, the reply being streamed, the plan, then a stretch. Widgets are reused where
 * they still fit, so a streamed chunk need only change the live bubble's text.
 */
#include "features/ai/presentation/widgets/ai_conversation_area.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <utility>

#include "core/theme/apply_theme.h"
#include "core/theme/current_theme.h"
#include "core/widgets/button_icon.h"
#include "core/widgets/form_controls.h"
#include "features/ai/presentation/widgets/ai_action_plan_card.h"
#include "features/ai/presentation/widgets/ai_chat_marks.h"
#include "features/ai/presentation/widgets/ai_hosted_welcome.h"
#include "features/ai/presentation/widgets/chat_message_bubble.h"

namespace tellwick::ai {

namespace {

QLabel* centredText(const QString& text, const TextStyle& style, QWidget* parent, double opacity = 1) {
  QLabel* label = lookLabel(text, style, parent, onSurface, opacity);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignHCenter);
  return label;
}

// An icon, a heading and a line, centred; the caller adds the rest and the closing stretch.
QVBoxLayout* centredPage(const QString& icon, const QString& heading, const QString& line, QWidget* page) {
  const ThemeData theme = currentAppTheme();
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(8);
  column->addStretch(1);
  column->addWidget(new IconMark(icon, 48, [](const ColorScheme& c) { return withOpacity(c.onSurfaceVariant, 0.6); }, page),
                    0, Qt::AlignHCenter);
  column->addWidget(centredText(heading, theme.textTheme.titleSmall, page));
  column->addWidget(centredText(line, theme.textTheme.bodySmall, page, 0.7));
  return column;
}

}  // namespace

// Decides whether a plan gets a card in the list; approved and rejected plans get none. Without a
// default case, compilers can warn when a status is added, and the last return covers a value
// outside the enum.
bool conversationListsPlan(const AiActionPlan& plan) {
  switch (plan.status) {
    case AiActionPlanStatus::pending:
    case AiActionPlanStatus::executing:
    case AiActionPlanStatus::completed:
    case AiActionPlanStatus::partialFailure: return true;
    case AiActionPlanStatus::approved:
    case AiActionPlanStatus::rejected: return false;
  }
  return false;
}

AiConversationArea::AiConversationArea(const AiChatViewSources& sources, QWidget* parent)
    : QWidget(parent), sources_(sources) {
  const ThemeData theme = currentAppTheme();
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  pages_ = new QStackedWidget(this);
  root->addWidget(pages_);

  scroll_ = new QScrollArea;
  scroll_->setObjectName(QStringLiteral("aiConversationList"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  auto* list = new QWidget;
  list->setAutoFillBackground(false);
  items_ = new QVBoxLayout(list);
  items_->setContentsMargins(4, 8, 4, 8);
  items_->setSpacing(6);
  // Keeps a short conversation at the top. Items are inserted by index ahead of this stretch,
  // which must stay last.
  items_->addStretch(1);
  scroll_->setWidget(list);
  // The order in which pages are added must match the values of View, since render and view() cast
  // between the two.
  pages_->addWidget(scroll_);

  welcome_ = new AiHostedWelcome(sources_.budget);
  pages_->addWidget(welcome_);

  empty_ = new QWidget;
  QVBoxLayout* empty = centredPage(QStringLiteral("chat_bubble_outline"), QStringLiteral("Start a conversation"),
                                   QStringLiteral("Ask for writing help, brainstorm ideas, or use the quick actions above."),
                                   empty_);
  empty->addStretch(1);
  pages_->addWidget(empty_);

  setUp_ = new QWidget;
  QVBoxLayout* setUp = centredPage(QStringLiteral("smart_toy"), QStringLiteral("Set up an AI provider to get started"),
                                   QStringLiteral("Configure your API key in AI Settings to use brainstorming, writing "
                                                  "feedback, and agent tools."),
                                   setUp_);
  setUpButton_ = new QPushButton(QStringLiteral("Set Up AI Provider"), setUp_);
  setUpButton_->setProperty(kButtonVariantProperty, QStringLiteral("filled"));
  followLook(setUpButton_, [button = setUpButton_] {
    setLabelledButtonIcon(button, formIcon(QStringLiteral("settings"), currentAppTheme().colorScheme.onPrimary, 18), 18);
  });
  setUp->addSpacing(8);
  setUp->addWidget(setUpButton_, 0, Qt::AlignHCenter);
  setUp->addStretch(1);
  pages_->addWidget(setUp_);
  connect(setUpButton_, &QPushButton::clicked, this, [this] {
    if (!sources_.openAiSettings) return;
    // The settings may call back after this widget is destroyed; the QPointer is null by then,
    // where a bare this would dangle.
    sources_.openAiSettings([self = QPointer<AiConversationArea>(this)] {
      // Only while the panel is still there.
      if (!self) return;
      sendChatEvent(self->sources_.send, CheckConfiguration());
      sendChatEvent(self->sources_.send, LoadAvailableModels());
    });
  });

  render(sources_.chat.state());
  subscription_ = sources_.chat.stream().listen([this](const AiChatState& state) { render(state); });
}

AiConversationArea::View AiConversationArea::view() const { return static_cast<View>(pages_->currentIndex()); }

// Leaves out the closing stretch: 3 messages, a live reply and a plan give 5. renderPlan takes its
// insert position from this.
int AiConversationArea::itemCount() const {
  return static_cast<int>(bubbles_.size()) + (live_ ? 1 : 0) + (plan_ ? 1 : 0);
}

QWidget* AiConversationArea::itemAt(int index) const {
  if (index < 0 || index >= itemCount()) return nullptr;
  return items_->itemAt(index)->widget();
}

void AiConversationArea::setNarrow(bool narrow) { welcome_->setNarrow(narrow); }

// The caller must also clear its own pointer or list entry, because the widget is deleted once
// control is back in the event loop.
void AiConversationArea::drop(QWidget* item) {
  // Later: the press that changed the state may still be running inside it.
  items_->removeWidget(item);
  item->hide();
  item->setParent(nullptr);
  item->deleteLater();
}

void AiConversationArea::render(const AiChatState& state) {
  // A named vector lets the conditional below yield a reference; a temporary in its place would
  // make it copy the messages.
  static const std::vector<ChatMessage> none;
  // By reference: a chunk must not copy the whole conversation.
  renderMessages(state.isConfigured ? state.messages : none);
  renderLiveReply(state);
  renderPlan(state);
  View shown = View::list;
  // Without a configuration the three calls above have already emptied the list. A live reply
  // counts as an item, so the list page shows even before its first text arrives.
  if (!state.isConfigured) shown = View::setUp;
  else if (itemCount() == 0) shown = state.appAiAvailable ? View::welcome : View::empty;
  pages_->setCurrentIndex(static_cast<int>(shown));
}

// Keeps the common beginning of the old and new lists and rebuilds the rest. With 5 messages shown
// and a change at index 3, bubbles 4 and 3 are dropped and new ones built from index 3 on; a
// message added at the end costs one new bubble. bubbles_ and shown_ must stay the same length,
// entry for entry.
void AiConversationArea::renderMessages(const std::vector<ChatMessage>& messages) {
  // A message shown as it is stays the same widget.
  std::size_t same = 0;
  while (same < shown_.size() && same < messages.size() && shown_[same] == messages[same]) ++same;
  if (same == shown_.size() && same == messages.size()) return;
  while (bubbles_.size() > same) {
    drop(bubbles_.back());
    bubbles_.pop_back();
  }
  for (std::size_t i = same; i < messages.size(); ++i) {
    auto* bubble = new ChatMessageBubble(messages[i]);
    // Index i lies ahead of the live bubble and the plan card, which move down.
    items_->insertWidget(static_cast<int>(i), bubble);
    bubbles_.push_back(bubble);
  }
  shown_ = messages;
}

// Shows the stream buffer in one bubble that lasts as long as the streaming does. It goes in
// straight after the messages, so it lands above a plan card that is already there.
void AiConversationArea::renderLiveReply(const AiChatState& state) {
  const bool streaming = state.isConfigured && state.isStreaming;
  if (!streaming) {
    if (live_) drop(std::exchange(live_, nullptr));
    return;
  }
  const QString text = QString::fromStdString(state.streamBuffer);
  if (live_) {
    live_->setContent(text);
    return;
  }
  live_ = new ChatMessageBubble(ChatRole::assistant, text, true, std::nullopt, std::nullopt);
  items_->insertWidget(static_cast<int>(bubbles_.size()), live_);
}

void AiConversationArea::renderPlan(const AiChatState& state) {
  // The order of the tests matters: pendingPlan is dereferenced only once it is known to be set.
  const bool listed = state.isConfigured && state.pendingPlan && conversationListsPlan(*state.pendingPlan);
  if (!listed) {
    if (plan_) drop(std::exchange(plan_, nullptr));
    return;
  }
  if (plan_) {
    plan_->setPlan(*state.pendingPlan);
    return;
  }
  plan_ = new AiActionPlanCard(*state.pendingPlan, sources_.send);
  // plan_ is already set and so counted: with 3 messages and a live reply the index is 5 - 1 = 4,
  // right after the live bubble.
  items_->insertWidget(itemCount() - 1, plan_);
}

}  // namespace tellwick::ai
