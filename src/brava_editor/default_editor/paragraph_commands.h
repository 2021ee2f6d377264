/*
 * Separates what is asked for from how it is done: a request carries fixed values, a handler makes
 * a command from it, and execute() applies that command to the document and the composer. Apart
 * from Backspace at a paragraph's start, which holds a node, the commands that name a target hold
 * ids and look the nodes up when they run, so they act on the document as it is then. Intention
 * events come in start and end pairs and are compared by value, so two separately made objects can
 * be equal.
 */
#pragma once

// Paragraphs as blocks: split, join, retype, indent, convert, a soft line
// break, and Backspace at a paragraph's start. Splits are bracketed by
// intention events so that reactions can recognise them.

#include "brava_editor/core/editor.h"
#include "brava_editor/default_editor/command_helpers.h"

#include <functional>
#include <optional>

namespace tellwick::editor {

// Opens (isStart) or closes an operation; its other events lie between.
class Intention : public EditEvent {
 public:
  bool isStart() const { return isStart_; }
  virtual QString kind() const = 0;
  // Compares the kind as text and the side. Two starts of the same kind are equal; a start and its
  // end are not, nor are starts of different kinds.
  bool equals(const EditEvent& other) const override {
    const auto* o = dynamic_cast<const Intention*>(&other);
    return o && o->kind() == kind() && o->isStart_ == isStart_;
  }
  // Built from the same two values as equals(), so equal events hash alike. If the kind hashes to
  // 10, the end gives 20 and the start 21.
  std::size_t hash() const override { return qHash(kind()) * 2 + (isStart_ ? 1 : 0); }
  QString toString() const override {
    return QStringLiteral("[") + kind() + QStringLiteral("] - ") + (isStart_ ? QStringLiteral("start") : QStringLiteral("end"));
  }

 protected:
  explicit Intention(bool isStart) : isStart_(isStart) {}

