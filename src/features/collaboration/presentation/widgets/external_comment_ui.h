#pragma once

// The comments area of a shared document for a reader without an account:
// a prompt for a display name, then the comment box and the document's
// comments. The name is one preference of the installation.

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/theme/theme_data.h"
#include "features/comments/domain/comment_entity.h"
#include "platform/stream/stream.h"

namespace tellwick {
class PreferenceStore;
}
namespace tellwick::comments {
class CommentsCubit;
}

namespace tellwick::collaboration {

inline constexpr char kCommenterNameKey[] = "external_commenter_display_name";

// "Just now", "<m>m ago", "<h>h ago", "<d>d ago", else "<month>/<day>".
QString relativeCommentTime(const DateTime& createdAt, const DateTime& now);

// An outside comment: a new id, no anchor, no project, the external flag.
comments::CommentEntity outsideComment(const std::string& documentId, const std::string& authorName,
                                       const std::string& body, const DateTime& now);

// `> "<selection>"`, two line feeds and the comment; the comment alone for
// an empty selection.
std::string quotedCommentBody(const std::string& selection, const std::string& comment);
// The passage as the dialog shows it: at most 200 UTF-16 units, then "...".
QString shortenedPassage(const QString& selection);

// "Add comment" on a selection of the shared text: the quoted passage, the
// name (only when none is stored) and the comment. On "Add comment" it
// stores the trimmed name and emits the comment to add.
class AddCommentFromSelectionDialog;
void showAddCommentFromSelection(QWidget* context, const QString& selection, const std::string& documentId,
                                 std::shared_ptr<comments::CommentsCubit> comments,
                                 std::shared_ptr<PreferenceStore> preferences, const ThemeData& theme);

class ExternalCommentUI : public QWidget {
  Q_OBJECT

 public:
  using Clock = std::function<DateTime()>;

  ExternalCommentUI(std::string documentId, std::shared_ptr<comments::CommentsCubit> comments,
                    std::shared_ptr<PreferenceStore> preferences, const ThemeData& theme, Clock clock = {},
                    QWidget* parent = nullptr);
  ~ExternalCommentUI() override;

  const std::optional<std::string>& displayName() const { return name_; }
  // Of the prompt (null while the panel shows) and of the panel.
  QLineEdit* nameField() const { return nameField_; }
  QLabel* nameError() const { return nameError_; }
  QPushButton* startButton() const { return start_; }
  QPlainTextEdit* commentField() const { return commentField_; }
  QPushButton* sendButton() const { return send_; }
  QPushButton* changeNameButton() const { return changeName_; }
  QWidget* commentList() const { return list_; }

  void chooseName();
  void sendComment();

 private:
  void showPrompt();
  void showPanel();
  void showComments();
  void clear();

  std::string documentId_;
  std::shared_ptr<comments::CommentsCubit> comments_;
  std::shared_ptr<PreferenceStore> preferences_;
  ThemeData theme_;
  Clock clock_;
  std::optional<std::string> name_;
  Subscription watch_;
  QVBoxLayout* layout_ = nullptr;
  QWidget* content_ = nullptr;
  QPointer<QLineEdit> nameField_;
  QPointer<QLabel> nameError_;
  QPointer<QPushButton> start_;
  QPointer<QPlainTextEdit> commentField_;
  QPointer<QPushButton> send_;
  QPointer<QPushButton> changeName_;
  QPointer<QWidget> list_;
  QPointer<QVBoxLayout> listLayout_;
};

}  // namespace tellwick::collaboration
