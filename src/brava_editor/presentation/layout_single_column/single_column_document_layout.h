#pragma once

// The document drawn as one centred column of components, one per node,
// kept per node id for as long as the node stays in the view model. It
// answers every geometry question of `DocumentLayout` in layout coordinates
// (those of the padded box: the view model's padding included).
//
// Layout is lazy: after a width change only the components near the
// viewport are laid out at once; the others carry an estimate from their
// text length and line height until an idle slice, a paint or a geometry
// question lays them out. Once idle layout is done every answer is that of
// an eager layout. The layout catches up on presenter changes at the next
// geometry question or paint. Components more than a viewport away from the
// visible band go after a paint or idle slice once the band moved a quarter
// of itself (a far one an idle slice laid out goes at once): a text one
// goes whole and is made again as it was when something asks for it, any
// other lets go of its shaped text. Their measured heights stay, so offsets
// and scrolling stay exact.

#include "brava_editor/presentation/component_builders.h"
#include "brava_editor/presentation/layout_single_column/presenter.h"

#include <QSet>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>
#include <memory>
#include <vector>

class QPainter;

namespace tellwick::editor {

// Zero-width rectangles on the left and right side of a rectangle.
inline QRectF leftEdge(const QRectF& rect) { return QRectF(rect.left(), rect.top(), 0, rect.height()); }
inline QRectF rightEdge(const QRectF& rect) { return QRectF(rect.right(), rect.top(), 0, rect.height()); }

class SingleColumnDocumentLayout final : public DocumentLayout {
 public:
  SingleColumnDocumentLayout(SingleColumnLayoutPresenter& presenter, std::vector<ComponentBuilderPtr> componentBuilders);
  ~SingleColumnDocumentLayout() override;
  SingleColumnDocumentLayout(const SingleColumnDocumentLayout&) = delete;
  SingleColumnDocumentLayout& operator=(const SingleColumnDocumentLayout&) = delete;

  // The padded box's width; a new width lays out again near the viewport
  // first (`viewportTop`, `viewportHeight`: the visible band in layout
  // coordinates).
  void setWidth(double width);
  void setViewport(double top, double height);
  // The visible band the view last gave; empty without a view.
  QRectF viewportBand() const { return QRectF(0, viewportTop_, std::max(width_, 0.0), viewportHeight_); }
  double width() const { return width_; }
  // The left and right edges of the widest component box, in layout
  // coordinates: the column the components paint in (a margin beside it
  // holds only the ground, unless a layer paints there).
  std::pair<double, double> columnSpan() const;
  // Of the padded box, estimates included.
  double height() const;
  bool hasLayout() const { return width_ >= 0; }

  // Lays out estimated components for at most `budget`; answers whether
  // some remain. `startIdleLayout` runs slices from the event loop.
  bool layoutIdleSlice(std::chrono::microseconds budget = std::chrono::milliseconds(8));
  bool hasPendingLayout() const;
  void startIdleLayout();
  // Every component laid out at once.
  void layoutAll();
  // Every component meeting the band [top, bottom] (layout coordinates),
  // and every one from the band's top through the node `through`, laid out,
  // so what is measured there no longer moves; far ones let go of their
  // shaping at once, their heights stay.
  void layoutBetween(double top, double bottom, const QString& through = {});
  // The nodes whose shaping stays however far they are (the selection's:
  // each caret query there would shape the paragraph again).
  std::function<std::vector<QString>()> keepShaped;

  // Paints the components meeting `exposed` (layout coordinates), the
  // layout's origin at `origin`; lays them out first when estimated.
  void paint(QPainter& painter, const QPointF& origin, const QRectF& exposed);

  // Catches up on presenter changes (the geometry questions and paint do).
  void catchUp() const;

