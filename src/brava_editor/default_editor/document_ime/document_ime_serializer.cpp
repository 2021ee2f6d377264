/*
 * Flattens the nodes a selection covers into one string for the input method and maps offsets in
 * that string to document positions and back. The constructor builds the string along with one
 * entry per node, holding its offset range; the mapping methods then only read these. Text nodes
 * contribute their text, other nodes a single character, with a newline between neighbours and an
 * optional prefix in front. The object is a snapshot: isCurrentFor tells whether it still matches
 * the document, which it refers to by pointer and which must outlive it.
 */
#include "brava_editor/default_editor/document_ime/document_ime_serializer.h"

#include "brava_editor/core/document.h"
#include "brava_editor/core/document_affinity.h"
#include "brava_editor/core/document_node.h"
#include "brava_editor/core/editor_exception.h"
#include "platform/log/logger.h"

#include <algorithm>

namespace tellwick::editor {

namespace {

const Logger& serializerLog() {
  static const Logger& log = Logger::get(QStringLiteral("editor.ime"));
  return log;
}

// With this prefix the first node starts at offset 2. The mapping methods go by the length of
// placeholderPrefix_, which is empty when the policy leaves the prefix out.
const QString kImePrefix = QStringLiteral(". ");

// A selection inside one text node covers just that node: a caret's case,
// answered without the document's walk from one end to the other.
std::vector<NodePtr> imeCoveredNodes(const MutableDocument& document, const DocumentSelection& selection) {
  // A missing node or one that is not text falls through to the general search below.
  if (selection.base().nodeId() == selection.extent().nodeId() && selection.base().nodePositionAs<TextNodePosition>() &&
      selection.extent().nodePositionAs<TextNodePosition>()) {
    NodePtr node = document.getNodeById(selection.base().nodeId());
    if (node && dynamic_cast<const TextNode*>(node.get())) return {std::move(node)};
  }
  return InspectDocumentSelection::getNodesInContentOrder(document, selection);
}

}  // namespace

DocumentImeSerializer::DocumentImeSerializer(const MutableDocument& document, DocumentSelection selection,
                                             std::optional<DocumentRange> composingRegion,
                                             PrependedCharacterPolicy prependPolicy)
    : document_(&document),
      selection_(std::move(selection)),
      composingRegion_(std::move(composingRegion)),
      prependPolicy_(prependPolicy) {
  serialize();
}

// Called once, from the constructor; it appends to entries_ without clearing it. Entry i describes
// covered node i, which imeToDocumentPosition relies on. With the prefix, "Hello", a block and
// "Hi" become ". Hello\n~\nHi" with the ranges 2..7, 8..9 and 10..12.
void DocumentImeSerializer::serialize() {
  placeholderPrefix_ = prependPolicy_ == PrependedCharacterPolicy::include ? kImePrefix : QString();
  imeText_ = placeholderPrefix_;
  coveredNodes_ = imeCoveredNodes(*document_, selection_);
  entries_.reserve(coveredNodes_.size());
  for (std::size_t i = 0; i < coveredNodes_.size(); ++i) {
    const NodePtr& node = coveredNodes_[i];
    if (i > 0) imeText_ += QLatin1Char('\n');
    const int start = static_cast<int>(imeText_.size());
    if (const auto* text = dynamic_cast<const TextNode*>(node.get())) {
      // The end of the range is the position after the last character, so an empty paragraph gets
      // a range of length zero, such as 2..2, and can still hold a caret.
      imeText_ += text->text().textWithPlaceholders();
      entries_.push_back({{start, static_cast<int>(imeText_.size())}, node->id(), true});
    } else {
      // One character gives a block two offsets, one for each edge: before it is upstream, after
      // it downstream.
      imeText_ += QLatin1Char('~');
      entries_.push_back({{start, start + 1}, node->id(), false});
    }
    if (serializerLog().isLoggable(Level::FINER)) {
      serializerLog().finer(QStringLiteral("IME range %1 -> node %2").arg(entries_.back().range.toString(), node->id()));
    }
  }
}

std::optional<ImeRange> DocumentImeSerializer::imeRangeOf(const QString& nodeId) const {
  const Entry* entry = entryOf(nodeId);
  return entry ? std::optional(entry->range) : std::nullopt;
}

const DocumentImeSerializer::Entry* DocumentImeSerializer::entryOf(const QString& nodeId) const {
  for (const Entry& e : entries_) {
    if (e.nodeId == nodeId) return &e;
  }
  return nullptr;
}

const DocumentImeSerializer::Entry* DocumentImeSerializer::entryAt(int offset) const {
  // The last range that starts at or before the offset; the newline between
  // two nodes belongs to neither, so offsets on both sides of it still land.
  auto it = std::upper_bound(entries_.begin(), entries_.end(), offset,
                             [](int value, const Entry& e) { return value < e.range.start; });
  // With the ranges 2..7, 8..9 and 10..12, offset 7 finds the first entry, as its end counts, and
  // 8 finds the second. Offset 1 lies in the prefix and 13 past the text, so both give null.
  if (it == entries_.begin()) return nullptr;
  --it;
  return offset <= it->range.end ? &*it : nullptr;
}

// The position's node must be among the covered ones, otherwise this throws. A block at 8..9 maps
// to 8 for its upstream edge and 9 for its downstream edge; offset 3 in a text starting at 2 maps
// to 5. Text offsets are not clamped.
int DocumentImeSerializer::documentToImePosition(const DocumentPosition& position) const {
  const Entry* entry = entryOf(position.nodeId());
  if (!entry) throw EditorException(QStringLiteral("No such document position in the IME content: ") + position.toString());
  if (const auto* edge = position.nodePositionAs<UpstreamDownstreamNodePosition>()) {
    return edge->affinity() == TextAffinity::upstream ? entry->range.start : entry->range.start + 1;
  }
  if (const auto* text = position.nodePositionAs<TextNodePosition>()) return entry->range.start + text->offset();
  throw EditorException(QStringLiteral("Brava Editor doesn't know how to convert a %1 into an IME-compatible selection")
                            .arg(position.nodePosition() ? position.nodePosition()->toString() : QStringLiteral("null")));
}

ImeSelection DocumentImeSerializer::documentToImeSelection(const DocumentSelection& selection) const {
  // A caret in a covered node is downstream, as the document's own answer is.
  const TextAffinity affinity = selection.isCollapsed() && entryOf(selection.extent().nodeId())
                                    ? TextAffinity::downstream
                                    : InspectDocumentAffinity::getAffinityForSelection(*document_, selection);
  // Base and extent are mapped as they stand, so a selection made backwards has a base greater
  // than its extent.
  return {documentToImePosition(selection.base()), documentToImePosition(selection.extent()), affinity};
}

ImeRange DocumentImeSerializer::documentToImeRange(const std::optional<DocumentRange>& range) const {
  if (!range) return ImeRange::empty();
  return {documentToImePosition(range->start()), documentToImePosition(range->end())};
}

// Built on the first call and then kept. A selection or composing region that reaches outside the
// covered nodes therefore throws here, not in the constructor, and leaves no value stored.
const ImeValue& DocumentImeSerializer::toTextEditingValue() const {
  if (!value_) value_ = ImeValue{imeText_, documentToImeSelection(selection_), documentToImeRange(composingRegion_)};
  return *value_;
}

// Compares nodes by pointer, not by content. An edit puts a new node object in place of the old
// one, so an unchanged pointer means unchanged text; and as coveredNodes_ holds the old nodes
// alive, a new node can't turn up at an old one's address.
bool DocumentImeSerializer::isCurrentFor(const MutableDocument& document, const DocumentSelection& selection,
                                         const std::optional<DocumentRange>& composingRegion,
                                         PrependedCharacterPolicy prependPolicy) const {
  if (&document != document_ || prependPolicy != prependPolicy_ || selection != selection_ ||
      composingRegion != composingRegion_ || coveredNodes_.empty()) {
    return false;
  }
  // The case of a caret in text: one lookup by id, without finding the node's index.
  if (coveredNodes_.size() == 1) return document.getNodeById(coveredNodes_.front()->id()) == coveredNodes_.front();
  const std::vector<NodePtr>& nodes = document.nodes();
  const int first = document.getNodeIndexById(coveredNodes_.front()->id());
  // The first covered node is gone, or fewer nodes follow it than were covered.
  if (first < 0 || static_cast<std::size_t>(first) + coveredNodes_.size() > nodes.size()) return false;
  // The covered nodes must still form the same unbroken run, so a node inserted, moved or replaced
  // among them makes the snapshot stale.
  for (std::size_t i = 0; i < coveredNodes_.size(); ++i) {
    if (nodes[static_cast<std::size_t>(first) + i] != coveredNodes_[i]) return false;
  }
  return true;
}

// Offsets in the prefix, below zero or past the text belong to no entry and throw, after the
// details are logged. Callers move offsets out of the prefix first.
DocumentPosition DocumentImeSerializer::imeToDocumentPosition(int offset) const {
  const Entry* entry = entryAt(offset);
  if (!entry) {
    dumpFailure(offset);
    throw EditorException(QStringLiteral("Couldn't map an IME position to a document position. \nTextEditingValue: "
                                         "'<%1 characters>'\nIME position: %2")
                              .arg(imeText_.size())
                              .arg(offset));
  }
  if (entry->isText) {
    // For a text that starts at 2 and holds one letter, a surrogate pair and another letter,
    // offset 4 is 2 in the node, between the halves, and becomes 1.
    int inNode = offset - entry->range.start;
    // Never between the halves of a surrogate pair: the pair's start.
    const auto& node = static_cast<const TextNode&>(*coveredNodes_[static_cast<std::size_t>(entry - entries_.data())]);
    const QString& text = node.text().textWithPlaceholders();
    if (inNode > 0 && inNode < text.size() && text.at(inNode).isLowSurrogate() && text.at(inNode - 1).isHighSurrogate()) {
      --inNode;
    }
    return DocumentPosition::text(entry->nodeId, inNode);
  }
  return DocumentPosition(entry->nodeId, offset > entry->range.start ? UpstreamDownstreamNodePosition::downstream()
                                                                     : UpstreamDownstreamNodePosition::upstream());
}

// The IME text, the prefix and the node contents are written as character counts, not as the text
// itself. The early return saves building the lines when they wouldn't be logged.
void DocumentImeSerializer::dumpFailure(int offset) const {
  if (!serializerLog().isLoggable(Level::SHOUT)) return;
  QStringList lines{QStringLiteral("---------------DocumentImeSerializer----------------------"),
                    QStringLiteral("Couldn't map an IME position to a document position."),
                    QStringLiteral("Desired IME position: '%1'").arg(offset),
                    QString(),
                    QStringLiteral("IME text: '<%1 characters>'").arg(imeText_.size()),
                    QStringLiteral("IME prepended placeholder: '<%1 characters>'").arg(placeholderPrefix_.size()),
                    QString(),
                    QStringLiteral("Document selection: ") + selection_.toString(),
                    QStringLiteral("Document composing region: ") +
                        (composingRegion_ ? composingRegion_->toString() : QStringLiteral("null")),
                    QString(),
                    QStringLiteral("IME Ranges to text nodes:")};
  for (const Entry& e : entries_) {
    lines << QStringLiteral(" - IME range: %1 -> Text node: %2").arg(e.range.toString(), e.nodeId);
    if (e.isText) lines << QStringLiteral("    ^ node content: '<%1 characters>'").arg(e.range.end - e.range.start);
  }
  lines << QStringLiteral("-----------------------------------------------------------");
  serializerLog().shout(lines.join(QLatin1Char('\n')));
}

// Gives none for a negative offset or when just the prefix is selected. With a prefix of length 2,
// a caret at 1 and the selection 0..2 give none, while a caret at 2 is the start of the first
// node.
std::optional<DocumentSelection> DocumentImeSerializer::imeToDocumentSelection(const ImeSelection& selection) const {
  if (selection.start() < 0 || selection.end() < 0) {
    serializerLog().fine(QStringLiteral("The IME selection is empty. Returning a null document selection."));
    return std::nullopt;
  }
  const int p = static_cast<int>(placeholderPrefix_.size());
  int base = selection.baseOffset;
  int extent = selection.extentOffset;
  if (p > 0) {
    const int start = selection.start();
    const int end = selection.end();
    if ((start == end && extent < p) || (start < p && end == p)) {
      serializerLog().fine(QStringLiteral("The IME only selected invisible characters. Returning a null document selection."));
      return std::nullopt;
    }
    // A selection that starts in the prefix but reaches real text is cut back to the text: 0..5
    // becomes 2..5. Base and extent are raised separately, so the backward 5..0 becomes 5..2 and
    // keeps its direction.
    if (start < p) {
      base = std::max(base, p);
      extent = std::max(extent, p);
    }
  }
  return DocumentSelection(imeToDocumentPosition(base), imeToDocumentPosition(extent));
}

// Follows the same prefix rules as imeToDocumentSelection, for a plain start and end. With a
// prefix of length 2, 0..2 gives none, and 1..6 over "Hello" becomes 2..6, which is 0..4 in the
// node.
std::optional<DocumentRange> DocumentImeSerializer::imeToDocumentRange(const ImeRange& range) const {
  if (range.start < 0 || range.end < 0) {
    serializerLog().fine(QStringLiteral("The IME range is empty. Returning null document range."));
    return std::nullopt;
  }
  const int p = static_cast<int>(placeholderPrefix_.size());
  int start = range.start;
  int end = range.end;
  if (p > 0) {
    if ((start == end && end < p) || (start < p && end == p)) {
      serializerLog().fine(QStringLiteral("The IME tried to create a range around invisible characters. Returning null "
                                   "document range."));
      return std::nullopt;
    }
    start = std::max(start, p);
    end = std::max(end, p);
  }
  return DocumentRange(imeToDocumentPosition(start), imeToDocumentPosition(end));
}

}  // namespace tellwick::editor
