/*
 * Checks how stored document content becomes editor nodes, how nodes go back to JSON, and how
 * Markdown turns into that JSON. Most read tests pass content through read() and compare the
 * outline() of the result with literal strings. A second group runs fromJsonFlexible and
 * fromJsonWholeTree on the same content and compares them through comparable(), so the whole-tree
 * read serves as the reference and no expected output is written down. The writer tests compare
 * exact JSON text, which makes key order and span order part of the contract. The tests share
 * helpers and a fixture but no mutable state, so they can run in any order.
 */
#include "features/documents/domain/usecases/document_serialization.h"

#include <gmock/gmock.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QRegularExpression>

#include "brava_editor/core/horizontal_rule_node.h"
#include "brava_editor/core/image_node.h"
#include "brava_editor/core/link_attribution.h"
#include "brava_editor/core/list_item_node.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/core/script_attribution.h"
#include "brava_editor/core/task_node.h"
#include "features/annotations/domain/annotation_attribution.h"
#include "features/documents/domain/entities/ability_node.h"
#include "features/documents/domain/entities/affiliation_node.h"
#include "features/documents/domain/entities/callout_box_node.h"
#include "features/documents/domain/entities/dm_note_node.h"
#include "features/documents/domain/entities/document_separator_node.h"
#include "features/documents/domain/entities/dual_dialogue_node.h"
#include "features/documents/domain/entities/entity_ref_attribution.h"
#include "features/documents/domain/entities/footnote_attribution.h"
#include "features/documents/domain/entities/footnote_definition_node.h"
#include "features/documents/domain/entities/item_node.h"
#include "features/documents/domain/entities/named_style_attribution.h"
#include "features/documents/domain/entities/npc_dialogue_node.h"
#include "features/documents/domain/entities/quest_node.h"
#include "features/documents/domain/entities/random_table_node.h"
#include "features/documents/domain/entities/recipe_node.h"
#include "features/documents/domain/entities/room_entry_node.h"
#include "features/documents/domain/entities/stat_block_node.h"
#include "features/documents/domain/usecases/stored_document_content.h"
#include "platform/json/json.h"
#include "platform/log/debug_log.h"

namespace tellwick::editor {
namespace {

// On failure this records the error message and hands back an empty document, so callers can
// dereference the result without a check of their own. It has to use EXPECT here: the fatal ASSERT
// macros return without a value and only compile in void functions. A test on content that must be
// refused calls fromJsonFlexible itself.
DocumentSerializer::DocumentPtr read(std::string_view content) {
  auto result = DocumentSerializer::fromJsonFlexible(content);
  EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().message.toStdString());
  return result.ok() ? result.value() : DocumentSerializer::createEmptyDocument();
}

// The block type is held in the metadata as an attribution, not as a string. A node without one
// gives an empty string, so its outline entry starts with the colon.
QString blockTypeOf(const DocumentNode& node) {
  const auto* a = node.getMetadataValue(QStringLiteral("blockType")).asAttribution();
  return a ? a->id() : QString();
}

// "<blockType>:<text>" per node, for shape tables.
std::vector<std::string> outline(const MutableDocument& doc) {
  std::vector<std::string> out;
  for (const NodePtr& n : doc) {
    const auto* text = dynamic_cast<const TextNode*>(n.get());
    // Nodes that carry no text show their type name after the colon instead, so a text node that
    // turned into a block still shows up as a difference.
    out.push_back((blockTypeOf(*n) + u':' + (text ? text->text().plainText() : n->typeName())).toStdString());
  }
  return out;
}

bool isUuid(const QString& id) {
  // Accepts only lower-case version 4 UUIDs: a 4 opens the third group and one of 8, 9, a or b
  // opens the fourth. Short ids such as "p1" can't match, which is how the tests tell an id made
  // by the reader from one that was stored. Being static, the pattern is built once and reused.
  static const QRegularExpression uuid(
      QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
  return uuid.match(id).hasMatch();
}

TEST(DocumentRead, StoredShapes) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> expected;
  };
  // The rows draw the line between content that has a node list and content that has none. Without
  // one, the raw text is kept, quotes and all: "42" gives the paragraph 42, and [1, 2] gives the
  // paragraph "[1, 2]". With a "nodes" list that yields no node, as in "nodes":[1, null, "x"], the
  // result is one empty paragraph. Plain text is split at CRLF, LF and a lone CR, and a blank line
  // stays as an empty paragraph. One to six hashes followed by a space and text make a heading;
  // seven don't.
  const std::vector<Case> cases = {
      {"empty content", "", {"paragraph:"}},
      {"three spaces", "   ", {"paragraph:   "}},
      {"null", "null", {"paragraph:null"}},
      {"number", "42", {"paragraph:42"}},
      {"true", "true", {"paragraph:true"}},
      {"quoted string", "\"hi\"", {"paragraph:\"hi\""}},
      {"object with only a version", R"({"version":1})", {"paragraph:{\"version\":1}"}},
      {"versioned, no nodes", R"({"version":1,"nodes":[]})", {"paragraph:"}},
      {"nodes that are not objects", R"({"version":1,"nodes":[1, null, "x"]})", {"paragraph:"}},
      {"bare list without objects", "[1, 2]", {"paragraph:[1, 2]"}},
      {"three lines", "word\n\n# Title", {"paragraph:word", "paragraph:", "header1:Title"}},
      {"not headings", "#Title\n#\n####### x", {"paragraph:#Title", "paragraph:#", "paragraph:####### x"}},
      {"six hashes", "###### Six", {"header6:Six"}},
      {"CRLF plain text", "one\r\ntwo\rthree", {"paragraph:one", "paragraph:two", "paragraph:three"}},
      {"byte order mark", "\xEF\xBB\xBFword", {"paragraph:word"}},
      {"nodes not a list, document a list",
       R"({"nodes":"x","document":[{"type":"paragraph","id":"a","text":"from document"}]})",
       {"paragraph:from document"}},
      {"bare node list", R"([{"type":"header2","id":"a","text":"Two"}, 5])", {"header2:Two"}},
      {"no version", R"({"nodes":[{"type":"blockquote","text":"q"}]})", {"blockquote:q"}},
      {"broken JSON", "{\"version\":1,", {"paragraph:{\"version\":1,"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A non-fatal check, so one wrong row doesn't hide the rows after it; the trace names the row
    // that failed.
    EXPECT_EQ(outline(*read(c.content)), c.expected);
  }
}

TEST(DocumentRead, FreshIdsAreUuidsAndRepeatedIdsAreReplaced) {
  const auto empty = read("");
  EXPECT_TRUE(isUuid(empty->firstNode()->id()));

  // The first node to claim an id keeps it, and later claims get a fresh one, as does a node with
  // no id. Here the ids come out as "same", a UUID and another UUID, while texts and order stay as
  // stored. Other tests look nodes up with getNodeById, which needs ids to be unique.
  const auto doc = read(R"({"version":1,"nodes":[{"type":"paragraph","id":"same","text":"a"},
      {"type":"paragraph","id":"same","text":"b"},{"type":"paragraph","text":"c"}]})");
  ASSERT_EQ(doc->nodeCount(), 3);
  EXPECT_EQ(doc->getNodeAt(0)->id(), "same");
  EXPECT_TRUE(isUuid(doc->getNodeAt(1)->id()));
  EXPECT_TRUE(isUuid(doc->getNodeAt(2)->id()));
  EXPECT_EQ(outline(*doc), (std::vector<std::string>{"paragraph:a", "paragraph:b", "paragraph:c"}));
}

// The ":/" prefix is a Qt resource path: the fixture is built into the test binary, so the tests
// don't depend on the working directory, and a renamed fixture must be renamed in the resource
// list too.
QString fixturePath() { return QStringLiteral(":/fixtures/every_node_type.json"); }

