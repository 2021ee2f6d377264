#include "features/editor/presentation/screens/controllers/dialogs_controller.h"

#include <QApplication>
#include <QMouseEvent>

#include "features/documents/data/named_styles_repository.h"
#include "features/editor/bloc/named_styles_cubit.h"

namespace tellwick::editor {

namespace {

// Remembers where the last press inside the editor area (or the focus-mode
// page, which holds the view then) was, before the view under it handles the
// press: the entity-reference pop-over opens there.
class EditorAreaPressRecorder : public QObject {
 public:
  EditorAreaPressRecorder(QWidget* area, QWidget* focusPage, std::function<void(QPoint)> record)
      : area_(area), focusPage_(focusPage), record_(std::move(record)) {
    qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
      auto* widget = static_cast<QWidget*>(watched);
      for (QWidget* root : {area_.data(), focusPage_.data()}) {
        if (root && (widget == root || root->isAncestorOf(widget))) {
          record_(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
          break;
        }
      }
    }
    return false;
  }

 private:
  QPointer<QWidget> area_;
  QPointer<QWidget> focusPage_;
  std::function<void(QPoint)> record_;
};

}  // namespace

DialogsController::DialogsController(Inputs inputs) : inputs_(std::move(inputs)) {}

DialogsController::~DialogsController() { tearDown(); }

void DialogsController::setUp(QWidget* area, QWidget* focusPage) {
  entityRefPopovers_ = std::make_unique<EntityRefPopoverHost>();
  trackChangeActions_ = std::make_unique<TrackChangeActionsHost>();
  documentSwitcher_ = std::make_unique<DocumentSwitcherHost>();
  pressRecorder_ = std::make_unique<EditorAreaPressRecorder>(area, focusPage,
                                                             [this](QPoint at) { lastPointerDownPosition_ = at; });
  if (inputs_.namedStyles) {
    namedStylesCubit_ = std::make_shared<editing::NamedStylesCubit>(*inputs_.namedStyles);
    namedStylesSubscription_ = namedStylesCubit_->stream().listen([this](const auto&) {
      namedStyleList_ = std::make_shared<const std::vector<StyleDefinition>>(namedStylesCubit_->state());
      if (inputs_.namedStylesChanged) inputs_.namedStylesChanged();
    });
    namedStylesCubit_->load(inputs_.projectId);
  }
}

void DialogsController::tearDown() {
  dismissEntityRefPopover();
  dismissTrackChangeActions();
  dismissDocumentSwitcher();
  pressRecorder_.reset();
  namedStylesSubscription_.cancel();
  if (namedStylesCubit_) namedStylesCubit_->close();
}

void DialogsController::dismissEntityRefPopover() {
  if (entityRefPopovers_) entityRefPopovers_->dismiss();
}

void DialogsController::dismissTrackChangeActions() {
  if (trackChangeActions_) trackChangeActions_->dismiss();
}

void DialogsController::dismissDocumentSwitcher() {
  if (documentSwitcher_) documentSwitcher_->dismiss();
}

void DialogsController::rememberSelection(const DocumentSelection& selection, const std::optional<QString>& documentId) {
  lastSelection_ = selection;
  lastSelectionDocumentId_ = documentId;
}

std::optional<DocumentSelection> DialogsController::selectionFor(const std::optional<QString>& documentId) const {
  return lastSelectionDocumentId_ == documentId ? lastSelection_ : std::nullopt;
}

void DialogsController::reloadNamedStyles() {
  if (namedStylesCubit_) namedStylesCubit_->load(inputs_.projectId);
}

}  // namespace tellwick::editor
