/*
 * Defines two small families of values: EditEvent for what happened in a transaction, and
 * DocumentChange for what happened to a node. DocumentEdit joins them by wrapping a change as an
 * event, so document, selection and composing changes travel in one ordered EditEvents list.
 * Receivers tell them apart by their concrete type, and changeAs looks through the wrapper. Node
 * changes name their node by id, with the text and attribution events refining NodeChangeEvent.
 * Equality is by value throughout, through equals, sameEvent and sameEvents.
 */
#pragma once

// What commands report while they run. The editor collects the events of a
// transaction and hands them to the editables, the reactions and the history.
// All are immutable values held through shared pointers to const.

#include "brava_editor/core/document_node.h"
#include "brava_editor/core/document_selection.h"
#include "brava_editor/core/exact_cast.h"

#include <memory>
#include <optional>
#include <vector>

namespace tellwick::editor {

enum class AttributionChange { added, removed };
QString toString(AttributionChange change);

// Declared in this order; the composer-styles reaction depends on it.
enum class SelectionChangeType {
  placeCaret,
  pushExtent,
  pushCaret,
  insertContent,
  deleteContent,
  collapseSelection,
  clearSelection,
  alteredContent,
  expandSelection,
};
// Looks the name up by numeric value, 0 to 8, so a new enumerator needs a name at the same
// position in the table.
QString toString(SelectionChangeType type);

// Implementations keep equals and hash in step: events that are equal must return the same hash.
class EditEvent {
 public:
  virtual ~EditEvent() = default;
  virtual bool equals(const EditEvent& other) const = 0;
  virtual std::size_t hash() const = 0;
  virtual QString toString() const = 0;
};

using EditEventPtr = std::shared_ptr<const EditEvent>;
using EditEvents = std::vector<EditEventPtr>;

// Not an EditEvent itself: it enters an event list only inside a DocumentEdit.
class DocumentChange {
 public:
  virtual ~DocumentChange() = default;
  virtual bool equals(const DocumentChange& other) const = 0;
  virtual std::size_t hash() const = 0;
  virtual QString toString() const = 0;
};

using DocumentChangePtr = std::shared_ptr<const DocumentChange>;

class DocumentEdit final : public EditEvent {
 public:
  // The change must not be null, since hash and toString dereference it unchecked.
  explicit DocumentEdit(DocumentChangePtr change) : change_(std::move(change)) {}
  // Returns the base pointer type, ready to be put in an EditEvents list.
  static EditEventPtr of(DocumentChangePtr change) { return std::make_shared<const DocumentEdit>(std::move(change)); }

  const DocumentChangePtr& change() const { return change_; }
  // The pointer returned is borrowed from change_, so it must not outlive the change.
  template <class T>
  const T* changeAs() const {
    return exactFirstCast<T>(change_.get());
  }

  bool equals(const EditEvent& other) const override;
  std::size_t hash() const override { return change_->hash() * 3 + 1; }
  QString toString() const override { return QStringLiteral("DocumentEdit -> ") + change_->toString(); }

 private:
  DocumentChangePtr change_;
};

// An empty optional stands for no selection, so placing the first caret has an empty old selection
// and clearing it an empty new one.
class SelectionChangeEvent final : public EditEvent {
 public:
  SelectionChangeEvent(std::optional<DocumentSelection> oldSelection, std::optional<DocumentSelection> newSelection,
                       SelectionChangeType changeType)
      : oldSelection_(std::move(oldSelection)), newSelection_(std::move(newSelection)), changeType_(changeType) {}

  const std::optional<DocumentSelection>& oldSelection() const { return oldSelection_; }
  const std::optional<DocumentSelection>& newSelection() const { return newSelection_; }
  SelectionChangeType changeType() const { return changeType_; }

  bool equals(const EditEvent& other) const override;
  std::size_t hash() const override;
  QString toString() const override;

 private:
  // Counts in equals but not in hash.
  std::optional<DocumentSelection> oldSelection_;
  std::optional<DocumentSelection> newSelection_;
  SelectionChangeType changeType_;
};

// An empty region means that nothing is being composed.
class ComposingRegionChangeEvent final : public EditEvent {
 public:
  explicit ComposingRegionChangeEvent(std::optional<DocumentRange> region) : region_(std::move(region)) {}

  const std::optional<DocumentRange>& composingRegion() const { return region_; }

  bool equals(const EditEvent& other) const override;
  // Any fixed value would do for the empty region, as long as each empty one gives the same.
  std::size_t hash() const override { return region_ ? region_->hash() : 0x2a; }
  QString toString() const override;

 private:
  std::optional<DocumentRange> region_;
};

// Holds the id and not the node, so the event still names the right node after the document has
// replaced it. The protected constructor leaves creation to the subclasses.
class NodeDocumentChange : public DocumentChange {
 public:
  const QString& nodeId() const { return nodeId_; }

