/*
 * Writes the system prompt by appending pieces to one string in a fixed order: role, author's
 * instructions, open document, switched-on context summaries, closing line and, with tools
 * enabled, the tool rules. build only reads the state and keeps nothing between calls. Blocks end
 * in a newline and sections start with one, which leaves a blank line before each heading.
 */
#include "features/ai/bloc/ai_system_prompt_builder.h"

#include <algorithm>
#include <string_view>

#include "features/ai/bloc/ai_chat_state.h"
#include "features/ai/domain/models/ai_text_cut.h"

namespace tellwick::ai {

namespace {

constexpr std::string_view kRoleLine =
    "Your role is to help the author improve their own writing \u2014 focus on feedback, consistency analysis, "
    "plot-hole detection, brainstorming, and structural suggestions rather than generating prose or book content. "
    "When the author asks you to write, offer short examples or suggestions they can adapt in their own voice.\n";

constexpr std::string_view kClosingLine =
    "Be helpful, creative, and concise. Offer specific suggestions relevant to the story and writing style.\n";

// The tool names are plain text here, so the compiler will not notice if one stops matching a tool
// the model is offered. The text ends inside a bullet list, which build continues with the ID
// lines.
constexpr std::string_view kToolGuidance =
    "\n"
    "## Available Actions\n"
    "- Only call tools when the user's request specifically requires reading or modifying project data. For general "
    "writing advice, brainstorming, critique, or feedback, respond with text only \u2014 do not call tools.\n"
    "- Prefer reading over writing. If the user asks about content, read the document first \u2014 do not guess from "
    "context.\n"
    "You have tools to read and modify this project. The user will review and approve each action before it "
    "executes.\n"
    "- When the user asks you to read, review, create, or modify anything in the project, you MUST use the provided "
    "tools. Do not just describe what you would do \u2014 actually call the tools.\n"
    "- To see the project structure, call `list_documents`. To read a document, call `read_document_content`. To "
    "create something, call `create_document`, `create_character`, or `create_location`.\n"
    "- Describe what you plan to do before calling tools.\n"
    "- For large changes, break them into batches.\n";

constexpr std::string_view kReviewGuidance =
    "\n"
    "## Document Review Guidelines\n"
    "\n"
    "When asked to review documents for issues (formatting, consistency, continuity, style, etc.):\n"
    "\n"
    "1. Use `list_documents` to understand the project structure\n"
    "2. Use `read_document_content` or `read_multiple_documents` to read the documents to review\n"
    "3. For each issue found:\n"
    "   - Use `add_comment` to create a comment on the document explaining the issue and suggesting a fix. Use "
    "`anchorText` to attach the comment to the relevant passage when possible.\n"
    "   - If the user asked for bookmarks, use `add_bookmark` to cross-link documents with related issues.\n"
    "4. Summarize all findings in your response text.\n"
    "\n"
    "When asked to fix issues (not just review):\n"
    "1. First read the documents to understand current state\n"
    "2. Use `update_document_content` to apply fixes\n"
    "3. Create comments for issues you chose not to fix automatically, explaining why manual review is needed.\n";

// For "## Characters" and "Ann" this appends a blank line, the heading, "Ann" and a final newline.
void section(std::string& prompt, std::string_view heading, std::string_view text) {
  prompt += '\n';
  prompt += heading;
  prompt += '\n';
  prompt += text;
  prompt += '\n';
}

// Within the limit; only a text with more bytes than the limit can have more units.
std::string documentWithinLimit(const std::string& text) {
  // UTF-8 spends at least one byte on each UTF-16 unit, so a text of 8000 bytes or fewer fits
  // without counting its units.
  if (text.size() <= kPromptDocumentLimit) return text;
  // 5000 letters "é" take 10000 bytes but only 5000 units, so they pass whole here; 9000 ASCII
  // letters go on to be cut to 8000.
  if (utf16Length(text) <= kPromptDocumentLimit) return text;
  return leftCodeUnits(QString::fromStdString(text), static_cast<qsizetype>(kPromptDocumentLimit)).toStdString();
}

}  // namespace

std::string AiSystemPromptBuilder::build(const AiChatState& state) const {
  std::string prompt;
  // Only a size hint that spares the string from regrowing. 8000 units need at most 24000 bytes of
  // UTF-8, so the cap of 4 * 8000 covers the cut document.
  prompt.reserve(1024 + state.customInstructions.size() + std::min(state.documentText.size(), 4 * kPromptDocumentLimit) +
                 state.characterContext.size() + state.locationContext.size() + state.plotContext.size() +
                 state.previousChaptersContext.size() + kToolGuidance.size() + kReviewGuidance.size());
  prompt += "You are a creative writing assistant for the project \"";
  prompt += state.projectTitle;
  prompt += "\".\n";
  prompt += kRoleLine;
  if (!state.customInstructions.empty()) section(prompt, "## Author Instructions", state.customInstructions);
  if (!state.documentText.empty()) section(prompt, "## Current Document", documentWithinLimit(state.documentText));
  // The order of the rows is their order in the prompt. They refer to the state's own strings, so
  // no summary is copied before it is appended.
  const struct {
    const char* key;
    std::string_view heading;
    const std::string& text;
  } contexts[] = {
      {"characters", "## Characters", state.characterContext},
      {"locations", "## Locations", state.locationContext},
      {"plotBeats", "## Plot Beats", state.plotContext},
      {"previousChapters", "## Previous Chapters", state.previousChaptersContext},
  };
  for (const auto& context : contexts) {
    // An empty summary is skipped together with its heading, even when its toggle is on.
    if (context.text.empty() || !contextToggleOn(state.contextToggles, context.key)) continue;
    section(prompt, context.heading, context.text);
  }
  prompt += '\n';
  prompt += kClosingLine;
  if (state.toolUseEnabled) {
    prompt += kToolGuidance;
    // The ID lines carry on the bullet list of the tool rules, so they must come before the review
    // guidance, which opens a new heading.
    if (state.currentDocumentId) prompt += "- The current document ID is: " + *state.currentDocumentId + "\n";
    if (state.projectId) prompt += "- The current project ID is: " + *state.projectId + "\n";
    prompt += kReviewGuidance;
  }
  return prompt;
}

}  // namespace tellwick::ai
