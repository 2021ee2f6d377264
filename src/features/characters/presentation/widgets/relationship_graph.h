#pragma once

// The relationship map's drawing area: every character a round node on a
// circle, every relationship a line in its type's colour with its label at
// the middle and, one-way, an arrowhead at the target's rim. One canvas paints
// lines, labels and nodes and hit-tests the pointer itself: a drag on a node
// moves it, a drag on empty space pans, a pinch or Ctrl with the wheel zooms
// about the pointer (0.5 to 2.0), a tap on a node is reported. Positions live
// in memory only: a change of the number of characters lays them all out
// afresh. Shadows come from one cached image per scale and label layouts are
// kept per text and scale, so a drag frame costs the lines and nodes only.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QStaticText>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/characters/domain/entities/character_entity.h"
#include "features/characters/domain/entities/relationship_entity.h"

class QPainter;

namespace tellwick::characters {

class AvatarImages;

// Family purple, friend green, enemy red, ... custom amber.
QColor relationshipTypeColor(RelationshipType type);

using NodePositions = std::unordered_map<std::string, QPointF>;

// Gives every character without a position one on the circle of `size`:
// radius 0.75 of the smaller half, the first straight above the centre, the
// others clockwise, evenly spaced by list place.
void layoutOnCircle(const std::vector<CharacterEntity>& characters, const QSizeF& size, NodePositions& positions);

class RelationshipGraph : public QWidget {
  Q_OBJECT

 public:
  static constexpr double kMinScale = 0.5;
  static constexpr double kMaxScale = 2.0;
  // A node's circle across, and its box's height with the name, at scale 1.
  static constexpr double kNodeDiameter = 80;
  static constexpr double kNodeHeight = 98;

  RelationshipGraph(const ThemeData& theme, std::shared_ptr<AvatarImages> avatars, QWidget* parent = nullptr);
  ~RelationshipGraph() override;

  // A different count forgets every position; otherwise only the characters
  // that are new get one at the next layout.
  void setCharacters(std::vector<CharacterEntity> characters);
  void setRelationships(std::vector<RelationshipEntity> relationships);
  // Empty: every type is drawn.
  void setTypeFilter(std::set<RelationshipType> types);

  const std::vector<CharacterEntity>& characters() const { return characters_; }
  // The relationships that pass the type filter, in the given order.
  std::vector<const RelationshipEntity*> filteredRelationships() const;
  double scale() const { return scale_; }
  QPointF offset() const { return offset_; }
  // Scale held within its range.
  void setView(double scale, QPointF offset);
  const NodePositions& positions() const { return positions_; }
  std::optional<QPointF> position(const std::string& characterId) const;
  // Where the node's centre is shown in the widget.
  std::optional<QPointF> screenPoint(const std::string& characterId) const;
  // Where a relationship's line runs, in widget pixels. A line whose label the
  // two nodes would cover (neighbours on the circle) bows outward, away from
  // the middle of the map, and is drawn above the nodes with its label clear
  // of both. A straight line's label slides along its line off the other
  // lines and labels where it would sit on a crossing.
  struct LineRoute {
    QPointF start;
    QPointF end;
    std::optional<QPointF> control;  // set: a curve round the nodes
    QRectF label;
  };
  std::optional<LineRoute> lineRoute(const RelationshipEntity& relationship) const;
  // The character whose node box holds the point, the topmost first.
  const CharacterEntity* nodeAt(QPointF point) const;
  const std::string& draggedId() const { return draggedId_; }

  // Paints the frame the widget shows; also what a test or benchmark renders.
  // While a node is dragged, everything that does not move with it comes
  // from one picture made when the drag began; during a burst of zoom steps
  // the last full frame is shown scaled, and the full frame follows once the
  // steps pause.
  void render(QPainter& painter);
  bool isZooming() const { return zooming_; }

 signals:
  void characterTapped(const QString& characterId);
  // A drag of a positioned node has ended.
  void nodeMoved(const QString& characterId);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  struct LabelLayout {
    QStaticText text;
    QSizeF size;
  };
  void ensureLayout();
  void contentChanged();
  void zoomAbout(QPointF focal, double newScale);
  const LabelLayout& labelLayout(const QString& text, double pixelSize, int weight, double maxWidth);
  const QImage& shadowImage();
  void paintScene(QPainter& painter, const std::string& only, bool without);
  void paintLine(QPainter& painter, const RelationshipEntity& r, const LineRoute& route);
  LineRoute routeBetween(QPointF source, QPointF target, QSizeF labelSize, QPointF middle) const;
  // Every shown relationship's route, its label placed off the other lines.
  // On a map too crowded to place labels, only the routes `keep` asks for
  // are worked out (a drag frame's own lines).
  std::vector<std::pair<const RelationshipEntity*, LineRoute>> routes(
      const std::function<bool(const RelationshipEntity&)>& keep = {}) const;
  QSizeF labelSize(const QString& text) const;
  QPointF nodesMiddle() const;
  void paintNode(QPainter& painter, const CharacterEntity& character, QPointF centre);

  ThemeData theme_;
  std::shared_ptr<AvatarImages> avatars_;
  std::vector<CharacterEntity> characters_;
  std::vector<RelationshipEntity> relationships_;
  std::set<RelationshipType> typeFilter_;
  NodePositions positions_;
  std::optional<QSizeF> lastSize_;
  double scale_ = 1.0;
  QPointF offset_;

  // Pointer state: a node dragged (grabbed at an offset from its centre) or the area panned.
  std::string draggedId_;
  QPointF grabOffset_;
  QPointF pressPoint_;
  QPointF lastPanPoint_;
  bool panning_ = false;
  bool moved_ = false;
  // A pinch multiplies the scale it started from.
  double gestureStartScale_ = 1.0;
  double gestureFactor_ = 1.0;

  // The last full frame, and the still part of a drag.
  QImage frame_;
  double frameScale_ = 1.0;
  QPointF frameOffset_;
  QImage dragLayer_;
  std::string dragLayerFor_;
  bool zooming_ = false;
  QTimer zoomSettle_;

  QHash<QString, LabelLayout> labels_;
  QImage shadow_;
  double shadowScale_ = 0;
};

}  // namespace tellwick::characters
