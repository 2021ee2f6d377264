#pragma once

// A project's live rows as a list of them shows them (the binder): by sort
// order, then rowid, kept current from the documents table's row changes, so
// that a change re-reads only the rows it names. Without content the rows
// carry '' for content and contentMarkdown, the large columns a list never
// shows, which then need not be read, copied and compared on every autosave.
// Defined beside the other documents queries (document_operations.cpp),
// whose read and repair rules it shares.

#include <memory>
#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "core/database/tables/documents_table.h"
#include "platform/result/result.h"
#include "platform/stream/stream.h"

namespace tellwick::database {

class AppDatabase;
class LiveProjectDocuments;

class ProjectDocumentList {
 public:
  enum class Columns { all, withoutContent };
  ProjectDocumentList(AppDatabase& db, std::string projectId, Columns columns);
  ~ProjectDocumentList();
  ProjectDocumentList(const ProjectDocumentList&) = delete;
  ProjectDocumentList& operator=(const ProjectDocumentList&) = delete;

  const std::string& projectId() const;
  // Every row, read now (a row lacking a value repairs the table once).
  Result<std::vector<DocumentEntry>, DatabaseError> read();
  // The rows after each committed change to the table. Its first run reads
  // them all, unless read() came after the first listener joined and nothing
  // was written since: a load that listens first, then reads, reads once.
  // Likewise the first delivery after any read(): read() is the listener's
  // own read, whose rows it shows. Call once per list and
  // listen to that stream again: each call adds a watch to the connection
  // for as long as it is open.
  Stream<std::vector<DocumentEntry>> updates();

  // The project's trashed rows, newest deletion first, without content,
  // again after every change of the table.
  static Stream<std::vector<DocumentEntry>> watchTrash(AppDatabase& db, const std::string& projectId);
  static Result<std::vector<DocumentEntry>, DatabaseError> readTrash(AppDatabase& db, const std::string& projectId);

 private:
  AppDatabase* db_;
  std::shared_ptr<LiveProjectDocuments> live_;
};

}  // namespace tellwick::database
