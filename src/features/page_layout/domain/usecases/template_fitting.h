#pragma once

// Template definitions carried from the page size they were laid out on to
// another page size: positions and sizes scale with the page, so a frame
// inside the template's page stays inside the target page.

#include <vector>

#include "features/page_layout/domain/entities/layout_template.h"

namespace tellwick::page_layout {

// Unchanged when either size is not above 0 (nothing sensible to scale by).
std::vector<TemplateElementDef> fitTemplateElements(const std::vector<TemplateElementDef>& definitions,
                                                    double fromWidth, double fromHeight, double toWidth,
                                                    double toHeight);

}  // namespace tellwick::page_layout
