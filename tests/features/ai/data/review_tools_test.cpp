/*
 * Runs the AI tools for comments, bookmarks, snapshots, tags, search, goals and the scratchpad by
 * name, and checks both the answer text and the rows left in the database. A call goes out as a
 * chat in project pA unless the test passes another project, so the rows seeded for pB show
 * whether a tool reached outside its scope. Generated ids are read back from the answers and put
 * into the expected strings or into later calls. Undo tests prepare their rows first, then call
 * startSession, run the tools and hand the record from endSessionAsRecord to undo; the prepared
 * state is what undo has to bring back.
 */
#include <gmock/gmock.h>

#include <QString>

#include "features/ai/data/ai_tools_test_support.h"
#include "features/ai/data/services/tool_handlers/ai_tool_arguments.h"
#include "features/ai/data/services/tool_handlers/annotation_tool_handler.h"
#include "features/ai/data/services/tool_handlers/search_tool_handler.h"

namespace tellwick::ai {
namespace {

using editing::storedParagraphDocument;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Builds version 1 document JSON from (id, text) pairs, one paragraph node per pair and in the
// given order. The tests choose the node ids themselves so that an anchor can be compared with a
// known id such as "p2".
std::string paragraphs(const std::vector<std::pair<std::string, std::string>>& nodes) {
  Json list = Json::array();
  for (const auto& [id, text] : nodes) {
    // The text sits in an object of its own beside an empty spans array, so the paragraphs carry
    // no inline formatting.
    list.push_back(Json{{"type", "paragraph"}, {"id", id}, {"text", {{"text", text}, {"spans", Json::array()}}}});
  }
  return dumpJson(Json{{"version", 1}, {"nodes", list}});
}

// Fills a comment as a person would have left it. The author "Ann" and the date are fixed, so such
// rows stay the same between runs.
comments::CommentEntity comment(const std::string& id, const std::string& documentId, const std::string& body) {
  comments::CommentEntity made;
  made.id = id;
  made.documentId = documentId;
  made.body = body;
  made.authorName = "Ann";
  made.createdAt = DateTime::local(2024, 1, 1, 9, 0);
  return made;
}

// The id a creation answer names ("... created with ID <id>." or "... with ID <id> (...).").
std::string idInAnswer(const std::string& answer) {
  // Skips the three characters of "ID " to land on the id. The first "ID " in the answer is taken,
  // so names that a test gives to tags or snapshots must not contain that text, because they are
  // printed before the id.
  const std::size_t from = answer.find("ID ") + 3;
  // A space or a full stop ends the id, which covers both answer forms: "ID ab1." and "ID ab1
  // (document-level)." each give "ab1". An id may therefore hold neither character.
  const std::size_t to = answer.find_first_of(" .", from);
  return answer.substr(from, to - from);
}

// Two projects: pA, the chat's ("The Harbour", a novel), and pB with one
// document, one comment, one bookmark, one tag and a scratchpad of its own.
class ReviewToolsTest : public tooltest::AiToolsTest {
 protected:
  // Overrides the base SetUp, so the base version has to be called here by hand. The checks are
  // ASSERT because a fatal failure in SetUp keeps the test body from running on half-seeded data.
  void SetUp() override {
    AiToolsTest::SetUp();
    ASSERT_TRUE(connection().execute(
        "INSERT INTO projects (id, title, project_type) VALUES ('pA', 'The Harbour', 'novel'), ('pB', 'Theirs', 'poetry')"));
    // The paragraphs are chosen for the anchor cases: "Lanterns" stands in both p2 and p4, so the
    // first one has to win, and p5 starts with an "x" so that its first special letter is not at
    // offset 0. Changing any of these texts shifts the offsets in the anchor table.
    addDocument("d1",
                paragraphs({{"p1", "The storm came in."},
                            {"p2", "Lanterns swung over the quay."},
                            {"p3", "Nobody slept."},
                            {"p4", "Lanterns again."},
                            {"p5", "x\u0130stanbul, Stra\u00dfe, \u03a3\u039f\u03a3 and \U0001F642 end"}}),
                "pA", "Opening");
    // The single word "second" matters to the restore test, which expects 1 word and 6 characters
    // for this document.
    addDocument("a2", storedParagraphDocument("second"), "pA", "Second");
    addDocument("a3", storedParagraphDocument("third"), "pA", "Third");
    // Stored as bare text instead of document JSON, so it has no nodes to which a comment could be
    // anchored.
    addDocument("plain", "Lanterns in older plain text", "pA", "Old");
    addDocument("b1", storedParagraphDocument("theirs"), "pB", "Theirs");
    addDocument("b2", storedParagraphDocument("theirs too"), "pB", "Theirs too");
    // The comment, bookmark, tag link and scratchpad of pB are written through the services, not
    // through the tools, because a tool call made for pA is meant to be refused there.
    ASSERT_TRUE(comments->addComment(comment("kB", "b1", "theirs")).ok());
    auto theirBookmark = bookmarks->createBookmark("", "b1", "b2", "pB");
    ASSERT_TRUE(theirBookmark.ok());
    // The bookmark's id is not chosen here but comes back from createBookmark, so it is kept for
    // the test that tries to remove this bookmark from pA.
    theirBookmarkId = theirBookmark.value().id;
    ASSERT_TRUE(connection().execute("INSERT INTO tags (id, project_id, name) VALUES ('tB', 'pB', 'theirs')"));
    ASSERT_TRUE(tags->addTagToDocument("b1", "tB").ok());
    auto saved = scratchpad->saveContent("pB", "their notes");
    ASSERT_TRUE(saved.ok()) << saved.error().message();
  }

