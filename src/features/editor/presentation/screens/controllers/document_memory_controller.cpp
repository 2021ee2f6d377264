/*
 * Reads and writes two kinds of preference string: a document id under a per-project key and a
 * caret under a per-document key. Stored text is checked before use, and a value that fails the
 * check counts as nothing stored. `documentShown` sets the id that both `rememberCaret` and a
 * waiting caret placement compare against, so no caret is saved until it has been called.
 */
#include "features/editor/presentation/screens/controllers/document_memory_controller.h"

#include "platform/prefs/preference_store.h"

namespace tellwick::editor {

DocumentMemoryController::DocumentMemoryController(Inputs inputs) : in_(std::move(inputs)) {}

std::string DocumentMemoryController::lastDocumentKey(const QString& projectId) {
  return "editor_last_document_" + projectId.toStdString();
}

std::string DocumentMemoryController::caretKey(const QString& documentId) {
  return "editor_last_caret_" + documentId.toStdString();
}

void DocumentMemoryController::log(const QString& message) const {
  if (in_.log) in_.log(message);
}

void DocumentMemoryController::rememberDocument(const QString& documentId) {
  if (!in_.preferences) return;
  if (auto stored = in_.preferences->setString(lastDocumentKey(in_.projectId), documentId.toStdString()); !stored) {
    log(QStringLiteral("the last open document could not be remembered"));
  }
}

std::optional<QString> DocumentMemoryController::rememberedDocumentId() const {
  if (!in_.preferences || !in_.readDocument) return std::nullopt;
  auto stored = in_.preferences->getString(lastDocumentKey(in_.projectId));
  if (!stored.ok() || !stored.value() || stored.value()->empty()) return std::nullopt;
  // A document deleted since, or one of another project, is not reopened.
  const EditorDocumentRead read = in_.readDocument(*stored.value());
  if (read.failed || !read.document || read.document->projectId != in_.projectId.toStdString() || read.document->isFolder) {
    return std::nullopt;
  }
  return QString::fromStdString(*stored.value());
}

void DocumentMemoryController::documentShown(const std::string& documentId) {
  // A repeat for the same document stops here, so the stored caret does not replace the one the
  // writer has moved since.
  if (shownDocumentId_ == documentId) return;
  // Set before the restore, because without `afterFrame` the placement runs at once and compares
  // against this id.
  shownDocumentId_ = documentId;
  restoreCaret(QString::fromStdString(documentId));
}

void DocumentMemoryController::rememberCaret() {
  if (!in_.preferences || !shownDocumentId_) return;
  const std::optional<std::string> loaded = in_.loadedDocumentId ? in_.loadedDocumentId() : std::nullopt;
  if (!loaded || *loaded != *shownDocumentId_) return;
  const std::optional<Caret> caret = in_.caret ? in_.caret() : std::nullopt;
  if (!caret) return;
  // Node id, one space, offset: node "p7" at offset 12 is stored as "p7 12".
  const std::string value = caret->nodeId.toStdString() + ' ' + std::to_string(caret->offset);
  if (!in_.preferences->setString(caretKey(QString::fromStdString(*loaded)), value)) {
    log(QStringLiteral("the caret of the open document could not be remembered"));
  }
}

void DocumentMemoryController::restoreCaret(const QString& documentId) {
  if (!in_.preferences || !in_.placeCaret) return;
  auto stored = in_.preferences->getString(caretKey(documentId));
  if (!stored.ok() || !stored.value()) return;
  const QString value = QString::fromStdString(*stored.value());
  // Splitting at the last space keeps an id that itself holds spaces whole. No space gives -1 and
  // an empty id gives 0, and both are refused below.
  const qsizetype space = value.lastIndexOf(QLatin1Char(' '));
  if (space <= 0) return;
  bool number = false;
  const int offset = value.mid(space + 1).toInt(&number);
  if (!number || offset < 0) return;
  Caret caret{value.left(space), offset};
  auto place = [this, documentId = documentId.toStdString(), caret = std::move(caret)] {
    // Checked when the action runs, not when it is queued, as the shown document can change in
    // between.
    if (shownDocumentId_ == documentId) in_.placeCaret(caret);
  };
  if (in_.afterFrame) {
    in_.afterFrame(std::move(place));
  } else {
    place();
  }
}

}  // namespace tellwick::editor
