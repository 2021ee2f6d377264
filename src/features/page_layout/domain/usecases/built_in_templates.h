#pragma once

// The eight page templates that come with the application, laid out on a
// US Letter page (612 × 792 points, 54-point margins).

#include <QString>
#include <optional>
#include <vector>

#include "features/page_layout/domain/entities/layout_template.h"

namespace tellwick::page_layout {

inline constexpr double kBuiltInTemplatePageWidth = 612;
inline constexpr double kBuiltInTemplatePageHeight = 792;

struct BuiltInTemplate {
  QString id;
  QString name;
  QString description;
  QString iconName;
  std::vector<TemplateElementDef> elements;

  friend bool operator==(const BuiltInTemplate&, const BuiltInTemplate&) = default;
};

// In the order the picker shows them.
const std::vector<BuiltInTemplate>& builtInTemplates();
// The template with exactly that id, or none.
std::optional<BuiltInTemplate> getBuiltInTemplate(const QString& id);

}  // namespace tellwick::page_layout
