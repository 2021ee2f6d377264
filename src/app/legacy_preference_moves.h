#pragma once

// Older versions kept snapshots ("snapshots_<documentId>"), scratchpads
// ("scratchpad_<projectId>") and AI chat histories ("ai_chat_<projectId>")
// in the preference store. Each start-up moves what is left of them into the
// database through their repositories, one key at a time: a key's rows go in
// within one transaction and the key is removed only after the commit. A key
// that cannot be moved (not a text, not readable, a failed write) is logged
// and kept for the next start; the other keys still move. Repeating a move
// never duplicates rows: a snapshot whose id is already stored is skipped, a
// scratchpad moves only into a project whose stored text is empty, and a
// chat history only into a project that has none yet.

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
namespace ai {
class ChatHistoryRepository;
}

// The three moves in order: snapshots, scratchpads, chat histories (whose
// rows take their ids from the chat history store's one sequence).
void runLegacyPreferenceMoves(database::AppDatabase& db, PreferenceStore& preferences,
                              binder::SnapshotRepository& snapshots, scratchpad::ScratchpadRepository& scratchpads,
                              ai::ChatHistoryRepository& chats);

}  // namespace tellwick
