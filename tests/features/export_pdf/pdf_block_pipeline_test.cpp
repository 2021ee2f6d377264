// Blocks drawn into pages: scene numbers, revision marks, page breaks,
// ornaments, lists and openings, read back with pdftotext.

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <map>

#include "features/export/domain/usecases/pdf/pdf_block_pipeline.h"
#include "features/export/domain/usecases/pdf/pdf_shared_widgets.h"
#include "platform/json/json.h"
#include "platform/pdf/pdf_tools.h"

namespace tellwick::export_pdf {
namespace {

using exporting::ExportBlock;
using exporting::ExportBlockType;

// One word's box in points, y growing down from the page's top. The fields don't follow the order
// in which pdftotext writes its attributes (xMin, yMin, xMax, yMax), so anything that fills this
// by position has to reorder them.
struct BlockWord {
  double xMin, xMax, yMin;
  QString text;
  double yMax = 0;
};

// A saved PDF with the words read back from it. pages[i] keeps the words in the order the tool
// printed them, which need not be top to bottom; pageLines sorts its own copy.
struct Rendered {
  QByteArray pdf;
  std::vector<std::vector<BlockWord>> pages;
};

// Lays the blocks out through the real pipeline, saves the document and reads every word's
// position back, so the tests judge what a reader would see and not the widget tree. A null theme
// leaves the look to the preset alone.
Rendered renderToPdf(const std::vector<ExportBlock>& blocks, const exporting::WritingLayoutPreset& preset,
                     const workspace::DesignTheme* theme = nullptr, PdfRenderOptions options = {}) {
  // A new pipeline for each call, so nothing one rendering counted can carry into the next within
  // the same test.
  PdfBlockPipeline pipeline(true);
  pdf::PdfDocument doc;
  pdf::PdfMultiPage flow;
  // The page format comes from the same preset and theme as the blocks, so the margins and the
  // text column that the tests measure belong together.
  flow.format = pdfPageFormatFor(preset, theme);
  flow.children = pipeline.renderBlocks(blocks, preset, theme, options);
  doc.addMultiPage(std::move(flow));
  auto bytes = doc.save();
  // EXPECT and not ASSERT, because gtest's fatal checks only compile in functions that return
  // void. A failed save goes on with empty bytes, and the test that called then sees the failure
  // too.
  EXPECT_TRUE(bytes.ok());
  Rendered r{bytes.ok() ? *bytes : QByteArray(), {}};
  const auto bbox = pdf::testing::runPdfTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox")}, r.pdf);
  static const QRegularExpression page(QStringLiteral("<page "));
  // Captures 1 to 5 are xMin, yMin, xMax, yMax and the text. The text is kept just as the tool
  // writes it, with no unescaping, so test words do best without markup characters such as an
  // ampersand.
  static const QRegularExpression word(QStringLiteral(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
  // The piece before the first "<page " is the header, which mid(1) drops. When the tool gave
  // nothing, splitting the empty string yields a single piece, so no pages result.
  for (const QString& chunk : bbox.value_or(QString()).split(page).mid(1)) {
    std::vector<BlockWord> words;
    auto it = word.globalMatch(chunk);
    while (it.hasNext()) {
      const auto m = it.next();
      // Captures 1, 3, 2, 5, 4: reordered to fit BlockWord's fields.
      words.push_back({m.captured(1).toDouble(), m.captured(3).toDouble(), m.captured(2).toDouble(), m.captured(5),
                       m.captured(4).toDouble()});
    }
    // Pushed even when the page has no words, so that an index into pages stays the page's number
    // counted from zero.
    r.pages.push_back(words);
  }
  return r;
}

// The page's words in the tool's own order, with no line breaks; for pages simple enough that the
// order is plain. A page that doesn't exist throws from at().
QString pageWords(const Rendered& r, int page) {
  QStringList out;
  for (const BlockWord& w : r.pages.at(std::size_t(page))) out << w.text;
  return out.join(QLatin1Char(' '));
}

// The page's lines top to bottom, words left to right.
QStringList pageLines(const Rendered& r, int page) {
  // A copy, since callers go on to look through r.pages in its original order.
  std::vector<BlockWord> words = r.pages.at(std::size_t(page));
  // Tops within 2 points count as one line and are ordered by their left edge: 100 and 101.5 share
  // a line, 100 and 114 don't. The slack is needed because smaller type on a line, such as a
  // raised note mark, has a slightly different top.
  std::stable_sort(words.begin(), words.end(), [](const BlockWord& a, const BlockWord& b) {
    return std::abs(a.yMin - b.yMin) > 2 ? a.yMin < b.yMin : a.xMin < b.xMin;
  });
  QStringList lines;
  // Far above any top the pattern can capture, so the first word always opens a line and
  // lines.last() is never called on an empty list.
  double y = -100;
  for (const BlockWord& w : words) {
    if (std::abs(w.yMin - y) > 2) {
      lines << w.text;
      // y stays at the top of the line's first word; later words don't move it, so the 2 points
      // can't creep down the page.
      y = w.yMin;
    } else {
      lines.last() += QLatin1Char(' ') + w.text;
    }
  }
  return lines;
}

// The pointer is dereferenced unchecked, so the id has to be one the preset list knows.
const exporting::WritingLayoutPreset& screenplay() { return *exporting::getPresetById(u"screenplay"); }
const exporting::WritingLayoutPreset& prose() { return exporting::defaultLayoutPreset(); }

// The headings hold no digits, so a "3" on the page can only be the third scene's number, and the
// test looks for it in both margins.
TEST(PdfBlockPipeline, SceneNumbersInBothMarginsAndPageBreaks) {
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdftotext"));
  PdfRenderOptions options;
  options.includeSceneNumbers = true;
  const Rendered r = renderToPdf({ExportBlock(ExportBlockType::sceneHeading, "INT. HOUSE - DAY"),
                                  ExportBlock(ExportBlockType::sceneHeading, "EXT. YARD - DAY"),
                                  ExportBlock(ExportBlockType::sceneHeading, "INT. BARN - NIGHT"),
                                  ExportBlock(ExportBlockType::pageBreak, ""),
                                  ExportBlock(ExportBlockType::action, "Later.")},
                                 screenplay(), nullptr, options);
  ASSERT_EQ(r.pages.size(), 2u);
  std::vector<BlockWord> threes;
  double barnTop = -1;
  for (const BlockWord& w : r.pages[0]) {
    if (w.text == QLatin1String("3")) threes.push_back(w);
    if (w.text == QLatin1String("BARN")) barnTop = w.yMin;
  }
  // Exactly two, one for each margin. The checks below take the left one first, as the tool prints
  // it.
  ASSERT_EQ(threes.size(), 2u);
  // 0.75 * 72 = 54 points: the left number is measured by its left edge. The right one is measured
  // by its right edge, at 7.38 * 72 = 531.36, so its own width doesn't matter.
  EXPECT_NEAR(threes[0].xMin, 0.75 * 72, 1);
  EXPECT_NEAR(threes[1].xMax, 7.38 * 72, 1);
  EXPECT_NEAR(threes[0].yMin, barnTop, 1);
  // In the screenplay preset a page break really starts a page, and nothing but the action's text
  // stands on the new one.
  EXPECT_EQ(pageWords(r, 1), QStringLiteral("Later."));
}

TEST(PdfBlockPipeline, ProsePageBreakIsASceneBreakOrTheThemesOrnament) {
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdftotext"));
  const std::vector<ExportBlock> blocks = {ExportBlock(ExportBlockType::paragraph, "Before."),
                                           ExportBlock(ExportBlockType::pageBreak, ""),
                                           ExportBlock(ExportBlockType::paragraph, "After.")};
  const Rendered plain = renderToPdf(blocks, prose());
  // In prose the same block type doesn't break the page: both paragraphs and the ornament between
  // them stay on one.
  ASSERT_EQ(plain.pages.size(), 1u);
  EXPECT_EQ(pageWords(plain, 0), QStringLiteral("Before. * * * After."));
  workspace::DesignTheme theme;
  theme.sceneBreakOrnament = workspace::SceneBreakOrnament::asterism;
  // The plain opening leaves "Before." in its written case, which the comparison below relies on.
  theme.openingParagraphStyle = workspace::OpeningParagraphStyle::plain;
  const Rendered themed = renderToPdf(blocks, prose(), &theme);
  EXPECT_EQ(pageWords(themed, 0), QStringLiteral("Before. \u2042 After."));
}

TEST(PdfBlockPipeline, RevisionMarksRightOfTheTextColumn) {
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdftotext"));
  PdfRenderOptions options;
  options.showRevisionMarks = true;
  options.currentRevisionIndex = 2;
  std::vector<ExportBlock> blocks;
  // Each value goes into the JSON unquoted, so it is read as a number; "2.7" covers a fraction.
  // With the current index at 2, the first of them is the one block that must stay unmarked.
  for (const char* rev : {"1", "2", "3", "2.7"}) {
    blocks.emplace_back(ExportBlockType::action, QStringLiteral("Rev%1").arg(rev),
                        Json::parse(std::string(R"({"revisionIndex":)") + rev + "}"));
  }
  // A speech's revised cue and line each keep their mark.
  blocks.emplace_back(ExportBlockType::characterName, QStringLiteral("CUE"), Json::parse(R"({"revisionIndex":3})"));
  blocks.emplace_back(ExportBlockType::dialogue, QStringLiteral("Said"), Json::parse(R"({"revisionIndex":3})"));
  const Rendered r = renderToPdf(blocks, screenplay(), nullptr, options);
  ASSERT_EQ(r.pages.size(), 1u);
  std::vector<double> markTops, lineTops;
  for (const BlockWord& w : r.pages[0]) {
    if (w.text == QLatin1String("*")) {
      // 612 - 72 = 540 points, the right edge of the text column on a page 612 wide.
      EXPECT_GT(w.xMin, 612 - 72);
      markTops.push_back(w.yMin);
    } else {
      lineTops.push_back(w.yMin);
    }
  }
  // Every block is a single word, so each word that isn't a star stands for one line: four Rev
  // lines, the cue and the speech. A block of two words would upset this count.
  ASSERT_EQ(lineTops.size(), 6u);
  ASSERT_EQ(markTops.size(), 5u);
  std::sort(markTops.begin(), markTops.end());
  std::sort(lineTops.begin(), lineTops.end());
  // Both lists run down the page, and the only unmarked line, Rev1, is the topmost. So mark k
  // belongs to line k + 1: mark 0 to Rev2, mark 4 to "Said". An unmarked block added anywhere else
  // would shift the pairs.
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(markTops[std::size_t(k)], lineTops[std::size_t(k + 1)], 1);
}

TEST(PdfBlockPipeline, ListsAndOpenings) {
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdftotext"));
  auto item = [](const char* kind, const char* text) {
    return ExportBlock(ExportBlockType::paragraph, text, Json::parse(std::string(R"({"_listItemType":")") + kind + "\"}"));
  };
  // A plain paragraph between ordered items doesn't restart the count, so "second" is 2; an
  // unordered item does, so "again" is 1.
  const Rendered lists = renderToPdf({item("ordered", "first"), ExportBlock(ExportBlockType::paragraph, "aside"),
                                      item("ordered", "second"), item("unordered", "loose"), item("ordered", "again")},
                                     prose());
  EXPECT_EQ(pageLines(lists, 0),
            (QStringList{"1. first", "aside", "2. second", QStringLiteral("\u2022 loose"), "1. again"}));
  workspace::DesignTheme theme;
  theme.openingParagraphStyle = workspace::OpeningParagraphStyle::smallCapsLeadIn;
  // An empty paragraph leaves the opening for the next one.
  const Rendered opening = renderToPdf(
      {ExportBlock(ExportBlockType::heading1, "One", Json::parse(R"({"sectionType":"chapter"})")),
       ExportBlock(ExportBlockType::paragraph, ""), ExportBlock(ExportBlockType::paragraph, "The rain fell on the quiet harbour")},
      prose(), &theme);
  // The tracked capitals read back as the words they are.
  EXPECT_EQ(pageLines(opening, 0), (QStringList{"One", "THE RAIN FELL ON THE quiet harbour"}));
  // Another sentence, again with its first five words raised: "It was the first of". The capitals
  // are real letters in the PDF, since the text read back has them.
  const Rendered wide = renderToPdf(
      {ExportBlock(ExportBlockType::heading1, "One", Json::parse(R"({"sectionType":"chapter"})")),
       ExportBlock(ExportBlockType::paragraph, "It was the first of the warm days.")},
      prose(), &theme);
  EXPECT_EQ(pageLines(wide, 0), (QStringList{"One", "IT WAS THE FIRST OF the warm days."}));
}

// A stanza (a paragraph whose lines were broken by hand) prints line by line,
// ragged, without the chapter's opening style, a line's space below it, and
// kept on one page where it fits one.
TEST(PdfBlockPipeline, StanzasKeepTheirLinesTheirSpaceAndTheirPage) {
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdftotext"));
  workspace::DesignTheme theme;
  theme.openingParagraphStyle = workspace::OpeningParagraphStyle::smallCapsLeadIn;
  const auto stanza = [](const char* text) {
    // The line breaks are newlines in the block's text; the alignment travels in the block's
    // metadata.
    return ExportBlock(ExportBlockType::paragraph, text, Json{{"sectionBodyAlignment", "left"}});
  };
  const Rendered poem = renderToPdf(
      {ExportBlock(ExportBlockType::heading1, "Low Tide", Json::parse(R"({"sectionType":"chapter"})")),
       stanza("The water leaves\nthe way a guest leaves,\na little at a time,\napologising."),
       stanza("What it forgets\nis ours for an hour.")},
      prose(), &theme);
  const QStringList lines = pageLines(poem, 0);
  EXPECT_EQ(lines, (QStringList{"Low Tide", "The water leaves", "the way a guest leaves,", "a little at a time,",
                                "apologising.", "What it forgets", "is ours for an hour."}))
      << lines.join(" | ").toStdString();
  // Every line starts at the margin, and the gap between the stanzas is a
  // line's more than the pitch within one.
  std::map<QString, double> top, left;
  // Keeps the first place of each word, as "the", "a" and "way" can come up more than once. The
  // words measured below occur once each; "The" and "the" are different keys.
  for (const BlockWord& w : poem.pages.at(0)) {
    if (!top.count(w.text)) top[w.text] = w.yMin, left[w.text] = w.xMin;
  }
  EXPECT_DOUBLE_EQ(left["The"], left["apologising."]);
  EXPECT_DOUBLE_EQ(left["The"], left["What"]);
  // "The" opens the first line of the stanza and "apologising." the fourth, so three pitches lie
  // between them.
  const double pitch = (top["apologising."] - top["The"]) / 3;
  // With no space between stanzas this distance would be one pitch, and with a full line's space
  // it is about two; 1.8 leaves room for rounding.
  EXPECT_GT(top["What"] - top["apologising."], 1.8 * pitch);

  // A stanza that would straddle the page's foot goes whole to the next page.
  std::vector<ExportBlock> blocks;
  // Two of its lines would still fit below the filler.
  for (int i = 0; i < 23; ++i) blocks.emplace_back(ExportBlockType::paragraph, QStringLiteral("Filler %1.").arg(i));
  blocks.push_back(stanza("First line\nsecond line\nthird line\nfourth line"));
  const Rendered full = renderToPdf(blocks, prose());
  // A change of line height or paragraph spacing can move the page's foot, and then the number of
  // fillers has to be chosen again so that the stanza still straddles it.
  ASSERT_EQ(full.pages.size(), 2u);
  EXPECT_EQ(pageLines(full, 1), (QStringList{"First line", "second line", "third line", "fourth line"}));
}

// A note's mark is a raised number in the text; the note prints at its
// chapter's end, wherever its definition stood, before the next chapter.
TEST(PdfBlockPipeline, NoteMarksAreRaisedAndNotesCloseTheirChapter) {
  // Note 1 is defined between two paragraphs of its chapter but is expected after both. The third
  // note is numbered 3, so the count doesn't start again in chapter Two.
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdftotext"));
  const auto chapter = [](const char* title) {
    return ExportBlock(ExportBlockType::heading1, title, Json::parse(R"({"sectionType":"chapter"})"));
  };
  const auto note = [](int id, const char* text) {
    return ExportBlock(ExportBlockType::footnote, text, Json{{"id", id}});
  };
  workspace::DesignTheme theme;
  theme.openingParagraphStyle = workspace::OpeningParagraphStyle::smallCapsLeadIn;
  // Runs once without a theme and once with the small-caps opening. The casts give both entries
  // one type, without which the braced list couldn't be deduced.
  for (const workspace::DesignTheme* look : {static_cast<const workspace::DesignTheme*>(nullptr), static_cast<const workspace::DesignTheme*>(&theme)}) {
    const Rendered r = renderToPdf({chapter("One"), ExportBlock(ExportBlockType::paragraph, "Tide[1] came in."),
                                    note(1, "High water."), ExportBlock(ExportBlockType::paragraph, "Gulls rose.[2] Then [7] stayed."),
                                    note(2, "Herring gulls."), chapter("Two"),
                                    ExportBlock(ExportBlockType::paragraph, "Night fell.[3]"), note(3, "Late.")},
                                   prose(), look);
    // The mark lands in its sentence because its top is within pageLines' 2 points of the line's;
    // a mark raised further would come out as a line of its own.
    const QStringList lines = pageLines(r, 0);
    // The raised mark is a word of its own to the reader, being smaller.
    const QString tide = look ? QStringLiteral("TIDE 1 CAME IN.") : QStringLiteral("Tide 1 came in.");
    // "[7]" names no note: it stays as written.
    EXPECT_EQ(lines, (QStringList{"One", tide, "Gulls rose. 2 Then [7] stayed.", "1. High water.", "2. Herring gulls.",
                                  "Two", look ? "NIGHT FELL. 3" : "Night fell. 3", "3. Late."}))
        << lines.join(" | ").toStdString();
    // The mark is smaller and its foot stands above the line's: raised.
    const std::vector<BlockWord>& words = r.pages.at(0);
    // The word has to be on the page, as the result is dereferenced at once.
    const auto find = [&words](const QString& text) {
      return *std::find_if(words.begin(), words.end(), [&](const BlockWord& w) { return w.text == text; });
    };
    // An exact match, so the "1." in front of the printed note isn't taken for the mark.
    const auto isMark = [](const BlockWord& w) { return w.text == QLatin1String("1"); };
    const auto mark = std::find_if(words.begin(), words.end(), isMark);
    ASSERT_NE(mark, words.end());
    // The themed opening turns the word into capitals, so it is looked up in the case it was
    // printed in.
    const BlockWord came = find(look ? QStringLiteral("CAME") : QStringLiteral("came"));
    EXPECT_LT(mark->yMax - mark->yMin, 0.8 * (came.yMax - came.yMin));
    // y grows downward, so a smaller yMax means the mark's foot stands higher, here by more than 2
    // points.
    EXPECT_LT(mark->yMax, came.yMax - 2);
  }
}

TEST(PdfBlockPipeline, FirstLineIndentDualDialogueAndStageLabels) {
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdftotext"));
  // A first-line indent of half an inch moves the first line only.
  QString longText;
  // Thirty words are enough to wrap, which the test needs to compare a first line with a second.
  for (int i = 0; i < 30; ++i) longText += QStringLiteral("word%1 ").arg(i);
  const Rendered indented = renderToPdf(
      {ExportBlock(ExportBlockType::paragraph, longText.trimmed(), Json::parse(R"({"sectionBodyFirstLineIndent":0.5})"))},
      prose());
  // Leftmost word of each line, keyed by its rounded top. The map sorts by key, so begin() is the
  // first line and the next entry the second.
  std::map<int, double> lineStart;
  for (const BlockWord& w : indented.pages.at(0)) {
    const int y = int(std::lround(w.yMin));
    if (!lineStart.count(y) || w.xMin < lineStart[y]) lineStart[y] = w.xMin;
  }
  // Fatal, because std::next below would otherwise step past the only entry.
  ASSERT_GE(lineStart.size(), 2u);
  // 72 points of margin and 0.5 * 72 = 36 of indent give 108; the second line goes back to 72.
  EXPECT_NEAR(lineStart.begin()->second, 72 + 36, 1);
  EXPECT_NEAR(std::next(lineStart.begin())->second, 72, 1);
  // Dual dialogue: the second speaker stands in the right half, level with the first.
  const Rendered dual = renderToPdf({ExportBlock(ExportBlockType::characterName, "ANNA"),
                                     ExportBlock(ExportBlockType::dialogue, "Left line."),
                                     ExportBlock(ExportBlockType::dualDialogueStart, ""),
                                     ExportBlock(ExportBlockType::characterName, "BORIS"),
                                     ExportBlock(ExportBlockType::dialogue, "Right line."),
                                     ExportBlock(ExportBlockType::dualDialogueEnd, "")},
                                    screenplay());
  // If neither cue were found, both tops would stay at -1 and agree; the check of borisX against
  // annaX + 150 still fails then, as both are 0.
  double anna = -1, boris = -1, annaX = 0, borisX = 0, annaMid = 0, borisMid = 0;
  for (const BlockWord& w : dual.pages.at(0)) {
    if (w.text == QLatin1String("ANNA")) anna = w.yMin, annaX = w.xMin, annaMid = (w.xMin + w.xMax) / 2;
    if (w.text == QLatin1String("BORIS")) boris = w.yMin, borisX = w.xMin, borisMid = (w.xMin + w.xMax) / 2;
  }
  EXPECT_NEAR(anna, boris, 1);
  // The columns start 210 + 12 = 222 points apart; 150 allows for the cues being centred and of
  // different widths.
  EXPECT_GT(borisX, annaX + 150);
  // Each cue centred over its column: the text runs 108-540, the columns
  // 210 wide with 12 between them.
  EXPECT_NEAR(annaMid, 108 + 105, 3);
  EXPECT_NEAR(borisMid, 108 + 222 + 105, 3);
  // Stage play: the label, then its text from four inches off the page's edge.
  const Rendered stage = renderToPdf({ExportBlock(ExportBlockType::atRise, "Lights up.")},
                                     *exporting::getPresetById(u"stage_play"));
  // The label isn't in the block's text, so it comes from the rendering. The comparison also makes
  // sure "Lights" is there, since the loop below checks nothing if it finds no such word.
  EXPECT_EQ(pageLines(stage, 0), (QStringList{"AT RISE:", "Lights up."}));
  for (const BlockWord& w : stage.pages.at(0)) {
    if (w.text == QLatin1String("Lights")) {
      EXPECT_NEAR(w.xMin, 4 * 72, 1);
    }
  }
}

// Wherever the page ends near it, a transition never opens a page alone:
// the last lines of what stands before it go over with it, and the page it
// leaves stays all but full.
TEST(PdfBlockPipeline, ATransitionNeverOpensAPageAlone) {
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdftotext"));
  const QString longText = QStringList(10, QStringLiteral("Water rises over the quay and the lamps go out.")).join(u' ');
  const ExportBlock transition(ExportBlockType::transition, QStringLiteral("DISSOLVE TO:"));
  struct Case {
    const char* name;
    // The blocks just ahead of the transition, from which lines must be carried over with it. A
    // speech is tried as well as an action, since it has a cue above its text.
    std::vector<ExportBlock> before;
  } cases[] = {
      {"after an action", {ExportBlock(ExportBlockType::action, longText)}},
      {"after a speech",
       {ExportBlock(ExportBlockType::characterName, QStringLiteral("MARA")),
        ExportBlock(ExportBlockType::dialogue, longText)}},
  };
  for (const Case& c : cases) {
    // One-line actions two lines high each move the end of the block before
    // the transition across the page's foot.
    for (int fill = 16; fill <= 23; ++fill) {
      // Many layouts run through the same checks, and the trace tells which case and fill a
      // failure belongs to.
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(fill) + " lines before");
      std::vector<ExportBlock> blocks;
      for (int n = 0; n < fill; ++n) blocks.emplace_back(ExportBlockType::action, QStringLiteral("Line %1.").arg(n));
      blocks.insert(blocks.end(), c.before.begin(), c.before.end());
      blocks.push_back(transition);
      const Rendered r = renderToPdf(blocks, screenplay());
      ASSERT_FALSE(r.pages.empty());
      // Every page is checked, not only the last, so a transition at the head of any of them is
      // caught.
      for (std::size_t p = 0; p < r.pages.size(); ++p) {
        const QStringList lines = pageLines(r, int(p));
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_NE(lines.front(), QStringLiteral("DISSOLVE TO:")) << "page " << p + 1;
        // Only a page with another after it has to be full; the last one ends wherever the text
        // does.
        if (p + 1 < r.pages.size()) {
          // Start values outside any page, so the first word replaces both. Tops are compared with
          // tops, which makes the distance a whole number of 12-point lines: 48 lines are 576
          // points.
          double top = 1e9, bottom = 0;
          for (const BlockWord& w : r.pages[p]) top = std::min(top, w.yMin), bottom = std::max(bottom, w.yMin);
          // A page's body holds 54 lines below its first; moving the whole
          // ten-line block would leave more than eight of them empty.
          EXPECT_GE(std::round((bottom - top) / 12), 48) << "page " << p + 1 << " left short";
        }
      }
      // The transition must also still be there, as the very last line; without this, dropping it
      // would satisfy the checks above.
      EXPECT_EQ(pageLines(r, int(r.pages.size()) - 1).back(), QStringLiteral("DISSOLVE TO:"));
    }
  }
}

// Only the outer edges of each paragraph's last line are measured, so the test says where the text
// stands, not in which order its words are drawn.
TEST(PdfBlockPipeline, RightToLeftParagraphsStartAtTheRightEdge) {
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdftotext"));
  // The prose page's text column runs from 72 to 540 points.
  const QString hebrew = QStringLiteral("\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd");
  const QString arabic = QStringLiteral("\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645");
  // A copy, because prose() returns a reference to a const preset; only the paragraph rule is
  // changed in it.
  exporting::WritingLayoutPreset justified = prose();
  for (auto& [key, rule] : justified.elementRules) {
    if (key == QLatin1String("paragraph")) rule.alignment = exporting::PresetTextAlignment::justify;
  }
  // Long enough to wrap. Justified lines fill the column and would touch both edges in either
  // direction, so only the shorter last line shows where the text starts.
  const QString longArabic = QStringList(12, arabic).join(QLatin1Char(' '));
  struct Case {
    const char* name;
    ExportBlock block;
    // Not owned: it points to the default preset or to the local copy above, and both outlive the
    // cases.
    const exporting::WritingLayoutPreset* preset;
    bool atRight;  // else at the left edge (or the first-line indent)
  };
  const Case cases[] = {
      {"hebrew paragraph", ExportBlock(ExportBlockType::paragraph, hebrew), &prose(), true},
      {"arabic paragraph", ExportBlock(ExportBlockType::paragraph, arabic), &prose(), true},
      {"hebrew heading", ExportBlock(ExportBlockType::heading2, hebrew), &prose(), true},
      {"arabic justified, its last line", ExportBlock(ExportBlockType::paragraph, longArabic), &justified, true},
      {"the writer's own left", ExportBlock(ExportBlockType::paragraph, hebrew, Json::parse(R"({"textAlign":"left"})")),
       &prose(), false},
      {"latin paragraph", ExportBlock(ExportBlockType::paragraph, "Left to right"), &prose(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rendered r = renderToPdf({c.block}, *c.preset);
    ASSERT_FALSE(r.pages.empty());
    // Without any words the edges below would keep their start values and be compared as if they
    // were positions.
    ASSERT_FALSE(r.pages[0].empty());
    // The last line of the paragraph, its outer edges.
    double lastTop = 0;
    for (const BlockWord& w : r.pages[0]) lastTop = std::max(lastTop, w.yMin);
    double left = 1e9, right = 0;
    for (const BlockWord& w : r.pages[0]) {
      // The same 2-point slack as pageLines, as words of one line can have slightly different
      // tops.
      if (std::abs(w.yMin - lastTop) > 2) continue;
      left = std::min(left, w.xMin);
      right = std::max(right, w.xMax);
    }
    if (c.atRight) {
      EXPECT_NEAR(right, 540, 2);
      // A line across the whole column would also end at 540, but it would start at 72; this makes
      // sure the line is short and pushed to the right.
      EXPECT_GT(left, 100);
    } else {
      // 72 + 36 + 2 = 110: the margin, a possible half-inch indent and a little slack. The bound
      // on the right edge then rules out a line that fills the column.
      EXPECT_LT(left, 72 + 36 + 2);
      EXPECT_LT(right, 400);
    }
  }
}

}  // namespace
}  // namespace tellwick::export_pdf
