/*
 * Keeps two copies of the serialized document in step: the value that queries are answered from,
 * and the value the platform is believed to hold. An input method event is first applied to the
 * believed value, then to the document through the delta editor, and only a difference left
 * between the two is reported back. Selection and composing changes made elsewhere reach the same
 * send path through listeners. Two flags stop that path from running inside an edit or inside
 * itself, and a batch counter can hold updates back until the outermost batch ends.
 */
#include "brava_editor/views/document_ime_input_client.h"

#include "brava_editor/infrastructure/platforms/ios/ios_controls_controller.h"

#include "brava_editor/core/document.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/default_editor/document_ime/document_ime_serializer.h"
#include "brava_editor/default_editor/document_ime/text_deltas_document_editor.h"
#include "brava_editor/keyboard/qt_input_method_event.h"
#include "brava_editor/views/brava_ime.h"
#include "platform/log/logger.h"

#include <QInputMethodEvent>
#include <typeinfo>
#include <utility>

namespace tellwick::editor {

namespace {

const Logger& imeClientLog() {
  static const Logger& log = Logger::get(QStringLiteral("editor.ime"));
  return log;
}

// Set for a scope, whatever leaves it.
class ScopedFlag {
 public:
  explicit ScopedFlag(bool& flag) : flag_(flag) { flag_ = true; }
  // The flag goes back to false, not to its earlier value, so two scopes on one flag must not
  // nest. sendDocumentToIme keeps to this by returning early while its own flag is up.
  ~ScopedFlag() { flag_ = false; }
  ScopedFlag(const ScopedFlag&) = delete;
  ScopedFlag& operator=(const ScopedFlag&) = delete;

