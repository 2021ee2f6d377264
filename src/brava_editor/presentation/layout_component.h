#pragma once

// A node's component as the layout keeps it, one per node id for as long as
// the node stays in the view model: a builder makes it once, and every later
// view model of that node goes to `update`, which lays out again only what
// changed and answers the area to repaint.

#include "brava_editor/core/document_layout.h"
#include "brava_editor/presentation/view_models.h"

#include <QRectF>
#include <QSizeF>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QWidget;

namespace tellwick::editor {

class LayoutComponent {
 public:
  virtual ~LayoutComponent() = default;

  // The key the layout finds the component by (the node's id).
  const QString& componentKey() const { return componentKey_; }

  // A view model of the class its builder made it for, and the width it
  // fills; answers the area to repaint in its own coordinates.
  virtual QRectF update(const SingleColumnLayoutComponentViewModel& viewModel, double width) = 0;
  virtual QSizeF size() const = 0;
  // The last update's area in pieces inside it, when a few narrow ones hold
  // all that changed; empty: the whole area.
  virtual std::vector<QRectF> repaintParts() const { return {}; }
  // Paints the part inside `exposed` (its own coordinates) at `origin`.
  virtual void paint(QPainter& painter, const QPointF& origin, const QRectF& exposed) const = 0;
  // None for a component the caret skips (the unknown component).
  virtual DocumentComponent* documentComponent() = 0;
  virtual QString description() const = 0;

  // A component drawn by a child widget of the view (a card with buttons)
  // rather than by `paint`. The view asks for the widget with its viewport
  // as the parent, places it at the component's origin and sizes it by the
  // layout; the component owns it, so it goes with the component's node.
  virtual bool isHosted() const { return false; }
  virtual QWidget* hostedWidget(QWidget* host) {
    (void)host;
    return nullptr;
  }

  // Lets go of what the component keeps only to draw and answer quickly (its
  // shaped text), keeping its size; the first question that needs it makes
  // it again. Answers whether anything was let go.
  virtual bool releaseShaping() { return false; }
  // Whether the component holds nothing that its view model and width do
  // not give again, so a far one can go whole and be made again when asked
  // for; such a component is a document component with visual selection.
  virtual bool canBeMadeAgain() const { return false; }

  // Called when the component must be updated again without a new view
  // model (an image arrived); the layout sets it.
  std::function<void()> onNeedsUpdate;

 protected:
  explicit LayoutComponent(QString componentKey) : componentKey_(std::move(componentKey)) {}

 private:
  QString componentKey_;
};

using LayoutComponentPtr = std::unique_ptr<LayoutComponent>;

}  // namespace tellwick::editor
