#pragma once

// The screen of "/shared/<token>": the shared document, or a project's
// readable text, as selectable plain text, or a page that says why a link
// is refused. It reads only the local database.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "core/theme/theme_data.h"
#include "features/collaboration/data/shared_view_loader.h"

class QLabel;
class QPushButton;
class QStackedLayout;
class QTextBrowser;
class QVBoxLayout;

namespace tellwick {
class ModalLayer;
class PreferenceStore;
}
namespace tellwick::comments {
class CommentsCubit;
}

namespace tellwick::collaboration {

class ExternalCommentUI;

struct SharedViewerServices {
  std::shared_ptr<ShareRepository> shares;
  std::shared_ptr<database::AppDatabase> database;
  ThemeData theme;
  // The viewer's tutorial: once after the first frame, and from "Help".
  std::function<void(QWidget* context)> showTutorialIfNeeded;
  std::function<void(QWidget* context)> showTutorial;
  // Outside comments on a "View + Comment" link; without these none are offered.
  std::function<std::shared_ptr<comments::CommentsCubit>()> createCommentsCubit;
  std::shared_ptr<PreferenceStore> preferences;
  // Escape (or Alt+Left): the page below, else the projects home.
  std::function<void()> back;
};

class SharedViewerScreen : public QWidget {
  Q_OBJECT

 public:
  SharedViewerScreen(QString token, SharedViewerServices services, QWidget* parent = nullptr);
  ~SharedViewerScreen() override;

  enum class ViewState { loading, error, loaded };
  ViewState viewState() const { return state_; }
  const SharedView& view() const { return view_; }

  // Of the error page and the document view, for tests.
  QLabel* errorTitle() const { return errorTitle_; }
  QLabel* projectNameLabel() const { return projectName_; }
  QLabel* documentTitleLabel() const { return documentTitle_; }
  QTextBrowser* textView() const { return text_; }
  QWidget* permissionChip() const { return chip_; }
  QPushButton* openButton() const { return open_; }
  // Beside the text on a window at least 900 wide, while commenting is possible.
  ExternalCommentUI* comments() const { return comments_; }
  bool canComment() const { return commentsCubit_ != nullptr && view_.commentDocumentId.has_value(); }
  // Below 900 wide, while commenting is possible: "Comments", which opens
  // the same comments in a sheet that can be dragged between 30 % and 90 %
  // of the window's height.
  QPushButton* commentsButton() const { return commentsButton_; }
  void openCommentsSheet();
  ModalLayer* commentsSheet() const;
  // The sheet's top edge follows a drag of its handle to `windowY`.
  void dragCommentsSheetTo(int windowY);

  static bool isCompactWidth(int width) { return width < 600; }
  static bool isWideEnoughForComments(int width) { return width >= 900; }
  static constexpr double kSheetStart = 0.6;
  static constexpr double kSheetLeast = 0.3;
  static constexpr double kSheetMost = 0.9;

 signals:
  void loaded();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void load();
  void showError(SharedViewError error);
  void showDocument();
  void applyWidth();
  void placeCommentsButton();
  void returnCommentsToColumn();

  QString token_;
  SharedViewerServices services_;
  ViewState state_ = ViewState::loading;
  SharedView view_;
  QStackedLayout* stack_ = nullptr;
  QWidget* errorPage_ = nullptr;
  QLabel* errorIcon_ = nullptr;
  QLabel* errorTitle_ = nullptr;
  QLabel* errorMessage_ = nullptr;
  QWidget* documentPage_ = nullptr;
  QWidget* column_ = nullptr;
  QVBoxLayout* columnLayout_ = nullptr;
  QWidget* chip_ = nullptr;
  QLabel* chipLabel_ = nullptr;
  QPushButton* open_ = nullptr;
  QLabel* projectName_ = nullptr;
  QLabel* documentTitle_ = nullptr;
  QTextBrowser* text_ = nullptr;
  QWidget* commentsColumn_ = nullptr;
  ExternalCommentUI* comments_ = nullptr;
  QPushButton* commentsButton_ = nullptr;
  QPointer<ModalLayer> sheet_;
  QWidget* sheetBody_ = nullptr;
  std::shared_ptr<comments::CommentsCubit> commentsCubit_;
};

}  // namespace tellwick::collaboration
