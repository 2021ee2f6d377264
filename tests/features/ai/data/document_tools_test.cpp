/*
 * Sends the chat's document tools through the shared test harness and checks both the answer text
 * and the rows left in the database. SetUp seeds project pA with nested folders and two documents,
 * and pB with rows that a chat of pA must not reach. tool() runs a call in the chat of pA unless
 * another project is given, after which row(), projectRows() or the sqlcipher shell show what was
 * stored. Cases listed in a table share one database and run in order, so a write by one is seen
 * by the next. The project scope and the length limit are checked directly at the end.
 */
#include <gmock/gmock.h>

#include <QDirIterator>
#include <QUuid>

#include "features/ai/data/ai_tools_test_support.h"
#include "features/ai/data/services/tool_handlers/ai_tool_arguments.h"
#include "features/ai/data/services/tool_handlers/document_tool_handler.h"
#include "features/ai/domain/models/ai_session_record.h"
#include "features/binder/data/binder_document_queries.h"
#include "support/outside_programs.h"

namespace tellwick::ai {
namespace {

using editing::storedParagraphDocument;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// f1 holds f2 and f2 holds f3, a chain deep enough to try a move that would close a loop. b1 and
// bf exist but belong to pB, so an answer of "not found" for them comes from the project and not
// from an unknown id.
class DocumentToolsTest : public tooltest::AiToolsTest {
 protected:
  void SetUp() override {
    AiToolsTest::SetUp();
    // After SetUp the root of pA holds f1, a1 and a2. Position numbers in the move test count on
    // these three siblings, so another root row here would shift them.
    addFolder("f1", "Part One");
    addFolder("f2", "Part Two", "f1");
    addFolder("f3", "Deep", "f2");
    addDocument("a1", storedParagraphDocument("one two three"), "pA", "Opening");
    addDocument("a2", storedParagraphDocument("second"), "pA", "Second");
    addDocument("b1", storedParagraphDocument("another project's text"), "pB", "Theirs");
    addFolder("bf", "Their folder", std::nullopt, "pB");
  }
  // Every row of the project, every column, as text: what "nothing changed" is checked against.
  std::string projectRows(const std::string& projectId) {
    std::string dump;
    // Ordering by id makes two dumps comparable as plain strings; otherwise a different row order
    // alone would look like a change.
    auto rows = db().documentsTable().select(
        database::Query{.where = "project_id = ?", .args = {projectId}, .orderBy = "id ASC"});
    for (const auto& row : rows.value()) dump += row.toString() + "\n";
    return dump;
  }
  // The other project's rows as the sqlcipher shell reads them from the file.
  std::string outsideRows(const char* projectId) {
    // Snapshots are picked by the project of their document, hence the join. Reading from a
    // separate process shows what reached the file, not what this connection holds. projectId is
    // put straight into the SQL text, so pass a plain literal such as pB.
    return readWithSqlcipher("SELECT * FROM documents WHERE project_id = '" + std::string(projectId) +
                             "' ORDER BY id;\nSELECT s.* FROM document_snapshots s JOIN documents d ON d.id = "
                             "s.document_id WHERE d.project_id = '" + projectId + "';\n");
  }
  // The project given here is the chat's own and is separate from a projectId among the arguments;
  // the two may differ, as when a chat of pA asks for the list of pB. Pass std::nullopt for a chat
  // with no project.
  AiToolResult tool(const std::string& name, Json arguments, std::optional<std::string> project = std::string("pA")) {
    return run(call(name, std::move(arguments)), false, std::move(project));
  }
};

TEST_F(DocumentToolsTest, EachToolAnswersInItsOwnWords) {
  struct Case {
    const char* name;
    const char* tool;
    Json arguments;
    bool success;
    std::string content;
  };
  // Absent and empty are told apart by field: an empty synopsis is stored, an empty newTitle is
  // refused, and that refusal speaks of "title" although the argument was newTitle. Statuses match
  // by exact case, so "Final" fails where "final" would pass. f3 lies under f2, which lies under
  // f1, so moving f1 into f3 is refused, and a folder counts as its own descendant too.
  const std::vector<Case> cases = {
      {"rename with only newTitle", "rename_document", {{"documentId", "a1"}, {"newTitle", "Dawn"}}, true,
       "Document title updated to \"Dawn\"."},
      {"rename with an empty newTitle", "rename_document", {{"documentId", "a1"}, {"newTitle", ""}}, false,
       "Missing required parameter: title"},
      {"a title of a missing document", "update_document_title", {{"documentId", "zz"}, {"title", "X"}}, false,
       "Document not found: zz"},
      {"a capitalised status", "update_document_status", {{"documentId", "a1"}, {"status", "Final"}}, false,
       "Invalid status \"Final\". Must be one of: draft, revised, final"},
      {"a status", "update_document_status", {{"documentId", "a1"}, {"status", "revised"}}, true,
       "Document status updated to \"revised\"."},
      {"an empty synopsis", "update_document_synopsis", {{"documentId", "a1"}, {"synopsis", ""}}, true,
       "Document synopsis updated."},
      {"no synopsis", "update_document_synopsis", {{"documentId", "a1"}}, false,
       "Missing required parameter: synopsis"},
      {"compile flag off", "set_compile_flag", {{"documentId", "a1"}, {"includeInCompile", false}}, true,
       "Document excluded from compilation."},
      {"no compile flag", "set_compile_flag", {{"documentId", "a1"}}, false,
       "Missing required parameter: includeInCompile"},
      {"reading", "read_document_content", {{"documentId", "a2"}}, true, "second"},
      {"a folder into its own grandchild", "move_document", {{"documentId", "f1"}, {"newParentId", "f3"}}, false,
       "Cannot move a document into its own descendant."},
      {"a folder under itself", "move_document", {{"documentId", "f1"}, {"newParentId", "f1"}}, false,
       "Cannot move a document into its own descendant."},
      {"under a document", "move_document", {{"documentId", "a2"}, {"newParentId", "a1"}}, false,
       "Parent document is not a folder: a1"},
      {"under another project's folder", "move_document", {{"documentId", "a2"}, {"newParentId", "bf"}}, false,
       "Parent document not found: bf"},
      {"a type outside the list", "create_document", {{"projectId", "pA"}, {"title", "T"}, {"type", "novel"}}, false,
       "Invalid type \"novel\". Must be one of: chapter, scene, folder, note, statBlock, creature, item, quest, "
       "encounter, shop, table, handout, ability, recipe, spell, hazard, feat, affiliation, roomEntry, dmNote, "
       "npcDialogue"},
      {"under a document", "create_document", {{"projectId", "pA"}, {"title", "T"}, {"parentId", "a1"}}, false,
       "Parent document is not a folder: a1"},
      {"another project's list", "list_documents", {{"projectId", "pB"}}, false, "Project not found: pB"},
  };
  for (const Case& c : cases) {
    // The case name is printed with a failure, and the EXPECT checks let the remaining cases run
    // after one fails.
    SCOPED_TRACE(c.name);
    const AiToolResult result = tool(c.tool, c.arguments);
    EXPECT_EQ(result.success, c.success);
    EXPECT_EQ(result.content, c.content);
  }
  // The title comes from the first case and the status from the accepted "revised"; the refused
  // calls on a1 in between must not have overwritten either.
  EXPECT_EQ(row("a1").title, "Dawn");
  EXPECT_EQ(row("a1").status, "revised");
  EXPECT_FALSE(row("a1").includeInCompile);
  // Both refused moves of f1 must leave it at the root. Had the first one been stored, f1, f2 and
  // f3 would form a ring with no way up to the root.
  EXPECT_EQ(row("f1").parentId, std::nullopt);
}

TEST_F(DocumentToolsTest, AFolderIsMadeEmptyAndExcludedAndADocumentFromItsMarkdown) {
  const AiToolResult folder =
      tool("create_document", {{"projectId", "pA"}, {"title", "Act Two"}, {"type", "folder"}, {"parentId", "f1"}});
  ASSERT_TRUE(folder.success) << folder.content;
  // The answer ends in "ID ", a UUID of 36 characters and a full stop, so the id starts three
  // characters after the match. find takes the first "ID ", which means a title used here must not
  // contain that text itself.
  const std::string id = folder.content.substr(folder.content.find("ID ") + 3, 36);
  EXPECT_EQ(folder.content, "Document \"Act Two\" created with ID " + id + ".");
  // QUuid::Random is the UUID version made from random numbers; text that is no UUID would fail
  // this check as well.
  EXPECT_EQ(QUuid::fromString(QString::fromStdString(id)).version(), QUuid::Random);
  const database::DocumentEntry made = row(id);
  EXPECT_TRUE(made.isFolder);
  EXPECT_FALSE(made.includeInCompile);
  // A folder has no content to convert, so it keeps an empty string and content version 0, unlike
  // the scene below.
  EXPECT_EQ(made.content, "");
  EXPECT_EQ(made.contentVersion, 0);
  EXPECT_EQ(made.parentId, "f1");
  EXPECT_EQ(made.sortOrder, 1);  // after f2

  const AiToolResult scene =
      tool("create_document", {{"projectId", "pA"}, {"title", "Storm"}, {"type", "scene"}, {"content", "Rain fell."}});
  const database::DocumentEntry written = row(scene.content.substr(scene.content.find("ID ") + 3, 36));
  // The stored document is compared with its node ids taken out, so the check covers the text and
  // structure that came from the Markdown.
  EXPECT_EQ(withoutNodeIds(written.content), markdownJson("Rain fell."));
  // Content given at creation counts as the first write, hence version 1, and the two words of
  // "Rain fell." are counted at once.
  EXPECT_EQ(written.contentVersion, 1);
  EXPECT_EQ(written.wordCount, 2);
}

TEST_F(DocumentToolsTest, MovesAndDeletionsAreUndoneFromTheBinder) {
  // A fractional sortOrder is cut, not rounded: 2.9 becomes position 2 both in the answer and in
  // the row.
  EXPECT_EQ(tool("move_document", {{"documentId", "a2"}, {"newParentId", "f2"}, {"sortOrder", 2.9}}).content,
            "Document \"Second\" moved to parent=f2, position=2.");
  EXPECT_EQ(row("a2").parentId, "f2");
  // Depth counts the folders above: f1 is at 0, f2 at 1, so a document in f2 is at 2. It has to
  // change together with parentId.
  EXPECT_EQ(row("a2").depth, 2);
  EXPECT_EQ(row("a2").sortOrder, 2);
  EXPECT_EQ(tool("delete_document", {{"documentId", "a2"}}).content,
            "Document \"Second\" deleted. Use Ctrl+Z in the binder to undo.");
  EXPECT_TRUE(row("a2").isDeleted);

  binder::BinderDocumentQueries queries(db());
  // History runs backwards, so the first undo takes back the deletion and the second takes back
  // the move. After the first one a2 is live again but still lies in f2.
  ASSERT_TRUE(history->undo(queries, *worldbuilding));
  EXPECT_FALSE(row("a2").isDeleted);
  ASSERT_TRUE(history->undo(queries, *worldbuilding));
  EXPECT_EQ(row("a2").parentId, std::nullopt);
  // Undoing the move restores the depth along with the parent.
  EXPECT_EQ(row("a2").depth, 0);

  // An empty newParentId means the root. With no sortOrder the position is the number of root
  // rows, which already include a2 itself, giving 3.
  EXPECT_EQ(tool("move_document", {{"documentId", "a2"}, {"newParentId", ""}}).content,
            "Document \"Second\" moved to parent=root, position=3.");  // f1, a1 and itself at the root
}

TEST_F(DocumentToolsTest, DeletionSparesLinkedAndOpenDocuments) {
  // The row is inserted directly, with no location profile behind it, so the refusal below must
  // come from the document type alone.
  database::DocumentsTableCompanion place;
  place.id = "loc";
  place.projectId = "pA";
  place.title = "Harbour";
  place.documentType = "location";
  ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(place).ok());
  EXPECT_EQ(tool("delete_document", {{"documentId", "loc"}}).content,
            "Cannot delete location documents \u2014 this would orphan the linked entity. Delete the entity profile "
            "instead.");
  // While the editor holds a1 the deletion is refused; after close() the very same call succeeds,
  // so the refusal depends on the open editor and not on the document.
  auto editor = openEditor("a1");
  EXPECT_EQ(tool("delete_document", {{"documentId", "a1"}}).content,
            "Document \"Opening\" is currently open in the editor. Close it before deleting.");
  editor->close();
  EXPECT_TRUE(tool("delete_document", {{"documentId", "a1"}}).success);
  EXPECT_FALSE(row("loc").isDeleted);
}

TEST_F(DocumentToolsTest, ReadingManyStopsAtTenDocumentsAndTheSizeLimit) {
  // Twelve documents are asked for and reading stops after ten, so m9 is the last one shown and
  // m10 the first one left out.
  std::vector<std::string> ids;
  for (int i = 0; i < 12; ++i) {
    ids.push_back("m" + std::to_string(i));
    addDocument(ids.back(), storedParagraphDocument("text " + std::to_string(i)), "pA", "M" + std::to_string(i));
  }
  const std::string many = tool("read_multiple_documents", {{"documentIds", ids}}).content;
  EXPECT_NE(many.find("(m9)"), std::string::npos);
  EXPECT_EQ(many.find("(m10)"), std::string::npos);
  // An id that is a number is taken as its text here, so 7 is looked up as "7", while
  // read_document_content refuses a number outright. b1 exists in pB but is reported just like an
  // unknown id.
  EXPECT_THAT(tool("read_multiple_documents", {{"documentIds", Json::array({"b1", 7})}}).content,
              "## [Not Found] (b1)\n\n## [Not Found] (7)\n\n");

  // One character over the limit of 50000. The first document already does not fit, so the answer
  // is the notice alone; a1 would fit by itself but is not shown, because reading ends at the
  // first document that goes over.
  addDocument("huge", storedParagraphDocument(std::string(50001, 'w')), "pA", "Huge");
  EXPECT_EQ(tool("read_multiple_documents", {{"documentIds", Json::array({"huge", "a1"})}}).content,
            "[Truncated: output exceeded 50000 characters. Remaining documents not shown.]");
}

TEST_F(DocumentToolsTest, TheListHoldsTrashedRowsWithWordEstimates) {
  // A trashed document stays in the list, and its line carries no mark of the deletion.
  ASSERT_TRUE(database::DocumentOperations(db()).softDeleteDocument("a2").ok());
  const std::string listed = tool("list_documents", {{"projectId", "pA"}}).content;
  EXPECT_THAT(listed, StartsWith("id | type | status | words | parentId | \"title\"\n"
                                 "---|------|--------|-------|----------|--------\n"));
  // The word column is 3 for "one two three", a folder shows 0, and a row with no parent shows
  // "root".
  EXPECT_THAT(listed, HasSubstr("a1 | chapter | draft | 3 | root | \"Opening\"\n"));
  EXPECT_THAT(listed, HasSubstr("a2 | chapter | draft | 1 | root | \"Second\"\n"));
  EXPECT_THAT(listed, HasSubstr("f2 | folder | draft | 0 | f1 | \"Part Two\"\n"));
  // The row is removed with SQL because a soft deletion would leave it in the list. What remains
  // is a project with no rows at all.
  addDocument("c1", "", "pC");
  ASSERT_TRUE(connection().execute("DELETE FROM documents WHERE project_id = 'pC'"));
  // The chat must belong to pC as well; from a chat of pA the answer would be that the project was
  // not found.
  EXPECT_EQ(tool("list_documents", {{"projectId", "pC"}}, std::string("pC")).content, "No documents found in project.");
}

TEST_F(DocumentToolsTest, AChatWithoutAProjectReachesNothing) {
  const std::string before = projectRows("pA");
  // Reading and writing tools are both named here, since a chat without a project must not see the
  // texts any more than change them.
  for (const char* name : {"read_document_content", "update_document_title", "rename_document",
                           "update_document_synopsis", "create_document", "update_document_status", "list_documents",
                           "read_multiple_documents", "move_document", "delete_document", "set_compile_flag",
                           "update_document_content", "list_comments"}) {
    SCOPED_TRACE(name);
    // One object carries the arguments of all these tools together, so that a refusal comes from
    // the absent project and not from an absent argument.
    const Json arguments = {{"documentId", "a1"}, {"title", "X"}, {"projectId", "pA"}, {"documentIds", {"a1"}},
                            {"status", "final"}, {"synopsis", "s"}, {"includeInCompile", true}, {"content", "x"}};
    EXPECT_EQ(tool(name, arguments, std::nullopt).content, kNoProjectForChatText);
  }
  EXPECT_EQ(projectRows("pA"), before);
}

// Ids, texts and numbers a steered model might send; none changes anything it should not.
TEST_F(DocumentToolsTest, HostileArgumentsAreAnsweredAndChangeNothingElse) {
  const std::string theirs = projectRows("pB");
  const std::string theirsOutside = outsideRows("pB");
  // Guards the comparison at the end: two failed outside reads would both be empty and therefore
  // equal, which would prove nothing.
  ASSERT_NE(theirsOutside.find("Theirs"), std::string::npos);
  // Ten million characters lie above both the 200 allowed for an id and the 5000000 allowed for
  // content.
  const std::string tenMegabytes(10'000'000, 'x');
  struct Case {
    const char* name;
    const char* tool;
    Json arguments;
    std::string expected;  // the start of the answer
  };
  std::vector<Case> cases;
  // The extra arguments make each call complete for its tool, so the foreign document id is what
  // stops it.
  for (const char* name : {"read_document_content", "update_document_title", "update_document_synopsis",
                           "update_document_status", "move_document", "delete_document", "set_compile_flag",
                           "update_document_content"}) {
    cases.push_back({"another project's document", name,
                     {{"documentId", "b1"}, {"title", "X"}, {"synopsis", "s"}, {"status", "final"},
                      {"includeInCompile", false}, {"content", "x"}},
                     "Document not found: b1"});
  }
  // This tool answers per document, so a foreign id becomes an entry of its own instead of failing
  // the whole call.
  cases.push_back({"another project's document, read with others", "read_multiple_documents",
                   {{"documentIds", {"b1"}}}, "## [Not Found] (b1)"});
  cases.push_back({"another project's id", "list_documents", {{"projectId", "pB"}}, "Project not found: pB"});
  cases.push_back({"an id of 10 MB", "read_document_content", {{"documentId", tenMegabytes}},
                   "Invalid documentId: longer than 200 characters"});
  cases.push_back({"an empty id", "delete_document", {{"documentId", ""}}, "Missing required parameter: documentId"});
  // The % and _ signs are wildcards of SQL LIKE, and the others try quoting and paths. Ids are
  // compared as exact text, so none of them matches a1, and the answer repeats the id as it was
  // sent.
  for (const char* id : {"%", "_", "a1' OR '1'='1", "\"a1\"", "../a1", ".."}) {
    cases.push_back({"a pattern or path for an id", "delete_document", {{"documentId", id}},
                     std::string("Document not found: ") + id});
  }
  cases.push_back({"content of 10 MB", "update_document_content", {{"documentId", "a1"}, {"content", tenMegabytes}},
                   "Invalid content: longer than 5000000 characters"});
  // 1e300 is a valid JSON number but fits no integer type, and converting such a double to an
  // integer is undefined in C++. The range therefore has to be checked on the number before it is
  // converted.
  cases.push_back({"a sort order of 1e300", "move_document", {{"documentId", "a1"}, {"sortOrder", 1e300}},
                   "Invalid sortOrder: must be a whole number from 0 to 1000000"});
  cases.push_back({"a negative sort order", "move_document", {{"documentId", "a1"}, {"sortOrder", -1}},
                   "Invalid sortOrder: must be a whole number from 0 to 1000000"});
  // A text where a number belongs is a wrong type and answers "Error executing", whereas a number
  // out of range answers "Invalid".
  cases.push_back({"NaN as text", "move_document", {{"documentId", "a1"}, {"sortOrder", "NaN"}},
                   "Error executing move_document: sortOrder must be a number"});
  cases.push_back({"a number for an id", "read_document_content", {{"documentId", 42}},
                   "Error executing read_document_content: documentId must be a text"});
  // The ids all name a readable document, so the count alone is refused. This limit of 1000 is
  // separate from the ten documents that one call reads.
  cases.push_back({"5,000 ids", "read_multiple_documents", {{"documentIds", std::vector<std::string>(5000, "a1")}},
                   "Invalid documentIds: more than 1000 elements"});
  // The length is checked before the list of known types; in the other order the answer would
  // quote all 10,000 characters back.
  cases.push_back({"a type of 10,000 characters", "create_document",
                   {{"projectId", "pA"}, {"title", "T"}, {"type", std::string(10000, 't')}},
                   "Invalid type: longer than 255 characters"});
  // The folder "gone" is created and trashed further down, after this table is filled but before
  // the cases run.
  cases.push_back({"under a trashed folder", "create_document", {{"projectId", "pA"}, {"title", "T"}, {"parentId", "gone"}},
                   "Parent document not found: gone"});
  cases.push_back({"under another project's folder", "create_document",
                   {{"projectId", "pA"}, {"title", "T"}, {"parentId", "bf"}}, "Parent document not found: bf"});
  cases.push_back({"an unknown name", "drop_everything", Json::object(), "Unknown tool: drop_everything"});
  cases.push_back({"an empty name", "", Json::object(), "Unknown tool: "});
  // Tool names are matched exactly and not trimmed, so a1 is not deleted by this call.
  cases.push_back({"a trailing blank", "delete_document ", {{"documentId", "a1"}}, "Unknown tool: delete_document "});
  addFolder("gone", "Trashed folder");
  ASSERT_TRUE(database::DocumentOperations(db()).softDeleteDocument("gone").ok());
  // Taken after the trashed folder is in place, so that setup step does not count as a change made
  // by the cases.
  const std::string ours = projectRows("pA");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + std::string(" / ") + c.tool);
    const AiToolResult result = tool(c.tool, c.arguments);
    // Only the start is compared, because the answer for several documents goes on after its
    // heading.
    EXPECT_THAT(result.content, StartsWith(c.expected));
    EXPECT_LE(result.content.size(), kToolResultLimit);
  }
  EXPECT_EQ(projectRows("pA"), ours);
  EXPECT_EQ(projectRows("pB"), theirs);
  EXPECT_EQ(outsideRows("pB"), theirsOutside);

  // Outside text is stored as given and never becomes a path.
  for (const char* title : {"../../etc/passwd", "'; DROP TABLE documents; --"}) {
    SCOPED_TRACE(title);
    // These calls are meant to succeed: odd text is a valid title and has to come back from the
    // row character for character.
    ASSERT_TRUE(tool("update_document_title", {{"documentId", "a1"}, {"title", title}}).success);
    EXPECT_EQ(row("a1").title, title);
  }
  // Looks through the test's folder, with hidden files and subfolders, for a file path that took
  // up part of the title.
  QDirIterator files(path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (files.hasNext()) EXPECT_THAT(files.next().toStdString(), ::testing::Not(HasSubstr("passwd")));
  EXPECT_EQ(projectRows("pB"), theirs);
}

