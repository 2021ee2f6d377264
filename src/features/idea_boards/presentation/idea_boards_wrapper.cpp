/*
 * Runs a project's idea boards screen: it decides whether the loading, error, list or open-board
 * page is on top, and carries edits between the canvas and the repository. Loads and edits change
 * the members that describe the open board, and showDetail then pushes them into the detail
 * screen. Drawing edits, moves and stacking changes are recorded for undo and shown before they
 * are stored; a failed write is taken back or followed by a fresh read. Moves and viewport changes
 * wait in queues for a timer, so switching or closing a board writes them out first.
 */
#include "features/idea_boards/presentation/idea_boards_wrapper.h"

#include <QApplication>
#include <QBoxLayout>
#include <QBuffer>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>

#include "core/errors/error_sanitizer.h"
#include "core/router/back_navigation.h"
#include "core/router/navigation_memory.h"
#include "core/theme/current_theme.h"
#include "core/utils/app_error_snack_bar.h"
#include "core/utils/app_snack_bar.h"
#include "core/utils/responsive.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/loading_spinner.h"
#include "features/idea_boards/presentation/dialogs/pin_editor_dialog.h"
#include "features/idea_boards/presentation/screens/boards_list_screen.h"
#include "features/idea_boards/presentation/widgets/pins/pin_image_cache.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/home_form_dialogs.h"
#include "core/widgets/home_style.h"
#include "core/widgets/shell_style.h"
#include "features/tutorials/presentation/tutorial_trigger.h"
#include "platform/log/debug_log.h"