  // Told of areas to repaint (layout coordinates), of a height change of a
  // component above the viewport (to keep the view still), and of any
  // change of geometry (layers compute again).
  std::function<void(const QRectF& area)> onRepaint;
  // `top`: where the component started (layout coordinates).
  std::function<void(double delta, double top)> onHeightChangedAboveViewport;
  std::function<void()> onGeometryChanged;
  // A presenter change waits to be caught up: the view runs `catchUp` soon
  // (it then hears of the areas to repaint).
  std::function<void()> onChangePending;
  // Called every time the column is re-arranged.
  std::function<void()> onBuildScheduled;
  // Layout offset ↔ global offset; the view sets them (identity otherwise).
  std::function<QPointF(const QPointF&)> toGlobal;
  std::function<QPointF(const QPointF&)> fromGlobal;

  // The component index at a y by the layout's binary search (the gaps
  // split at their middle); -1 when none.
  int findComponentIndexAtOffset(double y) const;
  int componentCount() const;
  // The bounds of a node's component in layout coordinates (laid out
  // first); none without a component.
  std::optional<QRectF> componentBounds(const QString& nodeId) const;
  // The bounds as componentBounds, and a number that changes whenever the
  // component is laid out again (its lines may have moved within it): what
  // was measured inside it at one revision only moves with its top.
  struct Placement {
    QRectF bounds;
    quint64 revision = 0;
  };
  std::optional<Placement> componentPlacement(const QString& nodeId) const;
  LayoutComponent* layoutComponent(const QString& nodeId) const;
  // Every hosted component made so far (see `LayoutComponent::isHosted`)
  // with its bounds in layout coordinates; lays nothing out.
  void forEachHostedComponent(const std::function<void(LayoutComponent&, const QRectF&)>& visit) const;
  bool hasHostedComponents() const { return !hosted_.isEmpty(); }
  bool isLaidOut(const QString& nodeId) const;
  // Whether the node's component is held: not gone while far. Asks nothing
  // of it.
  bool holdsComponent(const QString& nodeId) const;
  int layoutsDone() const { return layoutsDone_; }

  // DocumentLayout.
  std::optional<DocumentPosition> getDocumentPositionNearestToOffset(const QPointF& layoutOffset) const override;
  std::optional<QRectF> getRectForPosition(const DocumentPosition& position) const override;
  std::optional<QRectF> getEdgeForPosition(const DocumentPosition& position) const override;
  std::optional<QRectF> getRectForSelection(const DocumentPosition& base, const DocumentPosition& extent) const override;
  std::optional<DocumentSelection> getDocumentSelectionInRegion(const QPointF& baseOffset,
                                                                const QPointF& extentOffset) const override;
  std::optional<DocumentPosition> findLastSelectablePosition() const override;
  QPointF getDocumentOffsetFromAncestorOffset(const QPointF& globalOffset) const override;
  QPointF getAncestorOffsetFromDocumentOffset(const QPointF& layoutOffset) const override;
  std::optional<quint64> geometryStamp() const override;

 protected:
  Registered registeredComponent(const QString& nodeId) const override;

 private:
  struct Entry {
    QString nodeId;
    ComponentViewModelPtr viewModel;
    LayoutComponentPtr component;  // none: no builder answered
    double top = 0;                // of the outer box, in the column
    double height = 0;             // of the outer box, padding included
    bool laidOut = false;
    bool stale = true;  // the view model or width changed since the last update
    bool mayHoldShaping = false;  // listed in `shapedIds_`
    // Gone while far (see `LayoutComponent::canBeMadeAgain`); its last
    // layout's measures stand.
    bool letGo = false;
    quint64 revision = 0;         // new at each layout of the component
    QRectF drawn;                 // the component's box at its last layout, its top from the outer box's
    // The bounds of the component wholly selected, in its own coordinates,
    // and the revision they were measured at: a drag asks for every
    // paragraph between its ends on each step.
    std::optional<QRectF> wholeSelection;
    quint64 wholeSelectionRevision = 0;
  };

