#pragma once

// The node family of the document model. Nodes are immutable values held
// through shared pointers to const: a command never changes a node, it
// builds a changed copy and replaces the node by id, so the nodes a document
// was built with stay as they were (undo relies on that).
//
// The app's own block nodes derive from BlockNode: equality, hash, text form
// and the position operations are virtual for them.

#include "brava_editor/core/document_selection.h"
#include "brava_editor/core/metadata_value.h"
#include "platform/text/spanned_text.h"

#include <QString>
#include <memory>
#include <optional>

namespace tellwick::editor {

class DocumentNode;
using NodePtr = std::shared_ptr<const DocumentNode>;

class DocumentNode {
 public:
  virtual ~DocumentNode() = default;
  DocumentNode(const DocumentNode&) = delete;
  DocumentNode& operator=(const DocumentNode&) = delete;

  virtual QString id() const = 0;
  // The class name, as error texts give it.
  virtual QString typeName() const = 0;

  // None when absent.
  // A reference into the node's own map (or a shared null value), so a pointer
  // taken from it lives as long as the node.
  const MetadataValue& getMetadataValue(const QString& key) const;
  const MetadataMap& metadata() const { return metadata_; }
  MetadataMap copyMetadata() const { return metadata_; }
  // Deletable unless "isDeletable" holds exactly false.
  bool isDeletable() const;

  virtual NodeSelectionPtr computeSelection(const NodePositionPtr& base, const NodePositionPtr& extent) const = 0;
  // Whichever of two positions of this node comes first.
  virtual NodePositionPtr selectUpstreamPosition(const NodePositionPtr& position1,
                                                 const NodePositionPtr& position2) const = 0;
  virtual bool containsPosition(const NodePosition& position) const = 0;
  virtual NodePositionPtr beginningPosition() const = 0;
  virtual NodePositionPtr endPosition() const = 0;
  // The plain text of the selected part, or none.
  virtual std::optional<QString> copyContent(const NodeSelection& selection) const = 0;

  // The same node, every field and the metadata kept, under another id; none
  // for a kind that offers no copy.
  virtual NodePtr copyWithId(QString newId) const {
    (void)newId;
    return nullptr;
  }
  // Same concrete type with deeply equal metadata; subclasses add their fields.
  virtual bool equals(const DocumentNode& other) const;
  // Combines what equality compares, metadata left out.
  virtual std::size_t hash() const = 0;
  virtual QString toString() const = 0;

 protected:
  explicit DocumentNode(const MetadataMap& metadata = {}) : metadata_(metadata) {}
  // Only while the node is being built.
  void initAddToMetadata(const MetadataMap& entries);
  bool sameTypeAndMetadata(const DocumentNode& other) const;

 private:
  MetadataMap metadata_;
};

inline bool operator==(const DocumentNode& a, const DocumentNode& b) { return a.equals(b); }
// Nodes held by pointer compare by value; two empty pointers are equal.
bool sameNode(const NodePtr& a, const NodePtr& b);

class TextNode : public DocumentNode {
 public:
  QString id() const override { return id_; }
  const SpannedText& text() const { return text_; }

  NodeSelectionPtr computeSelection(const NodePositionPtr& base, const NodePositionPtr& extent) const override;
  NodePositionPtr selectUpstreamPosition(const NodePositionPtr& position1,
                                         const NodePositionPtr& position2) const override;
  bool containsPosition(const NodePosition& position) const override;
  NodePositionPtr beginningPosition() const override;
  NodePositionPtr endPosition() const override;
  std::optional<QString> copyContent(const NodeSelection& selection) const override;

  DocumentPosition positionAt(int offset) const;
  DocumentSelection selectionAt(int offset) const;
  DocumentSelection selectionBetween(int startOffset, int endOffset) const;

  struct TextChanges {
    std::optional<SpannedText> text{};
    // Taken only by a paragraph; the other kinds keep a copy of their own.
    std::optional<MetadataMap> metadata{};
  };
  // A copy of the same kind differing in its text (and, for a paragraph, metadata).
  virtual std::shared_ptr<const TextNode> copyTextNodeWith(const TextChanges& changes) const = 0;

  bool equals(const DocumentNode& other) const override;
  std::size_t hash() const override;
  QString toString() const override;

 protected:
  TextNode(QString id, SpannedText text, const MetadataMap& metadata)
      : DocumentNode(metadata), id_(std::move(id)), text_(std::move(text)) {}

 private:
  QString id_;
  SpannedText text_;
};

class BlockNode : public DocumentNode {
 public:
  NodeSelectionPtr computeSelection(const NodePositionPtr& base, const NodePositionPtr& extent) const override;
  NodePositionPtr selectUpstreamPosition(const NodePositionPtr& position1,
                                         const NodePositionPtr& position2) const override;
  bool containsPosition(const NodePosition& position) const override;
  NodePositionPtr beginningPosition() const override;
  NodePositionPtr endPosition() const override;

 protected:
  explicit BlockNode(const MetadataMap& metadata = {}) : DocumentNode(metadata) {}
};

// The part of a document selection inside one node, made by the selection
// styler. The two flags are the styler's and take no part in equality.
class DocumentNodeSelection {
 public:
  DocumentNodeSelection(QString nodeId, NodeSelectionPtr nodeSelection, bool isExtent = false,
                        bool highlightWhenEmpty = false)
      : nodeId_(std::move(nodeId)),
        nodeSelection_(std::move(nodeSelection)),
        isExtent_(isExtent),
        highlightWhenEmpty_(highlightWhenEmpty) {}

  const QString& nodeId() const { return nodeId_; }
  const NodeSelectionPtr& nodeSelection() const { return nodeSelection_; }
  bool isExtent() const { return isExtent_; }
  bool highlightWhenEmpty() const { return highlightWhenEmpty_; }

  friend bool operator==(const DocumentNodeSelection& a, const DocumentNodeSelection& b);
  std::size_t hash() const;
  QString toString() const;

 private:
  QString nodeId_;
  NodeSelectionPtr nodeSelection_;
  bool isExtent_;
  bool highlightWhenEmpty_;
};

}  // namespace tellwick::editor
