/*
 * Turns incoming view models into styled ones, node by node. The stylesheet step applies the
 * cascaded rules, the metadata step lets a node override its maximum width and padding, and the
 * selection step adds the part of the document selection that falls on the node. Changes go into a
 * copy; the last two steps hand back the incoming pointer when they have nothing to change. The
 * selection step works in runs: beginRun() reads the selection and its node range,
 * affectedByOwnChange() and styleComponent() use them, and endRun() keeps the range for comparison
 * with the next run.
 */
#include "brava_editor/presentation/layout_single_column/style_phases.h"

#include "brava_editor/core/exact_cast.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/presentation/layout_loggers.h"

namespace tellwick::editor {

// Stylesheet.

ComponentViewModelPtr SingleColumnStylesheetStyler::styleComponent(const MutableDocument& document,
                                                                   const DocumentNode& node, int,
                                                                   const ComponentViewModelPtr& viewModel) {
  // The incoming model is shared and const, so the styles go into a copy and whatever the caller
  // still holds stays as it was.
  MutableComponentViewModelPtr copy = viewModel->copy();
  copy->applyStyles(stylesheet_->stylesFor(document, node));
  return copy;
}

// Layout overrides from metadata.

namespace {

// Integers count too, so a stored 640 and a stored 640.0 give the same width. A missing value and
// one of another type both give an empty result, which for the width means no override.
std::optional<double> phasesNumberOf(const MetadataValue* value) {
  if (!value) return std::nullopt;
  if (const double* d = value->asDouble()) return *d;
  if (const qint64* i = value->asInt()) return static_cast<double>(*i);
  return std::nullopt;
}

std::optional<EdgeInsets> phasesInsetsOf(const MetadataValue* value) {
  const MetadataMap* map = value ? value->asMap() : nullptr;
  if (!map) return std::nullopt;
  EdgeInsets insets;
  bool any = false;
  const std::pair<const char*, double EdgeInsets::*> sides[] = {
      {"left", &EdgeInsets::left}, {"top", &EdgeInsets::top}, {"right", &EdgeInsets::right}, {"bottom", &EdgeInsets::bottom}};
  for (const auto& [key, field] : sides) {
    const MetadataValue* side = map->find(QString::fromLatin1(key));
    if (!side) continue;
    const std::optional<double> number = phasesNumberOf(side);
    // One side that is present but not numeric discards the whole padding: left 8 with a text
    // value for top yields nothing, not a padding with only left set.
    if (!number) return std::nullopt;
    insets.*field = *number;
    any = true;
  }
  // A map without any of the four sides counts as no padding. Returning the untouched insets
  // instead would overwrite the padding from the stylesheet.
  return any ? std::optional<EdgeInsets>(insets) : std::nullopt;
}

}  // namespace

SingleColumnLayoutComponentStyles SingleColumnLayoutComponentStyles::fromMetadata(const DocumentNode& node) {
  const MetadataValue* value = node.metadata().find(QStringLiteral("singleColumnLayout"));
  const MetadataMap* map = value ? value->asMap() : nullptr;
  // With both fields empty, styleComponent() passes the model on without copying it.
  if (!map) return {};
  return {phasesNumberOf(map->find(QStringLiteral("width"))), phasesInsetsOf(map->find(QStringLiteral("padding")))};
}

std::size_t SingleColumnLayoutComponentStyles::hash() const {
  return (width ? std::hash<double>()(*width) : 0x17) ^ (padding ? padding->hash() : 0x23);
}

void SingleColumnLayoutCustomComponentStyler::beginRun(const MutableDocument&) {
  const Logger& log = editorStyleLog();
  if (log.isLoggable(Level::INFO)) log.info(QStringLiteral("(Re)calculating custom component styles view model for document layout"));
}

ComponentViewModelPtr SingleColumnLayoutCustomComponentStyler::styleComponent(const MutableDocument&,
                                                                              const DocumentNode& node, int,
                                                                              const ComponentViewModelPtr& viewModel) {
  const auto styles = SingleColumnLayoutComponentStyles::fromMetadata(node);
  // Most nodes have no layout styles of their own: theirs passes unchanged.
  if (!styles.width && !styles.padding) return viewModel;
  MutableComponentViewModelPtr copy = viewModel->copy();
  if (styles.width) copy->maxWidth = styles.width;
  // The padding is replaced as a whole, not merged side by side. With only left 8 in the metadata,
  // the stylesheet's other three sides are dropped too and take the EdgeInsets defaults.
  if (styles.padding) copy->padding = *styles.padding;
  return copy;
}

// Selection.

SingleColumnLayoutSelectionStyler::SingleColumnLayoutSelectionStyler(std::shared_ptr<const MutableDocument> document,
                                                                     SelectionNotifier& selectionNotifier,
                                                                     SelectionStyles selectionStyles)
    : document_(std::move(document)), notifier_(&selectionNotifier), selectionStyles_(std::move(selectionStyles)) {
  // The callback captures this, so it must be removed before the object goes away; the destructor
  // sees to that through dispose(). It only marks the phase dirty, and the new selection is read
  // later in beginRun().
  listenerHandle_ = notifier_->addListener([this] { markDirty(); });
}

SingleColumnLayoutSelectionStyler::~SingleColumnLayoutSelectionStyler() { dispose(); }

void SingleColumnLayoutSelectionStyler::dispose() {
  if (notifier_ && listenerHandle_) notifier_->removeListener(listenerHandle_);
  // Zeroing the handle keeps a second call from removing the listener again, as happens when the
  // phase is disposed explicitly and then destroyed.
  listenerHandle_ = 0;
  SingleColumnLayoutStylePhase::dispose();
}

void SingleColumnLayoutSelectionStyler::setSelectionStyles(const SelectionStyles& styles) {
  if (styles == selectionStyles_) return;
  selectionStyles_ = styles;
  // The selection colour is copied into view models, so those from earlier runs still hold the old
  // one. The flag makes affectedByOwnChange() ask for all nodes, and it is raised before
  // markDirty() so that anything this call triggers already sees it.
  everythingDirty_ = true;
  markDirty();
}

void SingleColumnLayoutSelectionStyler::setShouldDocumentShowCaret(bool show) {
  if (show == shouldDocumentShowCaret_) return;
  shouldDocumentShowCaret_ = show;
  editorStyleLog().fine(QStringLiteral("Change to 'document should show caret': ") +
                        (show ? QStringLiteral("true") : QStringLiteral("false")));
  // No view model holds the flag: only the selected nodes are styled again,
  // not the whole book (focus comes with every open).
  markDirty();
}

void SingleColumnLayoutSelectionStyler::beginRun(const MutableDocument& document) {
  const Logger& log = editorStyleLog();
  // The levels are read once per run, so the code that runs for each node only tests a bool and
  // builds no log strings while they are off.
  fine_ = log.isLoggable(Level::FINE);
  finer_ = log.isLoggable(Level::FINER);
  if (log.isLoggable(Level::INFO)) log.info(QStringLiteral("(Re)calculating selection view model for document layout"));
  // While notifications are paused this is the value held back.
  selection_ = notifier_->value();
  if (fine_) {
    log.fine(QStringLiteral("Applying selection to components: ") +
             (selection_ ? selection_->toString() : QStringLiteral("null")));
  }
  // The selected nodes once per run; a stale position selects none.
  range_ = {};
  if (!selection_) return;
  const int base = document.getNodeIndexById(selection_->base().nodeId());
  const int extent = document.getNodeIndexById(selection_->extent().nodeId());
  if (base < 0 || extent < 0) return;
  // The base lies after the extent when the selection was made upwards, so the range is put in
  // order: base at index 5 and extent at 2 give first 2 and last 5.
  range_.first = std::min(base, extent);
  range_.last = std::max(base, extent);
  // The next run needs ids as well as indexes: the ids find the nodes again, and comparing the
  // indexes shows whether they have moved.
  range_.firstId = document.getNodeAt(range_.first)->id();
  range_.lastId = document.getNodeAt(range_.last)->id();
}

void SingleColumnLayoutSelectionStyler::endRun() {
  // Has to come after affectedByOwnChange(), which compares the two ranges. Copied earlier, they
  // would be equal, and nodes that left the selection would keep showing it.
  previousRange_ = range_;
  everythingDirty_ = false;
}

// Relies on beginRun() having set range_ for the current run. Both ranges count, because newly
// selected nodes gain a share and formerly selected ones must lose theirs.
RestyleSet SingleColumnLayoutSelectionStyler::affectedByOwnChange(const MutableDocument& document) {
  RestyleSet out;
  if (everythingDirty_) {
    out.all = true;
    return out;
  }
  // A node strictly inside both the last run's range and this one's is
  // wholly selected in both: a drag across a chapter restyles only its ends.
  int innerFirst = 0;
  // These start values exclude nothing: each index is at or above -1, so addRange() adds all of
  // them until a real inner span is set.
  int innerLast = -1;
  auto addRange = [&](int first, int last) {
    for (int i = first; i <= last; ++i) {
      if (i <= innerFirst || i >= innerLast) out.add(i);
    }
  };
  int first = -1;
  int last = -1;
  if (!previousRange_.isEmpty()) {
    first = document.getNodeIndexById(previousRange_.firstId);
    last = document.getNodeIndexById(previousRange_.lastId);
    if (first < 0 || last < 0) {
      out.all = true;
      out.indexes.clear();
      return out;
    }
    // Only while no node moved in between: then the last run styled the
    // same nodes at the same places.
    if (!range_.isEmpty() && first == previousRange_.first && last == previousRange_.last) {
      // Growing from 2..10 to 2..14 gives an inner span of 2 to 10, so 2 and 10 to 14 are restyled
      // and 3 to 9 are skipped. The span's own ends are restyled because the selection edge may
      // have moved within them. Ranges that do not overlap leave innerFirst above innerLast, and
      // then addRange() skips nothing.
      innerFirst = std::max(first, range_.first);
      innerLast = std::min(last, range_.last);
    }
  }
  if (!range_.isEmpty()) addRange(range_.first, range_.last);
  // A move may have put the old last node ahead of the old first one, so the order is settled
  // again from the current indexes.
  if (!previousRange_.isEmpty()) addRange(std::min(first, last), std::max(first, last));
  return out;
}

std::optional<DocumentNodeSelection> SingleColumnLayoutSelectionStyler::computeNodeSelection(const DocumentNode& node,
                                                                                          int index) const {
  const Logger& log = editorStyleLog();
  // Requires selection_ to hold a value; styleComponent() checks this before it calls.
  const DocumentSelection& selection = *selection_;
  const QString& baseId = selection.base().nodeId();
  const QString& extentId = selection.extent().nodeId();
  if (finer_) {
    log.finer(QStringLiteral("SingleColumnLayoutSelectionStyler::computeNodeSelection: ") + node.id() + QStringLiteral(" - base: ") + baseId +
              QStringLiteral(" - extent: ") + extentId);
  }
  auto compute = [&](const NodePositionPtr& from, const NodePositionPtr& to) -> NodeSelectionPtr {
    // A node that throws yields a null selection, so one failing position does not end the run for
    // the other nodes.
    try {
      return node.computeSelection(from, to);
    } catch (const std::exception&) {
      return nullptr;
    }
  };
  auto share = [&](NodeSelectionPtr nodeSelection, bool isExtent, bool highlightWhenEmpty) {
    return std::optional<DocumentNodeSelection>(
        DocumentNodeSelection(node.id(), std::move(nodeSelection), isExtent, highlightWhenEmpty));
  };
  if (baseId == extentId) {
    if (finer_) log.finer(QStringLiteral(" - selection is within 1 node."));
    if (baseId != node.id()) {
      if (finer_) log.finer(QStringLiteral(" - this node is not selected. Returning null."));
      return std::nullopt;
    }
    if (finer_) log.finer(QStringLiteral(" - this node has the selection"));
    NodeSelectionPtr nodeSelection = compute(selection.base().nodePosition(), selection.extent().nodePosition());
    if (finer_) {
      log.finer(QStringLiteral(" - node selection: ") + (nodeSelection ? nodeSelection->toString() : QStringLiteral("null")));
    }
    // A failed computation means unselected here, whereas the branches for several nodes still
    // return a share, with a null selection inside.
    if (!nodeSelection) return std::nullopt;
    return share(std::move(nodeSelection), true, false);
  }
  if (finer_) log.finer(QStringLiteral(" - selection contains multiple nodes:"));
  if (range_.isEmpty() || index < range_.first || index > range_.last) {
    if (finer_) log.finer(QStringLiteral(" - this node is not in the selection"));
    return std::nullopt;
  }
  const bool holdsBase = node.id() == baseId;
  if (index == range_.first) {
    if (finer_) log.finer(QStringLiteral(" - this is the first node in the selection"));
    // The share keeps the direction of the selection. With the base at offset 3 of node 5 and the
    // extent at offset 7 of node 2, whose text has 10 characters, node 2 gets 10 to 7 and is
    // marked as holding the extent.
    NodeSelectionPtr nodeSelection = holdsBase ? compute(selection.base().nodePosition(), node.endPosition())
                                               : compute(node.endPosition(), selection.extent().nodePosition());
    return share(std::move(nodeSelection), !holdsBase, holdsBase);
  }
  if (index == range_.last) {
    if (finer_) log.finer(QStringLiteral(" - this is the last node in the selection"));
    // The share starts at the node's beginning whichever end lies here: in the example above, node
    // 5 gets 0 to 3 and is not marked as the extent.
    NodeSelectionPtr nodeSelection =
        compute(node.beginningPosition(),
                holdsBase ? selection.base().nodePosition() : selection.extent().nodePosition());
    return share(std::move(nodeSelection), !holdsBase, holdsBase);
  }
  if (finer_) log.finer(QStringLiteral(" - this node is fully selected within the selection"));
  // Neither end lies in this node, so it cannot hold the caret. It asks for the highlight when
  // empty, so that a blank paragraph amid the selection still shows as selected.
  return share(compute(node.beginningPosition(), node.endPosition()), false, true);
}

namespace {

// A model already showing a selection share or the empty-node highlight.
bool carriesSelection(const SingleColumnLayoutComponentViewModel& model) {
  // Text models and selection-aware models keep their selection in separate fields, so both are
  // tested. A hit forces the copy in which styleComponent() clears the old share.
  const TextComponentViewModel* text = exactFirstCast<ParagraphComponentViewModel>(&model);
  if (!text) text = dynamic_cast<const TextComponentViewModel*>(&model);
  if (text && (text->selection || text->highlightWhenEmpty)) return true;
  const auto* aware = dynamic_cast<const SelectionAwareViewModelMixin*>(&model);
  return aware && aware->selection;
}

}  // namespace

ComponentViewModelPtr SingleColumnLayoutSelectionStyler::styleComponent(const MutableDocument&, const DocumentNode& node,
                                                                        int index, const ComponentViewModelPtr& viewModel) {
  const Logger& log = editorStyleLog();
  const std::optional<DocumentNodeSelection> share =
      selection_ ? computeNodeSelection(node, index) : std::optional<DocumentNodeSelection>();
  if (fine_) {
    log.fine(QStringLiteral("Node selection (") + node.id() + QStringLiteral("): ") +
             (share ? share->toString() : QStringLiteral("null")));
  }
  // A node the selection does not reach paints no selection, so its colour
  // is never read: the model passes unchanged instead of a copy per node.
  if (!share && !carriesSelection(*viewModel)) return viewModel;
  MutableComponentViewModelPtr copy = viewModel->copy();
  // A paragraph, its view model and its text selection are final classes:
  // their exact types answer before the casts walk the class trees.
  if (exactCast<ParagraphNode>(&node) || dynamic_cast<const TextNode*>(&node)) {
    std::optional<TextNodeSelection> textSelection;
    if (share) {
      if (const auto* text = exactCast<TextNodeSelection>(share->nodeSelection().get())) {
        textSelection = *text;
      } else {
        log.shout(QStringLiteral("ERROR: Building a paragraph component but the selection is not a TextSelection. Node: ") +
                  node.id() + QStringLiteral(", Selection: ") +
                  (share->nodeSelection() ? share->nodeSelection()->toString() : QStringLiteral("null")));
      }
    }
    const bool showCaret = shouldDocumentShowCaret_ && share && share->isExtent();
    if (fine_) log.fine(QStringLiteral("Showing caret? ") + (showCaret ? QStringLiteral("true") : QStringLiteral("false")));
    if (finer_) {
      if (showCaret) log.finer(QStringLiteral("   - ^ showing caret"));
      log.finer(QStringLiteral(" - ") + node.id() + QStringLiteral(": ") +
                (share ? share->toString() : QStringLiteral("null")));
      log.finer(QStringLiteral(" - building a paragraph with selection:"));
      log.finer(QStringLiteral("   - base: ") +
                (textSelection ? QString::number(textSelection->baseOffset()) : QStringLiteral("null")));
      log.finer(QStringLiteral("   - extent: ") +
                (textSelection ? QString::number(textSelection->extentOffset()) : QStringLiteral("null")));
    }
    auto* paragraphModel = exactFirstCast<ParagraphComponentViewModel>(copy.get());
    TextComponentViewModel* text =
        paragraphModel ? static_cast<TextComponentViewModel*>(paragraphModel) : dynamic_cast<TextComponentViewModel*>(copy.get());
    if (text) {
      // Assigned even when empty: once the selection has left a node, this is what clears its old
      // selection, and the highlight with it.
      text->selection = textSelection;
      text->selectionColor = selectionStyles_.selectionColor;
      text->highlightWhenEmpty = share ? share->highlightWhenEmpty() : false;
    }
    // The return below skips the selection-aware step, which holds only while the paragraph model
    // lacks that mixin. Adding the mixin stops the build here instead of leaving its selection
    // unset.
    static_assert(!std::is_base_of_v<SelectionAwareViewModelMixin, ParagraphComponentViewModel>);
    if (paragraphModel) return copy;
  }
  // Reached by nodes without text, and by text nodes whose model is not exactly the paragraph
  // model, since such a model may be text and selection-aware at once.
  if (auto* aware = dynamic_cast<SelectionAwareViewModelMixin*>(copy.get())) {
    aware->selection = share;
    aware->selectionColor = selectionStyles_.selectionColor;
  }
  return copy;
}

}  // namespace tellwick::editor