  void requireLayout() const;
  void rebuild(bool structural, const std::vector<QString>& changed) const;
  void estimate(Entry& entry) const;
  // Lays the entry out when it is not current; answers whether its height changed.
  bool ensureLaidOut(int index) const;
  // As ensureLaidOut, but one gone while far stays gone: its measures stand.
  void ensureMeasured(int index) const;
  void makeComponent(Entry& entry) const;
  // Makes a component that went while far again at the width; answers
  // whether it came back as it was (else the entry is marked stale).
  bool makeAgain(Entry& entry) const;
  // A document component at the index, answered without making one that went.
  bool hasDocumentComponentAt(int index) const;
  void refreshTops() const;
  QRectF outerBox(const Entry& entry) const;
  QRectF bounds(const Entry& entry) const;
  QRectF boundsAt(int index) const;
  int indexOfNode(const QString& nodeId) const;
  DocumentComponent* documentComponentAt(int index) const;
  // The component as last laid out, laid out first only when estimated or
  // stale: a question that shapes nothing leaves a far one off the list of
  // those that may hold shaping.
  DocumentComponent* currentComponentAt(int index) const;
  QPointF columnOrigin() const;
  void layoutNear(double top, double bottom) const;
  // The component just laid out goes again when far and not kept, so a
  // pass over many holds one far shaped text at a time.
  void letGoIfJustShapedFar(Entry& entry, const std::vector<QString>& kept);
  // Components far from the visible band go, or let go of their shaped text.
  void releaseFarShaping() const;
  bool isFar(const Entry& entry, double originY) const;
  void letGoOf(Entry& entry) const;
  void reportRepaint(const QRectF& area) const;
  void onComponentNeedsUpdate(const QString& nodeId);
  NodePositionPtr positionInComponent(int index, const QPointF& layoutOffset) const;

  SingleColumnLayoutPresenter& presenter_;
  std::vector<ComponentBuilderPtr> builders_;
  mutable BuildersByClass buildersByViewModelClass_{builders_};
  PresenterListenerPtr listener_;
  mutable std::vector<Entry> entries_;
  mutable QHash<QString, int> indexes_;
  // The last id looked up in `indexes_`, while they stay.
  struct Lookup {
    QString nodeId;
    int index = -1;
    quint64 epoch = 0;
  };
  mutable std::optional<Lookup> lastLookup_;
  mutable quint64 indexesEpoch_ = 0;
  mutable bool pending_ = true;
  mutable bool pendingStructural_ = true;
  mutable std::vector<QString> pendingChanged_;  // sorted, no repeats, at use
  mutable QSet<QString> hosted_;
  // The components asked for since they last let go of their shaping.
  mutable std::vector<QString> shapedIds_;
  // What the last walk of `shapedIds_` saw; an equal one walks nothing.
  struct ReleaseStamp {
    double viewportTop = 0;
    double viewportHeight = 0;
    std::size_t shaped = 0;
    std::vector<QString> kept;
  };
  mutable std::optional<ReleaseStamp> lastRelease_;
  mutable bool topsMovedSinceRelease_ = true;
  mutable int topsDirtyFrom_ = 0;
  mutable int layoutsDone_ = 0;
  mutable quint64 revisions_ = 0;
  // New at every presenter run, rebuild, layout and width: what layers
  // compare to keep their data.
  mutable quint64 geometryStamp_ = 0;
  // The horizontal span the components' boxes take, kept until the entries
  // or the width change.
  mutable std::optional<std::pair<double, double>> columnSpan_;
  mutable EdgeInsets columnSpanPadding_;
  mutable bool insideCatchUp_ = false;
  // The presenter was marked dirty and has not run since: it runs once when
  // the layout catches up, so a keystroke's document and selection changes
  // cost one run, not one each.
  mutable bool presenterDirty_ = false;
  double width_ = -1;
  double viewportTop_ = 0;
  double viewportHeight_ = 0;
  QTimer idleTimer_;
};

}  // namespace tellwick::editor
