#pragma once

// A page's built-in template shown beneath its own elements, as locked
// elements with ids "tmpl::<templateId>::<index>".

#include <QString>
#include <optional>
#include <vector>

#include "features/page_layout/domain/entities/layout_element.h"
#include "features/page_layout/domain/entities/layout_page.h"
#include "features/page_layout/domain/entities/layout_template.h"

namespace tellwick::page_layout {

class TemplateResolver {
 public:
  // The definitions of the built-in template with that id; none for no id or another id.
  static std::optional<std::vector<TemplateElementDef>> resolveBuiltInTemplateElements(
      const std::optional<QString>& templateId);

  // The template's elements (z shifted 1000 down, locked), skipping those a
  // stored element overrides, then the stored elements as given. Without a
  // template id or definitions, the stored elements alone.
  static std::vector<LayoutElement> resolveElements(const LayoutPage& page, const std::vector<LayoutElement>& stored,
                                                    const std::vector<TemplateElementDef>& definitions);
  static std::vector<LayoutElement> resolveElements(const LayoutPage& page, const std::vector<LayoutElement>& stored,
                                                    const std::vector<TemplateElementDef>& definitions,
                                                    const DateTime& now);

  static QString templateElementId(const QString& templateId, std::size_t index);
};

}  // namespace tellwick::page_layout
