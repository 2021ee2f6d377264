/*
 * Writes a page template as JSON text, with positions and sizes relative to the page so that they
 * do not depend on its measure.
 */
#include "features/page_layout/domain/usecases/template_export_import.h"

#include "features/page_layout/domain/usecases/built_in_templates.h"
#include "platform/json/json.h"

namespace tellwick::page_layout {

namespace {

// A page side of 0 or less gives 0.0, which avoids a division by zero.
double fraction(double value, double of) { return of > 0 ? value / of : 0.0; }

}  // namespace

QString TemplateExportImport::exportTemplate(const LayoutTemplate& layoutTemplate) {
  const double width = layoutTemplate.pageWidthPt.value_or(kBuiltInTemplatePageWidth);
  const double height = layoutTemplate.pageHeightPt.value_or(kBuiltInTemplatePageHeight);
  Json elements = Json::array();
  for (const TemplateElementDef& def : layoutTemplate.elementDefinitions()) {
    Json item = Json::object();
    item["type"] = layoutElementTypeName(def.type).toStdString();
    // Despite the key names the values are fractions: x = 108 on a width of 432 is written as
    // 0.25, not 25.
    item["xPercent"] = fraction(def.x, width);
    item["yPercent"] = fraction(def.y, height);
    item["widthPercent"] = fraction(def.width, width);
    item["heightPercent"] = fraction(def.height, height);
    // Style and content go in as strings holding JSON, not as nested objects, and their keys are
    // left out when absent.
    if (def.styleJson) item["styleJson"] = def.styleJson->toStdString();
    if (def.contentJson) item["contentJson"] = def.contentJson->toStdString();
    item["zIndex"] = def.zIndex;
    elements.push_back(std::move(item));
  }
  Json file = Json::object();
  file["version"] = 1;
  file["name"] = layoutTemplate.name.toStdString();
  file["description"] = layoutTemplate.description.toStdString();
  file["pageWidth"] = width;
  file["pageHeight"] = height;
  file["elements"] = std::move(elements);
  return dumpJsonString(file, 2);
}

}  // namespace tellwick::page_layout
