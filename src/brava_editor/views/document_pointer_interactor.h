#pragma once

// What the editor's and the reader's mouse handling share: one widget's
// mouse events mapped once (content presses first, Qt's double click as one
// more press), the tap recognizer, the drag from 2 px with its auto-scroll,
// and the hover cursor chosen by the content tap delegates. The two
// interactors decide what each gesture selects.

#include "brava_editor/core/document_selection.h"
#include "brava_editor/views/content_tap_delegate.h"
#include "brava_editor/views/tap_sequence_gesture_recognizer.h"
#include "platform/log/logger.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace tellwick::editor {

class AutoScrollController;

enum class SelectionType { position, word, paragraph };
QString toString(SelectionType type);

struct DocumentPointerSettings {
  std::function<void()> requestFocus;
  // Asked at every use, never kept.
  std::function<DocumentLayout*()> documentLayoutResolver;
  std::vector<ContentTapDelegatePtr> contentTapDelegates;
  AutoScrollController* autoScroll = nullptr;
  // A press the content takes first (a task's box); viewport coordinates.
  std::function<bool(const QPointF&)> contentPress;
  // None: the system clock.
  GestureClock* clock = nullptr;
};

class DocumentPointerInteractor : public QObject {
 public:
  // A drag starts once the held pointer is this far from its press.
  static constexpr double kDragStartDistance = 2;

  ~DocumentPointerInteractor() override;

  // The widget whose mouse events drive this and whose cursor it sets.
  void attachTo(QWidget* widget);

  // Pointer events, in global coordinates.
  void press(const QPointF& global, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
  void move(const QPointF& global, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
  void release(const QPointF& global, Qt::KeyboardModifiers modifiers);
  void cancel();
  void hover(const QPointF& global);
  void leave();

  // The gestures, public for tests.
  virtual void onTapUp(const QPointF& global) = 0;
  virtual void onDoubleTapDown(const QPointF& global) = 0;
  void onDoubleTap();
  virtual void onTripleTapDown(const QPointF& global) = 0;
  void onTripleTap();
  virtual void onPanStart(const QPointF& global) = 0;
  void onPanUpdate(const QPointF& global);
  virtual void onPanEnd();

  SelectionType selectionType() const { return selectionType_; }
  Qt::CursorShape cursor() const { return cursor_; }
  bool isDragging() const { return dragStart_.has_value(); }
  TapSequenceGestureRecognizer& recognizer() { return recognizer_; }
  const std::vector<ContentTapDelegatePtr>& contentTapDelegates() const { return settings_.contentTapDelegates; }

 protected:
  DocumentPointerInteractor(DocumentPointerSettings settings, const Logger& log, QObject* parent);
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Runs one pointer event's handling; the editor's interactor runs it as one guarded unit.
  virtual void runPointerEvent(const std::function<void()>& handle) { handle(); }

  // Runs on every drag step and whenever the auto-scroll controller notifies.
  virtual void updateDragSelection() = 0;
  DocumentLayout* layout() const;
  void requestFocus();
  bool shiftHeld() const { return modifiers_.testFlag(Qt::ShiftModifier); }
  // The drag's start and end in layout coordinates; the start follows the
  // content while the view auto-scrolls. None outside a drag.
  std::optional<std::pair<QPointF, QPointF>> dragInLayout(const DocumentLayout& layout) const;
  void startDrag(const QPointF& global);
  // Scrolls the extent of the selection into view, if it is a position the layout can place.
  void ensureExtentVisible(const std::optional<DocumentSelection>& selection) const;
  void log(Level level, const std::function<QString()>& message) const;
  static QString pointText(const QPointF& point);

  DocumentPointerSettings settings_;
  const Logger& log_;
  SelectionType selectionType_ = SelectionType::position;
  bool expandDuringDrag_ = false;

 private:
  bool filterPointerEvent(QEvent* event);
  void updateCursor(const std::optional<QPointF>& global);

  TapSequenceGestureRecognizer recognizer_;
  std::optional<QPointF> dragStart_;
  std::optional<QPointF> dragEnd_;
  Qt::CursorShape cursor_ = Qt::IBeamCursor;
  std::optional<QPointF> lastHover_;
  std::vector<std::pair<ContentTapDelegatePtr, int>> delegateListeners_;
  int autoScrollListener_ = 0;
  Qt::KeyboardModifiers modifiers_;
  // The press that is down and whether it became a drag.
  std::optional<QPointF> pressAt_;
  bool panning_ = false;
  QPointer<QWidget> widget_;
};

}  // namespace tellwick::editor
