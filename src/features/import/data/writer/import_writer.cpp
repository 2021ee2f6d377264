/*
 * Writes an import preview into a project as a tree of documents under one new root folder.
 * writeImport finds the place for that folder, then runs one transaction that creates the field
 * definitions, the root, the items depth first and the title page entries, and finally refreshes
 * the word count. The order matters: field values need the ids of their definitions, and a row's
 * children, values and comments carry the id of that row. WriterRun takes the shared ids and
 * counters through the recursion, and a database error from an insert or update goes back up
 * through the callers to end the run.
 */
#include "features/import/data/writer/import_writer.h"

#include <chrono>
#include <map>

#include "core/database/app_database.h"
#include "core/database/operations/comment_operations.h"
#include "core/database/operations/database_transaction.h"
#include "core/database/operations/document_operations.h"
#include "core/database/operations/project_operations.h"
#include "core/database/tables/all_tables.h"
#include "features/import/data/parsers/import_text.h"
#include "platform/json/json.h"

namespace tellwick::importing {

namespace {

using database::DatabaseError;

// State of one import, handed by reference through the recursion. The first three members are
// references, so what they refer to must outlive the run.
struct WriterRun {
  const ImportWriteServices& services;
  const ImportPreview& preview;
  const ImportItemStarted& onItem;
  std::string rootId{};
  // Keyed by title because an item's customFields are looked up by title, not by the source's
  // field id.
  std::map<QString, std::string> fieldIdByTitle{};
  // Set once before writing starts; together with processed it feeds the progress callback.
  int total = 0;
  int processed = 0;
  int documentsImported = 0;
  int foldersCreated = 0;
  int totalWords = 0;
  // Makes sure that the front matter goes to a single item.
  bool frontMatterWritten = false;
};

// Research shares the type "chapter"; what sets it apart in the stored row is the compile flag
// chosen in writeItems.
std::string writerDocumentType(DetectedChapterType type) {
  switch (type) {
    case DetectedChapterType::scene:
      return "scene";
    case DetectedChapterType::folder:
      return "folder";
    case DetectedChapterType::chapter:
    case DetectedChapterType::research:
      return "chapter";
  }
  return "chapter";
}

// Runs after the document's row is inserted, since each comment carries that document's id. The
// first failed insert stops the loop, and the caller passes the error on to the transaction.
Result<void, DatabaseError> writeComments(WriterRun& run, const DetectedChapter& item, const std::string& documentId) {
  const database::CommentOperations comments(*run.services.db);
  for (const ImportedComment& comment : item.comments) {
    database::CommentsCompanion c;
    c.id = run.services.newId();
    c.documentId = documentId;
    c.projectId = run.services.projectId;
    c.anchorNodeId = importJsonString(comment.nodeId);
    c.anchorStartOffset = std::int64_t{comment.start};
    c.anchorEndOffset = std::int64_t{comment.end};
    c.body = importJsonString(comment.body);
    c.authorName = importJsonString(comment.author);
    if (auto inserted = comments.insertComment(c); !inserted) return fail(inserted.error());
  }
  return {};
}

// The file's title page fills the project's title-page entries it has not
// set yet (kept in its metadata under "titlePage", where the compile starts
// from), and its author when the project has none. Nothing the writer
// already entered is replaced.
Result<void, DatabaseError> writeTitlePage(const ImportWriteServices& services, const ImportPreview& preview) {
  const bool anyPage = preview.titlePage && !preview.titlePage->empty();
  // Leaves before any database read when the file offers neither a title page nor an author.
  if (!anyPage && !preview.metadata.author) return {};
  const database::ProjectOperations projects(*services.db);
  auto project = projects.getProjectById(services.projectId);
  if (!project) return fail(project.error());
  // A project that is not found is no error here; there is simply nothing to fill in.
  if (!*project) return {};
  const database::ProjectEntry& row = **project;
  // An author made up of blanks counts as none, so it can't overwrite anything. The stored author
  // is judged by the same rule below.
  const std::optional<QString> author =
      preview.metadata.author && !preview.metadata.author->trimmed().isEmpty() ? preview.metadata.author : std::nullopt;
  if (author && (!row.author || QString::fromStdString(*row.author).trimmed().isEmpty())) {
    database::ProjectsTableCompanion c;
    c.id = services.projectId;
    c.author = importJsonString(*author);
    if (auto updated = projects.updateProject(c); !updated) return fail(updated.error());
  }
  if (!anyPage) return {};
  Json metadata = Json::object();
  if (row.metadata && !row.metadata->empty()) {
    // The whole object is loaded, changed and written back, so keys other than "titlePage"
    // survive. Stored text that does not parse to an object is set aside and an empty object is
    // used.
    if (auto parsed = parseJson(*row.metadata); parsed && parsed->is_object()) metadata = std::move(parsed).value();
  }
  Json page = metadata.contains("titlePage") && metadata["titlePage"].is_object() ? metadata["titlePage"] : Json::object();
  bool changed = false;
  for (const auto& [field, value] : *preview.titlePage) {
    const std::string key = importJsonString(field);
    // A non-empty string alone counts as already set. With {"title": "", "author": "Ann"} stored
    // and both fields in the file, the title is filled and "Ann" stays.
    if (page.contains(key) && page[key].is_string() && !page[key].get_ref<const std::string&>().empty()) continue;
    page[key] = importJsonString(value);
    changed = true;
  }
  // Skips the update when the page already had a value for each field the file offers.
  if (!changed) return {};
  metadata["titlePage"] = std::move(page);
  if (auto updated = projects.updateProjectMetadata(services.projectId, metadata); !updated) return fail(updated.error());
  return {};
}

Result<void, DatabaseError> writeFieldValues(WriterRun& run, const DetectedChapter& item, const std::string& documentId) {
  // Values can be stored just for fields defined during this import, so without definitions there
  // is nothing to write.
  if (run.fieldIdByTitle.empty() || item.customFields.empty()) return {};
  // A key given twice keeps its last value: one value per document and field.
  std::map<std::string, QString> valueByField;
  // Remembers the order in which fields first appear, as the map beside it sorts by field id.
  std::vector<std::string> order;
  for (const auto& [title, value] : item.customFields) {
    const auto field = run.fieldIdByTitle.find(title);
    if (field == run.fieldIdByTitle.end() || value.isEmpty()) continue;
    // This test must come before the assignment below, which creates the key; the other way round
    // no field would ever enter order.
    if (!valueByField.contains(field->second)) order.push_back(field->second);
    valueByField[field->second] = value;
  }
  for (const std::string& fieldId : order) {
    database::DocFieldValuesTableCompanion c;
    c.id = run.services.newId();
    c.documentId = documentId;
    c.fieldId = fieldId;
    c.projectId = run.services.projectId;
    c.value = importJsonString(valueByField[fieldId]);
    if (auto written = run.services.db->docFieldValuesTable().upsert(c); !written) return fail(written.error());
  }
  return {};
}

// Writes the siblings in order, each followed by its subtree. nextSortOrder is a reference so that
// the children of a skipped item carry on the numbering: with A, a skipped B holding two included
// items, and C, the positions are A 0, B's children 1 and 2, and C 3.
Result<void, DatabaseError> writeItems(WriterRun& run, const std::vector<DetectedChapter>& items,
                                       const std::string& parentId, int depth, std::int64_t& nextSortOrder) {
  const database::DocumentOperations documents(*run.services.db);
  for (const DetectedChapter& item : items) {
    if (!item.includeInImport) {
      // Its children take its place, after the siblings written before it.
      if (auto moved = writeItems(run, item.children, parentId, depth, nextSortOrder); !moved) return moved;
      continue;
    }
    // Advanced only for included items, the same rule countIncluded uses for the total, so the
    // last item reports processed equal to total.
    ++run.processed;
    if (run.onItem) run.onItem(run.processed, run.total, item.title);

    std::optional<QString> extra;
    // The front matter goes to the first item written directly under the root. That may be a child
    // of a skipped top-level item, because such a child is written with the root as its parent.
    if (parentId == run.rootId && !run.frontMatterWritten) {
      run.frontMatterWritten = true;
      extra = run.preview.frontMatterJson;
    }
    const bool isFolder = item.type == DetectedChapterType::folder;
    // Kept in a variable because the values, the comments and the children below all refer to this
    // row.
    const std::string id = run.services.newId();
    database::DocumentsTableCompanion c;
    c.id = id;
    c.projectId = run.services.projectId;
    c.parentId = parentId;
    c.title = importJsonString(item.title);
    c.content = importJsonString(item.content);
    c.contentVersion = std::int64_t{importContentVersion(item.content)};
    if (item.synopsis) c.synopsis = importJsonString(*item.synopsis);
    c.documentType = writerDocumentType(item.type);
    if (item.label) c.colorLabel = importJsonString(*item.label);
    c.sortOrder = nextSortOrder++;
    c.depth = std::int64_t{depth};
    c.isFolder = isFolder;
    // Research is kept beside the manuscript, never printed with it.
    c.includeInCompile = item.includeInCompile.value_or(item.type != DetectedChapterType::research);
    c.status = mapImportStatus(item.status).toStdString();
    c.wordCount = std::int64_t{item.wordCount};
    if (item.targetWordCount) c.targetWordCount = std::int64_t{*item.targetWordCount};
    c.metadata = database::Value<std::string>(buildImportMetadataJson(item, extra));
    // No word recount here; writeImport does a single one after the last row.
    if (auto inserted = documents.insertDocument(c, database::WordCountRefresh::byCaller); !inserted) return inserted;
    if (auto values = writeFieldValues(run, item, id); !values) return values;
    if (auto notes = writeComments(run, item, id); !notes) return notes;

    if (isFolder) {
      ++run.foldersCreated;
    } else {
      ++run.documentsImported;
    }
    run.totalWords += item.wordCount;
    // Each parent numbers its children from 0; a skipped item has no counter of its own and uses
    // its parent's.
    std::int64_t childSortOrder = 0;
    if (auto children = writeItems(run, item.children, id, depth + 1, childSortOrder); !children) return children;
  }
  return {};
}

QString rootFolderTitle(const ImportPreview& preview) {
  // A title that is present wins even when it is empty; the file name serves when there is none.
  if (preview.metadata.title) return *preview.metadata.title;
  return rootFolderTitleFromFileName(preview.fileName);
}

}  // namespace

// Children are counted even under an excluded parent, because writeItems still writes them: an
// excluded folder with three included texts counts as 3.
int countIncluded(const std::vector<DetectedChapter>& items) {
  int count = 0;
  for (const DetectedChapter& item : items) count += (item.includeInImport ? 1 : 0) + countIncluded(item.children);
  return count;
}

// Compares the whole status without regard to case. "Final Draft" gives "final" and "Second Draft"
// gives "revised", while a missing or unknown status, such as "First Draft", gives "draft".
QString mapImportStatus(const std::optional<QString>& status) {
  if (!status) return QStringLiteral("draft");
  const QString lower = status->toLower();
  if (lower == u"final" || lower == u"final draft" || lower == u"done") return QStringLiteral("final");
  if (lower == u"revised" || lower == u"revised draft" || lower == u"second draft") return QStringLiteral("revised");
  return QStringLiteral("draft");
}

std::optional<std::string> buildImportMetadataJson(const DetectedChapter& item, const std::optional<QString>& extra) {
  Json object = Json::object();
  if (extra) {
    // The extra object is the base and the item's own keys are written over it, so the item wins
    // where both have a key. Text that isn't a JSON object is ignored.
    if (auto parsed = parseJson(*extra); parsed && parsed.value().is_object()) object = std::move(parsed).value();
  }
  if (item.importNotes && !item.importNotes->isEmpty()) object["importNotes"] = importJsonString(*item.importNotes);
  if (!item.keywords.isEmpty()) {
    Json keywords = Json::array();
    for (const QString& keyword : item.keywords) keywords.push_back(importJsonString(keyword));
    object["keywords"] = std::move(keywords);
  }
  if (item.sectionType && !item.sectionType->isEmpty()) object["sectionType"] = importJsonString(*item.sectionType);
  if (!item.customFields.empty()) {
    Json fields = Json::object();
    for (const auto& [key, value] : item.customFields) fields[importJsonString(key)] = importJsonString(value);
    object["customFields"] = std::move(fields);
  }
  // Nothing to store gives no value, not an empty JSON object.
  if (object.empty()) return std::nullopt;
  return dumpJson(object);
}

// Tries the known kinds of error in turn and builds a message for each. Invalid data and missing
// values are described by field or column name, without the value itself.
QString importErrorText(const DatabaseError& error) {
  if (const auto* sql = error.as<sql::SqlError>()) return QString::fromStdString(sql->describe());
  if (const auto* invalid = error.as<database::InvalidDataError>()) {
    QStringList fields;
    for (const auto& failure : invalid->failures) fields << QString::fromStdString(failure.field);
    return QStringLiteral("invalid data in ") + fields.join(QStringLiteral(", "));
  }
  if (const auto* missing = error.as<database::NullValueError>()) {
    return QStringLiteral("a missing value in %1.%2")
        .arg(QString::fromStdString(missing->table), QString::fromStdString(missing->column));
  }
  if (error.is<database::FormatError>()) return QStringLiteral("a stored value could not be read");
  return QStringLiteral("a value could not be written");
}

Result<ImportResult, DatabaseError> writeImport(const ImportWriteServices& services, const ImportPreview& preview,
                                                const ImportItemStarted& onItem) {
  const auto started = std::chrono::steady_clock::now();
  // The remaining members start from their defaults; the root's id and the field ids are filled in
  // once the transaction runs.
  WriterRun run{services, preview, onItem};
  run.total = countIncluded(preview.chapters);

  auto existing = database::DocumentOperations(*services.db).getDocumentsByProject(services.projectId);
  if (!existing) return fail(existing.error());
  // The import goes inside the project's Manuscript folder, where the
  // compile looks; a project without one takes it at the top.
  std::optional<std::string> manuscriptId;
  for (const auto& row : existing.value()) {
    // Only a folder at the top level qualifies, and the first match is taken.
    if (!row.parentId && row.isFolder && row.folderType && *row.folderType == "manuscript") {
      manuscriptId = row.id;
      break;
    }
  }
  std::optional<std::int64_t> largest;
  for (const auto& row : existing.value()) {
    // Inside a Manuscript folder just its direct children count. Without one, all rows of the
    // project are compared, which still gives a position behind those at the top level.
    if (manuscriptId && row.parentId != manuscriptId) continue;
    if (!largest || row.sortOrder > *largest) largest = row.sortOrder;
  }
  // Depth of the new root; its items are written one deeper, so at 2 inside the Manuscript folder
  // and at 1 otherwise.
  const int rootDepth = manuscriptId ? 1 : 0;

  // All writes happen inside this callback, so a failing step must return its error here and not
  // go on with the next one.
  auto written = database::runInTransaction(*services.db, [&]() -> Result<void, DatabaseError> {
    if (preview.customFieldDefinitions) {
      std::int64_t position = 0;
      for (const auto& [sourceId, title] : *preview.customFieldDefinitions) {
        database::DocFieldDefinitionsTableCompanion c;
        c.id = services.newId();
        c.projectId = services.projectId;
        c.name = importJsonString(title);
        c.fieldType = std::string("text");
        c.sortOrder = position++;
        if (auto inserted = services.db->docFieldDefinitionsTable().insert(c); !inserted) return fail(inserted.error());
        // Two definitions with the same title both get a row, but the later id replaces the
        // earlier one here and receives the values.
        run.fieldIdByTitle[title] = c.id.value();
      }
    }
    // Must be set before writeItems runs, which compares parent ids with it to find the items
    // directly under the root.
    run.rootId = services.newId();
    database::DocumentsTableCompanion root;
    root.id = run.rootId;
    root.projectId = services.projectId;
    root.parentId = manuscriptId ? database::Value<std::string>(*manuscriptId) : database::Value<std::string>::null();
    root.title = importJsonString(rootFolderTitle(preview));
    root.documentType = std::string("folder");
    root.isFolder = true;
    root.depth = std::int64_t{rootDepth};
    // Places the import behind what is there: with positions 0, 1 and 4 the root gets 5, and with
    // no rows it gets 0.
    root.sortOrder = largest ? *largest + 1 : std::int64_t{0};
    const database::DocumentOperations documents(*services.db);
    if (auto inserted = documents.insertDocument(root, database::WordCountRefresh::byCaller); !inserted) return inserted;
    // The root counts as well, so the reported number of folders is one more than the folders
    // among the written items.
    ++run.foldersCreated;
    std::int64_t sortOrder = 0;
    if (auto items = writeItems(run, preview.chapters, run.rootId, rootDepth + 1, sortOrder); !items) return items;
    if (auto page = writeTitlePage(services, preview); !page) return page;
    // Once for the whole import: counting after every row grows with the square of its size.
    documents.refreshProjectWordCount(services.projectId);
    return {};
  });
  // The result below is built only once the transaction has succeeded, so its counts describe an
  // import that was written in full.
  if (!written) return fail(written.error());

  ImportResult result;
  result.projectId = QString::fromStdString(services.projectId);
  result.documentsImported = run.documentsImported;
  result.foldersCreated = run.foldersCreated;
  result.totalWords = run.totalWords;
  result.warnings = preview.warnings;
  result.duration = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
  result.success = true;
  return result;
}

}  // namespace tellwick::importing
