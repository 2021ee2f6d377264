/*
 * Holds one entry per view model of the presenter, in document order, and turns them into geometry
 * lazily: an entry starts with an estimated height and is measured when a question, a paint or an
 * idle slice reaches it. The presenter's listener only sets flags; catchUp pulls the changes in at
 * the next question, and rebuild carries entries over by node id. After the estimate,
 * ensureLaidOut is where an entry's height changes, and refreshTops then recomputes the tops below
 * it. Paints and idle slices end by releasing what was shaped far from the viewport, while heights
 * and revisions stay. A width must be set before geometry is asked for.
 */
#include "brava_editor/presentation/layout_single_column/single_column_document_layout.h"

#include "brava_editor/core/editor_exception.h"
#include "brava_editor/presentation/layout_loggers.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace tellwick::editor {

namespace {

// A height from the text's length and line height at the width: about half
// an em per character, lines 1.2 em apart unless the style says more.
double columnEstimatedHeight(const SingleColumnLayoutComponentViewModel& viewModel, double width) {
  const double padding = viewModel.padding.vertical();
  if (const auto* text = dynamic_cast<const TextComponentViewModel*>(&viewModel)) {
    // Only the paragraph's block type is passed, so a style that depends on attributions inside
    // the text does not count towards the estimate.
    AttributionSet attributions;
    if (const auto* paragraph = dynamic_cast<const ParagraphComponentViewModel*>(&viewModel)) {
      if (paragraph->blockType) attributions.insert(paragraph->blockType);
    }
    const TextStyle style = text->textStyleBuilder ? text->textStyleBuilder(attributions) : noStyleBuilder(attributions);
    const double size = style.fontSize.value_or(16.0);
    // At size 16 with no line height this is max(16, 19.2) = 19.2; a line height of 1.5 gives 24.
    const double lineHeight = std::max(size * style.lineHeight.value_or(1.0), size * 1.2);
    // Width 600 at size 16 gives 600 / 8 = 75 characters a line, so 200 characters take 3 lines,
    // 57.6 high before padding. The inner max keeps a zero width from giving zero characters a
    // line, which the next step divides by.
    const double perLine = std::max(1.0, std::floor(std::max(width, 1.0) / (size * 0.5)));
    // Empty text still takes one line.
    const double lines = std::max(1.0, std::ceil(text->text.length() / perLine));
    return lines * lineHeight + padding;
  }
  if (dynamic_cast<const HorizontalRuleComponentViewModel*>(&viewModel)) return 16 + padding;
  if (dynamic_cast<const UnknownComponentViewModel*>(&viewModel)) return 100 + padding;
  // Kinds not named above count as their padding alone until they are measured.
  return padding;
}

}  // namespace

// The presenter is kept by reference and must outlive this object, whose destructor still calls
// it.
SingleColumnDocumentLayout::SingleColumnDocumentLayout(SingleColumnLayoutPresenter& presenter,
                                                       std::vector<ComponentBuilderPtr> componentBuilders)
    : presenter_(presenter), builders_(std::move(componentBuilders)) {
  listener_ = std::make_shared<SingleColumnLayoutPresenterChangeListener>();
  // The presenter is not run from here: the flag makes the next catchUp do it, so several dirty
  // marks between two questions cost one update.
  listener_->onPresenterMarkedDirty = [this] {
    const Logger& log = editorLayoutLog();
    if (log.isLoggable(Level::FINE)) {
      log.fine(QStringLiteral("Layout presenter is dirty. Instructing it to update the view model."));
    }
    presenterDirty_ = true;
    if (onChangePending) onChangePending();
  };
  listener_->onViewModelChange = [this](const ViewModelChanges& changes) {
    pending_ = true;
    // Only these three change the order or number of nodes and need the entry list rebuilt; a
    // changed component alone is handled in place.
    if (!changes.addedComponents.isEmpty() || !changes.movedComponents.isEmpty() ||
        !changes.removedComponents.isEmpty()) {
      pendingStructural_ = true;
    }
    // Appended without a check for repeats, since several updates may name the same node before
    // the next catchUp, which sorts them and drops duplicates.
    pendingChanged_.insert(pendingChanged_.end(), changes.changedComponents.begin(), changes.changedComponents.end());
    if (onChangePending) onChangePending();
  };
  // Registered before the first update, so changes reported by that update already reach the
  // pending flags.
  presenter_.addChangeListener(listener_);
  presenter_.updateViewModel();
  idleTimer_.setSingleShot(true);
  // A zero interval fires once the event loop has handled the events waiting, so input goes ahead
  // of a slice. The timer is single-shot and is started again by hand only while a slice reports
  // work left.
  idleTimer_.setInterval(0);
  QObject::connect(&idleTimer_, &QTimer::timeout, [this] {
    const bool more = layoutIdleSlice();
    if (onGeometryChanged) onGeometryChanged();
    if (more) idleTimer_.start();
  });
}

// The listener's callbacks capture this object, so the presenter must drop them before it goes.
SingleColumnDocumentLayout::~SingleColumnDocumentLayout() { presenter_.removeChangeListener(listener_); }

// A negative width stands for no layout yet; setWidth clamps to zero or more, so the first call
// ends that state for good.
void SingleColumnDocumentLayout::requireLayout() const {
  if (width_ < 0) throw EditorException(QStringLiteral("The document layout was asked for geometry before its first layout"));
}

void SingleColumnDocumentLayout::setWidth(double width) {
  width = std::max(0.0, width);
  if (width == width_) return;
  width_ = width;
  ++geometryStamp_;
  columnSpan_.reset();
  // Runs with the new width already stored, so nodes added by a pending rebuild are estimated at
  // it.
  catchUp();
  // Entries keep their old heights as estimates until each is measured again, so positions stay
  // usable while the text below the view waits for idle time.
  for (Entry& entry : entries_) entry.stale = true;
  // What is on show at once; the viewport below comes first in idle time.
  layoutNear(viewportTop_, viewportTop_ + std::max(viewportHeight_, 1.0));
  reportRepaint(QRectF(0, 0, width_, height()));
  if (onGeometryChanged) onGeometryChanged();
}

// Only records the band; nothing is laid out or released here. ensureLaidOut may later move the
// stored top itself, when an entry that starts above it changes height.
void SingleColumnDocumentLayout::setViewport(double top, double height) {
  viewportTop_ = top;
  viewportHeight_ = height;
}

// Mixes measured and estimated heights and lays nothing out, so the result may still change as
// entries are measured. With padding 10 above and below and entries of 30 and 50 it gives 100.
double SingleColumnDocumentLayout::height() const {
  catchUp();
  refreshTops();
  const EdgeInsets padding = presenter_.viewModel().padding();
  const double column = entries_.empty() ? 0 : entries_.back().top + entries_.back().height;
  return padding.vertical() + column;
}

int SingleColumnDocumentLayout::componentCount() const {
  catchUp();
  return static_cast<int>(entries_.size());
}

