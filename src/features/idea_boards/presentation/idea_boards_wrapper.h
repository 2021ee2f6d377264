#pragma once

// The "boards" page of a project: the board list, or one open board on its
// canvas. It owns what the boards show (the list, the open board with its
// pins, links and drawings), saves pin positions and the viewport 500 ms
// after the last change, keeps the open board in step with the database
// through the pin watch, and holds the canvas's undo history while a board
// stays open. The last open board reopens on the next visit.

#include <QImage>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/idea_boards/bloc/canvas_undo_manager.h"
#include "features/idea_boards/data/repositories/idea_board_repository.h"
#include "features/idea_boards/presentation/idea_boards_wrapper_helpers.h"
#include "features/idea_boards/presentation/screens/board_detail_screen.h"
#include "platform/stream/stream.h"
#include "platform/time/timer_source.h"

class QLabel;
class QPushButton;
class QStackedWidget;

namespace tellwick::tutorials {
class TutorialCubit;
}

namespace tellwick {
class LoadingSpinner;
}

namespace tellwick::idea_boards {

class BoardsListScreen;

// An entity a board can link to: its id and name.
struct LinkableEntity {
  std::string id;
  std::string name;
};

struct IdeaBoardsServices {
  std::shared_ptr<IdeaBoardRepository> boards;
  std::function<ThemeData()> theme;
  std::shared_ptr<TimerSource> timers;  // a Qt timer source when none
  // The project's characters and locations, in the order to list them; none when the read failed.
  std::function<std::optional<std::vector<LinkableEntity>>(const std::string& projectId)> characters;
  std::function<std::optional<std::vector<LinkableEntity>>(const std::string& projectId)> locations;
  std::function<void(QWidget* context)> showTutorial;
  std::shared_ptr<tutorials::TutorialCubit> tutorials;
  // Replaces the image file dialog (tests).
  std::function<std::optional<QString>(QWidget*)> pickImageFile;
  // Replaces the "Link Character" / "Link Location" choice (tests): the index chosen, or none.
  std::function<std::optional<std::size_t>(const QString& title, const QStringList& names)> chooseEntity;
};

class IdeaBoardsWrapper : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSaveDelayMs = 500;

  IdeaBoardsWrapper(QString projectId, IdeaBoardsServices services, QWidget* parent = nullptr);
  ~IdeaBoardsWrapper() override;

  bool isLoading() const { return isLoading_; }
  const std::optional<QString>& error() const { return error_; }
  const std::vector<IdeaBoardEntity>& boards() const { return boards_; }
  const std::optional<IdeaBoardEntity>& selectedBoard() const { return selectedBoard_; }
  const std::vector<IdeaBoardPinEntity>& pins() const { return pins_; }
  const std::vector<IdeaBoardLinkEntity>& links() const { return links_; }
  const std::vector<CanvasDrawingEntity>& drawings() const { return drawings_; }
  const CanvasUndoManager& undoManager() const { return undoManager_; }
  const std::vector<PendingPinUpdate>& pendingPinUpdates() const { return pendingPinUpdates_; }
  const std::optional<PendingViewportUpdate>& pendingViewportUpdate() const { return pendingViewportUpdate_; }

  BoardsListScreen* listScreen() const { return list_; }
  BoardDetailScreen* detailScreen() const { return detail_; }
  QWidget* currentView() const;
  QPushButton* retryButton() const { return retry_; }
  QLabel* errorLabel() const { return errorLabel_; }

