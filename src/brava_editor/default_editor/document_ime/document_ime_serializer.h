#pragma once

// The part of a document the selection covers, as the flat text an input
// method edits: an optional ". " prefix (so Backspace at the first node's
// start still has a character to delete), the covered nodes joined by "\n",
// each inline placeholder as U+FFFC and each non-text node as "~". Built
// once from a snapshot of document, selection and composing region; it maps
// positions, ranges and selections both ways. Look-ups search the sorted,
// disjoint node ranges by bisection.

#include "brava_editor/core/document_selection.h"
#include "brava_editor/default_editor/document_ime/ime_value.h"

#include <memory>
#include <optional>
#include <vector>

namespace tellwick::editor {

class DocumentNode;
class MutableDocument;
using NodePtr = std::shared_ptr<const DocumentNode>;

enum class PrependedCharacterPolicy { include, exclude };

class DocumentImeSerializer {
 public:
  // Fails with "No such position in document: …" when an end of the
  // selection is not in the document.
  DocumentImeSerializer(const MutableDocument& document, DocumentSelection selection,
                        std::optional<DocumentRange> composingRegion,
                        PrependedCharacterPolicy prependPolicy = PrependedCharacterPolicy::include);

  const QString& imeText() const { return imeText_; }
  const QString& placeholderPrefix() const { return placeholderPrefix_; }
  bool didPrependPlaceholder() const { return !placeholderPrefix_.isEmpty(); }
  PrependedCharacterPolicy prependPolicy() const { return prependPolicy_; }
  const DocumentSelection& selection() const { return selection_; }
  const std::optional<DocumentRange>& composingRegion() const { return composingRegion_; }
  const std::vector<NodePtr>& coveredNodes() const { return coveredNodes_; }
  // The node's range, none when it is not covered.
  std::optional<ImeRange> imeRangeOf(const QString& nodeId) const;

  // Whether a serializer built now would be this one: the same document,
  // selection, composing region and policy, and the covered nodes still the
  // document's (nodes are never changed in place, only replaced).
  bool isCurrentFor(const MutableDocument& document, const DocumentSelection& selection,
                    const std::optional<DocumentRange>& composingRegion,
                    PrependedCharacterPolicy prependPolicy = PrependedCharacterPolicy::include) const;

  // Throws when the composing region reaches a node outside the selection.
  // Made once per serializer.
  const ImeValue& toTextEditingValue() const;
  ImeSelection documentToImeSelection(const DocumentSelection& selection) const;
  ImeRange documentToImeRange(const std::optional<DocumentRange>& range) const;
  int documentToImePosition(const DocumentPosition& position) const;

  // None for an empty selection or one only over the prefix.
  std::optional<DocumentSelection> imeToDocumentSelection(const ImeSelection& selection) const;
  std::optional<DocumentRange> imeToDocumentRange(const ImeRange& range) const;
  // Throws (after a diagnostic dump) for an offset in no node's range.
  DocumentPosition imeToDocumentPosition(int offset) const;

  bool isPositionInsidePlaceholder(int offset) const {
    return didPrependPlaceholder() && offset >= 0 && offset < placeholderPrefix_.size();
  }

 private:
  struct Entry {
    ImeRange range;
    QString nodeId;
    bool isText = false;
  };

  void serialize();
  const Entry* entryAt(int offset) const;
  const Entry* entryOf(const QString& nodeId) const;
  void dumpFailure(int offset) const;

  const MutableDocument* document_;
  DocumentSelection selection_;
  std::optional<DocumentRange> composingRegion_;
  PrependedCharacterPolicy prependPolicy_;
  QString placeholderPrefix_;
  QString imeText_;
  std::vector<NodePtr> coveredNodes_;
  // In document order, which is offset order.
  std::vector<Entry> entries_;
  mutable std::optional<ImeValue> value_;
};

}  // namespace tellwick::editor