// Works in two steps: a dirty presenter is updated, which may report changes to the listener, and
// then the pending changes are applied to the entries. Public questions call it first, so they
// answer for the current document.
void SingleColumnDocumentLayout::catchUp() const {
  // The update and the layout below call back into methods that start with catchUp; without this
  // guard they would enter a half-applied rebuild.
  if (insideCatchUp_) return;
  // The flag is cleared before the update, so a dirty mark made during it survives for the next
  // call.
  if (std::exchange(presenterDirty_, false)) {
    // Moves even if no component change is reported, because the padding may differ and the change
    // lists do not carry it.
    ++geometryStamp_;
    insideCatchUp_ = true;
    presenter_.updateViewModel();
    insideCatchUp_ = false;
  }
  if (!pending_) return;
  insideCatchUp_ = true;
  const bool structural = pendingStructural_;
  // Flags and names are taken before the work, so a change reported meanwhile is kept for the next
  // call instead of being wiped.
  pending_ = false;
  pendingStructural_ = false;
  std::vector<QString> changed = std::exchange(pendingChanged_, {});
  std::sort(changed.begin(), changed.end());
  changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
  rebuild(structural, changed);
  if (width_ >= 0) {
    // Changed components that were on show are brought up to date at once,
    // so they report what to repaint; estimated ones wait.
    for (const QString& id : changed) {
      const int index = indexOfNode(id);
      // The laidOut flag is read after the rebuild: it stays set on carried entries, also when
      // they became stale, and is unset on new ones.
      if (index >= 0 && entries_[static_cast<std::size_t>(index)].laidOut) ensureLaidOut(index);
    }
  }
  // Cleared before the callback, so a listener that asks for geometry or causes another change
  // gets a working catchUp.
  insideCatchUp_ = false;
  if (onGeometryChanged) onGeometryChanged();
}

// Brings the entries in line with the presenter's view models. Without a structural change it
// touches only the named entries; otherwise it builds a new list and moves the old entries into it
// by node id, with their components, heights and revisions.
void SingleColumnDocumentLayout::rebuild(bool structural, const std::vector<QString>& changed) const {
  ++geometryStamp_;
  const ComponentViewModelList& viewModels = presenter_.viewModel().componentViewModels();
  if (!structural && static_cast<int>(entries_.size()) == viewModels.size()) {
    // Same order: only the entries the presenter named differ; the others
    // may hold an older but equal view model.
    for (const QString& id : changed) {
      const int index = indexes_.value(id, -1);
      if (index < 0) continue;
      Entry& entry = entries_[static_cast<std::size_t>(index)];
      const ComponentViewModelPtr& viewModel = viewModels.at(index);
      if (entry.viewModel == viewModel) continue;
      // The new pointer is stored in either case, but an equal view model leaves the entry's
      // layout valid.
      if (!sameViewModel(entry.viewModel, viewModel)) entry.stale = true;
      // The maximum width feeds the cached column span; other fields of a component do not.
      if (!entry.viewModel || entry.viewModel->maxWidth != viewModel->maxWidth) columnSpan_.reset();
      entry.viewModel = viewModel;
    }
    return;
  }
  const Logger& log = editorLayoutLog();
  if (log.isLoggable(Level::FINE)) log.fine(QStringLiteral("Building document layout"));
  // Components inserted, removed or replaced move everything below them:
  // what was painted from the first such one down is repainted.
  refreshTops();
  const int oldCount = static_cast<int>(entries_.size());
  double oldEnd = entries_.empty() ? 0 : entries_.back().top + entries_.back().height;
  int firstMoved = -1;
  for (int i = 0; i < viewModels.size(); ++i) {
    // Nodes appended at the end: with A B before and A B C now, this gives 2, and the repaint
    // starts at the old end of the column.
    if (i >= oldCount) {
      firstMoved = i;
      break;
    }
    const Entry& before = entries_[static_cast<std::size_t>(i)];
    if (before.nodeId != viewModels.at(i)->nodeId || !before.viewModel ||
        before.viewModel->typeName() != viewModels.at(i)->typeName()) {
      firstMoved = i;
      break;
    }
  }
  // Nodes removed at the end: with A B C before and A B now, no pair differed, so the repaint
  // starts where C was.
  if (firstMoved < 0 && oldCount > viewModels.size()) firstMoved = static_cast<int>(viewModels.size());
  std::optional<double> movedFrom;
  // Read from the old entries before they are moved away below. It stays empty when ids and kinds
  // match all the way, and then no repaint is reported.
  if (firstMoved >= 0) movedFrom = firstMoved < oldCount ? entries_[static_cast<std::size_t>(firstMoved)].top : oldEnd;
  std::vector<Entry> next;
  next.reserve(static_cast<std::size_t>(viewModels.size()));
  QHash<QString, int> nextIndexes;
  nextIndexes.reserve(viewModels.size());
  for (const ComponentViewModelPtr& viewModel : viewModels) {
    const auto old = indexes_.constFind(viewModel->nodeId);
    Entry entry;
    // An old entry without a view model is not carried over; the node then starts again as a new
    // one.
    if (old != indexes_.constEnd() && entries_[static_cast<std::size_t>(*old)].viewModel) {
      entry = std::move(entries_[static_cast<std::size_t>(*old)]);
      // A node of another kind gets a new component.
      if (entry.viewModel->typeName() != viewModel->typeName()) {
        // The old height stays as the estimate and laidOut stays set; stale is what forces the new
        // component to be measured.
        entry.component.reset();
        entry.stale = true;
      } else if (!sameViewModel(entry.viewModel, viewModel)) {
        entry.stale = true;
      }
    } else {
      entry.nodeId = viewModel->nodeId;
      // The width may still be negative here, before the first setWidth.
      entry.height = columnEstimatedHeight(*viewModel, std::max(0.0, width_));
    }
    entry.viewModel = viewModel;
    if (log.isLoggable(Level::FINER)) log.finer(QStringLiteral("Node -> Key: ") + entry.nodeId + QStringLiteral(" -> ") + entry.nodeId);
    nextIndexes.insert(entry.nodeId, static_cast<int>(next.size()));
    next.push_back(std::move(entry));
  }
  entries_ = std::move(next);
  indexes_ = std::move(nextIndexes);
  // Makes indexOfNode's remembered answer invalid, since the same id may now sit at another index.
  ++indexesEpoch_;
  columnSpan_.reset();
  topsDirtyFrom_ = 0;
  topsMovedSinceRelease_ = true;
  // The column's bottom is not settled yet, so the area has a practically endless height; a
  // quarter of the largest double leaves room to add offsets without overflow.
  if (movedFrom && width_ >= 0) {
    reportRepaint(QRectF(0, columnOrigin().y() + *movedFrom, width_, std::numeric_limits<double>::max() / 4));
  }
  if (log.isLoggable(Level::FINE)) log.fine(QStringLiteral("Done building document"));
  if (onBuildScheduled) onBuildScheduled();
}

