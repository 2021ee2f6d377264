/*
 * Checks how rich-text documents become module Markdown, in which game content is fenced with :::
 * lines. The first tests give the converter single documents, mostly built by small JSON helpers,
 * and compare the text it returns, also for broken spans and values of the wrong kind. Then a
 * whole binder tree goes through the exporter to show which documents become chapter files, in
 * what order and under which names. The last test writes such files to disk and has an outside
 * Node script parse them, so that the directives are judged by their parsed tree and not just by
 * string comparison.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "features/documents/domain/document_entity.h"
#include "features/export/data/ymra/ymra_content_exporter.h"
#include "platform/json/json.h"
#include "support/outside_programs.h"

namespace tellwick::exporting::ymra {
namespace {

// The end is inclusive: span(0, 2, bold) covers all of "abc". Nothing is checked here, so tests
// can also build spans that are reversed or outside the text.
Json span(int start, int end, Json attribution) {
  return Json{{"start", start}, {"end", end}, {"attribution", std::move(attribution)}};
}

// A vector, not a Json: a braced Json of one span is the span itself with one
// compiler and a list of it with another.
Json spanned(const char* text, const std::vector<Json>& spans) { return Json{{"text", text}, {"spans", Json(spans)}}; }

// Wraps the nodes in a version 1 document and converts its dumped text. A refused document gives a
// mark that matches no expected text, so the case fails without reading an empty result.
std::string markdownOf(const Json& nodes) {
  const auto text = YmraContentExporter::toYmraMarkdown(dumpJson(Json{{"version", 1}, {"nodes", nodes}}));
  return text ? text->toStdString() : std::string("<unreadable>");
}

Json block(const char* type, Json fields) { return Json{{"type", type}, {"id", "n1"}, {"fields", std::move(fields)}}; }

// Spans may nest, and the inner one closes first. In "abc" bold runs 0 to 2 and italic 2 to 2, so
// the marks open before a and before c, and both close after c, giving **ab*c***. A span that ends
// too far, such as 0 to 99, closes at the end of the text. One that starts past the end, ends
// before it starts or starts below zero is dropped, and the text stays whole.
TEST(YmraContent, NodesBecomeModuleMarkdown) {
  // Attribute values and table cells are escaped in different ways. Inside an attribute a quote or
  // a backslash gets a backslash; in a cell a line break becomes an HTML break and a bar gets a
  // backslash. A stat block's name goes to the attribute, and fields that are empty or named
  // _system give no row.
  struct Case {
    const char* name;
    // Some fields hold a JSON list as a string, as ingredients and tasks do. Reading the tasks
    // stops at the first element that is no object: of Find, 5 and Never, only Find is written.
    Json nodes;
    // Nodes are joined by single line breaks, with none at the end. A paragraph whose text is a
    // number still takes its place as an empty line, so a, 5, b gives a, an empty line and b.
    std::string markdown;
  };
  // Shared by the span cases. In the wrong-kind case the start is the string "1", which counts as
  // 0 and not as 1; with end 0 that puts bold on the first letter alone.
  const Json bold = {{"type", "bold"}};
  // Defaults and rewriting differ by kind. A change of "5" becomes +5, while +5, -2 and abc stay
  // as they are; a missing affiliation type becomes Renown, and an ingredient without a quantity
  // counts as 1. A feat keeps fields that are present but empty, whereas a stat block drops them.
  // A note line that starts with ::: gets a backslash, since it could end the fence early. A text
  // directive drops heading marks, and a block type without a directive, such as treasure, is
  // written as plain text.
  const Case cases[] = {
      {"plain blocks",
       Json::array({{{"type", "header1"}, {"text", "Arrival"}},
                    {{"type", "paragraph"}, {"text", "Rain."}},
                    {{"type", "unorderedListItem"}, {"text", "a"}, {"indent", 2}},
                    {{"type", "orderedListItem"}, {"text", "b"}},
                    {{"type", "blockquote"}, {"text", "q"}},
                    {{"type", "hr"}}}),
       "# Arrival\nRain.\n- a\n1. b\n> q\n---"},
      {"nested emphasis",
       Json::array({{{"type", "paragraph"}, {"text", spanned("abc", {span(0, 2, bold), span(2, 2, {{"type", "italic"}})})}}}),
       "**ab*c***"},
      {"link", Json::array({{{"type", "paragraph"}, {"text", spanned("site", {span(0, 3, {{"type", "link"}, {"url", "x.html"}})})}}}),
       "[site](x.html)"},
      {"entity reference",
       Json::array({{{"type", "paragraph"},
                     {"text", spanned("Brynn", {span(0, 4, {{"type", "entity_ref"}, {"entityType", "npc"}, {"entityId", "npc_brynn"}})})}}}),
       "{@npc npc_brynn|Brynn}"},
      {"end past the text closes at its end",
       Json::array({{{"type", "paragraph"}, {"text", spanned("abc", {span(0, 99, bold)})}}}), "**abc**"},
      {"span outside the text is left out",
       Json::array({{{"type", "paragraph"}, {"text", spanned("abc", {span(5, 6, bold), span(2, 1, bold), span(-1, 1, bold)})}}}),
       "abc"},
      {"annotation spans and a wrong-kind start",
       Json::array({{{"type", "paragraph"},
                     {"text", spanned("abc", {span(0, 1, {{"type", "annotation"}}),
                                              {{"start", "1"}, {"end", 0}, {"attribution", bold}}})}}}),
       "**a**bc"},
      {"text of the wrong kind leaves an empty line",
       Json::array({{{"type", "paragraph"}, {"text", "a"}}, {{"type", "paragraph"}, {"text", 5}}, {{"type", "paragraph"}, {"text", "b"}}}),
       "a\n\nb"},
      {"stat block with quote, no system, two-line actions",
       Json::array({{{"type", "stat_block"}, {"system", ""},
                     {"fields", {{"name", "The \"Boss\""}, {"_system", "qob"}, {"hp", "12"}, {"actions", "Bite\nClaw"},
                                 {"notes", "a|b"}, {"empty", ""}, {"cr", 0.5}, {"level", 3.0}}}}}),
       ":::stat-block{name=\"The \\\"Boss\\\"\"}\n| hp | 12 |\n| actions | Bite<br>Claw |\n| notes | a\\|b |\n"
       "| cr | 0.5 |\n| level | 3.0 |\n:::"},
      {"name ending in a backslash",
       Json::array({{{"type", "stat_block"}, {"system", "qob"}, {"fields", {{"name", "C:\\"}}}}}),
       ":::stat-block{name=\"C:\\\\\" system=\"qob\"}\n:::"},
      {"random table",
       Json::array({{{"type", "random_table"}, {"title", "Spider Nest Loot"}, {"dieType", "d4"},
                     {"rows", {"Silk bundle worth 15 coin", "Desiccated pouch containing 2d6 coin"}}}}),
       ":::random-table{title=\"Spider Nest Loot\" die=\"d4\"}\n| 1 | Silk bundle worth 15 coin |\n"
       "| 2 | Desiccated pouch containing 2d6 coin |\n:::"},
      {"random table without rows", Json::array({{{"type", "random_table"}, {"title", "Loot"}}}),
       ":::random-table{title=\"Loot\"}\n:::"},
      {"empty GM note", Json::array({{{"type", "dm_note"}}}), ":::gm-note\n\n:::"},
      {"GM note lines that would close it",
       Json::array({{{"type", "dm_note"}, {"gmTitle", "Two\nlines"}, {"noteText", "a\n:::\n::: b"}}}),
       ":::gm-note{title=\"Two lines\"}\na\n\\:::\n\\::: b\n:::"},
      {"NPC dialogue takes a default speaker", Json::array({{{"type", "npc_dialogue"}, {"dialogueText", "Hm."}}}),
       ":::npc-dialogue{speaker=\"NPC\"}\nHm.\n:::"},
      {"room entry",
       Json::array({{{"type", "room_entry"}, {"roomName", "Crypt"}, {"readAloud", "Cold.\nDark."}, {"description", "Bones."},
                     {"monsters", "2 ghouls"}}}),
       ":::room-entry{name=\"Crypt\"}\n> Cold.\n> Dark.\n\nBones.\n\n**Monsters:** 2 ghouls\n:::"},
      {"affiliation 5", Json::array({block("affiliation", {{"affiliation_name", "Guild"}, {"change", "5"}})}),
       ":::affiliation{name=\"Guild\" type=\"Renown\" change=\"+5\"}\n:::"},
      {"affiliation +5 and a reason",
       Json::array({block("affiliation", {{"affiliation_name", "Guild"}, {"change", "+5"}, {"reason", "Saved a ferry"}})}),
       ":::affiliation{name=\"Guild\" type=\"Renown\" change=\"+5\"}\nSaved a ferry\n:::"},
      {"affiliation -2", Json::array({block("affiliation", {{"affiliation_type", "Fame"}, {"change", "-2"}})}),
       ":::affiliation{name=\"\" type=\"Fame\" change=\"-2\"}\n:::"},
      {"affiliation abc", Json::array({block("affiliation", {{"change", "abc"}})}),
       ":::affiliation{name=\"\" type=\"Renown\" change=\"abc\"}\n:::"},
      {"recipe tool without quantity",
       Json::array({block("recipe", {{"name", "Tea"},
                                     {"ingredients", R"([{"item_name":"Kettle","is_consumed":false},{"quantity":2,"item_name":"Leaf"}])"},
                                     {"output_item", "Tea"}})}),
       ":::recipe{name=\"Tea\"}\n\n**Ingredients:**\n- 1x Kettle (tool)\n- 2x Leaf\n\n**Output:** 1x Tea\n:::"},
      {"quest tasks stop at an element that is no object",
       Json::array({block("quest", {{"name", "Q"}, {"quest_type", "main"}, {"description", "Go."},
                                    {"tasks", R"([{"description":"Find"},5,{"description":"Never"}])"}})}),
       ":::quest{name=\"Q\" type=\"main\"}\nGo.\n\n1. Find\n:::"},
      {"ability", Json::array({block("ability", {{"name", "Dash"}, {"usage_type", "once"}, {"effect", "Move twice."}})}),
       ":::ability{name=\"Dash\" usage=\"once\"}\nMove twice.\n:::"},
      {"item", Json::array({block("item", {{"name", "Ring"}, {"rarity", "rare"}, {"description", "Shiny."}, {"flavor_text", "Cold"}})}),
       ":::item{name=\"Ring\" rarity=\"rare\"}\nShiny.\n\n*Cold*\n:::"},
      {"feat keeps present empty fields",
       Json::array({block("feat", {{"name", "Brace"}, {"feat_level", 2}, {"traits", ""}, {"special", ""}})}),
       ":::feat{name=\"Brace\" level=\"2\" traits=\"\"}\n\n**Special:** \n:::"},
      {"hazard", Json::array({block("hazard", {{"name", "Pit"}, {"hazard_type", "trap"}, {"effect", "Fall."}})}),
       ":::hazard{name=\"Pit\" type=\"trap\"}\n\n**Effect:** Fall.\n:::"},
      {"spell", Json::array({block("spell", {{"name", "Mist"}, {"range", "near"}, {"scaling", "More mist."}})}),
       ":::spell{name=\"Mist\" range=\"near\"}\n\n**Scaling:** More mist.\n:::"},
      {"text directives, a heading losing its marks",
       Json::array({{{"type", "header2"}, {"text", "Ambush!"}, {"extraMetadata", {{"ttrpgBlockType", "encounter"}}}},
                    {{"type", "paragraph"}, {"text", "Listen."}, {"extraMetadata", {{"ttrpgBlockType", "readAloudBox"}}}},
                    {{"type", "paragraph"}, {"text", "DC 12"}, {"extraMetadata", {{"ttrpgBlockType", "skillCheck"}}}},
                    {{"type", "paragraph"}, {"text", "Loot"}, {"extraMetadata", {{"ttrpgBlockType", "treasure"}}}}}),
       ":::encounter\nAmbush!\n:::\n:::read-aloud\nListen.\n:::\n:::skill-check\nDC 12\n:::\nLoot"},
      {"a kind chosen in the editor gives the same directives",
       Json::array({{{"type", "paragraph"}, {"text", "Hush."}, {"metadata", {{"exportBlockType", "readAloudBox"}}}},
                    {{"type", "paragraph"}, {"text", "DC 9"}, {"metadata", {{"exportBlockType", "skillCheck"}}}},
                    {{"type", "paragraph"}, {"text", "Plain."}, {"metadata", {{"exportBlockType", "action"}}}}}),
       ":::read-aloud\nHush.\n:::\n:::skill-check\nDC 9\n:::\nPlain."},
      {"fenced div keeps its first class",
       Json::array({{{"type", "quarto_fenced_div"}, {"classes", {"note", "wide"}}, {"innerContent", "Hello"}},
                    {{"type", "quarto_fenced_div"}, {"classes", {"tip"}}, {"attributes", {{"title", "Say \"hi\""}}},
                     {"innerContent", "Hi\n"}}}),
       ":::note\nHello\n:::\n:::tip{title=\"Say \\\"hi\\\"\"}\nHi\n:::"},
      {"code and images",
       Json::array({{{"type", "quarto_code_block"}, {"language", "python"}, {"code", "x = 1"}},
                    {{"type", "code_block"}, {"text", "raw"}},
                    {{"type", "image"}, {"imageUrl", "map.png"}, {"altText", "Map"}}}),
       "```python\nx = 1\n```\n```\nraw\n```\n![Map](map.png)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(markdownOf(c.nodes), c.markdown);
  }
}

TEST(YmraContent, ContentThatIsNoDocumentIsCopiedAsItIs) {
  // A bare JSON string or number is valid JSON but no document, so it is copied, quotes included.
  // An object without nodes gives empty text. An array is read as the node list itself, and its
  // element 7, being no node, is skipped.
  const std::pair<std::string, std::string> cases[] = {
      {"An older plain text.", "An older plain text."},
      {"\"a JSON string\"", "\"a JSON string\""},
      {"42", "42"},
      {"", ""},
      {R"({"version":1})", ""},
      {R"([{"type":"paragraph","text":"bare"},7])", "bare"},
  };
  for (const auto& [content, markdown] : cases) {
    SCOPED_TRACE(content);
    const auto text = YmraContentExporter::toYmraMarkdown(content);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->toStdString(), markdown);
  }
  // 300 nested arrays are valid JSON, so the depth is what makes the converter refuse. It gives no
  // value here instead of copying the text, which lets a caller tell unreadable content from plain
  // text.
  EXPECT_FALSE(YmraContentExporter::toYmraMarkdown(std::string(300, '[') + std::string(300, ']')));
}

// A binder document holding the given nodes; no nodes give empty content.
binder::DocumentEntity chapterOf(const std::string& id, const std::string& title, std::optional<std::string> parent,
                                 int depth, int sortOrder, Json nodes) {
  binder::DocumentEntity d;
  d.id = id;
  d.title = title;
  d.parentId = std::move(parent);
  d.depth = depth;
  d.sortOrder = sortOrder;
  d.content = nodes.empty() ? std::string() : dumpJson(Json{{"version", 1}, {"nodes", std::move(nodes)}});
  return d;
}

// Empty text must become an empty node list, not a paragraph with no text, for chapterOf to leave
// the content empty.
binder::DocumentEntity document(const std::string& id, const std::string& title, std::optional<std::string> parent,
                                int depth, int sortOrder, const std::string& text) {
  Json nodes = text.empty() ? Json::array() : Json::array({{{"type", "paragraph"}, {"text", text}}});
  return chapterOf(id, title, std::move(parent), depth, sortOrder, std::move(nodes));
}

// A compiled document at depth 0 starts a file, and its direct children are added to it. The
// grandchild, the document under the notes folder and the one left out of the compile leave no
// text behind.
TEST(YmraContent, ChaptersHoldTheirDirectScenesInCompileOrder) {
  binder::DocumentEntity folder = document("f", "Notes", std::nullopt, 0, 5, "");
  folder.isFolder = true;
  folder.folderType = binder::FolderType::notes;  // a folder of the book's would be a chapter
  binder::DocumentEntity excluded = document("x", "Cut", std::nullopt, 0, 6, "gone");
  excluded.includeInCompile = false;
  // Second stands before First in this list, but their sort orders 2 and 1 put One before Two in
  // the file.
  const std::vector<binder::DocumentEntity> documents = {
      document("c1", "Part One: Arrival", std::nullopt, 0, 0, ""),
      document("s2", "Second", std::string("c1"), 1, 2, "Two."),
      document("s1", "First", std::string("c1"), 1, 1, "One."),
      document("c2", "Chapter", std::nullopt, 0, 1, "Intro."),
      document("s3", "A", std::string("c2"), 1, 0, "A."),
      document("s4", "Empty", std::string("c2"), 1, 1, ""),
      document("s5", "B", std::string("c2"), 1, 2, "B."),
      document("g1", "Grandchild", std::string("s5"), 2, 0, "Never."),
      document("c3", "Chapter", std::nullopt, 0, 2, "Again."),
      document("n1", "In folder", std::string("f"), 1, 0, "Hidden."),
      folder,
      excluded,
  };
  const auto files = YmraContentExporter().exportContent(documents);
  ASSERT_TRUE(files) << files.error().message.toStdString();
  // Parts are joined by one empty line. An empty chapter text is left out, so the first file
  // starts with One, but an empty scene still counts as a part: A, nothing, B gives four line
  // breaks between A and B. The second document titled Chapter gets the suffix -2, which keeps the
  // two file names apart.
  EXPECT_EQ(*files, (YmraFiles{{"content/part-one-arrival.md", "One.\n\nTwo."},
                               {"content/chapter.md", "Intro.\n\nA.\n\n\n\nB."},
                               {"content/chapter-2.md", "Again."}}));

  // One unreadable chapter fails the whole export, and the message names that chapter by its
  // title.
  std::vector<binder::DocumentEntity> deep = {document("c1", "The Deep", std::nullopt, 0, 0, "")};
  deep[0].content = std::string(300, '[') + std::string(300, ']');
  const auto failed = YmraContentExporter().exportContent(deep);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message.toStdString(), "Chapter \"The Deep\" could not be read.");
}

}  // namespace
}  // namespace tellwick::exporting::ymra

namespace tellwick::exporting::ymra {
namespace {

// The type doubles as the id. Values are added after both, so a value with the key type or id
// would replace it.
Json node(const char* type, Json values) {
  Json n = {{"type", type}, {"id", type}};
  for (auto& [key, value] : values.items()) n[key] = value;
  return n;
}

Json marked(const char* marker, const char* text) {
  return Json{{"type", "paragraph"}, {"id", marker}, {"text", text}, {"extraMetadata", {{"ttrpgBlockType", marker}}}};
}

// Every directive kind the writer makes, with values free of quotes and
// backslashes (the parser reads no escapes inside attributes).
std::vector<binder::DocumentEntity> directiveProject() {
  // Crossing is a scene of The Ferry, so its directives follow those of the chapter in the same
  // file, while The Vault gets a second file. The GM note and the fenced div each hold a line
  // starting with :::, which could cut the directive short if it were written unescaped.
  return {
      chapterOf("c1", "The Ferry", std::nullopt, 0, 0,
                Json::array({node("header1", {{"text", "The Ferry"}}), marked("readAloudBox", "Mist on the water."),
                             node("stat_block", {{"system", "qob"},
                                                 {"fields", {{"name", "Cave Bear"}, {"hp", "30"}, {"actions", "Bite\nClaw"}}}}),
                             node("dm_note", {{"gmTitle", "Secret"}, {"noteText", "Tom lies.\n:::\nReally."}}),
                             node("npc_dialogue", {{"npcName", "Old Tom"}, {"dialogueText", "Mind the rope."}}),
                             node("random_table", {{"title", "Loot"}, {"dieType", "d4"}, {"rows", {"Silk", "Coin"}}})})),
      chapterOf("s1", "Crossing", std::string("c1"), 1, 0,
                Json::array({node("room_entry", {{"roomName", "Hold"}, {"readAloud", "Dark."}, {"monsters", "2 rats"}}),
                             node("quest", {{"fields", {{"name", "The Lost Ring"}, {"quest_type", "side"},
                                                        {"tasks", R"([{"description":"Dive"}])"}}}}),
                             node("affiliation", {{"fields", {{"affiliation_name", "Guild"}, {"change", "5"}}}}),
                             node("item", {{"fields", {{"name", "Ring of Tides"}, {"rarity", "rare"}}}}),
                             node("quarto_fenced_div", {{"classes", {"note"}}, {"attributes", {{"title", "Aside"}}},
                                                        {"innerContent", "Line one\n::: not a fence"}})})),
      chapterOf("c2", "The Vault", std::nullopt, 0, 1,
                Json::array({marked("skillCheck", "DC 12 Athletics"), marked("encounter", "Goblins!"),
                             node("recipe", {{"fields", {{"name", "Tea"}, {"difficulty", "easy"}}}}),
                             node("ability", {{"fields", {{"name", "Dash"}, {"speed_type", "fast"}}}}),
                             node("spell", {{"fields", {{"name", "Mist"}, {"range", "near"}}}}),
                             node("hazard", {{"fields", {{"name", "Pit"}, {"hazard_level", 2}}}}),
                             node("feat", {{"fields", {{"name", "Brace"}, {"action_cost", "1"}}}})})),
  };
}

TEST(YmraContent, ChapterFilesParseIntoTheExpectedDirectiveTree) {
  const auto files = YmraContentExporter().exportContent(directiveProject());
  ASSERT_TRUE(files);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The script comes first and the files follow. The directory macro must expand to a string
  // literal, as it is joined with the path at compile time.
  QStringList arguments{QStringLiteral(TELLWICK_YMRA_TEST_DIR "/../../../../tools/markdown_check/directive_tree.mjs")};
  for (const auto& [path, text] : *files) {
    // The content folder is dropped from the path, since the temporary directory has no such
    // folder and QFile does not create one. The bare names, such as the-ferry.md, are also the
    // keys of the tree.
    const QString target = dir.filePath(QFileInfo(QString::fromStdString(path)).fileName());
    // Leaves scope at the end of each round, which closes the file and flushes its text before the
    // script reads it.
    QFile out(target);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text.data(), static_cast<qint64>(text.size()));
    arguments << target;
  }
  const auto run = testing::runOutsideProgram("node", arguments, "nodejs (and ./dev setup for tools/markdown_check)");
  ASSERT_TRUE(run);
  ASSERT_EQ(run->exitCode, 0) << run->errors.toStdString();
  auto tree = parseJson(run->output);
  ASSERT_TRUE(tree);
  // Builds one expected directive. The children are empty throughout, as no directive here stands
  // inside another.
  auto d = [](const char* name, Json attributes, const char* text) {
    return Json{{"kind", "containerDirective"}, {"name", name}, {"attributes", std::move(attributes)},
                {"text", text}, {"children", Json::array()}};
  };
  // The texts are what a reader of the Markdown gets, not its source. The escaped ::: lines come
  // back plain inside their directive, and the quest's list number and the room's quote and bold
  // marks are gone. Table rows stay as raw text. The Ferry's heading does not appear, as the tree
  // lists directives.
  const Json expected = {
      {"the-ferry.md",
       {d("read-aloud", Json::object(), "Mist on the water."),
        d("stat-block", {{"name", "Cave Bear"}, {"system", "qob"}}, "| hp | 30 |\n| actions | Bite<br>Claw |"),
        d("gm-note", {{"title", "Secret"}}, "Tom lies.\n:::\nReally."),
        d("npc-dialogue", {{"speaker", "Old Tom"}}, "Mind the rope."),
        d("random-table", {{"title", "Loot"}, {"die", "d4"}}, "| 1 | Silk |\n| 2 | Coin |"),
        d("room-entry", {{"name", "Hold"}}, "Dark.\nMonsters: 2 rats"),
        d("quest", {{"name", "The Lost Ring"}, {"type", "side"}}, "Dive"),
        d("affiliation", {{"name", "Guild"}, {"type", "Renown"}, {"change", "+5"}}, ""),
        d("item", {{"name", "Ring of Tides"}, {"rarity", "rare"}}, ""),
        d("note", {{"title", "Aside"}}, "Line one\n::: not a fence")}},
      {"the-vault.md",
       {d("skill-check", Json::object(), "DC 12 Athletics"), d("encounter", Json::object(), "Goblins!"),
        d("recipe", {{"name", "Tea"}, {"difficulty", "easy"}}, ""), d("ability", {{"name", "Dash"}, {"speed", "fast"}}, ""),
        d("spell", {{"name", "Mist"}, {"range", "near"}}, ""), d("hazard", {{"name", "Pit"}, {"level", "2"}}, ""),
        d("feat", {{"name", "Brace"}, {"action", "1"}}, "")}},
  };
  EXPECT_EQ(*tree, expected) << tree->dump(1);
}

}  // namespace
}  // namespace tellwick::exporting::ymra
