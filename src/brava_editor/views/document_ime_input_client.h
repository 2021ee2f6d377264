#pragma once

// The document's end of the input-method connection: it answers the input
// method's queries from the serialized document (without the prefix and the
// preedit, as Qt's convention is), tells the input method when that changes
// (never twice for one value), and hands the input method's events to the
// delta editor. The decorator is what the view forwards to: its target can
// be swapped or removed without touching the connection.

#include "brava_editor/default_editor/document_ime/ime_value.h"

#include <QFont>
#include <QRectF>
#include <QVariant>
#include <Qt>
#include <functional>
#include <optional>

class QInputMethodEvent;

namespace tellwick::editor {

class MutableDocument;
class MutableDocumentComposer;
class PlatformTextInput;
class TextDeltasDocumentEditor;
enum class ImeInputAction;

class FloatingCursorController;

// The platform's floating-cursor report: a start, updates and an end, each
// with its offset from the gesture's start.
enum class FloatingCursorDragState { start, update, end };
struct FloatingCursorPoint {
  FloatingCursorDragState state = FloatingCursorDragState::start;
  QPointF offset;
};

class DocumentImeInputClient {
 public:
  // What the view knows of its geometry, in its own coordinates.
  struct Geometry {
    std::function<std::optional<QRectF>()> caretRect;
    std::function<std::optional<QRectF>()> anchorRect;
    std::function<QRectF()> clipRect;
    std::function<QFont()> font;
  };

  DocumentImeInputClient(MutableDocument& document, MutableDocumentComposer& composer,
                         TextDeltasDocumentEditor& deltaEditor, std::function<bool()> isAttached,
                         std::function<PlatformTextInput&()> platform, Geometry geometry);
  ~DocumentImeInputClient();
  DocumentImeInputClient(const DocumentImeInputClient&) = delete;
  DocumentImeInputClient& operator=(const DocumentImeInputClient&) = delete;

  void updateEditingValueWithEvent(const QInputMethodEvent& event);
  void performAction(ImeInputAction action);
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const;
  // A new connection: the first value always goes out.
  void onConnectionChanged();
  void sendDocumentToIme();
  // The caret or the viewport moved: the input method asks for its rectangles again.
  void reportGeometry();
  // Inside one event the platform hears once, at its end, of all that changed
  // (a letter moves the caret, changes the text and the geometry).
  void beginUpdateBatch() { ++batchDepth_; }
  void endUpdateBatch();

  const ImeValue& currentTextEditingValue() const { return value_; }
  // None (no iOS controls): the floating cursor's reports are ignored.
  void setFloatingCursorController(FloatingCursorController* controller) { floatingCursor_ = controller; }
  FloatingCursorController* floatingCursorController() const { return floatingCursor_; }
  void updateFloatingCursor(const FloatingCursorPoint& point);
  bool isFloatingCursorActive() const { return floatingCursorActive_; }
  void setSuggestions(bool on) { suggestions_ = on; }

 private:
  void setEditingState(const ImeValue& value);
  // Qt's text: committed text, no prefix, no preedit. Kept with the value,
  // since the platform asks for it again after each update.
  static QString committedTextOf(const ImeValue& value, int prefixLength);
  // Only what differs between the two values is asked for again.
  static Qt::InputMethodQueries changedQueries(const ImeValue& before, const ImeValue& after);
  int toCommitted(int imeOffset) const;
  void updatePlatform(Qt::InputMethodQueries queries);

  MutableDocument& document_;
  MutableDocumentComposer& composer_;
  TextDeltasDocumentEditor& deltaEditor_;
  std::function<bool()> isAttached_;
  std::function<PlatformTextInput&()> platform_;
  Geometry geometry_;
  int selectionListener_ = 0;
  int composingListener_ = 0;
  ImeValue value_;
  ImeValue valueOnPlatform_;
  QString committedText_;
  int prefixLength_ = 0;
  bool applyingDeltas_ = false;
  bool sendingToIme_ = false;
  bool suggestions_ = true;
  FloatingCursorController* floatingCursor_ = nullptr;
  bool floatingCursorActive_ = false;
  int batchDepth_ = 0;
  Qt::InputMethodQueries batched_;
};

class DeltaTextInputClientDecorator {
 public:
  void setClient(DocumentImeInputClient* client) { client_ = client; }
  DocumentImeInputClient* client() const { return client_; }
  void updateEditingValueWithEvent(const QInputMethodEvent& event) {
    if (client_) client_->updateEditingValueWithEvent(event);
  }
  void performAction(ImeInputAction action);
  void updateFloatingCursor(const FloatingCursorPoint& point) {
    if (client_) client_->updateFloatingCursor(point);
  }
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const {
    return client_ ? client_->inputMethodQuery(query) : QVariant();
  }

 private:
  DocumentImeInputClient* client_ = nullptr;
};

}  // namespace tellwick::editor
