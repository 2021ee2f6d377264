/*
 * Works out a toolbar's top-left corner from its size and two anchors, first choosing the side by
 * height and then clamping x alone. The result depends only on the fields and arguments; its steps
 * are logged when the logger lets FINER through.
 */
#include "brava_editor/infrastructure/toolbar_position_delegate.h"

#include "platform/log/logger.h"

#include <algorithm>

namespace tellwick::editor {

namespace {

const Logger& textFieldLog() {
  static const Logger& log = Logger::get(QStringLiteral("textfield"));
  return log;
}

QString pointText(const QPointF& p) { return QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y()); }
QString sizeText(const QSizeF& s) { return QStringLiteral("%1 x %2").arg(s.width()).arg(s.height()); }

}  // namespace

QPointF ToolbarPositionDelegate::getPositionForChild(const QSizeF& available, const QSizeF& child) const {
  const double idealY = textFieldGlobalOffset.y() + desiredTopAnchor.y();
  // For a toolbar 48 px high the anchor must lie below y 72: at 100 it fits and its top comes to
  // 52, at 60 it goes below the selection.
  const bool fitsAbove = idealY > child.height() + 24;
  // The height added here is taken off again in the next step, so below the selection the
  // toolbar's top lands on the bottom anchor itself.
  const QPointF anchor = fitsAbove ? desiredTopAnchor : desiredBottomAnchor + QPointF(0, child.height());
  const QPointF topLeft = anchor - QPointF(child.width() / 2, child.height()) + textFieldGlobalOffset;
  // Raised to 0 first, then lowered: a toolbar wider than the space ends at its right edge.
  const double x = std::min(std::max(topLeft.x(), 0.0), available.width() - child.width());
  const QPointF result(x, topLeft.y());
  const Logger& log = textFieldLog();
  if (log.isLoggable(Level::FINER)) {
    log.finer(QStringLiteral("ToolbarPositionDelegate:"));
    log.finer(QStringLiteral(" - available space: ") + sizeText(available));
    log.finer(QStringLiteral(" - child size: ") + sizeText(child));
    log.finer(QStringLiteral(" - text field offset: ") + pointText(textFieldGlobalOffset));
    log.finer(QStringLiteral(" - ideal y-position: %1").arg(idealY));
    log.finer(QStringLiteral(" - fits above text field: %1").arg(fitsAbove ? QStringLiteral("true") : QStringLiteral("false")));
    log.finer(QStringLiteral(" - desired anchor: ") + pointText(anchor));
    log.finer(QStringLiteral(" - desired top left: ") + pointText(topLeft));
    log.finer(QStringLiteral(" - actual offset: ") + pointText(result));
  }
  return result;
}

}  // namespace tellwick::editor
