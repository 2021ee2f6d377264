#pragma once

// What the plot grid paints: the sizes by window width, one cell (a scene on
// a plotline), one column header and one scene title. None of them is a
// widget: the grid's painted views lay them out and draw only those in view.

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

#include "core/utils/responsive.h"

class QPainter;
class QRectF;

namespace tellwick {
struct ThemeData;
}

namespace tellwick::plotting {

struct PlotGridMetrics {
  int headerHeight = 48;
  int cellHeight = 80;  // also a scene title's height
  int cellWidth = 150;  // also a header's width
  int titleWidth = 200;
  static constexpr int handleWidth = 40;

  // Mobile windows get the small grid; every other width the large one.
  static PlotGridMetrics forBreakpoint(Breakpoint breakpoint);
  friend bool operator==(const PlotGridMetrics&, const PlotGridMetrics&) = default;
};

// The theme's colours and fonts the painters use, resolved once per theme.
struct PlotGridLook {
  QColor surface;
  QColor onSurface;
  QColor divider;
  QColor primary;
  QFont synopsis;     // small body
  QFont headerName;   // large label, weight 600
  QFont corner;       // small label
  QFont rowNumber;    // small label
  QFont sceneTitle;   // medium body, weight 500

  static PlotGridLook of(const ThemeData& theme);
  QColor dimmed() const;  // on-surface at alpha 128
};

struct PlotGridCell {
  QColor color;  // the plotline's
  double width = 0;
  double height = 0;
  QString synopsis;
  std::optional<QString> notes;
  bool keyMoment = false;

  // Notes and the key moment alone leave a cell empty.
  bool filled() const { return !synopsis.isEmpty(); }
  // At `x`, `y`; `hover` from 0 to 1 is the animated hover tint.
  void paint(QPainter& painter, double x, double y, const PlotGridLook& look, double hover) const;
};

struct PlotGridHeader {
  QString name;
  QColor color;
  double width = 0;
  double height = 0;

  void paint(QPainter& painter, double x, double y, const PlotGridLook& look, double hover) const;
};

// The mark of a document type in the scene-title column: a page for a
// chapter, a film strip for a scene, a flag for a beat.
QString sceneTypeIcon(const QString& documentType);

// Divider-coloured lines along the right and bottom edges of `rect`.
void paintCellBorders(QPainter& painter, const QRectF& rect, const QColor& divider);

}  // namespace tellwick::plotting