 protected:
  explicit NodeDocumentChange(QString nodeId) : nodeId_(std::move(nodeId)) {}

 private:
  QString nodeId_;
};

class NodeInsertedEvent final : public NodeDocumentChange {
 public:
  // The index is the place in the document's node list. On undo and redo the editor takes it from
  // the recorded change, so it holds at that step of the sequence and may shift with later ones.
  NodeInsertedEvent(QString nodeId, int insertionIndex) : NodeDocumentChange(std::move(nodeId)), index_(insertionIndex) {}
  int insertionIndex() const { return index_; }

  bool equals(const DocumentChange& other) const override;
  std::size_t hash() const override;
  QString toString() const override { return QStringLiteral("NodeInsertedEvent (") + nodeId() + QStringLiteral(")"); }

 private:
  int index_;
};

class NodeRemovedEvent final : public NodeDocumentChange {
 public:
  NodeRemovedEvent(QString nodeId, NodePtr removedNode)
      : NodeDocumentChange(std::move(nodeId)), removedNode_(std::move(removedNode)) {}
  const NodePtr& removedNode() const { return removedNode_; }

  // The removed node does not count.
  bool equals(const DocumentChange& other) const override;
  // Built from the id alone, to agree with equals.
  std::size_t hash() const override;
  QString toString() const override { return QStringLiteral("NodeRemovedEvent (") + nodeId() + QStringLiteral(")"); }

 private:
  // Lets a receiver read what was removed, which it can no longer look up in the document.
  NodePtr removedNode_;
};

// A node's content or attributes changed.
class NodeChangeEvent : public NodeDocumentChange {
 public:
  // Also created as it is, not just through subclasses: after an undo or a redo the editor reports
  // a replaced node with this plain event, even where the first run logged a text insertion.
  explicit NodeChangeEvent(QString nodeId) : NodeDocumentChange(std::move(nodeId)) {}

  // Exactly the same type and node id; subclasses add their fields.
  bool equals(const DocumentChange& other) const override;
  // Subclasses mix their own fields into this value.
  std::size_t hash() const override;
  QString toString() const override { return QStringLiteral("NodeChangeEvent (") + nodeId() + QStringLiteral(")"); }
};

class TextInsertionEvent final : public NodeChangeEvent {
 public:
  TextInsertionEvent(QString nodeId, int offset, SpannedText text)
      : NodeChangeEvent(std::move(nodeId)), offset_(offset), text_(std::move(text)) {}
  int offset() const { return offset_; }
  const SpannedText& text() const { return text_; }

  bool equals(const DocumentChange& other) const override;
  std::size_t hash() const override;
  QString toString() const override;

 private:
  // Counted within the text of the node named by nodeId, not within the document.
  int offset_;
  SpannedText text_;
};

class TextDeletedEvent final : public NodeChangeEvent {
 public:
  TextDeletedEvent(QString nodeId, int offset, SpannedText deletedText)
      : NodeChangeEvent(std::move(nodeId)), offset_(offset), deletedText_(std::move(deletedText)) {}
  int offset() const { return offset_; }
  const SpannedText& deletedText() const { return deletedText_; }

  bool equals(const DocumentChange& other) const override;
  std::size_t hash() const override;
  QString toString() const override;

 private:
  int offset_;
  // Kept whole, because the node no longer holds this text once the event is read.
  SpannedText deletedText_;
};

// One event covers one range and one direction: adding some attributions and removing others takes
// two events.
class AttributionChangeEvent final : public NodeChangeEvent {
 public:
  AttributionChangeEvent(QString nodeId, AttributionChange change, CharRange range, AttributionSet attributions)
      : NodeChangeEvent(std::move(nodeId)), change_(change), range_(range), attributions_(std::move(attributions)) {}
  AttributionChange change() const { return change_; }
  const CharRange& range() const { return range_; }
  const AttributionSet& attributions() const { return attributions_; }

  bool equals(const DocumentChange& other) const override;
  std::size_t hash() const override;
  QString toString() const override;

 private:
  AttributionChange change_;
  CharRange range_;
  AttributionSet attributions_;
};

// Two null pointers are the same, and a null never equals an event. The pointer test comes first,
// so a shared event is not compared field by field.
inline bool sameEvent(const EditEventPtr& a, const EditEventPtr& b) { return a == b || (a && b && a->equals(*b)); }
bool sameEvents(const EditEvents& a, const EditEvents& b);

// What a document listener hears at the end of a transaction: the document
// edits of the transaction, or, after an undo or a redo, the node changes it
// made. A listener that re-reads the document may ignore them.
struct DocumentChangeLog {
  // Typed as DocumentEdit, so selection and composing events cannot appear here.
  std::vector<std::shared_ptr<const DocumentEdit>> changes;
};

}  // namespace tellwick::editor
