#pragma once

// The presenter turns a document into one styled view model per node, run
// through an ordered pipeline of style phases whose outputs it keeps.
//
// Two paths give the same view model and the same change lists. The full
// run rebuilds every view model through every phase: at construction, after
// a reset, and whenever the change events cannot be read. The incremental
// run uses the transaction's change events: it rebuilds the inserted and
// changed nodes and the neighbours whose style may follow from them (the
// node after, the old and new last node, the list items after them), runs
// every phase for those only, and keeps every other node's stored outputs.
// A phase that marks itself dirty names the nodes it must restyle
// (the selection phase: the old and the new selection's nodes).

#include "brava_editor/core/document.h"
#include "brava_editor/presentation/component_builders.h"
#include "brava_editor/presentation/layout_single_column/component_view_model_list.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tellwick::editor {

class SingleColumnLayoutViewModel {
 public:
  explicit SingleColumnLayoutViewModel(ComponentViewModelList componentViewModels = {}, EdgeInsets padding = {});

  const EdgeInsets& padding() const { return padding_; }
  const ComponentViewModelList& componentViewModels() const { return components_; }
  // None when no component has that node id; the later of two entries wins.
  ComponentViewModelPtr getComponentViewModelByNodeId(const QString& nodeId) const;
  // -1 when absent.
  int indexOfNodeId(const QString& nodeId) const;

  // The same node order with other entries: the id map carries over.
  SingleColumnLayoutViewModel withSameOrder(ComponentViewModelList componentViewModels, EdgeInsets padding) const;

 private:
  friend class SingleColumnLayoutPresenter;
  // The presenter's incremental run sets entries of a stored version in
  // place: it takes the list and gives it back in the same node order.
  ComponentViewModelList takeComponentViewModels() { return std::exchange(components_, {}); }
  void restoreComponentViewModels(ComponentViewModelList components) { components_ = std::move(components); }

  using NodeMap = QHash<QString, int>;
  const NodeMap& nodeMap() const;

  ComponentViewModelList components_;
  EdgeInsets padding_;
  // Built at the first lookup and shared by every version with this node order.
  struct NodeMapCell {
    std::shared_ptr<const NodeMap> map;
  };
  std::shared_ptr<NodeMapCell> nodeMap_;
};

struct ViewModelChanges {
  QStringList addedComponents;
  QStringList movedComponents;
  QStringList changedComponents;
  QStringList removedComponents;
  bool isEmpty() const {
    return addedComponents.isEmpty() && movedComponents.isEmpty() && changedComponents.isEmpty() &&
           removedComponents.isEmpty();
  }
  friend bool operator==(const ViewModelChanges&, const ViewModelChanges&) = default;
};

struct SingleColumnLayoutPresenterChangeListener {
  std::function<void()> onPresenterMarkedDirty;  // optional
  std::function<void(const ViewModelChanges& changes)> onViewModelChange;
};

using PresenterListenerPtr = std::shared_ptr<SingleColumnLayoutPresenterChangeListener>;

// The nodes a run restyles, as indexes in the current document; `all` for every one.
struct RestyleSet {
  bool all = false;
  std::vector<int> indexes;  // ascending, no repeats
  void add(int index);
  void addAll(const RestyleSet& other);
  bool contains(int index) const;
};

class SingleColumnLayoutStylePhase {
 public:
  virtual ~SingleColumnLayoutStylePhase() = default;

  std::function<void()> dirtyCallback;
  void markDirty();

  // The whole-model run: every component through `styleComponent`, then the padding.
  SingleColumnLayoutViewModel style(const MutableDocument& document, const SingleColumnLayoutViewModel& viewModel);

