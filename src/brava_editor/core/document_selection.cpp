/*
 * Compares, orders, collapses and prints document ranges and selections. Whether a range is
 * collapsed can be told from its positions alone, but order depends on the document, so methods
 * that need order take the document and ask InspectDocumentAffinity. Normalising and the
 * directional collapses build on that answer, where downstream means the first end comes before
 * the second. Operations return new values and leave their object unchanged.
 */
#include "brava_editor/core/document_selection.h"

#include "brava_editor/core/document.h"
#include "brava_editor/core/document_affinity.h"

#include <QHash>

namespace tellwick::editor {

std::size_t DocumentPosition::hash() const {
  return qHash(nodeId_) ^ (nodePosition_ ? nodePosition_->hash() * 31 : 0);
}

QString DocumentPosition::toString() const {
  return QStringLiteral("[DocumentPosition] - node: \"") + nodeId_ + QStringLiteral("\", position: (") +
         (nodePosition_ ? nodePosition_->toString() : QStringLiteral("null")) + QStringLiteral(")");
}

// A range with a null position at either end is not collapsed, even when both are null. The node
// ids are compared first, since positions are comparable only within one node.
bool DocumentRange::isCollapsed() const {
  return start_.nodeId() == end_.nodeId() && start_.nodePosition() && end_.nodePosition() &&
         start_.nodePosition()->isEquivalentTo(*end_.nodePosition());
}

bool DocumentRange::isNormalized(const MutableDocument& document) const {
  return InspectDocumentAffinity::getAffinityForRange(document, *this) == TextAffinity::downstream;
}

DocumentRange DocumentRange::normalize(const MutableDocument& document) const {
  if (isNormalized(document)) return *this;
  return DocumentRange(end_, start_);
}

// The factor 31 makes the order of the ends count, so a range and its reverse normally hash
// differently. The added 1 follows equality, which separates a selection from a plain range.
std::size_t DocumentRange::hash() const { return start_.hash() * 31 + end_.hash() + (isSelection_ ? 1 : 0); }

// Ends in different nodes are printed in full on separate lines. Within one node the form is
// short: for a selection in node "a", offsets 2 and 5 give "[Selection] - a: [2, 5]", and 5 and 5
// give "[Selection] - a: 5". Node ids are joined on after arg has run, so a percent sign in an id
// is not taken for a placeholder.
QString DocumentRange::describe(const QString& kind, const QString& first, const QString& second) const {
  if (start_.nodeId() != end_.nodeId()) {
    return QStringLiteral("[%1] - \n  %2: (").arg(kind, first) + start_.toString() + QStringLiteral("),\n  ") + second +
           QStringLiteral(": (") + end_.toString() + QStringLiteral(")");
  }
  const auto* a = start_.nodePositionAs<TextNodePosition>();
  const auto* b = end_.nodePositionAs<TextNodePosition>();
  const QString head = QStringLiteral("[%1] - ").arg(isSelection_ ? QStringLiteral("Selection") : kind) +
                       start_.nodeId() + QStringLiteral(": ");
  if (a && b) {
    if (a->offset() == b->offset()) return head + QString::number(a->offset());
    return head + QStringLiteral("[%1, %2]").arg(a->offset()).arg(b->offset());
  }
  return head + QStringLiteral("[") + (start_.nodePosition() ? start_.nodePosition()->toString() : QString()) +
         QStringLiteral(", ") + (end_.nodePosition() ? end_.nodePosition()->toString() : QString()) +
         QStringLiteral("]");
}

// The flag decides the wording, so a selection seen through a DocumentRange reference still prints
// as a selection.
QString DocumentRange::toString() const {
  return isSelection_ ? describe(QStringLiteral("DocumentSelection"), QStringLiteral("base"), QStringLiteral("extent"))
                      : describe(QStringLiteral("Range"), QStringLiteral("start"), QStringLiteral("end"));
}

DocumentSelection DocumentSelection::collapse() const {
  // Equivalent ends may still differ in text affinity; returning the selection itself keeps both
  // as they are.
  if (isCollapsed()) return *this;
  return collapsed(extent());
}

DocumentSelection DocumentSelection::collapseUpstream(const MutableDocument& document) const {
  if (isCollapsed()) return *this;
  // With base 2 and extent 7 in one text this picks the base; with base 7 and extent 2 it picks
  // the extent. Both give 2.
  return collapsed(hasDownstreamAffinity(document) ? base() : extent());
}

DocumentSelection DocumentSelection::collapseDownstream(const MutableDocument& document) const {
  if (isCollapsed()) return *this;
  return collapsed(hasDownstreamAffinity(document) ? extent() : base());
}

// An empty optional means "keep the present end".
DocumentSelection DocumentSelection::copyWith(const Changes& changes) const {
  return DocumentSelection(changes.base.value_or(base()), changes.extent.value_or(extent()));
}

TextAffinity DocumentSelection::calculateAffinity(const MutableDocument& document) const {
  return InspectDocumentAffinity::getAffinityForSelection(document, *this);
}

bool DocumentSelection::hasDownstreamAffinity(const MutableDocument& document) const {
  return calculateAffinity(document) == TextAffinity::downstream;
}

QString DocumentSelection::toString() const { return DocumentRange::toString(); }

}  // namespace tellwick::editor
