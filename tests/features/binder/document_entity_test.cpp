/*
 * Covers the step from a stored document row to the in-memory record, and the record's behaviour
 * as a value. One test sends a row through a real table and back; the others fill a DocumentEntry
 * by hand, so they need no database. Texts that match no known name fall back instead of failing,
 * while the raw status text is kept beside the parsed status. Copying, equality and hashing are
 * then checked on records built directly.
 */
#include "features/documents/domain/document_entity.h"

#include <gtest/gtest.h>

#include "core/database/table_test_support.h"
#include "core/database/tables/documents_table.h"
#include "platform/json/json.h"

namespace tellwick::binder {
namespace {

using database::DocumentEntry;
using database::DocumentsTableCompanion;

class DocumentEntityTest : public testing::DatabaseTest {
 protected:
  // The base set-up runs first, since creating the table already goes through db().
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().documentsTable());
  }
};

TEST_F(DocumentEntityTest, ARowBecomesTheRecordAndItsStoredTextsComeBack) {
  // The microseconds matter: storage or conversion that cut the time to milliseconds would make
  // the record differ from the expected one.
  const DateTime created = DateTime::parseIso8601("2024-03-01T10:00:00.123456Z").value();
  const DateTime updated = DateTime::parseIso8601("2024-03-02T11:30:00Z").value();
  DocumentsTableCompanion c = DocumentsTableCompanion::insert("d1", "p1", "Finale");
  c.parentId = std::string("f1");
  c.content = std::string(R"({"version":1,"nodes":[]})");
  c.synopsis = std::string("The end");
  c.documentType = std::string("scene");
  c.icon = std::string("57791");
  c.colorLabel = std::string("rose");
  c.sortOrder = 3000;
  c.depth = 2;
  c.isExpanded = false;
  c.isFolder = false;
  c.includeInCompile = false;
  c.status = std::string("final");
  c.wordCount = 1200;
  c.characterCount = 6400;
  c.targetWordCount = 1500;
  c.contentVersion = 1;
  c.metadata = std::string(R"({"sectionType":"epilogue","fontFamily":"Lora","pov":"Ann"})");
  // Set although isFolder is false: the folder type is read from its own column and does not
  // depend on that flag.
  c.folderType = std::string("notes");
  c.createdAt = created;
  c.updatedAt = updated;
  ASSERT_TRUE(db().documentsTable().insert(c).ok());

  auto rows = db().documentsTable().select();
  // The size is looked at only when the select succeeded, and front() below needs the one row.
  ASSERT_TRUE(rows.ok() && rows.value().size() == 1);
  // A reference into rows, so rows must outlive it. Passing it as a const row makes fromEntry
  // copy, which leaves the texts whole for the comparisons at the end.
  const DocumentEntry& row = rows.value().front();
  const DocumentEntity e = DocumentEntity::fromEntry(row);

  // Filled in by hand rather than through fromEntry, so a column mapped to the wrong field shows
  // up as a difference.
  DocumentEntity expected;
  expected.id = "d1";
  expected.projectId = "p1";
  expected.parentId = "f1";
  expected.title = "Finale";
  expected.content = R"({"version":1,"nodes":[]})";
  expected.synopsis = "The end";
  expected.documentType = DocumentType::scene;
  expected.icon = "57791";
  expected.colorLabel = "rose";
  expected.sortOrder = 3000;
  expected.depth = 2;
  expected.isExpanded = false;
  expected.isFolder = false;
  expected.includeInCompile = false;
  // One column feeds two fields: "final" is parsed to finalVersion and also kept word for word in
  // statusText.
  expected.status = DocumentStatus::finalVersion;
  expected.statusText = "final";
  expected.wordCount = 1200;
  expected.characterCount = 6400;
  expected.targetWordCount = 1500;
  expected.contentVersion = 1;
  expected.metadata = parseJson(std::string_view(R"({"pov":"Ann","fontFamily":"Lora","sectionType":"epilogue"})"))
                          .value();  // key order does not count
  expected.folderType = FolderType::notes;
  // The record holds local times while the row is compared in UTC, hence the toUtc() further down.
  expected.createdAt = created.toLocal();
  expected.updatedAt = updated.toLocal();
  EXPECT_TRUE(e == expected);
  EXPECT_EQ(e.sectionType(), "epilogue");
  EXPECT_EQ(e.fontFamily(), "Lora");

  // Written back through the stored names, the record gives the row's texts.
  EXPECT_EQ(documentTypeName(e.documentType), row.documentType);
  EXPECT_EQ(documentStatusStoredName(e.status), row.status);
  // Wraps the name in an optional so that a record without a folder type compares equal to a null
  // column.
  EXPECT_EQ(e.folderType ? std::optional(folderTypeName(*e.folderType)) : std::nullopt, row.folderType);
  EXPECT_EQ(e.createdAt.toUtc(), row.createdAt);
  // Writing the metadata out and decoding it again must give an equal value.
  EXPECT_EQ(decodeDocumentMetadata(dumpJson(*e.metadata)), e.metadata);
}