// Script templates store a scene paragraph's block type inside "metadata".
TEST(DocumentRead, BlockTypeKeptInsideMetadata) {
  const auto doc = read(R"({"nodes":[)"
                        R"({"type":"paragraph","id":"a","text":{"text":"FADE IN:"},"metadata":{"exportBlockType":"transition"}},)"
                        R"({"type":"paragraph","id":"b","text":{"text":"INT."},"exportBlockType":"sceneHeading","metadata":{"exportBlockType":"action"}}]})");
  // Gives a null pointer when the key is absent, which is why the ASSERT below has to come before
  // the two dereferences. Node "a" has the key only inside "metadata"; node "b" has it in both
  // places with different values, so it shows which one is used.
  const auto typeOf = [&](const char* id) {
    const MetadataValue* value = doc->getNodeById(QString::fromLatin1(id))->metadata().find(QStringLiteral("exportBlockType"));
    return value ? value->asString() : nullptr;
  };
  ASSERT_TRUE(typeOf("a") && typeOf("b"));
  EXPECT_EQ(*typeOf("a"), "transition");
  EXPECT_EQ(*typeOf("b"), "sceneHeading");  // the node's own key wins
}

TEST(DocumentRead, FixtureOfEveryNodeType) {
  QFile file(fixturePath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  // The view points into the bytes array and copies nothing, so bytes must stay alive until the
  // read returns. Passing the length spares a search for a terminating zero; the cast is there
  // because Qt sizes are signed.
  const auto doc = read(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  std::vector<std::string> classes;
  for (const NodePtr& n : *doc) classes.push_back((n->typeName() + u'/' + n->id()).toStdString());
  // Matches order and count exactly, so a node added to the fixture needs its entry here at the
  // same place. Several stored kinds have no class of their own and come out as ParagraphNode: the
  // table (tb1), the fenced div (qd1) and the code block (qc1) get a text made from their fields,
  // as checked further down.
  EXPECT_THAT(classes,
              ::testing::ElementsAre(
                  "ParagraphNode/p1", "ParagraphNode/h1", "ParagraphNode/h2", "ParagraphNode/h3", "ParagraphNode/h4",
                  "ParagraphNode/h5", "ParagraphNode/h6", "ParagraphNode/q1", "ListItemNode/u1", "ListItemNode/o1",
                  "ListItemNode/t1", "HorizontalRuleNode/hr1", "StatBlockNode/b1", "RandomTableNode/b2",
                  "RoomEntryNode/b3", "DualDialogueNode/b4", "CalloutBoxNode/b5", "NpcDialogueNode/b6", "DmNoteNode/b7",
                  "ItemNode/b8", "QuestNode/b9", "RecipeNode/b10", "AbilityNode/b11", "AffiliationNode/b12",
                  "FootnoteDefinitionNode/f1", "ParagraphNode/f2", "ParagraphNode/tb1", "ParagraphNode/qd1",
                  "ParagraphNode/qc1", "DocumentSeparatorNode/s1", "ParagraphNode/x1", "ImageNode/i1", "TaskNode/k1"));

  // The static_casts below check nothing at run time and rely on the classes listed above. When an
  // id changes its class in that list, its cast here has to change with it.
  const auto at = [&](const char* id) { return doc->getNodeById(QString::fromLatin1(id)); };
  const auto& p1 = static_cast<const ParagraphNode&>(*at("p1"));
  EXPECT_EQ(p1.text().plainText(), "Hello world");
  EXPECT_TRUE(p1.text().hasAttributionAt(0, NamedTextAttribution(QStringLiteral("bold"))));
  EXPECT_EQ(*p1.getMetadataValue(QStringLiteral("exportBlockType")).asString(), "sceneHeading");
  EXPECT_EQ(*p1.getMetadataValue(QStringLiteral("textAlign")).asString(), "center");
  EXPECT_EQ(p1.indent(), 1);
  EXPECT_EQ(blockTypeOf(*at("h3")), "header3");
  EXPECT_EQ(blockTypeOf(*at("q1")), "blockquote");
  EXPECT_EQ(static_cast<const ListItemNode&>(*at("o1")).indent(), 2);
  EXPECT_EQ(static_cast<const ListItemNode&>(*at("o1")).type(), ListItemType::ordered);
  // A stored task list item becomes an ordinary list item whose check mark is part of the text.
  // The TaskNode k1 is a different kind and holds its state in isComplete() instead.
  EXPECT_EQ(static_cast<const ListItemNode&>(*at("t1")).text().plainText(), "[x] Buy milk");

  const auto& stat = static_cast<const StatBlockNode&>(*at("b1"));
  EXPECT_EQ(stat.system(), "dnd5e");
  EXPECT_EQ(stat.fields().value("ac"), "12");
  EXPECT_EQ(stat.fields().value("cr"), "");
  EXPECT_EQ(stat.linkedCharacterId(), QStringLiteral("c1"));
  const auto& table = static_cast<const RandomTableNode&>(*at("b2"));
  EXPECT_EQ(table.displayTitle(), "Loot (d20)");
  EXPECT_EQ(table.rows(), (QStringList{"gold", "", "3"}));
  EXPECT_TRUE(table.isCollapsed());
  EXPECT_EQ(static_cast<const RoomEntryNode&>(*at("b3")).roomName(), "Unnamed Room");
  EXPECT_EQ(static_cast<const CalloutBoxNode&>(*at("b5")).text(), "Mind the gap");
  EXPECT_EQ(static_cast<const NpcDialogueNode&>(*at("b6")).npcName(), "NPC");
  EXPECT_EQ(static_cast<const DmNoteNode&>(*at("b7")).gmTitle(), "DM Note");
  EXPECT_EQ(static_cast<const AbilityNode&>(*at("b11")).expandedSections(), (std::set<qint64>{1, 3}));
  // The two footnote shapes side by side: f1 has a usable number and gets its own node class,
  // while f2 becomes a paragraph whose text spells out the marker, "[^a]: ".
  EXPECT_EQ(static_cast<const FootnoteDefinitionNode&>(*at("f1")).footnoteNumber(), 3);
  EXPECT_EQ(static_cast<const ParagraphNode&>(*at("f2")).text().plainText(), "[^a]: Note");
  EXPECT_EQ(static_cast<const ParagraphNode&>(*at("tb1")).text().plainText(), "a | b\n1 | null");
  EXPECT_EQ(static_cast<const ParagraphNode&>(*at("qd1")).text().plainText(), "[fenced div] Inside");
  EXPECT_EQ(*at("qd1")->getMetadataValue(QStringLiteral("quartoColonCount")).asInt(), 3);
  EXPECT_EQ(static_cast<const ParagraphNode&>(*at("qc1")).text().plainText(), "[code: r] plot(x)");
  // The visible text names only the language, "r". The full info string survives in the metadata,
  // so the options after the comma aren't lost when the block is turned into a paragraph.
  EXPECT_EQ(*at("qc1")->getMetadataValue(QStringLiteral("quartoInfoString")).asString(), "r, echo=FALSE");
  EXPECT_EQ(static_cast<const DocumentSeparatorNode&>(*at("s1")).documentTitle(), "Chapter Two");
  EXPECT_TRUE(static_cast<const ParagraphNode&>(*at("x1")).text().isEmpty());
  EXPECT_EQ(static_cast<const ImageNode&>(*at("i1")).imageUrl(), "file:///tmp/cover.png");
  EXPECT_TRUE(static_cast<const TaskNode&>(*at("k1")).isComplete());
  EXPECT_EQ(static_cast<const TaskNode&>(*at("k1")).indent(), 1);
}

TEST(DocumentRead, WrongKindsReadAsMissingWithAWarning) {
  struct Case {
    const char* name;
    const char* indent;
    int expected;
    bool warns;
  };
  // Only a JSON integer counts as an indent. 2.0 is refused although its value is whole, and the
  // text "2" isn't converted; both fall back to 0 and are logged. A null is treated as a missing
  // key, so it gives 0 without a warning.
  const Case cases[] = {
      {"integer", "2", 2, false},
      {"decimal", "2.0", 0, true},
      {"text", "\"2\"", 0, true},
      {"null", "null", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each row and before the read, so that a row is judged by the log lines of its
    // own read and not by those of an earlier one.
    LogCapture log;
    // The plain paragraph in front puts the tested item at index 1. Both the getNodeAt(1) call and
    // the "node 1:" text expected in the log depend on that position.
    const auto doc = read(
        std::string(
            R"({"version":1,"nodes":[{"type":"paragraph","id":"p"},{"type":"orderedListItem","id":"o","text":"x","indent":)") +
        c.indent + "}]}");
    EXPECT_EQ(static_cast<const ListItemNode&>(*doc->getNodeAt(1)).indent(), c.expected);
    // Compares in both directions: a missing warning fails, and so does a warning for a value that
    // should pass quietly.
    EXPECT_EQ(log.contains(QStringLiteral("node 1: \"indent\"")), c.warns) << log.lines().join('\n').toStdString();
  }

  // Wrong kinds elsewhere never stop the read.
  const auto doc = read(R"({"version":1,"nodes":[{"type":7,"id":"a"},{"type":"paragraph","id":9,"text":{"text":5}},
      {"type":"stat_block","id":"s","system":3,"fields":[1]},{"type":"header2","id":"h","customBlockType":"blockquote","text":"t"}]})");
  // Each faulty node is still read, with a fallback for the faulty part: type 7 gives a paragraph,
  // id 9 is replaced by a UUID, system 3 becomes "dnd5e", and a "fields" list gives no fields. The
  // last node isn't faulty; its customBlockType wins over the type, so a stored header2 comes out
  // as a blockquote.
  ASSERT_EQ(doc->nodeCount(), 4);
  EXPECT_EQ(outline(*doc)[0], "paragraph:");
  EXPECT_TRUE(isUuid(doc->getNodeAt(1)->id()));
  EXPECT_EQ(static_cast<const StatBlockNode&>(*doc->getNodeAt(2)).system(), "dnd5e");
  EXPECT_TRUE(static_cast<const StatBlockNode&>(*doc->getNodeAt(2)).fields().isEmpty());
  EXPECT_EQ(outline(*doc)[3], "blockquote:t");
}

TEST(DocumentRead, SpansAreClampedAndConflictingValuesDropped) {
  // Span ends are inclusive, so "Hello world" has positions 0 to 10 and the italic end of 99 is
  // cut to 10. The second link overlaps the first with a different address and is dropped whole,
  // not trimmed to 5-6. A start of 1e300 fits no integer and counts as missing: the underline then
  // runs from 0 to the last position, as its end is missing too. The bold entry, the unknown type
  // "colour" and the bare 7 leave no span.
  const auto doc = read(R"({"version":1,"nodes":[{"type":"paragraph","id":"p","text":{"text":"Hello world","spans":[
      {"start":0,"end":4,"attribution":{"type":"link","url":"https://a.example"}},
      {"start":2,"end":6,"attribution":{"type":"link","url":"https://b.example"}},
      {"start":6,"end":99,"attribution":{"type":"italic"}},
      {"start":"3","end":1,"attribution":{"type":"bold"}},
      {"start":1e300,"attribution":{"type":"underline"}},
      {"start":0,"end":2,"attribution":{"type":"colour"}},
      {"start":0,"end":2,"attribution":{"type":"footnote","footnoteId":"n","footnoteNumber":"3"}},
      {"start":3,"end":4,"attribution":{"type":"annotation"}},
      7]}}]})");
  const auto& text = static_cast<const ParagraphNode&>(*doc->firstNode()).text();
  const auto spans = text.spans().spans();
  std::vector<std::string> seen;
  for (const auto& s : spans)
    seen.push_back(QStringLiteral("%1@%2-%3").arg(s.attribution->id()).arg(s.start).arg(s.end).toStdString());
  // Unordered, because this test makes no promise about the order in which spans are kept. The
  // stored name "italic" turns into the editor's id "italics"; the writer has to turn it back.
  EXPECT_THAT(seen, ::testing::UnorderedElementsAre("link@0-4", "italics@6-10", "underline@0-10", "footnote@0-2",
                                                    "annotation@3-4"));
  // The stored annotation has neither colour nor group, so this pins the fallback values: the
  // colour key "yellow" and an empty group id.
  EXPECT_TRUE(text.hasAttributionAt(3, annotations::AnnotationAttribution(QStringLiteral("yellow"), QString())));
  EXPECT_TRUE(text.hasAttributionAt(0, LinkAttribution(QStringLiteral("https://a.example"))));
  // The footnote number was stored as the text "3" and still reads as the integer 3, unlike an
  // indent, where a text is refused.
  EXPECT_TRUE(text.hasAttributionAt(0, FootnoteAttribution(QStringLiteral("n"), 3)));
}

