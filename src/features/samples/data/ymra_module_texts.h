/*
 * Fixed narration, speech, treasure and advice strings, kept as inline constants so that all
 * sources including the header share one definition, and a change of wording here reaches each
 * place that uses the name.
 */
#pragma once

// Texts the module's chapters and its compendium entries share, so a block
// and the entry it links to read the same.

namespace tellwick::samples::ymra_texts {

inline constexpr const char* kSpiderNestReadAloud =
    "Grey webs hang between the oaks like torn sails. Something large shifts in the canopy above you, and a "
    "deer's skeleton turns slowly in its silk shroud.";

inline constexpr const char* kVaultReadAloud =
    "The vault door groans open, revealing a vast chamber lit by flickering blue crystals.";
inline constexpr const char* kVaultDescription =
    "The vault is 60 feet across. The central altar holds the Crown fragments.";
// Plain display text: the count and the name are typed by hand. Nothing ties them to the Hollow
// Sentinel row in the cast, so renaming that creature means editing this string too.
inline constexpr const char* kVaultMonsters = "2x Hollow Sentinel";
inline constexpr const char* kVaultTreasure = "Shattered Crown fragments (quest item)";

inline constexpr const char* kValenSpeech =
    "You have come far, but you are too late. The Crown belongs to the darkness now.";

inline constexpr const char* kPacingTip =
    "Pacing tip: Let the players spend their first session in Thornhaven talking to people before anything "
    "attacks them. The town is the hub of the module, and every rumour heard there points at a later scene. "
    "Move on to the woods once two hooks are taken up, and keep the fortress for the last sessions.";

}  // namespace tellwick::samples::ymra_texts