// Recomputes tops from the first index whose top may be wrong, continuing from the bottom of the
// entry above it. With heights 20, 30, 40, growing the first to 25 dirties index 1 on, and the
// tops become 0, 25, 55. Code that reads an entry's top must call this after heights may have
// changed.
void SingleColumnDocumentLayout::refreshTops() const {
  const int count = static_cast<int>(entries_.size());
  if (topsDirtyFrom_ >= count) return;
  double top = topsDirtyFrom_ == 0 ? 0 : entries_[topsDirtyFrom_ - 1].top + entries_[topsDirtyFrom_ - 1].height;
  for (int i = topsDirtyFrom_; i < count; ++i) {
    entries_[static_cast<std::size_t>(i)].top = top;
    top += entries_[static_cast<std::size_t>(i)].height;
  }
  topsDirtyFrom_ = count;
}

QPointF SingleColumnDocumentLayout::columnOrigin() const {
  // The padding is read straight from the presenter, so a dirty one is updated first; within a
  // catchUp in progress the call returns at once.
  if (presenterDirty_) catchUp();
  const EdgeInsets padding = presenter_.viewModel().padding();
  return QPointF(padding.left, padding.top);
}

// The entry's box with its own padding, centred in the column when its maximum width is narrower.
// At width 800 with 20 of padding on each side the inner width is 760, and a maximum of 600 puts
// the left edge at 20 + 80 = 100. It uses entry.top as it stands, so the tops must be fresh,
// unless only the horizontal edges are wanted.
QRectF SingleColumnDocumentLayout::outerBox(const Entry& entry) const {
  if (presenterDirty_) catchUp();
  const EdgeInsets padding = presenter_.viewModel().padding();
  const double inner = std::max(0.0, width_ - padding.horizontal());
  const double width = entry.viewModel && entry.viewModel->maxWidth ? std::min(*entry.viewModel->maxWidth, inner) : inner;
  return QRectF(padding.left + (inner - width) / 2, padding.top + entry.top, width, entry.height);
}

// The outer box less the component's padding: the area whose top left is the origin of the
// component's own coordinates. The entry must have a view model.
QRectF SingleColumnDocumentLayout::bounds(const Entry& entry) const {
  const QRectF outer = outerBox(entry);
  const EdgeInsets& p = entry.viewModel->padding;
  return QRectF(outer.left() + p.left, outer.top() + p.top, std::max(0.0, outer.width() - p.horizontal()),
                std::max(0.0, outer.height() - p.vertical()));
}

// Refreshes the tops but lays nothing out, so the box may rest on an estimated height. Callers
// that need the measured one call ensureLaidOut or ensureMeasured first.
QRectF SingleColumnDocumentLayout::boundsAt(int index) const {
  refreshTops();
  return bounds(entries_[static_cast<std::size_t>(index)]);
}

// Brings one entry up to date and returns true only when its height changed, which leaves the tops
// below it to be refreshed. An entry that is current costs no layout.
bool SingleColumnDocumentLayout::ensureLaidOut(int index) const {
  Entry& entry = entries_[static_cast<std::size_t>(index)];
  // Every question and paint reaches a component through here.
  if (!entry.mayHoldShaping) {
    // The flag keeps the id from being listed again on each call; it is cleared when the entry's
    // shaping is let go.
    entry.mayHoldShaping = true;
    shapedIds_.push_back(entry.nodeId);
  }
  // One that went while far comes back as it was laid out: nothing to
  // repaint, and what was measured at its revision stands.
  if (std::exchange(entry.letGo, false) && !entry.stale && makeAgain(entry)) return false;
  // Must come after the let-go check: such an entry also counts as laid out and not stale, yet
  // holds no component. When making it again fails, makeAgain marks it stale and the full layout
  // below runs.
  if (entry.laidOut && !entry.stale) return false;
  // No builder may answer for the view model; the entry then has no component and its height is
  // the padding alone.
  if (!entry.component) makeComponent(entry);
  refreshTops();
  const double outerWidth = outerBox(entry).width();
  const EdgeInsets& padding = entry.viewModel->padding;
  QRectF dirty;
  double height = padding.vertical();
  if (entry.component) {
    // The area returned is in the component's own coordinates; it is moved by the box's top left
    // before it is reported.
    dirty = entry.component->update(*entry.viewModel, std::max(0.0, outerWidth - padding.horizontal()));
    height += entry.component->size().height();
  }
  ++layoutsDone_;
  ++geometryStamp_;
  // A number no earlier layout had, so anything measured and stored with the old revision no
  // longer matches.
  entry.revision = ++revisions_;
  const bool wasLaidOut = entry.laidOut;
  entry.laidOut = true;
  entry.stale = false;
  const double delta = height - entry.height;
  const QRectF box = bounds(entry);
  // A new padding or column width moves the content inside its box: where it
  // was drawn is repainted with where it is now, whatever the component says.
  const QRectF drawnBefore = entry.drawn;
  // The horizontal edge is in layout coordinates but the top is relative to the entry's outer top,
  // so an entry that only moved down because of its neighbours does not look as if its content had
  // shifted.
  entry.drawn = QRectF(box.left(), padding.top, box.width(), std::max(0.0, height - padding.vertical()));
  if (wasLaidOut && (drawnBefore.left() != entry.drawn.left() || drawnBefore.top() != entry.drawn.top() ||
                     drawnBefore.width() != entry.drawn.width())) {
    const double outerTop = box.top() - padding.top;
    reportRepaint(drawnBefore.translated(0, outerTop));
    reportRepaint(entry.drawn.translated(0, outerTop));
  }
  if (wasLaidOut && !dirty.isEmpty()) {
    // A drag's step: the selection changed on part of two lines.
    const std::vector<QRectF> parts = delta == 0 && entry.component ? entry.component->repaintParts() : std::vector<QRectF>{};
    if (parts.empty()) {
      reportRepaint(dirty.translated(box.topLeft()));
    } else {
      for (const QRectF& part : parts) reportRepaint(part.translated(box.topLeft()));
    }
  }
  if (delta == 0) return false;
  const double topBefore = columnOrigin().y() + entry.top;
  const double oldHeight = entry.height;
  entry.height = height;
  // The entry's own top does not depend on its height, so the first wrong one is the next. The
  // minimum keeps an earlier dirty index.
  topsDirtyFrom_ = std::min(topsDirtyFrom_, index + 1);
  topsMovedSinceRelease_ = true;
  // With the viewport top at 500, an entry at 200 that grows from 40 to 60 moves the viewport top
  // to 520 and reports the difference, instead of a repaint.
  if (topBefore < viewportTop_) {
    // Starting above the viewport: the view moves by the difference, so
    // what the writer sees below it stays in place.
    const_cast<SingleColumnDocumentLayout*>(this)->viewportTop_ += delta;
    if (onHeightChangedAboveViewport) onHeightChangedAboveViewport(delta, topBefore);
  } else {
    // Everything below moved. A component laid out before told what changed
    // in it: above the shorter of its two heights nothing else did.
    const double outerTop = box.top() - padding.top;
    // Growing from 40 to 60 with a bottom padding of 4 repaints from 36 below the outer top, as
    // the old bottom padding may now hold content. On a first layout, or when the component named
    // no area, the repaint starts at the outer top.
    const double from =
        wasLaidOut && !dirty.isEmpty() ? outerTop + std::min(oldHeight, height) - padding.bottom : outerTop;
    reportRepaint(QRectF(0, from, width_, std::numeric_limits<double>::max() / 4));
  }
  return true;
}

