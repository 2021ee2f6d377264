/*
 * Compares, hashes and prints the positions and selections declared in the header. Each equals()
 * first casts the other object to its own class, so values of different kinds are unequal rather
 * than an error. The hashes are built from the same fields that equality reads, and the two must
 * be changed together.
 */
#include "brava_editor/core/node_position.h"

#include "brava_editor/core/exact_cast.h"

namespace tellwick::editor {

QString toString(TextAffinity affinity) {
  return affinity == TextAffinity::upstream ? QStringLiteral("TextAffinity.upstream")
                                            : QStringLiteral("TextAffinity.downstream");
}

bool TextNodePosition::equals(const NodePosition& other) const {
  const auto* o = exactCast<TextNodePosition>(&other);
  return o && o->offset_ == offset_ && o->affinity_ == affinity_;
}

// Affinity is left out: offset 3 upstream and offset 3 downstream are equivalent but not equal.
bool TextNodePosition::isEquivalentTo(const NodePosition& other) const {
  const auto* o = exactCast<TextNodePosition>(&other);
  return o && o->offset_ == offset_;
}

std::size_t TextNodePosition::hash() const {
  // The affinity takes the lowest bit, so offset 3 gives 6 downstream and 7 upstream.
  return static_cast<std::size_t>(offset_) * 2 + (affinity_ == TextAffinity::upstream ? 1 : 0);
}

QString TextNodePosition::toString() const {
  return QStringLiteral("[TextNodePosition] - %1, %2").arg(offset_).arg(editor::toString(affinity_));
}

const NodePositionPtr& UpstreamDownstreamNodePosition::upstream() {
  // Built on the first call and then shared, so comparing two such pointers usually ends at the
  // pointer test.
  static const NodePositionPtr value = std::make_shared<UpstreamDownstreamNodePosition>(TextAffinity::upstream);
  return value;
}

const NodePositionPtr& UpstreamDownstreamNodePosition::downstream() {
  static const NodePositionPtr value = std::make_shared<UpstreamDownstreamNodePosition>(TextAffinity::downstream);
  return value;
}

bool UpstreamDownstreamNodePosition::equals(const NodePosition& other) const {
  const auto* o = exactCast<UpstreamDownstreamNodePosition>(&other);
  return o && o->affinity_ == affinity_;
}

QString UpstreamDownstreamNodePosition::toString() const {
  return QStringLiteral("[UpstreamDownstreamNodePosition] - ") + editor::toString(affinity_);
}

// Direction counts: base 2 with extent 5 is not equal to base 5 with extent 2, although both cover
// the same range.
bool TextNodeSelection::equals(const NodeSelection& other) const {
  const auto* o = exactCast<TextNodeSelection>(&other);
  return o && o->baseOffset_ == baseOffset_ && o->extentOffset_ == extentOffset_ && o->affinity_ == affinity_ &&
         o->isDirectional_ == isDirectional_;
}

std::size_t TextNodeSelection::hash() const {
  // The two offsets get different multipliers so that swapping base and extent normally changes
  // the hash.
  return (static_cast<std::size_t>(baseOffset_) * 1000003u) ^ (static_cast<std::size_t>(extentOffset_) * 31u) ^
         (affinity_ == TextAffinity::upstream ? 7u : 0u) ^ (isDirectional_ ? 0x100u : 0u);
}

QString TextNodeSelection::toString() const {
  return QStringLiteral("TextSelection(baseOffset: %1, extentOffset: %2, affinity: %3, isDirectional: %4)")
      .arg(baseOffset_)
      .arg(extentOffset_)
      .arg(editor::toString(affinity_), isDirectional_ ? QStringLiteral("true") : QStringLiteral("false"));
}

const UpstreamDownstreamNodePosition& UpstreamDownstreamNodeSelection::base() const {
  // The cast needs no check because the constructor fills both pointers from
  // UpstreamDownstreamNodePosition::of().
  return static_cast<const UpstreamDownstreamNodePosition&>(*base_);
}

const UpstreamDownstreamNodePosition& UpstreamDownstreamNodeSelection::extent() const {
  return static_cast<const UpstreamDownstreamNodePosition&>(*extent_);
}

bool UpstreamDownstreamNodeSelection::equals(const NodeSelection& other) const {
  const auto* o = exactCast<UpstreamDownstreamNodeSelection>(&other);
  return o && o->base().affinity() == base().affinity() && o->extent().affinity() == extent().affinity();
}

std::size_t UpstreamDownstreamNodeSelection::hash() const {
  // Only the base is multiplied, which keeps the order visible: upstream to downstream gives 3663,
  // the reverse 3177.
  return (base().hash() * 31) ^ extent().hash();
}

QString UpstreamDownstreamNodeSelection::toString() const {
  return QStringLiteral("[UpstreamDownstreamNodeSelection] - base: %1, extent: %2").arg(base_->toString(), extent_->toString());
}

}  // namespace tellwick::editor