  // What the screens call.
  void createBoard();
  void renameBoard(const IdeaBoardEntity& board);
  void deleteBoard(const IdeaBoardEntity& board);
  void openBoard(const std::string& boardId) { loadBoardDetail(boardId); }
  void closeBoardDetail();
  void addPin();
  void addNote();
  void editPin(const IdeaBoardPinEntity& pin);
  void deletePin(const IdeaBoardPinEntity& pin);
  void manageLinks();
  void pickCharacterLink();
  void pickLocationLink();
  void onPinPositionChanged(const std::string& pinId, double x, double y, double width, double height);
  void onPinZIndexChanged(const std::string& pinId, std::int64_t zIndex);
  void onViewportChanged(double x, double y, double scale);
  void onDrawingCreated(const CanvasDrawingEntity& drawing);
  void onDrawingUpdated(const CanvasDrawingEntity& drawing);
  void onDrawingDeleted(const std::string& drawingId);
  void onUndo();
  void onRedo();

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct BoardContents {
    std::vector<IdeaBoardPinEntity> pins;
    std::vector<IdeaBoardLinkEntity> links;
    std::vector<CanvasDrawingEntity> drawings;
  };
  bool readContents(const std::string& boardId, BoardContents& contents);
  void loadBoards();
  void subscribeToBoardChanges();
  bool loadBoardDetail(const std::string& boardId);
  void subscribeToPinChanges(const std::string& boardId);
  void refreshBoardDetail(const std::string& boardId);
  void showCurrent();
  void showDetail();
  void flushPendingPinUpdates();
  void flushPendingViewportUpdate();
  void persistPinPositionNow(const std::string& pinId, double x, double y, std::optional<double> width,
                             std::optional<double> height, std::optional<std::int64_t> zIndex,
                             const QString& failureText);
  void applyPinLayout(const std::string& pinId, double x, double y, double width, double height);
  void applyPinZIndex(const std::string& pinId, std::int64_t zIndex);
  void recordAction(CanvasAction action);
  template <class Action>
  void forgetDrawingAction(const std::string& drawingId);
  void showUndoState();
  void applyAction(const CanvasAction& action);
  void reverseAction(const CanvasAction& action);
  // Shows "<text>. Please try again." and reads the open board again.
  void backgroundWriteFailed(const QString& text, const std::string& logText);
  void showError(const QString& text, const std::string& logText = {});
  void pickLink(bool characters);
  IdeaBoardPinEntity* findPin(const std::string& id);
  std::string openProjectId() const;
  // A switched look on screen reaches every page in place.
  void refreshTheme();
  std::map<std::string, QImage> boardCovers();

  QString projectId_;
  IdeaBoardsServices services_;
  ThemeData theme_;
  std::shared_ptr<IdeaBoardRepository> repo_;
  std::shared_ptr<TimerSource> timers_;

  bool isLoading_ = true;
  std::optional<QString> error_;
  std::vector<IdeaBoardEntity> boards_;
  // Each board's cover (its first picture), kept while that pin stays as it was.
  struct BoardCover {
    std::string pinKey;
    QImage image;
  };
  std::map<std::string, BoardCover> covers_;
  Subscription boardsSubscription_;
  Subscription pinsSubscription_;
  std::optional<IdeaBoardEntity> selectedBoard_;
  std::vector<IdeaBoardPinEntity> pins_;
  std::vector<IdeaBoardLinkEntity> links_;
  std::vector<CanvasDrawingEntity> drawings_;
  std::unique_ptr<Timer> pinSaveTimer_;
  std::vector<PendingPinUpdate> pendingPinUpdates_;  // in the order first queued
  std::unique_ptr<Timer> viewportSaveTimer_;
  std::optional<PendingViewportUpdate> pendingViewportUpdate_;
  CanvasUndoManager undoManager_;
  std::optional<std::string> pendingRestoreBoardId_;

  QStackedWidget* stack_ = nullptr;
  QWidget* loading_ = nullptr;
  QWidget* errorView_ = nullptr;
  QLabel* errorLabel_ = nullptr;
  QLabel* errorIcon_ = nullptr;
  LoadingSpinner* spinner_ = nullptr;
  std::vector<QLabel*> pageTitles_;
  QPushButton* retry_ = nullptr;
  bool themeRefreshPending_ = false;
  BoardsListScreen* list_ = nullptr;
  BoardDetailScreen* detail_ = nullptr;
};

}  // namespace tellwick::idea_boards
