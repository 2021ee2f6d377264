#pragma once

// The editor's side panel of the open document's comments: a header with
// the counts and toggles, one thread per top-level comment (two reply levels
// shown), an inline reply field, and the empty and error views. It follows
// the comments state and calls its operations.

#include <QFrame>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "features/comments/bloc/comments_cubit.h"

class QLabel;
class QPlainTextEdit;
class QToolButton;
class QVBoxLayout;

namespace tellwick::comments {

// One comment: avatar, author, time, body and its actions.
class CommentCard : public QFrame {
  Q_OBJECT

 public:
  struct Callbacks {
    std::function<void()> tap;
    std::function<void()> resolve;
    std::function<void()> reopen;
    std::function<void()> remove;  // after the confirmation
    std::function<void()> reply;   // absent: no "Reply"
  };
  // Asks before a delete; true to go on. Tests replace it.
  using Confirm = std::function<bool(QWidget* parent)>;

  CommentCard(const CommentEntity& comment, bool active, int depth, Callbacks callbacks, const DateTime& now,
              Confirm confirm = {}, QWidget* parent = nullptr);

  // "Delete Comment", with "Cancel" and "Delete".
  static bool confirmDelete(QWidget* parent);

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  Callbacks callbacks_;
};

class CommentsPanel : public QWidget {
  Q_OBJECT

 public:
  struct Callbacks {
    std::function<void()> close;
    std::function<void(const std::string&)> commentTapped;
    std::function<void()> addComment;
  };
  using Clock = std::function<DateTime()>;

  CommentsPanel(std::shared_ptr<CommentsCubit> cubit, std::string documentId, std::string authorName,
                Callbacks callbacks, QWidget* parent = nullptr, Clock clock = {},
                CommentCard::Confirm confirm = {});
  ~CommentsPanel() override;

  // The reply field's text, for the tests and the screen's shortcuts.
  QPlainTextEdit* replyField() const { return replyField_; }
  void submitReply();

 private:
  void rebuild();
  void addThread(QVBoxLayout* list, const CommentsState& state, const CommentEntity& comment, int depth);
  QWidget* makeReplyField(const CommentEntity& parent, int depth);

  std::shared_ptr<CommentsCubit> cubit_;
  std::string documentId_;
  std::string authorName_;
  Callbacks callbacks_;
  Clock clock_;
  CommentCard::Confirm confirm_;
  Subscription subscription_;
  QLabel* title_ = nullptr;
  QLabel* mutedTotal_ = nullptr;
  QToolButton* visibility_ = nullptr;
  QWidget* body_ = nullptr;
  QPlainTextEdit* replyField_ = nullptr;
  std::optional<CommentEntity> replyParent_;
};

}  // namespace tellwick::comments
