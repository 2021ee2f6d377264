#pragma once

// The editor's automatic behaviour after each transaction: styles that
// follow the caret, addresses made links, Markdown-like prefixes, rules,
// image addresses, dashes and the repair of sub-task indents.

#include "brava_editor/core/edit_request.h"
#include "brava_editor/default_editor/image_url_probe.h"

#include <functional>
#include <optional>
#include <typeindex>
#include <vector>

namespace tellwick::editor {

class MutableDocument;

struct UserTypedText {
  QString nodeId;
  SpannedText text;
};

struct EditInspector {
  // The last insertion ending in a space that left the caret right after it.
  static std::optional<UserTypedText> findLastTextUserTyped(const EditEvents& changes);
  // Whether the last edit typed exactly one space into a text node, with the caret in it.
  static bool didTypeSpace(const MutableDocument& document, const EditEvents& changes);
};

// Bold, italics, underline, strikethrough and code.
const AttributionSet& defaultExtendableStyles();

// Keeps the styles for the next typed text in step with the caret: after a
// placed, pushed or collapsed caret or an expanded selection they become
// the styles of the character before the caret.
class UpdateComposerTextStylesReaction final : public EditReaction {
 public:
  UpdateComposerTextStylesReaction(AttributionSet stylesToExtend, std::vector<std::type_index> attributionTypesToExtend,
                                   std::vector<std::function<bool(const TextAttribution&)>> extensionTests = {})
      : stylesToExtend_(std::move(stylesToExtend)),
        typesToExtend_(std::move(attributionTypesToExtend)),
        tests_(std::move(extensionTests)) {}
  void react(EditContext& context, RequestDispatcher& dispatcher, const EditEvents& changes) override;

 private:
  void updateComposerStylesAtCaret(EditContext& context);

  AttributionSet stylesToExtend_;
  std::vector<std::type_index> typesToExtend_;
  std::vector<std::function<bool(const TextAttribution&)>> tests_;
  std::optional<DocumentSelection> remembered_;
};

// After a task is deleted: no task deeper than one level below the task
// above it, and a task after any other node at indent 0. Runs inside the
// deleting transaction, so it is undone with it.
class UpdateSubTaskIndentAfterTaskDeletionReaction final : public EditReaction {
 public:
  void modifyContent(EditContext& context, RequestDispatcher& dispatcher, const EditEvents& changes) override;
};

// A fresh list for every editor: the styles reaction remembers a caret, and
// two panes on one document must not share it. Without a probe the image
// test asks the network.
std::vector<std::shared_ptr<EditReaction>> defaultEditorReactions(std::shared_ptr<ImageUrlProbe> imageProbe = nullptr);

}  // namespace tellwick::editor
