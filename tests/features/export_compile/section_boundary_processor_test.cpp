/*
 * Checks how a flat list of export blocks, cut up by a per-document block count, becomes titled
 * and separated sections. The tests pass process() the blocks, the counts, the documents in the
 * same order and a map of format rules keyed by section type name. They then compare the returned
 * blocks in the short form texts() makes, and look at metadata, source nodes and boundaries where
 * these matter. One const processor serves every test, and the static title helpers are also
 * called directly.
 */
#include <gtest/gtest.h>

#include "features/export/domain/usecases/compile/section_boundary_processor.h"

namespace tellwick::exporting {
namespace {

using binder::DocumentEntity;

// The id is built from the title, so a test can point a child at its parent by title alone. With a
// null sectionType the metadata stays unset and the processor must work out the type from the
// document's place.
DocumentEntity sectionDoc(const std::string& title, const char* sectionType = nullptr, bool folder = false) {
  DocumentEntity d;
  d.id = "id-" + title;
  d.title = title;
  d.isFolder = folder;
  if (sectionType) d.metadata = Json{{"sectionType", sectionType}};
  return d;
}

ExportBlock para(const QString& text) { return ExportBlock(ExportBlockType::paragraph, text); }

// Reduces each block to "type:text", so a page break reads "pageBreak:". Metadata, spans and
// source nodes don't show here and need checks of their own.
std::vector<QString> texts(const std::vector<ExportBlock>& blocks) {
  std::vector<QString> out;
  for (const ExportBlock& b : blocks) out.push_back(exportBlockTypeName(b.type) + ":" + b.text);
  return out;
}

const SectionBoundaryProcessor kProcessor;

TEST(SectionBoundaryProcessor, ChaptersWithoutRulesGetNumberedTitlesAndBreaks) {
  const auto result = kProcessor.process({para("a"), para("b"), para("c")}, {1, 1, 1},
                                         {sectionDoc("One"), sectionDoc("Two"), sectionDoc("Three")}, {});
  // The page break stands between sections, so none comes before the first title.
  EXPECT_EQ(texts(result.blocks), (std::vector<QString>{"heading1:Chapter 1: One", "paragraph:a", "pageBreak:",
                                                        "heading1:Chapter 2: Two", "paragraph:b", "pageBreak:",
                                                        "heading1:Chapter 3: Three", "paragraph:c"}));
  EXPECT_EQ(result.blocks[0].metadata, (Json{{"sectionType", "chapter"}, {"chapterIndex", 1}}));
  // Each boundary counts the blocks its document has in the result, including what was added. One
  // has a title and a paragraph, 2; Two also has the break before it, 3. The sum, 2 + 3 + 3, is
  // the 8 blocks returned.
  EXPECT_EQ(result.boundaries,
            (std::vector<DocumentBoundary>{{2, "One"}, {3, "Two"}, {3, "Three"}}));
}

TEST(SectionBoundaryProcessor, EmptyDocumentsAndFolders) {
  // An empty chapter gives only its boundary, is not counted and is not the first section.
  const auto result = kProcessor.process({para("x"), para("y")}, {0, 1, 0, 1},
                                         {sectionDoc("Blank"), sectionDoc("First"), sectionDoc("Rising", "part", true),
                                          sectionDoc("Second")},
                                         {});
  // Both Blank and Rising bring no blocks, but only the folder still gets a title. No break
  // precedes First, since Blank put nothing on a page.
  EXPECT_EQ(texts(result.blocks),
            (std::vector<QString>{"heading1:Chapter 1: First", "paragraph:x", "pageBreak:", "heading1:Rising",
                                  "pageBreak:", "heading1:Chapter 2: Second", "paragraph:y"}));
  // Block 3 is the part's heading. The part takes no chapter number, so Second is still Chapter 2.
  EXPECT_EQ(result.blocks[3].metadata.at("chapterIndex"), 1);
  EXPECT_EQ(result.boundaries,
            (std::vector<DocumentBoundary>{{0, "Blank"}, {2, "First"}, {2, "Rising"}, {3, "Second"}}));
}

TEST(SectionBoundaryProcessor, ScenesAreSeparatedWithoutTitles) {
  const auto result = kProcessor.process({para("a"), para("b")}, {1, 1},
                                         {sectionDoc("S1", "scene"), sectionDoc("S2", "scene")}, {});
  // The scene separator goes only between scenes, so the first one opens without it.
  EXPECT_EQ(texts(result.blocks), (std::vector<QString>{"paragraph:a", "sceneBreak:* * *", "paragraph:b"}));
}

// A document that starts with its own title would print it twice once the section title is added.
// The match ignores case, outer spaces and heading level, and "The Storm Breaks" counts because it
// contains "Storm". Blank lines before a dropped heading go with it. They stay when no heading
// follows, and a heading after body text stays too.
TEST(SectionBoundaryProcessor, LeadingTitleHeadingIsDropped) {
  const struct {
    std::vector<ExportBlock> blocks;
    std::vector<QString> expected;
  } cases[] = {
      {{ExportBlock(ExportBlockType::blankLine, ""), ExportBlock(ExportBlockType::heading2, " storm "), para("p")},
       {"heading1:Chapter 1: Storm", "paragraph:p"}},
      {{ExportBlock(ExportBlockType::heading1, "The Storm Breaks"), para("p")}, {"heading1:Chapter 1: Storm", "paragraph:p"}},
      {{para("p"), ExportBlock(ExportBlockType::heading1, "Storm")},
       {"heading1:Chapter 1: Storm", "paragraph:p", "heading1:Storm"}},
      {{ExportBlock(ExportBlockType::blankLine, ""), para("p")}, {"heading1:Chapter 1: Storm", "blankLine:", "paragraph:p"}},
      {{ExportBlock(ExportBlockType::blankLine, "")}, {"heading1:Chapter 1: Storm", "blankLine:"}},
  };
  for (const auto& c : cases) {
    // The count is the full list, so the one document owns all the blocks of the case.
    const auto result = kProcessor.process(c.blocks, {static_cast<int>(c.blocks.size())}, {sectionDoc("Storm")}, {});
    EXPECT_EQ(texts(result.blocks), c.expected);
  }
  // A two-letter title only matches an equal heading.
  EXPECT_TRUE(SectionBoundaryProcessor::titlesMatch("Up", " up"));
  EXPECT_FALSE(SectionBoundaryProcessor::titlesMatch("Up", "Upwards"));
  EXPECT_FALSE(SectionBoundaryProcessor::titlesMatch("", ""));
}

TEST(SectionBoundaryProcessor, TheTitleStandsForTheHeadingItReplaces) {
  // A hand-laid page anchored at the document's own heading finds the title
  // in its place; a heading that stays keeps its node, and a title that
  // replaced nothing has none.
  const auto node = [](ExportBlock b, const char* id) {
    b.sourceNodeId = QString::fromLatin1(id);
    return b;
  };
  // The counts 2, 2, 1 give Storm and Calm a heading and a paragraph each, and Ash only a
  // paragraph.
  const auto result = kProcessor.process(
      {node(ExportBlock(ExportBlockType::heading1, "Storm"), "h1"), node(para("p"), "p1"),
       node(ExportBlock(ExportBlockType::heading1, "Harbour Lights"), "h2"), node(para("q"), "p2"), node(para("r"), "p3")},
      {2, 2, 1}, {sectionDoc("Storm"), sectionDoc("Calm"), sectionDoc("Ash")}, {});
  // Text and node are joined by "@", so a bare "@" is a page break, with neither text nor node.
  std::vector<QString> shape;
  for (const ExportBlock& b : result.blocks) shape.push_back(b.text + "@" + b.sourceNodeId);
  // Storm's own heading is gone and its node h1 has moved to the title. "Harbour Lights" doesn't
  // match Calm, so it keeps h2 and the title above it has no node.
  EXPECT_EQ(shape, (std::vector<QString>{"Chapter 1: Storm@h1", "p@p1", "@", "Chapter 2: Calm@", "Harbour Lights@h2",
                                         "q@p2", "@", "Chapter 3: Ash@", "r@p3"}));
}

TEST(SectionBoundaryProcessor, TitleFormats) {
  using binder::SectionType;
  // With nothing set, the label comes from the section type and a colon follows the number.
  SectionFormatRule plain;
  SectionFormatRule book;
  book.titlePrefix = "Book ";
  book.titleSuffix = " \u2014";
  SectionFormatRule emptyPrefix;
  emptyPrefix.titlePrefix = "";
  const struct {
    SectionType type;
    int n;
    NumberingScheme scheme;
    // Refers to the rules declared above, which must outlive the table.
    const SectionFormatRule& rule;
    QString expected;
  } cases[] = {
      {SectionType::chapter, 3, NumberingScheme::numeric, plain, "Chapter 3: Storm"},
      {SectionType::part, 4, NumberingScheme::roman, plain, "Part IV: Storm"},
      {SectionType::chapter, 21, NumberingScheme::spelledOut, plain, "Chapter Twenty-One: Storm"},
      {SectionType::aboutAuthor, 2, NumberingScheme::numeric, plain, "About the Author 2: Storm"},
      {SectionType::chapter, 5, NumberingScheme::none, plain, "Storm"},
      {SectionType::chapter, 2, NumberingScheme::roman, book, "Book II \u2014 Storm"},
      {SectionType::chapter, 3, NumberingScheme::numeric, emptyPrefix, "3 Storm"},
      {SectionType::chapter, 3, NumberingScheme::none, emptyPrefix, "Storm"},
  };
  // Under the none scheme the label goes along with the number, so chapter 5 is plain "Storm".
  for (const auto& c : cases) {
    EXPECT_EQ(SectionBoundaryProcessor::formatTitle("Storm", c.type, c.n, c.scheme, c.rule), c.expected);
  }
  // A title that already says its label and number is not numbered again;
  // one that only looks alike is.
  const struct {
    QString title;
    int n;
    NumberingScheme scheme;
    const SectionFormatRule& rule;
    QString expected;
  } numbered[] = {
      {"Chapter 1: Coming Home", 1, NumberingScheme::numeric, plain, "Chapter 1: Coming Home"},
      {"chapter 1 - Coming Home", 1, NumberingScheme::numeric, plain, "chapter 1 - Coming Home"},
      {"Chapter 1", 1, NumberingScheme::numeric, plain, "Chapter 1"},
      {"Chapter Two: Ash", 2, NumberingScheme::spelledOut, plain, "Chapter Two: Ash"},
      {"Chapter IV. Ash", 4, NumberingScheme::roman, plain, "Chapter IV. Ash"},
      {"Book II \u2014 Storm", 2, NumberingScheme::roman, book, "Book II \u2014 Storm"},
      {"Chapter 12: Ash", 1, NumberingScheme::numeric, plain, "Chapter 1: Chapter 12: Ash"},
      {"Chapter 2: Ash", 3, NumberingScheme::numeric, plain, "Chapter 3: Chapter 2: Ash"},
      {"Chapter Twenty-One", 20, NumberingScheme::spelledOut, plain, "Chapter Twenty: Chapter Twenty-One"},
      {"Chapters 1 and 2", 1, NumberingScheme::numeric, plain, "Chapter 1: Chapters 1 and 2"},
      {"Part 1: Ash", 1, NumberingScheme::numeric, plain, "Chapter 1: Part 1: Ash"},
      {"3 Days", 3, NumberingScheme::numeric, emptyPrefix, "3 3 Days"},
      // The same number in another of the three forms is the same number.
      {"Chapter Two: Ash", 2, NumberingScheme::numeric, plain, "Chapter Two: Ash"},
      {"Chapter 2: Ash", 2, NumberingScheme::spelledOut, plain, "Chapter 2: Ash"},
      {"Chapter IV. Ash", 4, NumberingScheme::numeric, plain, "Chapter IV. Ash"},
      {"Chapter Two: Ash", 3, NumberingScheme::numeric, plain, "Chapter 3: Chapter Two: Ash"},
  };
  for (const auto& c : numbered) {
    // The title is printed on failure because the loop gives no other sign of which row failed.
    EXPECT_EQ(SectionBoundaryProcessor::formatTitle(c.title, SectionType::chapter, c.n, c.scheme, c.rule), c.expected)
        << c.title.toStdString();
  }
  // Uses the subtractive pairs: M, CM, XC and IV are 1000 + 900 + 90 + 4.
  EXPECT_EQ(toRoman(1994), "MCMXCIV");
  // Zero and negative numbers have no Roman form and come back as digits.
  EXPECT_EQ(toRoman(0), "0");
  EXPECT_EQ(toRoman(-3), "-3");
  // There is no sign above M, so it is simply repeated.
  EXPECT_EQ(toRoman(4000), "MMMM");
  // Words are given for 13, 21 and 90, while zero, negatives and 100 fall back to digits.
  for (auto [n, word] : std::vector<std::pair<int, QString>>{
           {0, "0"}, {100, "100"}, {-1, "-1"}, {21, "Twenty-One"}, {90, "Ninety"}, {13, "Thirteen"}}) {
    EXPECT_EQ(SectionBoundaryProcessor::numberToWord(n), word);
  }
}

TEST(SectionBoundaryProcessor, RuleMetadataLandsOnTitleSeparatorAndBodyBlocks) {
  SectionFormatRule rule;
  rule.pageBreakBefore = false;  // a separator is never drawn at the top of a page
  rule.numberingScheme = NumberingScheme::numeric;
  rule.separatorText = "~";
  rule.separatorSpaceBefore = 6;
  rule.titleFontSize = 20;
  rule.titleCase = TitleCase::uppercase;
  rule.bodyFontSize = 11;
  rule.bodyFirstParaNoIndent = true;
  // Carries a key of its own and an old value for a key the rule also sets, to show that the first
  // survives and the second is overwritten.
  ExportBlock dialogue(ExportBlockType::dialogue, "Hi", Json{{"own", 1}, {"sectionBodyFontSize", 99}}, QString("ANN"),
                       {InlineSpan(0, 2, InlineStyle::bold)});
  const std::vector<ExportBlock> blocks{ExportBlock(ExportBlockType::heading2, "Other"), para("p1"), dialogue,
                                        ExportBlock(ExportBlockType::blankLine, ""),
                                        ExportBlock(ExportBlockType::action, "act"), para("p2")};
  // A owns only the heading and B the other five blocks. Neither has a type, so both are chapters
  // at the top level and take the "chapter" rule.
  const auto result = kProcessor.process(blocks, {1, 5}, {sectionDoc("A"), sectionDoc("B")}, {{"chapter", rule}});
  // A gives its title and the heading (0 and 1). B gives its title, the separator and five blocks
  // (2 to 8). The indexes below rely on this layout.
  ASSERT_EQ(result.blocks.size(), 9u);
  // Only the title settings that the rule sets are written, and sizes are stored as doubles.
  EXPECT_EQ(result.blocks[0].metadata,
            (Json{{"sectionType", "chapter"}, {"chapterIndex", 1}, {"sectionTitleFontSize", 20.0},
                  {"sectionTitleCase", "uppercase"}}));
  EXPECT_EQ(result.blocks[1].metadata, Json::object());  // the heading is not body text
  EXPECT_EQ(texts(result.blocks)[2], "heading1:Chapter 2: B");
  EXPECT_EQ(texts(result.blocks)[3], "sceneBreak:~");  // the separator follows the title
  EXPECT_EQ(result.blocks[3].metadata, (Json{{"sectionSeparatorSpaceBefore", 6.0}}));
  // Only the first body block of the section carries the no-indent flag; p2 at index 8 has just
  // the font size.
  EXPECT_EQ(result.blocks[4].metadata, (Json{{"sectionBodyFontSize", 11.0}, {"sectionBodyFirstParaNoIndent", true}}));
  // The rule's 11 replaces the block's 99, and "own" is left alone.
  EXPECT_EQ(result.blocks[5].metadata, (Json{{"own", 1}, {"sectionBodyFontSize", 11.0}}));
  EXPECT_EQ(result.blocks[5].characterName, QString("ANN"));
  EXPECT_EQ(result.blocks[5].spans, dialogue.spans);
  // A blank line isn't body text and gets no metadata, unlike the action block after it.
  EXPECT_EQ(result.blocks[6].metadata, Json::object());
  EXPECT_EQ(result.blocks[7].metadata, (Json{{"sectionBodyFontSize", 11.0}}));
  EXPECT_EQ(result.blocks[8].metadata, (Json{{"sectionBodyFontSize", 11.0}}));
}

TEST(SectionBoundaryProcessor, ChapterTopsStartPagesWithoutSeparators) {
  struct Case {
    const char* name;
    std::vector<DocumentEntity> documents;
    std::vector<int> counts;
    std::map<QString, SectionFormatRule> rules;
    std::vector<QString> expected;
  };
  // Starts from the default scene rule, so the break alone is changed. The expected blocks show
  // the page break taking the place of "* * *".
  SectionFormatRule breakingScene = defaultSectionRule(binder::SectionType::scene);
  breakingScene.pageBreakBefore = true;
  const std::vector<Case> cases{
      {"first scene of a chapter folder",
       {sectionDoc("Storm", "chapter", true), sectionDoc("S1", "scene"), sectionDoc("S2", "scene")},
       {0, 1, 1},
       {},
       {"heading1:Chapter 1: Storm", "paragraph:a", "sceneBreak:* * *", "paragraph:b"}},
      {"a scene rule that breaks the page",
       {sectionDoc("S1", "scene"), sectionDoc("S2", "scene")},
       {1, 1},
       {{"scene", breakingScene}},
       {"paragraph:a", "pageBreak:", "paragraph:b"}},
      {"front matter has its own page",
       {sectionDoc("For M.", "dedication"), sectionDoc("S1", "scene"), sectionDoc("S2", "scene")},
       {1, 1, 0},
       {},
       {"paragraph:a", "pageBreak:", "paragraph:b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same two blocks serve each case, so every row of counts must add up to 2.
    const auto result = kProcessor.process({para("a"), para("b")}, c.counts, c.documents, c.rules);
    EXPECT_EQ(texts(result.blocks), c.expected);
    for (const ExportBlock& b : result.blocks) {
      if (b.type == ExportBlockType::pageBreak) {
        // Breaks the processor adds are marked, which tells them from a plain page break block
        // like the one checked after the loop.
        EXPECT_TRUE(isSectionPageBreak(b));
      }
    }
  }
  EXPECT_FALSE(isSectionPageBreak(ExportBlock(ExportBlockType::pageBreak, QString())));
}

TEST(SectionBoundaryProcessor, DocumentsWithoutATypeTakeOneFromTheirPlace) {
  // Under a compiled chapter (a document or a folder) a document is a scene;
  // at the top, under a part or under a folder left out of the compile it is
  // a chapter, numbered on from the chapters before it.
  const auto child = [](const std::string& title, const std::string& parent, const char* type = nullptr) {
    DocumentEntity d = sectionDoc(title, type);
    d.parentId = "id-" + parent;
    return d;
  };
  // "Manuscript" isn't in the list, so Calm counts as a top-level chapter. Storm has no type but
  // becomes a chapter under the part, which in turn makes Wreck a scene.
  const std::vector<DocumentEntity> documents{
      sectionDoc("Harbour"),           child("Quay", "Harbour"),         child("Tide", "Harbour"),
      sectionDoc("Rising", "part", true), child("Storm", "Rising"),       child("Wreck", "Storm"),
      child("Calm", "Manuscript"),     sectionDoc("Folder", "chapter", true), child("Dawn", "Folder")};
  // The two zero counts belong to the folders Rising and Folder. The other seven documents take
  // one block each.
  const auto result = kProcessor.process({para("h"), para("q"), para("t"), para("s"), para("w"), para("c"), para("d")},
                                         {1, 1, 1, 0, 1, 1, 1, 0, 1}, documents, {});
  EXPECT_EQ(texts(result.blocks),
            (std::vector<QString>{"heading1:Chapter 1: Harbour", "paragraph:h", "sceneBreak:* * *", "paragraph:q",
                                  "sceneBreak:* * *", "paragraph:t", "pageBreak:", "heading1:Rising", "pageBreak:",
                                  "heading1:Chapter 2: Storm", "paragraph:s", "sceneBreak:* * *", "paragraph:w",
                                  "pageBreak:", "heading1:Chapter 3: Calm", "paragraph:c", "pageBreak:",
                                  "heading1:Chapter 4: Folder", "paragraph:d"}));
  // A type of its own always wins over the place.
  EXPECT_EQ(compileSectionType(child("Notes", "Harbour", "epilogue"), binder::SectionType::chapter),
            binder::SectionType::epilogue);
  // An unknown type name is treated like a missing one, so the chapter above makes this a scene.
  EXPECT_EQ(compileSectionType(child("Odd", "Harbour", "no such type"), binder::SectionType::chapter),
            binder::SectionType::scene);
}

TEST(SectionBoundaryProcessor, MismatchedCountsAndLeftoverBlocks) {
  // Two counts for one document can't be matched up, so the blocks come back untouched, with no
  // titles and no boundaries.
  const auto mismatched = kProcessor.process({para("a")}, {1, 1}, {sectionDoc("A")}, {});
  EXPECT_EQ(texts(mismatched.blocks), (std::vector<QString>{"paragraph:a"}));
  EXPECT_TRUE(mismatched.boundaries.empty());
  // The counts cover one block of two. The one left over is kept at the end, so no text is lost.
  const auto leftover = kProcessor.process({para("a"), para("z")}, {1}, {sectionDoc("A", "asIs")}, {});
  EXPECT_EQ(texts(leftover.blocks), (std::vector<QString>{"paragraph:a", "paragraph:z"}));
}

}  // namespace
}  // namespace tellwick::exporting