// A let-go entry that is not stale keeps a valid height and revision, so questions about its box
// are answered without making its component again.
void SingleColumnDocumentLayout::ensureMeasured(int index) const {
  const Entry& entry = entries_[static_cast<std::size_t>(index)];
  if (!entry.letGo || entry.stale) ensureLaidOut(index);
}

void SingleColumnDocumentLayout::makeComponent(Entry& entry) const {
  const SingleColumnDocumentComponentContext context{entry.nodeId};
  const SingleColumnLayoutComponentViewModel& viewModel = *entry.viewModel;
  // Builders are looked up by the view model's dynamic type, and the first that returns a
  // component wins.
  entry.component = buildersByViewModelClass_.first(typeid(viewModel), [&](const ComponentBuilder& builder) {
    return builder.createComponent(context, viewModel);
  });
  if (!entry.component) return;
  const QString id = entry.nodeId;
  auto* self = const_cast<SingleColumnDocumentLayout*>(this);
  // The callback carries the node id and not the entry, because rebuild moves entries to other
  // addresses and indexes.
  entry.component->onNeedsUpdate = [self, id] { self->onComponentNeedsUpdate(id); };
  // Ids are only added here; forEachHostedComponent drops those whose component has gone.
  if (entry.component->isHosted()) hosted_.insert(id);
}

// Makes a let-go component anew and updates it at the current width. It succeeds only if the
// height equals the kept one, since the tops below and the stored bounds rest on it; otherwise the
// entry turns stale and ensureLaidOut measures it in full.
bool SingleColumnDocumentLayout::makeAgain(Entry& entry) const {
  makeComponent(entry);
  if (entry.component) {
    const EdgeInsets& padding = entry.viewModel->padding;
    entry.component->update(*entry.viewModel, std::max(0.0, outerBox(entry).width() - padding.horizontal()));
    if (padding.vertical() + entry.component->size().height() == entry.height) return true;
  }
  entry.stale = true;
  return false;
}

bool SingleColumnDocumentLayout::hasDocumentComponentAt(int index) const {
  const Entry& entry = entries_[static_cast<std::size_t>(index)];
  // A let-go entry counts as having a document component without being asked, so a search across
  // the document does not shape far text again.
  return (entry.letGo && !entry.stale) || documentComponentAt(index);
}

// Lays out the entries that touch the band from top to bottom, both in layout coordinates, going
// down from the start of the document.
void SingleColumnDocumentLayout::layoutNear(double top, double bottom) const {
  if (width_ < 0) return;
  refreshTops();
  const double originY = columnOrigin().y();
  for (int i = 0; i < static_cast<int>(entries_.size()); ++i) {
    // Measuring the entry before may have moved this one, so tops are refreshed on each round
    // before the band is tested.
    refreshTops();
    const Entry& entry = entries_[static_cast<std::size_t>(i)];
    if (originY + entry.top > bottom) break;
    if (originY + entry.top + entry.height >= top) ensureLaidOut(i);
  }
}

// The leftmost and rightmost outer edges of the components. The result is kept until the width, a
// maximum width, the padding or the node list changes.
std::pair<double, double> SingleColumnDocumentLayout::columnSpan() const {
  catchUp();
  if (width_ < 0) return {0, 0};
  const EdgeInsets padding = presenter_.viewModel().padding();
  if (columnSpan_ && columnSpanPadding_ == padding) return *columnSpan_;
  columnSpanPadding_ = padding;
  // Starts inside out, so that the first box sets both edges; with no boxes the full width is
  // returned.
  double left = width_;
  double right = 0;
  for (const Entry& entry : entries_) {
    if (!entry.viewModel) continue;
    const QRectF box = outerBox(entry);
    left = std::min(left, box.left());
    right = std::max(right, box.right());
  }
  columnSpan_ = left <= right ? std::make_pair(left, right) : std::make_pair(0.0, width_);
  return *columnSpan_;
}

// Lets go of the shaping of entries far from the viewport. It walks only the ids listed by
// ensureLaidOut, so its cost follows what was shaped and not the length of the document.
void SingleColumnDocumentLayout::releaseFarShaping() const {
  // Without a view nothing is far.
  if (viewportHeight_ <= 0 || shapedIds_.empty() || width_ < 0) return;
  // Every paint comes here: with the same band, the same components and the
  // same places as at the last walk, nothing became far.
  ReleaseStamp stamp{viewportTop_, viewportHeight_, shapedIds_.size(),
                     keepShaped ? keepShaped() : std::vector<QString>()};
  // A band that moved less than a quarter of itself since the last walk
  // made little far (a drag's step moves it a line): what it did lets go at
  // a later walk. More components asked for or other kept ones walk at once.
  if (!topsMovedSinceRelease_ && lastRelease_ && lastRelease_->viewportHeight == stamp.viewportHeight &&
      lastRelease_->shaped == stamp.shaped && lastRelease_->kept == stamp.kept &&
      std::abs(lastRelease_->viewportTop - stamp.viewportTop) < stamp.viewportHeight / 4) {
    // In a view 800 high a scroll of 199 stops here and one of 200 walks. The distance is taken
    // from the last walk and not the last call, so small steps add up.
    return;
  }
  refreshTops();
  const double originY = columnOrigin().y();
  const std::vector<QString>& kept = stamp.kept;
  const auto gone = std::remove_if(shapedIds_.begin(), shapedIds_.end(), [&](const QString& id) {
    const int index = indexes_.value(id, -1);
    // The node left the document, and its entry with it; only the id is dropped.
    if (index < 0) return true;
    if (std::find(kept.begin(), kept.end(), id) != kept.end()) return false;
    Entry& entry = entries_[static_cast<std::size_t>(index)];
    // An entry without a component leaves the list wherever it is, as it has nothing to release.
    if (entry.component && !isFar(entry, originY)) return false;
    letGoOf(entry);
    entry.mayHoldShaping = false;
    return true;
  });
  shapedIds_.erase(gone, shapedIds_.end());
  // Counted after the erase, so the next call sees a difference only if the list changed since
  // this walk.
  stamp.shaped = shapedIds_.size();
  lastRelease_ = std::move(stamp);
  topsMovedSinceRelease_ = false;
}

