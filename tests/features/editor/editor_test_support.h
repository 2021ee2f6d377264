#pragma once

// What the editor screen tests share: the editor holders they make (over the
// test database, with the test's preferences and fake timers, and, where a
// test needs them, the pending-save queue and copies kept in the snapshot
// table), and the stored document rows they write and read back.

#include <memory>
#include <string>

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/data/document_copies.h"

namespace tellwick::editing {

inline EditorBlocServices testEditorBlocServices(database::AppDatabase& db, std::shared_ptr<PreferenceStore> preferences,
                                                 std::shared_ptr<EditorTimerSource> timers,
                                                 std::shared_ptr<PendingSaves> pendingSaves = nullptr,
                                                 bool keepCopies = false) {
  EditorBlocServices s;
  s.database = &db;
  s.preferences = std::move(preferences);
  s.timers = std::move(timers);
  s.pendingSaves = std::move(pendingSaves);
  if (keepCopies) {
    s.keepSnapshot = [&db](const binder::DocumentEntity& d, const QString& name, const std::string& content) {
      return keepDocumentCopy(db, d, name, content);
    };
  }
  return s;
}

// A stored document of one plain paragraph, as the editor writes it (quotes and
// backslashes in `text` are the caller's to avoid).
inline std::string storedParagraphDocument(const std::string& text, const std::string& nodeId = "p0") {
  return R"({"version":1,"nodes":[{"type":"paragraph","id":")" + nodeId + R"(","text":{"text":")" + text +
         R"(","spans":[]},"customBlockType":"paragraph"}]})";
}

// A document row's stored content; empty when there is no such row.
inline std::string storedDocumentContent(database::AppDatabase& db, const std::string& id) {
  auto row = database::DocumentOperations(db).getDocumentById(id);
  return row.ok() && row.value() ? row.value()->content : "";
}

}  // namespace tellwick::editing
