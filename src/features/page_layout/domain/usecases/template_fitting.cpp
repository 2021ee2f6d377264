/*
 * Carries template definitions from one page size to another by scaling a copy of the list,
 * horizontally and vertically by separate factors.
 */
#include "features/page_layout/domain/usecases/template_fitting.h"

#include <cmath>

namespace tellwick::page_layout {

namespace {

bool usable(double v) { return std::isfinite(v) && v > 0; }

}  // namespace

std::vector<TemplateElementDef> fitTemplateElements(const std::vector<TemplateElementDef>& definitions,
                                                    double fromWidth, double fromHeight, double toWidth,
                                                    double toHeight) {
  if (!usable(fromWidth) || !usable(fromHeight) || !usable(toWidth) || !usable(toHeight)) return definitions;
  // From 600 by 800 to 300 by 800, sx is 0.5 and sy 1: x 100 becomes 50, y stays.
  const double sx = toWidth / fromWidth;
  const double sy = toHeight / fromHeight;
  std::vector<TemplateElementDef> out = definitions;
  for (TemplateElementDef& def : out) {
    def.x *= sx;
    def.width *= sx;
    def.y *= sy;
    def.height *= sy;
  }
  return out;
}

}  // namespace tellwick::page_layout
