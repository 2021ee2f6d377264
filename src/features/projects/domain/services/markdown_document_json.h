#pragma once

// Starter content as stored document JSON: {"version": 1, "nodes": [...]},
// one node per Markdown block (headings "header1".."header6", "blockquote",
// "paragraph", list items, "table", "hr"), inline bold, italics,
// strikethrough and links as spans with inclusive ends counted in UTF-16
// units. Covers the Markdown the built-in templates and beats are written
// in; the editor's own reader takes over for imported Markdown.

#include <string>
#include <string_view>

namespace tellwick::projects {

// True for a non-empty text that decodes as a JSON object holding both
// "version" and "nodes".
bool isDocumentJson(std::string_view text);

// Never fails; blank input gives an empty node list. Every node gets a new id.
std::string documentJsonFromMarkdown(std::string_view markdown);

}  // namespace tellwick::projects
