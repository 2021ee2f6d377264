/*
 * Applies a reviewed plain text to the open document as small edits. The old and new texts are
 * split into runs and compared, which gives removals and insertions at offsets in the starting
 * text, and a map of the text nodes turns those offsets into node positions. The map is built
 * once, before the first edit, and the edits run from the last to the first, so offsets still to
 * be used stay valid. applySoloReview wraps this with the check for a changed document and the
 * snapshot.
 */
#include "features/editor/presentation/widgets/solo_review_apply.h"

#include <optional>
#include <vector>

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/document.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/default_editor/deletion_commands.h"
#include "brava_editor/default_editor/newline_commands.h"
#include "brava_editor/default_editor/node_commands.h"
#include "brava_editor/default_editor/paragraph_commands.h"
#include "brava_editor/default_editor/text_commands.h"
#include "features/binder/data/snapshot_repository.h"
#include "features/binder/domain/services/diff_engine.h"
#include "features/editor/bloc/solo_review_cubit.h"
#include "features/documents/domain/usecases/document_serialization.h"

namespace tellwick::editing {

using editor::DocumentPosition;
using editor::DocumentRange;
using editor::DocumentSelection;

namespace {

// One text node's place in the untrimmed plain text (every text node's text
// followed by a line break).
struct ReviewApplySegment {
  QString nodeId;
  int start = 0;
  int length = 0;
  int documentIndex = 0;
};

struct ReviewApplyMap {
  std::vector<ReviewApplySegment> segments;
  int lead = 0;  // white space the trimmed plain text leaves off at its start

