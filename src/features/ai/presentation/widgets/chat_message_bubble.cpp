/*
 * Draws one chat entry, either as a plain line for a tool result or as an avatar beside a rounded
 * bubble with text, streaming dots and optional notes. The role picks the form once, in the
 * constructor, and the other methods test toolResult_ to tell the two apart. A growing reply comes
 * in through setContent(), and setStreaming() switches the dots, the "via" line and the "..."
 * placeholder. BubbleText keeps the real text apart from the shown one, which may hold extra break
 * characters, and caches its measurements so that a chunk at the end costs little.
 */
#include "features/ai/presentation/widgets/chat_message_bubble.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTextBoundaryFinder>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "core/theme/current_theme.h"
#include "core/widgets/form_controls.h"
#include "features/ai/presentation/widgets/ai_chat_marks.h"
#include "core/widgets/elided_label.h"

namespace tellwick::ai {

namespace {

constexpr int kAvatarSize = 32;
constexpr int kDotSize = 6;
constexpr int kDotGap = 4;
constexpr double kRadius = 16;
constexpr double kAvatarCornerRadius = 4;

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Wrapping text that asks for its unwrapped width, so a bubble is as wide as
// its text needs and only wraps at the width the row leaves it.
class BubbleText : public QLabel {
 public:
  using QLabel::QLabel;

  // A word wider than the label (a pasted address) gets a zero-width break
  // after each of its characters, since the label only wraps between words;
  // copying gives the text without them.
  void setShownText(const QString& text) {
    plain_ = text;
    placeBreaks();
  }
  const QString& plainText() const { return plain_; }

  QSize sizeHint() const override {
    // Measured on the plain text, so inserted breaks don't affect the width asked for. The 2 extra
    // pixels are slack against wrapping at the exact width, and 4000 caps a very long line.
    const int width = std::min(widestLine() + 2, 4000);
    return {width, heightForWidth(width)};
  }
  // Such a word would otherwise widen the whole list past the panel and push
  // every message on the right out of view.
  QSize minimumSizeHint() const override {
    const QSize natural = QLabel::minimumSizeHint();
    // With an average character width of 7, the label never demands more than 56 pixels, whatever
    // its longest word.
    return {std::min(natural.width(), fontMetrics().averageCharWidth() * 8), natural.height()};
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    // Which words are too wide depends on the new width: narrowing may add breaks, and widening
    // may bring back the plain text.
    placeBreaks();
  }
  void changeEvent(QEvent* event) override {
    QLabel::changeEvent(event);
    // The stored word widths belong to the old font, so words are measured and broken again.
    if (event->type() == QEvent::FontChange) placeBreaks();
  }
  void keyPressEvent(QKeyEvent* event) override {
    // Handled before QLabel sees the key, since its own copy would include the zero-width breaks.
    // With nothing selected the key takes the usual path.
    if (event->matches(QKeySequence::Copy) && hasSelectedText()) {
      QGuiApplication::clipboard()->setText(selectedPlainText());
      event->accept();
      return;
    }
    QLabel::keyPressEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    QLabel::mouseReleaseEvent(event);
    QClipboard* clipboard = QGuiApplication::clipboard();
    // On platforms with a mouse selection clipboard, this runs after QLabel's handling, so the
    // text without breaks is what remains there.
    if (clipboard->supportsSelection() && hasSelectedText()) {
      clipboard->setText(selectedPlainText(), QClipboard::Selection);
    }
  }
  // The usual menu of selectable text, copying without the breaks.
  void contextMenuEvent(QContextMenuEvent* event) override {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Labels are looked up in Qt's own translation context, so they match other text menus. The
    // selection is tested again when the action runs, because new text may have cleared it while
    // the menu was open.
    QAction* copy = menu->addAction(QCoreApplication::translate("QWidgetTextControl", "&Copy"), this, [this] {
      if (hasSelectedText()) QGuiApplication::clipboard()->setText(selectedPlainText());
    });
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(hasSelectedText());
    menu->addSeparator();
    QAction* all = menu->addAction(QCoreApplication::translate("QWidgetTextControl", "Select All"), this,
                                   [this] { setSelection(0, static_cast<int>(text().size())); });
    all->setShortcut(QKeySequence::SelectAll);
    all->setEnabled(!text().isEmpty());
    menu->popup(event->globalPos());
    event->accept();
  }

