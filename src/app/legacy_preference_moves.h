#pragma once

// Older versions kept snapshots ("snapshots_<documentId>"), scratchpads
// ("scratchpad_<projectId>") and AI chat histories ("ai_chat_<projectId>")
// in the preference store. Each start-up moves what is left of them into the
// database, one key at a time: a key's rows go in within one transaction and
// the key is removed only after the commit. A key that cannot be moved (not
// a text, not readable, a failed write) is logged and kept for the next
// start; the other keys still move. Repeating a move never duplicates rows:
// a snapshot whose id is already stored is skipped, a scratchpad moves only
// into a project whose stored text is empty (ScratchpadRepository), and a
// chat history only into a project that has none yet.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "features/ai/data/repositories/sync_safe_row_ids.h"

namespace tellwick {

class PreferenceStore;

namespace database {
class AppDatabase;
}
namespace binder {
class SnapshotRepository;
}
namespace scratchpad {
class ScratchpadRepository;
}

inline constexpr char kLegacySnapshotsPrefix[] = "snapshots_";
inline constexpr char kLegacyChatPrefix[] = "ai_chat_";
inline constexpr char kChatPanelWidthPreference[] = "ai_chat_panel_width";

// The chat rows' ids come from the chat history store's sequence.
using SyncSafeRowIds = ai::SyncSafeRowIds;

// The three moves in order: snapshots and scratchpads (through their repositories), chat histories.
void runLegacyPreferenceMoves(database::AppDatabase& db, PreferenceStore& preferences, SyncSafeRowIds& rowIds,
                              binder::SnapshotRepository& snapshots, scratchpad::ScratchpadRepository& scratchpads);

}  // namespace tellwick