namespace tellwick::idea_boards {

namespace {

// Together with the project id this is the key of the remembered board. It is saved when a board
// opens and cleared when that board closes, is deleted or turns out to be gone.
const QString kSection = QString::fromLatin1(NavigationMemory::boards);

QString persistenceLog(const char* what, const database::DatabaseError& error) {
  return QStringLiteral("Idea Boards persistence error during %1: %2")
      .arg(QLatin1String(what), QString::fromStdString(error.logText()));
}

// A titled list of names; choosing one closes it with that index.
class EntityChoiceDialog : public QDialog {
 public:
  // The index handed to `chosen` is the position in `names`, so the caller must keep its own list
  // in the same order.
  EntityChoiceDialog(const QString& title, const QStringList& names, std::function<void(std::size_t)> chosen,
                     const ThemeData& theme)
      : theme_(theme) {
    setAccessibleName(title);
    auto* column = projects::dialogColumn(this);
    column->addWidget(projects::dialogTitle(title, theme_, this));
    for (int i = 0; i < names.size(); ++i) {
      auto* option = projects::dialogButton(names[i], projects::ButtonLook::text, theme_, this);
      column->addWidget(option);
      // The callback and the index are captured by value, because the loop and the constructor's
      // parameters are gone when a click arrives.
      connect(option, &QPushButton::clicked, this, [this, chosen, i] {
        accept();
        chosen(std::size_t(i));
      });
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    projects::paintDialogPanel(painter, rect(), theme_);
  }

 private:
  ThemeData theme_;
};

}  // namespace

IdeaBoardsWrapper::IdeaBoardsWrapper(QString projectId, IdeaBoardsServices services, QWidget* parent)
    : QWidget(parent), projectId_(std::move(projectId)), services_(std::move(services)) {
  setObjectName(QStringLiteral("ideaBoardsWrapper"));
  theme_ = currentAppTheme(services_.theme);
  repo_ = services_.boards;
  timers_ = services_.timers ? services_.timers : makeQtTimerSource();
  const ColorScheme s = projects::schemeOf(theme_);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  stack_ = new QStackedWidget(this);
  column->addWidget(stack_);

  // Puts a body under a 64 pixel title bar and adds both to the stack as one page. The title
  // labels are collected so that refreshTheme can restyle them.
  const auto titled = [&](QWidget* body) {
    auto* page = new QWidget(stack_);
    auto* pageColumn = new QVBoxLayout(page);
    pageColumn->setContentsMargins(0, 0, 0, 0);
    auto* appBar = new QWidget(page);
    appBar->setFixedHeight(64);
    auto* bar = new QHBoxLayout(appBar);
    bar->setContentsMargins(16, 0, 8, 0);
    auto* title = new QLabel(QStringLiteral("Idea Boards"), appBar);
    projects::styleLabel(title, theme_.textTheme.titleLarge, s.onSurface);
    pageTitles_.push_back(title);
    bar->addWidget(title, 1);
    pageColumn->addWidget(appBar);
    body->setParent(page);
    pageColumn->addWidget(body, 1);
    stack_->addWidget(page);
    return page;
  };
  auto* spinnerBody = new QWidget;
  auto* spinnerColumn = new QVBoxLayout(spinnerBody);
  spinner_ = new LoadingSpinner(s.primary, spinnerBody);
  spinnerColumn->addWidget(spinner_, 0, Qt::AlignCenter);
  loading_ = titled(spinnerBody);

  auto* errorBody = new QWidget;
  auto* errorColumn = new QVBoxLayout(errorBody);
  errorColumn->setAlignment(Qt::AlignCenter);
  errorColumn->setSpacing(16);
  errorIcon_ = formIconLabel(QStringLiteral("error_outline"), 64, errorBody);
  QPalette errorPalette = errorIcon_->palette();
  errorPalette.setColor(QPalette::WindowText, s.error);
  errorIcon_->setPalette(errorPalette);
  errorColumn->addWidget(errorIcon_, 0, Qt::AlignHCenter);
  errorLabel_ = new QLabel(errorBody);
  // Error text is shown literally, so characters that look like markup are not interpreted.
  errorLabel_->setTextFormat(Qt::PlainText);
  errorLabel_->setWordWrap(true);
  errorLabel_->setAlignment(Qt::AlignCenter);
  projects::styleLabel(errorLabel_, theme_.textTheme.bodyMedium, s.onSurface);
  errorColumn->addWidget(errorLabel_, 0, Qt::AlignHCenter);
  retry_ = projects::dialogButton(QStringLiteral("Retry"), projects::ButtonLook::filled, theme_, errorBody);
  errorColumn->addWidget(retry_, 0, Qt::AlignHCenter);
  // A successful load does not reset error_, so it has to be cleared here; otherwise currentView
  // would go on choosing the error page after the retry.
  connect(retry_, &QPushButton::clicked, this, [this] {
    isLoading_ = true;
    error_.reset();
    showCurrent();
    loadBoards();
  });
  errorView_ = titled(errorBody);

  BoardsListCallbacks listCallbacks;
  listCallbacks.onCreate = [this] { createBoard(); };
  listCallbacks.onOpen = [this](const IdeaBoardEntity& b) { loadBoardDetail(b.id); };
  listCallbacks.onRename = [this](const IdeaBoardEntity& b) { renameBoard(b); };
  listCallbacks.onDelete = [this](const IdeaBoardEntity& b) { deleteBoard(b); };
  listCallbacks.onHelp = [this] {
    if (services_.showTutorial) services_.showTutorial(this);
  };
  list_ = new BoardsListScreen(std::move(listCallbacks), theme_);
  stack_->addWidget(new tutorials::TutorialTrigger(tutorials::TutorialId::ideaBoards, services_.tutorials, list_, stack_));

  // Installed on the application so that back keys are seen whichever child has the focus.
  // eventFilter narrows this down to its own window, and the destructor removes it.
  qApp->installEventFilter(this);
  // Has to be set before loadBoards runs, which takes the id out and opens that board instead of
  // stopping at the list.
  pendingRestoreBoardId_ = [&]() -> std::optional<std::string> {
    auto remembered = NavigationMemory::get(projectId_, kSection);
    if (!remembered) return std::nullopt;
    return remembered->toStdString();
  }();
  showCurrent();
  loadBoards();
  subscribeToBoardChanges();
}

IdeaBoardsWrapper::~IdeaBoardsWrapper() {
  qApp->removeEventFilter(this);
  // The watches end first, so the writes further down cannot set off reloads while the screen is
  // being destroyed.
  boardsSubscription_.cancel();
  pinsSubscription_.cancel();
  // Also when the writer leaves the boards for another screen.
  if (detail_ && detail_->canvas() && detail_->canvas()->isTextEditOpen()) detail_->canvas()->commitTextAnnotation();
  // Whatever still waits in the queues is written now, since the timers that would have done it
  // end with this object.
  flushPendingPinUpdates();
  flushPendingViewportUpdate();
  pinSaveTimer_.reset();
  viewportSaveTimer_.reset();
}

// The order is the priority: loading beats an error, and an error beats an open board. A board
// counts as open only when both its record and its detail screen exist, which matters after a
// deletion, where the record goes but the screen stays for the time being.
QWidget* IdeaBoardsWrapper::currentView() const {
  if (isLoading_) return loading_;
  if (error_) return errorView_;
  if (selectedBoard_ && detail_) return detail_;
  return list_;
}

void IdeaBoardsWrapper::showCurrent() {
  if (error_) errorLabel_->setText(*error_);
  // The list is brought up to date even when another page ends up on top. This asks the database
  // for one pin per board on every call, while pictures are decoded again only when they have
  // changed.
  list_->setBoards(boards_, boardCovers());
  QWidget* view = currentView();
  // In the stack the list sits inside its tutorial trigger, so the page to select is the list's
  // parent and not the list itself.
  stack_->setCurrentWidget(view == list_ ? list_->parentWidget() : view);
}

namespace {

// A pin's picture at a card's size at most; a null image when it cannot be read.
QImage readCover(const IdeaBoardPinEntity& pin) {
  constexpr int kCoverSide = 480;
  // Declared outside the branches because the reader keeps only a pointer to the buffer, and the
  // buffer one to the bytes; both must live until read has run.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  QImageReader reader;
  // Embedded data comes before the path here, and an empty string counts as no data, so such a pin
  // falls back to its file.
  if (pin.imageBase64 && !pin.imageBase64->empty()) {
    bytes = QByteArray::fromBase64(QByteArray::fromStdString(*pin.imageBase64));
    buffer.open(QIODevice::ReadOnly);
    reader.setDevice(&buffer);
  } else if (pin.imagePath && isPinImagePathReadable(QString::fromStdString(*pin.imagePath))) {
    reader.setFileName(QString::fromStdString(*pin.imagePath));
  } else {
    return {};
  }
  // Asked for before decoding, so the reader can scale while it loads. Pictures are only ever
  // shrunk: 1920 by 1080 becomes 480 by 270, while 300 by 200 stays as it is. If the format does
  // not tell its size, the picture is read unscaled.
  const QSize size = reader.size();
  if (size.isValid() && (size.width() > kCoverSide || size.height() > kCoverSide)) {
    reader.setScaledSize(size.scaled(kCoverSide, kCoverSide, Qt::KeepAspectRatio));
  }
  return reader.read();
}

}  // namespace

std::map<std::string, QImage> IdeaBoardsWrapper::boardCovers() {
  std::map<std::string, QImage> out;
  std::map<std::string, BoardCover> kept;
  for (const IdeaBoardEntity& board : boards_) {
    auto pin = repo_->getFirstImagePin(board.id);
    // A board without a picture, or whose pin cannot be read, gets no cover and also drops out of
    // the cache.
    if (!pin.ok() || !pin.value()) continue;
    // Pin id and update time together tell whether the cached picture still holds: another first
    // pin or an edit of the same one changes the key and forces a new decode.
    const std::string key = pin.value()->id + '@' + pin.value()->updatedAt.toIso8601();
    auto known = covers_.find(board.id);
    BoardCover cover = known != covers_.end() && known->second.pinKey == key
                           ? known->second
                           : BoardCover{key, readCover(*pin.value())};
    if (!cover.image.isNull()) out[board.id] = cover.image;
    // Failed decodes are kept too, as null images, so a broken picture is not read again on each
    // refresh but only once its pin changes.
    kept[board.id] = std::move(cover);
  }
  // Replacing the whole cache, rather than adding to it, lets go of the covers of boards that no
  // longer exist.
  covers_ = std::move(kept);
  return out;
}

std::string IdeaBoardsWrapper::openProjectId() const {
  return selectedBoard_ ? selectedBoard_->projectId : projectId_.toStdString();
}

// --- list ---

void IdeaBoardsWrapper::loadBoards() {
  auto boards = repo_->getBoards(projectId_.toStdString());
  if (!boards.ok()) {
    logDebug(QStringLiteral("Failed to load boards: ") + QString::fromStdString(boards.error().logText()));
    // The log gets the full error text, the page only the message after it has passed through the
    // sanitizer.
    error_ = QStringLiteral("Failed to load boards: ") +
             sanitizeErrorForDisplay(ErrorInfo(QString::fromStdString(boards.error().message())));
    // The remembered board has not been taken yet at this point, so a Retry that succeeds still
    // opens it.
    isLoading_ = false;
    showCurrent();
    return;
  }
  boards_ = std::move(boards).value();
  isLoading_ = false;
  if (pendingRestoreBoardId_) {
    // Taken out by the exchange, so restoring is tried once. Later reloads, such as those after a
    // change of the boards table, must not open the board again by themselves.
    const std::string id = *std::exchange(pendingRestoreBoardId_, std::nullopt);
    const bool exists = std::any_of(boards_.begin(), boards_.end(), [&](const auto& b) { return b.id == id; });
    if (exists) {
      // The list goes up first, so there is a valid page on screen if opening the board fails.
      showCurrent();
      loadBoardDetail(id);
      return;
    }
    NavigationMemory::clear(projectId_, kSection);
  }
  showCurrent();
}

void IdeaBoardsWrapper::subscribeToBoardChanges() {
  // A guarded pointer becomes null when the widget is destroyed, so a callback that arrives late
  // does nothing instead of reaching a dead object.
  QPointer<IdeaBoardsWrapper> self(this);
  boardsSubscription_ = repo_->watchBoards(projectId_.toStdString())
                            .listen(
                                [self](const auto&) {
                                  // The rows that come with the signal are ignored: they carry no
                                  // pin counts, which getBoards adds.
                                  if (self) self->loadBoards();
                                },
                                [](const std::string& error) {
                                  logDebug(QStringLiteral("Board watch stream error: ") + QString::fromStdString(error));
                                });
}

void IdeaBoardsWrapper::createBoard() {
  QPointer<IdeaBoardsWrapper> self(this);
  showTextInputDialog(
      this, QStringLiteral("New Board"), QStringLiteral("My Board"),
      [self](std::optional<QString> title) {
        // This is the check for an empty title that createBoard leaves to its callers. Cancelling
        // arrives as none and ends here as well.
        if (!self || !title || title->isEmpty()) return;
        auto made = self->repo_->createBoard(self->projectId_.toStdString(), title->toStdString());
        if (!made.ok()) return self->showError(QStringLiteral("Failed to create board"), made.error().logText());
        self->loadBoards();
      },
      theme_);
}

void IdeaBoardsWrapper::renameBoard(const IdeaBoardEntity& board) {
  QPointer<IdeaBoardsWrapper> self(this);
  showTextInputDialog(
      this, QStringLiteral("Rename Board"), QString::fromStdString(board.title),
      [self, board](std::optional<QString> title) {
        if (!self || !title || title->isEmpty()) return;
        // updateBoard writes title, description and cover together, so the copy carries the latter
        // two as they were when the dialog was opened.
        auto saved = self->repo_->updateBoard(board.copyWith({.title = title->toStdString()}));
        if (!saved.ok()) return self->showError(QStringLiteral("Failed to rename board"), saved.error().logText());
        self->loadBoards();
        // loadBoards refreshes only the list's records; the open board keeps its own copy and
        // needs a load of its own to show the new title.
        if (self->selectedBoard_ && self->selectedBoard_->id == board.id) self->loadBoardDetail(board.id);
      },
      theme_);
}

void IdeaBoardsWrapper::deleteBoard(const IdeaBoardEntity& board) {
  auto* dialog = new projects::ConfirmDialog(
      QStringLiteral("Delete Board?"),
      QStringLiteral("Are you sure you want to delete \"%1\" and all its items?").arg(QString::fromStdString(board.title)),
      QStringLiteral("Delete"), theme_);
  dialog->setObjectName(QStringLiteral("deleteBoardDialog"));
  applyResponsiveDialogConstraints(dialog, this);
  QPointer<IdeaBoardsWrapper> self(this);
  connect(dialog, &projects::ConfirmDialog::confirmed, this, [self, board] {
    if (!self) return;
    auto removed = self->repo_->deleteBoard(board.id);
    if (!removed.ok()) return self->showError(QStringLiteral("Failed to delete board"), removed.error().logText());
    // Forgotten only when it is the remembered board; the memory of another one stays.
    if (NavigationMemory::get(self->projectId_, kSection) == QString::fromStdString(board.id))
      NavigationMemory::clear(self->projectId_, kSection);
    if (self->selectedBoard_ && self->selectedBoard_->id == board.id) {
      // Queued writes are dropped rather than flushed, because the rows they were meant for went
      // with the board. A timer that still fires finds empty queues. With the record reset,
      // currentView falls back to the list in the reload below.
      self->pinsSubscription_.cancel();
      self->pendingPinUpdates_.clear();
      self->pendingViewportUpdate_.reset();
      self->undoManager_.clear();
      self->selectedBoard_.reset();
      self->pins_.clear();
      self->links_.clear();
      self->drawings_.clear();
    }
    self->loadBoards();
  });
  projects::showHomeDialog(this, dialog, theme_);
}

// --- the open board ---

bool IdeaBoardsWrapper::loadBoardDetail(const std::string& boardId) {
  // Opens a board, or reloads the one already open. The board, pins, links and drawings are
  // replaced together at the very end, after the reads they need have worked, so a failed load
  // does not leave a mix of two boards. True means the board is on screen, and callers that record
  // an undo step afterwards depend on that.
  auto board = repo_->getBoard(boardId);
  if (!board.ok()) {
    showError(QStringLiteral("Failed to load board"), board.error().logText());
    return false;
  }
  // A board deleted elsewhere leaves everything as it was, and is forgotten.
  if (!board.value()) {
    if (NavigationMemory::get(projectId_, kSection) == QString::fromStdString(boardId))
      NavigationMemory::clear(projectId_, kSection);
    return false;
  }
  NavigationMemory::save(projectId_, kSection, QString::fromStdString(boardId));
  // Switching boards: the old board's waiting writes go out while it is still selected, because
  // the viewport flush takes the project id from it. Only then does the pin watch move over. A
  // reload of the same board skips this and keeps its subscription.
  if (!selectedBoard_ || selectedBoard_->id != boardId) {
    flushPendingPinUpdates();
    flushPendingViewportUpdate();
    subscribeToPinChanges(boardId);
  }
  IdeaBoardEntity loaded = *board.value();
  BoardContents contents;
  if (!readContents(boardId, contents)) {
    showError(QStringLiteral("Failed to load board"));
    return false;
  }
  // Pins that were given a place are stored in one transaction and read back, so the screen shows
  // what the database holds, new update times included.
  const auto placed = autoPositionPins(contents.pins);
  if (!placed.empty()) {
    auto stored = repo_->batchUpdatePinPositions(placed);
    auto again = repo_->getPins(boardId);
    if (!stored.ok() || !again.ok()) {
      showError(QStringLiteral("Failed to load board"));
      return false;
    }
    contents.pins = std::move(again).value();
  }
  // A board stored as masonry becomes a canvas board when it is opened. A failed write is ignored,
  // since the loaded record is switched anyway and the next opening tries again.
  if (loaded.viewMode != BoardViewMode::canvas) {
    (void)repo_->updateBoardViewport(boardId, loaded.projectId, {.viewMode = BoardViewMode::canvas});
    loaded = loaded.copyWith({.viewMode = BoardViewMode::canvas});
  }
  selectedBoard_ = std::move(loaded);
  pins_ = std::move(contents.pins);
  links_ = std::move(contents.links);
  drawings_ = std::move(contents.drawings);
  showDetail();
  return true;
}

void IdeaBoardsWrapper::subscribeToPinChanges(const std::string& boardId) {
  // One board's pins are watched at a time, so the previous watch ends before the new one starts.
  pinsSubscription_.cancel();
  QPointer<IdeaBoardsWrapper> self(this);
  pinsSubscription_ = repo_->watchPins(boardId).listen(
      [self, boardId](const auto&) {
        // After the write that caused it has returned, and once per burst.
        if (!self) return;
        QTimer::singleShot(0, self, [self, boardId] {
          // Checked when the timer fires and not only when the signal came, because the board may
          // have been closed or switched in between.
          if (self && self->selectedBoard_ && self->selectedBoard_->id == boardId) self->refreshBoardDetail(boardId);
        });
      },
      [](const std::string& error) {
        logDebug(QStringLiteral("Pin watch stream error: ") + QString::fromStdString(error));
      });
}

bool IdeaBoardsWrapper::readContents(const std::string& boardId, BoardContents& contents) {
  // The output is filled only when all three reads have worked, so a caller never gets pins from a
  // read whose links or drawings failed.
  auto pins = repo_->getPins(boardId);
  if (!pins.ok()) return false;
  auto links = repo_->getLinksForBoard(boardId);
  if (!links.ok()) return false;
  auto drawings = repo_->getDrawingsForBoard(boardId);
  if (!drawings.ok()) return false;
  contents = {std::move(pins).value(), std::move(links).value(), std::move(drawings).value()};
  return true;
}

void IdeaBoardsWrapper::refreshBoardDetail(const std::string& boardId) {
  // The quiet counterpart of loadBoardDetail, used by the pin watch and after failed writes.
  // Failures are only logged, a board that is gone is ignored, and it neither places pins nor
  // changes the view mode or the remembered board.
  auto board = repo_->getBoard(boardId);
  if (board.ok() && !board.value()) return;
  BoardContents contents;
  if (!board.ok() || !readContents(boardId, contents)) {
    logDebug(QStringLiteral("Failed to refresh board detail"));
    return;
  }
  if (!selectedBoard_ || selectedBoard_->id != boardId) return;
  selectedBoard_ = *board.value();
  pins_ = std::move(contents.pins);
  links_ = std::move(contents.links);
  drawings_ = std::move(contents.drawings);
  showDetail();
}

void IdeaBoardsWrapper::showDetail() {
  if (!selectedBoard_) return;
  // For the same board only the inputs are replaced, which keeps the existing screen and its
  // canvas. Another board gets a new screen with fresh callbacks.
  if (detail_ && detail_->board().id == selectedBoard_->id) {
    detail_->setInputs(*selectedBoard_, pins_, links_, drawings_);
  } else {
    if (detail_) {
      stack_->removeWidget(detail_);
      detail_->deleteLater();
    }
    BoardDetailCallbacks callbacks;
    callbacks.onBack = [this] { closeBoardDetail(); };
    callbacks.onAddPin = [this] { addPin(); };
    callbacks.onAddNote = [this] { addNote(); };
    callbacks.onManageLinks = [this] { manageLinks(); };
    callbacks.onHelp = [this] {
      if (services_.showTutorial) services_.showTutorial(this);
    };
    CanvasBoardCallbacks& canvas = callbacks.canvas;
    // A plain tap needs nothing from this screen; editing arrives through its own callback.
    canvas.onPinTap = [](const IdeaBoardPinEntity&) {};
    canvas.onEditPin = [this](const IdeaBoardPinEntity& pin) { editPin(pin); };
    canvas.onDeletePin = [this](const IdeaBoardPinEntity& pin) { deletePin(pin); };
    canvas.onPinPositionChanged = [this](const std::string& id, double x, double y, double w, double h) {
      onPinPositionChanged(id, x, y, w, h);
    };
    canvas.onPinZIndexChanged = [this](const std::string& id, std::int64_t z) { onPinZIndexChanged(id, z); };
    canvas.onDrawingCreated = [this](const CanvasDrawingEntity& d) { onDrawingCreated(d); };
    canvas.onDrawingUpdated = [this](const CanvasDrawingEntity& d) { onDrawingUpdated(d); };
    canvas.onDrawingDeleted = [this](const std::string& id) { onDrawingDeleted(id); };
    canvas.onViewportChanged = [this](double x, double y, double s) { onViewportChanged(x, y, s); };
    canvas.onUndo = [this] { onUndo(); };
    canvas.onRedo = [this] { onRedo(); };
    // A remembered board opens without the list ever showing: its canvas asks for the tutorial too.
    callbacks.wrapCanvas = [this](QWidget* body) -> QWidget* {
      return new tutorials::TutorialTrigger(tutorials::TutorialId::ideaBoards, services_.tutorials, body);
    };
    detail_ = new BoardDetailScreen(*selectedBoard_, pins_, links_, drawings_, std::move(callbacks), theme_);
    stack_->addWidget(detail_);
  }
  stack_->setCurrentWidget(detail_);
  // A newly built canvas knows nothing of the undo history, so it is told each time the detail is
  // shown.
  showUndoState();
  // The canvas takes the focus so that its keys work right away. A hidden screen must not pull the
  // focus to itself.
  if (isVisible() && !detail_->canvas()->hasFocus()) detail_->canvas()->setFocus(Qt::OtherFocusReason);
}

bool IdeaBoardsWrapper::event(QEvent* event) {
  refreshAfterPaletteChange(event, this, themeRefreshPending_, [this] { refreshTheme(); });
  return QWidget::event(event);
}

// Restyles the widgets whose colours were fixed while they were built. A themed widget added to
// the constructor has to be added here too, or it keeps the old colours after a theme change.
void IdeaBoardsWrapper::refreshTheme() {
  const ThemeData next = currentAppTheme(services_.theme);
  if (next == theme_) return;
  theme_ = next;
  const ColorScheme s = projects::schemeOf(theme_);
  for (QLabel* title : pageTitles_) projects::styleLabel(title, theme_.textTheme.titleLarge, s.onSurface);
  spinner_->setColor(s.primary);
  QPalette errorPalette = errorIcon_->palette();
  errorPalette.setColor(QPalette::WindowText, s.error);
  errorIcon_->setPalette(errorPalette);
  projects::styleLabel(errorLabel_, theme_.textTheme.bodyMedium, s.onSurface);
  projects::styleDialogButton(retry_, projects::ButtonLook::filled, theme_);
  list_->setTheme(theme_);
  if (detail_) detail_->setTheme(theme_);
}

void IdeaBoardsWrapper::closeBoardDetail() {
  // Text still being typed on the canvas is kept when the board closes.
  if (detail_ && detail_->canvas() && detail_->canvas()->isTextEditOpen()) detail_->canvas()->commitTextAnnotation();
  NavigationMemory::clear(projectId_, kSection);
  // The watch ends before the flushes, so their writes do not schedule a refresh of a board that
  // is closing. The flushes in turn come before the record is reset, because the viewport write
  // reads its project id from there.
  pinsSubscription_.cancel();
  flushPendingPinUpdates();
  flushPendingViewportUpdate();
  undoManager_.clear();
  selectedBoard_.reset();
  pins_.clear();
  links_.clear();
  drawings_.clear();
  if (detail_) {
    stack_->removeWidget(detail_);
    // Closing can be started by the screen's own back callback, so it is deleted only once control
    // is back in the event loop.
    detail_->deleteLater();
    detail_ = nullptr;
  }
  // Reads the list afresh, so pin counts and covers reflect what was done on the board.
  loadBoards();
}

bool IdeaBoardsWrapper::eventFilter(QObject* watched, QEvent* event) {
  // While a board is open the back keys and button close it; arrows the
  // canvas claims for a selected pin stay the canvas's.
  if (!selectedBoard_ || !detail_ || !isVisible() || !watched->isWidgetType()) return false;
  auto* target = static_cast<QWidget*>(watched);
  // Events for other windows are left alone, and so are those that arrive while a modal is open,
  // where the keys belong to the dialog.
  if (target->window() != window() || hasOpenModal(window())) return false;
  bool back = false;
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // On macOS arrow keys carry the keypad flag. Without masking it, the exact comparison with Alt
    // below would fail there.
    const auto mods = key->modifiers() & ~Qt::KeypadModifier;
    // Escape on the canvas stays its "clear selection", even on a page the back keys would pop.
    if (key->key() == Qt::Key_Escape && mods == Qt::NoModifier && target == detail_->canvas()) {
      detail_->canvas()->clearSelection();
      return true;
    }
    back = key->key() == Qt::Key_Left && mods == Qt::AltModifier &&
           !(detail_->canvas()->hasFocus() && detail_->canvas()->selectedPinId());
  } else if (event->type() == QEvent::MouseButtonPress) {
    back = static_cast<QMouseEvent*>(event)->button() == Qt::BackButton;
  }
  if (!back) return false;
  // Closing takes down the detail screen, which may hold the very widget this event is meant for,
  // so it waits for the event loop. Two quick presses queue two closes, and the second finds no
  // board and does nothing.
  QTimer::singleShot(0, this, [this] {
    if (selectedBoard_) closeBoardDetail();
  });
  return true;
}

// --- pins ---

IdeaBoardPinEntity* IdeaBoardsWrapper::findPin(const std::string& id) {
  // The pointer leads into pins_ and goes stale as soon as that list is replaced, grows or
  // shrinks. Copy what is needed before calling something that reloads the board.
  auto it = std::find_if(pins_.begin(), pins_.end(), [&](const auto& p) { return p.id == id; });
  return it == pins_.end() ? nullptr : &*it;
}

void IdeaBoardsWrapper::addPin() {
  if (!selectedBoard_) return;
  QPointer<IdeaBoardsWrapper> self(this);
  const auto picked = showAddPinDialog(this, services_.pickImageFile);
  // The dialog returns only after the picking is over. By then the screen may have been destroyed
  // or the board closed, so both are checked again.
  if (!self || !picked || !selectedBoard_) return;
  if (!picked->imageBase64 && !picked->imagePath) return showError(QStringLiteral("Failed to add item"));
  // A copy, because loadBoardDetail replaces the selected record while its id is still needed.
  const IdeaBoardEntity board = *selectedBoard_;
  NewPin pin;
  pin.imagePath = picked->imagePath;
  pin.imageBase64 = picked->imageBase64;
  auto created = repo_->createPin(board.id, board.projectId, pin);
  if (!created.ok()) return showError(QStringLiteral("Failed to add item"), created.error().logText());
  if (!loadBoardDetail(board.id)) return;
  // The reload has normally given the new pin its place, so the undo step keeps the placed record.
  // A redo then brings the pin back where it was shown; the record from createPin has no position.
  const IdeaBoardPinEntity* placed = findPin(created.value().id);
  recordAction(PinCreatedAction{placed ? *placed : created.value()});
}

void IdeaBoardsWrapper::addNote() {
  if (!selectedBoard_) return;
  QPointer<IdeaBoardsWrapper> self(this);
  const std::string boardId = selectedBoard_->id;
  // The empty record has an empty id, by which the editor knows a new note: it is titled "Add
  // Note" and hides the delete button, so no delete callback is passed.
  showPinEditorDialog(
      this, IdeaBoardPinEntity{},
      [self, boardId](QString caption, QString notes) {
        // The note belongs to the board it was begun on. If that one is no longer open, nothing is
        // stored.
        if (!self || !self->selectedBoard_ || self->selectedBoard_->id != boardId) return;
        // A note left blank makes no pin.
        if (caption.trimmed().isEmpty() && notes.trimmed().isEmpty()) return;
        NewPin pin;
        pin.caption = caption.toStdString();
        pin.notes = notes.toStdString();
        auto created = self->repo_->createPin(boardId, self->selectedBoard_->projectId, pin);
        if (!created.ok()) return self->showError(QStringLiteral("Failed to add item"), created.error().logText());
        if (!self->loadBoardDetail(boardId)) return;
        const IdeaBoardPinEntity* placed = self->findPin(created.value().id);
        self->recordAction(PinCreatedAction{placed ? *placed : created.value()});
      },
      nullptr, theme_);
}

void IdeaBoardsWrapper::editPin(const IdeaBoardPinEntity& pin) {
  QPointer<IdeaBoardsWrapper> self(this);
  showPinEditorDialog(
      this, pin,
      [self, pin](QString caption, QString notes) {
        if (!self) return;
        // The copy dates from when the editor was opened, but updatePin stores only caption and
        // notes, so a move made in the meantime is not overwritten.
        auto saved = self->repo_->updatePin(pin.copyWith({.caption = caption.toStdString(), .notes = notes.toStdString()}));
        if (!saved.ok()) return self->showError(QStringLiteral("Failed to update item"), saved.error().logText());
        if (self->selectedBoard_) self->loadBoardDetail(self->selectedBoard_->id);
      },
      [self, pin] {
        if (!self) return;
        // The record in the list is preferred over the editor's copy, so that undoing the deletion
        // brings the pin back at its latest place.
        const IdeaBoardPinEntity* listed = self->findPin(pin.id);
        self->deletePin(listed ? *listed : pin);
      },
      theme_);
}

void IdeaBoardsWrapper::deletePin(const IdeaBoardPinEntity& pin) {
  // Copied first, because the reference may point into pins_, as it does when the editor deletes a
  // listed pin, and the reload below replaces that list.
  const IdeaBoardPinEntity record = pin;
  auto removed = repo_->deletePin(record.id);
  if (!removed.ok()) return showError(QStringLiteral("Failed to delete item"), removed.error().logText());
  // Recorded only after the row is gone, so a failed deletion leaves no undo step to remove.
  recordAction(PinDeletedAction{record});
  if (selectedBoard_) loadBoardDetail(selectedBoard_->id);
}

// --- links ---

void IdeaBoardsWrapper::manageLinks() {
  if (!selectedBoard_) return;
  QPointer<IdeaBoardsWrapper> self(this);
  showManageLinksDialog(
      this, links_, [self] { if (self) self->pickCharacterLink(); }, [self] { if (self) self->pickLocationLink(); },
      [self](const IdeaBoardLinkEntity& link) {
        if (!self) return;
        (void)self->repo_->deleteLink(link.id);
        // Reloads whether or not the deletion worked, so the links shown are those that are
        // stored.
        if (self->selectedBoard_) self->loadBoardDetail(self->selectedBoard_->id);
      },
      theme_);
}

void IdeaBoardsWrapper::pickCharacterLink() { pickLink(true); }
void IdeaBoardsWrapper::pickLocationLink() { pickLink(false); }

void IdeaBoardsWrapper::pickLink(bool characters) {
  const auto& read = characters ? services_.characters : services_.locations;
  const std::string type = characters ? "character" : "location";
  // Without a reader, or when the reader gives none, nothing happens. An empty list is a real
  // answer and gets a message.
  const auto entities = read ? read(projectId_.toStdString()) : std::optional<std::vector<LinkableEntity>>();
  if (!entities) return;
  if (entities->empty()) {
    showAppSnackBar(this, characters ? QStringLiteral("No characters in this project.")
                                     : QStringLiteral("No locations in this project."));
    return;
  }
  std::vector<LinkableEntity> remaining;
  for (const LinkableEntity& e : *entities) {
    // Type and id must both match, so a link to a location does not hide a character that happens
    // to have the same id.
    const bool linked = std::any_of(links_.begin(), links_.end(),
                                    [&](const auto& l) { return l.entityType == type && l.entityId == e.id; });
    if (!linked) remaining.push_back(e);
  }
  if (remaining.empty()) {
    showAppSnackBar(this, characters ? QStringLiteral("All characters already linked.")
                                     : QStringLiteral("All locations already linked."));
    return;
  }
  QStringList names;
  for (const auto& e : remaining) names << QString::fromStdString(e.name);
  const QString title = characters ? QStringLiteral("Link Character") : QStringLiteral("Link Location");
  QPointer<IdeaBoardsWrapper> self(this);
  // Holds its own copy of the offered list, so the index still means the same entity if the
  // board's links change while the choice is open.
  auto link = [self, remaining, type](std::size_t index) {
    if (!self || !self->selectedBoard_ || index >= remaining.size()) return;
    const IdeaBoardEntity board = *self->selectedBoard_;
    (void)self->repo_->createLink(board.id, remaining[index].id, type, board.projectId);
    self->loadBoardDetail(board.id);
  };
  // A supplied chooser answers directly and replaces the built-in dialog; no answer makes no link.
  if (services_.chooseEntity) {
    if (auto index = services_.chooseEntity(title, names)) link(*index);
    return;
  }
  auto* dialog = new EntityChoiceDialog(title, names, link, theme_);
  applyResponsiveDialogConstraints(dialog, this);
  projects::showHomeDialog(this, dialog, theme_);
}

// --- debounced saves ---

void IdeaBoardsWrapper::onPinPositionChanged(const std::string& pinId, double x, double y, double width,
                                             double height) {
  IdeaBoardPinEntity* pin = findPin(pinId);
  if (!pin || !selectedBoard_) return;
  // An absent coordinate counts as 0 and an absent size as 200, both in the comparison and in the
  // undo step. Undoing the first move of a pin without a size therefore stores 200 by 200 instead
  // of going back to none.
  const double oldX = pin->canvasX.value_or(0);
  const double oldY = pin->canvasY.value_or(0);
  const double oldW = pin->canvasWidth.value_or(200);
  const double oldH = pin->canvasHeight.value_or(200);
  // A drag that ends where it began makes neither an undo step nor a write.
  if (oldX == x && oldY == y && oldW == width && oldH == height) return;
  recordAction(PinMovedAction{pinId, oldX, oldY, oldW, oldH, x, y, width, height});
  applyPinLayout(pinId, x, y, width, height);
  PendingPinUpdate update{pinId, selectedBoard_->id, x, y, width, height};
  // The queue holds one entry per pin, and a later move overwrites it: three moves of one pin
  // before the timer fires give three undo steps but a single write with the last place.
  auto queued = std::find_if(pendingPinUpdates_.begin(), pendingPinUpdates_.end(),
                             [&](const auto& p) { return p.pinId == pinId; });
  if (queued != pendingPinUpdates_.end())
    *queued = update;
  else
    pendingPinUpdates_.push_back(update);
  QPointer<IdeaBoardsWrapper> self(this);
  pinSaveTimer_ = timers_->startSingleShot(kSaveDelayMs, [self] {
    if (self) self->flushPendingPinUpdates();
  });
}

void IdeaBoardsWrapper::flushPendingPinUpdates() {
  pinSaveTimer_.reset();
  // The queue is emptied before the writes start, so a failed one is not tried again and a call
  // that comes in meanwhile does not send them twice.
  const std::vector<PendingPinUpdate> pending = std::exchange(pendingPinUpdates_, {});
  bool failed = false;
  for (const PendingPinUpdate& p : pending) {
    auto written = repo_->updatePinPosition(p.pinId, p.boardId, p.x, p.y, p.width, p.height);
    // The loop goes on after a failure, so one pin that cannot be stored does not hold back the
    // others, and the writer gets one message for the whole batch.
    if (!written.ok()) {
      logDebug(persistenceLog("pin update", written.error()));
      failed = true;
    }
  }
  // The screen must not show places that were never stored.
  if (failed && selectedBoard_) backgroundWriteFailed(QStringLiteral("Failed to update item"), {});
}

void IdeaBoardsWrapper::onViewportChanged(double x, double y, double scale) {
  if (!selectedBoard_) return;
  // Only the latest viewport waits. It carries its own board id, so it is written to the board it
  // was made on.
  pendingViewportUpdate_ = PendingViewportUpdate{selectedBoard_->id, x, y, scale};
  QPointer<IdeaBoardsWrapper> self(this);
  viewportSaveTimer_ = timers_->startSingleShot(kSaveDelayMs, [self] {
    if (self) self->flushPendingViewportUpdate();
  });
}

void IdeaBoardsWrapper::flushPendingViewportUpdate() {
  viewportSaveTimer_.reset();
  if (!pendingViewportUpdate_) return;
  const PendingViewportUpdate v = *std::exchange(pendingViewportUpdate_, std::nullopt);
  // The board's own project id when that board is still open, otherwise the one this screen was
  // created for.
  const std::string projectId = selectedBoard_ && selectedBoard_->id == v.boardId ? selectedBoard_->projectId
                                                                                   : projectId_.toStdString();
  auto written = repo_->updateBoardViewport(v.boardId, projectId,
                                            {.viewportX = v.x, .viewportY = v.y, .viewportScale = v.scale});
  // Only logged, unlike a failed pin write, which also shows an error and reads the board again.
  if (!written.ok()) logDebug(persistenceLog("viewport update", written.error()));
}

void IdeaBoardsWrapper::persistPinPositionNow(const std::string& pinId, double x, double y,
                                              std::optional<double> width, std::optional<double> height,
                                              std::optional<std::int64_t> zIndex, const QString& failureText) {
  if (!selectedBoard_) return;
  // A queued move of this pin has to go, or its timer would later write the older place over this
  // one.
  std::erase_if(pendingPinUpdates_, [&](const auto& p) { return p.pinId == pinId; });
  auto written = repo_->updatePinPosition(pinId, selectedBoard_->id, x, y, width, height, zIndex);
  if (!written.ok()) {
    logDebug(persistenceLog("pin update", written.error()));
    backgroundWriteFailed(failureText, {});
  }
}

// Changes only the record in memory and on screen; storing it is left to the caller, which either
// queues the write or sends it at once.
void IdeaBoardsWrapper::applyPinLayout(const std::string& pinId, double x, double y, double width, double height) {
  if (IdeaBoardPinEntity* pin = findPin(pinId)) {
    *pin = pin->copyWith({.canvasX = x, .canvasY = y, .canvasWidth = width, .canvasHeight = height});
    showDetail();
  }
}

void IdeaBoardsWrapper::applyPinZIndex(const std::string& pinId, std::int64_t zIndex) {
  if (IdeaBoardPinEntity* pin = findPin(pinId)) {
    *pin = pin->copyWith({.zIndex = zIndex});
    showDetail();
  }
}

void IdeaBoardsWrapper::onPinZIndexChanged(const std::string& pinId, std::int64_t zIndex) {
  IdeaBoardPinEntity* pin = findPin(pinId);
  if (!pin || pin->zIndex == zIndex) return;
  // Recorded before the change is applied, because `pin` points at the live record and would then
  // already show the new z index.
  recordAction(PinZIndexChangedAction{pinId, pin->zIndex, zIndex});
  const IdeaBoardPinEntity before = *pin;
  applyPinZIndex(pinId, zIndex);
  // updatePinPosition always writes the coordinates, so the current ones go along with the z
  // index. They include a move that is still queued, and for that reason its entry can be dropped.
  persistPinPositionNow(pinId, before.canvasX.value_or(0), before.canvasY.value_or(0), before.canvasWidth,
                        before.canvasHeight, zIndex, QStringLiteral("Failed to update item"));
}

// --- drawings ---

void IdeaBoardsWrapper::onDrawingCreated(const CanvasDrawingEntity& drawing) {
  if (!selectedBoard_) return;
  // The undo step and the picture come before the write, so the canvas responds at once. If the
  // write fails, both are taken back below.
  recordAction(DrawingCreatedAction{drawing});
  drawings_.push_back(drawing);
  showDetail();
  auto made = repo_->createDrawing(drawing, selectedBoard_->projectId);
  if (!made.ok()) {
    forgetDrawingAction<DrawingCreatedAction>(drawing.id);
    std::erase_if(drawings_, [&](const auto& d) { return d.id == drawing.id; });
    showDetail();
    showError(QStringLiteral("Failed to save drawing"), made.error().logText());
  }
}

void IdeaBoardsWrapper::onDrawingUpdated(const CanvasDrawingEntity& drawing) {
  if (!selectedBoard_) return;
  auto it = std::find_if(drawings_.begin(), drawings_.end(), [&](const auto& d) { return d.id == drawing.id; });
  if (it == drawings_.end()) return;
  // Kept aside before the list changes: the undo step needs the old record, and so does the way
  // back if the write fails.
  const CanvasDrawingEntity before = *it;
  recordAction(DrawingUpdatedAction{before, drawing});
  *it = drawing;
  showDetail();
  auto saved = repo_->updateDrawing(drawing, selectedBoard_->projectId);
  if (!saved.ok()) {
    forgetDrawingAction<DrawingUpdatedAction>(drawing.id);
    // Searched again by id instead of reusing the iterator, which would not survive a change of
    // the list in the meantime. If the drawing is no longer there, the old record is added back.
    auto again = std::find_if(drawings_.begin(), drawings_.end(), [&](const auto& d) { return d.id == drawing.id; });
    if (again != drawings_.end())
      *again = before;
    else
      drawings_.push_back(before);
    showDetail();
    showError(QStringLiteral("Failed to update drawing"), saved.error().logText());
  }
}

void IdeaBoardsWrapper::onDrawingDeleted(const std::string& drawingId) {
  auto it = std::find_if(drawings_.begin(), drawings_.end(), [&](const auto& d) { return d.id == drawingId; });
  if (it == drawings_.end()) return;
  // Copied before the erase, which destroys the record in the list. The undo step and a failed
  // deletion both need it.
  const CanvasDrawingEntity removed = *it;
  recordAction(DrawingDeletedAction{removed});
  drawings_.erase(it);
  showDetail();
  auto deleted = repo_->deleteDrawing(drawingId);
  if (!deleted.ok()) {
    forgetDrawingAction<DrawingDeletedAction>(drawingId);
    drawings_.push_back(removed);
    showDetail();
    showError(QStringLiteral("Failed to delete drawing"), deleted.error().logText());
  }
}

// --- undo and redo ---

template <class Action>
void IdeaBoardsWrapper::forgetDrawingAction(const std::string& drawingId) {
  // A write that failed leaves nothing to undo.
  undoManager_.removeNewest([&](const CanvasAction& action) {
    // The kind of action must match as well as the drawing. When an update fails, that update
    // leaves the history, while the step that created the same drawing stays.
    const auto* a = std::get_if<Action>(&action);
    if (!a) return false;
    // An update holds two records where the other drawing actions hold one. The choice is made at
    // compile time, since the member used in one branch does not exist in the other's type.
    if constexpr (std::is_same_v<Action, DrawingUpdatedAction>)
      return a->after.id == drawingId;
    else
      return a->drawing.id == drawingId;
  });
  showUndoState();
}

void IdeaBoardsWrapper::recordAction(CanvasAction action) {
  undoManager_.record(std::move(action));
  showUndoState();
}

void IdeaBoardsWrapper::showUndoState() {
  if (detail_) detail_->canvas()->setUndoState(undoManager_.canUndo(), undoManager_.canRedo());
}

void IdeaBoardsWrapper::onUndo() {
  // Undo and redo carry actions out without going through recordAction, so stepping back and forth
  // adds no new steps to the history.
  if (auto action = undoManager_.undo()) reverseAction(*action);
  showUndoState();
}

void IdeaBoardsWrapper::onRedo() {
  if (auto action = undoManager_.redo()) applyAction(*action);
  showUndoState();
}

void IdeaBoardsWrapper::applyAction(const CanvasAction& action) {
  // Carries an action out in its forward direction, for redo directly and for undo with the
  // mirrored action from reverseAction. The branches first change memory and the page, then store.
  // Without an open board nothing is done.
  if (!selectedBoard_) return;
  const std::string projectId = selectedBoard_->projectId;
  // Receives the finished result of a repository call, so the write has already happened when this
  // runs. It is generic because the calls return different value types. On failure the board is
  // read again, which is why the branches contain no rollback of their own.
  const auto drawingWrite = [&](auto written, const char* text) {
    if (!written.ok()) backgroundWriteFailed(QString::fromLatin1(text), written.error().logText());
  };
  std::visit(
      [&](const auto& a) {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, PinCreatedAction>) {
          pins_.push_back(a.pin);
          showDetail();
          // The pin returns under its old id, so other steps in the history that name it, such as
          // its moves, still find it.
          drawingWrite(repo_->restorePin(a.pin, projectId), "Failed to add item");
        } else if constexpr (std::is_same_v<A, PinDeletedAction>) {
          std::erase_if(pins_, [&](const auto& p) { return p.id == a.pin.id; });
          showDetail();
          drawingWrite(repo_->deletePin(a.pin.id), "Failed to delete item");
        } else if constexpr (std::is_same_v<A, PinMovedAction>) {
          applyPinLayout(a.pinId, a.newX, a.newY, a.newWidth, a.newHeight);
          // No z index is passed, so the stored one stays.
          persistPinPositionNow(a.pinId, a.newX, a.newY, a.newWidth, a.newHeight, std::nullopt,
                                QStringLiteral("Failed to update item"));
        } else if constexpr (std::is_same_v<A, PinZIndexChangedAction>) {
          applyPinZIndex(a.pinId, a.newZIndex);
          if (const IdeaBoardPinEntity* pin = findPin(a.pinId)) {
            // A copy, because a failed write reloads pins_ and would leave the pointer dangling.
            const IdeaBoardPinEntity p = *pin;
            persistPinPositionNow(a.pinId, p.canvasX.value_or(0), p.canvasY.value_or(0), p.canvasWidth,
                                  p.canvasHeight, a.newZIndex, QStringLiteral("Failed to update item"));
          }
        } else if constexpr (std::is_same_v<A, DrawingCreatedAction>) {
          drawings_.push_back(a.drawing);
          showDetail();
          drawingWrite(repo_->createDrawing(a.drawing, projectId), "Failed to save drawing");
        } else if constexpr (std::is_same_v<A, DrawingUpdatedAction>) {
          auto it = std::find_if(drawings_.begin(), drawings_.end(), [&](const auto& d) { return d.id == a.after.id; });
          if (it != drawings_.end())
            *it = a.after;
          else
            drawings_.push_back(a.after);
          showDetail();
          drawingWrite(repo_->updateDrawing(a.after, projectId), "Failed to update drawing");
        } else if constexpr (std::is_same_v<A, DrawingDeletedAction>) {
          std::erase_if(drawings_, [&](const auto& d) { return d.id == a.drawing.id; });
          showDetail();
          drawingWrite(repo_->deleteDrawing(a.drawing.id), "Failed to delete drawing");
        }
      },
      action);
}

