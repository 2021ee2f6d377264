/*
 * Builds a template by moving the given strings into it and using the single `now` for both times,
 * so a new template has equal createdAt and updatedAt.
 */
#include "features/templates/domain/template_entity.h"

#include <utility>

namespace tellwick::templates {

TemplateEntity TemplateEntity::create(std::string id, std::string name, std::optional<std::string> description,
                                      std::string content, std::string blockType, DateTime now) {
  // Designated initialisers must follow the order in which the struct declares its fields.
  return TemplateEntity{.id = std::move(id),
                        .name = std::move(name),
                        .description = std::move(description),
                        .content = std::move(content),
                        .blockType = std::move(blockType),
                        .createdAt = now,
                        .updatedAt = now};
}

}  // namespace tellwick::templates
