#pragma once

// The names the sync layer keeps in the database file. They live here so
// that the database side (repairs that must tell a synced table from an
// older plain one) can read them without depending on the sync layer.

namespace tellwick::database {

// One row per table that the sync layer installed: name TEXT PRIMARY KEY.
inline constexpr char kSyncedTablesRegistry[] = "ps_synced_tables";
// The declared (uploaded) columns of each synced table: table_name TEXT
// PRIMARY KEY, columns TEXT (names joined by ","), written at every install.
inline constexpr char kSyncedColumnsTable[] = "ps_synced_columns";
// The upload queue: id, table_name, row_id, op ('PUT', 'PATCH', 'DELETE'),
// cols (a patch's changed columns joined by ","; NULL: every column),
// revision (raised by every change merged in), created_at; one entry per
// row, found through the index kUploadQueueRowIndex.
inline constexpr char kUploadQueueTable[] = "ps_crud";
inline constexpr char kUploadQueueRowIndex[] = "ps_crud_row";
// The sync engine's own state (download cursor, first-upload marks): key
// TEXT PRIMARY KEY, value TEXT. Cleared with the synced data.
inline constexpr char kSyncStateTable[] = "ps_sync_state";
// Changes the backend refused for access while the session was valid: kept
// here (table, id, reason; never content) until the writer retries or discards them.
inline constexpr char kSkippedChangesTable[] = "ps_skipped_changes";
// The contents of each document this device last read on the backend
// (downloaded, or uploaded and taken), newest last: document_id, content_hash
// (SHA-256, hex), a few per document, so a late echo of an earlier upload is
// still known. Tells whether the backend's content changed since. Cleared with
// the synced data.
inline constexpr char kReadContentsTable[] = "ps_read_contents";
// An SQL function of the sync connection: 1 while local-only writes are on.
inline constexpr char kLocalOnlyWriteFunction[] = "ps_local_only_write";

}  // namespace tellwick::database