TEST(DocumentRead, HostileContentIsRefusedOrReadWithoutTrouble) {
  // Both depths must give an error, not a crash or a plain-text document. The case of 300 shows
  // that the limit is no deeper than that; the case of 10000 is there because a recursive parser
  // without a limit may use up the stack on such input. An index of -1 means the error is tied to
  // no single node.
  for (const int depth : {300, 10000}) {
    SCOPED_TRACE(depth);
    const std::string nested =
        std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
    const auto result = DocumentSerializer::fromJsonFlexible(R"({"version":1,"nodes":)" + nested + "}");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().nodeIndex, -1);
  }
  // The oversized numbers and the 5 MiB body are odd but valid JSON, so read() has to succeed.
  // Compare 1e999 in the broken-content test, which no double can hold and which makes the whole
  // content count as text.
  const auto big =
      read(R"({"version":1e300,"nodes":[{"type":"footnote_def","id":"f","footnoteNumber":1e300,"bodyText":")" +
           std::string(5 * 1024 * 1024, 'x') + "\"}]}");
  // A number outside the 64-bit range is no footnote number: the older paragraph shape.
  EXPECT_EQ(big->firstNode()->typeName(), "ParagraphNode");
  EXPECT_EQ(DocumentSerializer::asInt(nullptr), std::nullopt);
  // Shows the conversion rules of asInt in one list. Fractions are cut towards zero, so -2.9 gives
  // -2; texts may have spaces around them or be hexadecimal, so "0x1F" gives 31. The largest
  // signed 64-bit value is kept, while values beyond the range on either side, other texts and
  // booleans give no value instead of a wrapped or clamped one.
  const Json values =
      Json::parse(R"([2, -2.9, "0x1F", " -7 ", "x", 9223372036854775807, 18446744073709551615, -9.3e18, true])");
  std::vector<std::optional<qint64>> ints;
  for (const Json& v : values) ints.push_back(DocumentSerializer::asInt(&v));
  EXPECT_EQ(ints, (std::vector<std::optional<qint64>>{2, -2, 31, -7, std::nullopt, 9223372036854775807LL, std::nullopt,
                                                      std::nullopt, std::nullopt}));
}

// A document as the writer stores it, fresh ids (UUIDs) named alike, with
// each node's kind and line: what two reads of one content must agree on.
std::string comparable(const DocumentSerializer::DocumentPtr& doc) {
  Json stored = Json::parse(DocumentSerializer::toJson(*doc));
  for (Json& node : stored["nodes"]) {
    // Each read makes its own random ids, so they would differ between two otherwise equal
    // documents. Giving them one name still shows whether the same nodes received a fresh id; ids
    // such as "a" are compared as they are.
    if (isUuid(QString::fromStdString(node.value("id", std::string())))) node["id"] = "fresh";
  }
  std::string kinds;
  for (const NodePtr& n : *doc) kinds += n->typeName().toStdString() + ' ';
  return stored.dump() + '\n' + kinds + '\n' +
         DocumentSerializer::documentToLines(*doc).join(u'\n').toStdString();
}

