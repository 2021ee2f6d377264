#pragma once

// A module chapter's fenced tabletop blocks (":::read-aloud", ":::gm-note",
// ":::encounter{…}", ":::affiliation{…}") as the editor's own tabletop
// blocks: a read-aloud box, a GM note card, a marked encounter paragraph and
// an affiliation card, so the writer never meets the fence as raw text.

#include <QString>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/json.h"

namespace tellwick::editor {

// The document JSON with every fenced div of those four classes replaced by
// its block; other nodes, and text that is no document JSON, stay as they are.
std::string liftTabletopFences(std::string_view documentJson);

// Every entity marker in a plain text as its label (its id when it has none).
QString entityRefsAsLabels(const QString& text);

// The block for one "quarto_fenced_div" node; none for another class.
std::optional<Json> tabletopBlockOfFence(const Json& fencedDiv);

}  // namespace tellwick::editor