 private:
  // Splits each word wider than the label between its characters, with no break after the last:
  // "abc" becomes a, break, b, break, c, and inserted_ holds false, true, false, true, false. Text
  // between such words is copied unchanged. It runs whenever the text, width or font changes.
  void placeBreaks() {
    measureWords();
    const int room = contentsRect().width();
    // These pointers stay valid because words_ is not changed again before the function returns.
    std::vector<const Word*> tooWide;
    for (const Word& word : words_) {
      // Before layout the label may have no width. Nothing is split then, or every word would
      // count as too wide.
      if (room > 0 && word.width > room) tooWide.push_back(&word);
    }
    // An empty inserted_ means that the shown text is the plain one. selectedPlainText() relies on
    // this.
    inserted_.clear();
    if (tooWide.empty()) {
      // setText() drops the selection and asks for a new layout, which may resize the label and
      // lead back here, so equal text is left alone.
      if (text() != plain_) setText(plain_);
      return;
    }
    QString shown;
    shown.reserve(plain_.size() * 2);
    inserted_.reserve(plain_.size() * 2);
    // Stepping by grapheme keeps surrogate pairs and combining marks together, where a break after
    // each code unit would tear them apart.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, plain_);
    qsizetype i = 0;
    auto copyUpTo = [&](qsizetype end) {
      for (; i < end; ++i) {
        shown += plain_.at(i);
        inserted_.push_back(false);
      }
    };
    for (const Word* word : tooWide) {
      copyUpTo(word->start);
      graphemes.setPosition(word->start);
      while (i < word->end) {
        qsizetype next = graphemes.toNextBoundary();
        // If there is no further boundary, or it lies past the word, the step ends at the word's
        // end. This also guarantees that the loop finishes.
        if (next < 0 || next > word->end) next = word->end;
        copyUpTo(next);
        if (i < word->end) {
          shown += QChar(0x200B);
          inserted_.push_back(true);
        }
      }
    }
    copyUpTo(plain_.size());
    if (text() != shown) setText(shown);
  }

  // The width of each word, measured again only from the last word on when
  // a streamed reply grew at its end.
  void measureWords() {
    qsizetype from = 0;
    if (wordsFont_ != font() || !plain_.startsWith(wordsOf_)) {
      words_.clear();
    } else if (!words_.empty()) {
      // The last word may have been cut off by the chunk's end. After "Hello wor" grows to "Hello
      // world", "wor" is removed and measuring resumes at index 6 with "world", while "Hello"
      // keeps its width.
      from = words_.back().start;
      words_.pop_back();
    }
    const QFontMetrics metrics(font());
    for (qsizetype i = from; i < plain_.size();) {
      if (plain_.at(i).isSpace()) {
        ++i;
        continue;
      }
      qsizetype end = i;
      while (end < plain_.size() && !plain_.at(end).isSpace()) ++end;
      words_.push_back({i, end, metrics.horizontalAdvance(plain_.mid(i, end - i))});
      i = end;
    }
    wordsOf_ = plain_;
    wordsFont_ = font();
  }

  // Selection positions refer to the shown text, so each character is checked against inserted_ at
  // the same index. Selecting all 5 characters of a broken "abc" gives "abc" back. Only the length
  // of selectedText() is used; the characters come from text().
  QString selectedPlainText() const {
    const qsizetype from = selectionStart();
    if (inserted_.empty()) return text().mid(from, selectedText().size());
    const qsizetype to = std::min<qsizetype>(from + selectedText().size(), inserted_.size());
    QString result;
    for (qsizetype i = std::max<qsizetype>(from, 0); i < to; ++i) {
      if (!inserted_[i]) result += text().at(i);
    }
    return result;
  }

