/*
 * Edits tasks by replacing nodes: a command looks up the TaskNode, builds a changed node under the
 * same id, puts it into the document and then logs the events that describe the change. Apart from
 * the conversion to a paragraph, a command whose target is not a task returns without a change or
 * an event. The handlers at the end only translate requests into these commands.
 */
#include "brava_editor/default_editor/task_commands.h"

#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/default_editor/deletion_commands.h"
#include "brava_editor/default_editor/paragraph_commands.h"

namespace tellwick::editor {

void ChangeTaskCompletionCommand::execute(EditContext& context, CommandExecutor& executor) {
  MutableDocument& document = context.document();
  const auto task = std::dynamic_pointer_cast<const TaskNode>(document.getNodeById(nodeId_));
  if (!task) return;
  document.replaceNodeById(nodeId_, task->copyTaskWith({.isComplete = isComplete_}));
  executor.logChange(nodeChangedEdit(nodeId_));
}

// The id and the text are kept, so text offsets into the node still point at the same characters.
// The completion state is not handed to the paragraph.
void ConvertTaskToParagraphCommand::execute(EditContext& context, CommandExecutor& executor) {
  MutableDocument& document = context.document();
  const auto task = requireNode<TaskNode>(document, nodeId_, "TaskNode");
  MetadataMap metadata = paragraphMetadata_.value_or(MetadataMap());
  // Set after the supplied metadata is copied, so that a blockType already in it cannot win.
  metadata.set(QStringLiteral("blockType"), namedAttribution(QStringLiteral("paragraph")));
  document.replaceNodeById(nodeId_, ParagraphNode::make(nodeId_, task->text(), 0, metadata));
  executor.logChange(nodeChangedEdit(nodeId_));
}

// The caret only picks the task; the split happens at splitOffset_. With "buy milk" and 4, "buy "
// stays and "milk" moves to the new task, which starts out incomplete. Offsets 0 and the full
// length are allowed and leave one side empty.
void SplitExistingTaskCommand::execute(EditContext& context, CommandExecutor& executor) {
  MutableDocument& document = context.document();
  MutableDocumentComposer& composer = context.composer();
  const std::optional<DocumentSelection> selection = composer.selection();
  if (!selection || !selection->isCollapsed()) return;
  const auto task = std::dynamic_pointer_cast<const TaskNode>(document.getNode(selection->extent()));
  if (!task) return;
  const SpannedText& text = task->text();
  if (splitOffset_ < 0 || splitOffset_ > text.length()) return;
  const auto created = std::make_shared<const TaskNode>(newNodeId_, false, text.copyText(splitOffset_, text.length()));
  document.replaceNodeById(task->id(), task->copyTaskWith({.text = text.copyText(0, splitOffset_)}));
  document.insertNodeAfter(task->id(), created);
  const DocumentSelection caret = DocumentSelection::collapsed(DocumentPosition::text(newNodeId_, 0));
  // The composer is changed directly here, so this command must also log the selection and
  // composing region events itself. The copy taken at the top supplies the old selection for that
  // event.
  composer.setSelectionWithReason(caret, QStringLiteral("userInteraction"));
  composer.setComposingRegion(std::nullopt);
  // The new node's index is looked up only now, because it has none before the insertion.
  executor.logChanges({SplitTaskIntention::start(), nodeChangedEdit(task->id()),
                       nodeInsertedEdit(newNodeId_, document.getNodeIndexById(newNodeId_)),
                       std::make_shared<const SelectionChangeEvent>(selection, caret, SelectionChangeType::pushCaret),
                       std::make_shared<const ComposingRegionChangeEvent>(std::nullopt), SplitTaskIntention::end()});
}

// Under a task at indent 1, a task at 1 moves to 2 and a task at 2 stays. The first node, or one
// below something that is not a task, stays where it is.
void IndentTaskCommand::execute(EditContext& context, CommandExecutor& executor) {
  MutableDocument& document = context.document();
  const auto task = std::dynamic_pointer_cast<const TaskNode>(document.getNodeById(nodeId_));
  if (!task) return;
  const auto above = std::dynamic_pointer_cast<const TaskNode>(document.getNodeBeforeById(nodeId_));
  if (!above || task->indent() >= above->indent() + 1) return;
  document.replaceNodeById(nodeId_, task->copyTaskWith({.indent = task->indent() + 1}));
  executor.logChange(nodeChangedEdit(nodeId_));
}

// Sub-tasks are the unbroken run of tasks below that are deeper than this one. Run on the first of
// four tasks with indents 1, 2, 3, 1, it gives 0, 1, 2, 1.
void UnIndentTaskCommand::execute(EditContext& context, CommandExecutor& executor) {
  MutableDocument& document = context.document();
  const auto task = std::dynamic_pointer_cast<const TaskNode>(document.getNodeById(nodeId_));
  if (!task || task->indent() <= 0) return;
  const int depth = task->indent();
  // The run is collected before the first replacement, so every comparison uses the original
  // indents. The shared pointers keep the old nodes alive while they are replaced.
  std::vector<std::shared_ptr<const TaskNode>> subTasks;
  for (NodePtr next = document.getNodeAfterById(nodeId_); next; next = document.getNodeAfterById(next->id())) {
    auto subTask = std::dynamic_pointer_cast<const TaskNode>(next);
    if (!subTask || subTask->indent() <= depth) break;
    subTasks.push_back(std::move(subTask));
  }
  EditEvents events;
  document.replaceNodeById(nodeId_, task->copyTaskWith({.indent = depth - 1}));
  events.push_back(nodeChangedEdit(nodeId_));
  // Each sub-task was deeper than depth, which is at least 1, so no new indent here falls below 1.
  for (const auto& subTask : subTasks) {
    document.replaceNodeById(subTask->id(), subTask->copyTaskWith({.indent = subTask->indent() - 1}));
    events.push_back(nodeChangedEdit(subTask->id()));
  }
  executor.logChanges(events);
}

// Sets an absolute level instead of taking one step; the task above and the sub-tasks play no
// part.
void SetTaskIndentCommand::execute(EditContext& context, CommandExecutor& executor) {
  MutableDocument& document = context.document();
  const auto task = std::dynamic_pointer_cast<const TaskNode>(document.getNodeById(nodeId_));
  if (!task) return;
  document.replaceNodeById(nodeId_, task->copyTaskWith({.indent = indent_}));
  executor.logChange(nodeChangedEdit(nodeId_));
}

EditCommandPtr handleIndentTaskRequest(Editor&, const EditRequest& request) {
  return commandFrom<IndentTaskCommand>(request, &IndentTaskRequest::nodeId);
}

EditCommandPtr handleUnIndentTaskRequest(Editor&, const EditRequest& request) {
  return commandFrom<UnIndentTaskCommand>(request, &UnIndentTaskRequest::nodeId);
}

EditCommandPtr handleSetTaskIndentRequest(Editor&, const EditRequest& request) {
  return commandFrom<SetTaskIndentCommand>(request, &SetTaskIndentRequest::nodeId, &SetTaskIndentRequest::indent);
}

// Gives null when the helper finds no task for the request. The copied metadata still holds the
// task's blockType, which the command overwrites.
EditCommandPtr handleDeleteUpstreamAtBeginningOfTaskRequest(Editor&, const EditRequest& request) {
  const auto* r = upstreamAtBeginningOf<TaskNode>(request);
  return r ? std::make_shared<ConvertTaskToParagraphCommand>(r->node->id(), r->node->copyMetadata()) : nullptr;
}

}  // namespace tellwick::editor
