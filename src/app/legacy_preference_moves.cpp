/*
 * Checks that the database opens, then hands over to the three repositories; a failed open is
 * logged and ends the run.
 */
#include "app/legacy_preference_moves.h"

#include "core/database/app_database.h"
#include "features/ai/data/repositories/chat_history_repository.h"
#include "features/binder/data/snapshot_repository.h"
#include "features/scratchpad/data/repositories/scratchpad_repository.h"
#include "platform/log/debug_log.h"
#include "platform/log/redact.h"

namespace tellwick {

void runLegacyPreferenceMoves(database::AppDatabase& db, PreferenceStore& preferences,
                              binder::SnapshotRepository& snapshots, scratchpad::ScratchpadRepository& scratchpads,
                              ai::ChatHistoryRepository& chats) {
  // A failed open returns before the first move, so the old keys stay where they are. The error
  // text goes through redactSecrets before it reaches the log.
  if (auto opened = db.ensureOpen(); !opened) {
    logDebug(redactSecrets(QStringLiteral("Could not move legacy preferences into the database: ") +
                           QString::fromStdString(opened.error().message())));
    return;
  }
  snapshots.migrateFromSharedPreferences(preferences);
  // Unlike its neighbours, this move is not handed `preferences`.
  scratchpads.migrateFromSharedPreferences();
  chats.migrateFromSharedPreferences(preferences);
}

}  // namespace tellwick