TEST_F(DocumentToolsTest, TheScopeFindsOnlyTheChatsRecordsOfEachKind) {
  // A comment names its document and no project, so the scope has to go through the document: k1
  // counts as pA by way of a1, k2 as pB by way of b1.
  comments::CommentEntity ours{.id = "k1", .documentId = "a1", .body = "ours", .authorName = "A"};
  comments::CommentEntity theirs{.id = "k2", .documentId = "b1", .body = "theirs", .authorName = "B"};
  ASSERT_TRUE(comments->addComment(ours).ok());
  ASSERT_TRUE(comments->addComment(theirs).ok());
  // Tags carry a project_id of their own, so for them the scope can compare the row directly.
  ASSERT_TRUE(connection().execute(
      "INSERT INTO tags (id, project_id, name) VALUES ('t1', 'pA', 'a'), ('t2', 'pB', 'b')"));
  const AiToolScope scope(db(), std::string("pA"));
  EXPECT_TRUE(scope.contains(AiScopedKind::comment, "k1").value());
  EXPECT_FALSE(scope.contains(AiScopedKind::comment, "k2").value());
  EXPECT_TRUE(scope.contains(AiScopedKind::tag, "t1").value());
  EXPECT_FALSE(scope.contains(AiScopedKind::tag, "t2").value());
  // An unknown id gives false just like a foreign one; neither is an error, so value() holds in
  // both cases.
  EXPECT_FALSE(scope.contains(AiScopedKind::tag, "missing").value());
  // folder() gives an empty optional for a row that is no folder as well as for another project's
  // folder.
  EXPECT_TRUE(scope.folder("f1").value().has_value());
  EXPECT_FALSE(scope.folder("a1").value().has_value());
  EXPECT_FALSE(scope.folder("bf").value().has_value());
  // Without a project even an existing document is not found; no project does not mean every
  // project.
  EXPECT_FALSE(AiToolScope(db(), std::nullopt).document("a1").value().has_value());
}

TEST(AiToolResultBoundTest, LongResultsAreCutAtALineEnd) {
  // A text of exactly the limit passes unchanged, so the limit itself is still allowed.
  const std::string fits(kToolResultLimit, 'x');
  EXPECT_EQ(boundToolContent(fits), fits);
  // Lines of 100 characters, line end included, are added until the text is longer than the limit.
  std::string lines;
  while (lines.size() <= kToolResultLimit) lines += std::string(99, 'l') + "\n";
  const std::string cut = boundToolContent(lines);
  EXPECT_LE(cut.size(), kToolResultLimit);
  // The cut falls after a whole line and the notice follows it, so no half line is left. The
  // notice counts towards the limit too.
  EXPECT_THAT(cut, ::testing::EndsWith(std::string(99, 'l') + "\n" + kToolResultTruncation));
  // With no line end to cut at, the text is cut inside the line, and text and notice together fill
  // the limit exactly.
  const std::string oneLine = boundToolContent(std::string(kToolResultLimit + 1, 'y'));
  EXPECT_EQ(oneLine.size(), kToolResultLimit);
  EXPECT_THAT(oneLine, ::testing::EndsWith(kToolResultTruncation));
}

}  // namespace
}  // namespace tellwick::ai