// Far means more than one viewport height away on either side. With the top at 1000 and a height
// of 500, an entry is far if it ends above 500 or starts below 2000. The entry's top must be
// fresh.
bool SingleColumnDocumentLayout::isFar(const Entry& entry, double originY) const {
  const double top = originY + entry.top;
  return top + entry.height < viewportTop_ - viewportHeight_ || top > viewportTop_ + 2 * viewportHeight_;
}

// Drops the component if an equal one can be made later; otherwise keeps it and asks it to release
// its shaping. The entry's height, revision and kept selection bounds stay valid in both cases.
void SingleColumnDocumentLayout::letGoOf(Entry& entry) const {
  if (!entry.component) return;
  if (entry.component->canBeMadeAgain()) {
    entry.component.reset();
    entry.letGo = true;
  } else {
    entry.component->releaseShaping();
  }
}

// Handles only an entry whose id is last in the list, as it is right after ensureLaidOut added it,
// so removing it is a plain pop. An id that was listed earlier waits for the walk in
// releaseFarShaping.
void SingleColumnDocumentLayout::letGoIfJustShapedFar(Entry& entry, const std::vector<QString>& kept) {
  if (viewportHeight_ > 0 && !shapedIds_.empty() && shapedIds_.back() == entry.nodeId &&
      isFar(entry, columnOrigin().y()) && std::find(kept.begin(), kept.end(), entry.nodeId) == kept.end()) {
    letGoOf(entry);
    entry.mayHoldShaping = false;
    shapedIds_.pop_back();
  }
}

// Lays out waiting entries until the budget is used and returns whether work remains. The time is
// checked after each layout, so even a tiny budget moves on by one entry and repeated slices come
// to an end.
bool SingleColumnDocumentLayout::layoutIdleSlice(std::chrono::microseconds budget) {
  catchUp();
  if (width_ < 0) return false;
  const auto start = std::chrono::steady_clock::now();
  const auto spent = [&] { return std::chrono::steady_clock::now() - start >= budget; };
  // Idle time after the first paint, before the writer's first letter needs it.
  presenter_.prepareLookups();
  // The viewport below the visible one first, so a Page Down meets laid-out text.
  if (viewportHeight_ > 0 && !entries_.empty()) {
    refreshTops();
    const double originY = columnOrigin().y();
    // Finds the first entry that ends below the viewport's top. The search is valid because tops
    // and bottoms run in ascending order once refreshed.
    auto it = std::lower_bound(entries_.begin(), entries_.end(), viewportTop_ - originY,
                               [](const Entry& e, double y) { return e.top + e.height <= y; });
    for (int i = static_cast<int>(it - entries_.begin()); i < static_cast<int>(entries_.size()); ++i) {
      refreshTops();
      const Entry& entry = entries_[static_cast<std::size_t>(i)];
      // Goes one viewport height past the visible bottom, the same limit isFar uses, so what this
      // pass lays out is not let go at its end.
      if (originY + entry.top > viewportTop_ + 2 * viewportHeight_) break;
      if (entry.laidOut && !entry.stale) continue;
      ensureLaidOut(i);
      if (spent()) {
        releaseFarShaping();
        return hasPendingLayout();
      }
    }
  }
  // What is laid out far from the view goes at once, so a slice holds one
  // far shaped text at a time, not all it laid out.
  const std::vector<QString> kept = viewportHeight_ > 0 && keepShaped ? keepShaped() : std::vector<QString>();
  // The second pass starts at the top of the document, so entries above the view may change
  // height; ensureLaidOut then shifts the viewport top with them.
  for (int i = 0; i < static_cast<int>(entries_.size()); ++i) {
    Entry& entry = entries_[static_cast<std::size_t>(i)];
    if (entry.laidOut && !entry.stale) continue;
    ensureLaidOut(i);
    letGoIfJustShapedFar(entry, kept);
    if (spent()) break;
  }
  releaseFarShaping();
  return hasPendingLayout();
}

// A let-go entry still counts as done, otherwise idle time would shape and release the same far
// text without end.
bool SingleColumnDocumentLayout::hasPendingLayout() const {
  return std::any_of(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.laidOut || e.stale; });
}

void SingleColumnDocumentLayout::startIdleLayout() {
  if (!idleTimer_.isActive()) idleTimer_.start();
}

// Afterwards each height is measured, not estimated. Nothing is let go here, so the shaping of the
// whole document may be held until a later release.
void SingleColumnDocumentLayout::layoutAll() {
  catchUp();
  requireLayout();
  for (int i = 0; i < static_cast<int>(entries_.size()); ++i) ensureLaidOut(i);
  refreshTops();
}

// Measures the entries from the first that ends below top to the last that starts at or above
// bottom, and on to the node named by through if that lies further down. A node above the band
// adds nothing.
void SingleColumnDocumentLayout::layoutBetween(double top, double bottom, const QString& through) {
  catchUp();
  if (width_ < 0 || entries_.empty()) return;
  const int last = through.isEmpty() ? -1 : indexOfNode(through);
  refreshTops();
  const double originY = columnOrigin().y();
  const std::vector<QString> kept = viewportHeight_ > 0 && keepShaped ? keepShaped() : std::vector<QString>();
  auto it = std::lower_bound(entries_.begin(), entries_.end(), top - originY,
                             [](const Entry& e, double y) { return e.top + e.height <= y; });
  for (int i = static_cast<int>(it - entries_.begin()); i < static_cast<int>(entries_.size()); ++i) {
    refreshTops();
    Entry& entry = entries_[static_cast<std::size_t>(i)];
    // With no node to reach, last is -1 and the bottom alone ends the loop.
    if (originY + entry.top > bottom && i > last) break;
    if (entry.laidOut && !entry.stale) continue;
    ensureLaidOut(i);
    letGoIfJustShapedFar(entry, kept);
  }
  refreshTops();
  if (onGeometryChanged) onGeometryChanged();
}

// Areas are in layout coordinates; empty ones are dropped here so callers need not check.
void SingleColumnDocumentLayout::reportRepaint(const QRectF& area) const {
  if (onRepaint && !area.isEmpty()) onRepaint(area);
}

void SingleColumnDocumentLayout::onComponentNeedsUpdate(const QString& nodeId) {
  const int index = indexOfNode(nodeId);
  if (index < 0) return;
  Entry& entry = entries_[static_cast<std::size_t>(index)];
  // One never laid out reads its state at its first layout, so there is nothing to refresh or
  // repaint.
  if (!entry.laidOut) return;
  // Without this, ensureLaidOut would take the entry as current and return before the update.
  entry.stale = true;
  const QRectF before = boundsAt(index);
  ensureLaidOut(index);
  // Both boxes are joined, so a component that shrank from 40 to 25 also clears the strip it left.
  reportRepaint(before.united(boundsAt(index)));
  if (onGeometryChanged) onGeometryChanged();
}

