#pragma once

// What the model asks of a view's layout. The layout itself lives with the
// views; the model knows only these interfaces.

#include "brava_editor/core/document_selection.h"
#include "brava_editor/core/editable.h"

#include <QPointF>
#include <QRectF>
#include <functional>
#include <optional>

namespace tellwick::editor {

class DocumentComponent {
 public:
  virtual ~DocumentComponent() = default;
  // Whether the component can show its node as selected and hold the caret on its edges.
  virtual bool isVisualSelectionSupported() const = 0;
  // Whether its text runs right to left, so that the Left key moves downstream.
  virtual bool isRightToLeft() const { return false; }
  // One step inside the node, or none at its first or last position.
  virtual NodePositionPtr movePositionLeft(const NodePositionPtr& position,
                                           const std::optional<MovementModifier>& modifier = std::nullopt) const = 0;
  virtual NodePositionPtr movePositionRight(const NodePositionPtr& position,
                                            const std::optional<MovementModifier>& modifier = std::nullopt) const = 0;
  virtual NodePositionPtr movePositionUp(const NodePositionPtr& position) const = 0;
  virtual NodePositionPtr movePositionDown(const NodePositionPtr& position) const = 0;
  virtual NodePositionPtr getBeginningPosition() const = 0;
  virtual NodePositionPtr getEndPosition() const = 0;
  virtual NodePositionPtr getBeginningPositionNearX(double x) const = 0;
  virtual NodePositionPtr getEndPositionNearX(double x) const = 0;
  virtual QPointF getOffsetForPosition(const NodePositionPtr& position) const = 0;
  // The rest default to "nothing" for components that do not answer them.
  // The position nearest to a point in the component's own coordinates.
  virtual NodePositionPtr getPositionAtOffset(const QPointF& offset) const {
    (void)offset;
    return nullptr;
  }
  // The caret rectangle of a position.
  virtual QRectF getRectForPosition(const NodePositionPtr& position) const {
    (void)position;
    return {};
  }
  // The rectangle covering the selection between two positions.
  virtual QRectF getRectForSelection(const NodePositionPtr& base, const NodePositionPtr& extent) const {
    (void)base;
    (void)extent;
    return {};
  }
  // A zero-width rectangle on the left or right side of the position's caret
  // rectangle, by its affinity.
  virtual QRectF getEdgeForPosition(const NodePositionPtr& position) const {
    (void)position;
    return {};
  }
};

// What text components add.
class TextComposable {
 public:
  virtual ~TextComposable() = default;
  virtual TextNodeSelection getWordSelectionAt(const TextNodePosition& position) const = 0;
  // The text between the nearest line feeds around the position.
  virtual TextNodeSelection getContiguousTextSelectionAt(const TextNodePosition& position) const = 0;
  virtual TextNodePosition getPositionAtStartOfLine(const TextNodePosition& position) const = 0;
  virtual TextNodePosition getPositionAtEndOfLine(const TextNodePosition& position) const = 0;
  // Placeholders included.
  virtual QString getAllText() const = 0;
};

class DocumentLayout {
 public:
  virtual ~DocumentLayout() = default;

  // None, with an info line, when no component is registered for the id or
  // the registered view is not a document component.
  DocumentComponent* getComponentByNodeId(const QString& nodeId) const;

  // The geometry of the drawn document, in layout coordinates. A layout
  // that draws nothing answers none to all of them.
  virtual std::optional<DocumentPosition> getDocumentPositionNearestToOffset(const QPointF& layoutOffset) const {
    (void)layoutOffset;
    return std::nullopt;
  }
  virtual std::optional<QRectF> getRectForPosition(const DocumentPosition& position) const {
    (void)position;
    return std::nullopt;
  }
  virtual std::optional<QRectF> getEdgeForPosition(const DocumentPosition& position) const {
    (void)position;
    return std::nullopt;
  }
  virtual std::optional<QRectF> getRectForSelection(const DocumentPosition& base, const DocumentPosition& extent) const {
    (void)base;
    (void)extent;
    return std::nullopt;
  }
  virtual std::optional<DocumentSelection> getDocumentSelectionInRegion(const QPointF& baseOffset,
                                                                        const QPointF& extentOffset) const {
    (void)baseOffset;
    (void)extentOffset;
    return std::nullopt;
  }
  virtual std::optional<DocumentPosition> findLastSelectablePosition() const { return std::nullopt; }
  // Between layout and global (screen) coordinates.
  virtual QPointF getDocumentOffsetFromAncestorOffset(const QPointF& globalOffset) const { return globalOffset; }
  virtual QPointF getAncestorOffsetFromDocumentOffset(const QPointF& layoutOffset) const { return layoutOffset; }
  virtual QPointF getGlobalOffsetFromDocumentOffset(const QPointF& layoutOffset) const {
    return getAncestorOffsetFromDocumentOffset(layoutOffset);
  }
  // A number that changes whenever any answer above may change (a layout,
  // a width, a new document); none when the layout keeps no such count.
  virtual std::optional<quint64> geometryStamp() const { return std::nullopt; }

 protected:
  struct Registered {
    bool found = false;
    DocumentComponent* component = nullptr;  // none when the view is something else
    QString description;                     // of that other view
  };
  virtual Registered registeredComponent(const QString& nodeId) const = 0;
};

// The editable a view registers under "layout" while it exists.
class DocumentLayoutEditable : public Editable {
 public:
  explicit DocumentLayoutEditable(std::function<DocumentLayout*()> documentLayoutResolver)
      : resolver_(std::move(documentLayoutResolver)) {}
  DocumentLayout* documentLayout() const { return resolver_ ? resolver_() : nullptr; }
  QString editableTypeName() const override { return QStringLiteral("DocumentLayoutEditable"); }

 private:
  std::function<DocumentLayout*()> resolver_;
};

}  // namespace tellwick::editor