 private:
  bool& flag_;
};

}  // namespace

DocumentImeInputClient::DocumentImeInputClient(MutableDocument& document, MutableDocumentComposer& composer,
                                               TextDeltasDocumentEditor& deltaEditor, std::function<bool()> isAttached,
                                               std::function<PlatformTextInput&()> platform, Geometry geometry)
    : document_(document),
      composer_(composer),
      deltaEditor_(deltaEditor),
      isAttached_(std::move(isAttached)),
      platform_(std::move(platform)),
      geometry_(std::move(geometry)) {
  // The callbacks registered here capture this, so the composer and the delta editor must outlive
  // the client, whose destructor takes the callbacks back.
  selectionListener_ = composer_.selectionNotifier().addListener([this] { sendDocumentToIme(); });
  composingListener_ = composer_.composingRegion().addListener([this] { sendDocumentToIme(); });
  deltaEditor_.setOnResendNeeded([this] {
    // Forgetting what the platform holds makes the next send count as a first value. If the
    // request comes in the middle of an edit, the send below is turned away, but the emptied value
    // remains and the send after the edit goes out whole.
    valueOnPlatform_ = ImeValue{};
    sendDocumentToIme();
  });
  // A connection that is already open will not announce itself again, so its first value is sent
  // from here.
  if (isAttached_()) onConnectionChanged();
}

DocumentImeInputClient::~DocumentImeInputClient() {
  composer_.selectionNotifier().removeListener(selectionListener_);
  composer_.composingRegion().removeListener(composingListener_);
  deltaEditor_.setOnResendNeeded({});
}

void DocumentImeInputClient::updateFloatingCursor(const FloatingCursorPoint& point) {
  if (!floatingCursor_) return;
  switch (point.state) {
    case FloatingCursorDragState::start:
      floatingCursorActive_ = true;
      // A start report carries an offset too, so the gesture is opened and then moved at once.
      floatingCursor_->onStart();
      floatingCursor_->onMove(point.offset);
      break;
    case FloatingCursorDragState::update:
      floatingCursor_->onMove(point.offset);
      break;
    case FloatingCursorDragState::end:
      // Lowered before onStop, so whatever onStop sets off already sees the gesture as over.
      floatingCursorActive_ = false;
      floatingCursor_->onStop();
      break;
  }
}

void DocumentImeInputClient::updateEditingValueWithEvent(const QInputMethodEvent& event) {
  const InputMethodEventData data = readInputMethodEvent(event);
  // While the floating cursor moves the caret, the platform's own selection reports would fight it.
  // (A gesture ended elsewhere, as when its view was rebuilt, ends it here too.)
  if (floatingCursorActive_ && floatingCursor_ && !floatingCursor_->gestureActive.value()) floatingCursorActive_ = false;
  // Only events without any text change are dropped. A commit, a preedit or a replacement still
  // goes through during a floating cursor gesture.
  if (floatingCursorActive_ && data.commitString.isEmpty() && data.preeditString.isEmpty() && data.replacementLength == 0) return;
  {
    // The edit changes the selection and the composing region, and each change calls
    // sendDocumentToIme. The flag turns those calls away, so the platform never sees a
    // half-applied state; the scope must close before the one send below.
    ScopedFlag applying(applyingDeltas_);
    // What the input method now takes the text to be.
    ImeValue expected = value_;
    for (const ImeDelta& delta : QtInputMethodDeltas::deltasFor(value_, prefixLength_, data)) expected = delta.apply(expected);
    // Stored before the document is edited, so that a resend request raised by the edit can still
    // empty it. If the edit ends with just this value, as for a plainly inserted letter, the send
    // below finds nothing to report.
    valueOnPlatform_ = expected;
    if (imeClientLog().isLoggable(Level::FINE)) {
      imeClientLog().fine(QStringLiteral("Received an input method event: commit of %1, preedit of %2 characters")
                              .arg(data.commitString.size())
                              .arg(data.preeditString.size()));
    }
    composer_.composingClause().setValue(data.preeditString.isEmpty() ? std::nullopt : data.convertingClause());
    deltaEditor_.applyInputMethodEvent(data);
  }
  sendDocumentToIme();
  // The candidate window follows the caret the event moved.
  reportGeometry();
}

void DocumentImeInputClient::performAction(ImeInputAction action) {
  imeClientLog().info(QStringLiteral("IME says to perform action: %1").arg(static_cast<int>(action)));
  // Only a newline is acted on; other actions are just logged.
  if (action == ImeInputAction::newline) deltaEditor_.insertNewline();
}

void DocumentImeInputClient::onConnectionChanged() {
  if (!isAttached_()) return;
  // Emptying both values makes changedQueries ask for everything. With no selection nothing goes
  // out yet, and the values stay empty until the first send that has one.
  value_ = ImeValue{};
  valueOnPlatform_ = ImeValue{};
  committedText_.clear();
  sendDocumentToIme();
}

void DocumentImeInputClient::sendDocumentToIme() {
  if (applyingDeltas_) {
    imeClientLog().fine(QStringLiteral("[DocumentImeInputClient] - Tried to send document to IME, but we're applying "
                                       "deltas. Fizzling."));
    return;
  }
  if (sendingToIme_) {
    imeClientLog().warning(QStringLiteral("[DocumentImeInputClient] - Tried to send document to IME, while we're "
                                          "sending document to IME."));
    return;
  }
  // Without a selection there is no value to serialize, so the last one stays and goes on
  // answering queries.
  const std::optional<DocumentSelection> selection = composer_.selection();
  if (!selection) {
    imeClientLog().fine(QStringLiteral("[DocumentImeInputClient] - There's no document selection. Not sending anything "
                                       "to IME."));
    return;
  }
  ScopedFlag sending(sendingToIme_);
  try {
    // The delta editor's last serializer, when the document still is what it
    // serialized (after a typed letter it is): one serialization per letter.
    std::shared_ptr<const DocumentImeSerializer> serializer;
    // Points into the serializer, which is why the shared pointer above is kept for the whole
    // block.
    const ImeValue* value = nullptr;
    try {
      serializer = deltaEditor_.serializerFor(*selection, composer_.composingRegionValue());
      value = &serializer->toTextEditingValue();
    } catch (const std::exception&) {
      // A composing region outside the selection's nodes is left out.
      serializer = deltaEditor_.serializerFor(*selection, std::nullopt);
      value = &serializer->toTextEditingValue();
    }
    // Must be set before setEditingState, which cuts the committed text with it.
    prefixLength_ = static_cast<int>(serializer->placeholderPrefix().size());
    setEditingState(*value);
  } catch (const std::exception& e) {
    imeClientLog().warning(QStringLiteral("[DocumentImeInputClient] - The document could not be serialized for the IME: ") +
                           QString::fromUtf8(typeid(e).name()));
  }
}

void DocumentImeInputClient::setEditingState(const ImeValue& value) {
  if (applyingDeltas_) {
    imeClientLog().fine(QStringLiteral("Ignoring new TextEditingValue because we're applying deltas"));
    return;
  }
  if (value == valueOnPlatform_) {
    if (imeClientLog().isLoggable(Level::FINE)) {
      imeClientLog().fine(QStringLiteral("Ignoring new TextEditingValue because it's the same as the existing one: ") +
                          value.toString());
    }
  } else {
    if (imeClientLog().isLoggable(Level::FINE)) {
      imeClientLog().fine(QStringLiteral("Sending forceful update to IME because our local TextEditingValue didn't "
                                         "change, but the IME may have: ") +
                          value.toString());
    }
    updatePlatform(changedQueries(valueOnPlatform_, value));
  }
  value_ = value;
  valueOnPlatform_ = value;
  committedText_ = committedTextOf(value_, prefixLength_);
}

Qt::InputMethodQueries DocumentImeInputClient::changedQueries(const ImeValue& before, const ImeValue& after) {
  // A value the platform never had (a new connection, a resend) goes out whole.
  if (!before.selection.isValid() && before.text.isEmpty()) return Qt::ImQueryAll;
  constexpr Qt::InputMethodQueries positions =
      Qt::ImCursorPosition | Qt::ImAnchorPosition | Qt::ImCurrentSelection | Qt::ImTextBeforeCursor |
      Qt::ImTextAfterCursor | Qt::ImCursorRectangle | Qt::ImAnchorRectangle;
  // A caret that moves from 5 to 6 in unchanged text asks for the positions but not for the
  // surrounding text. The text before and after the cursor counts as a position here, since it is
  // split at the caret.
  Qt::InputMethodQueries queries;
  // The preedit is left out of the committed text, so a composing change changes it too.
  if (before.text != after.text || before.composing != after.composing) queries |= positions | Qt::ImSurroundingText;
  if (before.selection != after.selection) queries |= positions;
  return queries;
}

void DocumentImeInputClient::reportGeometry() {
  updatePlatform(Qt::ImCursorRectangle | Qt::ImAnchorRectangle | Qt::ImInputItemClipRectangle);
}

void DocumentImeInputClient::updatePlatform(Qt::InputMethodQueries queries) {
  if (batchDepth_ > 0) {
    batched_ |= queries;
    return;
  }
  // The connection is checked when the queries go out, not when they are batched, so a batch that
  // outlives its connection is dropped.
  if (isAttached_()) platform_().update(queries);
}

void DocumentImeInputClient::endUpdateBatch() {
  // An end without a begin is ignored. With two begins open, the first end takes the depth from 2
  // to 1 and returns; the second reaches 0 and sends.
  if (batchDepth_ == 0 || --batchDepth_ > 0) return;
  // Emptied before the update, so queries batched in response to it start a new set.
  const Qt::InputMethodQueries queries = std::exchange(batched_, Qt::InputMethodQueries());
  if (queries) updatePlatform(queries);
}

// Maps an offset in the serialized value to one in the committed text. With a prefix of 2 and a
// preedit at 5 to 8, offset 10 becomes 10 - 3 - 2 = 5, offset 6 falls back to the preedit's start
// and becomes 3, and offset 1, inside the prefix, is held at 0.
int DocumentImeInputClient::toCommitted(int offset) const {
  const ImeRange& composing = value_.composing;
  int out = offset;
  if (composing.isValid()) {
    if (offset >= composing.end) {
      out = offset - (composing.end - composing.start);
    } else if (offset > composing.start) {
      out = composing.start;
    }
  }
  return std::max(0, out - prefixLength_);
}

QString DocumentImeInputClient::committedTextOf(const ImeValue& value, int prefixLength) {
  QString text = value.text;
  if (value.composing.isValid() && value.composing.end <= text.size()) {
    // The preedit goes before the prefix, because its offsets count from the start of the whole
    // text. With a prefix of 2 and a preedit at 4 to 6, "xxabcdef" becomes "xxabef" and then
    // "abef".
    text.remove(value.composing.start, value.composing.end - value.composing.start);
  }
  return text.mid(prefixLength);
}

// Text and positions come from the stored value, while the geometry and the font are asked of the
// view each time. A geometry callback that was not given yields an empty answer.
QVariant DocumentImeInputClient::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImEnabled: return true;
    case Qt::ImHints: {
      Qt::InputMethodHints hints = Qt::ImhMultiLine;
      if (!suggestions_) hints |= Qt::ImhNoPredictiveText;
      return static_cast<int>(hints);
    }
    case Qt::ImEnterKeyType: return Qt::EnterKeyReturn;
    case Qt::ImFont: return geometry_.font ? QVariant(geometry_.font()) : QVariant();
    case Qt::ImCursorRectangle: {
      const auto rect = geometry_.caretRect ? geometry_.caretRect() : std::nullopt;
      return rect ? QVariant(*rect) : QVariant(QRectF());
    }
    case Qt::ImAnchorRectangle: {
      auto rect = geometry_.anchorRect ? geometry_.anchorRect() : std::nullopt;
      // Without an anchor rectangle of its own, the anchor is taken to be at the caret.
      if (!rect && geometry_.caretRect) rect = geometry_.caretRect();
      return rect ? QVariant(*rect) : QVariant(QRectF());
    }
    case Qt::ImInputItemClipRectangle: return geometry_.clipRect ? QVariant(geometry_.clipRect()) : QVariant();
    case Qt::ImSurroundingText: return committedText_;
    case Qt::ImCursorPosition: return value_.selection.isValid() ? toCommitted(value_.selection.extentOffset) : 0;
    case Qt::ImAnchorPosition: return value_.selection.isValid() ? toCommitted(value_.selection.baseOffset) : 0;
    case Qt::ImCurrentSelection: {
      if (!value_.selection.isValid()) return QString();
      // Both ends are mapped before cutting, so a selection that lies wholly inside the preedit
      // shrinks to nothing.
      const int a = toCommitted(value_.selection.start());
      const int b = toCommitted(value_.selection.end());
      return committedText_.mid(a, b - a);
    }
    case Qt::ImTextBeforeCursor: return committedText_.left(toCommitted(std::max(0, value_.selection.extentOffset)));
    case Qt::ImTextAfterCursor: return committedText_.mid(toCommitted(std::max(0, value_.selection.extentOffset)));
    default: return QVariant();
  }
}

void DeltaTextInputClientDecorator::performAction(ImeInputAction action) {
  if (client_) client_->performAction(action);
}

}  // namespace tellwick::editor