 private:
  bool isStart_;
};

// Defines one final class for each kind. The class name itself becomes the text of kind(), so
// renaming a class also changes its equality, hash and printed form. start() and end() return a
// new shared object on each call.
#define TELLWICK_INTENTION(Name)                                                   \
  class Name final : public Intention {                                            \
   public:                                                                         \
    explicit Name(bool isStart) : Intention(isStart) {}                            \
    static EditEventPtr start() { return std::make_shared<const Name>(true); }     \
    static EditEventPtr end() { return std::make_shared<const Name>(false); }      \
    QString kind() const override { return QStringLiteral(#Name); }                \
  };
// No semicolon follows these uses, since the macro body ends with the one that closes the class.
TELLWICK_INTENTION(SplitParagraphIntention)
TELLWICK_INTENTION(SubmitParagraphIntention)
TELLWICK_INTENTION(SplitListItemIntention)
TELLWICK_INTENTION(SplitTaskIntention)
#undef TELLWICK_INTENTION

using AttributionFilter = std::function<bool(const TextAttribution&)>;
// Bold, italics, underline and strikethrough follow a split into the new paragraph.
bool defaultAttributionsToExtendToNewParagraph(const TextAttribution& attribution);

// The node with firstNodeId stays and receives the text; the one with secondNodeId is removed. The
// members are const, so a request can be copied but not assigned to. In the initialisers the name
// inside the parentheses is the parameter, not the member.
class CombineParagraphsRequest final : public EditRequest {
 public:
  CombineParagraphsRequest(QString firstNodeId, QString secondNodeId)
      : firstNodeId(std::move(firstNodeId)), secondNodeId(std::move(secondNodeId)) {}
  const QString firstNodeId;
  const QString secondNodeId;
  QString typeName() const override { return QStringLiteral("CombineParagraphsRequest"); }
};

class ChangeParagraphBlockTypeRequest final : public EditRequest {
 public:
  ChangeParagraphBlockTypeRequest(QString nodeId, AttributionPtr blockType)
      : nodeId(std::move(nodeId)), blockType(std::move(blockType)) {}
  const QString nodeId;
  const AttributionPtr blockType;  // none turns the paragraph back into a plain one
  QString typeName() const override { return QStringLiteral("ChangeParagraphBlockTypeRequest"); }
  // Comparing the pointers first covers a shared block type and the case where both are null.
  // Otherwise both must be set and equal by value, so a null block type never equals a set one.
  friend bool operator==(const ChangeParagraphBlockTypeRequest& a, const ChangeParagraphBlockTypeRequest& b) {
    return a.nodeId == b.nodeId && (a.blockType == b.blockType || (a.blockType && b.blockType && a.blockType->equals(*b.blockType)));
  }
  // A null block type adds 0, which leaves the hash of the node id alone and agrees with
  // operator== treating two nulls as equal.
  std::size_t hash() const { return qHash(nodeId) ^ (blockType ? blockType->hash() : 0); }
};

TELLWICK_NODE_ID_REQUEST(IndentParagraphRequest)
TELLWICK_NODE_ID_REQUEST(UnIndentParagraphRequest)
TELLWICK_NODE_ID_REQUEST(ConvertTextNodeToParagraphRequest)

class InsertSoftNewlineAtCaretRequest final : public EditRequest {
 public:
  QString typeName() const override { return QStringLiteral("InsertSoftNewlineAtCaretRequest"); }
};

// The id of the new node comes from the caller, not from execute(), so running the command again
// makes the node under the same id. The offset may lie outside the text, as execute() clamps it.
class SplitParagraphCommand final : public EditCommand {
 public:
  SplitParagraphCommand(QString nodeId, int splitOffset, QString newNodeId, bool inheritMetadata,
                        AttributionFilter attributionsToExtendToNewParagraph = defaultAttributionsToExtendToNewParagraph)
      : nodeId_(std::move(nodeId)),
        splitOffset_(splitOffset),
        newNodeId_(std::move(newNodeId)),
        inheritMetadata_(inheritMetadata),
        extend_(std::move(attributionsToExtendToNewParagraph)) {}
  void execute(EditContext& context, CommandExecutor& executor) override;
  QString typeName() const override { return QStringLiteral("SplitParagraphCommand"); }

 private:
  QString nodeId_;
  int splitOffset_;
  QString newNodeId_;
  // Decides whether the new paragraph gets the original's metadata, such as its block type; the
  // indent is taken over either way.
  bool inheritMetadata_;
  // May be an empty function: execute() tests it before calling, and then no attribution is
  // carried over.
  AttributionFilter extend_;
};

// Ids that do not fit are logged and end the command without a change, where the block type
// command below treats them as an error. The first node must lie above the second, but not
// directly above.
class CombineParagraphsCommand final : public EditCommand {
 public:
  CombineParagraphsCommand(QString firstNodeId, QString secondNodeId)
      : firstNodeId_(std::move(firstNodeId)), secondNodeId_(std::move(secondNodeId)) {}
  void execute(EditContext& context, CommandExecutor& executor) override;
  QString typeName() const override { return QStringLiteral("CombineParagraphsCommand"); }

 private:
  QString firstNodeId_;
  QString secondNodeId_;
};

// A missing node or one of another kind is an error; nothing changes.
class ChangeParagraphBlockTypeCommand final : public EditCommand {
 public:
  ChangeParagraphBlockTypeCommand(QString nodeId, AttributionPtr blockType)
      : nodeId_(std::move(nodeId)), blockType_(std::move(blockType)) {}
  void execute(EditContext& context, CommandExecutor& executor) override;
  QString typeName() const override { return QStringLiteral("ChangeParagraphBlockTypeCommand"); }

 private:
  QString nodeId_;
  // May be null, which stands for no block type.
  AttributionPtr blockType_;
};

// Both do nothing for a missing node or one that is not a paragraph, and change the indent by one
// step per run.
TELLWICK_NODE_ID_COMMAND(IndentParagraphCommand)
TELLWICK_NODE_ID_COMMAND(UnIndentParagraphCommand)
// A missing node or one that is not a text node is an error; nothing changes.
TELLWICK_NODE_ID_COMMAND(ConvertTextNodeToParagraphCommand)

class InsertSoftNewlineCommand final : public EditCommand {
 public:
  static const EditCommandPtr& shared();
  void execute(EditContext& context, CommandExecutor& executor) override;
  QString typeName() const override { return QStringLiteral("InsertSoftNewlineCommand"); }
};

// Keeps the layout's answer of its first run, so a rerun does the same.
class DeleteUpstreamAtBeginningOfParagraphCommand final : public EditCommand {
 public:
  explicit DeleteUpstreamAtBeginningOfParagraphCommand(NodePtr node) : node_(std::move(node)) {}
  void execute(EditContext& context, CommandExecutor& executor) override;
  QString typeName() const override { return QStringLiteral("DeleteUpstreamAtBeginningOfParagraphCommand"); }

 private:
  // The node as it was when the command was made. Its kind, block type and id are read from here,
  // while its current text is read from the document.
  NodePtr node_;
  // Stays empty until a run reaches a node above that is not a text node; execute() fills it
  // before reading it.
  std::optional<bool> visualSelectionSupported_;
};

// The upstream node of `node`, passing over blocks that may not be deleted.
NodePtr upstreamNodeSkippingKeptBlocks(const MutableDocument& document, const DocumentNode& node);

// The definitions leave the Editor parameter unnamed: the request alone decides which command
// comes back.
EditCommandPtr handleCombineParagraphsRequest(Editor& editor, const EditRequest& request);
EditCommandPtr handleChangeParagraphBlockTypeRequest(Editor& editor, const EditRequest& request);
EditCommandPtr handleIndentParagraphRequest(Editor& editor, const EditRequest& request);
EditCommandPtr handleUnIndentParagraphRequest(Editor& editor, const EditRequest& request);
EditCommandPtr handleConvertTextNodeToParagraphRequest(Editor& editor, const EditRequest& request);
EditCommandPtr handleInsertSoftNewlineAtCaretRequest(Editor& editor, const EditRequest& request);
// Answers for a paragraph only.
EditCommandPtr handleDeleteUpstreamAtBeginningOfParagraphRequest(Editor& editor, const EditRequest& request);

}  // namespace tellwick::editor
