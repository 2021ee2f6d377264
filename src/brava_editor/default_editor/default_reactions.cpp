/*
 * Works on the list of edit events left by a transaction. Two stateless helpers search that list
 * for typed text and compare it with the selection change that followed. One reaction carries the
 * styles at the caret into the composer's preferences and keeps the last selection it saw, so its
 * result depends on earlier calls. Another walks the document after a task is removed and sends
 * indent requests through the dispatcher. The last function assembles these two with the link,
 * prefix, image and dash reactions into one list.
 */
#include "brava_editor/default_editor/default_reactions.h"

#include "brava_editor/core/document.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/exact_cast.h"
#include "brava_editor/core/link_attribution.h"
#include "brava_editor/core/style_attributions.h"
#include "brava_editor/core/task_node.h"
#include "brava_editor/default_editor/link_reactions.h"
#include "brava_editor/default_editor/prefix_conversions.h"
#include "brava_editor/default_editor/task_commands.h"

namespace tellwick::editor {

namespace {

// Null for any event that isn't a document edit carrying a text insertion, so callers test the
// result before using it.
const TextInsertionEvent* reactionsInsertionOf(const EditEvent& event) {
  const auto* edit = exactCast<DocumentEdit>(&event);
  return edit ? edit->changeAs<TextInsertionEvent>() : nullptr;
}

}  // namespace

std::optional<UserTypedText> EditInspector::findLastTextUserTyped(const EditEvents& changes) {
  // Signed, because the search counts down past index 0; -1 means nothing was found.
  int found = -1;
  for (int i = static_cast<int>(changes.size()) - 1; i >= 0 && found < 0; --i) {
    const auto* insertion = reactionsInsertionOf(*changes[static_cast<std::size_t>(i)]);
    if (insertion && insertion->text().textWithPlaceholders().endsWith(QLatin1Char(' '))) found = i;
  }
  if (found < 0) return std::nullopt;
  const auto* insertion = reactionsInsertionOf(*changes[static_cast<std::size_t>(found)]);
  // The first selection change from the insertion onwards decides, and later ones are not looked
  // at. Without one the answer is none.
  for (std::size_t i = static_cast<std::size_t>(found); i < changes.size(); ++i) {
    const auto* change = exactCast<SelectionChangeEvent>(changes[i].get());
    if (!change) continue;
    const auto& selection = change->newSelection();
    if (!selection || !selection->isCollapsed() || selection->extent().nodeId() != insertion->nodeId()) return std::nullopt;
    const auto* caret = selection->extent().nodePositionAs<TextNodePosition>();
    // The caret must sit exactly behind the inserted text: "ab " inserted at offset 4 needs the
    // caret at 7.
    if (!caret || caret->offset() != insertion->offset() + insertion->text().length()) return std::nullopt;
    return UserTypedText{insertion->nodeId(), insertion->text()};
  }
  return std::nullopt;
}

bool EditInspector::didTypeSpace(const MutableDocument& document, const EditEvents& changes) {
  if (changes.size() < 2) return false;
  const SelectionChangeEvent* selectionChange = nullptr;
  const DocumentEdit* edit = nullptr;
  // Walking back stops at the last edit, so the selection change kept is the latest one after that
  // edit. A selection change that came before the edit doesn't count, and the answer is then
  // false.
  for (auto it = changes.rbegin(); it != changes.rend() && !edit; ++it) {
    if (const auto* candidate = exactCast<DocumentEdit>(it->get())) edit = candidate;
    else if (!selectionChange) selectionChange = exactCast<SelectionChangeEvent>(it->get());
  }
  if (!edit || !selectionChange) return false;
  const auto* insertion = edit->changeAs<TextInsertionEvent>();
  if (!insertion || insertion->text().textWithPlaceholders() != QLatin1String(" ")) return false;
  const auto& selection = selectionChange->newSelection();
  if (!selection || selection->extent().nodeId() != insertion->nodeId()) return false;
  // The event only holds an id; the node is looked up in the document as it is now and must still
  // be a text node.
  return dynamic_cast<const TextNode*>(document.getNodeById(insertion->nodeId()).get()) != nullptr;
}

const AttributionSet& defaultExtendableStyles() {
  // Built once on first use and kept until the program ends, so the returned reference stays
  // valid.
  static const AttributionSet styles{NamedTextAttribution::make(QStringLiteral("bold")),
                                     NamedTextAttribution::make(QStringLiteral("italics")),
                                     NamedTextAttribution::make(QStringLiteral("underline")),
                                     NamedTextAttribution::make(QStringLiteral("strikethrough")),
                                     NamedTextAttribution::make(QStringLiteral("code"))};
  return styles;
}

void UpdateComposerTextStylesReaction::react(EditContext& context, RequestDispatcher&, const EditEvents& changes) {
  const SelectionChangeEvent* last = nullptr;
  for (auto it = changes.rbegin(); it != changes.rend() && !last; ++it) last = exactCast<SelectionChangeEvent>(it->get());
  // Without a selection change both the styles and the remembered selection stay as they are.
  if (!last) return;
  switch (last->changeType()) {
    case SelectionChangeType::placeCaret:
    case SelectionChangeType::pushCaret:
    case SelectionChangeType::collapseSelection:
    case SelectionChangeType::expandSelection:
      updateComposerStylesAtCaret(context);
      break;
    default:
      break;
  }
  // Stored for the other change types too: they leave the styles alone, but the next caret
  // placement is compared with where the selection really was.
  remembered_ = context.composer().selection();
}

void UpdateComposerTextStylesReaction::updateComposerStylesAtCaret(EditContext& context) {
  MutableDocumentComposer& composer = context.composer();
  const std::optional<DocumentSelection> selection = composer.selection();
  if (remembered_ && remembered_->isCollapsed() && selection) {
    const DocumentPosition& before = remembered_->extent();
    const DocumentPosition& now = selection->extent();
    const auto* a = before.nodePositionAs<TextNodePosition>();
    const auto* b = now.nodePositionAs<TextNodePosition>();
    // The caret was put back where it already stood, so styles switched on there for the next text
    // survive. Two text positions with the same node and offset count as equal even if they differ
    // otherwise.
    if (before == now || (a && b && before.nodeId() == now.nodeId() && a->offset() == b->offset())) return;
  }
  remembered_ = selection;
  ComposerPreferences& preferences = composer.preferences();
  // Cleared before the checks below, so an expanded selection or a caret outside text ends up with
  // no styles.
  preferences.clearStyles();
  if (!selection || !selection->isCollapsed()) return;
  const auto node = std::dynamic_pointer_cast<const TextNode>(context.document().getNode(selection->extent()));
  const auto* caret = selection->extent().nodePositionAs<TextNodePosition>();
  if (!node || !caret) return;
  const SpannedText& text = node->text();
  const int offset = caret->offset();
  if (offset == 0 && text.isEmpty()) return;
  const int probe = offset == 0 ? 1 : offset - 1;
  AttributionSet styles;
  for (const auto& attribution : text.getAllAttributionsAt(probe)) {
    bool extend = stylesToExtend_.contains(*attribution);
    if (!extend && !typesToExtend_.empty()) {
      const auto& held = *attribution;
      // Taken through a reference to the object, this is its concrete class. It matches whatever
      // value the attribution holds, while the set above compares whole attributions.
      const std::type_index type(typeid(held));
      extend = std::find(typesToExtend_.begin(), typesToExtend_.end(), type) != typesToExtend_.end();
    }
    for (const auto& test : tests_) extend = extend || test(*attribution);
    // A link goes on only between two of its characters.
    if (!extend && dynamic_cast<const LinkAttribution*>(attribution.get()) && offset > 0 &&
        offset < text.length() && text.hasAttributionAt(offset, *attribution)) {
      // With a link on characters 3 to 7, a caret at 5 has linked characters on both sides and
      // extends it; at 8 only character 7 is linked, so new text stays outside.
      extend = true;
    }
    if (extend) styles.insert(attribution);
  }
  preferences.addStyles(styles);
}

void UpdateSubTaskIndentAfterTaskDeletionReaction::modifyContent(EditContext& context, RequestDispatcher& dispatcher,
                                                                 const EditEvents& changes) {
  bool taskRemoved = false;
  for (const auto& change : changes) {
    const auto* edit = exactCast<DocumentEdit>(change.get());
    const auto* removal = edit ? edit->changeAs<NodeRemovedEvent>() : nullptr;
    // The event is asked for the node, since the document no longer holds it.
    if (removal && dynamic_cast<const TaskNode*>(removal->removedNode().get())) {
      taskRemoved = true;
      break;
    }
  }
  if (!taskRemoved) return;
  EditRequests requests;
  // The deepest indent the next task may have. Indents 0, 2, 3 become 0, 1, 2: the second is cut
  // to 1, which raises the limit to 2 for the third.
  int allowed = 0;
  for (const auto& node : context.document()) {
    const auto* task = dynamic_cast<const TaskNode*>(node.get());
    if (!task) {
      allowed = 0;
    } else if (task->indent() > allowed) {
      requests.push_back(std::make_shared<SetTaskIndentRequest>(task->id(), allowed));
      // Counts from the corrected indent, not the one still stored in the node, so a single pass
      // settles a whole run of tasks.
      ++allowed;
    } else {
      allowed = task->indent() + 1;
    }
  }
  // Sent only after the walk, so the document isn't changed while it is being iterated.
  if (!requests.empty()) dispatcher.execute(requests);
}

std::vector<std::shared_ptr<EditReaction>> defaultEditorReactions(std::shared_ptr<ImageUrlProbe> imageProbe) {
  if (!imageProbe) imageProbe = std::make_shared<NetworkImageUrlProbe>();
  // Size and colours are given by type because their values vary; the named styles are matched as
  // they stand.
  return {std::make_shared<UpdateComposerTextStylesReaction>(
              defaultExtendableStyles(),
              std::vector<std::type_index>{typeid(FontSizeAttribution), typeid(ColorAttribution),
                                           typeid(BackgroundColorAttribution)}),
          std::make_shared<LinkifyReaction>(LinkUpdatePolicy::preserve),
          std::make_shared<HeaderConversionReaction>(),
          std::make_shared<UnorderedListItemConversionReaction>(),
          std::make_shared<OrderedListItemConversionReaction>(),
          std::make_shared<BlockquoteConversionReaction>(),
          std::make_shared<HorizontalRuleConversionReaction>(),
          std::make_shared<ImageUrlConversionReaction>(std::move(imageProbe)),
          std::make_shared<DashConversionReaction>(),
          std::make_shared<UpdateSubTaskIndentAfterTaskDeletionReaction>()};
}

}  // namespace tellwick::editor