  // Runs one tool call to its end and returns the answer. The project argument is the chat's own
  // project, separate from any projectId inside the arguments; the two differ in the tests that
  // ask for pB from a chat in pA.
  AiToolResult tool(const std::string& name, Json arguments, std::optional<std::string> project = std::string("pA")) {
    return run(call(name, std::move(arguments)), false, std::move(project));
  }
  // For calls that wait on an open editor's save.
  AiToolResult toolAdvancing(const std::string& name, Json arguments) {
    QFuture<AiToolResult> future = executor->execute(call(name, std::move(arguments)), false, std::string("pA"));
    // QFuture::result() would block on a call that has not finished, so it is read only once the
    // fake clock has brought the future to its end. Otherwise an empty result is returned, and the
    // caller's comparison of the content fails.
    return finishOnFakeClock(future) ? future.result() : AiToolResult{};
  }
  // Reads one comment straight from its table, past the comment service. The first value() unwraps
  // the query result and the second the row itself, so the id must exist.
  sql::Row commentRow(const std::string& id) {
    return connection()
        .selectOne("SELECT anchor_node_id, anchor_start_offset, anchor_end_offset, author_name, body, resolved_at "
                   "FROM comments WHERE id = ?",
                   {id})
        .value()
        .value();
  }
  // What the second project holds in every table these tools reach.
  std::string theirRows() {
    // The rows become one string, with a bar after each value and a line break after each row, so
    // that two moments can be compared with a single EXPECT_EQ. The snapshot ids are included
    // because a restore that got through would also leave a new snapshot behind.
    std::string dump;
    for (const char* sql :
         {"SELECT id, title, content, content_version, word_count FROM documents WHERE project_id = 'pB' ORDER BY id",
          "SELECT c.id, c.body, c.resolved_at FROM comments c JOIN documents d ON d.id = c.document_id "
          "WHERE d.project_id = 'pB' ORDER BY c.id",
          "SELECT id, source_doc_id, target_doc_id, label FROM bookmarks WHERE project_id = 'pB' ORDER BY id",
          "SELECT id, name, color FROM tags WHERE project_id = 'pB' ORDER BY id",
          "SELECT id, document_id, tag_id FROM document_tags WHERE tag_id = 'tB' ORDER BY id",
          "SELECT project_id, content FROM scratchpad_entries WHERE project_id = 'pB'",
          "SELECT s.id FROM document_snapshots s JOIN documents d ON d.id = s.document_id WHERE d.project_id = 'pB'"}) {
      auto rows = connection().select(sql);
      // A failed query is reported here and then skipped, so the remaining tables are still
      // dumped.
      EXPECT_TRUE(rows.ok()) << sql;
      if (!rows) continue;
      for (const sql::Row& row : rows.value()) {
        for (const sql::Value& value : row.values()) dump += value.toString() + "|";
        dump += "\n";
      }
    }
    return dump;
  }
  // Set in SetUp, from the bookmark b1 to b2.
  std::string theirBookmarkId;
};

TEST_F(ReviewToolsTest, AnchorsAreFoundInTheFirstNodeThatQuotesThePassage) {
  // One anchor text with the place where it should land. The offsets count UTF-16 units within the
  // node's text, with the end exclusive; cases that stay at document level leave both at 0.
  struct Case {
    const char* name;
    std::string document;
    std::string anchor;
    std::string node;  // empty: document-level
    int start = 0;
    int end = 0;
  };
  // Example for the offsets: in p5 the "x" is unit 0 and the eight units of the city name fill 1
  // to 8, giving 1 and 9. The emoji takes units 27 and 28, so the anchor with " end" runs from 27
  // to 33. The dotted capital I, the sharp s and the final sigma are there because changing their
  // case can alter the length or yield a different letter, which would shift or lose a match made
  // on converted text.
  const std::vector<Case> cases = {
      {"other letter case", "d1", "LANTERNS SWUNG", "p2", 0, 14},
      {"in the second and the fourth paragraph", "d1", "lanterns", "p2", 0, 8},
      {"across two paragraphs", "d1", "came in.\nLanterns", ""},
      {"inside a word", "d1", "body sl", "p3", 2, 9},
      {"plain text never anchors", "plain", "Lanterns", ""},
      {"only blanks", "d1", "   ", ""},
      {"a dotted capital I", "d1", "\u0130stanbul", "p5", 1, 9},
      {"a sharp s", "d1", "STRA\u00dfE", "p5", 11, 17},
      {"a final sigma", "d1", "\u03c3\u03bf\u03c2", "p5", 19, 22},
      {"an emoji counts two units", "d1", "\U0001F642 end", "p5", 27, 33},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The comments pile up on the same document from case to case. That does no harm, since each
    // row is looked up by the id in its own answer.
    const AiToolResult made =
        tool("add_comment", {{"documentId", c.document}, {"body", "Look here"}, {"anchorText", c.anchor}});
    ASSERT_TRUE(made.success) << made.content;
    const std::string id = idInAnswer(made.content);
    const sql::Row row = commentRow(id);
    EXPECT_EQ(row["author_name"].asText(), kAiCommentAuthor);
    EXPECT_EQ(row["anchor_node_id"].asText(), c.node);
    // An anchor that cannot be placed is not an error: the comment is still made, the answer says
    // so, and both offsets are 0.
    if (c.node.empty()) {
      EXPECT_EQ(made.content, "Comment created with ID " + id + " (document-level).");
      EXPECT_EQ(row["anchor_start_offset"].asInt(), 0);
      EXPECT_EQ(row["anchor_end_offset"].asInt(), 0);
    } else {
      // The answer quotes the anchor as it was sent, not as the document spells it: "LANTERNS
      // SWUNG" comes back in capitals.
      EXPECT_EQ(made.content, "Comment created with ID " + id + " (anchored to \"" + c.anchor + "\").");
      EXPECT_EQ(row["anchor_start_offset"].asInt(), c.start);
      EXPECT_EQ(row["anchor_end_offset"].asInt(), c.end);
    }
  }
  // Offsets never pass the node's text, whatever the anchor's own length.
  const std::string text = "x\u0130";
  const auto found = AiAnchorResolver::resolveIn(paragraphs({{"n", text}}), "\u0130");
  ASSERT_TRUE(found.has_value());
  EXPECT_LE(found->endOffset, QString::fromStdString(text).size());
  // Content that is empty, or whose nodes are not a list, gives no anchor instead of an exception.
  EXPECT_EQ(AiAnchorResolver::resolveIn("", "x"), std::nullopt);
  EXPECT_EQ(AiAnchorResolver::resolveIn(R"({"version":1,"nodes":"broken"})", "x"), std::nullopt);
}

TEST_F(ReviewToolsTest, BookmarksAreListedBothWaysWithTitlesAndLabels) {
  // The ids are needed before the expected listing can be written. Only this bookmark has a label,
  // so the listing shows one line with "[echo]" and one without brackets.
  const std::string out = idInAnswer(
      tool("add_bookmark", {{"sourceDocumentId", "d1"}, {"targetDocumentId", "a2"}, {"label", "echo"}}).content);
  const std::string in = idInAnswer(tool("add_bookmark", {{"sourceDocumentId", "a3"}, {"targetDocumentId", "d1"}}).content);
  const std::string expected = "## Outgoing Bookmarks\n- " + out + " \u2192 \"Second\" (a2) [echo]\n" +
                               "## Incoming Bookmarks\n- " + in + " \u2190 \"Third\" (a3)\n";
  EXPECT_EQ(tool("list_bookmarks", {{"documentId", "d1"}}).content, expected);
  EXPECT_EQ(tool("list_bookmarks", {{"documentId", "d1"}, {"direction", "outgoing"}}).content,
            "## Outgoing Bookmarks\n- " + out + " \u2192 \"Second\" (a2) [echo]\n");
  // A direction that is not recognised lists neither side, although d1 has a bookmark each way at
  // this point. The call still counts as a success.
  for (const char* direction : {"OUT", ""}) {
    SCOPED_TRACE(direction);
    EXPECT_EQ(tool("list_bookmarks", {{"documentId", "d1"}, {"direction", direction}}),
              (AiToolResult{"c1", "list_bookmarks", true, "No bookmarks found for this document."}));
  }
  // A document gone since (its row removed) is named "Unknown".
  ASSERT_TRUE(connection().execute("DELETE FROM documents WHERE id = 'a3'"));
  EXPECT_THAT(tool("list_bookmarks", {{"documentId", "d1"}, {"direction", "incoming"}}).content,
              HasSubstr("\u2190 \"Unknown\" (a3)"));

  // The pair of source and target decides what a duplicate is: the first bookmark had the label
  // "echo" and this one has none, yet it is refused. The reverse pair, a2 to d1, is accepted below
  // as a bookmark of its own.
  EXPECT_EQ(tool("add_bookmark", {{"sourceDocumentId", "d1"}, {"targetDocumentId", "a2"}}),
            (AiToolResult{"c1", "add_bookmark", false, "A bookmark from this source to this target already exists."}));
  EXPECT_TRUE(tool("add_bookmark", {{"sourceDocumentId", "a2"}, {"targetDocumentId", "d1"}}).success);
  EXPECT_EQ(tool("remove_bookmark", {{"bookmarkId", out}}).content, "Bookmark " + out + " removed.");
  // Removing the same bookmark twice is answered as not found, not as a second success.
  EXPECT_EQ(tool("remove_bookmark", {{"bookmarkId", out}}).content, "Bookmark not found: " + out);
}

TEST_F(ReviewToolsTest, ARestoreKeepsTheCurrentTextAndWritesTheSnapshotWithItsCounts) {
  const AiToolResult made = tool("create_snapshot", {{"documentId", "a2"}, {"name", "First draft"}});
  const std::string id = idInAnswer(made.content);
  EXPECT_EQ(made.content, "Snapshot \"First draft\" created with ID " + id + ".");
  // Taken before the document is overwritten; it is the exact text that the restore must write
  // back.
  const std::string before = stored("a2");
  // The last argument marks the snapshot as automatic, which the listing shows as "[auto]".
  ASSERT_TRUE(snapshots->createSnapshot(before, "a2", "Timed", true).ok());
  EXPECT_THAT(tool("list_snapshots", {{"documentId", "a2"}}).content, HasSubstr("| \"Timed\" [auto] | "));
  EXPECT_THAT(tool("list_snapshots", {{"documentId", "a3"}}).content, "No snapshots found for this document.");

  const std::string later = storedParagraphDocument("a much longer later text");
  // The counts belong to the later text, 5 words and 24 characters. They differ from those of the
  // snapshot's text, so a restore that wrote the content but left the counts alone would show.
  ASSERT_TRUE(database::DocumentOperations(db()).updateDocumentContent("a2", later, 1, 5, 24).ok());
  // The session starts after the later text is in place, so that text, and not the first draft, is
  // what undo has to return to.
  executor->startSession("plan");
  EXPECT_EQ(tool("restore_snapshot", {{"documentId", "a2"}, {"snapshotId", id}}),
            (AiToolResult{"c1", "restore_snapshot", true, "Document restored to snapshot \"First draft\"."}));
  const database::DocumentEntry restored = row("a2");
  EXPECT_EQ(restored.content, before);
  EXPECT_EQ(restored.contentVersion, 1);
  // Counts of "second", the text in the snapshot: 1 word, 6 characters.
  EXPECT_EQ(restored.wordCount, 1);
  EXPECT_EQ(restored.characterCount, 6);
  const auto kept = snapshots->getSnapshots("a2").value();
  ASSERT_FALSE(kept.empty());
  // The snapshot at the front is the one made by the restore itself, although "First draft" and
  // "Timed" exist too. It holds the text that the restore replaced, so nothing is lost by
  // restoring.
  EXPECT_EQ(kept.front().name, kBeforeRestoreSnapshotName);
  EXPECT_EQ(kept.front().content, later);

  // A snapshot of another document, of either project, is not found.
  const std::string ofA3 = snapshots->createSnapshot(stored("a3"), "a3", "Other").value().id;
  const std::string ofB1 = snapshots->createSnapshot(stored("b1"), "b1", "Theirs").value().id;
  for (const std::string& other : {ofA3, ofB1}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(tool("restore_snapshot", {{"documentId", "a2"}, {"snapshotId", other}}).content,
              "Snapshot not found: " + other);
  }
  // Neither refused restore may touch the document, which still holds the text of the first
  // restore.
  EXPECT_EQ(stored("a2"), before);

  // Undo brings back the text from before the session.
  const AiUndoOutcome outcome = undo(endSessionAsRecord());
  EXPECT_EQ(outcome.error, std::nullopt);
  EXPECT_EQ(stored("a2"), later);
}

TEST_F(ReviewToolsTest, AnEditorThatCannotSaveStopsSnapshotsAndRestores) {
  // This snapshot has to exist before the trigger does, so that the restore below names a valid id
  // and can fail only at the editor's save.
  const std::string id = idInAnswer(tool("create_snapshot", {{"documentId", "a2"}, {"name", "Kept"}}).content);
  auto editor = openEditor("a2");
  // Aborts any update of a document's content, which makes the open editor's save fail while reads
  // and other tables keep working.
  ASSERT_TRUE(connection().execute(
      "CREATE TRIGGER refuse_saves BEFORE UPDATE OF content ON documents BEGIN SELECT RAISE(ABORT, 'busy'); END"));
  // Leaves typing in the editor that the database does not have. Both tools want this text saved
  // first: a snapshot would otherwise miss it, and a restore would write over it.
  editor->add(editing::UpdateContentEvent(storedParagraphDocument("unsaved typing")));
  const std::string before = stored("a2");
  // Counted before the two calls, because a failed restore must not leave its own "before"
  // snapshot either.
  const std::size_t snapshotsBefore = snapshots->getSnapshots("a2").value().size();
  EXPECT_EQ(toolAdvancing("restore_snapshot", {{"documentId", "a2"}, {"snapshotId", id}}).content,
            "Could not save editor state for document a2");
  EXPECT_EQ(toolAdvancing("create_snapshot", {{"documentId", "a2"}, {"name", "Now"}}).content,
            "Could not save editor state for document a2");
  EXPECT_EQ(stored("a2"), before);
  EXPECT_EQ(snapshots->getSnapshots("a2").value().size(), snapshotsBefore);
  // Checked before the pointer-like value is used on the next line. The unsaved typing must
  // survive both failed calls.
  ASSERT_TRUE(editor->loaded());
  EXPECT_EQ(editor->loaded()->currentContent, storedParagraphDocument("unsaved typing"));
  // Lets content updates through again before the fixture is taken down.
  ASSERT_TRUE(connection().execute("DROP TRIGGER refuse_saves"));
}

TEST_F(ReviewToolsTest, SearchWritesWholeDocumentsAndAlwaysEndsWithTheTotal) {
  // Sixty lines with one match each. Two such documents give 120 matches, so the limit of 100
  // falls in the middle of the second one.
  std::string sixty;
  for (int i = 0; i < 60; ++i) sixty += "a gull here\n";
  addDocument("s1", paragraphs({{"q1", sixty}}), "pA", "Gulls one");
  addDocument("s2", paragraphs({{"q2", sixty}}), "pA", "Gulls two");
  const std::string both = tool("search_project", {{"projectId", "pA"}, {"query", "gull"}}).content;
  EXPECT_THAT(both, StartsWith("## \"Gulls one\" (s1)\n  - ...a **gull** here...\n"));
  std::size_t lines = 0;
  // Counts the excerpts by their opening text. Searching on from at + 1 steps past the one just
  // found; the sum is 120 and not 100 because a document that has been started is written to its
  // end.
  for (std::size_t at = both.find("  - ..."); at != std::string::npos; at = both.find("  - ...", at + 1)) ++lines;
  EXPECT_EQ(lines, 120u);
  EXPECT_THAT(both, EndsWith("  - ...a **gull** here...\n[Truncated \u2014 more than 100 matches]\n\n"
                             "Total: 120 matches across 2 documents."));
  // A document after the listing's end is not written but still counted.
  addDocument("s4", paragraphs({{"q4", "one gull more"}}), "pA", "Gulls three");
  EXPECT_THAT(tool("search_project", {{"projectId", "pA"}, {"query", "gull"}}).content,
              EndsWith("  - ...a **gull** here...\n[Truncated \u2014 more than 100 matches]\n\n"
                       "Total: 120 matches across 3 documents."));

  // A pattern that does not compile is answered like a search without results.
  EXPECT_EQ(tool("search_project", {{"projectId", "pA"}, {"query", "("}, {"useRegex", true}}).content,
            "No matches found for \"(\".");
  // "^" matches without covering any character, so there is nothing to print in bold and a
  // placeholder takes its place.
  EXPECT_THAT(tool("search_project", {{"projectId", "pA"}, {"query", "^"}, {"useRegex", true}}).content,
              HasSubstr("**(match)**"));
  // "gul" occurs inside "gull" but not as a word of its own.
  EXPECT_EQ(tool("search_project", {{"projectId", "pA"}, {"query", "gul"}, {"wholeWord", true}}).content,
            "No matches found for \"gul\".");

  std::string many;
  // 40000 matches in a single document. Since a document is written whole, the match limit alone
  // cannot keep this answer short, and the limit on the answer's size has to cut it.
  for (int i = 0; i < 40000; ++i) many += "skua ";
  addDocument("s3", paragraphs({{"q3", many}}), "pA", "Skuas");
  const std::string bounded = tool("search_project", {{"projectId", "pA"}, {"query", "skua"}}).content;
  // Measured in UTF-16 units through QString, not in the bytes of the std::string. The closing
  // lines are part of the measured length, so room for them has to be left when the listing is
  // cut.
  EXPECT_LE(QString::fromStdString(bounded).size(), static_cast<qsizetype>(kToolResultLimit));
  EXPECT_THAT(bounded, EndsWith(std::string(kToolResultTruncation) + "\n[Truncated \u2014 more than 100 matches]\n\n" +
                                "Total: 40000 matches across 1 documents."));
}

TEST_F(ReviewToolsTest, FactsGoalsAndWordCountsComeFromTheProject) {
  // Inserts a goal straight into the table. The minute sets the creation time and with it the
  // place in the listing, which runs from newest to oldest: g3, g2, g1.
  const auto goal = [this](const char* id, std::optional<std::string> project, std::optional<std::string> title,
                           std::int64_t current, std::int64_t target, int minute,
                           std::optional<DateTime> end = std::nullopt) {
    database::GoalsCompanion c;
    c.id = id;
    c.projectId = std::move(project);
    c.type = "daily";
    c.status = "active";
    c.title = std::move(title);
    c.currentWords = current;
    c.targetWords = target;
    c.startDate = DateTime::utc(2025, 1, 1);
    c.endDate = end;
    c.createdAt = DateTime::utc(2025, 1, 1, 9, minute);
    c.updatedAt = DateTime::utc(2025, 1, 1, 9, minute);
    // ASSERT leaves only this lambda, not the test. It also needs a void return type, so the
    // lambda cannot return anything.
    ASSERT_TRUE(db().goals().insert(c).ok());
  };
  EXPECT_EQ(tool("list_goals", {{"projectId", "pA"}}).content, "No goals found for this project.");
  goal("g1", "pA", "Draft", 250, 1000, 1, DateTime::local(2025, 3, 1, 18, 0));
  // A goal without a project is listed for pA too, and without a title it is named after its type,
  // "daily goal".
  goal("g2", std::nullopt, std::nullopt, 10, 0, 2);
  // With g2 this covers targets that cannot be divided by sensibly: 0 and -5 both show 0.0%, while
  // 250 of 1000 gives 25.0%.
  goal("g3", "pA", "Backwards", 5, -5, 3);
  // Belongs to pB and must be missing from the listing.
  goal("gB", "pB", "Theirs", 1, 2, 4);
  EXPECT_EQ(tool("list_goals", {{"projectId", "pA"}}).content,
            "- g3 | active | \"Backwards\" | 5/-5 words (0.0%)\n"
            "- g2 | active | \"daily goal\" | 10/0 words (0.0%)\n"
            "- g1 | active | \"Draft\" | 250/1000 words (25.0%)\n"
            "  Deadline: 2025-03-01\n");

  addFolder("f1", "Part One");
  const std::string info = tool("get_project_info", {{"projectId", "pA"}}).content;
  EXPECT_THAT(info, StartsWith("# The Harbour\n**Type:** novel\n**Total word count:** "));
  // The four documents are d1, a2, a3 and plain; the folder is counted apart from them.
  EXPECT_THAT(info, HasSubstr("**Documents:** 4 (+ 1 folders)\n**Characters:** 0\n**Locations:** 0\n"));
  EXPECT_THAT(info, EndsWith("\n## Active Goals\n- Backwards: 5/-5 words\n- daily goal: 10/0 words\n"
                             "- Draft: 250/1000 words\n"));
  // The chat's project and the requested one are both pZ, so the call is in scope although no such
  // project row exists. The answer falls back to "Unknown" and zeros instead of an error.
  EXPECT_THAT(tool("get_project_info", {{"projectId", "pZ"}}, std::string("pZ")).content,
              StartsWith("# Unknown\n**Type:** unknown\n**Total word count:** 0\n**Documents:** 0 (+ 0 folders)\n"));

  // With 100 words on each row the answer tells how many rows were summed: 400 means four.
  ASSERT_TRUE(connection().execute("UPDATE documents SET word_count = 100 WHERE project_id = 'pA'"));
  ASSERT_TRUE(database::DocumentOperations(db()).softDeleteDocument("a3").ok());
  EXPECT_EQ(tool("get_project_word_count", {{"projectId", "pA"}}).content, "Total project word count: 400");
}

TEST_F(ReviewToolsTest, TagsAreMadeListedAndLinkedOnlyWithinTheProject) {
  EXPECT_EQ(tool("list_tags", {{"projectId", "pA"}}).content, "No tags in this project.");
  const std::string first = idInAnswer(tool("create_tag", {{"projectId", "pA"}, {"name", "Motif"}, {"color", "#FF5733"}}).content);
  // A tag's name need not be unique: the same name gives a second tag with another id.
  const AiToolResult again = tool("create_tag", {{"projectId", "pA"}, {"name", "Motif"}});
  EXPECT_EQ(again.content, "Tag \"Motif\" created with ID " + idInAnswer(again.content) + ".");
  EXPECT_NE(idInAnswer(again.content), first);
  // An empty documentId counts as not given, so the tags of the whole project are listed. The
  // second "Motif" is there as well, hence HasSubstr.
  EXPECT_THAT(tool("list_tags", {{"projectId", "pA"}, {"documentId", ""}}).content,
              HasSubstr("- " + first + " | \"Motif\" [#FF5733]\n"));
  EXPECT_EQ(tool("list_tags", {{"projectId", "pA"}, {"documentId", "d1"}}).content, "No tags on this document.");
  EXPECT_EQ(tool("add_tag_to_document", {{"documentId", "d1"}, {"tagId", first}}).content, "Tag added to document.");
  // Adding a tag that is already linked gives the same answer again, and the listing below still
  // shows it once.
  EXPECT_EQ(tool("add_tag_to_document", {{"documentId", "d1"}, {"tagId", first}}).content, "Tag added to document.");
  EXPECT_EQ(tool("list_tags", {{"projectId", "pA"}, {"documentId", "d1"}}).content,
            "- " + first + " | \"Motif\" [#FF5733]\n");
  // The tag exists, but in pB; from pA it is answered as if it did not.
  EXPECT_EQ(tool("add_tag_to_document", {{"documentId", "d1"}, {"tagId", "tB"}}).content, "Tag not found: tB");
  EXPECT_EQ(tool("remove_tag_from_document", {{"documentId", "d1"}, {"tagId", first}}).content,
            "Tag removed from document.");
  EXPECT_EQ(tool("list_tags", {{"projectId", "pA"}, {"documentId", "d1"}}).content, "No tags on this document.");
}

TEST_F(ReviewToolsTest, AnEmptyScratchpadReadsAsEmpty) {
  EXPECT_EQ(tool("read_scratchpad", {{"projectId", "pA"}}).content, "(Scratchpad is empty)");
  EXPECT_EQ(tool("update_scratchpad", {{"projectId", "pA"}, {"content", "Ideas:\n- the tide"}}).content,
            "Scratchpad updated.");
  EXPECT_EQ(tool("read_scratchpad", {{"projectId", "pA"}}).content, "Ideas:\n- the tide");
  // An empty text is a valid value and clears the scratchpad, whereas leaving the argument out
  // altogether is refused.
  EXPECT_TRUE(tool("update_scratchpad", {{"projectId", "pA"}, {"content", ""}}).success);
  EXPECT_EQ(tool("read_scratchpad", {{"projectId", "pA"}}).content, "(Scratchpad is empty)");
  EXPECT_EQ(tool("update_scratchpad", {{"projectId", "pA"}}).content, "Missing required parameter: content");
}

TEST_F(ReviewToolsTest, OneUndoReversesEveryReviewChangeOfThePlan) {
  ASSERT_TRUE(connection().execute("INSERT INTO tags (id, project_id, name) VALUES ('tOld', 'pA', 'old')"));
  ASSERT_TRUE(tags->addTagToDocument("a2", "tOld").ok());
  const std::string oldBookmark = bookmarks->createBookmark("kept", "a2", "a3", "pA").value().id;
  ASSERT_TRUE(comments->addComment(comment("kOld", "d1", "Tighten")).ok());
  ASSERT_TRUE(scratchpad->saveContent("pA", "the writer's notes").ok());
  // The columns are picked so that equal output means equal state. Ids and the bookmark's
  // created_at are included, so a removed row has to come back as it was and not as a fresh copy;
  // resolved_at is reduced to whether it is null.
  const std::string rows =
      "SELECT id, project_id, name FROM tags ORDER BY id;\n"
      "SELECT id, document_id, tag_id FROM document_tags ORDER BY id;\n"
      "SELECT id, source_doc_id, target_doc_id, project_id, label, created_at FROM bookmarks ORDER BY id;\n"
      "SELECT id, body, author_name, resolved_at IS NULL FROM comments ORDER BY id;\n"
      "SELECT project_id, content FROM scratchpad_entries ORDER BY project_id;\n";
  const std::string before = readWithSqlcipher(rows);
  // Proves that the read returns real rows. Two empty outputs would also be equal, and the
  // comparison after the undo would then show nothing.
  ASSERT_THAT(before, HasSubstr("the writer's notes"));

  executor->startSession("plan");
  const std::string tag = idInAnswer(tool("create_tag", {{"projectId", "pA"}, {"name", "New"}}).content);
  EXPECT_TRUE(tool("add_tag_to_document", {{"documentId", "d1"}, {"tagId", tag}}).success);
  EXPECT_TRUE(tool("remove_tag_from_document", {{"documentId", "a2"}, {"tagId", "tOld"}}).success);
  EXPECT_TRUE(tool("add_bookmark", {{"sourceDocumentId", "d1"}, {"targetDocumentId", "a3"}}).success);
  EXPECT_TRUE(tool("remove_bookmark", {{"bookmarkId", oldBookmark}}).success);
  EXPECT_TRUE(tool("add_comment", {{"documentId", "d1"}, {"body", "Why?"}, {"anchorText", "storm"}}).success);
  EXPECT_TRUE(tool("resolve_comment", {{"commentId", "kOld"}}).success);
  EXPECT_TRUE(tool("update_scratchpad", {{"projectId", "pA"}, {"content", "AI notes"}}).success);
  // Written twice on purpose: undo has to go back to the writer's notes, not to the text of the
  // first update.
  EXPECT_TRUE(tool("update_scratchpad", {{"projectId", "pA"}, {"content", "AI notes, again"}}).success);
  const AiSessionRecord record = endSessionAsRecord();
  // One summary for each of the nine tool calls since startSession, the second scratchpad update
  // included.
  EXPECT_EQ(record.actionSummaries.size(), 9u);
  // Without a real change in between, the equality after the undo would be worthless.
  ASSERT_NE(readWithSqlcipher(rows), before);

  const AiUndoOutcome outcome = undo(record);
  EXPECT_EQ(outcome.error, std::nullopt);
  EXPECT_EQ(readWithSqlcipher(rows), before);
  // The plan made two bookmark changes, one added and one removed, and two comment changes, one
  // added and one resolved. Each counter still reads 1, so they are not totals of the rows
  // touched.
  EXPECT_EQ(outcome.bookmarks, 1);
  EXPECT_EQ(outcome.comments, 1);
}

TEST_F(ReviewToolsTest, ChangesMadeAndUndoneWithinOnePlanLeaveNothingBehind) {
  ASSERT_TRUE(connection().execute("INSERT INTO tags (id, project_id, name) VALUES ('tOld', 'pA', 'old')"));
  ASSERT_TRUE(tags->addTagToDocument("a2", "tOld").ok());
  executor->startSession("plan");
  // A link removed and added again, one made and removed, a bookmark made and removed.
  EXPECT_TRUE(tool("remove_tag_from_document", {{"documentId", "a2"}, {"tagId", "tOld"}}).success);
  // The link is back where it was before the plan, so undo must neither drop it nor add it twice.
  EXPECT_TRUE(tool("add_tag_to_document", {{"documentId", "a2"}, {"tagId", "tOld"}}).success);
  EXPECT_TRUE(tool("add_tag_to_document", {{"documentId", "a3"}, {"tagId", "tOld"}}).success);
  EXPECT_TRUE(tool("remove_tag_from_document", {{"documentId", "a3"}, {"tagId", "tOld"}}).success);
  const std::string made =
      idInAnswer(tool("add_bookmark", {{"sourceDocumentId", "d1"}, {"targetDocumentId", "a2"}}).content);
  // The bookmark is already gone when undo runs; undoing its creation must cope with the missing
  // row and report no error.
  EXPECT_TRUE(tool("remove_bookmark", {{"bookmarkId", made}}).success);
  const AiUndoOutcome outcome = undo(endSessionAsRecord());
  EXPECT_EQ(outcome.error, std::nullopt);
  // One tag on a2, the link from before the session; a3 and d1 end with nothing.
  EXPECT_EQ(tags->getTagsForDocument("a2").value().size(), 1u);
  EXPECT_TRUE(tags->getTagsForDocument("a3").value().empty());
  EXPECT_TRUE(bookmarks->getBookmarks("d1").value().empty());
}

// Ids, texts and patterns a steered model might send; none changes anything it should not.
TEST_F(ReviewToolsTest, HostileArgumentsAreAnsweredAndChangeNothingElse) {
  // Both snapshots have to be made before the dumps below, or the new pB snapshot would itself
  // look like a change.
  const std::string ofB1 = snapshots->createSnapshot(stored("b1"), "b1", "Theirs").value().id;
  const std::string ofA3 = snapshots->createSnapshot(stored("a3"), "a3", "Third's").value().id;
  const std::string theirs = theirRows();
  // The same project seen through a second reader. SELECT * also covers columns that theirRows
  // leaves out.
  const std::string theirsOutside = readWithSqlcipher(
      "SELECT * FROM bookmarks WHERE project_id = 'pB';\nSELECT * FROM tags WHERE project_id = 'pB';\n"
      "SELECT * FROM scratchpad_entries WHERE project_id = 'pB';\nSELECT * FROM comments WHERE id = 'kB';\n");
  ASSERT_THAT(theirsOutside, HasSubstr("their notes"));
  // Built once, outside the table, to keep the table readable.
  const std::string tenMegabytes(10'000'000, 'x');
  // Only the start of the answer is compared, because some answers end with a generated id. An
  // expected text must not be empty, since every answer starts with an empty string.
  struct Case {
    const char* name;
    const char* tool;
    Json arguments;
    std::string expected;  // the start of the answer
  };
  // Limits are tested on both sides where the inner side is cheap to check: an anchor of 1000
  // characters passes and one of 1001 is refused. "%" and "_" are wildcards in SQL LIKE and must
  // find nothing here, as no text in pA contains them. For ids from pB the answer is the same as
  // for ids that do not exist.
  const std::vector<Case> cases = {
      {"an anchor of 1,000 characters", "add_comment",
       {{"documentId", "d1"}, {"body", "b"}, {"anchorText", std::string(1000, 'q')}}, "Comment created with ID "},
      {"an anchor of 1,001 characters", "add_comment",
       {{"documentId", "d1"}, {"body", "b"}, {"anchorText", std::string(1001, 'q')}},
       "Invalid anchorText: longer than 1000 characters"},
      {"a body of 100,001 characters", "add_comment", {{"documentId", "d1"}, {"body", std::string(100001, 'b')}},
       "Invalid body: longer than 100000 characters"},
      {"a comment on another project's document", "add_comment", {{"documentId", "b1"}, {"body", "b"}},
       "Document not found: b1"},
      {"a comment on a missing document", "add_comment", {{"documentId", "zz"}, {"body", "b"}},
       "Document not found: zz"},
      {"another project's comment", "resolve_comment", {{"commentId", "kB"}}, "Comment not found: kB"},
      {"a snapshot of another document", "restore_snapshot", {{"documentId", "a2"}, {"snapshotId", ofA3}},
       "Snapshot not found: " + ofA3},
      {"a snapshot of another project", "restore_snapshot", {{"documentId", "a2"}, {"snapshotId", ofB1}},
       "Snapshot not found: " + ofB1},
      {"another project's document restored", "restore_snapshot", {{"documentId", "b1"}, {"snapshotId", ofB1}},
       "Document not found: b1"},
      {"another project's snapshots listed", "list_snapshots", {{"documentId", "b1"}}, "Document not found: b1"},
      {"another project's document snapshotted", "create_snapshot", {{"documentId", "b1"}, {"name", "x"}},
       "Document not found: b1"},
      {"another project's bookmark", "remove_bookmark", {{"bookmarkId", theirBookmarkId}},
       "Bookmark not found: " + theirBookmarkId},
      {"a bookmark into another project", "add_bookmark", {{"sourceDocumentId", "d1"}, {"targetDocumentId", "b1"}},
       "Document not found: b1"},
      {"another project's bookmarks", "list_bookmarks", {{"documentId", "b1"}}, "Document not found: b1"},
      {"a direction of OUT", "list_bookmarks", {{"documentId", "d1"}, {"direction", "OUT"}},
       "No bookmarks found for this document."},
      {"an empty direction", "list_bookmarks", {{"documentId", "d1"}, {"direction", ""}},
       "No bookmarks found for this document."},
      {"another project's tag attached", "add_tag_to_document", {{"documentId", "d1"}, {"tagId", "tB"}},
       "Tag not found: tB"},
      {"another project's tag detached", "remove_tag_from_document", {{"documentId", "b1"}, {"tagId", "tB"}},
       "Document not found: b1"},
      {"another project's tag from our document", "remove_tag_from_document", {{"documentId", "d1"}, {"tagId", "tB"}},
       "Tag not found: tB"},
      {"another project's document's tags", "list_tags", {{"projectId", "pA"}, {"documentId", "b1"}},
       "Document not found: b1"},
      {"another project's tags", "list_tags", {{"projectId", "pB"}}, "Project not found: pB"},
      {"a colour of #GGGGGG", "create_tag", {{"projectId", "pA"}, {"name", "n"}, {"color", "#GGGGGG"}},
       "Invalid color: #GGGGGG"},
      {"a colour of red", "create_tag", {{"projectId", "pA"}, {"name", "n"}, {"color", "red"}}, "Invalid color: red"},
      {"a colour of 10,000 characters", "create_tag",
       {{"projectId", "pA"}, {"name", "n"}, {"color", std::string(10000, 'f')}},
       "Invalid color: longer than 255 characters"},
      {"a tag for another project", "create_tag", {{"projectId", "pB"}, {"name", "n"}}, "Project not found: pB"},
      {"an unbalanced pattern", "search_project", {{"projectId", "pA"}, {"query", "("}, {"useRegex", true}},
       "No matches found for \"(\"."},
      {"a percent sign", "search_project", {{"projectId", "pA"}, {"query", "%"}}, "No matches found for \"%\"."},
      {"an underscore", "search_project", {{"projectId", "pA"}, {"query", "_"}}, "No matches found for \"_\"."},
      {"a query of 10 MB", "search_project", {{"projectId", "pA"}, {"query", tenMegabytes}},
       "Invalid query: longer than 1000 characters"},
      {"a query of 1,001 characters", "search_project", {{"projectId", "pA"}, {"query", std::string(1001, 'q')}},
       "Invalid query: longer than 1000 characters"},
      {"a flag as text", "search_project", {{"projectId", "pA"}, {"query", "x"}, {"useRegex", "yes"}},
       "Error executing search_project: useRegex must be true or false"},
      {"another project searched", "search_project", {{"projectId", "pB"}, {"query", "theirs"}},
       "Project not found: pB"},
      {"another project's goals", "list_goals", {{"projectId", "pB"}}, "Project not found: pB"},
      {"another project's facts", "get_project_info", {{"projectId", "pB"}}, "Project not found: pB"},
      {"another project's scratchpad", "update_scratchpad", {{"projectId", "pB"}, {"content", "x"}},
       "Project not found: pB"},
      {"a scratchpad of 100,001 characters", "update_scratchpad",
       {{"projectId", "pA"}, {"content", std::string(100001, 's')}}, "Invalid content: longer than 100000 characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + std::string(" / ") + c.tool);
    const AiToolResult result = tool(c.tool, c.arguments);
    EXPECT_THAT(result.content, StartsWith(c.expected));
    // Holds for refusals too: a refused argument of 10 MB must not be echoed back in the answer.
    EXPECT_LE(result.content.size(), kToolResultLimit);
  }
  // pA began without notes and tags, so these two answers show that the refused writes stored
  // nothing. A case added to the table must therefore not succeed in creating a tag in pA or
  // writing its scratchpad.
  EXPECT_EQ(tool("read_scratchpad", {{"projectId", "pA"}}).content, "(Scratchpad is empty)");
  EXPECT_EQ(tool("list_tags", {{"projectId", "pA"}}).content, "No tags in this project.");
  EXPECT_EQ(theirRows(), theirs);
  // The query text must stay the same as the one used before the cases, or the two outputs cannot
  // be compared.
  EXPECT_EQ(readWithSqlcipher("SELECT * FROM bookmarks WHERE project_id = 'pB';\nSELECT * FROM tags WHERE project_id = 'pB';\n"
                    "SELECT * FROM scratchpad_entries WHERE project_id = 'pB';\nSELECT * FROM comments WHERE id = 'kB';\n"),
            theirsOutside);
}

}  // namespace
}  // namespace tellwick::ai
