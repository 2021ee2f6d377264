#pragma once

// A project's named style as the writers read it: a paragraph or character
// style with its formatting map ("fontFamily", "fontSize", "color",
// "lineHeight", "alignment", "indent", "bold", "italic", "underline").
// Least form; its storage and editing come with the named-styles work.

#include <QString>

#include <nlohmann/json.hpp>

#include "platform/json/json_fwd.h"

namespace tellwick {

enum class StyleType { paragraph, character };

struct StyleDefinition {
  QString id;
  QString projectId;
  QString name;
  StyleType type = StyleType::paragraph;
  Json formatting = Json::object();
};

}  // namespace tellwick
