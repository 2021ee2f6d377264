#pragma once

// The reader's iOS toolbar and magnifier over the window, each following
// its leader in the reader's iOS controller: the floating toolbar with its
// one "Copy", and the lens 68 px above the magnifier's focal point.

#include "brava_editor/core/document_selection.h"
#include "brava_editor/infrastructure/magnifiers.h"
#include "brava_editor/infrastructure/platforms/ios/ios_floating_toolbar.h"

#include <QObject>
#include <QPointer>
#include <memory>

namespace tellwick::editor {

class BravaReaderIosControlsController;
class MutableDocument;
template <class T>
class PausableValueNotifier;

// The reader's bubble: "Copy" only, no cut, no paste. Copy hides the
// toolbar and puts the selection's text (its nodes joined by "\n") on the
// clipboard as plain text.
struct DefaultIosReaderToolbar {
  static IOSTextEditingFloatingToolbar* build(const MutableDocument& document,
                                              PausableValueNotifier<std::optional<DocumentSelection>>& selection,
                                              BravaReaderIosControlsController& controller, QWidget* parent);
  static void copy(const MutableDocument& document, const std::optional<DocumentSelection>& selection,
                   BravaReaderIosControlsController& controller);
};

IosFloatingToolbarOverlay::ToolbarBuilder defaultIosReaderToolbarBuilder(const MutableDocument& document,
                                                                          PausableValueNotifier<std::optional<DocumentSelection>>& selection,
                                                                          BravaReaderIosControlsController& controller);

class BravaReaderIosToolbarOverlayManager final : public QObject {
 public:
  BravaReaderIosToolbarOverlayManager(BravaReaderIosControlsController& controller, IosFloatingToolbarOverlay::ToolbarBuilder builder,
                                      QWidget* window, GestureClock* clock = nullptr);
  ~BravaReaderIosToolbarOverlayManager() override;
  IosFloatingToolbarOverlay& overlay() const { return *overlay_; }

 private:
  // A child of the window too, which may delete it first.
  QPointer<IosFloatingToolbarOverlay> overlay_;
};

class BravaReaderIosMagnifierOverlayManager final : public QObject {
 public:
  static constexpr double kOffsetY = -68;
  BravaReaderIosMagnifierOverlayManager(BravaReaderIosControlsController& controller, QWidget* window, MagnifierSource source,
                                        GestureClock* clock = nullptr);
  ~BravaReaderIosMagnifierOverlayManager() override;
  IOSFollowingMagnifier* magnifier() const { return magnifier_; }

 private:
  BravaReaderIosControlsController& controller_;
  QPointer<IOSFollowingMagnifier> magnifier_;
  int listener_ = 0;
  std::weak_ptr<const bool> alive_;
};

}  // namespace tellwick::editor