  // The segment holding an untrimmed offset (its end included), or -1.
  int segmentAt(int offset) const {
    // No offset fits two segments, because the line break keeps them one apart: "ab" and "cd"
    // cover 0 to 2 and 3 to 5. An empty paragraph covers just its own start.
    for (std::size_t i = 0; i < segments.size(); ++i) {
      if (offset >= segments[i].start && offset <= segments[i].start + segments[i].length) return static_cast<int>(i);
    }
    return -1;
  }
};

// Lays the text nodes end to end as the plain text does and notes where each begins. An empty
// first paragraph followed by "Hi" gives a line break and then "Hi", so lead is 1 and offset 0 of
// the trimmed text is offset 1 here.
ReviewApplyMap reviewApplyMap(const editor::MutableDocument& document) {
  ReviewApplyMap map;
  QString full;
  int index = 0;
  for (const editor::NodePtr& node : document) {
    if (const auto* text = dynamic_cast<const editor::TextNode*>(node.get())) {
      map.segments.push_back({text->id(), static_cast<int>(full.size()), text->text().length(), index});
      full += text->text().textWithPlaceholders();
      full += u'\n';
    }
    // Counts nodes without text as well, so that consecutive indexes mean that nothing stands
    // between two text nodes.
    ++index;
  }
  while (map.lead < full.size() && full.at(map.lead).isSpace()) ++map.lead;
  return map;
}

struct ReviewApplyEdit {
  bool isInsert = false;
  int start = 0;  // offset in the starting plain text
  int end = 0;    // removals: exclusive end
  QString text;   // insertions
  std::optional<int> replacedStart;  // an insertion right after a removal takes its style
};

// Walks the hunks with a position in the old text, which only equal and removed runs move forward.
// If "a cat" becomes "a dog" with "cat" and "dog" as the differing runs, the edits are a removal
// from 2 to 5 and an insertion at 5 with replacedStart 2.
std::vector<ReviewApplyEdit> reviewApplyEdits(const QString& from, const QString& to) {
  const QStringList oldRuns = SoloReviewCubit::tokenize(from);
  const QStringList newRuns = SoloReviewCubit::tokenize(to);
  std::vector<ReviewApplyEdit> edits;
  int position = 0;
  std::optional<int> lastRemovalStart;
  for (const binder::DiffHunk& hunk : binder::DiffEngine::compute(oldRuns, newRuns)) {
    const QString text = hunk.lines().join(QString());
    if (text.isEmpty()) continue;
    switch (hunk.type()) {
      case binder::DiffHunkType::equal:
        position += static_cast<int>(text.size());
        // Text added after an unchanged run replaces nothing, so it must not take its style from
        // an earlier removal.
        lastRemovalStart.reset();
        break;
      case binder::DiffHunkType::removed:
        edits.push_back({false, position, position + static_cast<int>(text.size()), {}, {}});
        lastRemovalStart = position;
        // Places a following insertion at the removal's end. Applied from the back, the insertion
        // goes in first, while the replaced text is still there to give its style.
        position += static_cast<int>(text.size());
        break;
      case binder::DiffHunkType::added:
        edits.push_back({true, position, position, text, lastRemovalStart});
        break;
    }
  }
  return edits;
}

// Gives null both when the node is gone and when it is not a text node.
std::shared_ptr<const editor::TextNode> reviewApplyTextNode(editor::Editor& editor, const QString& id) {
  return std::dynamic_pointer_cast<const editor::TextNode>(editor.document().getNodeById(id));
}

// Works in two passes: first the characters are deleted node by node, then the nodes whose line
// break was removed are joined. With "ab" and "cd", removing 1 to 4 deletes "c", then "b", and the
// break at 2 lies inside the range, so the result is one paragraph "ad".
void reviewApplyRemove(editor::Editor& editor, const ReviewApplyMap& map, const ReviewApplyEdit& edit) {
  const int from = edit.start + map.lead;
  const int to = edit.end + map.lead;
  for (auto it = map.segments.rbegin(); it != map.segments.rend(); ++it) {
    const int start = std::max(from, it->start) - it->start;
    const int end = std::min(to, it->start + it->length) - it->start;
    // Skips nodes outside the range, and those of which only the line break is removed.
    if (start >= end) continue;
    editor.execute(std::make_shared<editor::DeleteContentRequest>(
        DocumentRange(DocumentPosition::text(it->nodeId, start), DocumentPosition::text(it->nodeId, end))));
  }
  // Removed line breaks join neighbouring text nodes; a block between two
  // text nodes is never removed for it, so those two stay apart.
  for (int i = static_cast<int>(map.segments.size()) - 2; i >= 0; --i) {
    // Goes from the last pair back and relies on a joined pair keeping its first node's id: of
    // three nodes, the second takes in the third before the first takes in the second.
    const ReviewApplySegment& first = map.segments[static_cast<std::size_t>(i)];
    const ReviewApplySegment& second = map.segments[static_cast<std::size_t>(i + 1)];
    const int breakAt = first.start + first.length;
    if (breakAt < from || breakAt >= to || second.documentIndex != first.documentIndex + 1) continue;
    editor.execute(std::make_shared<editor::CombineParagraphsRequest>(first.nodeId, second.nodeId));
  }
}

// Puts the lines of the added text in one by one, splitting the node between them. The new text
// takes the style of the text it replaces, else of the character before it, else of the one after
// it; in an empty paragraph it has none.
void reviewApplyInsert(editor::Editor& editor, const ReviewApplyMap& map, const ReviewApplyEdit& edit) {
  const int at = edit.start + map.lead;
  const int index = map.segmentAt(at);
  QString nodeId;
  int offset = 0;
  AttributionSet style;
  if (index < 0) {
    // No text node at all: the text goes into a new paragraph at the end.
    nodeId = editor::Editor::createNodeId();
    editor.execute(std::make_shared<editor::InsertNodeAtIndexRequest>(
        editor.document().nodeCount(), editor::ParagraphNode::make(nodeId, SpannedText())));
  } else {
    const ReviewApplySegment& segment = map.segments[static_cast<std::size_t>(index)];
    nodeId = segment.nodeId;
    offset = at - segment.start;
    if (const auto node = reviewApplyTextNode(editor, nodeId)) {
      const SpannedText& text = node->text();
      // Made relative to this node. It is negative when the removal began in an earlier node, and
      // the neighbouring characters then decide the style.
      const std::optional<int> replaced =
          edit.replacedStart ? std::optional<int>(*edit.replacedStart + map.lead - segment.start) : std::nullopt;
      if (replaced && *replaced >= 0 && *replaced < text.length()) {
        style = text.getAllAttributionsAt(*replaced);
      } else if (offset > 0 && offset <= text.length()) {
        style = text.getAllAttributionsAt(offset - 1);
      } else if (offset < text.length()) {
        style = text.getAllAttributionsAt(offset);
      }
    }
  }
  const QStringList lines = edit.text.split(u'\n');
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (i > 0) {
      // The newline request names no position and works at the caret, so the caret has to be
      // placed first.
      editor.execute(std::make_shared<editor::ChangeSelectionRequest>(
          DocumentSelection::collapsed(DocumentPosition::text(nodeId, offset)), editor::SelectionChangeType::placeCaret,
          QStringLiteral("userInteraction")));
      editor.execute(std::make_shared<editor::InsertNewlineAtCaretRequest>());
      // The split may have gone elsewhere than a new node (an empty list
      // item turns into a paragraph): carry on where the caret is.
      const auto& caret = editor.composer().selection();
      const auto* position = caret ? caret->extent().nodePositionAs<editor::TextNodePosition>() : nullptr;
      if (!position) return;
      nodeId = caret->extent().nodeId();
      offset = position->offset();
    }
    const QString& line = lines[i];
    // An empty line needs only its split. A lone line break gives two empty lines, hence one split
    // and no text.
    if (line.isEmpty()) continue;
    editor.execute(std::make_shared<editor::InsertTextRequest>(DocumentPosition::text(nodeId, offset), line, style));
    offset += static_cast<int>(line.size());
  }
}

}  // namespace