  // Called once before a run's first `styleComponent`, and after its last `endRun`.
  virtual void beginRun(const MutableDocument& document) { (void)document; }
  virtual void endRun() {}
  // A new view model for one component (never the given one changed). May
  // hand back the given one when the phase changes nothing in it.
  virtual ComponentViewModelPtr styleComponent(const MutableDocument& document, const DocumentNode& node, int index,
                                               const ComponentViewModelPtr& viewModel) = 0;
  virtual EdgeInsets stylePadding(const EdgeInsets& incoming) { return incoming; }
  // After this phase marked itself dirty: the nodes whose output may differ
  // (after `beginRun`); `all` by default.
  virtual RestyleSet affectedByOwnChange(const MutableDocument& document) {
    (void)document;
    return RestyleSet{true, {}};
  }
  // Whether a change of the node list can change this phase's output for
  // nodes the change did not touch; such a phase is asked
  // `affectedByOwnChange` after every document change too.
  virtual bool readsOtherNodes() const { return false; }
  virtual QString typeName() const = 0;
  virtual void dispose() { dirtyCallback = nullptr; }
};

using StylePhasePtr = std::shared_ptr<SingleColumnLayoutStylePhase>;

class SingleColumnLayoutPresenter {
 public:
  SingleColumnLayoutPresenter(std::vector<ComponentBuilderPtr> componentBuilders, std::shared_ptr<MutableDocument> document,
                              std::vector<StylePhasePtr> pipeline);
  ~SingleColumnLayoutPresenter();
  SingleColumnLayoutPresenter(const SingleColumnLayoutPresenter&) = delete;
  SingleColumnLayoutPresenter& operator=(const SingleColumnLayoutPresenter&) = delete;

  const SingleColumnLayoutViewModel& viewModel() const { return viewModel_; }
  int earliestDirtyPhase() const { return earliestDirtyPhase_; }
  bool isDirty() const { return earliestDirtyPhase_ < static_cast<int>(pipeline_.size()); }
  // The stored output of one phase; none before its first run.
  const std::optional<SingleColumnLayoutViewModel>& phaseViewModel(int phase) const;

  void updateViewModel();
  void addChangeListener(const PresenterListenerPtr& listener);
  void removeChangeListener(const PresenterListenerPtr& listener);
  void dispose();

  // Makes the next update a full run whatever the change events say.
  void forceFullRun();
  // Builds the node id lookup an edit's run reads, so the first edit after a
  // document opens does not build it for a whole book inside its keystroke.
  void prepareLookups() const { viewModel_.nodeMap(); }

 private:
  struct PendingDocumentChanges {
    bool unreadable = false;
    // In arrival order, with repeats: a run reads each once. (A QSet costs
    // a walk over its buckets on every read and every reset, per letter.)
    std::vector<QString> nodeIds;
  };

  void assemblePipeline();
  void markPhaseDirty(int index);
  void onDocumentChange(const DocumentChangeLog& log);
  void notifyDirty(int oldEarliest);

  // Both commit the phase outputs and return the old view model's diff.
  ViewModelChanges runFull();
  // The whole pipeline from the document, its view model kept without a diff.
  void runPipeline();
  std::optional<ViewModelChanges> runIncremental();
  MutableComponentViewModelPtr createViewModel(const DocumentNode& node) const;
  void notifyListenersOfChanges(const ViewModelChanges& changes);

  std::vector<ComponentBuilderPtr> componentBuilders_;
  mutable BuildersByClass buildersByNodeClass_{componentBuilders_};
  std::shared_ptr<MutableDocument> document_;
  std::vector<StylePhasePtr> pipeline_;
  std::vector<std::optional<SingleColumnLayoutViewModel>> phaseViewModels_;
  std::vector<bool> selfDirty_;
  int earliestDirtyPhase_ = 0;
  PendingDocumentChanges pending_;
  bool forceFull_ = false;
  SingleColumnLayoutViewModel viewModel_;
  std::vector<PresenterListenerPtr> listeners_;
  int documentListener_ = 0;
};

// The comparison of two view models, node by node.
ViewModelChanges diffViewModels(const SingleColumnLayoutViewModel& oldViewModel,
                                const SingleColumnLayoutViewModel& newViewModel);

}  // namespace tellwick::editor