  // A streamed reply grows at its end, so the lines before its last one keep
  // their measure: only the last line and the lines a chunk added are
  // measured again. Any other change of the text or the font starts over.
  int widestLine() const {
    const QString& current = plain_;
    // Growth counts only if the old text is a prefix of the new. When the "..." placeholder gives
    // way to "Hello", it isn't, and measuring starts from zero.
    if (measuredFont_ != font() || !current.startsWith(measured_)) {
      lastLineStart_ = 0;
      widestBefore_ = 0;
    }
    const QFontMetrics metrics(font());
    qsizetype start = lastLineStart_;
    // For "Hi\nthere" this stores the width of "Hi" and a last line start of 3. If " you" is
    // added, only "there you" is measured the next time.
    for (qsizetype end = current.indexOf(u'\n', start); end >= 0; end = current.indexOf(u'\n', start)) {
      widestBefore_ = std::max(widestBefore_, metrics.horizontalAdvance(current.mid(start, end - start)));
      start = end + 1;
    }
    lastLineStart_ = start;
    measured_ = current;
    measuredFont_ = font();
    return std::max(widestBefore_, metrics.horizontalAdvance(current.mid(start)));
  }

  // A half-open range of plain_, with end just past the last character, and its width in pixels.
  struct Word {
    qsizetype start;
    qsizetype end;
    int width;
  };
  // The text without breaks, which the measuring and shownText() use. QLabel's own text() may be
  // longer.
  QString plain_;
  std::vector<Word> words_;
  QString wordsOf_;
  QFont wordsFont_;
  std::vector<bool> inserted_;  // per character shown, when any break is placed: a break here
  // These caches are mutable because sizeHint() is const and fills them through widestLine().
  mutable QString measured_;
  mutable QFont measuredFont_;
  mutable qsizetype lastLineStart_ = 0;
  mutable int widestBefore_ = 0;  // of the lines before lastLineStart_
};

}  // namespace

double streamingDotOpacity(double v, int index) {
  const double t = std::clamp(v - 0.2 * index, 0.0, 1.0);
  return 0.3 + 0.7 * (1.0 - std::abs(2.0 * t - 1.0));
}

// ---- StreamingIndicator ----

StreamingIndicator::StreamingIndicator(const QColor& color, QWidget* parent)
    : QWidget(parent), color_(color), animation_(new QVariantAnimation(this)) {
  animation_->setStartValue(0.0);
  animation_->setEndValue(1.0);
  animation_->setDuration(1200);
  // A count of -1 repeats until stopped, which hideEvent() does.
  animation_->setLoopCount(-1);
  connect(animation_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  setFixedSize(sizeHint());
  setAccessibleName(QStringLiteral("Reply arriving"));
}

// Three dots of 6 with two gaps of 4 make 26 wide; the height of 8 leaves a pixel above and below.
QSize StreamingIndicator::sizeHint() const { return {3 * kDotSize + 2 * kDotGap, kDotSize + 2}; }

void StreamingIndicator::setColor(const QColor& color) {
  color_ = color;
  update();
}

double StreamingIndicator::dotOpacity(int index) const {
  return streamingDotOpacity(animation_->currentValue().toDouble(), index);
}

void StreamingIndicator::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Starting on show and stopping on hide keeps finished bubbles from running a timer for dots
  // that nobody sees.
  if (animation_->state() != QAbstractAnimation::Running) animation_->start();
}

void StreamingIndicator::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  animation_->stop();
}

void StreamingIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  for (int i = 0; i < 3; ++i) {
    painter.setBrush(withOpacity(color_, dotOpacity(i)));
    painter.drawEllipse(QRectF(i * (kDotSize + kDotGap), 1, kDotSize, kDotSize));
  }
}

// ---- ChatMessageBubble ----

