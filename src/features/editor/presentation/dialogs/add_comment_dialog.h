#pragma once

// A comment on the text selected in the editor: where it is anchored, the
// quote it shows, and the dialog in which the writer types it.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/theme/theme_data.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tellwick {
class ModalLayer;
}

namespace tellwick::editor {

class DocumentSelection;
class MutableDocument;

// A comment covers part of one node: a selection running into later nodes
// ends with its first node's text.
struct CommentAnchor {
  QString nodeId;
  int startOffset = 0;
  int endOffset = 0;
  QString quote;  // empty for a node without text
  friend bool operator==(const CommentAnchor&, const CommentAnchor&) = default;
};

// None when either end of the selection names a node not in the document.
std::optional<CommentAnchor> commentAnchorFor(const MutableDocument& document, const DocumentSelection& selection);
// Up to 80 characters whole; a longer quote is cut to 77 and "...".
QString commentQuoteShown(const QString& quote);

class AddCommentDialog : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kBodyLimit = 2000;

  AddCommentDialog(const QString& quote, const ThemeData& theme, QWidget* parent = nullptr);

  QLabel* quoteLabel() const { return quote_; }
  QPlainTextEdit* bodyField() const { return body_; }
  QPushButton* saveButton() const { return save_; }
  QPushButton* cancelButton() const { return cancel_; }

 signals:
  // The trimmed text; an empty one is not sent and the dialog stays.
  void saved(const QString& body);
  void cancelled();

 private:
  QLabel* quote_ = nullptr;
  QPlainTextEdit* body_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

// The dialog over `context`'s window; `save` runs after it has closed.
QPointer<ModalLayer> showAddCommentDialog(QWidget* context, const QString& quote, const ThemeData& theme,
                                          std::function<void(const QString& body)> save);

}  // namespace tellwick::editor