// The read of a stored object's node list one element at a time gives what
// the read through the whole JSON tree gives, for every kind of node and shape.
TEST(DocumentRead, ReadOneNodeAtATimeMatchesTheWholeTree) {
  QFile file(QStringLiteral(":/fixtures/every_node_type.json"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  struct Case {
    const char* name;
    std::string content;
  };
  // A new row needs only a name and content, since the whole-tree read supplies the expected
  // result. The content must be something both readers accept, as a refused document fails the
  // row; content that is too deep belongs in the tests that expect an error. Rows with a repeated
  // key check that both readers settle on the same one, and rows that mix common and rare node
  // shapes check that order and unique ids hold across the whole list.
  const std::vector<Case> cases = {
      {"every node type", file.readAll().toStdString()},
      {"marks, overlapping and conflicting",
       R"({"version":1,"nodes":[{"type":"paragraph","id":"p","text":{"text":"Kara met the dragon at dawn","spans":[
         {"start":0,"end":3,"attribution":{"type":"bold"}},{"start":2,"end":8,"attribution":{"type":"italic"}},
         {"start":5,"end":7,"attribution":{"type":"link","url":"https://a.example"}},
         {"start":6,"end":9,"attribution":{"type":"link","url":"https://b.example"}},
         {"start":0,"end":3,"attribution":{"type":"entity_ref","entityType":"character","entityId":"kara"}},
         {"start":9,"end":14,"attribution":{"type":"annotation","colorKey":"red","annotationGroupId":"g"}},
         {"start":20,"end":20,"attribution":{"type":"footnote","footnoteId":"n1","footnoteNumber":"3"}},
         {"start":22,"end":26,"attribution":{"type":"named_style","styleId":"whisper"}},
         {"start":-4,"end":900,"attribution":{"type":"underline"}},{"start":3,"end":1,"attribution":{"type":"bold"}},
         {"attribution":{"type":"strikethrough"}},{"start":1,"attribution":{"type":"sparkle"}},7,{"start":1}]}}]})"},
      {"nested lists and tasks",
       R"({"version":1,"nodes":[{"type":"unorderedListItem","id":"a","text":"one","indent":0},
         {"type":"orderedListItem","id":"b","text":{"text":"two","spans":[]},"indent":2},
         {"type":"unorderedListItem","id":"c","text":"three","indent":-3},{"type":"taskListItem","id":"d","text":"x","checked":true},
         {"type":"task","id":"e","text":"y","isComplete":true,"indent":1},{"type":"paragraph","id":"f","text":"z","indent":"2"}]})"},
      {"tables", R"({"version":1,"nodes":[{"type":"table","id":"t","rows":[{"cells":["a",null,3,true,{"x":1}]},
         "row?",{"cells":"no"},{"cells":[]}]},{"type":"table","id":"u","rows":{}}]})"},
      {"screenplay blocks",
       R"({"version":1,"nodes":[{"type":"paragraph","id":"s","text":"INT. MILL - NIGHT","exportBlockType":"sceneHeading"},
         {"type":"paragraph","id":"c","text":"KARA","metadata":{"exportBlockType":"character"}},
         {"type":"paragraph","id":"d","text":"Run.","exportBlockType":"dialogue","isDualDialogue":true,
          "customBlockType":"beat","extraMetadata":{"take":2,"tags":["a",{"b":[1.5,null]}],"big":18446744073709551615}},
         {"type":"dual_dialogue","id":"dd","character1":"A","dialogue1":"x","character2":"B","dialogue2":"y","isCollapsed":"no"}]})"},
      {"tabletop blocks",
       R"({"version":1,"nodes":[{"type":"stat_block","id":"sb","system":"dnd5e","fields":{"name":"Ogre","ac":11,"hp":null,"tags":["big"]},
          "linkedCharacterId":"ogre","linkedCompendiumId":"c1"},{"type":"random_table","id":"rt","dieType":"d8","title":"Loot","rows":["a",2,null]},
         {"type":"room_entry","id":"re","roomName":"Crypt","readAloud":"Cold.","monsters":"rats"},
         {"type":"npc_dialogue","id":"nd","npcName":"Old Sal","dialogueText":"Hm."},{"type":"dm_note","id":"dm","noteText":"secret"},
         {"type":"ability","id":"ab","fields":{"name":"Cleave"},"expandedSections":{"cost":true}},
         {"type":"item","id":"it","fields":{}},{"type":"callout_box","id":"cb","calloutType":"warning","text":"Beware"}]})"},
      {"footnotes and images",
       R"({"version":1,"nodes":[{"type":"footnote_def","id":"f1","footnoteNumber":1,"bodyText":"Said so."},
         {"type":"footnote_def","id":"f2","footnoteId":"old","content":"Older."},{"type":"footnote_def","id":"f3","footnoteNumber":2.7},
         {"type":"image","id":"i","imageUrl":"file:///a.png"},{"type":"image","id":"j"},{"type":"hr","id":"h"},
         {"type":"document_separator","id":"ds","sourceDocumentId":"d","documentTitle":"Two"}]})"},
      {"unknown kinds and members",
       R"({"meta":{"nodes":[{"type":"paragraph","text":"not me"}]},"list":[[{"nodes":1}]],"version":{"major":2},
         "nodes":[{"type":"hologram","id":"h","text":"kept as a paragraph","shimmer":[1,{"a":[]}]},{"id":"n"},
         {"type":"paragraph","id":"p","text":"after","text":"the last one","type":"header3"}],"after":{"x":[null]}})"},
      {"wrong kinds", R"({"version":"one","nodes":[{"type":7,"id":8,"text":5},{"type":"paragraph","id":["a"],"text":{"text":3}},
         {"type":"header1","id":"x","text":{"text":"t","spans":{"a":1}}},{"type":"paragraph","id":"y","text":null}]})"},
      {"repeated and missing ids", R"({"nodes":[{"type":"paragraph","id":"a","text":"1"},{"type":"paragraph","id":"a","text":"2"},
         {"type":"paragraph","text":"3"}]})"},
      {"elements that are no nodes", R"({"nodes":[1,[{"type":"paragraph","text":"inside"}],null,"x",{"type":"paragraph","id":"p","text":"kept"},[]]})"},
      {"nothing but non-objects", R"({"version":1,"nodes":[1,null,"x",[]]})"},
      {"an empty list", R"(  {"nodes":[]}  )"},
      {"nodes twice", R"({"nodes":[{"type":"paragraph","id":"a","text":"first"}],"nodes":[{"type":"paragraph","id":"b","text":"second"}]})"},
      {"nodes twice, the second no list", R"({"nodes":[{"type":"paragraph","id":"a","text":"first"}],"nodes":3})"},
      {"nodes no list, document a list",
       R"({"nodes":{"a":1},"document":[{"type":"paragraph","id":"a","text":"from document"}]})"},
      {"document only", R"({"document":[{"type":"header2","id":"a","text":"Two"}]})"},
      {"a bare node list", R"([{"type":"header2","id":"a","text":"Two"}, 5])"},
      {"no node list", R"({"version":1,"text":"plain"})"},
      {"nodes a scalar", R"({"nodes":null})"},
      {"text around nothing", "hello {\"nodes\":[]}"},
      {"unicode and escapes", "{\"nodes\":[{\"type\":\"paragraph\",\"id\":\"u\",\"text\":\"caf\\u00e9 \\ud83d\\ude00 \xF0\x9F\x90\x89 \\\"q\\\"\\n\"}]}"},
      // The shapes a save writes, read straight from the text, beside elements
      // of every other shape between them.
      {"saved prose, spaced and escaped",
       "{ \"version\" : 1 ,\n \"nodes\" : [\n  { \"type\" : \"header2\" , \"id\" : \"h\" , \"text\" : { \"text\" : \"One\" , \"spans\" : [ ] } } ,\n"
       "  {\"type\":\"paragraph\",\"id\":\"p\",\"text\":{\"text\":\"\\\"Tab\\there\\\\ \\/ \\b\\f\\r\\n caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x90\x89\","
       "\"spans\":[{\"start\":1,\"end\":3,\"attribution\":{\"type\":\"italic\"}},{\"start\":0,\"end\":9,\"attribution\":{\"type\":\"bold\"}}]},\"indent\":2},\n"
       "  {\"type\":\"blockquote\",\"id\":\"q\",\"text\":\"\xEF\xBB\xBFmarked\",\"indent\":-0},{\"type\":\"orderedListItem\",\"id\":\"o\",\"text\":\"first\",\"indent\":1},\n"
       "  {\"id\":\"u\",\"type\":\"unorderedListItem\",\"text\":{\"spans\":[],\"text\":\"\"}},{\"type\":\"header6\",\"text\":\"no id\"}\t]\r\n}\n"},
      {"marks at and past the text's ends",
       R"({"version":1,"nodes":[{"type":"paragraph","id":"a","text":{"text":"abcdef","spans":[
         {"start":-5,"end":2,"attribution":{"type":"underline"}},{"start":4,"end":999999999999999999,"attribution":{"type":"strikethrough"}},
         {"start":5,"end":1,"attribution":{"type":"bold"}},{"start":0,"end":5,"attribution":{"type":"bold"}},
         {"start":2,"end":4,"attribution":{"type":"italic"}},{"start":3,"end":3,"attribution":{"type":"italic"}}]}},
         {"type":"paragraph","id":"b","text":{"text":"","spans":[{"start":0,"end":0,"attribution":{"type":"bold"}}]}},
         {"type":"paragraph","id":"c","text":{"text":"xyz","spans":[{"start":0,"end":1,"attribution":{"type":"italic"}},
         {"start":0,"end":2,"attribution":{"type":"link","url":"https://a.example"}}]}}]})"},
      {"saved shapes with one thing more or other",
       R"({"version":1,"nodes":[{"type":"paragraph","id":"a","text":"x","id":"a2"},{"type":"paragraph","id":"b","text":{"text":"y","spans":[
         {"start":0,"start":0,"end":0,"attribution":{"type":"bold"}}]}},{"type":"paragraph","id":"c","text":{"text":"z","spans":[
         {"start":0.0,"end":0,"attribution":{"type":"bold"}},{"start":0,"end":1234567890123456789,"attribution":{"type":"bold","x":1}}]}},
         {"type":"paragraph","id":"d","text":{"text":"w","extra":true}},{"type":"paragraph","id":"e","text":{"text":"v","spans":{}}},
         {"type":"paragraph","id":"f","text":"u","indent":1.0},{"type":"paragraph","id":null,"text":"t"},
         {"type":"paragraph","id":"g","text":"s","exportBlockType":"action"},{"type":"PARAGRAPH","id":"h","text":"r"},
         {"id":"i","text":"q"},{},{"type":"paragraph","id":"j","text":"p"},{"type":"paragraph","id":"k","text":"café"}]})"},
      {"ids repeated across the two reads",
       R"({"version":1,"nodes":[{"type":"paragraph","id":"a","text":"1"},{"type":"hr","id":"a"},{"type":"image","id":"b"},
         {"type":"paragraph","id":"b","text":"2"},{"type":"paragraph","id":"a","text":"3","exportBlockType":"x"}]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto streamed = DocumentSerializer::fromJsonFlexible(c.content);
    auto whole = DocumentSerializer::fromJsonWholeTree(c.content);
    // Both results must be known to be good before value() is used. These checks are fatal and end
    // the whole test, so rows after a refused one aren't run, whereas a mere difference below lets
    // the loop go on.
    ASSERT_TRUE(streamed.ok());
    ASSERT_TRUE(whole.ok());
    EXPECT_EQ(comparable(streamed.value()), comparable(whole.value()));
  }
}

