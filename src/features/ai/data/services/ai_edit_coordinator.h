#pragma once

// Which editor pane holds each open document, so that an assistant's edit of
// a document goes through the pane that shows it rather than around it. A
// pane registers its holder under the document's id and removes that one
// entry when it lets go; the entries keep no holder alive.
//
// Before a tool writes a document the pane is made to save (prepareForAiEdit),
// and after the write it is made to load the stored document again
// (notifyContentChanged), so neither side writes over the other.

#include <QFuture>
#include <map>
#include <memory>
#include <string>

namespace tellwick {
class TimerSource;
}

namespace tellwick::editing {
class OpenDocumentPane;
}

namespace tellwick::ai {

// How long a pane has to store its unsaved edits before an edit gives up.
inline constexpr int kAiEditSaveWaitMs = 5000;

class AiEditCoordinator {
 public:
  // Waits run on `timers` (Qt's own when none).
  explicit AiEditCoordinator(std::shared_ptr<TimerSource> timers = nullptr);
  ~AiEditCoordinator();
  AiEditCoordinator(const AiEditCoordinator&) = delete;
  AiEditCoordinator& operator=(const AiEditCoordinator&) = delete;

  // A later registration under the same id replaces the earlier one.
  void registerEditor(const std::shared_ptr<editing::OpenDocumentPane>& editor, const std::string& documentId);
  // Removes the entry only while it still names `editor` (none: whatever it names),
  // so a pane that lets go late cannot drop a newer pane's entry.
  void unregisterDocument(const std::string& documentId, const editing::OpenDocumentPane* editor = nullptr);
  // Forgets every registration (the process's end, tests).
  void unregister();
  // The live holder open on the document; none once it is gone, closed or was removed.
  std::shared_ptr<editing::OpenDocumentPane> editorFor(const std::string& documentId) const;
  bool isDocumentOpen(const std::string& documentId) const { return editorFor(documentId) != nullptr; }

  // True once the document may be written: at once without a pane, or with a
  // loaded pane that has nothing unsaved. Otherwise the pane is told to save,
  // and the answer is true at its first settled state with its content stored,
  // false when none comes within kAiEditSaveWaitMs (a save that keeps failing
  // included: its edits would otherwise be written over).
  QFuture<bool> prepareForAiEdit(const std::string& documentId);
  // Tells the pane showing the document, if any, to load it again from the store.
  void notifyContentChanged(const std::string& documentId);

 private:
  struct Wait;

  std::shared_ptr<TimerSource> timers_;
  std::map<std::string, std::weak_ptr<editing::OpenDocumentPane>> editors_;
};

}  // namespace tellwick::ai
