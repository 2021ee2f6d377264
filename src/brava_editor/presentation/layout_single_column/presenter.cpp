/*
 * Turns the document's nodes into view models through the component builders and passes them
 * through a row of style phases, keeping each phase's output. Document changes and the phases' own
 * dirty marks only lower `earliestDirtyPhase_` and record what changed; the work waits for
 * `updateViewModel`. That tries `runIncremental`, which restyles the entries the changes can
 * reach, and falls back on running the pipeline and comparing the old and new results. Listeners
 * hear first that the presenter became dirty, and after the update which components changed. The
 * dirty state is cleared once a run has succeeded, so a run that throws can be tried again.
 */
#include "brava_editor/presentation/layout_single_column/presenter.h"

#include "brava_editor/core/editor_exception.h"
#include "brava_editor/core/exact_cast.h"
#include "brava_editor/core/list_item_node.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/presentation/layout_single_column/stylesheet.h"
#include "brava_editor/presentation/layout_loggers.h"

#include <algorithm>
#include <typeinfo>

namespace tellwick::editor {

// The view model.

SingleColumnLayoutViewModel::SingleColumnLayoutViewModel(ComponentViewModelList componentViewModels, EdgeInsets padding)
    : components_(std::move(componentViewModels)), padding_(padding), nodeMap_(std::make_shared<NodeMapCell>()) {}

// Built at the first lookup by id and kept in a cell that `withSameOrder` shares, so a lookup
// through one view model fills the map for the others. The list must therefore not be reordered
// under an existing map.
const SingleColumnLayoutViewModel::NodeMap& SingleColumnLayoutViewModel::nodeMap() const {
  if (!nodeMap_->map) {
    auto map = std::make_shared<NodeMap>();
    map->reserve(components_.size());
    int i = 0;
    for (const auto& vm : components_) map->insert(vm->nodeId, i++);
    nodeMap_->map = std::move(map);
  }
  return *nodeMap_->map;
}

int SingleColumnLayoutViewModel::indexOfNodeId(const QString& nodeId) const { return nodeMap().value(nodeId, -1); }

ComponentViewModelPtr SingleColumnLayoutViewModel::getComponentViewModelByNodeId(const QString& nodeId) const {
  const int index = indexOfNodeId(nodeId);
  return index < 0 ? nullptr : components_.at(index);
}

// The new list must hold the same node ids in the same order, since the index map is taken over
// unchecked.
SingleColumnLayoutViewModel SingleColumnLayoutViewModel::withSameOrder(ComponentViewModelList componentViewModels,
                                                                       EdgeInsets padding) const {
  SingleColumnLayoutViewModel out(std::move(componentViewModels), padding);
  out.nodeMap_ = nodeMap_;
  return out;
}

// Restyle sets.

void RestyleSet::add(int index) {
  if (all) return;
  // The indexes stay sorted and free of duplicates; `contains` searches them by halving, and the
  // incremental run walks them in document order.
  const auto it = std::lower_bound(indexes.begin(), indexes.end(), index);
  if (it == indexes.end() || *it != index) indexes.insert(it, index);
}

void RestyleSet::addAll(const RestyleSet& other) {
  // Once `all` is set, single indexes mean nothing more, so they are dropped and `add` ignores new
  // ones.
  if (other.all) {
    all = true;
    indexes.clear();
    return;
  }
  for (int i : other.indexes) add(i);
}

bool RestyleSet::contains(int index) const {
  return all || std::binary_search(indexes.begin(), indexes.end(), index);
}

// Phases.

void SingleColumnLayoutStylePhase::markDirty() {
  if (editorLayoutLog().isLoggable(Level::INFO)) {
    editorLayoutLog().info(QStringLiteral("Marking a layout phase as dirty: ") + typeName());
  }
  if (dirtyCallback) dirtyCallback();
}

SingleColumnLayoutViewModel SingleColumnLayoutStylePhase::style(const MutableDocument& document,
                                                                const SingleColumnLayoutViewModel& viewModel) {
  // The phase is told of the run before the first component and after the last, so it can prepare
  // what it needs across nodes; `runIncremental` keeps the same order.
  beginRun(document);
  ComponentViewModelList out;
  int index = 0;
  for (const auto& vm : viewModel.componentViewModels()) {
    // The view models follow the nodes' order: the node at the same index
    // is the one, found without hashing its id.
    NodePtr node = document.getNodeAt(index);
    // Falls back on the id when the two orders differ, and a view model whose node is gone
    // altogether is an error.
    if (!node || node->id() != vm->nodeId) node = document.getNodeById(vm->nodeId);
    if (!node) throw EditorException(QStringLiteral("No node in the document for a view model: ") + vm->nodeId);
    out.append(styleComponent(document, *node, index++, vm));
  }
  endRun();
  return SingleColumnLayoutViewModel(std::move(out), stylePadding(viewModel.padding()));
}

// The presenter.

SingleColumnLayoutPresenter::SingleColumnLayoutPresenter(std::vector<ComponentBuilderPtr> componentBuilders,
                                                         std::shared_ptr<MutableDocument> document,
                                                         std::vector<StylePhasePtr> pipeline)
    : componentBuilders_(std::move(componentBuilders)), document_(std::move(document)), pipeline_(std::move(pipeline)) {
  // Phase 0 counts as dirty so that the first run builds everything from the document. The slots
  // must be there before it, since the run stores its outputs in them.
  earliestDirtyPhase_ = 0;
  assemblePipeline();
  // Nobody listens yet: the first view model needs no diff against the empty one.
  runPipeline();
  documentListener_ = document_->addListener([this](const DocumentChangeLog& log) { onDocumentChange(log); });
}

SingleColumnLayoutPresenter::~SingleColumnLayoutPresenter() { dispose(); }

const std::optional<SingleColumnLayoutViewModel>& SingleColumnLayoutPresenter::phaseViewModel(int phase) const {
  return phaseViewModels_.at(static_cast<std::size_t>(phase));
}

void SingleColumnLayoutPresenter::assemblePipeline() {
  for (std::size_t i = 0; i < pipeline_.size(); ++i) {
    phaseViewModels_.emplace_back();
    selfDirty_.push_back(false);
    const int index = static_cast<int>(i);
    // The callback carries the phase's place, so a phase can mark itself without knowing where it
    // stands in the pipeline. It also holds `this`, so a phase must not call it once the presenter
    // is gone.
    pipeline_[i]->dirtyCallback = [this, index] { markPhaseDirty(index); };
  }
}

// The destructor calls this too, so after an explicit call it runs twice: the document listener is
// removed once, guarded by the zero, but each phase's `dispose` must bear being called again.
void SingleColumnLayoutPresenter::dispose() {
  listeners_.clear();
  if (documentListener_) {
    document_->removeListener(documentListener_);
    documentListener_ = 0;
  }
  for (const auto& phase : pipeline_) phase->dispose();
}

void SingleColumnLayoutPresenter::forceFullRun() {
  // Makes the next `updateViewModel` skip the incremental run, which would otherwise find no
  // touched nodes and restyle nothing.
  forceFull_ = true;
  const int old = earliestDirtyPhase_;
  earliestDirtyPhase_ = 0;
  notifyDirty(old);
}

void SingleColumnLayoutPresenter::notifyDirty(int oldEarliest) {
  // Listeners are told only when the presenter goes from clean to dirty. With 4 phases, a mark on
  // phase 2 lowers the value from 4 to 2 and notifies; a mark on phase 1 before the next update
  // lowers it to 1 in silence.
  if (oldEarliest < static_cast<int>(pipeline_.size())) return;
  // Listeners must not add or remove listeners from here.
  for (const auto& listener : listeners_) {
    if (listener->onPresenterMarkedDirty) listener->onPresenterMarkedDirty();
  }
}

void SingleColumnLayoutPresenter::markPhaseDirty(int index) {
  if (index < 0) {
    throw EditorException(QStringLiteral("A phase marked itself as dirty, but that phase isn't in the pipeline. Index: ") +
                          QString::number(index));
  }
  const int old = earliestDirtyPhase_;
  earliestDirtyPhase_ = std::min(old, index);
  // Kept apart from `earliestDirtyPhase_`: a later phase that runs merely because an earlier one
  // is dirty restyles what reaches it, while one marked here is also asked what its own change
  // affects.
  selfDirty_[static_cast<std::size_t>(index)] = true;
  if (editorLayoutLog().isLoggable(Level::INFO)) {
    editorLayoutLog().info(QStringLiteral("Presenter phase (%1) is dirty.").arg(index));
  }
  notifyDirty(old);
}

void SingleColumnLayoutPresenter::onDocumentChange(const DocumentChangeLog& log) {
  if (editorLayoutLog().isLoggable(Level::INFO)) editorLayoutLog().info(QStringLiteral("The document changed. Marking the presenter dirty."));
  // No edits: a reset, whose changes are not known.
  if (log.changes.empty()) pending_.unreadable = true;
  // One edit that names no node is enough to force the full run, since the incremental one must
  // know every node touched. Changes pile up over several events until an update succeeds.
  for (const auto& edit : log.changes) {
    const auto* change = edit ? edit->changeAs<NodeDocumentChange>() : nullptr;
    if (!change) {
      pending_.unreadable = true;
      continue;
    }
    pending_.nodeIds.push_back(change->nodeId());
  }
  const int old = earliestDirtyPhase_;
  // Any document change starts from phase 0, as new view models have to pass through the whole
  // pipeline.
  earliestDirtyPhase_ = 0;
  notifyDirty(old);
}

MutableComponentViewModelPtr SingleColumnLayoutPresenter::createViewModel(const DocumentNode& node) const {
  // A node for which the search among the builders gives nothing is an error rather than a gap in
  // the list, so indexes in the list and in the document keep matching.
  if (auto vm = buildersByNodeClass_.first(typeid(node), [&](const ComponentBuilder& builder) {
        return builder.createViewModel(*document_, node);
      })) {
    return vm;
  }
  throw EditorException(QStringLiteral("Couldn't find styler to create component for document node: ") + node.typeName());
}

void SingleColumnLayoutPresenter::updateViewModel() {
  const Logger& log = editorLayoutLog();
  // Asked at every keystroke: the lines are made only when logged.
  const bool info = log.isLoggable(Level::INFO);
  if (info) log.info(QStringLiteral("Calculating an updated view model for document layout."));
  const int n = static_cast<int>(pipeline_.size());
  // The phase count stands for "nothing is dirty", one past the last phase.
  if (earliestDirtyPhase_ == n) {
    if (log.isLoggable(Level::FINE)) log.fine(QStringLiteral("The presenter is already up to date"));
    return;
  }
  if (log.isLoggable(Level::FINE)) {
    log.fine(QStringLiteral("Earliest dirty phase is: %1. Phase count: %2").arg(earliestDirtyPhase_).arg(n));
  }
  // An empty result from `runIncremental` means that it cannot answer for this change, and the
  // full run takes over. Listeners are told last, when the view model and the dirty state are
  // settled.
  std::optional<ViewModelChanges> changes;
  if (!forceFull_ && !pending_.unreadable) changes = runIncremental();
  if (!changes) changes = runFull();
  if (info) log.info(QStringLiteral("Done calculating new document layout view model"));
  notifyListenersOfChanges(*changes);
}

ViewModelChanges SingleColumnLayoutPresenter::runFull() {
  // The copy shares its chunks with the stored lists, so keeping the old result for the comparison
  // is cheap.
  const SingleColumnLayoutViewModel old = viewModel_;
  runPipeline();
  return diffViewModels(old, viewModel_);
}

void SingleColumnLayoutPresenter::runPipeline() {
  const Logger& log = editorLayoutLog();
  const bool fine = log.isLoggable(Level::FINE);
  if (fine) log.fine(QStringLiteral("Running layout presenter pipeline"));
  const int n = static_cast<int>(pipeline_.size());
  const int e = earliestDirtyPhase_;
  // The clean cached input: the stored output of the phase before the first dirty one.
  std::optional<SingleColumnLayoutViewModel> current;
  if (e > 0 && e < n && phaseViewModels_[static_cast<std::size_t>(e - 1)]) {
    current = phaseViewModels_[static_cast<std::size_t>(e - 1)];
  }
  const int first = current ? e : 0;
  // Without a stored input the run begins at the document, with a fresh view model for every node,
  // whatever the first dirty phase is.
  if (!current) {
    ComponentViewModelList fresh;
    for (const NodePtr& node : *document_) fresh.append(createViewModel(*node));
    current = SingleColumnLayoutViewModel(std::move(fresh));
  }
  // Outputs are gathered apart and stored after the last phase has run, so a phase that throws
  // leaves the stored ones as they were.
  std::vector<SingleColumnLayoutViewModel> outputs;
  for (int i = first; i < n; ++i) {
    if (fine) log.fine(QStringLiteral("Running phase %1: ").arg(i) + pipeline_[static_cast<std::size_t>(i)]->typeName());
    current = pipeline_[static_cast<std::size_t>(i)]->style(*document_, *current);
    if (fine) log.fine(QStringLiteral("Storing phase %1 view model").arg(i));
    outputs.push_back(*current);
  }
  for (int i = first; i < n; ++i) {
    phaseViewModels_[static_cast<std::size_t>(i)] = std::move(outputs[static_cast<std::size_t>(i - first)]);
  }
  // With no phases the builders' view models are the result as they stand.
  viewModel_ = n > 0 ? *phaseViewModels_.back() : *current;
  earliestDirtyPhase_ = n;
  pending_ = {};
  std::fill(selfDirty_.begin(), selfDirty_.end(), false);
  forceFull_ = false;
}

namespace {

// The next node reads a node's block type (a selector's `after`) and
// whether it is a list item (its numbering). A paragraph that stays a
// paragraph of the same block type, as a typed letter leaves it, changes
// neither.
bool mayRestyleNext(const ComponentViewModelPtr& before, const DocumentNode& node) {
  // When either the old view model or the present node is not a paragraph, the answer is yes
  // without looking further.
  const auto* was = exactCast<ParagraphComponentViewModel>(before.get());
  if (!was || !exactCast<ParagraphNode>(&node)) return true;
  const auto* name = exactCast<NamedTextAttribution>(was->blockType.get());
  const QString oldType = name ? name->name() : QString();
  // A block type without a name to compare counts as a change, as does a different name; no block
  // type at all compares as an empty name.
  return (was->blockType && !name) || oldType != blockTypeOf(node);
}

}  // namespace

std::optional<ViewModelChanges> SingleColumnLayoutPresenter::runIncremental() {
  const int n = static_cast<int>(pipeline_.size());
  const int e = earliestDirtyPhase_;
  // The builders' own view models are not stored, so a change in phase 0 itself has no input to
  // restyle the untouched nodes from and needs the full run.
  if (n == 0 || selfDirty_[0]) return std::nullopt;
  for (const auto& slot : phaseViewModels_) {
    if (!slot) return std::nullopt;
  }
  const MutableDocument& document = *document_;
  // These refer into `viewModel_`, which is emptied below when the node order stays. Read them
  // only before that point.
  const SingleColumnLayoutViewModel& oldFinal = viewModel_;
  const ComponentViewModelList& oldList = oldFinal.componentViewModels();
  const int count = document.nodeCount();

  // Where each node the events name was and is.
  struct Touch {
    int oldIndex;
    int newIndex;
  };
  std::vector<Touch> touches;
  touches.reserve(pending_.nodeIds.size());
  // Structural means that indexes may have shifted: the count differs or, as found below, a
  // touched node was added, removed or moved.
  bool structural = count != oldList.size();
  std::vector<QString>& ids = pending_.nodeIds;
  // One touch per node: a node named by two events would otherwise be erased and inserted twice in
  // the structural branch.
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  for (const QString& id : ids) {
    const Touch t{oldFinal.indexOfNodeId(id), document.getNodeIndexById(id)};
    // A node added and removed again since the last update is in neither list and leaves nothing
    // to do.
    if (t.oldIndex < 0 && t.newIndex < 0) continue;
    if (t.oldIndex != t.newIndex) structural = true;
    touches.push_back(t);
  }

  // The nodes to build afresh: the touched ones and the neighbours whose
  // selectors or numbers may follow from them.
  RestyleSet rebuild;
  for (const Touch& t : touches) {
    if (t.newIndex >= 0) {
      rebuild.add(t.newIndex);
      // `structural` must be tested first: an added node has old index -1, which `at` would
      // refuse. In the other case the old and new indexes are equal, so the old entry exists.
      if (t.newIndex + 1 < count && (structural || mayRestyleNext(oldList.at(t.oldIndex), *document.getNodeAt(t.newIndex)))) {
        rebuild.add(t.newIndex + 1);
      }
    }
    if (structural && t.oldIndex >= 0) {
      // The node that followed it before now follows another one.
      for (int k = t.oldIndex + 1; k < oldList.size(); ++k) {
        const int now = document.getNodeIndexById(oldList.at(k)->nodeId);
        if (now >= 0) {
          rebuild.add(now);
          break;
        }
      }
    }
  }
  const QString oldLast = oldList.isEmpty() ? QString() : oldList.at(oldList.size() - 1)->nodeId;
  const QString newLast = count == 0 ? QString() : document.getNodeAt(count - 1)->id();
  // A node that becomes last, or stops being last, is built again. Appending D to A, B, C adds
  // both C and D here; if the old last node was removed, only the new one is added.
  if (oldLast != newLast) {
    const int was = oldLast.isEmpty() ? -1 : document.getNodeIndexById(oldLast);
    if (was >= 0) rebuild.add(was);
    if (count > 0) rebuild.add(count - 1);
  }
  {
    // List items after a rebuilt node are numbered again, up to the first other node.
    const std::vector<int> seeds = rebuild.indexes;
    // The furthest node looked at, so overlapping runs are not read twice. From seed 2, with list
    // items at 3 to 6 and a paragraph at 7, the scan adds 3 to 6 and stops at 7.
    int scanned = -1;
    for (int seed : seeds) {
      for (int k = std::max(seed + 1, scanned + 1); k < count; ++k) {
        scanned = k;
        if (!exactCast<ListItemNode>(document.getNodeAt(k).get())) break;
        rebuild.add(k);
      }
    }
  }

  // Fresh view models first: a node no builder takes fails before anything is kept.
  std::vector<std::pair<int, ComponentViewModelPtr>> fresh;
  fresh.reserve(rebuild.indexes.size());
  for (int index : rebuild.indexes) fresh.emplace_back(index, createViewModel(*document.getNodeAt(index)));

  // Each phase's list. While the node order stays, the phases that run take
  // their stored lists and set the restyled entries in place: nothing else
  // holds those lists' chunks, so no chunk is copied and the clean phases'
  // lists are not touched. Inserted or removed nodes work on copies, since
  // a failed step falls back to the full run, which reads the stored ones.
  std::vector<ComponentViewModelList> lists(static_cast<std::size_t>(n));
  if (structural) {
    // Copying shares the chunks, and the first change to a shared chunk copies it, so the stored
    // lists stay whole for the full run.
    for (int p = 0; p < n; ++p) lists[static_cast<std::size_t>(p)] = phaseViewModels_[static_cast<std::size_t>(p)]->componentViewModels();
    std::vector<int> erased;
    std::vector<int> inserted;
    for (const Touch& t : touches) {
      if (t.oldIndex >= 0) erased.push_back(t.oldIndex);
      if (t.newIndex >= 0) inserted.push_back(t.newIndex);
    }
    // Erasing from the back keeps the smaller indexes valid, and inserting from the front puts
    // each node at its final index. A node moved from 4 to 1 is erased at 4 and inserted at 1.
    std::sort(erased.rbegin(), erased.rend());
    std::sort(inserted.begin(), inserted.end());
    for (auto& list : lists) {
      for (int i : erased) list.erase(i);
      for (int i : inserted) {
        // An index beyond the list, or a wrong count at the end, means the named nodes do not
        // explain the new order, so the full run takes over.
        if (i > list.size()) return std::nullopt;
        // A null stands in until the phases run. Each inserted index is also in `rebuild`, so
        // every phase fills it before the next one reads it.
        list.insert(i, nullptr);
      }
      if (list.size() != count) return std::nullopt;
    }
  } else {
    for (int p = e; p < n; ++p) {
      lists[static_cast<std::size_t>(p)] = phaseViewModels_[static_cast<std::size_t>(p)]->takeComponentViewModels();
    }
    // The final view model shares the last phase's chunks: it is made again
    // after the sets.
    viewModel_ = SingleColumnLayoutViewModel();
  }
  // The list that phase p left. With phase 2 the first dirty one, phase 2 reads the stored list of
  // phase 1, and phase 3 reads the working list phase 2 has just changed.
  auto input = [&](int p) -> const ComponentViewModelList& {
    return structural || p >= e ? lists[static_cast<std::size_t>(p)]
                                : phaseViewModels_[static_cast<std::size_t>(p)]->componentViewModels();
  };
  // What each set replaced, phase by phase: the old final entries for the
  // diff, and the way back should a phase throw.
  struct Replaced {
    int phase;
    int index;
    ComponentViewModelPtr before;
  };
  std::vector<Replaced> replaced;
  replaced.reserve(static_cast<std::size_t>(n - e) * (rebuild.indexes.size() + 2));
  auto putBack = [&] {
    if (structural) return;
    // Undone in reverse, so that an entry set more than once would end with its oldest value. The
    // structural branch needs none of this, as it worked on copies.
    for (auto it = replaced.rbegin(); it != replaced.rend(); ++it) {
      lists[static_cast<std::size_t>(it->phase)].set(it->index, std::move(it->before));
    }
    for (int p = e; p < n; ++p) {
      phaseViewModels_[static_cast<std::size_t>(p)]->restoreComponentViewModels(std::move(lists[static_cast<std::size_t>(p)]));
    }
    viewModel_ = *phaseViewModels_.back();
  };

  // This set only grows from phase to phase: an entry restyled by one phase is new input for those
  // after it.
  RestyleSet restyled = rebuild;
  try {
    for (int p = e; p < n; ++p) {
      auto& phase = *pipeline_[static_cast<std::size_t>(p)];
      phase.beginRun(document);
      // A phase that reads other nodes is asked after document changes too, since an edit in one
      // node may alter how it styles another. It is asked after `beginRun`, when it has seen the
      // present document.
      if (selfDirty_[static_cast<std::size_t>(p)] || (!touches.empty() && phase.readsOtherNodes())) {
        restyled.addAll(phase.affectedByOwnChange(document));
      }
      auto& out = lists[static_cast<std::size_t>(p)];
      auto styleAt = [&](int index, const ComponentViewModelPtr& in) {
        ComponentViewModelPtr styled = phase.styleComponent(document, *document.getNodeAt(index), index, in);
        if (structural) {
          out.set(index, std::move(styled));
          return;
        }
        ComponentViewModelPtr before = out.exchange(index, std::move(styled));
        replaced.push_back({p, index, std::move(before)});
      };
      // Phase 0 has no stored list before it and takes the freshly built view models.
      if (p == 0) {
        for (const auto& [index, vm] : fresh) styleAt(index, vm);
      } else if (restyled.all) {
        // The input is the previous phase's list, never this phase's own, so an entry's styling is
        // not applied on top of itself.
        const ComponentViewModelList& from = input(p - 1);
        for (int i = 0; i < count; ++i) styleAt(i, from.at(i));
      } else {
        const ComponentViewModelList& from = input(p - 1);
        for (int i : restyled.indexes) styleAt(i, from.at(i));
      }
      phase.endRun();
    }
  } catch (...) {
    putBack();
    throw;
  }

  // Keep the outputs.
  if (structural) {
    for (int p = e; p < n; ++p) {
      auto& slot = phaseViewModels_[static_cast<std::size_t>(p)];
      // The slot's padding is carried over, as this path does not call `stylePadding`.
      slot = SingleColumnLayoutViewModel(std::move(lists[static_cast<std::size_t>(p)]), slot->padding());
    }
    // Taken before `viewModel_` is replaced. Indexes have shifted, so the full comparison by node
    // id is needed here.
    const SingleColumnLayoutViewModel old = std::move(viewModel_);
    viewModel_ = *phaseViewModels_.back();
    earliestDirtyPhase_ = n;
    pending_ = {};
    std::fill(selfDirty_.begin(), selfDirty_.end(), false);
    return diffViewModels(old, viewModel_);
  }
  // The old final entries, by index (the last phase always runs: it is at or
  // after the earliest dirty one).
  std::vector<std::pair<int, ComponentViewModelPtr>> oldEntries;
  // Of the replaced entries, those of the last phase are what the listeners knew; the earlier
  // phases' ones were needed just for `putBack`.
  for (auto& r : replaced) {
    if (r.phase == n - 1) oldEntries.emplace_back(r.index, std::move(r.before));
  }
  replaced.clear();
  // The lists must be back in their slots before the final view model is copied from the last one.
  for (int p = e; p < n; ++p) {
    phaseViewModels_[static_cast<std::size_t>(p)]->restoreComponentViewModels(std::move(lists[static_cast<std::size_t>(p)]));
  }
  viewModel_ = *phaseViewModels_.back();
  earliestDirtyPhase_ = n;
  pending_ = {};
  std::fill(selfDirty_.begin(), selfDirty_.end(), false);

  if (restyled.all) {
    // Every entry was set: the old list is the new one with the old entries back.
    ComponentViewModelList before = viewModel_.componentViewModels();
    for (auto& [i, a] : oldEntries) before.set(i, std::move(a));
    return diffViewModels(viewModel_.withSameOrder(std::move(before), viewModel_.padding()), viewModel_);
  }
  // Same order: only the restyled entries can differ, and none moved.
  ViewModelChanges changes;
  const ComponentViewModelList& after = viewModel_.componentViewModels();
  for (const auto& [i, a] : oldEntries) {
    const ComponentViewModelPtr& b = after.at(i);
    if (sameViewModel(a, b)) continue;
    // The same class with other content counts as changed. A node whose view model has another
    // class is reported as removed, as `diffViewModels` does.
    const auto& oldModel = *a;
    const auto& newModel = *b;
    (typeid(oldModel) == typeid(newModel) ? changes.changedComponents : changes.removedComponents) << b->nodeId;
  }
  return changes;
}

ViewModelChanges diffViewModels(const SingleColumnLayoutViewModel& oldViewModel,
                                const SingleColumnLayoutViewModel& newViewModel) {
  const Logger& log = editorLayoutLog();
  const bool fine = log.isLoggable(Level::FINE);
  if (log.isLoggable(Level::FINER)) {
    log.finer(QStringLiteral("Computing layout view model changes to notify listeners of those changes."));
  }
  enum class Mark { removed, added, moved, changed, unchanged };
  // Old ids first in old order, then the added ones in new order.
  std::vector<std::pair<QString, Mark>> marks;
  QHash<QString, int> markIndex;
  marks.reserve(static_cast<std::size_t>(oldViewModel.componentViewModels().size()));
  for (const auto& vm : oldViewModel.componentViewModels()) {
    markIndex.insert(vm->nodeId, static_cast<int>(marks.size()));
    marks.emplace_back(vm->nodeId, Mark::removed);
  }
  int i = 0;
  for (const auto& vm : newViewModel.componentViewModels()) {
    const QString& id = vm->nodeId;
    const int oldIndex = oldViewModel.indexOfNodeId(id);
    if (oldIndex < 0) {
      if (fine) log.fine(QStringLiteral("New component was added for node ") + id);
      markIndex.insert(id, static_cast<int>(marks.size()));
      marks.emplace_back(id, Mark::added);
    } else if (oldIndex != i) {
      if (fine) {
        log.fine(QStringLiteral("Component for node %1 was at index %2 but now it's at %3, marking the view model as changed")
                     .arg(id)
                     .arg(oldIndex)
                     .arg(i));
      }
      // A move takes precedence: a node that moved and also changed its content is reported as
      // moved only.
      marks[static_cast<std::size_t>(markIndex.value(id))].second = Mark::moved;
    } else {
      const ComponentViewModelPtr& before = oldViewModel.componentViewModels().at(oldIndex);
      Mark& mark = marks[static_cast<std::size_t>(markIndex.value(id))].second;
      if (sameViewModel(before, vm)) {
        if (fine) log.fine(QStringLiteral("Component for node ") + id + QStringLiteral(" didn't change at all"));
        mark = Mark::unchanged;
      } else if (const auto &was = *before, &now = *vm; typeid(was) == typeid(now)) {
        if (fine) {
          log.fine(QStringLiteral("Component for node ") + id +
                   QStringLiteral(" is the same runtime type, but changed content. Marking as changed."));
        }
        mark = Mark::changed;
      } else if (fine) {
        // With another class under the same id the mark stays removed, whether or not this line is
        // logged.
        log.fine(QStringLiteral("Component for node %1 at index %2 was removed").arg(id).arg(i));
      }
    }
    ++i;
  }
  ViewModelChanges changes;
  for (const auto& [id, mark] : marks) {
    switch (mark) {
      case Mark::added: changes.addedComponents << id; break;
      case Mark::moved: changes.movedComponents << id; break;
      case Mark::changed: changes.changedComponents << id; break;
      case Mark::removed: changes.removedComponents << id; break;
      case Mark::unchanged: break;
    }
  }
  return changes;
}

void SingleColumnLayoutPresenter::notifyListenersOfChanges(const ViewModelChanges& changes) {
  const Logger& log = editorLayoutLog();
  if (changes.isEmpty()) {
    if (log.isLoggable(Level::FINE)) log.fine(QStringLiteral("Nothing has changed in the view model. Not notifying any listeners."));
    return;
  }
  if (log.isLoggable(Level::FINE)) {
    log.fine(QStringLiteral("Notifying layout presenter listeners of changes:"));
    log.fine(QStringLiteral(" - added: ") + changes.addedComponents.join(QStringLiteral(", ")));
    log.fine(QStringLiteral(" - moved: ") + changes.movedComponents.join(QStringLiteral(", ")));
    log.fine(QStringLiteral(" - changed: ") + changes.changedComponents.join(QStringLiteral(", ")));
    log.fine(QStringLiteral(" - removed: ") + changes.removedComponents.join(QStringLiteral(", ")));
  }
  // A copy: listeners may add or remove listeners while they are told.
  const auto listeners = listeners_;
  // A listener that is removed during this round is still told in it, and one added during it
  // waits for the next.
  for (const auto& listener : listeners) {
    if (listener->onViewModelChange) listener->onViewModelChange(changes);
  }
}

void SingleColumnLayoutPresenter::addChangeListener(const PresenterListenerPtr& listener) {
  // Adding a listener twice leaves one entry, so it is told once per change.
  if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) listeners_.push_back(listener);
}

void SingleColumnLayoutPresenter::removeChangeListener(const PresenterListenerPtr& listener) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

}  // namespace tellwick::editor