// A byte that ends a stored text's plain run (a quote, an escape, a control
// character, a letter beyond ASCII, a broken sequence) is seen wherever it
// falls among the text's bytes, and the text reads as the whole-tree read has it.
TEST(DocumentRead, ATextReadsAlikeWhereverItsSpecialByteFalls) {
  // Pure ASCII with nothing to escape, and much longer than the largest offset tried, so the
  // inserted byte is the only special one and has plain text after it.
  const std::string filler = "Kara met the dragon at dawn, and the mill stood still";
  for (const std::string special : {"\\\"", "\\n", "\\u00e9", "\t", "\x01", "\xC3\xA9", "\xE2\x80\x94", "\xF0\x9F\x90\x89", "\xC3",
                                    "\xFF", "\x7F"}) {
    // Offsets 0 to 17 put the byte at the very start, at each place of a 16-byte stretch and just
    // beyond it. A scan that takes 8 or 16 bytes at a time would thus meet it in every position of
    // a block and at the edge between two.
    for (std::size_t at = 0; at <= 17; ++at) {
      // The byte goes through unsigned char because plain char may be signed, and 0xC3 would then
      // be shown as -61 instead of 195. The three backslash cases all show 92, so the offset alone
      // doesn't tell them apart.
      SCOPED_TRACE(testing::Message() << "byte " << static_cast<int>(static_cast<unsigned char>(special[0])) << " at " << at);
      const std::string text = filler.substr(0, at) + special + filler.substr(at);
      const std::string content = R"({"version":1,"nodes":[{"type":"paragraph","id":"p","text":{"text":")" + text +
                                  R"(","spans":[{"start":2,"end":9,"attribution":{"type":"italic"}}]}}]})";
      auto direct = DocumentSerializer::fromJsonFlexible(content);
      auto whole = DocumentSerializer::fromJsonWholeTree(content);
      // Some of these bytes, such as a raw tab or a lone 0xC3, make the content invalid JSON. The
      // read still succeeds, because such content is kept as plain text, so ok() is expected for
      // every row.
      ASSERT_TRUE(direct.ok());
      ASSERT_TRUE(whole.ok());
      ASSERT_EQ(comparable(direct.value()), comparable(whole.value()));
    }
  }
}

