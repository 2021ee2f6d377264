/*
 * Defines two abstract interfaces, one for a place in a node and one for a selection, and two
 * implementations of each: one built on text offsets, one on the two edges of a block. Callers
 * hold positions and selections through the base pointers and compare them with equals(), which is
 * false across kinds. A selection keeps base and extent in the order given, so it may run
 * backwards. Offsets are stored as given, with no check against a text's length.
 */
#pragma once

// Positions and selections inside one node. They are immutable values held
// through shared pointers to const, because a document position may hold a
// position of any node kind (the app's block nodes included).

#include <QString>
#include <cstddef>
#include <memory>

namespace tellwick::editor {

enum class TextAffinity { upstream, downstream };
QString toString(TextAffinity affinity);

// Interface for one place in a node. An implementation must give equal hashes to positions that
// equals() calls equal.
class NodePosition {
 public:
  virtual ~NodePosition() = default;
  // The class name, as error texts give it ("TextNodePosition").
  virtual QString typeName() const = 0;
  virtual bool equals(const NodePosition& other) const = 0;
  // The same place, ignoring what equality adds (a text position's affinity).
  virtual bool isEquivalentTo(const NodePosition& other) const = 0;
  virtual std::size_t hash() const = 0;
  virtual QString toString() const = 0;
};

using NodePositionPtr = std::shared_ptr<const NodePosition>;

// Compares by value and accepts nulls: two nulls are the same, a null and a position are not. The
// pointer test comes first and settles shared values without a virtual call.
inline bool samePosition(const NodePositionPtr& a, const NodePositionPtr& b) {
  return a == b || (a && b && a->equals(*b));
}

// A place in text, given by an offset and the side it leans to.
class TextNodePosition final : public NodePosition {
 public:
  explicit TextNodePosition(int offset, TextAffinity affinity = TextAffinity::downstream)
      : offset_(offset), affinity_(affinity) {}
  // Wraps the new position in the shared pointer to const that the rest of the code passes around.
  static NodePositionPtr at(int offset, TextAffinity affinity = TextAffinity::downstream) {
    return std::make_shared<TextNodePosition>(offset, affinity);
  }

  int offset() const { return offset_; }
  TextAffinity affinity() const { return affinity_; }

  QString typeName() const override { return QStringLiteral("TextNodePosition"); }
  bool equals(const NodePosition& other) const override;
  bool isEquivalentTo(const NodePosition& other) const override;
  std::size_t hash() const override;
  QString toString() const override;

 private:
  int offset_;
  TextAffinity affinity_;
};

// The two edges of a block node; only the two shared values exist.
class UpstreamDownstreamNodePosition final : public NodePosition {
 public:
  static const NodePositionPtr& upstream();
  static const NodePositionPtr& downstream();
  // Hands out the shared value for the edge instead of building a new one.
  static const NodePositionPtr& of(TextAffinity affinity) {
    return affinity == TextAffinity::upstream ? upstream() : downstream();
  }

  TextAffinity affinity() const { return affinity_; }

  QString typeName() const override { return QStringLiteral("UpstreamDownstreamNodePosition"); }
  bool equals(const NodePosition& other) const override;
  // The edge is the whole position, so there is nothing for equivalence to ignore.
  bool isEquivalentTo(const NodePosition& other) const override { return equals(other); }
  std::size_t hash() const override { return affinity_ == TextAffinity::upstream ? 0x75u : 0x64u; }
  QString toString() const override;

  // Public because std::make_shared cannot reach a private constructor; use upstream(),
  // downstream() or of() to get the shared values.
  explicit UpstreamDownstreamNodePosition(TextAffinity affinity) : affinity_(affinity) {}

 private:
  TextAffinity affinity_;
};

// Interface for a selection in one node, under the same rule for equals() and hash() as
// NodePosition.
class NodeSelection {
 public:
  virtual ~NodeSelection() = default;
  virtual QString typeName() const = 0;
  virtual bool equals(const NodeSelection& other) const = 0;
  virtual std::size_t hash() const = 0;
  virtual QString toString() const = 0;
};

using NodeSelectionPtr = std::shared_ptr<const NodeSelection>;

// A range of text that remembers its direction: base is one end, extent the other, and either may
// be the smaller.
class TextNodeSelection final : public NodeSelection {
 public:
  TextNodeSelection(int baseOffset, int extentOffset, TextAffinity affinity = TextAffinity::downstream,
                    bool isDirectional = false)
      : baseOffset_(baseOffset), extentOffset_(extentOffset), affinity_(affinity), isDirectional_(isDirectional) {}
  static TextNodeSelection fromTextSelection(const TextNodeSelection& other) { return other; }
  // A selection of no length, with both ends at the offset and isDirectional false.
  static TextNodeSelection collapsed(int offset, TextAffinity affinity = TextAffinity::downstream) {
    return TextNodeSelection(offset, offset, affinity);
  }

  int baseOffset() const { return baseOffset_; }
  int extentOffset() const { return extentOffset_; }
  // The smaller offset whichever way the selection runs: base 5 and extent 2 give start 2 and end
  // 5.
  int start() const { return baseOffset_ < extentOffset_ ? baseOffset_ : extentOffset_; }
  int end() const { return baseOffset_ < extentOffset_ ? extentOffset_ : baseOffset_; }
  TextAffinity affinity() const { return affinity_; }
  bool isDirectional() const { return isDirectional_; }
  bool isCollapsed() const { return baseOffset_ == extentOffset_; }

  QString typeName() const override { return QStringLiteral("TextNodeSelection"); }
  bool equals(const NodeSelection& other) const override;
  std::size_t hash() const override;
  QString toString() const override;

 private:
  int baseOffset_;
  int extentOffset_;
  TextAffinity affinity_;
  bool isDirectional_;
};

// A selection over a block's edges. Equal affinities mean it is collapsed on one edge; different
// ones span the block.
class UpstreamDownstreamNodeSelection final : public NodeSelection {
 public:
  UpstreamDownstreamNodeSelection(TextAffinity base, TextAffinity extent)
      : base_(UpstreamDownstreamNodePosition::of(base)), extent_(UpstreamDownstreamNodePosition::of(extent)) {}

  const UpstreamDownstreamNodePosition& base() const;
  const UpstreamDownstreamNodePosition& extent() const;
  bool isCollapsed() const { return base().affinity() == extent().affinity(); }

  QString typeName() const override { return QStringLiteral("UpstreamDownstreamNodeSelection"); }
  bool equals(const NodeSelection& other) const override;
  std::size_t hash() const override;
  QString toString() const override;

 private:
  // Set from of() in the constructor, so both point to edge positions, which base() and extent()
  // rely on when they cast.
  NodePositionPtr base_;
  NodePositionPtr extent_;
};

}  // namespace tellwick::editor