ReviewApplyOutcome applyReviewedText(editor::Editor& editor, const QString& startPlainText,
                                     const QString& resolvedText) {
  // The edits' offsets fit this exact text only, so the comparison comes before anything is
  // computed or changed.
  if (editor::DocumentSerializer::documentToPlainText(editor.document()) != startPlainText) {
    return ReviewApplyOutcome::documentChanged;
  }
  const std::vector<ReviewApplyEdit> edits = reviewApplyEdits(startPlainText, resolvedText);
  if (edits.empty()) return ReviewApplyOutcome::nothingToChange;
  const ReviewApplyMap map = reviewApplyMap(editor.document());
  // Kept now because splitting paragraphs moves the caret.
  const std::optional<DocumentSelection> selection = editor.composer().selection();

  editor.startTransaction();
  try {
    // From the end back, so that every edit still finds the offsets it was
    // computed for.
    for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
      if (it->isInsert) {
        reviewApplyInsert(editor, map, *it);
      } else {
        reviewApplyRemove(editor, map, *it);
      }
    }
    // The caret goes back where it was, within what its paragraph now holds.
    if (selection) {
      const DocumentPosition& caret = selection->extent();
      const auto* at = caret.nodePositionAs<editor::TextNodePosition>();
      if (const auto node = reviewApplyTextNode(editor, caret.nodeId()); node && at) {
        // Only the selection's extent is restored, as a caret, so a selected range collapses. A
        // caret at 10 in a paragraph now 7 long goes to 7; if its node was joined into another and
        // is gone, this step is skipped.
        editor.execute(std::make_shared<editor::ChangeSelectionRequest>(
            DocumentSelection::collapsed(DocumentPosition::text(node->id(), std::min(at->offset(), node->text().length()))),
            editor::SelectionChangeType::placeCaret, QStringLiteral("userInteraction")));
      }
    }
  } catch (...) {
    // Nothing half done stays: the step so far is taken back whole.
    editor.endTransaction();
    editor.undo();
    throw;
  }
  editor.endTransaction();
  return ReviewApplyOutcome::applied;
}

SoloReviewApplyResult applySoloReview(editor::Editor& editor, binder::SnapshotRepository* snapshots,
                                      const std::string& documentId, const SoloReviewActive& review,
                                      const QString& resolvedText) {
  // Rebuilt from the review's own content, not from the document, so that the two can be compared.
  const QString startPlainText = SoloReviewCubit::contentToWords(review.content).join(QString());
  if (editor::DocumentSerializer::documentToPlainText(editor.document()) != startPlainText) {
    return {false, true, kSoloReviewDocumentChanged};
  }
  // Comes before the snapshot, so a review that changed nothing leaves no copy behind and still
  // counts as applied.
  if (resolvedText == startPlainText) return {true, false, {}};
  // Without a repository the text is applied with no copy kept; with one, a failed copy stops
  // here, before the first edit.
  if (snapshots) {
    const auto stored =
        snapshots->createSnapshot(editor::DocumentSerializer::toJson(editor.document()), documentId,
                                  kSoloReviewSnapshotName.toStdString(), false);
    if (!stored) {
      return {false, false,
              QStringLiteral("Couldn't keep a copy of the document before applying. Nothing was changed.")};
    }
  }
  // applyReviewedText undoes its step before it rethrows, so the exception only has to become a
  // warning here.
  try {
    applyReviewedText(editor, startPlainText, resolvedText);
  } catch (const std::exception&) {
    return {false, false, QStringLiteral("Couldn't apply the review. Nothing was changed.")};
  }
  return {true, false, {}};
}

}  // namespace tellwick::editing
