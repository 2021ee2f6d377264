#pragma once

// The readable slug tabletop references and exported modules name entities by.

#include <string>
#include <string_view>

namespace tellwick::ttrpg {

// Lower-cased (full Unicode); only a-z, 0-9, white space (as ECMAScript
// knows it) and "-" kept; runs of white space
// become "-", runs of "-" one "-", and no "-" at either end.
std::string ymraSlugify(std::string_view text);

// An entity's id in an exported module: the type prefix ("npc", "creature",
// "org", "loc"), "_" and the name's slug with every "-" made "_".
std::string ymraEntityId(std::string_view prefix, std::string_view name);

}  // namespace tellwick::ttrpg