void IdeaBoardsWrapper::reverseAction(const CanvasAction& action) {
  // Undo needs no writes of its own: each action is turned into its mirror and given to
  // applyAction. Creating and deleting swap places, and the others swap old and new values, so a
  // move from x 10 to x 50 is undone as a move from 50 to 10.
  std::visit(
      [&](const auto& a) {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, PinCreatedAction>) {
          applyAction(PinDeletedAction{a.pin});
        } else if constexpr (std::is_same_v<A, PinDeletedAction>) {
          applyAction(PinCreatedAction{a.pin});
        } else if constexpr (std::is_same_v<A, PinMovedAction>) {
          applyAction(PinMovedAction{a.pinId, a.newX, a.newY, a.newWidth, a.newHeight, a.oldX, a.oldY, a.oldWidth,
                                     a.oldHeight});
        } else if constexpr (std::is_same_v<A, PinZIndexChangedAction>) {
          applyAction(PinZIndexChangedAction{a.pinId, a.newZIndex, a.oldZIndex});
        } else if constexpr (std::is_same_v<A, DrawingCreatedAction>) {
          applyAction(DrawingDeletedAction{a.drawing});
        } else if constexpr (std::is_same_v<A, DrawingUpdatedAction>) {
          applyAction(DrawingUpdatedAction{a.after, a.before});
        } else if constexpr (std::is_same_v<A, DrawingDeletedAction>) {
          applyAction(DrawingCreatedAction{a.drawing});
        }
      },
      action);
}

// --- failures ---

void IdeaBoardsWrapper::backgroundWriteFailed(const QString& text, const std::string& logText) {
  // The message comes first, then a fresh read, which replaces whatever the failed write had
  // already put on screen.
  showError(text, logText);
  if (selectedBoard_) refreshBoardDetail(selectedBoard_->id);
}

void IdeaBoardsWrapper::showError(const QString& text, const std::string& logText) {
  // Callers that have logged the cause themselves, such as the queued pin writes, pass no log text
  // and get the plain message.
  if (logText.empty())
    showAppErrorSnackBar(this, text);
  else
    showAppErrorSnackBar(this, ErrorInfo(QString::fromStdString(logText)), text);
}

}  // namespace tellwick::idea_boards