void SingleColumnDocumentLayout::paint(QPainter& painter, const QPointF& origin, const QRectF& exposed) {
  catchUp();
  requireLayout();
  if (entries_.empty()) return;
  refreshTops();
  const double originY = columnOrigin().y();
  // The first entry whose box reaches into the exposed area.
  auto it = std::lower_bound(entries_.begin(), entries_.end(), exposed.top() - originY,
                             [](const Entry& e, double y) { return e.top + e.height <= y; });
  for (int i = static_cast<int>(it - entries_.begin()); i < static_cast<int>(entries_.size()); ++i) {
    // Laid out before its place is tested, because a measured height replaces an estimate and
    // decides where the following entries start. The loop may thus measure one entry that turns
    // out to lie below the exposed area.
    ensureLaidOut(i);
    refreshTops();
    const Entry& entry = entries_[static_cast<std::size_t>(i)];
    if (originY + entry.top >= exposed.bottom()) break;
    if (!entry.component) continue;
    const QRectF box = bounds(entry);
    // The exposed area in the component's own coordinates, cut to its size.
    const QRectF local = exposed.translated(-box.topLeft()).intersected(QRectF(QPointF(0, 0), box.size()));
    // A component without height is still painted, with a strip one unit high, since its overlap
    // is empty wherever it stands.
    if (local.isEmpty() && box.height() > 0) continue;
    entry.component->paint(painter, origin + box.topLeft(), local.isEmpty() ? QRectF(0, 0, box.width(), 1) : local);
  }
  // Released after painting, when the entries just drawn have been laid out and the viewport
  // decides what is far.
  releaseFarShaping();
}

// Goes up with a new width, a presenter update, a rebuild and each measured entry. Geometry read
// under an equal stamp still holds.
std::optional<quint64> SingleColumnDocumentLayout::geometryStamp() const {
  catchUp();
  return geometryStamp_;
}

int SingleColumnDocumentLayout::indexOfNode(const QString& nodeId) const {
  catchUp();
  // The caret's node is asked for a dozen times a keystroke.
  if (lastLookup_ && lastLookup_->epoch == indexesEpoch_ && lastLookup_->nodeId == nodeId) return lastLookup_->index;
  // A miss is remembered as -1 like any other answer; the epoch makes both lapse at the next
  // structural rebuild.
  const int index = indexes_.value(nodeId, -1);
  lastLookup_ = Lookup{nodeId, index, indexesEpoch_};
  return index;
}

// Lays the entry out first, which makes a let-go component again. It gives null when no builder
// made a component or the component is not a document one.
DocumentComponent* SingleColumnDocumentLayout::documentComponentAt(int index) const {
  ensureLaidOut(index);
  const Entry& entry = entries_[static_cast<std::size_t>(index)];
  return entry.component ? entry.component->documentComponent() : nullptr;
}

// Reads an entry that is current without going through ensureLaidOut, so a walk over many entries
// does not list them all as holding shaping.
DocumentComponent* SingleColumnDocumentLayout::currentComponentAt(int index) const {
  const Entry& entry = entries_[static_cast<std::size_t>(index)];
  if (!entry.laidOut || entry.stale || entry.letGo) return documentComponentAt(index);
  return entry.component ? entry.component->documentComponent() : nullptr;
}

// The entry owns the component; the pointer may end with the next rebuild or release and should
// not be kept. Before the first width nothing is made, and the result is whatever the entry holds.
LayoutComponent* SingleColumnDocumentLayout::layoutComponent(const QString& nodeId) const {
  const int index = indexOfNode(nodeId);
  if (index < 0) return nullptr;
  if (width_ >= 0) ensureLaidOut(index);
  return entries_[static_cast<std::size_t>(index)].component.get();
}

// Asks without laying out, so a let-go component stays gone and gives false.
bool SingleColumnDocumentLayout::holdsComponent(const QString& nodeId) const {
  const int index = indexOfNode(nodeId);
  return index >= 0 && entries_[static_cast<std::size_t>(index)].component != nullptr;
}

// True for a let-go entry as well: this tells whether the height is measured, not whether a
// component exists.
bool SingleColumnDocumentLayout::isLaidOut(const QString& nodeId) const {
  const int index = indexOfNode(nodeId);
  return index >= 0 && entries_[static_cast<std::size_t>(index)].laidOut && !entries_[static_cast<std::size_t>(index)].stale;
}

// Visits the hosted components that exist now, with their boxes as they stand, and lays nothing
// out. The visitor must not cause components to be made, since that inserts into the set being
// walked.
void SingleColumnDocumentLayout::forEachHostedComponent(
    const std::function<void(LayoutComponent&, const QRectF&)>& visit) const {
  catchUp();
  if (hosted_.isEmpty() || width_ < 0) return;
  refreshTops();
  for (auto it = hosted_.begin(); it != hosted_.end();) {
    const int index = indexes_.value(*it, -1);
    LayoutComponent* component = index >= 0 ? entries_[static_cast<std::size_t>(index)].component.get() : nullptr;
    // Gone with its node, or replaced by a component of another kind.
    if (!component || !component->isHosted()) {
      it = hosted_.erase(it);
      continue;
    }
    visit(*component, boundsAt(index));
    ++it;
  }
}

std::optional<QRectF> SingleColumnDocumentLayout::componentBounds(const QString& nodeId) const {
  requireLayout();
  const int index = indexOfNode(nodeId);
  if (index < 0) return std::nullopt;
  ensureMeasured(index);
  return boundsAt(index);
}

std::optional<SingleColumnDocumentLayout::Placement> SingleColumnDocumentLayout::componentPlacement(
    const QString& nodeId) const {
  requireLayout();
  const int index = indexOfNode(nodeId);
  if (index < 0) return std::nullopt;
  ensureMeasured(index);
  // The revision lets a caller keep what it measured inside the component and tell later whether
  // it still holds; a move through other entries changes the bounds but not the revision.
  return Placement{boundsAt(index), entries_[static_cast<std::size_t>(index)].revision};
}

SingleColumnDocumentLayout::Registered SingleColumnDocumentLayout::registeredComponent(const QString& nodeId) const {
  const int index = indexOfNode(nodeId);
  // Comes before the layout check, so an unknown node gives an empty result even before the first
  // layout instead of an exception.
  if (index < 0) return {};
  requireLayout();
  DocumentComponent* component = documentComponentAt(index);
  if (component) return {true, component, QString()};
  // Described only for the warning of a view that is not a document component.
  const Entry& entry = entries_[static_cast<std::size_t>(index)];
  return {true, component,
          nodeId + QStringLiteral(", layout key: ") + nodeId + QStringLiteral(", state: ") +
              (entry.component ? entry.component->description() : QStringLiteral("none"))};
}

