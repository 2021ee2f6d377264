#pragma once

// The compendium entries a document's stored content links: every text under
// a "linkedCompendiumId" key, at any depth. Plain functions over the stored
// text, no database.

#include <set>
#include <string>
#include <string_view>

namespace tellwick::ttrpg {

// From the decoded JSON (the stored-content reader's decoding); none for
// content that is no JSON.
std::set<std::string> decodedLinkedEntryIds(std::string_view content);

// The same read from the text without decoding it, unless it holds \u escapes
// (which may spell the key); it may hold more (the same text inside a longer
// key or inside a text), never less.
std::set<std::string> linkedEntryIdsInText(std::string_view content);

}  // namespace tellwick::ttrpg
