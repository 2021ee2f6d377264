#pragma once

// The editor's pointer handling in mouse mode: clicks place the caret
// (Shift+click moves the extent), double clicks select a word or a block,
// triple clicks a paragraph; drags select by character, word or paragraph
// and auto-scroll near the viewport's edges; the hover cursor follows links
// and the delegates. Every change goes to the editor as a request with the
// reason "userInteraction", and a selection the user changed is kept in
// view. It can be driven without a window; `attachTo` maps one widget's
// mouse events onto it.

#include "brava_editor/views/content_tap_delegate.h"
#include "brava_editor/views/tap_sequence_gesture_recognizer.h"
#include "platform/stream/stream.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace tellwick::editor {

class AutoScrollController;
class Editor;
class MutableDocumentComposer;

enum class SelectionType { position, word, paragraph };
QString toString(SelectionType type);

struct DocumentMouseInteractorSettings {
  std::function<void()> requestFocus;
  Editor* editor = nullptr;
  MutableDocument* document = nullptr;
  // Asked at every use, never kept.
  std::function<DocumentLayout*()> documentLayoutResolver;
  // Its selection notifier and selection changes.
  MutableDocumentComposer* composer = nullptr;
  std::vector<ContentTapDelegatePtr> contentTapDelegates;
  AutoScrollController* autoScroll = nullptr;
  // A press the content takes first (a task's box); viewport coordinates.
  std::function<bool(const QPointF&)> contentPress;
  // None: the system clock.
  GestureClock* clock = nullptr;
};

class DocumentMouseInteractor final : public QObject {
 public:
  // A drag starts once the held pointer is this far from its press.
  static constexpr double kDragStartDistance = 2;

  explicit DocumentMouseInteractor(DocumentMouseInteractorSettings settings, QObject* parent = nullptr);
  ~DocumentMouseInteractor() override;

  // The widget whose mouse events drive this and whose cursor it sets.
  void attachTo(QWidget* widget);

  // Pointer events, in global coordinates.
  void press(const QPointF& global, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
  void move(const QPointF& global, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
  void release(const QPointF& global, Qt::KeyboardModifiers modifiers);
  void cancel();
  void hover(const QPointF& global);
  void leave();

  // The recognizer's and the drag's steps, public for tests.
  void onTapUp(const QPointF& global);
  void onDoubleTapDown(const QPointF& global);
  void onDoubleTap();
  void onTripleTapDown(const QPointF& global);
  void onTripleTap();
  void onPanStart(const QPointF& global);
  void onPanUpdate(const QPointF& global);
  void onPanEnd();

  SelectionType selectionType() const { return selectionType_; }
  Qt::CursorShape cursor() const { return cursor_; }
  bool isDragging() const { return dragStart_.has_value(); }
  TapSequenceGestureRecognizer& recognizer() { return recognizer_; }
  const std::vector<ContentTapDelegatePtr>& contentTapDelegates() const { return settings_.contentTapDelegates; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  DocumentLayout* layout() const;
  std::optional<DocumentSelection> currentSelection() const;
  bool shiftHeldWithSelection() const;
  DocumentComponent* componentAt(const DocumentLayout& layout, const DocumentPosition& position) const;
  void selectPosition(const DocumentPosition& position);
  bool selectWordAt(const DocumentLayout& layout, const DocumentPosition& position);
  bool selectParagraphAt(const DocumentLayout& layout, const DocumentPosition& position);
  bool selectBlockAt(const DocumentPosition& position);
  void clearSelection();
  void shiftClickTo(const DocumentPosition& position);
  void updateDragSelection();
  void selectRegion(DocumentLayout& layout, const QPointF& start, const QPointF& end);
  void onSelectionChange(const DocumentSelectionChange& change);
  void ensureExtentVisible();
  void updateCursor(const std::optional<QPointF>& global);
  void requestFocus();

  DocumentMouseInteractorSettings settings_;
  TapSequenceGestureRecognizer recognizer_;
  Subscription selectionSubscription_;
  std::optional<DocumentSelection> lastSeenSelection_;
  SelectionType selectionType_ = SelectionType::position;
  std::optional<QPointF> dragStart_;
  std::optional<DocumentPosition> dragBase_;
  std::optional<QPointF> dragEnd_;
  bool expandDuringDrag_ = false;
  std::optional<DocumentPosition> wordStart_;
  std::optional<DocumentPosition> wordEnd_;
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
