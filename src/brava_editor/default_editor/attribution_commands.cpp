/*
 * Adds, removes or toggles text attributions over a document range in two passes. The first pass
 * turns the range into one inclusive character span per text node and, for a toggle, finds out
 * whether all those characters already carry all the attributions. The second pass changes a copy
 * of each node's text, swaps the node in the document and gathers one event per attribution; the
 * events go to the executor together at the end. The handlers build a command from a matching
 * request and give null for other kinds.
 */
#include "brava_editor/default_editor/attribution_commands.h"

#include "brava_editor/core/editor_loggers.h"
#include "brava_editor/default_editor/command_helpers.h"

namespace tellwick::editor {

namespace {

// The span of one text node to change. Both ends of the range are inclusive, and a stored span
// covers at least one existing character.
struct AttributionPart {
  std::shared_ptr<const TextNode> node;
  CharRange range;
};

// Clamping to 0..length keeps an offset beyond the text inside it. A position that is not a text
// position takes the fallback: 0 for a start, the length for an end.
int attributionOffsetIn(const DocumentPosition& position, const TextNode& node, int fallback) {
  const auto* at = position.nodePositionAs<TextNodePosition>();
  return at ? std::clamp(at->offset(), 0, node.text().length()) : fallback;
}

}  // namespace

void TextAttributionsCommand::execute(EditContext& context, CommandExecutor& executor) {
  MutableDocument& document = context.document();
  const Logger& log = editorDocumentLog();
  const bool info = log.isLoggable(Level::INFO);
  // Indexed by the value of Mode, so the order here must follow that enum.
  static const char* const names[] = {"AddTextAttributionsCommand", "RemoveTextAttributionsCommand",
                                      "ToggleTextAttributionsCommand"};
  const int modeIndex = static_cast<int>(mode_);
  if (info) log.info(QStringLiteral("Executing ") + QString::fromLatin1(names[modeIndex]));
  std::vector<NodePtr> nodes;
  // If either end's node is missing, nodes stays empty and the command stops below with a logged
  // error and no change.
  if (document.getNodeById(range_.start().nodeId()) && document.getNodeById(range_.end().nodeId())) {
    nodes = document.getNodesInside(range_.start(), range_.end());
  }
  if (nodes.empty()) {
    log.shout(QStringLiteral(" - Bad DocumentSelection. Could not get range of nodes. Selection: ") + range_.toString());
    return;
  }
  // From here start comes before end in the document, which the first-node and last-node cases
  // rely on.
  const DocumentRange range = range_.normalize(document);
  if (info) log.info(QStringLiteral(" - node range: ") + range.toString());
  const bool toggle = mode_ == Mode::toggle;

  std::vector<AttributionPart> parts;
  // Settled over all the parts before anything changes, so a mixed selection goes one way: if one
  // node is fully bold and the next only half, the toggle adds bold to both.
  bool alreadyPresent = true;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const auto text = std::dynamic_pointer_cast<const TextNode>(nodes[i]);
    if (!text) continue;
    const bool first = i == 0;
    const bool last = i + 1 == nodes.size();
    const int length = text->text().length();
    CharRange part{0, 0};
    if (first && last) {
      const int start = attributionOffsetIn(range.start(), *text, 0);
      const int end = attributionOffsetIn(range.end(), *text, length);
      // Selection ends are exclusive and span ends inclusive: offsets 2 to 5 become 2..4. A
      // collapsed range at 2 becomes 2..1 and is dropped below, except in a removal, which keeps
      // 2..2 and acts on the character after the caret.
      part = {start, (mode_ == Mode::remove && range.isCollapsed()) ? start : end - 1};
      if (info) log.info(QStringLiteral(" - the selection is within a single node: ") + text->id());
    } else if (first) {
      const int start = attributionOffsetIn(range.start(), *text, 0);
      if (toggle && start >= length) continue;
      // An empty text gives 0..0 here, which the start >= length test below drops.
      part = {start, std::max(length - 1, 0)};
      if (info) log.info(QStringLiteral(" - selecting part of the first node: ") + text->id());
    } else if (last) {
      const int end = attributionOffsetIn(range.end(), *text, length);
      if (toggle && end == 0) continue;
      part = {0, end - 1};
      if (info) {
        log.info((toggle ? QStringLiteral(" - toggling part of the last node: ") : QStringLiteral(" - adding part of the last node: ")) +
                 text->id());
      }
    } else {
      part = {0, std::max(length - 1, 0)};
      if (info) log.info((toggle ? QStringLiteral(" - toggling full node: ") : QStringLiteral(" - adding full node: ")) + text->id());
    }
    // A part over no character changes nothing in its node.
    if (part.end < part.start || part.start >= length) continue;
    part.end = std::min(part.end, length - 1);
    if (toggle && alreadyPresent) {
      for (int offset = part.start; offset <= part.end && alreadyPresent; ++offset) {
        for (const auto& attribution : attributions_) {
          if (!text->text().hasAttributionAt(offset, *attribution)) {
            alreadyPresent = false;
            break;
          }
        }
      }
    }
    parts.push_back({text, part});
  }

