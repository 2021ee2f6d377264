/*
 * Carries input method changes into the document. Both entry points hand a body to runBatch, which
 * wraps it in one transaction; the body serializes the selected nodes to flat text, then applies
 * the deltas in order. Each delta's offsets are mapped through the current serializer to document
 * positions and run as editor requests, and after a text edit the document is serialized again for
 * the next delta. The serializer and the previous value must describe the same text throughout. A
 * composition can span several batches under one id, and a dropped or failed batch ends by asking
 * for a resend.
 */
#include "brava_editor/default_editor/document_ime/text_deltas_document_editor.h"

#include "brava_editor/default_editor/document_ime/qt_input_method_deltas.h"

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/document.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/document_node.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/default_editor/deletion_commands.h"
#include "brava_editor/default_editor/newline_commands.h"
#include "brava_editor/default_editor/text_commands.h"
#include "platform/log/logger.h"

#include <typeinfo>

namespace tellwick::editor {

namespace {

const Logger& deltaImeLog() {
  static const Logger& log = Logger::get(QStringLiteral("editor.ime"));
  return log;
}
const Logger& deltaBatchLog() {
  static const Logger& log = Logger::get(QStringLiteral("editor.ime.deltas"));
  return log;
}
const Logger& deltaOpsLog() {
  static const Logger& log = Logger::get(QStringLiteral("editor.ops"));
  return log;
}

const QString kDeltaHyphens(51, QLatin1Char('-'));
const QString kDeltaUser = QStringLiteral("userInteraction");
const QString kDeltaContent = QStringLiteral("contentChange");

// Starts at 1, since 0 stands for no open composition, and the counter is shared by all editors in
// the process.
quint64 nextImeCompositionId() {
  static quint64 last = 0;
  return ++last;
}

// The end may equal the text's length: in 5 characters, 3 to 5 passes and 3 to 6 does not. An
// unset or reversed range fails.
bool deltaRangeInside(const ImeRange& range, const QString& text) {
  return range.isValid() && range.start <= range.end && range.end <= text.size();
}

}  // namespace

TextDeltasDocumentEditor::TextDeltasDocumentEditor(Editor& editor, MutableDocument& document,
                                                   MutableDocumentComposer& composer, PerformAction onPerformAction)
    : editor_(editor), document_(document), composer_(composer), onPerformAction_(std::move(onPerformAction)) {}

bool TextDeltasDocumentEditor::applyDeltas(const ImeDeltas& deltas) {
  if (deltaImeLog().isLoggable(Level::INFO)) deltaImeLog().info(QStringLiteral("Applying %1 IME deltas to document").arg(deltas.size()));
  if (deltaBatchLog().isLoggable(Level::FINE)) {
    for (const ImeDelta& d : deltas) deltaBatchLog().fine(d.toString());
  }
  // An empty batch counts as applied. It has to stop here, since both the next line and applyBatch
  // read the last delta.
  if (deltas.empty()) return true;
  // The last delta decides whether a composition opens, because its composing range is the one the
  // batch leaves standing.
  return runBatch(deltas.back().composing.isValid(), [&] {
    serializeForBatch();
    applyBatch(deltas);
  });
}

bool TextDeltasDocumentEditor::applyInputMethodEvent(const InputMethodEventData& event) {
  // The deltas do not exist yet at this point, so the preedit itself tells whether a composition
  // opens.
  return runBatch(!event.preeditString.isEmpty(), [&] {
    const bool bringsText = !event.commitString.isEmpty() || !event.preeditString.isEmpty();
    const std::optional<DocumentSelection> caret = composer_.selection();
    if (bringsText && caret && caret->isCollapsed() && caret->extent().nodePositionAs<UpstreamDownstreamNodePosition>()) {
      // Text at a block's edge goes into a new paragraph beside it, made
      // before the input method's offsets are read.
      newlineAt(*caret);
    }
    // Has to come before deltasFor, which reads the value and the prefix length that this call
    // sets, and after the newline above, which changes nodes and selection.
    serializeForBatch();
    applyBatch(QtInputMethodDeltas::deltasFor(previousImeValue_,
                                              static_cast<int>(serializedDoc_->placeholderPrefix().size()), event));
  });
}

// Sets the serializer and the previous value as a pair from the composer's present state. Without
// a selection there is nothing to serialize, so the batch is dropped.
void TextDeltasDocumentEditor::serializeForBatch() {
  const std::optional<DocumentSelection> selection = composer_.selection();
  if (!selection) throw Dropped{QStringLiteral("the document has no selection")};
  try {
    serializedDoc_ = serializerFor(*selection, composer_.composingRegionValue());
    // Belongs inside the try: this is the call that throws when the composing region reaches past
    // the covered nodes.
    previousImeValue_ = serializedDoc_->toTextEditingValue();
  } catch (const std::exception&) {
    // A composing region outside the selection's nodes is left out.
    serializedDoc_ = serializerFor(*selection, std::nullopt);
    // A second failure has nothing to do with the composing region; it is left to runBatch, which
    // ends the batch.
    previousImeValue_ = serializedDoc_->toTextEditingValue();
  }
}

// Keeps the latest serializer and hands it out again while document, selection, region and policy
// are unchanged, so a batch that starts where the last one ended need not rebuild the text.
// Holders of an older one keep it alive through their shared pointer.
std::shared_ptr<const DocumentImeSerializer> TextDeltasDocumentEditor::serializerFor(
    const DocumentSelection& selection, const std::optional<DocumentRange>& composingRegion,
    PrependedCharacterPolicy policy) {
  if (latestSerializer_ && latestSerializer_->isCurrentFor(document_, selection, composingRegion, policy)) {
    return latestSerializer_;
  }
  latestSerializer_ = std::make_shared<const DocumentImeSerializer>(document_, selection, composingRegion, policy);
  return latestSerializer_;
}

// Runs the body in one transaction and returns false when any step failed. Exceptions from the
// body are logged and stop there, and the clean-up below runs either way, so callers learn of a
// failure only from the result and the resend.
bool TextDeltasDocumentEditor::runBatch(bool opensComposition, const std::function<void()>& body) {
  if (!composer_.selection()) {
    deltaImeLog().warning(QStringLiteral("Dropped an IME batch: the document has no selection"));
    resend();
    return false;
  }
  // The region gone between batches (a click's caret move cleared it): that
  // composition ended without the input method's word.
  if (compositionId_ != 0 && !composer_.composingRegionValue()) finishComposition(true);
  // Taken before the body runs, so the kept nodes are those from before the first preedit. Holding
  // the pointers is enough, as nodes are replaced and not changed in place.
  if (compositionId_ == 0 && (composer_.composingRegionValue() || opensComposition)) {
    compositionId_ = nextImeCompositionId();
    futureBeforeComposition_ = editor_.future();
    nodesBeforeComposition_ = document_.nodes();
  }
  bool ok = true;
  try {
    if (compositionId_ != 0) {
      // Each batch of a composition passes the same id, which ties their transactions together.
      editor_.startCompositionTransaction(compositionId_);
    } else {
      editor_.startTransaction();
    }
    body();
  } catch (const Dropped& dropped) {
    deltaImeLog().warning(QStringLiteral("Dropped the rest of an IME batch: ") + dropped.why);
    ok = false;
  } catch (const std::exception& e) {
    deltaImeLog().shout(QStringLiteral("An IME batch failed: %1").arg(QString::fromUtf8(typeid(e).name())));
    ok = false;
  }
  // Has its own try so that a failure here still reaches the resets and the resend below.
  try {
    editor_.endTransaction();
  } catch (const std::exception& e) {
    deltaImeLog().shout(QStringLiteral("Ending an IME batch failed: %1").arg(QString::fromUtf8(typeid(e).name())));
    ok = false;
  }
  // A value here means that a delta is being applied. insertNewline relies on that, so it must not
  // outlive the batch.
  imeValueAfterDelta_.reset();
  // Comes after the transaction has ended, and does nothing while a composing region still stands.
  finishComposition(abandoning_);
  if (!ok) resend();
  return ok;
}

// Applies the deltas in order, each against the text the one before it left. The batch must not be
// empty, because the composing region is taken from its last delta.
void TextDeltasDocumentEditor::applyBatch(const ImeDeltas& deltas) {
  for (const ImeDelta& delta : deltas) {
    if (deltaImeLog().isLoggable(Level::INFO)) deltaImeLog().info(kDeltaHyphens + QStringLiteral("\nApplying delta: ") + delta.toString());
    if (delta.kind == ImeDelta::Kind::unknown) {
      deltaImeLog().shout(QStringLiteral("Unknown IME delta type: ") + delta.kindName());
      continue;
    }
    // After an edit the previous text is read back from the document. If the edit came out
    // differently from what the delta foretold, the next delta fails this comparison and the rest
    // is dropped rather than applied at wrong offsets.
    if (delta.oldText != previousImeValue_.text) throw Dropped{QStringLiteral("a delta made against another text")};
    imeValueAfterDelta_ = delta.apply(previousImeValue_);
    switch (delta.kind) {
      case ImeDelta::Kind::insertion:
        applyInsertion(delta);
        break;
      case ImeDelta::Kind::replacement:
        applyReplacement(delta);
        break;
      case ImeDelta::Kind::deletion: applyDeletion(delta); break;
      case ImeDelta::Kind::nonTextUpdate: applyNonTextChange(delta); break;
      case ImeDelta::Kind::unknown: break;
    }
    if (deltaImeLog().isLoggable(Level::INFO)) deltaImeLog().info(kDeltaHyphens);
  }
  // Mapped once all deltas are in, when the serializer describes the final text. A range that maps
  // to nothing clears the region.
  const std::optional<DocumentRange> region = composingRegionFor(deltas.back().composing);
  if (region != composer_.composingRegionValue()) editor_.execute(std::make_shared<ChangeComposingRegionRequest>(region));
}

// Answers none for an unset range, one past the text or one that cannot be mapped, so a bad
// composing range never fails the batch.
std::optional<DocumentRange> TextDeltasDocumentEditor::composingRegionFor(const ImeRange& range) const {
  if (!serializedDoc_ || !range.isValid() || range.end > serializedDoc_->imeText().size()) return std::nullopt;
  try {
    return serializedDoc_->imeToDocumentRange(range);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void TextDeltasDocumentEditor::applyInsertion(const ImeDelta& delta) {
  if (delta.text == QLatin1String("\n")) {
    deltaImeLog().fine(QStringLiteral("Skipping insertion delta because its a newline"));
    // The document is not edited, yet the value moves on as if the newline were in it, so a
    // following delta made against that text still matches.
    previousImeValue_ = delta.apply(previousImeValue_);
    return;
  }
  // With the prefix ". ", offsets 0 and 1 are inside it, while 2 is the first node's start, where
  // text may go.
  if (serializedDoc_->isPositionInsidePlaceholder(delta.offset)) {
    // The prefix's space is the input method's own; anything else there has no place.
    if (delta.text == QLatin1String(" ")) return;
    throw Dropped{QStringLiteral("text inserted inside the prefix")};
  }
  if (delta.offset < 0 || delta.offset > previousImeValue_.text.size()) throw Dropped{QStringLiteral("an offset past the text")};
  // Mapped before the edit, while the serializer still describes the text the offset was counted
  // in.
  const std::optional<DocumentSelection> at =
      serializedDoc_->imeToDocumentSelection(ImeSelection::collapsed(delta.offset, delta.selection.affinity));
  // The batch made the value after this delta from the same value just before.
  previousImeValue_ = imeValueAfterDelta_ ? *imeValueAfterDelta_ : delta.apply(previousImeValue_);
  if (!at) throw Dropped{QStringLiteral("an insertion that maps nowhere")};
  // The result is not needed: after a failed insert the text read back lacks the new characters,
  // so a later delta that counts on them is dropped.
  insert(*at, delta.text);
  reserialize();
}

bool TextDeltasDocumentEditor::insert(const DocumentSelection& at, const QString& text) {
  // Kept because insertPlainText may move the selection, by way of a newline, before it gives up.
  const std::optional<DocumentSelection> before = composer_.selection();
  if (insertPlainText(at.extent(), text)) return true;
  deltaOpsLog().info(QStringLiteral("Failed to insert characters. Restoring previous selection."));
  editor_.execute(std::make_shared<ChangeSelectionRequest>(before, SelectionChangeType::placeCaret, kDeltaContent));
  return false;
}

// Returns false when the position has no node, or when node and position are not both text.
bool TextDeltasDocumentEditor::insertPlainText(const DocumentPosition& position, const QString& text) {
  DocumentPosition target = position;
  NodePtr node = document_.getNodeById(target.nodeId());
  if (!node) {
    deltaOpsLog().warning(QStringLiteral("Attempted to insert text using a non-existing node"));
    return false;
  }
  if (target.nodePositionAs<UpstreamDownstreamNodePosition>()) {
    deltaOpsLog().fine(QStringLiteral("The selected position is an UpstreamDownstreamPosition. Inserting new paragraph first."));
    newlineAt(DocumentSelection::collapsed(target));
    // The newline command decides where the caret lands, so the new target is read back from the
    // composer instead of being worked out here.
    const std::optional<DocumentSelection> caret = composer_.selection();
    if (!caret) return false;
    node = document_.getNodeById(caret->extent().nodeId());
    const auto* textNode = dynamic_cast<const TextNode*>(node.get());
    if (!textNode) return false;
    target = DocumentPosition::text(node->id(), textNode->text().length());
  }
  if (!dynamic_cast<const TextNode*>(node.get()) || !target.nodePositionAs<TextNodePosition>()) {
    deltaOpsLog().info(QStringLiteral("Couldn't insert text because Brava Editor doesn't know how to handle a node of type: "
                                 "%1, with position: %2")
                      .arg(node->typeName(), target.toString()));
    return false;
  }
  EditRequests requests;
  // Skipped when the caret already stands at the target, which leaves plain typing with a single
  // request.
  if (composer_.selection() != DocumentSelection::collapsed(target)) {
    requests.push_back(std::make_shared<ChangeSelectionRequest>(DocumentSelection::collapsed(target),
                                                                SelectionChangeType::placeCaret, kDeltaUser));
  }
  requests.push_back(std::make_shared<InsertTextRequest>(target, text, composer_.preferences().currentStyles()));
  editor_.execute(requests);
  return true;
}

void TextDeltasDocumentEditor::applyDeletion(const ImeDelta& delta) {
  // Must precede the next line, since the range is checked against the text before the deletion.
  // The reserialize at the end then overwrites text and selection with the document's own but
  // keeps the delta's composing range.
  deleteRange(delta.range);
  previousImeValue_ = delta.apply(previousImeValue_);
  reserialize();
}

// With the prefix ". " before "abc", the range 3 to 5 maps to text offsets 1 to 3 and deletes
// "bc", while 1 to 2 covers only the prefix's space and maps to no selection.
void TextDeltasDocumentEditor::deleteRange(const ImeRange& range) {
  if (!deltaRangeInside(range, previousImeValue_.text)) throw Dropped{QStringLiteral("a deleted range past the text")};
  if (range.isCollapsed()) return;
  const std::optional<DocumentSelection> selection =
      serializedDoc_->imeToDocumentSelection(ImeSelection{range.start, range.end, TextAffinity::downstream});
  if (!selection) {
    // Backspace over the prefix's space: the first covered node's start.
    const std::optional<DocumentSelection> current = composer_.selection();
    const NodePtr node = current ? document_.getNodeById(current->extent().nodeId()) : nullptr;
    if (node) editor_.execute(std::make_shared<DeleteUpstreamAtBeginningOfNodeRequest>(node));
    return;
  }
  // The delete request carries no range and works on the selection, so the selection is set first,
  // in the same execute call.
  editor_.execute({std::make_shared<ChangeSelectionRequest>(
                       *selection,
                       selection->isCollapsed() ? SelectionChangeType::collapseSelection : SelectionChangeType::expandSelection,
                       kDeltaContent),
                   std::make_shared<DeleteSelectionRequest>(TextAffinity::upstream)});
}

void TextDeltasDocumentEditor::applyReplacement(const ImeDelta& delta) {
  if (delta.text == QLatin1String("\n")) {
    deltaImeLog().fine(QStringLiteral("Skipping replacement delta because its a newline"));
    return;
  }
  replace(delta.range, delta.text);
  previousImeValue_ = delta.apply(previousImeValue_);
  reserialize();
}

void TextDeltasDocumentEditor::replace(const ImeRange& range, const QString& text) {
  if (!deltaRangeInside(range, previousImeValue_.text)) throw Dropped{QStringLiteral("a replaced range past the text")};
  const std::optional<DocumentSelection> selection =
      serializedDoc_->imeToDocumentSelection(ImeSelection{range.start, range.end, TextAffinity::downstream});
  // A deletion over the prefix still has a meaning, as Backspace at a node's start; a replacement
  // there has no place in the document.
  if (!selection) throw Dropped{QStringLiteral("a replacement inside the prefix")};
  // The requests that follow name no position, so the stretch to replace has to be the selection
  // by then.
  editor_.execute(std::make_shared<ChangeSelectionRequest>(*selection, SelectionChangeType::expandSelection, kDeltaContent));
  if (text == QLatin1String("\n")) {
    if (onPerformAction_) {
      onPerformAction_(ImeInputAction::newline);
    } else {
      insertNewline();
    }
    return;
  }
  editor_.execute(std::make_shared<InsertPlainTextAtCaretRequest>(text));
}

// Moves caret and composing region without touching text. A selection that maps to nothing, such
// as one over the prefix, changes nothing in the document, but the value still advances.
void TextDeltasDocumentEditor::applyNonTextChange(const ImeDelta& delta) {
  const std::optional<DocumentSelection> selection = serializedDoc_->imeToDocumentSelection(delta.selection);
  const std::optional<DocumentRange> region = composingRegionFor(delta.composing);
  if (selection) {
    // What already stands is not asked for again: after a typed letter the
    // caret and the composing region are where the delta puts them.
    EditRequests requests;
    if (composer_.selection() != selection) {
      requests.push_back(std::make_shared<ChangeSelectionRequest>(
          *selection, selection->isCollapsed() ? SelectionChangeType::placeCaret : SelectionChangeType::expandSelection,
          kDeltaUser));
    }
    if (composer_.composingRegionValue() != region) requests.push_back(std::make_shared<ChangeComposingRegionRequest>(region));
    if (!requests.empty()) editor_.execute(requests);
  }
  // No reserialize is needed, because the text and so the offsets are the same as before.
  previousImeValue_ = delta.apply(previousImeValue_);
}

void TextDeltasDocumentEditor::insertNewline() {
  const std::optional<DocumentSelection> caret = composer_.selection();
  if (!caret) return;
  if (imeValueAfterDelta_) deltaOpsLog().fine(QStringLiteral("Inserting block-level newline"));
  newlineAt(*caret);
  // Only while a delta is being applied is there a batch whose serializer has to follow the split.
  if (imeValueAfterDelta_) reserialize();
}

// Splits at the given place under a freshly made node id. The caret ends up where the command puts
// it, so callers read it from the composer afterwards.
void TextDeltasDocumentEditor::newlineAt(const DocumentSelection& at) {
  // The place goes with the split, so the history entry holds all it needs.
  editor_.execute({std::make_shared<ChangeSelectionRequest>(
                       at, at.isCollapsed() ? SelectionChangeType::placeCaret : SelectionChangeType::expandSelection,
                       kDeltaUser),
                   std::make_shared<InsertNewlineAtCaretRequest>(Editor::createNodeId())});
}

// Brings serializer and previous value back in line with the document after an edit. Only text and
// selection are refreshed; the composing range stays as the delta left it.
void TextDeltasDocumentEditor::reserialize() {
  const std::optional<DocumentSelection> selection = composer_.selection();
  if (!selection) throw Dropped{QStringLiteral("the edit left no selection")};
  // The prefix must not come or go within a batch. With ". " the first node starts at offset 2;
  // without it at 0, so a switch would shift every later offset by two.
  const PrependedCharacterPolicy policy =
      serializedDoc_ && !serializedDoc_->didPrependPlaceholder() ? PrependedCharacterPolicy::exclude
                                                                 : PrependedCharacterPolicy::include;
  try {
    serializedDoc_ = serializerFor(*selection, composer_.composingRegionValue(), policy);
    previousImeValue_.text = serializedDoc_->imeText();
    previousImeValue_.selection = serializedDoc_->documentToImeSelection(*selection);
  } catch (const Dropped&) {
    throw;
  } catch (const std::exception&) {
    // Tried once more without the composing region; another failure ends the batch in runBatch.
    serializedDoc_ = serializerFor(*selection, std::nullopt, policy);
    previousImeValue_.text = serializedDoc_->imeText();
    previousImeValue_.selection = serializedDoc_->documentToImeSelection(*selection);
  }
}

// Closes the composition once its region is gone, and otherwise does nothing, so runBatch can call
// it both before and after a batch.
void TextDeltasDocumentEditor::finishComposition(bool abandoned) {
  if (compositionId_ == 0 || composer_.composingRegionValue()) return;
  // Ended with the nodes it found: cancelled; else committed or abandoned.
  const std::vector<NodePtr>& now = document_.nodes();
  bool cancelled = now.size() == nodesBeforeComposition_.size();
  // Stops at the first node that differs. A preedit typed and then removed again leaves the nodes
  // as they were and counts as cancelled, even when the caller says abandoned.
  for (std::size_t i = 0; cancelled && i < now.size(); ++i) cancelled = sameNode(now[i], nodesBeforeComposition_[i]);
  using End = Editor::CompositionEnd;
  editor_.endComposition(compositionId_, cancelled ? End::cancelled : abandoned ? End::abandoned : End::committed,
                         std::move(futureBeforeComposition_));
  compositionId_ = 0;
  // Cleared although just moved from, since a moved-from container may hold anything.
  futureBeforeComposition_.clear();
  nodesBeforeComposition_.clear();
}

// Ends a composition from this side. The flag makes runBatch's closing call report it as
// abandoned, unless the nodes are unchanged, and the region is cleared inside the composition's
// own transaction.
void TextDeltasDocumentEditor::commitOpenComposition() {
  if (compositionId_ == 0) return;
  abandoning_ = true;
  runBatch(false, [&] {
    if (composer_.composingRegionValue()) editor_.execute(std::make_shared<ClearComposingRegionRequest>());
  });
  abandoning_ = false;
}

void TextDeltasDocumentEditor::resend() {
  if (onResendNeeded_) onResendNeeded_();
}

}  // namespace tellwick::editor
