#pragma once

// A saved document body that new documents can start from. Templates are not
// tied to a project: every project of the writer sees them.

#include <optional>
#include <string>

#include "platform/time/date_time.h"

namespace tellwick::templates {

struct TemplateEntity {
  std::string id;
  std::string name;  // trimmed as entered
  std::optional<std::string> description;
  std::string content;  // the document body, entity references stripped
  std::string blockType;  // a document type's stored name, "chapter", "scene" …
  DateTime createdAt;
  DateTime updatedAt;  // the same instant: nothing changes a template afterwards

  // A new id and both times set to `now`.
  static TemplateEntity create(std::string id, std::string name, std::optional<std::string> description,
                               std::string content, std::string blockType, DateTime now);

  friend bool operator==(const TemplateEntity&, const TemplateEntity&) = default;
};

// What the template picker answers: "Blank Document" has neither; a
// template gives its content and name.
struct TemplatePickerResult {
  std::optional<std::string> content;
  std::optional<std::string> name;
  // The stored name of the document type the template is for ("scene").
  std::optional<std::string> blockType;
  friend bool operator==(const TemplatePickerResult&, const TemplatePickerResult&) = default;
};

}  // namespace tellwick::templates
