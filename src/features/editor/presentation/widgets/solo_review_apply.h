#pragma once

// Writing a finished review into the open document without replacing it:
// the reviewed plain text is compared, run by run, with the plain text the
// review started from, and only the runs that differ are removed from or put
// into the text nodes they fall in, through the editor's own requests and in
// one undoable step. A removed line break joins two paragraphs, an added one
// splits a paragraph; node ids, kinds, metadata, blocks and the styles of
// untouched text stay.

#include <QString>
#include <string>

namespace tellwick::editor {
class Editor;
}

namespace tellwick::binder {
class SnapshotRepository;
}

namespace tellwick::editing {

enum class ReviewApplyOutcome {
  applied,
  nothingToChange,
  // The document's plain text is no longer the one the review started from.
  documentChanged,
};

ReviewApplyOutcome applyReviewedText(editor::Editor& editor, const QString& startPlainText,
                                     const QString& resolvedText);

struct SoloReviewActive;

inline const QString kSoloReviewDocumentChanged = QStringLiteral("The document changed during the review. Start it again.");
inline const QString kSoloReviewSnapshotName = QStringLiteral("Before review applied");

struct SoloReviewApplyResult {
  bool applied = false;
  // The review no longer fits the document and should end.
  bool reviewStale = false;
  QString message;  // the warning when not applied
};

// The screen's apply: checks that the document is still what the review
// started from, keeps a "Before review applied" snapshot of it (nothing is
// changed when that fails), then writes the reviewed text in.
SoloReviewApplyResult applySoloReview(editor::Editor& editor, binder::SnapshotRepository* snapshots,
                                      const std::string& documentId, const SoloReviewActive& review,
                                      const QString& resolvedText);

}  // namespace tellwick::editing
