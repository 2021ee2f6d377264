#pragma once

// What a writer does with a grammar issue. Hovering a wave shows its message;
// a click on it, the context menu over it or Alt+Enter with the caret in it
// opens a small card: the message, the rule's category, up to five
// replacements, "Ignore" (this occurrence, for the session) and "Ignore rule"
// (kept with the project). Enter takes the focused button, the first
// replacement at first; Tab stays in the card; Escape closes it. A
// replacement is one edit of the editor, undone in one step.
//
// The server's text is shown as text: never as markup, and with its bidi
// controls taken out, each text isolated, so it cannot reorder what is
// around it.

#include <QFrame>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "features/writing_aids/domain/grammar_issue.h"
#include "features/writing_aids/presentation/grammar_underline_layer.h"

class QLabel;
class QPushButton;

namespace tellwick::editor {
class BravaEditor;
}

namespace tellwick::writing_aids {

// The server's text for the screen: bidi embeddings, overrides and isolates
// (U+202A-U+202E, U+2066-U+2069) and other control characters removed, the
// whole wrapped in one first-strong isolate.
QString grammarShownText(const QString& serverText);
// A replacement as it goes into the document: the same characters removed, not wrapped.
QString grammarInsertedText(const QString& replacement);
// "Grammar", "Style" or "Spelling".
QString grammarCategoryName(GrammarCategory category);

class GrammarCard final : public QFrame {
  Q_OBJECT
 public:
  explicit GrammarCard(const GrammarIssue& issue, QWidget* parent = nullptr);

  QLabel* message() const { return message_; }
  QLabel* category() const { return category_; }
  const std::vector<QPushButton*>& replacements() const { return replacements_; }
  QPushButton* ignore() const { return ignore_; }
  QPushButton* ignoreRule() const { return ignoreRule_; }

 signals:
  void replacementChosen(const QString& replacement);
  void ignoreChosen();
  void ignoreRuleChosen();
  void dismissed();

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  QLabel* message_ = nullptr;
  QLabel* category_ = nullptr;
  std::vector<QPushButton*> replacements_;
  QPushButton* ignore_ = nullptr;
  QPushButton* ignoreRule_ = nullptr;
};

// Watches one editor view for the hover, the click, the context menu and
// Alt+Enter over the waves of `data`, and opens the card.
class GrammarCardController final : public QObject {
 public:
  GrammarCardController(editor::BravaEditor& editor, std::shared_ptr<GrammarHighlightData> data);
  ~GrammarCardController() override;

  // The span under a point of the editor's viewport, or at the caret; none
  // off the waves, and for a paragraph edited since its check.
  std::optional<GrammarHighlightData::Span> spanAt(const QPoint& viewportPoint) const;
  std::optional<GrammarHighlightData::Span> spanAtCaret() const;
  // Opens the card of `span` below its first line (closing one open before).
  GrammarCard* openCard(const GrammarHighlightData::Span& span);
  GrammarCard* card() const { return card_; }
  void closeCard(bool refocusEditor = true);
  // Replaces the span's words with `replacement` in one edit; false when
  // the paragraph changed since the check.
  bool applyReplacement(const GrammarHighlightData::Span& span, const QString& replacement);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void watchViewport();
  std::optional<QRectF> firstLineOf(const GrammarHighlightData::Span& span) const;

  QPointer<editor::BravaEditor> editor_;
  std::shared_ptr<GrammarHighlightData> data_;
  QPointer<QWidget> viewport_;
  QPointer<GrammarCard> card_;
  QPoint pressedAt_;
  bool pressed_ = false;
  QMetaObject::Connection listChanged_;
  QMetaObject::Connection focusChanged_;
};

}  // namespace tellwick::writing_aids