  EditEvents events;
  for (const AttributionPart& part : parts) {
    const auto current = std::dynamic_pointer_cast<const TextNode>(document.getNodeById(part.node->id()));
    if (!current) throw EditorException(QStringLiteral("Could not find node with ID: ") + part.node->id());
    // All attributions are applied to this one copy, so the node is replaced once however many
    // there are.
    SpannedText text = current->text();
    for (const auto& attribution : attributions_) {
      const bool remove = mode_ == Mode::remove || (toggle && alreadyPresent);
      if (info) {
        const QString verb = mode_ == Mode::add      ? QStringLiteral(" - adding attribution: ")
                             : mode_ == Mode::remove ? QStringLiteral(" - removing attribution: ")
                                                     : QStringLiteral(" - toggling attribution: ");
        log.info(verb + attribution->id() + QStringLiteral(". Range: ") + part.range.toString());
      }
      if (remove) text.removeAttribution(*attribution, part.range);
      else text.addAttribution(attribution, part.range, true);
      // For a toggle the event reports what the text holds after the change, read at the first
      // character of the span; the other modes know the answer beforehand.
      const bool added = toggle ? text.hasAttributionAt(part.range.start, *attribution) : !remove;
      events.push_back(DocumentEdit::of(std::make_shared<AttributionChangeEvent>(
          current->id(), added ? AttributionChange::added : AttributionChange::removed, part.range, attributions_)));
    }
    document.replaceNodeById(current->id(), current->copyTextNodeWith({.text = text}));
  }
  executor.logChanges(events);
  if (info) log.info(toggle ? QStringLiteral(" - done toggling attributions") : QStringLiteral(" - done adding attributions"));
}

EditCommandPtr handleAddTextAttributionsRequest(Editor&, const EditRequest& request) {
  const auto* r = requestAs<AddTextAttributionsRequest>(request);
  return r ? std::make_shared<AddTextAttributionsCommand>(r->documentRange, r->attributions) : nullptr;
}

EditCommandPtr handleToggleTextAttributionsRequest(Editor&, const EditRequest& request) {
  const auto* r = requestAs<ToggleTextAttributionsRequest>(request);
  return r ? std::make_shared<ToggleTextAttributionsCommand>(r->documentSelection, r->attributions) : nullptr;
}

EditCommandPtr handleRemoveTextAttributionsRequest(Editor&, const EditRequest& request) {
  const auto* r = requestAs<RemoveTextAttributionsRequest>(request);
  return r ? std::make_shared<RemoveTextAttributionsCommand>(r->documentRange, r->attributions) : nullptr;
}

}  // namespace tellwick::editor
