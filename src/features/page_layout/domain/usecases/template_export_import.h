#pragma once

// The portable file of a saved page template: positions as fractions of the
// page. Written only; nothing reads such a file back.

#include <QString>

#include "features/page_layout/domain/entities/layout_template.h"

namespace tellwick::page_layout {

inline constexpr const char* kTemplateFileSuffix = ".tellwick-layout-template.json";

class TemplateExportImport {
 public:
  // Two-space indented JSON; a template whose stored elements cannot be read
  // is written with an empty element list.
  static QString exportTemplate(const LayoutTemplate& layoutTemplate);
};

}  // namespace tellwick::page_layout
