// The view's operations on its document for the toolbar, the shortcuts, the
// menus and the dialogs: each goes through the editor as requests, so it is
// undoable, and then reports the content once.

#include "brava_editor/core/link_attribution.h"
#include "brava_editor/core/list_item_node.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/default_editor/attribution_commands.h"
#include "brava_editor/default_editor/list_item_commands.h"
#include "brava_editor/default_editor/paragraph_commands.h"
#include "features/annotations/domain/annotation_attribution.h"
#include "features/documents/domain/entities/ability_node.h"
#include "features/documents/domain/entities/affiliation_node.h"
#include "features/documents/domain/entities/callout_box_node.h"
#include "features/documents/domain/entities/dm_note_node.h"
#include "features/documents/domain/entities/dual_dialogue_node.h"
#include "features/documents/domain/entities/footnote_definition_node.h"
#include "features/documents/domain/entities/item_node.h"
#include "features/documents/domain/entities/npc_dialogue_node.h"
#include "features/documents/domain/entities/quest_node.h"
#include "features/documents/domain/entities/random_table_node.h"
#include "features/documents/domain/entities/recipe_node.h"
#include "features/documents/domain/entities/room_entry_node.h"
#include "features/documents/domain/entities/stat_block_node.h"
#include "features/editor/domain/usecases/block_node_requests.h"
#include "features/editor/presentation/view/brava_editor_tap_delegates.h"
#include "features/editor/presentation/view/brava_editor_widget.h"

