/*
 * Puts the reader's toolbar and magnifier over a window and ties each to the notifiers and leader
 * links of the iOS controller. The builder function makes the copy toolbar when it is called,
 * while the two managers create the overlay widgets and delete them again. Managers and magnifier
 * are children of the window, so the teardown code allows for any order of destruction.
 */
#include "brava_editor/views/reader_ios_overlays.h"

#include "brava_editor/core/document.h"
#include "brava_editor/views/reader_ios_controls.h"
#include "brava_editor/views/selection_operations.h"

#include <QClipboard>
#include <QGuiApplication>

namespace tellwick::editor {

IOSTextEditingFloatingToolbar* DefaultIosReaderToolbar::build(const MutableDocument& document,
                                                              PausableValueNotifier<std::optional<DocumentSelection>>& selection,
                                                              BravaReaderIosControlsController& controller, QWidget* parent) {
  IOSTextEditingFloatingToolbar::Actions actions;
  // The selection is read when Copy is pressed, not when the toolbar is built, so later changes
  // count. The document, notifier and controller are held by reference and must outlive the
  // toolbar.
  actions.onCopy = [&document, &selection, &controller] { copy(document, selection.value(), controller); };
  return new IOSTextEditingFloatingToolbar(std::move(actions), parent);
}

void DefaultIosReaderToolbar::copy(const MutableDocument& document, const std::optional<DocumentSelection>& selection,
                                   BravaReaderIosControlsController& controller) {
  // Hiding comes before the selection check, so a press closes the toolbar even with nothing to
  // copy.
  controller.hideToolbar();
  if (!selection) return;
  if (QClipboard* clipboard = QGuiApplication::clipboard()) {
    clipboard->setText(SelectionOperations::textInSelection(document, *selection), QClipboard::Clipboard);
  }
}

IosFloatingToolbarOverlay::ToolbarBuilder defaultIosReaderToolbarBuilder(const MutableDocument& document,
                                                                          PausableValueNotifier<std::optional<DocumentSelection>>& selection,
                                                                          BravaReaderIosControlsController& controller) {
  // The returned builder outlives this call and keeps references to all three arguments; the
  // leader link it is handed goes unused.
  return [&document, &selection, &controller](QWidget* area, const QString& key, LeaderLink*) -> QWidget* {
    IOSTextEditingFloatingToolbar* toolbar = DefaultIosReaderToolbar::build(document, selection, controller, area);
    toolbar->setObjectName(key);
    return toolbar;
  };
}

BravaReaderIosToolbarOverlayManager::BravaReaderIosToolbarOverlayManager(BravaReaderIosControlsController& controller,
                                                                         IosFloatingToolbarOverlay::ToolbarBuilder builder,
                                                                         QWidget* window, GestureClock* clock)
    : QObject(window),
      overlay_(new IosFloatingToolbarOverlay(window, &controller.shouldShowToolbar, &controller.toolbarFocalPoint, std::move(builder),
                                             clock)) {}

// The pointer reads null once the window has deleted the overlay, and deleting null does nothing.
BravaReaderIosToolbarOverlayManager::~BravaReaderIosToolbarOverlayManager() { delete overlay_.data(); }

BravaReaderIosMagnifierOverlayManager::BravaReaderIosMagnifierOverlayManager(BravaReaderIosControlsController& controller,
                                                                             QWidget* window, MagnifierSource source,
                                                                             GestureClock* clock)
    : QObject(window), controller_(controller) {
  magnifier_ = new IOSFollowingMagnifier(&controller.magnifierFocalPoint, window, std::move(source), QPointF(0, kOffsetY), clock);
  magnifier_->setObjectName(QStringLiteral("document_magnifier"));
  // Applied by hand so that the lens matches a value set before the listener was added.
  magnifier_->setShow(controller.shouldShowMagnifier.value());
  listener_ = controller.shouldShowMagnifier.addListener([this] {
    if (magnifier_) magnifier_->setShow(controller_.shouldShowMagnifier.value());
  });
  // Watches the notifier's lifetime without prolonging it, so the destructor can tell whether the
  // controller's notifier still exists.
  alive_ = controller.shouldShowMagnifier.lifetime();
}

BravaReaderIosMagnifierOverlayManager::~BravaReaderIosMagnifierOverlayManager() {
  // Without this check, a controller destroyed before the window would be reached through a
  // dangling reference.
  if (!alive_.expired()) controller_.shouldShowMagnifier.removeListener(listener_);
  delete magnifier_.data();
}

}  // namespace tellwick::editor
