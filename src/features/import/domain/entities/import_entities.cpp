/*
 * Settles the questions the import's readers and wizard share: which section type an item gets,
 * how many words a tree holds, whether something in it is still included, and which state follows
 * from a set of changes. Tree walks go on below excluded parents, and the state functions return a
 * new value or an answer without altering the object they are called on.
 */
#include "features/import/domain/entities/import_entities.h"

#include "features/documents/domain/section_type.h"

namespace tellwick::importing {

std::optional<QString> importSectionType(const QString& title, DetectedChapterType type) {
  if (type == DetectedChapterType::research) return std::nullopt;
  // A title naming a part is the one suggestion a folder takes; another suggestion is dropped and
  // the folder gets none.
  if (type == DetectedChapterType::folder) {
    const auto named = binder::suggestSectionType(title.toStdString());
    if (named == binder::SectionType::part) return QStringLiteral("part");
    return std::nullopt;
  }
  if (const auto named = binder::suggestSectionType(title.toStdString())) {
    return QString::fromStdString(binder::sectionTypeName(*named));
  }
  return type == DetectedChapterType::scene ? QStringLiteral("scene") : QStringLiteral("chapter");
}


namespace {

// Ignores includeInImport: an excluded item of 100 words with two children of 50 gives 200.
int wordsIn(const std::vector<DetectedChapter>& items) {
  int total = 0;
  for (const DetectedChapter& item : items) total += item.wordCount + wordsIn(item.children);
  return total;
}

}  // namespace

// An empty vector removes the children, while an absent one keeps them.
DetectedChapter DetectedChapter::copyWith(std::optional<std::vector<DetectedChapter>> newChildren,
                                          std::optional<bool> newIncludeInImport) const {
  DetectedChapter copy = *this;
  if (newChildren) copy.children = std::move(*newChildren);
  if (newIncludeInImport) copy.includeInImport = *newIncludeInImport;
  return copy;
}

int ImportPreview::totalWordCount() const { return wordsIn(chapters); }

bool anyIncluded(const std::vector<DetectedChapter>& items) {
  for (const DetectedChapter& item : items) {
    if (item.includeInImport || anyIncluded(item.children)) return true;
  }
  return false;
}

ImportState ImportState::copyWith(const Changes& changes) const {
  ImportState next = *this;
  if (changes.step) next.step = *changes.step;
  if (changes.progress) next.progress = *changes.progress;
  if (changes.selectedFileName) next.selectedFileName = changes.selectedFileName;
  if (changes.selectedFileBytes) next.selectedFileBytes = changes.selectedFileBytes;
  if (changes.selectedFiles) next.selectedFiles = changes.selectedFiles;
  if (changes.preview) next.preview = changes.preview;
  if (changes.result) next.result = changes.result;
  if (changes.currentItemName) next.currentItemName = changes.currentItemName;
  if (changes.errorMessage) next.errorMessage = changes.errorMessage;
  if (changes.isLoading) next.isLoading = *changes.isLoading;
  // Only the contents go; selectedFileName stays as it is.
  if (changes.clearFileBytes) {
    next.selectedFileBytes.reset();
    next.selectedFiles.reset();
  }
  if (changes.clearPreview) next.preview.reset();
  if (changes.clearError) next.errorMessage.reset();
  return next;
}

bool ImportState::canProceed() const {
  if (isLoading) return false;
  switch (step) {
    case ImportStep::selectFormat:
      // A single file counts even with zero bytes, but a list must hold at least one file.
      return format.has_value() && (selectedFileBytes.has_value() || (selectedFiles && !selectedFiles->empty()));
    case ImportStep::preview:
      return preview.has_value() && anyIncluded(preview->chapters);
    case ImportStep::importing:
    case ImportStep::done:
    case ImportStep::error:
      return false;
  }
  return false;
}

// A plain prefix test without parsing, so a space after the brace already gives 0.
int importContentVersion(const QString& content) { return content.startsWith(QLatin1String("{\"version\":")) ? 1 : 0; }

}  // namespace tellwick::importing
