/*
 * Implements what text nodes and block nodes share: making selections, choosing the upstream
 * position, bounds, copying text, equality and hashing. Positions arrive as pointers to a base
 * type, so computeSelection and selectUpstreamPosition pass them through a checked cast that
 * throws on null or on the wrong kind, while containsPosition answers false for the wrong kind.
 * Text positions are ordered by offset, from 0 to the text length; a block has an upstream
 * position at its beginning and a downstream one at its end. Node equality needs the same concrete
 * type and equal metadata.
 */
#include "brava_editor/core/document_node.h"

#include "brava_editor/core/editor_exception.h"

#include <QHash>
#include <typeinfo>

namespace tellwick::editor {

namespace {

[[noreturn]] void documentNodeWrongPosition(const QString& expected, const char* argument, const NodePositionPtr& got) {
  throw EditorException(QStringLiteral("Expected a %1 for %2 but received a %3")
                            .arg(expected, QLatin1String(argument), got ? got->typeName() : QStringLiteral("null")));
}

// A dynamic_cast of a null pointer yields null, so an empty position ends in the same exception,
// reported as "null". The reference returned points into the caller's object and must not outlive
// it.
const TextNodePosition& documentNodeTextPosition(const NodePositionPtr& position, const char* argument) {
  const auto* p = dynamic_cast<const TextNodePosition*>(position.get());
  if (!p) documentNodeWrongPosition(QStringLiteral("TextNodePosition"), argument, position);
  return *p;
}

const UpstreamDownstreamNodePosition& documentNodeBlockPosition(const NodePositionPtr& position, const char* argument) {
  const auto* p = dynamic_cast<const UpstreamDownstreamNodePosition*>(position.get());
  if (!p) documentNodeWrongPosition(QStringLiteral("UpstreamDownstreamNodePosition"), argument, position);
  return *p;
}

}  // namespace

const MetadataValue& DocumentNode::getMetadataValue(const QString& key) const {
  // Static because the method returns a reference: a local value would be gone by the time the
  // caller reads it.
  static const MetadataValue kNone;
  const MetadataValue* value = metadata_.find(key);
  return value ? *value : kNone;
}

bool DocumentNode::isDeletable() const {
  const MetadataValue* value = metadata_.find(QStringLiteral("isDeletable"));
  // An absent key, a value that is not a boolean and true all leave the node deletable. asBool is
  // tested before it is dereferenced because the value may hold another kind.
  return !(value && value->asBool() && !*value->asBool());
}

void DocumentNode::initAddToMetadata(const MetadataMap& entries) {
  for (const auto& [key, value] : entries) metadata_.set(key, value);
}

bool DocumentNode::sameTypeAndMetadata(const DocumentNode& other) const {
  // On references typeid gives the dynamic type, so a node of a derived class never equals one of
  // its base class, whichever side is asked.
  return typeid(*this) == typeid(other) && metadata_ == other.metadata_;
}

bool DocumentNode::equals(const DocumentNode& other) const { return this == &other || sameTypeAndMetadata(other); }

// The pointer comparison settles two empty pointers and a shared node; with just one empty the
// result is false before anything is dereferenced.
bool sameNode(const NodePtr& a, const NodePtr& b) { return a == b || (a && b && a->equals(*b)); }

// --- TextNode

NodeSelectionPtr TextNode::computeSelection(const NodePositionPtr& base, const NodePositionPtr& extent) const {
  const auto& b = documentNodeTextPosition(base, "base");
  const auto& e = documentNodeTextPosition(extent, "extent");
  // Only the extent's affinity is passed on. The offsets are neither ordered nor bounded here:
  // base 7 and extent 2 stay in that direction.
  return std::make_shared<TextNodeSelection>(b.offset(), e.offset(), e.affinity());
}

NodePositionPtr TextNode::selectUpstreamPosition(const NodePositionPtr& position1,
                                                 const NodePositionPtr& position2) const {
  const auto& p1 = documentNodeTextPosition(position1, "position1");
  const auto& p2 = documentNodeTextPosition(position2, "position2");
  // Equal offsets give position2, whatever the affinities.
  return p1.offset() < p2.offset() ? position1 : position2;
}

bool TextNode::containsPosition(const NodePosition& position) const {
  const auto* p = dynamic_cast<const TextNodePosition*>(&position);
  // The length itself is a valid offset, the place after the last character: a text of length 5
  // accepts 0 to 5.
  return p && p->offset() >= 0 && p->offset() <= text_.length();
}

NodePositionPtr TextNode::beginningPosition() const { return TextNodePosition::at(0); }

NodePositionPtr TextNode::endPosition() const { return TextNodePosition::at(text_.length()); }

std::optional<QString> TextNode::copyContent(const NodeSelection& selection) const {
  const auto* s = dynamic_cast<const TextNodeSelection*>(&selection);
  if (!s) {
    throw EditorException(QStringLiteral("Expected a TextNodeSelection but received a ") + selection.typeName());
  }
  // Offsets beyond the text are cut back instead of failing. With length 5, a selection from 3 to
  // 9 becomes 3 to 5 and copies two characters; one from 7 to 9 becomes 5 to 5 and copies an empty
  // string. Using start as the lower bound for end keeps the count from going negative.
  const int start = std::clamp(s->start(), 0, text_.length());
  const int end = std::clamp(s->end(), start, text_.length());
  return text_.textWithPlaceholders().mid(start, end - start);
}

DocumentPosition TextNode::positionAt(int offset) const { return DocumentPosition::text(id_, offset); }

DocumentSelection TextNode::selectionAt(int offset) const { return DocumentSelection::collapsed(positionAt(offset)); }

DocumentSelection TextNode::selectionBetween(int startOffset, int endOffset) const {
  return DocumentSelection(positionAt(startOffset), positionAt(endOffset));
}

bool TextNode::equals(const DocumentNode& other) const {
  if (this == &other) return true;
  if (typeid(*this) != typeid(other)) return false;
  // The typeid test above makes this cast valid. Subclasses also pass through here, so one that
  // adds fields has to compare them itself.
  const auto& o = static_cast<const TextNode&>(other);
  return id_ == o.id_ && text_ == o.text_ && metadata() == o.metadata();
}

// Nodes that differ only in metadata get the same hash and are told apart by equals.
std::size_t TextNode::hash() const { return qHash(id_) ^ (text_.hash() * 31); }

QString TextNode::toString() const {
  return QStringLiteral("[TextNode] - text: ") + text_.toString() + QStringLiteral(", metadata: ") +
         copyMetadata().toString();
}

// --- BlockNode

NodeSelectionPtr BlockNode::computeSelection(const NodePositionPtr& base, const NodePositionPtr& extent) const {
  const auto& b = documentNodeBlockPosition(base, "base");
  const auto& e = documentNodeBlockPosition(extent, "extent");
  return std::make_shared<UpstreamDownstreamNodeSelection>(b.affinity(), e.affinity());
}

NodePositionPtr BlockNode::selectUpstreamPosition(const NodePositionPtr& position1,
                                                  const NodePositionPtr& position2) const {
  const auto& p1 = documentNodeBlockPosition(position1, "position1");
  const auto& p2 = documentNodeBlockPosition(position2, "position2");
  // One upstream position is enough; only two downstream ones give downstream. The result comes
  // from the factory, not from the arguments, so compare it by value and not by pointer.
  const bool upstream = p1.affinity() == TextAffinity::upstream || p2.affinity() == TextAffinity::upstream;
  return upstream ? UpstreamDownstreamNodePosition::upstream() : UpstreamDownstreamNodePosition::downstream();
}

bool BlockNode::containsPosition(const NodePosition& position) const {
  return dynamic_cast<const UpstreamDownstreamNodePosition*>(&position) != nullptr;
}

NodePositionPtr BlockNode::beginningPosition() const { return UpstreamDownstreamNodePosition::upstream(); }

NodePositionPtr BlockNode::endPosition() const { return UpstreamDownstreamNodePosition::downstream(); }

// --- DocumentNodeSelection

bool operator==(const DocumentNodeSelection& a, const DocumentNodeSelection& b) {
  if (a.nodeId_ != b.nodeId_) return false;
  // Also true when both selections are null; past this line, a single null means unequal.
  if (a.nodeSelection_ == b.nodeSelection_) return true;
  return a.nodeSelection_ && b.nodeSelection_ && a.nodeSelection_->equals(*b.nodeSelection_);
}

std::size_t DocumentNodeSelection::hash() const {
  return qHash(nodeId_) ^ (nodeSelection_ ? nodeSelection_->hash() * 31 : 0);
}

QString DocumentNodeSelection::toString() const {
  return QStringLiteral("[DocumentNodeSelection] - node: \"") + nodeId_ + QStringLiteral("\", selection: (") +
         (nodeSelection_ ? nodeSelection_->toString() : QStringLiteral("null")) + QStringLiteral(")");
}

}  // namespace tellwick::editor