int SingleColumnDocumentLayout::findComponentIndexAtOffset(double y) const {
  catchUp();
  refreshTops();
  int low = 0;
  int high = static_cast<int>(entries_.size()) - 1;
  while (low <= high) {
    const int mid = (low + high) / 2;
    const QRectF box = boundsAt(mid);
    if (box.top() <= y && y <= box.bottom()) return mid;
    if (y > box.bottom()) {
      // The upper half of the gap below belongs to mid.
      if (mid + 1 <= high + 0 && mid + 1 < static_cast<int>(entries_.size()) &&
          y < box.bottom() + (boundsAt(mid + 1).top() - box.bottom()) / 2) {
        return mid;
      }
      low = mid + 1;
    } else {
      // With this box starting at 120 and the one above ending at 100, a y of 112 is past the
      // middle at 110 and belongs to this one.
      if (mid - 1 >= 0 && y > box.top() - (box.top() - boundsAt(mid - 1).bottom()) / 2) return mid;
      high = mid - 1;
    }
  }
  return -1;
}

std::optional<DocumentPosition> SingleColumnDocumentLayout::getDocumentPositionNearestToOffset(
    const QPointF& layoutOffset) const {
  catchUp();
  requireLayout();
  const Logger& log = editorLayoutLog();
  // At width 600 an x of -20 becomes 1 and 650 becomes 599, so a click in the margin lands at the
  // near end of a line.
  const QPointF offset(std::clamp(layoutOffset.x(), 1.0, std::max(1.0, width_ - 1)), layoutOffset.y());
  if (log.isLoggable(Level::INFO)) {
    log.info(QStringLiteral("Getting document position near offset: (%1, %2)").arg(offset.x()).arg(offset.y()));
  }
  const int count = static_cast<int>(entries_.size());
  if (count == 0) return std::nullopt;
  // The first and last components that are document components.
  int first = 0;
  while (first < count && !hasDocumentComponentAt(first)) ++first;
  if (first == count) return std::nullopt;
  int last = count - 1;
  while (last > first && !hasDocumentComponentAt(last)) --last;
  // Above the first box the answer is the start of the first document component, which may come
  // after entries that are none.
  if (offset.y() < boundsAt(0).top()) {
    return DocumentPosition(entries_[first].nodeId, documentComponentAt(first)->getBeginningPosition());
  }
  const QRectF lastBox = boundsAt(count - 1);
  if (offset.y() > lastBox.bottom()) {
    return DocumentPosition(entries_[last].nodeId, documentComponentAt(last)->getEndPosition());
  }
  // The entries around y by their offsets: the nearest document components
  // at or above it and below it are the only ones that can be closest.
  int found = -1;
  // Asking an entry for its component can measure it and move its neighbours, so the search
  // repeats until it names the same entry twice, at most four times.
  for (int attempt = 0; attempt < 4; ++attempt) {
    refreshTops();
    const double columnY = offset.y() - columnOrigin().y();
    // The first entry starting below y; the one before it holds y or the gap above that start.
    // With tops 0, 40, 90 and y 50, above is 1 and below is 2.
    auto it = std::upper_bound(entries_.begin(), entries_.end(), columnY, [](double y, const Entry& e) { return y < e.top; });
    int above = static_cast<int>(it - entries_.begin()) - 1;
    int below = above + 1;
    while (above >= 0 && !hasDocumentComponentAt(above)) --above;
    while (below < count && !hasDocumentComponentAt(below)) ++below;
    refreshTops();
    int best = -1;
    double bestDistance = std::numeric_limits<double>::max();
    for (int candidate : {above, below}) {
      if (candidate < 0 || candidate >= count) continue;
      const QRectF box = boundsAt(candidate);
      if (offset.x() >= box.left() && offset.x() < box.right() && offset.y() >= box.top() && offset.y() < box.bottom()) {
        best = candidate;
        break;
      }
      // Only the vertical distance counts, so a point beside a narrow component has distance 0. On
      // a tie the one above wins, as it is tried first.
      const double distance =
          offset.y() < box.top() ? box.top() - offset.y() : (offset.y() > box.bottom() ? offset.y() - box.bottom() : 0);
      if (distance < bestDistance) {
        bestDistance = distance;
        best = candidate;
      }
    }
    if (best == found) break;
    found = best;
  }
  if (found < 0) return std::nullopt;
  const QRectF box = boundsAt(found);
  NodePositionPtr position = documentComponentAt(found)->getPositionAtOffset(offset - box.topLeft());
  if (!position) return std::nullopt;
  if (log.isLoggable(Level::INFO)) log.info(QStringLiteral(" - selection at offset: ") + position->toString());
  return DocumentPosition(entries_[static_cast<std::size_t>(found)].nodeId, std::move(position));
}

std::optional<QRectF> SingleColumnDocumentLayout::getRectForPosition(const DocumentPosition& position) const {
  DocumentComponent* component = getComponentByNodeId(position.nodeId());
  if (!component) {
    const Logger& log = editorLayoutLog();
    if (log.isLoggable(Level::INFO)) {
      log.info(QStringLiteral("Could not find any component for node position: ") + position.nodeId());
    }
    return std::nullopt;
  }
  // The component answers in its own coordinates; its box's top left turns that into layout
  // coordinates.
  return component->getRectForPosition(position.nodePosition()).translated(boundsAt(indexOfNode(position.nodeId())).topLeft());
}

std::optional<QRectF> SingleColumnDocumentLayout::getEdgeForPosition(const DocumentPosition& position) const {
  DocumentComponent* component = getComponentByNodeId(position.nodeId());
  if (!component) return std::nullopt;
  return component->getEdgeForPosition(position.nodePosition()).translated(boundsAt(indexOfNode(position.nodeId())).topLeft());
}

