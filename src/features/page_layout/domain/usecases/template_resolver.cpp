/*
 * Builds the list of elements a page shows out of its template's definitions and its own stored
 * elements. The definitions come from a lookup by the page's template id; each becomes a locked
 * element unless a stored one names the same derived id. Nothing is written back, so the template
 * elements are made afresh on every call.
 */
#include "features/page_layout/domain/usecases/template_resolver.h"

#include <QSet>

#include "features/page_layout/domain/usecases/built_in_templates.h"

namespace tellwick::page_layout {

std::optional<std::vector<TemplateElementDef>> TemplateResolver::resolveBuiltInTemplateElements(
    const std::optional<QString>& templateId) {
  if (!templateId) return std::nullopt;
  auto found = getBuiltInTemplate(*templateId);
  if (!found) return std::nullopt;
  return std::move(found->elements);
}

QString TemplateResolver::templateElementId(const QString& templateId, std::size_t index) {
  return QStringLiteral("tmpl::") + templateId + QStringLiteral("::") + QString::number(index);
}

std::vector<LayoutElement> TemplateResolver::resolveElements(const LayoutPage& page,
                                                             const std::vector<LayoutElement>& stored,
                                                             const std::vector<TemplateElementDef>& definitions) {
  return resolveElements(page, stored, definitions, DateTime::now());
}

std::vector<LayoutElement> TemplateResolver::resolveElements(const LayoutPage& page,
                                                             const std::vector<LayoutElement>& stored,
                                                             const std::vector<TemplateElementDef>& definitions,
                                                             const DateTime& now) {
  if (!page.templateId || definitions.empty()) return stored;
  QSet<QString> overridden;
  for (const LayoutElement& e : stored) {
    if (e.templateElementId) overridden.insert(*e.templateElementId);
  }
  std::vector<LayoutElement> out;
  out.reserve(definitions.size() + stored.size());
  for (std::size_t i = 0; i < definitions.size(); ++i) {
    // The index counts skipped definitions too, so overriding index 0 leaves index 1 with its id.
    // The same template and order give the same ids on each rebuild.
    const QString id = templateElementId(*page.templateId, i);
    if (overridden.contains(id)) continue;
    const TemplateElementDef& def = definitions[i];
    LayoutElement e;
    e.id = id;
    e.templateElementId = id;
    e.pageId = page.id;
    e.projectId = page.projectId;
    e.type = def.type;
    e.x = def.x;
    e.y = def.y;
    e.width = def.width;
    e.height = def.height;
    e.styleJson = def.styleJson;
    e.contentJson = def.contentJson;
    e.rotation = 0;
    // A definition at z 1 lands at -999, beneath stored elements with ordinary z values.
    e.zIndex = def.zIndex - 1000;
    e.locked = true;
    e.visible = true;
    e.opacity = 1;
    e.isTemplateElement = true;
    e.createdAt = e.updatedAt = now;
    out.push_back(std::move(e));
  }
  out.insert(out.end(), stored.begin(), stored.end());
  return out;
}

}  // namespace tellwick::page_layout
