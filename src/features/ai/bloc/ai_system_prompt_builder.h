#pragma once

// The system prompt of every chat request, written from the chat's state at
// the moment of sending: the project, the author's instructions, the open
// document (at most 8000 characters), the context summaries that are
// switched on and, in agent mode, the rules for using tools. The text is
// fixed word for word; each piece is one line ending in "\n".

#include <string>

namespace tellwick::ai {

struct AiChatState;

inline constexpr std::size_t kPromptDocumentLimit = 8000;  // UTF-16 units

class AiSystemPromptBuilder {
 public:
  std::string build(const AiChatState& state) const;
};

}  // namespace tellwick::ai
