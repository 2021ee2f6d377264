#pragma once

// One binder row for the system prompt's list of the project's documents.

#include <string>

namespace tellwick::ai {

struct AiBinderDocument {
  std::string id;
  std::string title;
  std::string type;  // the row's document type text
  friend bool operator==(const AiBinderDocument&, const AiBinderDocument&) = default;
};

}  // namespace tellwick::ai
