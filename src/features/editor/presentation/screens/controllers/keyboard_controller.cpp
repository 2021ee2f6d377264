/*
 * Turns Qt key events into the editor's own and passes them to one EditorKeyboardHandler, and
 * works out which document comes before or after the open one. The constructor links the two:
 * unless the caller supplies its own document actions, the handler's next and previous keys end in
 * openAdjacentDocument, which asks nextDocument for an id and hands it to openDocument.
 */
#include "features/editor/presentation/screens/controllers/keyboard_controller.h"

#include <QKeyEvent>

#include <algorithm>

#include "features/binder/bloc/binder_state.h"

namespace tellwick::editor {

KeyboardController::KeyboardController(Inputs inputs) : inputs_(std::move(inputs)) {
  EditorKeyboardInputs keys = inputs_.keys;
  // The defaults go into a copy of the inputs and capture this, so the handler must not be used
  // after the controller is gone.
  if (!keys.onNextDocument) keys.onNextDocument = [this] { openNextDocument(); };
  if (!keys.onPreviousDocument) keys.onPreviousDocument = [this] { openPreviousDocument(); };
  handler_ = std::make_unique<EditorKeyboardHandler>(std::move(keys));
}

bool KeyboardController::handle(QKeyEvent* event, bool dryRun) {
  const EditorKeyEvent key = EditorKeyEvent::fromQt(*event);
  // A dry run only asks whether the key would be taken; no action is run.
  if (dryRun) return handler_->wouldHandle(key);
  return handler_->handleKeyEvent(key) == KeyEventResult::handled;
}

// For texts a, b, c with b open the answer is c, and with c open it wraps round to a. Backwards
// the list is reversed to c, b, a, so a wraps to c. An id not in the list gives the first entry,
// and a sole text that is already open gives nothing.
std::optional<std::string> KeyboardController::nextDocument(const binder::BinderLoaded& binder, const std::string& open,
                                                            bool backwards) {
  // The project's texts in manuscript order, folded folders included.
  std::vector<std::string> order;
  std::function<void(const binder::DocumentTree&)> walk = [&](const binder::DocumentTree& nodes) {
    for (const auto& node : nodes) {
      const binder::DocumentEntity& d = node->document();
      using binder::DocumentType;
      if (!d.isFolder && d.documentType != DocumentType::character && d.documentType != DocumentType::location &&
          d.documentType != DocumentType::organization && d.documentType != DocumentType::research) {
        order.push_back(d.id);
      }
      // Children are visited even when the node itself was left out, so texts inside folders still
      // count.
      walk(node->children);
    }
  };
  walk(binder.tree);
  if (order.empty()) return std::nullopt;
  if (backwards) std::reverse(order.begin(), order.end());
  auto at = std::find(order.begin(), order.end(), open);
  const std::string& next = at == order.end() || std::next(at) == order.end() ? order.front() : *std::next(at);
  if (next == open) return std::nullopt;
  return next;
}

void KeyboardController::openNextDocument() { openAdjacentDocument(false); }

void KeyboardController::openPreviousDocument() { openAdjacentDocument(true); }

void KeyboardController::openAdjacentDocument(bool backwards) {
  const binder::BinderLoaded* binder = inputs_.binder ? inputs_.binder() : nullptr;
  if (!binder) return;
  const std::optional<QString> open = inputs_.documentId ? inputs_.documentId() : std::nullopt;
  // With no document open the id is empty, which nextDocument treats like one it cannot find.
  const std::optional<std::string> next =
      nextDocument(*binder, open ? open->toStdString() : std::string(), backwards);
  if (next && inputs_.openDocument) inputs_.openDocument(*next);
}

}  // namespace tellwick::editor
