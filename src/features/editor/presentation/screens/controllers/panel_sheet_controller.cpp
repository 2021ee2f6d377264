/*
 * Puts panel content into a bottom sheet and supplies some of that content. `showPanelSheet` hands
 * a builder the sheet's close action, wraps the widget it returns in a body that limits the height
 * and watches for a swipe, and opens both in a `ModalLayer`. `sourcedSheetPanel` and
 * `buildAiNotConfiguredContent` make content that takes the same kind of close action. Their
 * callbacks may run after the controller is gone, so each holds a weak copy of `alive_` and tests
 * it before using `this`.
 */
#include "features/editor/presentation/screens/controllers/panel_sheet_controller.h"

#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

#include "core/widgets/modal_layer.h"
#include "features/editor/presentation/panels/editor_neighbours.h"

namespace tellwick::editor {

namespace {

// The sheet's body: the content's own height kept between 0.34 and 0.85 of
// the window's; a drag downwards closes it.
class EditorPanelSheetBody : public QWidget {
 public:
  static constexpr double kMaxFraction = 0.85;
  // A share of the maximum, not of the window: 0.4 of 0.85 is the 0.34 lower limit.
  static constexpr double kMinOfMax = 0.4;
  static constexpr int kSwipeDistance = 64;

  EditorPanelSheetBody(QWidget* window, std::function<void()> close) : window_(window), close_(std::move(close)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
  }
  // In a window 1000 pixels high the limits are 340 and 850, so content 200 high gets 340, 600
  // stays 600 and 900 gets 850. Once the window is gone the height is 0. `std::max` keeps the
  // upper limit from falling below the lower one, which `std::clamp` does not allow.
  QSize sizeHint() const override {
    const int windowHeight = window_ ? window_->height() : 0;
    const int maximum = int(windowHeight * kMaxFraction);
    const int minimum = int(maximum * kMinOfMax);
    const QSize own = QWidget::sizeHint();
    return {own.width(), std::clamp(own.height(), minimum, std::max(minimum, maximum))};
  }
  // The base class would ask the layout, and content whose height depends on its width could then
  // be sized past the limits in `sizeHint`.
  bool hasHeightForWidth() const override { return false; }

 protected:
  // Qt delivers a press here only when the child under it leaves the event unaccepted, so a drag
  // that starts on a button does not swipe the sheet.
  void mousePressEvent(QMouseEvent* event) override { pressY_ = event->position().y(); }
  void mouseMoveEvent(QMouseEvent* event) override {
    // The distance must exceed 64: a press at y 20 closes the sheet at 85, not at 84. Upward moves
    // give a negative distance.
    if (pressY_ && event->position().y() - *pressY_ > kSwipeDistance) {
      // Cleared before closing, so further moves of the same drag do not call `close_` again.
      pressY_.reset();
      close_();
    }
  }
  void mouseReleaseEvent(QMouseEvent*) override { pressY_.reset(); }

 private:
  QPointer<QWidget> window_;
  std::function<void()> close_;
  std::optional<double> pressY_;
};

}  // namespace

PanelSheetController::PanelSheetController(Inputs inputs) : inputs_(std::move(inputs)) {}

void PanelSheetController::showPanelSheet(const SheetBuilder& builder) {
  QWidget* host = inputs_.host;
  if (!host) return;
  auto* layer = new ModalLayer(host, nullptr, ModalLayer::Placement::bottom, inputs_.theme());
  // The content may keep copies of `close` longer than the layer lives; the guarded pointer turns
  // a late call into nothing.
  QPointer<ModalLayer> guard = layer;
  const auto close = [guard] {
    if (guard) guard->finish();
  };
  auto* body = new EditorPanelSheetBody(host->window(), close);
  body->setObjectName(QStringLiteral("editorPanelSheet"));
  if (QWidget* content = builder ? builder(close) : nullptr) {
    // Panels with a side-panel width fill the sheet's.
    content->setMinimumWidth(0);
    content->setMaximumWidth(QWIDGETSIZE_MAX);
    body->layout()->addWidget(content);
  } else {
    // The body was made without a parent, so deleting the layer would not delete it too.
    delete body;
    delete layer;
    return;
  }
  layer->setContent(body);
  layer->setSheetSize(0, 0, EditorPanelSheetBody::kMaxFraction);
  layer->open();
}

QWidget* PanelSheetController::sourcedSheetPanel(EditorPanel panel, std::function<void()> closeSheet) {
  if (!inputs_.neighbours) return nullptr;
  const EditorNeighbours& next = *inputs_.neighbours;
  // Any panel other than bookmarks gets the cross-reference source, so callers should ask for
  // these two only.
  EditorSidePanelSource* source = panel == EditorPanel::bookmarks ? next.bookmarks.get() : next.crossReferences.get();
  const std::optional<QString> documentId = inputs_.documentId ? inputs_.documentId() : std::nullopt;
  if (!source || !documentId) return nullptr;
  EditorSidePanelArgs args;
  args.projectId = inputs_.projectId.toStdString();
  args.documentId = documentId->toStdString();
  args.onClose = closeSheet;
  std::weak_ptr<const int> alive = alive_;
  // From the sheet a bookmark opens beside the open document, in the split view's second pane.
  args.onNavigateToDocument = [this, alive, closeSheet](const std::string& id) {
    if (!alive.expired()) openBookmarkFromSheet(id, closeSheet);
  };
  return source->createPanel(nullptr, args);
}

void PanelSheetController::openBookmarkFromSheet(const std::string& documentId, const std::function<void()>& closeSheet) {
  // Tested before the sheet is closed, so without `openBeside` the sheet stays instead of
  // vanishing with nothing opened.
  if (!inputs_.openBeside) return;
  const std::optional<QString> open = inputs_.documentId ? inputs_.documentId() : std::nullopt;
  if (open && open->toStdString() == documentId) {
    inputs_.openBeside(documentId);  // refused with its notice
    return;
  }
  if (closeSheet) closeSheet();
  inputs_.openBeside(documentId);
}

QWidget* PanelSheetController::buildAiNotConfiguredContent(std::function<void()> close) {
  // The panels layout's own content; the sheet closes on the way to the settings, which it would outlive.
  std::weak_ptr<const int> alive = alive_;
  return EditorPanelsLayout::buildAiNotConfiguredContent(inputs_.theme(), close, [this, alive, close] {
    if (alive.expired()) return;
    if (close) close();
    if (!inputs_.openAiSettings) return;
    // The writer may come back long after the button was pressed, so the controller's life is
    // tested a second time here.
    inputs_.openAiSettings([this, alive] {
      if (!alive.expired() && inputs_.checkAiConfigured) inputs_.checkAiConfigured();
    });
  });
}

}  // namespace tellwick::editor
