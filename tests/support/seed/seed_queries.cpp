/*
 * Answers one question about a stored library per command and prints the answer as plain text on
 * standard output. The path is the same throughout: seedOpen fills a local SeedLibrary, a
 * repository or query object reads through library.db, the result is tested for failure, and only
 * then is its value formatted. A failure returns what seedFail returns, success returns 0. The
 * commands pass no state to one another, and on success each calls SyncService::resetForTesting
 * while its library is still alive, because locals are destroyed after that call.
 */
#include "support/seed/seed_writers.h"

namespace seedtool {

// Prints the version and status as key=value lines, then the plain text. The text comes last
// because it may run over several lines, so a reader can take everything after the second line as
// text.
int showCommand(const QString& documentId) {
  SeedLibrary library;
  // seedOpen hands back a message only on failure; an empty result means library.db can be used
  // from here on.
  if (auto error = seedOpen(library)) return seedFail(*error);
  auto row = database::DocumentOperations(*library.db).getDocumentById(documentId.toStdString());
  // The outer result says whether the read worked, the inner optional whether a row exists. The
  // order matters: value() may be reached only after the first test.
  if (!row) return seedFail(QStringLiteral("the document could not be read"));
  if (!row.value()) return seedFail(QStringLiteral("no document ") + documentId);
  QTextStream out(stdout);
  out << "content_version=" << row.value()->contentVersion << '\n';
  out << "status=" << QString::fromStdString(row.value()->status) << '\n';
  out << editor::DocumentSerializer::extractPlainText(row.value()->content) << '\n';
  sync::SyncService::resetForTesting();
  return 0;
}

// The document's stored metadata, one line of JSON ("{}" when it has none).
int metadataCommand(const QString& documentId) {
  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  auto row = database::DocumentOperations(*library.db).getDocumentById(documentId.toStdString());
  if (!row || !row.value()) return seedFail(QStringLiteral("no document ") + documentId);
  QTextStream out(stdout);
  // The stored text is printed without parsing, so the output is one line only as long as the
  // stored JSON has no line breaks of its own.
  out << QString::fromStdString(row.value()->metadata.value_or("{}")) << '\n';
  sync::SyncService::resetForTesting();
  return 0;
}

// Prints the string values of the first top-level block whose id is nodeId. Numbers, booleans,
// arrays and nested objects are skipped, apart from the strings inside fields. A block
// {"id":"n1","level":2,"fields":{"name":"Rope"}} gives id=n1 and fields.name=Rope.
int blockCommand(const QString& documentId, const QString& nodeId) {
  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  auto row = database::DocumentOperations(*library.db).getDocumentById(documentId.toStdString());
  if (!row || !row.value()) return seedFail(QStringLiteral("no document ") + documentId);
  auto content = parseJson(QString::fromStdString(row.value()->content));
  // The object test must come before the lookup, since asking a JSON array or string for a text
  // key throws. A missing nodes key reads as null and so fails the array test.
  if (!content || !content.value().is_object() || !content.value()["nodes"].is_array())
    return seedFail(QStringLiteral("the document holds no blocks"));
  QTextStream out(stdout);
  for (const Json& node : content.value()["nodes"]) {
    // A block without an id compares as the empty string, so it is passed over unless nodeId
    // itself is empty.
    if (!node.is_object() || node.value("id", std::string()) != nodeId.toStdString()) continue;
    for (auto it = node.begin(); it != node.end(); ++it) {
      if (it.value().is_string()) out << QString::fromStdString(it.key()) << '=' << toQString(it.value().get<std::string>()) << '\n';
    }
    // A block's own field texts, as "fields.<key>=<text>".
    if (const auto fields = node.find("fields"); fields != node.end() && fields->is_object()) {
      for (auto it = fields->begin(); it != fields->end(); ++it) {
        if (it.value().is_string()) out << "fields." << QString::fromStdString(it.key()) << '=' << toQString(it.value().get<std::string>()) << '\n';
      }
    }
    sync::SyncService::resetForTesting();
    return 0;
  }
  return seedFail(QStringLiteral("no block ") + nodeId);
}

// Prints the snapshot names in the order the repository returns them. A document without snapshots
// prints nothing and still returns 0, which keeps an empty answer apart from a failed read.
int snapshotsCommand(const QString& documentId) {
  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  auto snapshots = binder::SnapshotRepository(*library.db).getSnapshots(documentId.toStdString());
  if (!snapshots) return seedFail(QStringLiteral("the snapshots could not be read"));
  QTextStream out(stdout);
  for (const binder::SnapshotEntity& snapshot : snapshots.value()) out << QString::fromStdString(snapshot.name) << '\n';
  sync::SyncService::resetForTesting();
  return 0;
}

// Prints one document|permission|revoked line per link. A link without a document id shows - in
// the first column, and a revoked link is not dropped here but marked with 1 in the last.
int sharesCommand(const QString& projectId) {
  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  auto links = collaboration::ShareRepository(*library.db).getLinksForProject(projectId.toStdString());
  if (!links) return seedFail(QStringLiteral("the share links could not be read"));
  QTextStream out(stdout);
  for (const collaboration::ShareLinkEntity& link : links.value()) {
    out << QString::fromStdString(link.documentId.value_or("-")) << '|'
        << QString::fromStdString(std::string(collaboration::storedPermissionText(link.permission))) << '|'
        << (link.isRevoked ? 1 : 0) << '\n';
  }
  sync::SyncService::resetForTesting();
  return 0;
}

// Prints id|status for each change the query returns, with no filter on the status here. The
// failure message also carries the database's own error text.
int changesCommand(const QString& documentId) {
  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  auto changes = database::TrackedChangeOperations(*library.db).getTrackedChangesForDocument(documentId.toStdString());
  if (!changes) return seedFail(QStringLiteral("the tracked changes could not be read: ") + QString::fromStdString(changes.error().message()));
  QTextStream out(stdout);
  for (const database::TrackedChangeRow& change : changes.value()) {
    out << QString::fromStdString(change.id) << '|' << QString::fromStdString(change.status) << '\n';
  }
  sync::SyncService::resetForTesting();
  return 0;
}

// Prints the project's rows as a flattened tree, one depth|sortOrder|type|contentVersion|parent
// title|title line each. The rows are first indexed by id to tell known parents from unknown ones,
// then a recursive walk collects them in print order.
int rowsCommand(const QString& projectId) {
  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  auto rows = database::DocumentOperations(*library.db).getDocumentsByProject(projectId.toStdString());
  if (!rows) return seedFail(QStringLiteral("the project's rows could not be read"));
  // The map and the ordered list both hold pointers into rows, so rows must stay alive and
  // unchanged until printing ends.
  std::map<std::string, const database::DocumentEntry*> byId;
  for (const auto& row : rows.value()) byId[row.id] = &row;
  // Parents before children, siblings by sort order.
  std::vector<const database::DocumentEntry*> ordered;
  // Each call scans all rows for the children of parent and goes down into a match before taking
  // the next, so siblings keep the order the query gave them. Rows B (parent A), A and C come out
  // as A, B, C.
  std::function<void(const std::optional<std::string>&)> visit = [&](const std::optional<std::string>& parent) {
    for (const auto& row : rows.value()) {
      // A row whose parent is not among these rows counts as top level and is still printed. Rows
      // whose parents form a loop have no top-level start, so the walk does not reach them.
      const bool top = !row.parentId || !byId.contains(*row.parentId);
      if (parent ? row.parentId == parent : top) {
        ordered.push_back(&row);
        visit(row.id);
      }
    }
  };
  visit(std::nullopt);
  QTextStream out(stdout);
  for (const auto* row : ordered) {
    // end() stands for both no parent and an unknown parent; either way the parent column is
    // printed empty.
    const auto parent = row->parentId ? byId.find(*row->parentId) : byId.end();
    out << row->depth << '|' << row->sortOrder << '|' << QString::fromStdString(row->documentType) << '|'
        << row->contentVersion << '|' << (parent != byId.end() ? QString::fromStdString(parent->second->title) : QString())
        << '|' << QString::fromStdString(row->title) << '\n';
  }
  sync::SyncService::resetForTesting();
  return 0;
}

// The project's characters, one name a line, as the Characters hub and the relationship map list them.
int castCommand(const QString& projectId) {
  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  auto cast = characters::CharacterRepositoryImpl(*library.db).getCharacters(projectId.toStdString());
  if (!cast) return seedFail(QStringLiteral("the project's characters could not be read"));
  QTextStream out(stdout);
  for (const auto& character : cast.value()) out << QString::fromStdString(character.name) << '\n';
  sync::SyncService::resetForTesting();
  return 0;
}

// The stored text of the project's document titled `title` (a document the app made, whose id the tool
// does not know).
int textCommand(const QString& projectId, const QString& title) {
  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  auto rows = database::DocumentOperations(*library.db).getDocumentsByProject(projectId.toStdString());
  if (!rows) return seedFail(QStringLiteral("the project's rows could not be read"));
  // Titles must match exactly, case included. When two documents share a title, the first in query
  // order wins.
  const auto row = std::find_if(rows.value().begin(), rows.value().end(),
                                [&](const auto& entry) { return entry.title == title.toStdString(); });
  if (row == rows.value().end()) return seedFail(QStringLiteral("no document titled ") + title);
  QTextStream out(stdout);
  out << editor::DocumentSerializer::extractPlainText(row->content) << '\n';
  sync::SyncService::resetForTesting();
  return 0;
}

// Every value but blobs of every table, one "<table>|<column>|<text>" line each, read
// through the application's own open (its key derivation included), so a
// check can tell whether a secret reached the library.
int dumpCommand() {
  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  sql::Database& db = library.db->connection();
  auto tables = db.select("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
  if (!tables) return seedFail(QStringLiteral("the library's tables could not be listed"));
  QTextStream out(stdout);
  int read = 0;
  for (const auto& table : tables.value()) {
    const std::string name = table.at(0).asText();
    // A table name cannot be bound as a parameter, so it goes into the SQL as a quoted identifier
    // with inner quotes doubled: a"b becomes "a""b".
    std::string quoted = "\"";
    for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    quoted += '"';
    auto rows = db.select("SELECT * FROM " + quoted);
    if (!rows) return seedFail(QStringLiteral("the table %1 could not be read").arg(QString::fromStdString(name)));
    for (const auto& row : rows.value()) {
      for (std::size_t i = 0; i < row.size(); ++i) {
        const sql::Value& value = row.at(i);
        if (value.isNull() || value.type() == sql::Value::Type::Blob) continue;
        // Line feeds become spaces to keep one value on one line, so a search for text that spans
        // lines has to look for a space instead.
        out << QString::fromStdString(name) << '|' << QString::fromStdString(row.columnNames()[i]) << '|'
            << QString::fromStdString(value.asText()).replace(QLatin1Char('\n'), QLatin1Char(' ')) << '\n';
      }
    }
    // Counts tables, not rows: a library whose tables are all empty still passes the test below.
    ++read;
  }
  if (read == 0) return seedFail(QStringLiteral("the library holds no tables"));
  sync::SyncService::resetForTesting();
  return 0;
}

// Each document's stored content (the trashed too) read back by the application's own
// reader: prints "documents=<n>"; fails naming the first document whose
// stored content is not a readable document.
int validateCommand() {
  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  auto rows = library.db->connection().select("SELECT id, content FROM documents");
  if (!rows) return seedFail(QStringLiteral("the documents could not be read"));
  int count = 0;
  for (const auto& row : rows.value()) {
    const std::string id = row.at(0).asText();
    const std::string content = row.at(1).asText();
    // Empty content is not parsed, but the document is still counted.
    if (!content.empty()) {
      // Testing the format first gives plain text its own message, apart from JSON that the reader
      // rejects.
      if (!editor::DocumentSerializer::isJsonFormat(content))
        return seedFail(QStringLiteral("document %1 is not stored as a document").arg(QString::fromStdString(id)));
      auto read = editor::DocumentSerializer::fromJsonFlexible(std::string_view(content));
      if (!read)
        return seedFail(QStringLiteral("document %1 does not read back: %2")
                            .arg(QString::fromStdString(id), read.error().message));
    }
    ++count;
  }
  QTextStream(stdout) << "documents=" << count << '\n';
  sync::SyncService::resetForTesting();
  return 0;
}

}  // namespace seedtool