namespace tellwick::editor {

namespace {

// Flips the collapsed state if the node is of type Node and says whether it was. A null node or
// one of another type gives false with no request made, which lets callers try several types in
// turn. The changes name only isCollapsed.
template <class Node>
bool formattingToggleCollapse(Editor& editor, const NodePtr& node) {
  const auto block = std::dynamic_pointer_cast<const Node>(node);
  if (!block) return false;
  typename Node::Changes changes;
  changes.isCollapsed = !block->isCollapsed();
  editor.execute(std::make_shared<ReplaceBlockNodeRequest<Node>>(block->id(), changes));
  return true;
}

// The first attribution of type T at the character before the caret (the
// first character when the caret is at the start).
template <class T>
std::shared_ptr<const T> formattingAttributionAtCaret(const TextNode& node, int caretOffset) {
  // Without characters there is no index to ask about, and the clamp below would end at -1.
  if (node.text().isEmpty()) return nullptr;
  // Caret 5 looks at character 4, caret 0 at character 0, and a caret at or past the end at the
  // last character. Right after a link therefore still counts as in it, and right before it counts
  // as outside, unless the link opens the text.
  const int offset = std::min(std::max(caretOffset - 1, 0), node.text().length() - 1);
  for (const AttributionPtr& a : node.text().getAllAttributionsAt(offset)) {
    if (auto typed = std::dynamic_pointer_cast<const T>(a)) return typed;
  }
  return nullptr;
}

// Finds the stretches of the node that carry an equal attribution, wherever the caret is. The
// queried range has an inclusive end, so an empty text is answered first: its range would run from
// 0 to -1. The returned ends are inclusive too, and callers add one to get an exclusive end or a
// length.
std::vector<SpanRun> formattingSpansOf(const TextNode& node, const TextAttribution& attribution) {
  if (node.text().isEmpty()) return {};
  return node.text().getAttributionSpansInRange([&](const TextAttribution& a) { return a.equals(attribution); },
                                                CharRange{0, node.text().length() - 1});
}

}  // namespace

// Called before an operation's edit; onDocumentChanged then reports once.
// An operation from the toolbar or a menu is no input-method edit: an open composition is committed first.
#define TELLWICK_BEGIN_OPERATION()                     \
  do {                                                  \
    if (editorView_) editorView_->commitComposition(); \
    reportsBeforeOperation_ = reports_;                 \
  } while (false)

// With a bare caret this changes the composer's typing styles; with a selection it changes the
// document. The first case makes no edit and no undo step, so it calls notifyFormattingChanged in
// place of onDocumentChanged.
void BravaEditorWidget::toggleAttribution(const QString& name) {
  const auto& selection = composer_->selection();
  if (!selection) return;
  const NamedTextAttribution attribution(name);
  if (selection->isCollapsed()) {
    const auto text = std::dynamic_pointer_cast<const TextNode>(document_->getNodeById(selection->extent().nodeId()));
    // A caret that is not at a text position, such as one on a block without text, has nothing to
    // type styled text into.
    if (!text || !selection->extent().nodePositionAs<TextNodePosition>()) return;
    // Only what is typed next changes.
    auto& preferences = composer_->preferences();
    if (preferences.currentStyles().contains(attribution))
      preferences.removeStyle(attribution);
    else
      preferences.addStyle(NamedTextAttribution::make(name));
    notifyFormattingChanged();
    return;
  }
  // The composition is committed before the range is worked out, so the range is read after that
  // edit.
  TELLWICK_BEGIN_OPERATION();
  // The selection may have been made backwards; normalising puts the start first in document
  // order, and the start decides below.
  const DocumentRange range = selection->normalize(*document_);
  // The character at the start of the range decides for the whole range. If it has the style, the
  // style is removed everywhere; otherwise it is added everywhere, so a selection that begins
  // plain and ends bold becomes all bold.
  bool on = false;
  const auto start = std::dynamic_pointer_cast<const TextNode>(document_->getNodeById(range.start().nodeId()));
  if (const auto* at = range.start().nodePositionAs<TextNodePosition>(); start && at) {
    // A range can start behind the last character of its node, where there is no character to ask.
    // That counts as off, and so does a start outside text.
    on = at->offset() < start->text().length() && start->text().hasAttributionAt(at->offset(), attribution);
  }
  const AttributionSet set{NamedTextAttribution::make(name)};
  if (on)
    editor_->execute(std::make_shared<RemoveTextAttributionsRequest>(range, set));
  else
    editor_->execute(std::make_shared<AddTextAttributionsRequest>(range, set));
  onDocumentChanged();
}

// These ids are the ones bionicApplyAttributions compares against, including the plural "italics".
// A changed spelling here would leave the style undrawn in the bionic views.
void BravaEditorWidget::toggleBold() { toggleAttribution(QStringLiteral("bold")); }
void BravaEditorWidget::toggleItalic() { toggleAttribution(QStringLiteral("italics")); }
void BravaEditorWidget::toggleUnderline() { toggleAttribution(QStringLiteral("underline")); }
void BravaEditorWidget::toggleStrikethrough() { toggleAttribution(QStringLiteral("strikethrough")); }

// Adds an annotation of the given colour, or removes annotations when the selection starts inside
// one. A bare caret does nothing, since an annotation needs characters to cover.
void BravaEditorWidget::toggleAnnotation(const QString& colorKey) {
  const auto& selection = composer_->selection();
  if (!selection || selection->isCollapsed()) return;
  const DocumentRange range = selection->normalize(*document_);
  const auto start = std::dynamic_pointer_cast<const TextNode>(document_->getNodeById(range.start().nodeId()));
  const auto* at = range.start().nodePositionAs<TextNodePosition>();
  if (!start || !at) return;
  TELLWICK_BEGIN_OPERATION();
  bool inside = false;
  // As in toggleAttribution, a start behind the node's last character has nothing to look at and
  // counts as outside, so an annotation is added.
  if (at->offset() < start->text().length()) {
    for (const AttributionPtr& a : start->text().getAllAttributionsAt(at->offset())) {
      if (annotations::asAnnotation(*a)) inside = true;
    }
  }
  if (inside) {
    // Whatever colour was asked for: every annotation met in the range's nodes goes.
    AttributionSet found;
    // The search covers the full text of each node in the range, so it can find annotations beyond
    // the selection. The request still applies to the range only, so those keep their place
    // outside it.
    for (const NodePtr& node : document_->getNodesInside(range.start(), range.end())) {
      const auto* text = dynamic_cast<const TextNode*>(node.get());
      // Nodes without text are passed over, and empty ones too, since the inclusive range below
      // needs at least one character.
      if (!text || text->text().isEmpty()) continue;
      for (const SpanRun& run : text->text().getAttributionSpansInRange(
               [](const TextAttribution& a) { return annotations::asAnnotation(a) != nullptr; },
               CharRange{0, text->text().length() - 1})) {
        found.insert(run.attribution);
      }
    }
    if (!found.isEmpty()) editor_->execute(std::make_shared<RemoveTextAttributionsRequest>(range, found));
  } else {
    // A new id is created for each annotation, in addition to its colour key.
    editor_->execute(std::make_shared<AddTextAttributionsRequest>(
        range, AttributionSet{annotations::AnnotationAttribution::make(colorKey, Editor::createNodeId())}));
  }
  onDocumentChanged();
}

// Puts a link on the selected text. It needs a real selection with both ends at text positions in
// the same node; otherwise it returns before committing a composition or reporting.
void BravaEditorWidget::insertLink(const QString& url) {
  const auto& selection = composer_->selection();
  if (!selection || selection->isCollapsed()) return;
  // A selection that spans several nodes is refused as a whole, not cut down to one of them.
  if (selection->base().nodeId() != selection->extent().nodeId()) return;
  const auto text = std::dynamic_pointer_cast<const TextNode>(document_->getNodeById(selection->extent().nodeId()));
  if (!text || !selection->base().nodePositionAs<TextNodePosition>() ||
      !selection->extent().nodePositionAs<TextNodePosition>())
    return;
  TELLWICK_BEGIN_OPERATION();
  // Base and extent may be in either order, so the range is normalised before it goes into the
  // request.
  editor_->execute(std::make_shared<AddTextAttributionsRequest>(
      selection->normalize(*document_), AttributionSet{std::make_shared<const LinkAttribution>(url)}));
  onDocumentChanged();
}

namespace {

// Every span of the attribution in the caret's node loses it, a request per span.
void formattingRemoveAll(Editor& editor, const TextNode& node, const TextAttribution& attribution,
                         const AttributionPtr& shared) {
  EditRequests requests;
  // Removing an attribution leaves the characters alone, so the offsets read here stay valid for
  // all the requests in the batch.
  for (const SpanRun& run : formattingSpansOf(node, attribution)) {
    // A span's end is inclusive while the document range's end is exclusive: a span from 3 to 5
    // becomes the range 3 to 6.
    requests.push_back(std::make_shared<RemoveTextAttributionsRequest>(
        DocumentRange(DocumentPosition::text(node.id(), run.start), DocumentPosition::text(node.id(), run.end + 1)),
        AttributionSet{shared}));
  }
  // One transaction: one report and one undo step for all of them.
  if (!requests.empty()) editor.execute(requests);
}

}  // namespace

// Looks up one attribution at the selection's extent through find, then removes every equal span
// in that node, not just the one at the caret. Two stretches of a paragraph with equal links thus
// lose them together. Equal spans in other nodes stay.
void BravaEditorWidget::removeAttributionsLikeCaret(
    const std::function<AttributionPtr(const TextNode& node, int caretOffset)>& find) {
  const auto& selection = composer_->selection();
  if (!selection) return;
  const auto text = std::dynamic_pointer_cast<const TextNode>(document_->getNodeById(selection->extent().nodeId()));
  const auto* at = selection->extent().nodePositionAs<TextNodePosition>();
  if (!text || !at) return;
  TELLWICK_BEGIN_OPERATION();
  // When find returns null no request is made, though the report below still runs. The attribution
  // is passed twice: as a reference to match spans and as a shared pointer to put into the
  // requests.
  if (const AttributionPtr found = find(*text, at->offset())) formattingRemoveAll(*editor_, *text, *found, found);
  onDocumentChanged();
}

// The caret may stand anywhere in the link or directly behind it, because the lookup takes the
// character before the caret.
void BravaEditorWidget::removeLink() {
  removeAttributionsLikeCaret([](const TextNode& node, int offset) -> AttributionPtr {
    return formattingAttributionAtCaret<LinkAttribution>(node, offset);
  });
}

// Same path as removeLink with another attribution type; the text that showed the reference stays
// in the document.
void BravaEditorWidget::removeEntityRef() {
  removeAttributionsLikeCaret([](const TextNode& node, int offset) -> AttributionPtr {
    return formattingAttributionAtCaret<EntityRefAttribution>(node, offset);
  });
}

// Finds the reference as removeEntityRef does, but only reads, so no composition is committed and
// nothing is reported. No selection, no text position or no reference at the caret gives nullopt.
std::optional<QString> BravaEditorWidget::getEntityRefDisplayText() const {
  const auto& selection = composer_->selection();
  if (!selection) return std::nullopt;
  const auto text = std::dynamic_pointer_cast<const TextNode>(document_->getNodeById(selection->extent().nodeId()));
  const auto* at = selection->extent().nodePositionAs<TextNodePosition>();
  if (!text || !at) return std::nullopt;
  const auto ref = formattingAttributionAtCaret<EntityRefAttribution>(*text, at->offset());
  if (!ref) return std::nullopt;
  const auto spans = formattingSpansOf(*text, *ref);
  if (spans.empty()) return std::nullopt;
  // The inclusive end needs one more for the length: a span from 4 to 9 takes 9 - 4 + 1 = 6
  // characters from position 4.
  return text->text().textWithPlaceholders().mid(spans.front().start, spans.front().end - spans.front().start + 1);
}

// The paragraph that holds the selection's extent, or null without a selection or when that node
// is not a paragraph. The block type and metadata operations rely on this null to do nothing. With
// a selection over several paragraphs they change only this one.
std::shared_ptr<const ParagraphNode> BravaEditorWidget::caretParagraph() const {
  const auto& selection = composer_->selection();
  if (!selection) return nullptr;
  return std::dynamic_pointer_cast<const ParagraphNode>(document_->getNodeById(selection->extent().nodeId()));
}

// Sets the level and does not toggle: asking for the same heading twice keeps it. Levels other
// than 1, 2 and 3, such as 0, turn the block into a normal paragraph.
void BravaEditorWidget::setHeading(int level) {
  const auto paragraph = caretParagraph();
  if (!paragraph) return;
  TELLWICK_BEGIN_OPERATION();
  const QString type = level == 1   ? QStringLiteral("header1")
                       : level == 2 ? QStringLiteral("header2")
                       : level == 3 ? QStringLiteral("header3")
                                    : QStringLiteral("paragraph");
  editor_->execute(
      std::make_shared<ChangeParagraphBlockTypeRequest>(paragraph->id(), NamedTextAttribution::make(type)));
  onDocumentChanged();
}

// A block of another type, headings included, becomes a blockquote. The earlier type is not
// remembered, so a heading toggled twice ends as a normal paragraph.
void BravaEditorWidget::toggleBlockquote() {
  const auto paragraph = caretParagraph();
  if (!paragraph) return;
  TELLWICK_BEGIN_OPERATION();
  const bool quoted = blockTypeOf(*paragraph) == QLatin1String("blockquote");
  editor_->execute(std::make_shared<ChangeParagraphBlockTypeRequest>(
      paragraph->id(),
      NamedTextAttribution::make(quoted ? QStringLiteral("paragraph") : QStringLiteral("blockquote"))));
  onDocumentChanged();
}

// Acts on the node at the selection's extent. An item of the asked type goes back to a paragraph,
// an item of the other type changes type, and a paragraph becomes an item. So toggleNumberedList
// on a bullet item makes it ordered, and a second call makes it a paragraph. Other nodes get no
// request, but the report still follows.
void BravaEditorWidget::toggleListType(ListItemType type) {
  const auto& selection = composer_->selection();
  if (!selection) return;
  TELLWICK_BEGIN_OPERATION();
  // Fetched after the commit, so the tests below see the node as the commit left it.
  const NodePtr node = document_->getNodeById(selection->extent().nodeId());
  if (const auto* item = dynamic_cast<const ListItemNode*>(node.get())) {
    if (item->type() == type)
      editor_->execute(std::make_shared<ConvertListItemToParagraphRequest>(item->id()));
    else
      editor_->execute(std::make_shared<ChangeListItemTypeRequest>(item->id(), type));
  } else if (dynamic_cast<const ParagraphNode*>(node.get())) {
    editor_->execute(std::make_shared<ConvertParagraphToListItemRequest>(node->id(), type));
  }
  onDocumentChanged();
}

void BravaEditorWidget::toggleBulletList() { toggleListType(ListItemType::unordered); }
void BravaEditorWidget::toggleNumberedList() { toggleListType(ListItemType::ordered); }

// The shared path for the paragraph settings below: one metadata entry, one request, one report.
// Callers pass an empty MetadataValue when the setting should return to its default.
void BravaEditorWidget::setCaretParagraphMetadata(const QString& key, MetadataValue value) {
  const auto paragraph = caretParagraph();
  if (!paragraph) return;
  TELLWICK_BEGIN_OPERATION();
  editor_->execute(std::make_shared<SetParagraphMetadataRequest>(paragraph->id(), key, std::move(value)));
  onDocumentChanged();
}

namespace {

// True only for an entry that holds the boolean true. A null paragraph, a missing entry or a value
// of another kind counts as false, so the toggles can pass caretParagraph() straight in.
bool formattingIsTrue(const std::shared_ptr<const ParagraphNode>& paragraph, const char* key) {
  const MetadataValue* value = paragraph ? paragraph->metadata().find(QString::fromLatin1(key)) : nullptr;
  return value && value->asBool() && *value->asBool();
}

}  // namespace

// Left is the default and is sent as an empty value; other alignments are stored under the name
// given.
void BravaEditorWidget::setTextAlignment(const QString& alignment) {
  setCaretParagraphMetadata(QStringLiteral("textAlign"),
                            alignment == QLatin1String("left") ? MetadataValue() : MetadataValue(alignment));
}

// nullopt clears the choice by sending an empty value.
void BravaEditorWidget::setExportBlockType(const std::optional<QString>& exportBlockType) {
  setCaretParagraphMetadata(QStringLiteral("exportBlockType"),
                            exportBlockType ? MetadataValue(*exportBlockType) : MetadataValue());
}

// The metadata key is "namedStyleId"; code that reads the style must use the same key. As above,
// nullopt sends an empty value.
void BravaEditorWidget::applyNamedParagraphStyle(const std::optional<QString>& styleId) {
  setCaretParagraphMetadata(QStringLiteral("namedStyleId"), styleId ? MetadataValue(*styleId) : MetadataValue());
}

// Switches between true and an empty value, so this toggle does not store false. Without a
// paragraph at the caret the first helper answers false and the second returns before any edit.
void BravaEditorWidget::togglePreserveFormatting() {
  const bool on = formattingIsTrue(caretParagraph(), "preserveFormatting");
  setCaretParagraphMetadata(QStringLiteral("preserveFormatting"), on ? MetadataValue() : MetadataValue(true));
}

void BravaEditorWidget::toggleDualDialogue() {
  // The entry stays, holding false, once it was set.
  const bool on = formattingIsTrue(caretParagraph(), "isDualDialogue");
  setCaretParagraphMetadata(QStringLiteral("isDualDialogue"), MetadataValue(!on));
}

// An open composition is committed first, so the undo starts from a document with no half-typed
// text. The report follows whether or not there was a step to undo.
void BravaEditorWidget::undo() {
  TELLWICK_BEGIN_OPERATION();
  editor_->undo();
  onDocumentChanged();
}

// Wrapped like undo, so the content is reported after the redo as well.
void BravaEditorWidget::redo() {
  TELLWICK_BEGIN_OPERATION();
  editor_->redo();
  onDocumentChanged();
}

#undef TELLWICK_BEGIN_OPERATION

// An id that is unknown or belongs to another kind of block does nothing, because the helper's
// cast fails. Stat blocks have this entry of their own and are not in the list that
// handleBlockNodeToggleCollapse tries.
void BravaEditorWidget::handleStatBlockToggleCollapse(const QString& nodeId) {
  formattingToggleCollapse<StatBlockNode>(*editor_, document_->getNodeById(nodeId));
}

// Tries the block types one after another; the || chain stops at the first match, so a single
// request is sent at most. A new collapsible block type has to be added to the chain, or its
// toggle will do nothing.
void BravaEditorWidget::handleBlockNodeToggleCollapse(const QString& nodeId) {
  const NodePtr node = document_->getNodeById(nodeId);
  if (!node) return;
  Editor& e = *editor_;
  (void)(formattingToggleCollapse<RoomEntryNode>(e, node) || formattingToggleCollapse<RecipeNode>(e, node) ||
         formattingToggleCollapse<RandomTableNode>(e, node) || formattingToggleCollapse<QuestNode>(e, node) ||
         formattingToggleCollapse<NpcDialogueNode>(e, node) || formattingToggleCollapse<ItemNode>(e, node) ||
         formattingToggleCollapse<DualDialogueNode>(e, node) || formattingToggleCollapse<DmNoteNode>(e, node) ||
         formattingToggleCollapse<CalloutBoxNode>(e, node) || formattingToggleCollapse<AffiliationNode>(e, node) ||
         formattingToggleCollapse<AbilityNode>(e, node));
}

// Opens the editing of the card under the point. True means that a callback was run; without a
// layout, a card at the point or a callback for its kind the answer is false, and the tap is left
// to the caller.
bool BravaEditorWidget::handleDoubleTap(const QPointF& layoutPoint) {
  DocumentLayout* layout = documentLayout();
  if (!layout) return false;
  const auto target = cardDoubleTapTarget(*document_, *layout, layoutPoint);
  if (!target) return false;
  // Stat blocks and other blocks have separate callbacks. Either may be unset, so the chosen one
  // is tested before the call.
  const auto& callback = target->kind == CardTapKind::statBlock ? inputs_.onEditStatBlock : inputs_.onEditBlockNode;
  if (!callback) return false;
  callback(target->nodeId, this);
  return true;
}

}  // namespace tellwick::editor
