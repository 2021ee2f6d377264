#pragma once

// The catalogue of the assistant's tools, sent whole with every request that
// lets the model use tools. The definitions are data (a JSON resource
// compiled into the application), read and checked once at first use.

#include <string>
#include <string_view>
#include <vector>

#include "features/ai/domain/tools/ai_binder_document.h"
#include "features/ai/domain/tools/ai_tool_definition.h"
#include "platform/result/result.h"

namespace tellwick::ai {

class AiToolRegistry {
 public:
  // A new list of the shared definitions, in catalogue order.
  std::vector<AiToolDefinition> allTools() const;
  // The risk of the tool named exactly `name` (case-sensitive); safe for any
  // name outside the catalogue.
  AiToolRisk riskForTool(std::string_view name) const;

  // One line per document, "- <id> | <type> | "<title>"", as long as the
  // text stays within 3000 characters (UTF-16 units); then, when some did
  // not fit, "... and <n> more documents". Titles are written as stored.
  static std::string formatBinderContext(const std::vector<AiBinderDocument>& documents);
};

inline constexpr std::size_t kBinderContextBudget = 3000;

// Reads a catalogue text and checks it: a list of kAiToolCount definitions
// with unique names, known risks and "required" names that all stand under
// "properties". The error names the first fault.
[[nodiscard]] Result<std::vector<AiToolDefinition>, std::string> parseAiToolCatalogue(std::string_view text);

inline constexpr std::size_t kAiToolCount = 62;

// The compiled-in catalogue, read on first use. A broken resource is a
// programmer error: it asserts, and a release build offers no tools.
const std::vector<AiToolDefinition>& aiToolCatalogue();

}  // namespace tellwick::ai
