#pragma once

// Page templates: the element definitions both kinds share, and a template
// the writer saved in a project.

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "features/page_layout/domain/entities/layout_element_type.h"
#include "platform/json/json_fwd.h"
#include "platform/result/result.h"
#include "platform/time/date_time.h"

namespace tellwick::page_layout {

struct TemplateElementDef {
  LayoutElementType type = LayoutElementType::textFrame;
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  std::optional<QString> styleJson;
  std::optional<QString> contentJson;
  std::int64_t zIndex = 0;

  friend bool operator==(const TemplateElementDef&, const TemplateElementDef&) = default;

  // "type", "x", "y", "width", "height", then "styleJson" and "contentJson"
  // when set, then "zIndex".
  Json toJson() const;
  // "type" a text (unknown names read as textFrame); the four numbers
  // required and finite, sizes not negative; the two texts optional;
  // "zIndex" optional (0). Anything else fails with the reason.
  static Result<TemplateElementDef, QString> fromJson(const Json& json);
};

// A stored list of definitions: the whole list, or the reason it cannot be
// read (not JSON, nested too deep, not a list, or any item that fails).
Result<std::vector<TemplateElementDef>, QString> readTemplateElements(const QString& elementsJson);
QString writeTemplateElements(const std::vector<TemplateElementDef>& elements);

struct LayoutTemplate {
  QString id;
  QString projectId;
  QString name;
  QString description;
  bool isBuiltIn = false;
  std::optional<double> pageWidthPt;  // the page it was saved from
  std::optional<double> pageHeightPt;
  QString elementsJson = QStringLiteral("[]");
  DateTime createdAt;
  DateTime updatedAt;

  friend bool operator==(const LayoutTemplate&, const LayoutTemplate&) = default;

  Json toJson() const;
  // The stored definitions; an unreadable list is empty and logged with the
  // template's id (the stored text is left as it is).
  std::vector<TemplateElementDef> elementDefinitions() const;
};

}  // namespace tellwick::page_layout