std::optional<QRectF> SingleColumnDocumentLayout::getRectForSelection(const DocumentPosition& base,
                                                                      const DocumentPosition& extent) const {
  DocumentComponent* baseComponent = getComponentByNodeId(base.nodeId());
  DocumentComponent* extentComponent = getComponentByNodeId(extent.nodeId());
  if (!baseComponent || !extentComponent) {
    const Logger& log = editorLayoutLog();
    if (log.isLoggable(Level::INFO)) {
      log.info(QStringLiteral("Could not find base and/or extent position to calculate bounding box for selection. Base: ") +
               base.nodeId() + QStringLiteral(", Extent: ") + extent.nodeId());
    }
    return std::nullopt;
  }
  const int baseIndex = indexOfNode(base.nodeId());
  const int extentIndex = indexOfNode(extent.nodeId());
  if (baseIndex == extentIndex) {
    // Within one component the two positions are passed in the order given; ordering them by
    // document place matters only across nodes.
    return baseComponent->getRectForSelection(base.nodePosition(), extent.nodePosition()).translated(boundsAt(baseIndex).topLeft());
  }
  // The selection may run upwards, so the ends are sorted by index: the upper node is selected
  // from its position to its end, the lower one from its start to its position.
  const bool baseFirst = baseIndex < extentIndex;
  const int from = std::min(baseIndex, extentIndex);
  const int to = std::max(baseIndex, extentIndex);
  const NodePositionPtr& top = baseFirst ? base.nodePosition() : extent.nodePosition();
  const NodePositionPtr& bottom = baseFirst ? extent.nodePosition() : base.nodePosition();
  std::optional<QRectF> area;
  for (int i = from; i <= to; ++i) {
    QRectF local;
    Entry& entry = entries_[static_cast<std::size_t>(i)];
    // Kept bounds ask nothing of the component, so a far one is not listed
    // as holding shaping again.
    if (i != from && i != to && entry.laidOut && !entry.stale && entry.wholeSelection &&
        entry.wholeSelectionRevision == entry.revision) {
      local = *entry.wholeSelection;
    } else {
      DocumentComponent* component = documentComponentAt(i);
      if (!component) continue;
      const NodePositionPtr start = i == from ? top : component->getBeginningPosition();
      const NodePositionPtr end = i == to ? bottom : component->getEndPosition();
      local = component->getRectForSelection(start, end);
      if (i != from && i != to) {
        // Only nodes between the two ends are kept: they are always selected whole, so their
        // bounds depend on the revision alone. Extending a long selection then asks just the ends
        // again.
        entry.wholeSelection = local;
        entry.wholeSelectionRevision = entry.revision;
      }
    }
    const QRectF rect = local.translated(boundsAt(i).topLeft());
    // The edges are joined by hand because QRectF::united leaves out a null rectangle, whose place
    // would then be missing from the area.
    area = area ? QRectF(QPointF(std::min(area->left(), rect.left()), std::min(area->top(), rect.top())),
                         QPointF(std::max(area->right(), rect.right()), std::max(area->bottom(), rect.bottom())))
                : rect;
  }
  return area;
}

// Maps a point to a position even when it lies outside the component: above gives the beginning,
// below the last position's rectangle gives the end. The entry must have a document component.
NodePositionPtr SingleColumnDocumentLayout::positionInComponent(int index, const QPointF& layoutOffset) const {
  DocumentComponent* component = documentComponentAt(index);
  const QPointF local = layoutOffset - boundsAt(index).topLeft();
  if (local.y() < 0) return component->getBeginningPosition();
  const NodePositionPtr end = component->getEndPosition();
  if (local.y() > component->getRectForPosition(end).bottom()) return end;
  NodePositionPtr position = component->getPositionAtOffset(local);
  if (position) return position;
  // No answer inside its span: the nearer end.
  return local.y() < boundsAt(index).height() / 2 ? component->getBeginningPosition() : end;
}

std::optional<DocumentSelection> SingleColumnDocumentLayout::getDocumentSelectionInRegion(const QPointF& baseOffset,
                                                                                          const QPointF& extentOffset) const {
  catchUp();
  requireLayout();
  const Logger& log = editorLayoutLog();
  if (log.isLoggable(Level::INFO)) {
    log.info(QStringLiteral("getDocumentSelectionInRegion() - from: (%1, %2), to: (%3, %4)")
                 .arg(baseOffset.x()).arg(baseOffset.y()).arg(extentOffset.x()).arg(extentOffset.y()));
  }
  // Normalized for the overlap test only; the raw offsets are still needed below for the direction
  // of the drag.
  const QRectF region = QRectF(baseOffset, extentOffset).normalized();
  const int count = static_cast<int>(entries_.size());
  int start = findComponentIndexAtOffset(region.top());
  // No component lies at the region's top, so the scan starts from the first.
  if (start < 0) start = 0;
  int topIndex = -1;
  int bottomIndex = -1;
  for (int i = start; i < count; ++i) {
    // One that went while far allowed visual selection.
    if (const Entry& entry = entries_[static_cast<std::size_t>(i)]; !entry.letGo || entry.stale) {
      DocumentComponent* component = currentComponentAt(i);
      if (!component) continue;
      if (!component->isVisualSelectionSupported()) {
        if (log.isLoggable(Level::FINE)) log.fine(QStringLiteral(" - component does not allow visual selection. Moving on."));
        continue;
      }
    }
    const QRectF box = boundsAt(i);
    // The comparisons are strict, so touching edges do not count, yet a straight vertical drag
    // with no width still overlaps the boxes it crosses.
    const bool overlaps = region.right() > box.left() && box.right() > region.left() && region.bottom() > box.top() &&
                          box.bottom() > region.top();
    if (!overlaps) {
      // Entries run downwards, so the first miss after a hit ends the scan. Components without
      // visual selection were skipped above and do not end it.
      if (topIndex >= 0) break;
      continue;
    }
    if (topIndex < 0) topIndex = i;
    bottomIndex = i;
  }
  if (topIndex < 0 || bottomIndex < 0) return std::nullopt;
  // Only the two ends give positions, each asked once: a drag over a chapter
  // would otherwise hit-test every paragraph in between on each step.
  const QString& topId = entries_[static_cast<std::size_t>(topIndex)].nodeId;
  const QString& bottomId = entries_[static_cast<std::size_t>(bottomIndex)].nodeId;
  if (topIndex == bottomIndex) {
    return DocumentSelection(DocumentPosition(topId, positionInComponent(topIndex, baseOffset)),
                             DocumentPosition(topId, positionInComponent(topIndex, extentOffset)));
  }
  // A downward drag has its base in the top component; an upward one has it in the bottom
  // component, which keeps the selection's direction.
  if (baseOffset.y() < extentOffset.y()) {
    return DocumentSelection(DocumentPosition(topId, positionInComponent(topIndex, baseOffset)),
                             DocumentPosition(bottomId, positionInComponent(bottomIndex, extentOffset)));
  }
  return DocumentSelection(DocumentPosition(bottomId, positionInComponent(bottomIndex, baseOffset)),
                           DocumentPosition(topId, positionInComponent(topIndex, extentOffset)));
}

// Walks up from the end, so usually only the last entries are laid out to answer.
std::optional<DocumentPosition> SingleColumnDocumentLayout::findLastSelectablePosition() const {
  catchUp();
  requireLayout();
  for (int i = static_cast<int>(entries_.size()) - 1; i >= 0; --i) {
    DocumentComponent* component = documentComponentAt(i);
    if (component && component->isVisualSelectionSupported()) {
      return DocumentPosition(entries_[static_cast<std::size_t>(i)].nodeId, component->getEndPosition());
    }
  }
  return std::nullopt;
}

QPointF SingleColumnDocumentLayout::getDocumentOffsetFromAncestorOffset(const QPointF& globalOffset) const {
  // Without a mapping set, ancestor and layout coordinates are taken to be the same.
  return fromGlobal ? fromGlobal(globalOffset) : globalOffset;
}

QPointF SingleColumnDocumentLayout::getAncestorOffsetFromDocumentOffset(const QPointF& layoutOffset) const {
  return toGlobal ? toGlobal(layoutOffset) : layoutOffset;
}

}  // namespace tellwick::editor