// The rounded background; the corner under the avatar is the sharper one.
class ChatMessageBubble::Bubble : public QWidget {
 public:
  Bubble(bool user, QWidget* parent) : QWidget(parent), user_(user) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    const ColorScheme colors = currentAppTheme().colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(user_ ? colors.primaryContainer : colors.surfaceContainerHighest);
    // As a QRectF, right() and bottom() are the true edges, not the last pixel as with QRect.
    const QRectF r = rect();
    // The user's avatar stands on the right, so there the bottom right radius is 4 and the bottom
    // left 16; the assistant's is mirrored. The path runs clockwise from the top left, using each
    // corner point as the control point of its curve.
    const double bl = user_ ? kRadius : kAvatarCornerRadius;
    const double br = user_ ? kAvatarCornerRadius : kRadius;
    QPainterPath path;
    path.moveTo(r.left() + kRadius, r.top());
    path.lineTo(r.right() - kRadius, r.top());
    path.quadTo(r.topRight(), QPointF(r.right(), r.top() + kRadius));
    path.lineTo(r.right(), r.bottom() - br);
    path.quadTo(r.bottomRight(), QPointF(r.right() - br, r.bottom()));
    path.lineTo(r.left() + bl, r.bottom());
    path.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - bl));
    path.lineTo(r.left(), r.top() + kRadius);
    path.quadTo(r.topLeft(), QPointF(r.left() + kRadius, r.top()));
    painter.drawPath(path);
  }

 private:
  bool user_;
};

ChatMessageBubble::ChatMessageBubble(ChatRole role, const QString& content, bool streaming,
                                     const std::optional<std::vector<AiToolCall>>& toolCalls,
                                     const std::optional<QString>& providerLabel, QWidget* parent)
    : QWidget(parent), role_(role), streaming_(streaming), contentText_(content) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // A tool result gets no bubble, and its tool calls and provider label are not used. content_ and
  // indicator_ are never created for it, which is why later methods check toolResult_ before
  // touching them.
  if (role == ChatRole::toolResult) {
    buildToolResult(content);
  } else {
    buildBubble(content, toolCalls, providerLabel);
  }
}

ChatMessageBubble::ChatMessageBubble(const ChatMessage& message, QWidget* parent)
    : ChatMessageBubble(message.role, qs(message.content), false, message.toolCalls,
                        message.providerLabel ? std::optional<QString>(qs(*message.providerLabel)) : std::nullopt,
                        parent) {}

void ChatMessageBubble::buildToolResult(const QString& content) {
  const ThemeData theme = currentAppTheme();
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 2, 8, 2);
  row->setSpacing(6);
  row->addWidget(new IconMark(QStringLiteral("subdirectory_arrow_right"), 16,
                              [](const ColorScheme& c) { return c.outline; }, this),
                 0, Qt::AlignTop);
  toolResult_ = new projects::ElidedLabel(content, 2, this);
  toolResult_->setFont(toFont(theme.textTheme.bodySmall));
  followLook(toolResult_, [line = toolResult_] { line->setTextColor(currentAppTheme().colorScheme.onSurfaceVariant); });
  row->addWidget(toolResult_, 1);
}