// Broken stored content reads as the whole-tree reader reads it: text that is
// no JSON is kept as plain text, and too deep content gets the same error.
TEST(DocumentRead, BrokenContentReadsAsTheWholeTreeReadsIt) {
  QFile file(QStringLiteral(":/fixtures/every_node_type.json"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const std::string fixture = file.readAll().toStdString();
  std::vector<std::string> broken;
  // Cut anywhere: inside a key, a string, a number, between nodes, before the last brace.
  for (std::size_t cut = 1; cut < fixture.size(); cut += 97) broken.push_back(fixture.substr(0, cut));
  broken.push_back(fixture.substr(0, fixture.rfind('}')));
  broken.push_back(R"({"nodes":[{"type":"paragraph","id":"a","text":"ok"},{"type":"paragraph" "id":"b"}]})");
  broken.push_back(R"({"nodes":[{"type":"paragraph","id":"a","text":"ok"}],})");
  broken.push_back(R"({"nodes":[{"type":"paragraph","id":"a","text":"ok"}]} trailing)");
  broken.push_back(R"({"nodes":[{"type":"paragraph","id":"a","text":"bad \x01 control"}]})");
  // An ordinary literal, not a raw one, so that the compiler puts the real bytes into the text.
  // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is an opening parenthesis and can't continue
  // it.
  broken.push_back("{\"nodes\":[{\"type\":\"paragraph\",\"id\":\"a\",\"text\":\"bad \xC3\x28 byte\"}]}");
  // 1e999 follows the JSON grammar but is larger than any double, and the content then counts as
  // broken as a whole. The same number stands in "version" and in a span's end further down, so
  // the places a reader handles separately are each tried.
  broken.push_back(R"({"nodes":[{"type":"paragraph","id":"a","footnoteNumber":1e999}]})");
  broken.push_back(R"({"nodes":[{"type":"paragraph","id":"a","text":"ok"}])");
  // Faults inside the saved shapes the direct read takes.
  for (const char* text : {"\xC0\x80 overlong", "\xED\xA0\x80 surrogate", "\xF4\x90\x80\x80 past the last", "cut \xE2\x82",
                           "raw\ttab", "bad \\x escape", "lone \\", "\xFF"}) {
    // The first three texts follow the UTF-8 byte pattern but are forbidden: a zero byte spelled
    // in two bytes, an encoded surrogate, and a code point above U+10FFFF. In the text that ends
    // in a lone backslash, that backslash escapes the closing quote, so the string runs to the end
    // of the content without being closed.
    broken.push_back(std::string(R"({"version":1,"nodes":[{"type":"paragraph","id":"a","text":")") + text + "\"}]}");
  }
  // JSON allows no leading zero, and the next row has a minus sign without digits. A number reader
  // that simply collects digits would take 01 as 1 and let the document through as nodes.
  broken.push_back(R"({"version":1,"nodes":[{"type":"paragraph","id":"a","text":"ok","indent":01}]})");
  broken.push_back(R"({"version":1,"nodes":[{"type":"paragraph","id":"a","text":"ok","indent":-}]})");
  broken.push_back(R"({"version":1e999,"nodes":[{"type":"paragraph","id":"a","text":"ok"}]})");
  broken.push_back(R"({"version":1,"nodes":[{"type":"paragraph","id":"a","text":{"text":"ok","spans":[{"start":0,"end":1e999,"attribution":{"type":"bold"}}]}}]})");
  // The fault in this row and the next comes only after a complete, valid node. A reader that
  // works node by node has already built it by then and must throw it away, or the result would
  // hold "ok" instead of the raw text.
  broken.push_back(R"({"version":1,"nodes":[{"type":"paragraph","id":"a","text":"ok"},]})");
  broken.push_back(R"({"version":1,"nodes":[{"type":"paragraph","id":"a","text":"ok"}]}})");
  for (const std::string& content : broken) {
    // Shows the tail, where most rows differ, as many begin alike. The size test is needed because
    // the subtraction is unsigned: for a piece of one byte, 1 - 60 would wrap to a huge offset and
    // substr would throw.
    SCOPED_TRACE(content.substr(content.size() > 60 ? content.size() - 60 : 0));
    auto streamed = DocumentSerializer::fromJsonFlexible(content);
    auto whole = DocumentSerializer::fromJsonWholeTree(content);
    ASSERT_TRUE(streamed.ok());
    ASSERT_TRUE(whole.ok());
    EXPECT_EQ(comparable(streamed.value()), comparable(whole.value()));
    // Kept as the writer's plain text, never as part of the nodes.
    ASSERT_EQ(streamed.value()->firstNode()->typeName(), "ParagraphNode");
    // The opening brace shows that the raw content was kept. Had the nodes been used, the first
    // line would be a node's text, such as "ok".
    EXPECT_TRUE(DocumentSerializer::documentToLines(*streamed.value()).join(u'\n').startsWith(u'{'));
  }
  // The brackets are balanced, so this is valid JSON that is merely too deep, and it must give an
  // error instead of falling back to plain text as broken content does. The index stays -1 even
  // though the deep value sits inside the first node.
  const std::string deep = R"({"version":1,"nodes":[{"type":"paragraph","extraMetadata":)" + std::string(300, '[') +
                           std::string(300, ']') + "}]}";
  auto streamed = DocumentSerializer::fromJsonFlexible(deep);
  auto whole = DocumentSerializer::fromJsonWholeTree(deep);
  ASSERT_FALSE(streamed.ok());
  ASSERT_FALSE(whole.ok());
  EXPECT_EQ(streamed.error().message, whole.error().message);
  EXPECT_EQ(streamed.error().nodeIndex, -1);
}

// --- the document writer

TEST(DocumentWrite, WritesTheStoredFormat) {
  SpannedText hello(QStringLiteral("Hello world"));
  // The range is inclusive at both ends: 0 to 4 covers the five letters of "Hello", and the same
  // two numbers appear in the stored span.
  hello.addAttribution(NamedTextAttribution::make(QStringLiteral("bold")), {0, 4});
  const MutableDocument doc({ParagraphNode::make(QStringLiteral("p1"), hello)});
  EXPECT_EQ(DocumentSerializer::toJson(doc),
            R"({"version":1,"nodes":[{"type":"paragraph","id":"p1","text":{"text":"Hello world","spans":[{"start":0,)"
            R"("end":4,"attribution":{"type":"bold"}}]},"customBlockType":"paragraph"}]})");
  // A document without nodes is written as an empty list. Reading that back doesn't give the same
  // document, since the reader supplies one empty paragraph.
  EXPECT_EQ(DocumentSerializer::toJson(MutableDocument()), R"({"version":1,"nodes":[]})");

  // The key order as a JSON tool outside our code reads it.
  const QString jq = QStandardPaths::findExecutable(QStringLiteral("jq"));
  // The skip leaves the test at once, so anything that must be checked on machines without jq has
  // to stand above this line.
  if (jq.isEmpty()) GTEST_SKIP() << "jq is not installed";
  QProcess process;
  // keys_unsorted lists the keys as they appear in the text; jq's plain keys would sort them and
  // hide a changed order.
  process.start(jq, {QStringLiteral("-c"), QStringLiteral(".nodes[0] | keys_unsorted")});
  ASSERT_TRUE(process.waitForStarted());
  process.write(QByteArray::fromStdString(DocumentSerializer::toJson(doc)));
  // jq reads until its input ends. Without closing the channel it would go on waiting for more,
  // and the wait below would run into its limit of 30 seconds.
  process.closeWriteChannel();
  ASSERT_TRUE(process.waitForFinished(30000));
  EXPECT_EQ(process.readAllStandardOutput().trimmed(), R"(["type","id","text","customBlockType"])");
}

TEST(DocumentWrite, EveryNodeTypeSurvivesWriteAndRead) {
  QFile file(fixturePath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  const auto first = read(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  // The comparison starts from the document read out of the fixture, not from the fixture's own
  // text, because reading already changes some nodes, such as a table that becomes a paragraph.
  // From there on nothing may change: the second read must equal the first, and writing it again
  // must give the same bytes.
  const std::string written = DocumentSerializer::toJson(*first);
  const auto second = read(written);
  // Fatal, because the loop takes its indexes from the first document and would reach past the end
  // of a shorter second one.
  ASSERT_EQ(second->nodeCount(), first->nodeCount());
  for (int i = 0; i < first->nodeCount(); ++i) {
    SCOPED_TRACE(first->getNodeAt(i)->id().toStdString());
    EXPECT_TRUE(first->getNodeAt(i)->equals(*second->getNodeAt(i))) << first->getNodeAt(i)->toString().toStdString();
    EXPECT_EQ(first->getNodeAt(i)->metadata(), second->getNodeAt(i)->metadata());
  }
  EXPECT_EQ(DocumentSerializer::toJson(*second), written);
}

TEST(DocumentWrite, BlockFieldsKeepTheirStoredOrder) {
  const std::string stored =
      R"({"version":1,"nodes":[{"type":"stat_block","id":"s","system":"qob","fields":{"_system":"qob","zeta":"1",)"
      R"("alpha":2.0,"mid":"x"},"isCollapsed":false}]})";
  const auto doc = read(stored);
  const auto& stat = static_cast<const StatBlockNode&>(*doc->getNodeAt(0));
  EXPECT_EQ(stat.fields().keys(), (QStringList{"_system", "zeta", "alpha", "mid"}));
  // A number in "fields" is held as text with its decimals, so 2.0 stays "2.0" and doesn't shrink
  // to "2". It is also written back as a string, so the stored number changes its JSON kind on the
  // first save.
  EXPECT_EQ(stat.fields().value("alpha"), "2.0");
  EXPECT_THAT(DocumentSerializer::toJson(*doc),
              ::testing::HasSubstr(R"("fields":{"_system":"qob","zeta":"1","alpha":"2.0","mid":"x"})"));

  // A put-in key replaces in place; equality is entry by entry, order included.
  BlockFields fields{{"b", "1"}, {"a", "2"}};
  fields.insert(QStringLiteral("b"), QStringLiteral("3"));
  EXPECT_EQ(fields.keys(), (QStringList{"b", "a"}));
  EXPECT_NE(fields, (BlockFields{{"a", "2"}, {"b", "3"}}));
  EXPECT_EQ(fields, (BlockFields{{"b", "3"}, {"a", "2"}}));
}

TEST(DocumentWrite, DetectsTheFormat) {
  // Valid JSON alone isn't enough: an object needs its "nodes" list. A bare list answers false
  // here, although fromJsonFlexible does read one that holds node objects.
  const std::pair<const char*, bool> cases[] = {{"", false},
                                                {"not json", false},
                                                {"[]", false},
                                                {R"({"version":1})", false},
                                                {R"({"version":1,"nodes":[]})", true}};
  for (const auto& [content, expected] : cases) {
    SCOPED_TRACE(content);
    EXPECT_EQ(DocumentSerializer::isJsonFormat(content), expected);
  }
}

TEST(DocumentWrite, MigratesInlineEntityMarkers) {
  const std::string content =
      R"({"version":2,"extra":1,"nodes":[{"type":"paragraph","id":"p","text":{"text":"Meet {@character kara_voss|Kara} now",)"
      R"("spans":[{"start":33,"end":35,"attribution":{"type":"bold"}}]}},{"type":"paragraph","id":"q","text":)"
      R"({"text":"At {@location old_mill} and {@character x|}","spans":[]}}]})";
  // In the first text the marker takes up positions 5 to 31 and "now" 33 to 35. Replacing its 27
  // characters with the 4 of "Kara" moves everything after it back by 23, so the bold span goes
  // from 33-35 to 10-12. The new reference covers 5-8 and is added after the spans already there.
  const Json out = Json::parse(DocumentSerializer::migrateEntityRefs(content));
  EXPECT_EQ(
      dumpJson(out["nodes"][0]["text"]),
      R"({"text":"Meet Kara now","spans":[{"start":10,"end":12,"attribution":{"type":"bold"}},)"
      R"({"start":5,"end":8,"attribution":{"type":"entity_ref","entityType":"character","entityId":"kara_voss"}}]})");
  // A marker without a label, or with an empty one as in "{@character x|}", shows the entity id as
  // its text. "old_mill" has 8 characters and starts at 3, so its span ends at 10.
  EXPECT_EQ(out["nodes"][1]["text"]["text"], "At old_mill and x");
  EXPECT_EQ(
      dumpJson(out["nodes"][1]["text"]["spans"][0]),
      R"({"start":3,"end":10,"attribution":{"type":"entity_ref","entityType":"location","entityId":"old_mill"}})");
  // The stored version number is carried over and not reset to 1, while a top-level key such as
  // "extra" isn't kept when something is migrated.
  EXPECT_EQ(out["version"], 2);
  EXPECT_FALSE(out.contains("extra"));

  for (const std::string& same : {std::string(R"({"version":1,"nodes":[{"type":"paragraph","id":"p","text":"plain"}]})"),
                                 std::string("{@character a|b} as plain text"), std::string()}) {
    // With nothing to migrate, the input comes back byte for byte, not parsed and written anew.
    // Text that isn't JSON also stays as it is, even when it contains a marker.
    EXPECT_EQ(DocumentSerializer::migrateEntityRefs(same), same);
  }
  // A marker written with escapes is a marker all the same.
  const Json escaped =
      Json::parse(DocumentSerializer::migrateEntityRefs(R"({"version":1,"nodes":[{"type":"paragraph","id":"p",)"
                                                         R"("text":{"text":"Meet \u007b\u0040character kara|Kara}","spans":[]}}]})"));
  // The escapes spell "{@", so a search of the raw content for those two characters would miss
  // this marker; it shows only once the string has been decoded.
  EXPECT_EQ(escaped["nodes"][0]["text"]["text"], "Meet Kara");
}

// Whether content holds a node list, answered without a tree, is the tree's answer.
TEST(DocumentRead, HoldsANodeListAsTheTreeSays) {
  const std::vector<std::string> contents = {
      R"({"version":1,"nodes":[]})", R"([1,2])", R"([])", R"({"document":[{"a":1}]})", R"({"nodes":3,"document":[]})",
      R"({"nodes":[],"nodes":5})", R"({"nodes":5,"nodes":[]})", R"({"meta":{"nodes":[]}})", R"({"version":1})",
      R"({"nodes":{"a":[]}})", R"("text")", R"(42)", "# Heading\n\nwords", "{not json", R"({"nodes":[1,2)",
      R"(  [{"type":"paragraph"}]  )", R"({"nodes":[]} tail)", "", "   ",
      R"({"nodes":)" + std::string(300, '[') + std::string(300, ']') + "}"};
  for (const std::string& content : contents) {
    SCOPED_TRACE(content.substr(0, 60));
    // Stays false when the content can't be decoded, as with the deeply nested last row, or when
    // it decodes to something other than JSON. Otherwise a list at the root, under "nodes" or
    // under "document" is enough, so a "nodes" that is 3 doesn't rule out a good "document". Lists
    // further down, as in {"meta":{"nodes":[]}}, don't count.
    bool tree = false;
    if (auto parsed = projects::decodeStoredContent(content);
        parsed && parsed.value().shape == projects::StoredContentShape::json) {
      const Json& json = parsed.value().json;
      const Json* nodes = jsonFind(json, "nodes");
      const Json* document = jsonFind(json, "document");
      tree = json.is_array() || (nodes && nodes->is_array()) || (document && document->is_array());
    }
    EXPECT_EQ(DocumentSerializer::holdsNodeList(content), tree);
  }
}

TEST(DocumentViews, PlainTextAndLines) {
  const MutableDocument doc({ParagraphNode::make("p", SpannedText(QStringLiteral("Hello"))),
                             std::make_shared<StatBlockNode>("s", "dnd5e", BlockFields{}),
                             ListItemNode::unordered("l", SpannedText(QStringLiteral("Milk"))),
                             std::make_shared<ItemNode>("i", BlockFields{})});
  // The two views treat blocks differently: plain text leaves out nodes that carry no text, while
  // the line view keeps one entry per node and gives such blocks a label in brackets. An item
  // block without fields has no label of its own and shows as "[Unknown block]".
  EXPECT_EQ(DocumentSerializer::documentToPlainText(doc), "Hello\nMilk");
  EXPECT_EQ(DocumentSerializer::documentToLines(doc),
            (QStringList{"Hello", "[Stat Block: Unnamed (dnd5e)]", "  - Milk", "[Unknown block]"}));
  // A null change stands for a field that is left out, not for an empty one; it shows as 0. A
  // positive change gains a plus sign and a negative one keeps its own. The two spaces in the
  // expected text surround a name that is missing too.
  const std::pair<const char*, const char*> affiliations[] = {{"2", "+2"}, {"-1", "-1"}, {nullptr, "0"}};
  for (const auto& [change, shown] : affiliations) {
    BlockFields fields;
    if (change) fields.insert("change", change);
    EXPECT_EQ(DocumentSerializer::nodeToTextLine(AffiliationNode("a", fields)),
              QStringLiteral("[Affiliation:  (%1 Renown)]").arg(QLatin1String(shown)));
  }
  // Without a title the die gives the name, "d20 Table"; with one, the die follows in parentheses,
  // as in "Loot (d20)" from the fixture.
  EXPECT_EQ(DocumentSerializer::nodeToTextLine(RandomTableNode("t", "d20", QString(), {})),
            "[Random Table: d20 Table]");
  EXPECT_EQ(DocumentSerializer::extractPlainText("# Title"), "Title");
  EXPECT_EQ(DocumentSerializer::extractPlainText(""), "");
  EXPECT_EQ(DocumentSerializer::documentToLines(*DocumentSerializer::createEmptyDocument()), QStringList{""});
}

// --- the span writer

TEST(SpanWriter, WritesTheStoredTextObject) {
  SpannedText hello(QStringLiteral("hello world"));
  hello.addAttribution(NamedTextAttribution::make(QStringLiteral("bold")), {0, 4});
  EXPECT_EQ(dumpJson(DocumentSerializer::serializeSpannedText(hello)),
            R"({"text":"hello world","spans":[{"start":0,"end":4,"attribution":{"type":"bold"}}]})");

  SpannedText grouped(QStringLiteral("abcdefghij"));
  grouped.addAttribution(NamedTextAttribution::make(QStringLiteral("bold")), {0, 2});
  grouped.addAttribution(NamedTextAttribution::make(QStringLiteral("italics")), {4, 5});
  grouped.addAttribution(NamedTextAttribution::make(QStringLiteral("bold")), {6, 8});
  // Spans are grouped by kind, not sorted by position: both bold ranges come first, and the italic
  // one at 4-5 follows although it starts before the second bold at 6. A change to this order
  // would alter the stored text of documents nobody edited.
  EXPECT_EQ(dumpJson(DocumentSerializer::serializeSpannedText(grouped)["spans"]),
            R"([{"start":0,"end":2,"attribution":{"type":"bold"}},{"start":6,"end":8,"attribution":{"type":"bold"}},)"
            R"({"start":4,"end":5,"attribution":{"type":"italic"}}])");

  SpannedText note(QStringLiteral("note"));
  note.addAttribution(FootnoteAttribution::make(QStringLiteral("n1"), 4), {0, 3});
  // The reader also takes a footnote number stored as text, so a read-back alone wouldn't notice
  // if the writer began to store strings; the JSON kind is therefore checked directly.
  EXPECT_TRUE(
      DocumentSerializer::serializeSpannedText(note)["spans"][0]["attribution"]["footnoteNumber"].is_number_integer());

  SpannedText unstored(QStringLiteral("abc"));
  unstored.addAttribution(ScriptAttribution::superscript(), {0, 1});
  unstored.addAttribution(NamedTextAttribution::make(QStringLiteral("code")), {1, 2});
  // Superscript and inline code have no stored form here. Their spans are left out without an
  // error and the text itself stays complete, so these two marks don't survive a save.
  EXPECT_EQ(dumpJson(DocumentSerializer::serializeSpannedText(unstored)), R"({"text":"abc","spans":[]})");
  EXPECT_EQ(dumpJson(DocumentSerializer::serializeSpannedText(SpannedText())), R"({"text":"","spans":[]})");
}

TEST(SpanWriter, EveryStoredAttributionRoundTrips) {
  SpannedText text(QStringLiteral("The tower stands \xF0\x9F\x8F\xB0 tall and old."));
  const std::vector<AttributionPtr> kinds = {
      NamedTextAttribution::make(QStringLiteral("bold")),
      NamedTextAttribution::make(QStringLiteral("italics")),
      NamedTextAttribution::make(QStringLiteral("underline")),
      NamedTextAttribution::make(QStringLiteral("strikethrough")),
      std::make_shared<const LinkAttribution>(QStringLiteral("https://example.org")),
      EntityRefAttribution::make(QStringLiteral("location"), QStringLiteral("loc.tower")),
      EntityRefAttribution::make(QStringLiteral("location"), QStringLiteral("loc.other")),
      FootnoteAttribution::make(QStringLiteral("fn"), 2),
      NamedStyleAttribution::make(QStringLiteral("style-1")),
      annotations::AnnotationAttribution::make(QStringLiteral("blue"), QStringLiteral("g1")),
  };
  int at = 0;
  for (const auto& kind : kinds) {
    // Each mark takes three positions and the next starts right after it, giving 0-2, 3-5 and so
    // on up to 27-29 for the tenth, so no two overlap. The two location references are neighbours
    // of the same type with different ids and must not melt into one span. A longer list of kinds
    // needs a text long enough to hold the added ranges.
    text.addAttribution(kind, {at, at + 2});
    at += 3;
  }
  const Json object = DocumentSerializer::serializeSpannedText(text);
  EXPECT_EQ(object["spans"].size(), kinds.size());
  EXPECT_EQ(DocumentSerializer::deserializeSpannedText(&object), text);
}

// --- Markdown to document JSON

TEST(FromMarkdown, WritesDocumentJson) {
  EXPECT_EQ(DocumentSerializer::fromMarkdown(QStringLiteral("")), R"({"version":1,"nodes":[]})");
  // Blank Markdown gives no nodes at all. This differs from reading stored plain text, where three
  // spaces are kept as a paragraph.
  EXPECT_EQ(DocumentSerializer::fromMarkdown(QStringLiteral(" \n\t\n")), R"({"version":1,"nodes":[]})");

  // A code fence that is opened and never closed still gives one node, with an empty text object.
  const Json fence = Json::parse(DocumentSerializer::fromMarkdown(QStringLiteral("```")));
  ASSERT_EQ(fence["nodes"].size(), 1u);
  EXPECT_EQ(dumpJson(fence["nodes"][0]["text"]), R"({"text":"","spans":[]})");

  const Json bullets = Json::parse(DocumentSerializer::fromMarkdown(QStringLiteral("- a\n- b\n- c")));
  std::set<std::string> ids;
  for (const Json& n : bullets["nodes"]) {
    EXPECT_EQ(n["type"], "unorderedListItem");
    ids.insert(n["id"].get<std::string>());
  }
  // A set drops repeats, so a size of 3 shows that each bullet received its own id.
  EXPECT_EQ(ids.size(), 3u);

  const Json bold = Json::parse(DocumentSerializer::fromMarkdown(QStringLiteral("**bold *word* here**")));
  // Positions refer to the text after the asterisks are removed: "bold word here" has 14
  // characters, so the outer span is 0-13 and "word" lies at 5-8. The nested mark gets a span of
  // its own and doesn't split the bold one.
  EXPECT_EQ(dumpJson(bold["nodes"][0]["text"]),
            R"({"text":"bold word here","spans":[{"start":0,"end":13,"attribution":{"type":"bold"}},)"
            R"({"start":5,"end":8,"attribution":{"type":"italic"}}]})");

  const Json entity =
      Json::parse(DocumentSerializer::fromMarkdown(QStringLiteral("At {@location loc.tower|the Tower}.")));
  // The marker is resolved during the conversion: the label "the Tower" replaces it, and its 9
  // characters starting at 3 give the span 3-11.
  EXPECT_EQ(dumpJson(entity["nodes"][0]["text"]),
            R"({"text":"At the Tower.","spans":[{"start":3,"end":11,"attribution":)"
            R"({"type":"entity_ref","entityType":"location","entityId":"loc.tower"}}]})");

  const Json keys = Json::parse(DocumentSerializer::fromMarkdown(
      QStringLiteral("### Three\n> **q**\n- [x] done\n| a | b |\n|:-|-:|\n| *1* | 2 |\n[^n]: note\n```{r}\n#| echo: "
                     "false\nx\n```\n::: aside\nin\n:::")));
  std::vector<std::string> shapes;
  for (const Json& n : keys["nodes"]) {
    std::string shape;
    // Walks the keys in the order the object holds them, so the strings below pin the order of the
    // keys as well as their names. An added or moved key in the converter has to be followed here.
    for (auto it = n.begin(); it != n.end(); ++it) shape += it.key() + ",";
    shapes.push_back(n["type"].get<std::string>() + ":" + shape);
  }
  EXPECT_THAT(shapes, ::testing::ElementsAre(
                          "header3:type,id,text,", "blockquote:type,id,text,", "taskListItem:type,id,text,checked,",
                          "table:type,id,rows,alignments,hasHeader,", "footnote_def:type,id,footnoteId,content,",
                          "quarto_code_block:type,id,language,infoString,options,code,",
                          "quarto_fenced_div:type,id,classes,attributes,innerContent,colonCount,"));
  // Cells keep their Markdown source, so "*1*" still has its asterisks, whereas paragraph text has
  // its marks turned into spans. Row 0 is the header and the dashed line isn't a row; it only
  // supplies the alignments.
  EXPECT_EQ(dumpJson(keys["nodes"][3]["rows"][1]), R"({"cells":["*1*","2"],"isHeader":false})");
  EXPECT_EQ(dumpJson(keys["nodes"][3]["alignments"]), R"(["left","right"])");
}

TEST(FromMarkdown, CrlfParsesLikeLf) {
  const auto shapes = [](const QString& md) {
    const Json doc = Json::parse(DocumentSerializer::fromMarkdown(md));
    std::vector<std::string> out;
    // Ids are left out because they are new in each conversion and would make the two results
    // differ. A node without a "text" key adds null instead, so its type is still compared.
    for (const Json& n : doc["nodes"]) out.push_back(n["type"].get<std::string>() + dumpJson(n.value("text", Json())));
    return out;
  };
  EXPECT_EQ(shapes(QStringLiteral("# T\r\n- a\r\n\r\ntext\r\n")), shapes(QStringLiteral("# T\n- a\n\ntext\n")));
}

TEST(FromMarkdown, ReadsBackAsTheEditorDocument) {
  const auto doc = read(DocumentSerializer::fromMarkdown(
      QStringLiteral("# Chapter\n\nSome *text*.\n\n- [ ] todo\n\n| a | b |\n|---|---|\n| 1 | 2 |")));
  // Blank lines only separate blocks here, while the plain-text reader would make an empty
  // paragraph of each. The converter's "table" and "taskListItem" nodes arrive in the shapes the
  // reader gives them: a paragraph with " | " between cells, and a list item that starts with its
  // check mark.
  EXPECT_EQ(outline(*doc), (std::vector<std::string>{"header1:Chapter", "paragraph:Some text.", "listItem:[ ] todo",
                                                     "paragraph:a | b\n1 | 2"}));
}

}  // namespace
}  // namespace tellwick::editor
