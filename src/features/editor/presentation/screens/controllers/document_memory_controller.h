#pragma once

// Where the writer left off: the document last open in each project and the
// caret of each document, kept in the preferences.
// Contract: `rememberDocument` keeps a document as the project's last one;
// `rememberedDocumentId` offers it back only while it still reads as a
// document (not a folder) of this project. `documentShown` marks the document
// the view now shows; the first time after another, its kept caret (a text
// paragraph's id and an offset) is handed to `placeCaret` after a frame,
// unless another document is shown by then. `rememberCaret` keeps the view's
// text caret, only while the loaded document is the one the view shows (a
// switch in flight has not loaded the new one yet). Without preferences it
// keeps and offers nothing; failed writes are logged, never shown.

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "features/editor/presentation/dialogs/editor_launchers.h"

namespace tellwick {
class PreferenceStore;
}

namespace tellwick::editor {

class DocumentMemoryController {
 public:
  // A caret inside a text paragraph.
  struct Caret {
    QString nodeId;
    int offset = 0;
    friend bool operator==(const Caret&, const Caret&) = default;
  };

  struct Inputs {
    QString projectId;
    std::shared_ptr<PreferenceStore> preferences;
    // Reads a stored document; unset: no last document is offered.
    std::function<EditorDocumentRead(const std::string& documentId)> readDocument;
    // The document the holder has loaded now.
    std::function<std::optional<std::string>()> loadedDocumentId;
    // The view's caret while it stands in text; none without a view.
    std::function<std::optional<Caret>()> caret;
    // Runs the action once the view has laid the text out.
    std::function<void(std::function<void()>)> afterFrame;
    // Puts a kept caret back in the view (clamped to the paragraph there).
    std::function<void(const Caret&)> placeCaret;
    std::function<void(const QString& message)> log;
  };

  explicit DocumentMemoryController(Inputs inputs);

  void rememberDocument(const QString& documentId);
  std::optional<QString> rememberedDocumentId() const;

  void documentShown(const std::string& documentId);
  void rememberCaret();
  // The document the view's caret belongs to.
  const std::optional<std::string>& shownDocumentId() const { return shownDocumentId_; }

  static std::string lastDocumentKey(const QString& projectId);
  static std::string caretKey(const QString& documentId);

 private:
  void restoreCaret(const QString& documentId);
  void log(const QString& message) const;

  Inputs in_;
  std::optional<std::string> shownDocumentId_;
};

}  // namespace tellwick::editor
