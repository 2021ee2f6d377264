#pragma once

// Which editor pane holds each open document, so that an assistant's edit of
// a document goes through the pane that shows it rather than around it. A
// pane registers its holder under the document's id and removes the entry
// when it lets go; the entries keep no holder alive.

#include <map>
#include <memory>
#include <string>

namespace tellwick::editing {
class EditorBloc;
}

namespace tellwick::ai {

class AiEditCoordinator {
 public:
  // A later registration under the same id replaces the earlier one.
  void registerEditor(const std::shared_ptr<editing::EditorBloc>& editor, const std::string& documentId) {
    editors_[documentId] = editor;
  }
  // Removes the entry only while it still names `editor` (none: whatever it names),
  // so a pane that lets go late cannot drop a newer pane's entry.
  void unregisterDocument(const std::string& documentId, const editing::EditorBloc* editor = nullptr) {
    auto found = editors_.find(documentId);
    if (found == editors_.end()) return;
    if (editor && found->second.lock().get() != editor) return;
    editors_.erase(found);
  }
  // Forgets every registration.
  void unregister() { editors_.clear(); }
  // The holder open on the document; none once it is gone or was removed.
  std::shared_ptr<editing::EditorBloc> editorFor(const std::string& documentId) const {
    auto found = editors_.find(documentId);
    return found == editors_.end() ? nullptr : found->second.lock();
  }

 private:
  std::map<std::string, std::weak_ptr<editing::EditorBloc>> editors_;
};

}  // namespace tellwick::ai