// The fallbacks are chapter for the type, draft for the status, and none for the folder type and
// the metadata. Names are matched exactly, so "Scene" is not scene. Metadata must be an object,
// either directly or inside one JSON string: the doubly encoded text is first read as a string,
// and that string is then read as the object with "glossary". "plain" also reads as a string, but
// its content is no object, so nothing is kept.
TEST(DocumentEntityRowTest, UnreadableColumnsTakeTheirFallbacks) {
  struct Case {
    const char* name;
    std::string documentType;
    std::string status;
    std::optional<std::string> folderType;
    std::optional<std::string> metadata;
    DocumentType expectedType;
    DocumentStatus expectedStatus;
    std::optional<FolderType> expectedFolder;
    std::optional<std::string> expectedSection;  // none: no metadata at all
  };
  const Case cases[] = {
      {"exact texts", "beat", "revised", "lore", R"({"sectionType":"part"})", DocumentType::beat,
       DocumentStatus::revised, FolderType::lore, "part"},
      {"letter case counts", "Scene", "Final", "Manuscript", std::nullopt, DocumentType::chapter,
       DocumentStatus::draft, std::nullopt, std::nullopt},
      {"a custom status id", "", "status-7", std::nullopt, std::nullopt, DocumentType::chapter,
       DocumentStatus::draft, std::nullopt, std::nullopt},
      {"doubly encoded metadata", "note", "draft", std::nullopt, R"("{\"sectionType\":\"glossary\"}")",
       DocumentType::note, DocumentStatus::draft, std::nullopt, "glossary"},
      {"array metadata", "note", "draft", std::nullopt, "[1,2]", DocumentType::note, DocumentStatus::draft,
       std::nullopt, std::nullopt},
      {"broken metadata", "note", "draft", std::nullopt, "{not json", DocumentType::note, DocumentStatus::draft,
       std::nullopt, std::nullopt},
      {"a text that is no object", "note", "draft", std::nullopt, R"("plain")", DocumentType::note,
       DocumentStatus::draft, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocumentEntry row;
    row.id = "d";
    row.documentType = c.documentType;
    row.status = c.status;
    row.folderType = c.folderType;
    row.metadata = c.metadata;
    const DocumentEntity e = DocumentEntity::fromEntry(row);
    EXPECT_EQ(e.documentType, c.expectedType);
    EXPECT_EQ(e.status, c.expectedStatus);
    EXPECT_EQ(e.folderType, c.expectedFolder);
    // Works as a test for metadata because the cases with readable metadata all carry a
    // sectionType.
    EXPECT_EQ(e.metadata.has_value(), c.expectedSection.has_value());
    EXPECT_EQ(e.sectionType(), c.expectedSection);
  }
}

// The load hands its rows over: a row given up makes the same record as a
// copied one, its parsed fields read before its texts move.
TEST(DocumentEntityRowTest, ARowGivenUpMakesTheSameRecord) {
  DocumentEntry row;
  row.id = "d1";
  row.projectId = "p";
  row.parentId = "folder";
  row.title = "Chapter One";
  row.synopsis = "A long enough synopsis to live outside the string's own buffer";
  row.documentType = "beat";
  row.icon = "star";
  row.colorLabel = "red";
  row.status = "revised";
  row.folderType = "lore";
  row.metadata = R"({"sectionType":"part","fontFamily":"Lora"})";
  row.sortOrder = 3;
  row.wordCount = 120;
  row.createdAt = DateTime::fromMillisecondsSinceEpoch(1000);
  row.updatedAt = DateTime::fromMillisecondsSinceEpoch(2000);
  const DocumentEntity copied = DocumentEntity::fromEntry(row);
  // The copy is the one given up, so row keeps its synopsis for the last check.
  DocumentEntry given = row;
  const DocumentEntity moved = DocumentEntity::fromEntry(std::move(given));
  EXPECT_TRUE(moved == copied);
  // The status column is the delicate one, as its text both selects the enum and moves into
  // statusText. Parsed after the move, it could find an emptied string and fall back to draft.
  EXPECT_EQ(moved.status, DocumentStatus::revised);
  EXPECT_EQ(moved.statusText, "revised");
  EXPECT_EQ(moved.documentType, DocumentType::beat);
  EXPECT_EQ(moved.folderType, FolderType::lore);
  EXPECT_EQ(moved.sectionType(), "part");
  EXPECT_EQ(moved.synopsis, row.synopsis);
}

TEST(DocumentEntityRowTest, CopiesReplaceOnlyWhatIsGiven) {
  DocumentEntity base;
  base.id = "d";
  base.title = "One";
  base.synopsis = "kept";
  // An empty object is still metadata: copyWith({}) has to carry it over, and fontFamily() finds
  // no key in it.
  base.metadata = Json::object();
  EXPECT_TRUE(base.copyWith({}) == base);

  // An explicit nullopt means the same as leaving the field out. Designated initializers must
  // follow the order in which the fields are declared.
  const DocumentEntity copy = base.copyWith({.title = "Two", .synopsis = std::nullopt, .wordCount = 5});
  EXPECT_EQ(copy.title, "Two");
  EXPECT_EQ(copy.wordCount, 5);
  EXPECT_EQ(copy.synopsis, "kept");  // none cannot clear it
  EXPECT_FALSE(copy == base);

  DocumentEntity later = base;
  // One microsecond is the smallest step used here, so equality may not round times.
  later.updatedAt = base.updatedAt + std::chrono::microseconds(1);
  EXPECT_FALSE(later == base);
  EXPECT_EQ(base.fontFamily(), std::nullopt);
}

TEST(DocumentEntityRowTest, EveryFieldTakesPartInEqualityAndEqualRecordsHashAlike) {
  DocumentEntity base;
  base.id = "d";
  base.projectId = "p";
  base.title = "One";
  base.metadata = parseJson(std::string_view(R"({"a":1,"b":{"c":[1,2]}})")).value();
  base.createdAt = DateTime::fromMillisecondsSinceEpoch(1000).toLocal();
  base.updatedAt = DateTime::fromMillisecondsSinceEpoch(2000).toLocal();

  // The same values with the metadata keys in another order and 1 written as 1.0.
  DocumentEntity same = base;
  // Equal records must hash alike, so hash() may depend neither on key order nor on whether a
  // number is held as an integer or a double, even inside the nested array.
  same.metadata = parseJson(std::string_view(R"({"b":{"c":[1.0,2]},"a":1})")).value();
  EXPECT_TRUE(same == base);
  EXPECT_EQ(same.hash(), base.hash());

  using Change = void (*)(DocumentEntity&);
  // Each entry must set a value that base does not have, or the comparison below fails; isExpanded
  // and includeInCompile therefore go to false and isFolder to true. An empty synopsis and a
  // target of 0 differ from the unset fields of base. Status and its stored text change
  // separately, since each counts alone. A field added to the record is covered only once it has
  // an entry here.
  const std::pair<const char*, Change> changes[] = {
      {"id", [](DocumentEntity& d) { d.id = "e"; }},
      {"project", [](DocumentEntity& d) { d.projectId = "q"; }},
      {"parent", [](DocumentEntity& d) { d.parentId = "f"; }},
      {"title", [](DocumentEntity& d) { d.title = "Two"; }},
      {"content", [](DocumentEntity& d) { d.content = "x"; }},
      {"synopsis", [](DocumentEntity& d) { d.synopsis = ""; }},
      {"type", [](DocumentEntity& d) { d.documentType = DocumentType::scene; }},
      {"icon", [](DocumentEntity& d) { d.icon = "57791"; }},
      {"colour label", [](DocumentEntity& d) { d.colorLabel = "blue"; }},
      {"sort order", [](DocumentEntity& d) { d.sortOrder = 1; }},
      {"depth", [](DocumentEntity& d) { d.depth = 1; }},
      {"expanded", [](DocumentEntity& d) { d.isExpanded = false; }},
      {"folder", [](DocumentEntity& d) { d.isFolder = true; }},
      {"include in compile", [](DocumentEntity& d) { d.includeInCompile = false; }},
      {"status", [](DocumentEntity& d) { d.status = DocumentStatus::revised; }},
      {"stored status text", [](DocumentEntity& d) { d.statusText = "s-42"; }},
      {"words", [](DocumentEntity& d) { d.wordCount = 1; }},
      {"characters", [](DocumentEntity& d) { d.characterCount = 1; }},
      {"target", [](DocumentEntity& d) { d.targetWordCount = 0; }},
      {"content version", [](DocumentEntity& d) { d.contentVersion = 1; }},
      {"metadata value", [](DocumentEntity& d) { (*d.metadata)["a"] = 2; }},
      {"no metadata", [](DocumentEntity& d) { d.metadata.reset(); }},
      {"folder type", [](DocumentEntity& d) { d.folderType = FolderType::notes; }},
      {"created", [](DocumentEntity& d) { d.createdAt += std::chrono::microseconds(1); }},
      {"updated", [](DocumentEntity& d) { d.updatedAt += std::chrono::microseconds(1); }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    // A new copy for each change, so that one field alone differs.
    DocumentEntity other = base;
    change(other);
    EXPECT_FALSE(other == base);
    // Unequal records may share a hash in general. For these fixed values a difference is
    // demanded, so that a field left out of hash() is noticed.
    EXPECT_NE(other.hash(), base.hash());
  }
}

}  // namespace
}  // namespace tellwick::binder