void ChatMessageBubble::buildBubble(const QString& content, const std::optional<std::vector<AiToolCall>>& toolCalls,
                                    const std::optional<QString>& providerLabel) {
  const ThemeData theme = currentAppTheme();
  const bool user = role_ == ChatRole::user;
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 4, 8, 4);
  row->setSpacing(8);

  avatar_ = user ? new IconMark(QStringLiteral("person"), kAvatarSize,
                                [](const ColorScheme& c) { return c.onSecondaryContainer; }, this,
                                [](const ColorScheme& c) { return c.secondaryContainer; })
                 : new IconMark(QStringLiteral("smart_toy"), kAvatarSize,
                                [](const ColorScheme& c) { return c.onPrimaryContainer; }, this,
                                [](const ColorScheme& c) { return c.primaryContainer; });
  avatar_->setAccessibleName(user ? QStringLiteral("You") : QStringLiteral("Assistant"));

  bubble_ = new Bubble(user, this);
  auto* column = new QVBoxLayout(bubble_);
  column->setContentsMargins(12, 8, 12, 8);
  column->setSpacing(4);
  const ColorRole textColor = user ? ColorRole([](const ColorScheme& c) { return c.onPrimaryContainer; })
                                   : ColorRole(onSurface);
  content_ = new BubbleText(bubble_);
  // Markup in a message is shown as typed. Plain text also keeps positions in text() equal to
  // those of the selection, as selectedPlainText() requires.
  content_->setTextFormat(Qt::PlainText);
  content_->setFont(toFont(theme.textTheme.bodyMedium));
  followLook(content_, [label = content_, textColor] {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, textColor(currentAppTheme().colorScheme));
    label->setPalette(palette);
  });
  content_->setWordWrap(true);
  content_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  content_->setContextMenuPolicy(Qt::DefaultContextMenu);
  column->addWidget(content_);

  indicator_ = new StreamingIndicator(theme.colorScheme.primary, bubble_);
  followLook(indicator_, [dots = indicator_] { dots->setColor(currentAppTheme().colorScheme.primary); });
  column->addWidget(indicator_, 0, Qt::AlignLeft);

  // A missing list and an empty one are treated alike: neither adds the line.
  const std::size_t calls = toolCalls ? toolCalls->size() : 0;
  if (calls > 0) {
    proposed_ = lookLabel(QStringLiteral("Proposed %1 changes").arg(calls), theme.textTheme.bodySmall, bubble_, textColor);
    QFont italic = proposed_->font();
    italic.setItalic(true);
    proposed_->setFont(italic);
    column->addWidget(proposed_);
  }
  if (!user && providerLabel) {
    via_ = lookLabel(QStringLiteral("via ") + *providerLabel, theme.textTheme.labelSmall, bubble_, textColor, 0.6);
    via_->setAlignment(Qt::AlignRight);
    column->addWidget(via_);
  }

  // The stretch lies on the side away from the avatar and pushes the pair to its edge, right for
  // the user and left for the rest. The bubble has no stretch, so it takes the width its text asks
  // for.
  if (user) {
    row->addStretch(1);
    row->addWidget(bubble_, 0);
    row->addWidget(avatar_, 0, Qt::AlignBottom);
  } else {
    row->addWidget(avatar_, 0, Qt::AlignBottom);
    row->addWidget(bubble_, 0);
    row->addStretch(1);
  }
  // Both calls come last because they use content_, indicator_ and via_, which must have been set
  // up by then.
  setContent(content);
  showStreamingParts();
}

QString ChatMessageBubble::shownText() const {
  if (toolResult_) return toolResult_->text();
  // The cast holds because buildBubble() always makes content_ a BubbleText. While an empty reply
  // streams, the result is the "..." placeholder.
  return static_cast<const BubbleText*>(content_)->plainText();
}

void ChatMessageBubble::setContent(const QString& content) {
  // The real content is kept apart from what is shown, so setStreaming() can work out the text
  // again: an empty reply shows "..." while it streams and nothing once it ends.
  contentText_ = content;
  if (toolResult_) {
    toolResult_->setFullText(content);
    return;
  }
  const QString shown = content.isEmpty() && streaming_ ? QStringLiteral("...") : content;
  auto* text = static_cast<BubbleText*>(content_);
  // Unchanged text is skipped, which spares the measuring and keeps a selection.
  if (text->plainText() != shown) text->setShownText(shown);
}

void ChatMessageBubble::setStreaming(bool streaming) {
  if (streaming_ == streaming) return;
  streaming_ = streaming;
  if (toolResult_) return;
  // Repeated with the same content because the placeholder depends on streaming_, which has just
  // changed.
  setContent(contentText_);
  showStreamingParts();
}

void ChatMessageBubble::showStreamingParts() {
  indicator_->setVisible(streaming_);
  // The dots and the provider line take turns, so the provider is named once the reply is
  // complete. via_ is null for the user's messages and when no label was given.
  if (via_) via_->setVisible(!streaming_);
}

}  // namespace tellwick::ai
