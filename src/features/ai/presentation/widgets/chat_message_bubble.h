#pragma once

// One item of the assistant's conversation: a message, or the reply still
// streaming in. A tool result is one indented line; other messages are a
// bubble beside a round avatar (the user's on the right). The live reply's
// bubble takes each chunk through setContent, so only it lays out again.

#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "features/ai/domain/entities/chat_message.h"

class QLabel;
class QVariantAnimation;

namespace tellwick::projects {
class ElidedLabel;
}

namespace tellwick::ai {

// Dot `index` (0..2) at animation value `v` (0..1): 0.3 + 0.7 * (1 - |2t - 1|), t = clamp(v - 0.2 * index, 0, 1).
double streamingDotOpacity(double v, int index);

// Three dots pulsing on one 1200 ms cycle while shown.
class StreamingIndicator : public QWidget {
  Q_OBJECT

 public:
  explicit StreamingIndicator(const QColor& color, QWidget* parent = nullptr);

  void setColor(const QColor& color);
  double dotOpacity(int index) const;
  QVariantAnimation* animation() const { return animation_; }
  QSize sizeHint() const override;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_;
  QVariantAnimation* animation_;
};

class ChatMessageBubble : public QWidget {
  Q_OBJECT

 public:
  ChatMessageBubble(ChatRole role, const QString& content, bool streaming,
                    const std::optional<std::vector<AiToolCall>>& toolCalls,
                    const std::optional<QString>& providerLabel, QWidget* parent = nullptr);
  // A stored message, not streaming.
  explicit ChatMessageBubble(const ChatMessage& message, QWidget* parent = nullptr);

  // The live reply's text; "..." while empty and streaming.
  void setContent(const QString& content);
  void setStreaming(bool streaming);

  ChatRole role() const { return role_; }
  bool isStreaming() const { return streaming_; }
  // The text shown: the content, "..." for an empty streaming reply.
  QString shownText() const;
  // Its text holds a zero-width break after each character of a word wider
  // than the bubble; shownText and copying leave them out.
  QLabel* contentLabel() const { return content_; }
  StreamingIndicator* indicator() const { return indicator_; }
  QLabel* proposedLabel() const { return proposed_; }  // null without tool calls
  QLabel* viaLabel() const { return via_; }            // null unless it applies
  projects::ElidedLabel* toolResultLine() const { return toolResult_; }  // tool results only
  QWidget* avatar() const { return avatar_; }
  QWidget* bubble() const { return bubble_; }


 private:
  class Bubble;
  void buildToolResult(const QString& content);
  void buildBubble(const QString& content, const std::optional<std::vector<AiToolCall>>& toolCalls,
                   const std::optional<QString>& providerLabel);
  void showStreamingParts();

  ChatRole role_;
  bool streaming_;
  QString contentText_;
  QWidget* avatar_ = nullptr;
  QWidget* bubble_ = nullptr;
  QLabel* content_ = nullptr;
  StreamingIndicator* indicator_ = nullptr;
  QLabel* proposed_ = nullptr;
  QLabel* via_ = nullptr;
  projects::ElidedLabel* toolResult_ = nullptr;
};

}  // namespace tellwick::ai
