// A small novel of our own (front matter, chapters with scenes, notes, lists,
// Greek text, words the fonts set with ligatures) compiled through the whole
// export road into each format, and read back with programs that are not ours.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "features/documents/domain/manuscript_order.h"
#include "features/export/bloc/compile_studio_loading.h"
#include "features/export/domain/entities/design_theme_bridge.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/export/domain/usecases/compile/compile_run.h"
#include "features/export/domain/usecases/export_manuscript_writers.h"
#include "platform/pdf/pdf_font.h"
#include "support/outside_programs.h"
#include "support/test_support.h"

namespace tellwick::exporting {
namespace {

using binder::DocumentEntity;

// Text and spans together make up the value of a node's text key. The spans default to an empty
// list, so the key is present even in unformatted text.
Json bookText(const QString& text, Json spans = Json::array()) {
  return Json{{"text", text.toStdString()}, {"spans", std::move(spans)}};
}

Json bookNode(const char* type, const QString& text, Json spans = Json::array()) {
  return Json{{"type", type}, {"text", bookText(text, std::move(spans))}};
}

// Builds an entity as the binder would hold it, two levels deep at most: depth is 1 with a parent
// and 0 without. The section type is set for every document made here, so a test that wants none
// has to clear or replace the metadata afterwards. The word count is a fixed 10 and does not
// follow the text.
DocumentEntity bookDocument(const std::string& id, const std::string& title, const char* sectionType, Json nodes,
                            std::int64_t order, std::optional<std::string> parent = std::nullopt,
                            bool folder = false) {
  DocumentEntity d;
  d.id = id;
  d.projectId = "book";
  d.parentId = std::move(parent);
  d.title = title;
  d.isFolder = folder;
  d.sortOrder = order;
  d.depth = d.parentId ? 1 : 0;
  d.metadata = Json{{"sectionType", sectionType}};
  // The content is the node list wrapped with a version number and stored as text. A folder passes
  // no nodes and keeps its content at the default.
  if (!nodes.empty()) d.content = Json{{"version", 1}, {"nodes", std::move(nodes)}}.dump();
  d.wordCount = 10;
  return d;
}

const Json kItalic = Json{{"type", "italic"}};

// Four pages of front matter, a chapter held in one document, and a chapter held as a folder with
// two scenes. Together they cover both ways a chapter can be stored, so changes here reach most
// tests below, and the word lists that follow have to be kept in step with the text.
std::vector<DocumentEntity> novelDocuments() {
  std::vector<DocumentEntity> docs;
  docs.push_back(bookDocument("half", "Half Title", "halfTitle", Json::array({bookNode("paragraph", "Harbour Light")}), 0));
  docs.push_back(bookDocument("copy", "Copyright", "copyrightPage",
                              Json::array({bookNode("paragraph", "Copyright 2026 Ada Writer. All rights reserved.")}), 1));
  docs.push_back(bookDocument("ded", "Dedication", "dedication", Json::array({bookNode("paragraph", "For Mara, who waited.")}), 2));
  docs.push_back(bookDocument("epi", "Epigraph", "epigraph", Json::array({bookNode("paragraph", "The sea keeps every name.")}), 3));
  Json keeper = Json::array();
  // The end of a stored span is inclusive: 4 to 9 covers the six letters of office. The note mark
  // [^lamp] is plain text in the sentence and is tied to its definition by the id alone.
  keeper.push_back(bookNode("paragraph", "The office light flickered[^lamp] over the fluffy gulls.",
                            Json::array({{{"start", 4}, {"end", 9}, {"attribution", kItalic}}})));
  keeper.push_back(bookNode("unorderedListItem", "Rope"));
  keeper.push_back(bookNode("unorderedListItem", "Lantern"));
  // The numbered list follows the bullets with nothing between them, so a writer has to see the
  // change of type to end one list and begin the other.
  keeper.push_back(bookNode("orderedListItem", "Climb the stair"));
  keeper.push_back(bookNode("orderedListItem", "Trim the wick"));
  // A scene break typed as text, in contrast to the break between s1 and s2, which comes from two
  // scenes meeting.
  keeper.push_back(bookNode("paragraph", "* * *"));
  keeper.push_back(bookNode("paragraph", "Quite afflicted, she read the first line: Καλημέρα θάλασσα."));
  // The note's text is a node of its own at the end of the document, away from the sentence that
  // refers to it.
  keeper.push_back(Json{{"type", "footnote_def"}, {"footnoteId", "lamp"}, {"content", "An oil lamp of the old kind."}});
  docs.push_back(bookDocument("ch1", "The Keeper", "chapter", keeper, 4));
  // This folder has no text of its own: its title opens the chapter and the scenes s1 and s2
  // supply the words.
  docs.push_back(bookDocument("ch2", "The Storm", "part", {}, 5, std::nullopt, true));
  Json night = Json::array();
  night.push_back(bookNode("paragraph", "Night came early[^lamp] to the harbour."));
  // Uses the id lamp again on purpose. A writer that keyed notes by id across the book would show
  // the first note's text here or give both the same number.
  night.push_back(Json{{"type", "footnote_def"}, {"footnoteId", "lamp"}, {"content", "Another lamp, on the ferry."}});
  // Sort orders count within a parent, so the scenes begin at 0 again and still follow their
  // folder, which stands at 5.
  docs.push_back(bookDocument("s1", "Night", "scene", night, 0, "ch2"));
  docs.push_back(bookDocument("s2", "Dawn", "scene", Json::array({bookNode("paragraph", "Dawn found the boats safe.")}), 1, "ch2"));
  return docs;
}

// Every word of the fixture's body text, in reading order.
const QStringList kNovelWords = QStringLiteral(
                                    "Harbour Light Copyright 2026 Ada Writer. All rights reserved. For Mara, who "
                                    "waited. The sea keeps every name. The office light flickered over the fluffy "
                                    "gulls. Rope Lantern Climb the stair Trim the wick Quite afflicted, she read the "
                                    "first line: Καλημέρα θάλασσα. An oil lamp of the old kind. Night came early to "
                                    "the harbour. Another lamp, on the ferry. Dawn found the boats safe.")
                                    .split(QLatin1Char(' '));
// The PDF prints a chapter's notes at its end, after its last scene.
const QStringList kNovelPdfWords = QStringLiteral(
                                       "Harbour Light Copyright 2026 Ada Writer. All rights reserved. For Mara, who "
                                       "waited. The sea keeps every name. The office light flickered over the fluffy "
                                       "gulls. Rope Lantern Climb the stair Trim the wick Quite afflicted, she read the "
                                       "first line: Καλημέρα θάλασσα. An oil lamp of the old kind. Night came early to "
                                       "the harbour. Dawn found the boats safe. Another lamp, on the ferry.")
                                       .split(QLatin1Char(' '));

// Runs whole compiles for the tests. Documents, settings and an optional design theme in theme_ go
// in; the path of the saved file comes back, and the two warning members are overwritten by each
// compile, so they have to be read before the next one. theme_ stays set until it is reset, so a
// test that sets it by hand must clear it before compiling without a theme.
class CompiledBookTest : public testing::TempDirTest {
 protected:
  std::optional<workspace::DesignTheme> theme_;
  std::optional<QString> warning_;  // the last compile's font warning
  std::vector<QString> warnings_;   // and its other warnings

  // Takes the settings by value because it adds ids to them; the caller's copy stays as it was.
  // The result is an empty string when nothing was saved, which callers check before they read the
  // file. A compile error is an EXPECT and not an ASSERT, since an ASSERT cannot be used in a
  // function that returns a value.
  QString compile(const std::vector<DocumentEntity>& documents, CompileSettings settings,
                  const QString& projectType = QStringLiteral("novel")) {
    // Every document passed in is included, whatever its own flag says, on top of the ids the
    // settings already hold.
    for (const DocumentEntity& d : documents) settings.includedDocumentIds.insert(QString::fromStdString(d.id));
    const auto order = [](const std::vector<DocumentEntity>& items) { return canonicalCompileOrder(items); };
    CompileJob job;
    job.settings = settings;
    // Picks the included documents and puts them in the binder's reading order, so tests may list
    // them in another order. It has to come before the token context, which is built from
    // job.documents.
    job.documents = orderIncludedDocuments(documents, settings.includedDocumentIds, order);
    job.projectTitle = QStringLiteral("Harbour Light");
    job.projectType = projectType;
    job.designTheme = theme_;
    // A fixed moment instead of the clock, so that dates in the output are the same on each run.
    job.tokens = buildTokenContext(settings, job.projectTitle, job.documents, QDateTime(QDate(2026, 3, 5), QTime(9, 5)));
    // The writers get the Markdown conversion handed in as a function from stored content to text.
    TextManuscriptWriters writers([](const std::string& c) { return editor::DocumentSerializer::toMarkdown(c, true); });
    // The output goes below the test's temporary folder.
    IOFileSaver saver(path(QStringLiteral("out")));
    const CompileOutcome outcome = runCompile(job, writers, saver, [](const QString&, double) {});
    EXPECT_FALSE(outcome.error) << outcome.error.value_or(QString()).toStdString();
    warning_ = outcome.fontWarning;
    warnings_ = outcome.warnings;
    // A run can end without an error and still have no file path to give; both levels are checked
    // before the path is taken.
    if (!outcome.saved || !outcome.saved->filePath) return {};
    return *outcome.saved->filePath;
  }

  // With TELLWICK_COMPILE_SHOTS set, the file is kept there under `name` for
  // the page pictures (tools/compile_page_shots.sh).
  static void keepForShots(const QString& file, const QString& name) {
    const QString folder = qEnvironmentVariable("TELLWICK_COMPILE_SHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    const QString target = QDir(folder).filePath(name);
    // QFile::copy does not overwrite an existing file, so a picture source from an earlier run has
    // to go first.
    QFile::remove(target);
    QFile::copy(file, target);
  }

  // Compiles under a default-made theme and clears it again, so the next plain compile() is
  // unthemed.
  QString compileThemed(const std::vector<DocumentEntity>& documents, const CompileSettings& settings) {
    theme_ = workspace::DesignTheme{};
    const QString out = compile(documents, settings);
    theme_.reset();
    return out;
  }

  // The -p option writes the one entry to standard output, so nothing is unpacked on disk. The
  // result is empty text when the program gave no result.
  static QString unzipped(const QString& archive, const QString& entry) {
    const auto run = tellwick::testing::runOutsideProgram(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, entry},
                                                         QStringLiteral("unzip"));
    return run ? QString::fromUtf8(run->output) : QString();
  }
};

// The words appear in this order in `text` (white space and line ends aside).
void expectWordsInOrder(const QString& text, const QStringList& words) {
  // Line ends and runs of spaces become single spaces, so a phrase that the page breaks over two
  // lines is still found.
  const QString flat = text.simplified();
  // The search goes on from the end of the last match, so a word listed twice needs two
  // occurrences. Text between the matches is not looked at: headings, page numbers and running
  // heads may stand there.
  qsizetype at = 0;
  for (const QString& word : words) {
    const qsizetype found = flat.indexOf(word, at);
    // Ends this helper at the first word that is missing, as later ones would be reported against
    // a wrong position; the calling test goes on.
    ASSERT_GE(found, 0) << "missing or out of order: " << word.toStdString() << "\n" << flat.toStdString();
    at = found + word.size();
  }
}

// Returns the first page, counted from 1, whose text holds the phrase, or -1 when there is none.
// Both page options are set to the same number to read one page at a time. The -1 makes a later
// check for a greater page fail instead of passing by chance.
int pageOf(const QString& pdf, const QString& text, int pages) {
  for (int p = 1; p <= pages; ++p) {
    const auto run = tellwick::testing::runOutsideProgram(
        QStringLiteral("pdftotext"),
        {QStringLiteral("-f"), QString::number(p), QStringLiteral("-l"), QString::number(p), pdf, QStringLiteral("-")},
        QStringLiteral("poppler-utils"));
    if (run && QString::fromUtf8(run->output).simplified().contains(text)) return p;
  }
  return -1;
}

// Positions are in points, 72 to the inch, measured from the top left corner of the page, so a
// larger bottom means lower on the page.
struct PdfLine {
  double left = 0;
  double right = 0;
  double bottom = 0;
  QString text;
};

// The lines of page `page` as pdftotext lays them out, with their ink extents.
std::vector<PdfLine> pdfLines(const QString& pdf, int page) {
  const auto run = tellwick::testing::runOutsideProgram(
      QStringLiteral("pdftotext"),
      {QStringLiteral("-bbox-layout"), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
       QString::number(page), pdf, QStringLiteral("-")},
      QStringLiteral("poppler-utils"));
  std::vector<PdfLine> lines;
  if (!run) return lines;
  // A line element spans several lines of output with its words inside, so the dot has to match
  // line ends; the lazy group stops at the first closing tag. The pattern relies on the order of
  // the attributes, and yMin is matched but not kept.
  static const QRegularExpression lineRe(
      QStringLiteral("<line xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">(.*?)</line>"),
      QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression wordRe(QStringLiteral("<word[^>]*>([^<]*)</word>"));
  for (auto it = lineRe.globalMatch(QString::fromUtf8(run->output)); it.hasNext();) {
    const auto m = it.next();
    PdfLine line{m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(), {}};
    QStringList words;
    for (auto w = wordRe.globalMatch(m.captured(4)); w.hasNext();) {
      // Two entities are turned back into characters, and the ampersand has to come last: text
      // that reads &apos; on the page is written as &amp;apos; and would otherwise be decoded
      // twice. Other entities stay as they are.
      words << w.next().captured(1).replace(QLatin1String("&apos;"), QLatin1String("'")).replace(QLatin1String("&amp;"), QLatin1String("&"));
    }
    // Words are joined with one space whatever the gap between them on the page, so compare a
    // line's text with single spaces.
    line.text = words.join(QLatin1Char(' '));
    lines.push_back(line);
  }
  return lines;
}

TEST_F(CompiledBookTest, PdfKeepsEveryWordAndStartsChaptersAndFrontMatterOnNewPages) {
  struct Case {
    const char* font;
  };
  // Two faces are tried because a ligature may be drawn and mapped back to letters differently in
  // each font.
  for (const Case& c : {Case{"Merriweather"}, Case{"EB Garamond"}}) {
    SCOPED_TRACE(c.font);
    CompileSettings settings;
    settings.format = ExportFormat::pdf;
    settings.fontFamily = QString::fromLatin1(c.font);
    // A title other than Harbour Light keeps those words for the half title, which is the first
    // page looked for below.
    settings.customTitle = QString::fromLatin1(c.font);
    const QString pdf = compile(novelDocuments(), settings);
    ASSERT_FALSE(pdf.isEmpty());
    if (QLatin1String(c.font) == QLatin1String("Merriweather")) keepForShots(pdf, QStringLiteral("manuscript.pdf"));
    const QString text = tellwick::testing::pdfText(pdf);
    // Ligatures and italics included: "office", "fluffy", "Quite", "first".
    expectWordsInOrder(text, kNovelPdfWords);
    EXPECT_FALSE(text.contains(QLatin1String("[^"))) << "a note marker was left unnumbered";
    // The marks are raised numbers; each note opens with its number.
    EXPECT_TRUE(text.contains(QLatin1String("flickered1"))) << text.toStdString();
    // The second note is number 2 although it belongs to another chapter: the count runs on
    // through the book.
    EXPECT_TRUE(text.contains(QLatin1String("early2"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("2. Another lamp"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("[1]")));

    const int pages = tellwick::testing::pdfPageCount(pdf);
    // The last entry is the folder's title followed by the first word of its first scene's text,
    // Night came early, with no scene title between. It proves that the title and the scene share
    // a page.
    const std::vector<QString> tops{"Harbour Light", "Copyright 2026", "For Mara", "The sea keeps",
                                    "Chapter 1: The Keeper", "The Storm Night"};
    // Starting from 0 lets the first entry stand on page 1 and still makes a page of -1 fail.
    int previous = 0;
    for (const QString& top : tops) {
      const int page = pageOf(pdf, top, pages);
      EXPECT_GT(page, previous) << top.toStdString() << " does not start a page of its own";
      // The maximum keeps the last good page when an entry was not found, so one missing page does
      // not make the next comparison easier.
      previous = std::max(previous, page);
    }
    // The first scene of a chapter opens under its title with no break mark;
    // the typed one inside the chapter is drawn as a scene break.
    const auto storm = tellwick::testing::runOutsideProgram(
        QStringLiteral("pdftotext"),
        {QStringLiteral("-f"), QString::number(previous), QStringLiteral("-l"), QString::number(previous), pdf,
         QStringLiteral("-")},
        QStringLiteral("poppler-utils"));
    // previous now holds the page of the last entry in tops, which is where the storm chapter
    // opens.
    ASSERT_TRUE(storm);
    const QString stormText = QString::fromUtf8(storm->output).simplified();
    EXPECT_TRUE(stormText.contains(QLatin1String("The Storm Night came early"))) << stormText.toStdString();
    // Two or more stars, with or without spaces between them, have to stand between the last words
    // of the first scene and the first word of the second.
    EXPECT_TRUE(stormText.contains(QRegularExpression(QStringLiteral("the harbour\\. \\*[* ]*\\* Dawn"))))
        << stormText.toStdString();
  }
}

TEST_F(CompiledBookTest, PdfDrawsChineseAndJapaneseFromAnInstalledFaceAndSaysWhatItCannotDraw) {
  // Holds Chinese, Japanese kanji and both kana scripts, and is short enough to stay on one line,
  // because the check below looks for it unbroken.
  const QString line = QStringLiteral("灯塔的光 灯台の光 ひかり カタカナ");
  CompileSettings settings;
  settings.format = ExportFormat::pdf;
  settings.fontFamily = QStringLiteral("Merriweather");
  const QString pdf = compile({bookDocument("ch", "Light", "chapter", Json::array({bookNode("paragraph", line)}), 0)}, settings);
  ASSERT_FALSE(pdf.isEmpty());
  // The text behind the check is evaluated just when the check fails, and then warning_ holds a
  // value, so the dereference is sound.
  EXPECT_FALSE(warning_) << warning_->toStdString();
  EXPECT_TRUE(tellwick::testing::pdfText(pdf).contains(line));
  const auto fonts = tellwick::testing::runOutsideProgram(QStringLiteral("pdffonts"), {pdf}, QStringLiteral("poppler-utils"));
  ASSERT_TRUE(fonts);
  // The shipped fallback, or the CJK face the setup installs where the machine has it.
  const QString faces = QString::fromUtf8(fonts->output);
  EXPECT_TRUE(faces.contains(QLatin1String("DroidSansFallback")) || faces.contains(QLatin1String("NotoSansCJK")))
      << fonts->output.toStdString();

  // Korean is not in the shipped face: unless a font of the machine has it,
  // the run says so, naming the script and the document.
  const QString korean = QStringLiteral("등대의 빛");
  // Asks first whether this machine can draw the text. Where an installed font has Korean there is
  // nothing to warn about, and this part is skipped.
  if (!pdf::pdfMissingCharacters(pdf::PdfFont::basic(), korean).empty()) {
    // The path is not needed: the compile succeeds in spite of the characters it cannot draw, and
    // the warning it leaves behind is what counts.
    compile({bookDocument("ko", "Harbour", "chapter", Json::array({bookNode("paragraph", korean)}), 0)}, settings);
    ASSERT_TRUE(warning_);
    EXPECT_TRUE(warning_->contains(QLatin1String("Korean"))) << warning_->toStdString();
    EXPECT_TRUE(warning_->contains(QStringLiteral("\u201CHarbour\u201D"))) << warning_->toStdString();
  }
}

TEST_F(CompiledBookTest, ThemedBookIsItalicAndKeepsItsWords) {
  CompileSettings settings;
  settings.format = ExportFormat::pdf;
  settings.fontSize = 11;
  settings.lineHeight = 1.4;
  // Italic "office" under the theme: the italic faces' ligatures too.
  settings.fontFamily = QStringLiteral("Merriweather");
  // The first pass checks that no word of the plain novel gets lost in this face; the second, in
  // another face, adds a long paragraph to measure.
  expectWordsInOrder(tellwick::testing::pdfText(compileThemed(novelDocuments(), settings)), kNovelPdfWords);
  settings.fontFamily = QStringLiteral("EB Garamond");
  std::vector<DocumentEntity> docs = novelDocuments();
  // A paragraph long enough to be set on several justified lines.
  Json nodes = Json::array();
  nodes.push_back(bookNode("paragraph", "Morning."));  // the chapter's opening paragraph has a look of its own
  nodes.push_back(bookNode("paragraph", QStringLiteral("The tide turned and the office windows filled with the "
                                                       "fluffy light of a first morning. ")
                                                .repeated(6) +
                                            QStringLiteral("Then nightfall.")));
  // Order 6 places the chapter after the storm folder at 5, so the novel's own words still come
  // out in their usual order before it.
  docs.push_back(bookDocument("ch3", "The Tide", "chapter", nodes, 6));
  const QString pdf = compileThemed(docs, settings);
  ASSERT_FALSE(pdf.isEmpty());
  keepForShots(pdf, QStringLiteral("themed.pdf"));
  expectWordsInOrder(tellwick::testing::pdfText(pdf), kNovelPdfWords);
  // Justified: every line of the long paragraph but its last ends at the
  // same right edge, and the last one stops short of it.
  const int page = pageOf(pdf, QStringLiteral("The tide turned"), tellwick::testing::pdfPageCount(pdf));
  ASSERT_GT(page, 0);
  std::vector<PdfLine> paragraph;
  for (const PdfLine& line : pdfLines(pdf, page)) {
    // Skips lines until the paragraph begins. Once the list has a line, all that follow are taken
    // until the closing word ends the loop, so the last element is the paragraph's last line.
    if (paragraph.empty() && !line.text.startsWith(QLatin1String("The tide turned"))) continue;
    paragraph.push_back(line);
    if (line.text.endsWith(QLatin1String("nightfall."))) break;
  }
  // Three lines are the least that give a first line for the edge, another to compare with it and
  // a last one that stops short.
  ASSERT_GE(paragraph.size(), 3u);
  // Guards against a paragraph that runs on to the next page, where the last line collected would
  // be a full one.
  ASSERT_TRUE(paragraph.back().text.endsWith(QLatin1String("nightfall.")));
  // The first line sets the edge for the others. They may differ from it by 0.75 points, while the
  // last has to end at least 20 points earlier, so the two checks cannot be confused.
  const double edge = paragraph.front().right;
  for (std::size_t i = 0; i + 1 < paragraph.size(); ++i) {
    EXPECT_NEAR(paragraph[i].right, edge, 0.75) << paragraph[i].text.toStdString();
  }
  EXPECT_LT(paragraph.back().right, edge - 20);
  // Italics are set in the italic face, not underlined.
  const auto fonts = tellwick::testing::runOutsideProgram(QStringLiteral("pdffonts"), {pdf}, QStringLiteral("poppler-utils"));
  ASSERT_TRUE(fonts);
  EXPECT_TRUE(QString::fromUtf8(fonts->output).contains(QLatin1String("Italic"))) << fonts->output.toStdString();
}

TEST_F(CompiledBookTest, ScreenplayInCourierWithDualDialogueThatReads) {
  // Makes a paragraph that carries its script role in the metadata, the way the editor's text is
  // marked as a scene heading, cue or speech.
  const auto marked = [](const char* kind, const QString& text) {
    Json node = bookNode("paragraph", text);
    node["metadata"] = Json{{"exportBlockType", kind}};
    return node;
  };
  Json nodes = Json::array();
  nodes.push_back(marked("sceneHeading", "INT. LIGHTHOUSE - NIGHT"));
  nodes.push_back(marked("action", "Rain beats on the lantern glass."));
  // One node holds both speakers and both speeches, in contrast to a pair built from separate cue
  // and dialogue paragraphs.
  nodes.push_back(Json{{"type", "dual_dialogue"}, {"character1", "MARA"},
                       {"dialogue1", "Somebody has to keep the light burning tonight."}, {"character2", "TOBIAS"},
                       {"dialogue2", "Then let it be somebody with dry boots."}});
  nodes.push_back(marked("characterName", "MARA"));
  QString speech;
  // The number makes each sentence different, so a sentence dropped or moved at a page break shows
  // up when the words are checked in order.
  for (int n = 1; n <= 40; ++n) speech += QStringLiteral("Night %1 my father climbed these stairs. ").arg(n);
  nodes.push_back(marked("dialogue", speech.trimmed()));
  DocumentEntity script = bookDocument("sc", "Night Watch", "chapter", nodes, 0);
  // The preset brings the typewriter face with it, so no font is set by hand. The format is set
  // afterwards on the result.
  CompileSettings settings = withLayoutPreset(CompileSettings{}, QStringLiteral("screenplay"));
  EXPECT_EQ(settings.fontFamily, QStringLiteral("Courier Prime"));
  settings.format = ExportFormat::pdf;
  const QString pdf = compile({script}, settings, QStringLiteral("screenplay"));
  ASSERT_FALSE(pdf.isEmpty());
  keepForShots(pdf, QStringLiteral("screenplay.pdf"));
  const auto fonts = tellwick::testing::runOutsideProgram(QStringLiteral("pdffonts"), {pdf}, QStringLiteral("poppler-utils"));
  ASSERT_TRUE(fonts);
  EXPECT_TRUE(QString::fromUtf8(fonts->output).contains(QLatin1String("CourierPrime"))) << fonts->output.toStdString();
  // Each word of the two columns comes out whole (no word broken inside itself).
  const QStringList words = tellwick::testing::pdfText(pdf).simplified().split(QLatin1Char(' '));
  // contains on a list compares whole entries, so a word split inside its column, such as burn and
  // ing, would not be found.
  for (const char* word : {"Somebody", "burning", "tonight.", "somebody", "boots.", "TOBIAS"}) {
    EXPECT_TRUE(words.contains(QString::fromLatin1(word))) << word;
  }

  // The long speech runs over pages: each page it leaves ends with "(MORE)"
  // right under its last line at the foot of the page, the next opens with
  // "MARA (CONT'D)", and no word is lost or repeated.
  expectWordsInOrder(tellwick::testing::pdfText(pdf), speech.split(QLatin1Char(' '), Qt::SkipEmptyParts));
  const int pages = tellwick::testing::pdfPageCount(pdf);
  int splits = 0;
  // Stops before the last page, because each round also reads the page after it.
  for (int p = 1; p < pages; ++p) {
    SCOPED_TRACE(p);
    const std::vector<PdfLine> lines = pdfLines(pdf, p);
    const auto more = std::find_if(lines.begin(), lines.end(), [](const PdfLine& l) { return l.text == QLatin1String("(MORE)"); });
    // A page without the mark does not cut the speech and needs no check.
    if (more == lines.end()) continue;
    ++splits;
    // There has to be a line before the mark, or the step back below would leave the list.
    ASSERT_NE(more, lines.begin());
    EXPECT_TRUE(std::prev(more)->text.contains(QRegularExpression(QStringLiteral("father|climbed|stairs"))))
        << std::prev(more)->text.toStdString();
    // Within three lines of the text's foot (1 in margin, footer below).
    EXPECT_GT(more->bottom, 792 - 72 - 3 * 14 - 20) << more->bottom;
    // Below the mark a bare page number may stand, with or without a full stop, and nothing else.
    for (auto after = std::next(more); after != lines.end(); ++after) {
      EXPECT_TRUE(after->text.contains(QRegularExpression(QStringLiteral("^[0-9]+\\.?$")))) << after->text.toStdString();
    }
    const std::vector<PdfLine> next = pdfLines(pdf, p + 1);
    // The cue is looked for on the whole next page, as a page number may stand above it.
    const auto cue = std::find_if(next.begin(), next.end(),
                                  [](const PdfLine& l) { return l.text.contains(QLatin1String("CONT'D")); });
    ASSERT_NE(cue, next.end());
    EXPECT_EQ(cue->text, QStringLiteral("MARA (CONT'D)"));
    // Lines over the cue must not hold words of the speech, which would mean that it went on
    // before the speaker was named again.
    for (auto above = next.begin(); above != cue; ++above) {
      EXPECT_FALSE(above->text.contains(QRegularExpression(QStringLiteral("father|climbed|stairs"))))
          << "speech above the cue: " << above->text.toStdString();
    }
  }
  // Makes sure that the loop had something to check; with no page break inside the speech it would
  // pass without testing a thing.
  EXPECT_GE(splits, 1);
}

// A project's design theme is a book's: a screenplay compiled under one keeps
// its typewriter face, its margins and its page number at the top right.
TEST_F(CompiledBookTest, ScreenplayUnderADesignThemeKeepsItsScriptPage) {
  Json nodes = Json::array();
  for (const auto& [kind, text] : std::vector<std::pair<const char*, const char*>>{
           {"sceneHeading", "INT. LIGHTHOUSE - NIGHT"}, {"action", "Rain beats on the lantern glass."}}) {
    Json node = bookNode("paragraph", text);
    node["metadata"] = Json{{"exportBlockType", kind}};
    nodes.push_back(node);
  }
  // Sixty actions, each a paragraph of its own, fill more than one page, so there is a second page
  // to look at.
  for (int n = 1; n <= 60; ++n) {
    Json node = bookNode("paragraph", QStringLiteral("The beam turns %1 times.").arg(n));
    node["metadata"] = Json{{"exportBlockType", "action"}};
    nodes.push_back(node);
  }
  const DocumentEntity script = bookDocument("sc", "Night Watch", "chapter", nodes, 0);
  const workspace::DesignTheme theme;
  CompileSettings settings = withLayoutPreset(CompileSettings{}, QStringLiteral("screenplay"));
  settings.format = ExportFormat::pdf;
  // Without a title page the script begins on page 1, and the number 2 stands on the PDF's second
  // page.
  settings.includeTitlePage = false;
  // As the studio hands a compile over.
  settings = workspace::DesignThemeBridge::applyToCompileSettings(theme, settings);
  // The theme reaches the compile by two ways, through the settings it was applied to and through
  // the job itself. The script's look has to hold against both.
  theme_ = theme;
  const QString pdf = compile({script}, settings, QStringLiteral("screenplay"));
  theme_.reset();
  ASSERT_FALSE(pdf.isEmpty());
  const auto fonts = tellwick::testing::runOutsideProgram(QStringLiteral("pdffonts"), {pdf}, QStringLiteral("poppler-utils"));
  ASSERT_TRUE(fonts);
  EXPECT_TRUE(QString::fromUtf8(fonts->output).contains(QLatin1String("CourierPrime"))) << fonts->output.toStdString();
  // The book face must not appear among the fonts, not even for a heading or the page number.
  EXPECT_FALSE(QString::fromUtf8(fonts->output).contains(QLatin1String("Garamond"))) << fonts->output.toStdString();
  ASSERT_GE(tellwick::testing::pdfPageCount(pdf), 2);
  const std::vector<PdfLine> second = pdfLines(pdf, 2);
  ASSERT_FALSE(second.empty());
  // The number alone above the body at the right; the action at 1.5 inches.
  EXPECT_EQ(second.front().text, QStringLiteral("2."));
  // A letter page is 612 points wide, so the number has to begin beyond 306, in the right half.
  EXPECT_GT(second.front().left, 612 / 2.0);
  // The number takes index 0, so index 1 is the first line of the body. An inch and a half is 108
  // points.
  EXPECT_NEAR(second[1].left, 108, 1);
}

TEST_F(CompiledBookTest, ScreenplayTitlePageCreditsOnlyAnAuthorItHas) {
  // The body is one word, so the title and the credit can be told apart from the script's text.
  DocumentEntity script = bookDocument("sc", "Night Watch", "chapter", Json::array({bookNode("paragraph", "Rain.")}), 0);
  CompileSettings settings = withLayoutPreset(CompileSettings{}, QStringLiteral("screenplay"));
  settings.format = ExportFormat::pdf;
  settings.includeTitlePage = true;
  TitlePageData data;
  data.title = QStringLiteral("Night Watch");
  data.creditLine = QStringLiteral("Written by");
  settings.titlePageData = data;
  // Compiles with the settings given and returns the text of the first page alone, where the title
  // page is.
  const auto titlePage = [&](const CompileSettings& s) {
    const QString pdf = compile({script}, s, QStringLiteral("screenplay"));
    const auto run = tellwick::testing::runOutsideProgram(
        QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")},
        QStringLiteral("poppler-utils"));
    return run ? QString::fromUtf8(run->output).simplified() : QString();
  };
  const QString anonymous = titlePage(settings);
  EXPECT_TRUE(anonymous.contains(QLatin1String("Night Watch"))) << anonymous.toStdString();
  // The credit line is set in the data above, yet it is left out: with no author, Written by would
  // stand there with nobody after it.
  EXPECT_FALSE(anonymous.contains(QLatin1String("Written by"))) << anonymous.toStdString();
  // The author is set on the settings while the title page data still has none, so the page has to
  // take it from there.
  settings.authorName = QStringLiteral("Ada Writer");
  EXPECT_TRUE(titlePage(settings).contains(QLatin1String("Written by Ada Writer")));
}

// The starter's title-page document: its real lines make the one title page,
// its placeholders are never printed, and it is no body text.
TEST_F(CompiledBookTest, ScreenplayTitlePageDocumentFeedsTheOneTitlePage) {
  // A script's title page kept as a document of no section (as the screenplay
  // sample keeps it) is the title page all the same.
  const auto starter = [](const char* title, const char* author, bool sectioned) {
    DocumentEntity d = bookDocument("tp", "Title Page", "titlePage",
                                    Json::array({bookNode("header1", title), bookNode("paragraph", "Written by"),
                                                 bookNode("paragraph", author)}),
                                    0);
    // Replaces the metadata as a whole, so the section type is gone and the document has to be
    // recognised as a title page by something else.
    if (!sectioned) d.metadata = Json{{"layoutPresetId", "screenplay"}};
    return d;
  };
  Json scene = Json::array({bookNode("paragraph", "INT. LIGHTHOUSE - NIGHT")});
  // Marks the paragraph as a scene heading, which gives a line to count: it has to appear once, in
  // the script.
  scene[0]["metadata"] = Json{{"exportBlockType", "sceneHeading"}};
  const DocumentEntity body = bookDocument("sc", "Scene 1", "scene", scene, 1);
  // present and absent list the phrases the output must and must not hold. An empty absent list
  // checks nothing.
  struct Case {
    ExportFormat format;
    const char* title;
    const char* author;
    QStringList present;
    QStringList absent;
    bool sectioned = true;
  };
  // The two pairs of names decide what is expected. With the starter's placeholders the project
  // title Harbour Light takes the page and the credit is dropped from the PDF; with a real title,
  // NIGHT WATCH replaces the project title. The cases marked false repeat this for a document
  // without a section type.
  const std::vector<Case> cases = {
      {ExportFormat::pdf, "UNTITLED SCREENPLAY", "Your Name", {"Harbour Light"}, {"Your Name", "UNTITLED", "Written by"}},
      {ExportFormat::pdf, "NIGHT WATCH", "Ada Writer", {"NIGHT WATCH", "Written by", "Ada Writer"}, {"Harbour Light"}},
      {ExportFormat::docx, "UNTITLED SCREENPLAY", "Your Name", {"Harbour Light"}, {"Your Name", "UNTITLED"}},
      {ExportFormat::fdx, "UNTITLED SCREENPLAY", "Your Name", {"Harbour Light"}, {"Your Name", "UNTITLED"}},
      {ExportFormat::fdx, "NIGHT WATCH", "Ada Writer", {"NIGHT WATCH", "Ada Writer"}, {}},
      {ExportFormat::pdf, "NIGHT WATCH", "Ada Writer", {"NIGHT WATCH", "Written by", "Ada Writer"}, {"Harbour Light"},
       false},
      {ExportFormat::fountain, "NIGHT WATCH", "Ada Writer", {"Title: NIGHT WATCH"}, {"Harbour Light"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(exportFormatLabel(c.format).toStdString()) + " " + c.author + (c.sectioned ? "" : " unsectioned"));
    const std::vector<DocumentEntity> docs{starter(c.title, c.author, c.sectioned), body};
    // The settings are built from the same documents, as the studio does it, so the title page
    // document also has its say in the first settings.
    CompileSettings settings = initialCompileSettings(QStringLiteral("Harbour Light"), QStringLiteral("screenplay"), docs);
    settings.format = c.format;
    const QString file = compile(docs, settings, QStringLiteral("screenplay"));
    ASSERT_FALSE(file.isEmpty());
    QString text;
    if (c.format == ExportFormat::pdf) {
      text = tellwick::testing::pdfText(file);
      // The title page and one page of script: no second title page.
      EXPECT_EQ(tellwick::testing::pdfPageCount(file), 2);
    } else if (c.format == ExportFormat::docx) {
      // A DOCX is a zip archive, so its main part is read; the text comes with the markup around
      // it.
      text = unzipped(file, QStringLiteral("word/document.xml"));
    } else {
      // Final Draft and Fountain files are plain text and can be read as they are.
      QFile in(file);
      ASSERT_TRUE(in.open(QIODevice::ReadOnly));
      text = QString::fromUtf8(in.readAll());
    }
    for (const QString& word : c.present) EXPECT_TRUE(text.contains(word)) << word.toStdString();
    for (const QString& word : c.absent) EXPECT_FALSE(text.contains(word)) << word.toStdString();
    EXPECT_EQ(text.count(QLatin1String("INT. LIGHTHOUSE - NIGHT")), 1);
    // The title and the credit once each, on the one title page (a PDF's
    // running heads name the title too: its page count says it).
    if (c.format != ExportFormat::pdf && QString::fromLatin1(c.author) != u"Your Name") {
      EXPECT_EQ(text.count(QLatin1String(c.title)), 1);
      EXPECT_LE(text.count(QLatin1String("Written by")), 1);
    }
  }
}

// What the studio's summary says of the face, the spacing and the contents
// page is what the saved file holds.
TEST_F(CompiledBookTest, TypographyNamesWhatTheFileHolds) {
  struct Case {
    const char* projectType;
    ExportFormat format;
    const char* fontInFile;  // the embedded face, or the DOCX's named one
    double lineHeight;
    bool contents;
  };
  // Times New Roman is set for a novel, but the PDF has to embed a face and gets Liberation Serif
  // in its place, while the DOCX merely names the font and keeps the original name. Line spacing
  // is double for the manuscript and single for the script.
  const std::vector<Case> cases = {
      {"novel", ExportFormat::pdf, "LiberationSerif", 2.0, false},
      {"screenplay", ExportFormat::pdf, "CourierPrime", 1.0, false},
      {"screenplay", ExportFormat::docx, "Courier", 1.0, false},
      {"novel", ExportFormat::docx, "Times New Roman", 2.0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.projectType) + " " + exportFormatLabel(c.format).toStdString());
    const QString type = QString::fromLatin1(c.projectType);
    const bool script = type == QLatin1String("screenplay");
    const std::vector<DocumentEntity> docs = script ? std::vector<DocumentEntity>{bookDocument(
                                                          "sc", "Scene 1", "scene",
                                                          Json::array({bookNode("paragraph", "Rain falls.")}), 0)}
                                                    : novelDocuments();
    CompileSettings settings = initialCompileSettings(QStringLiteral("Harbour Light"), type, docs);
    settings.format = c.format;
    // Overrides the studio's first choice, so that a novel with a contents page is covered as
    // well.
    settings.includeTableOfContents = c.contents;
    // Computed before the compile and from the same settings, so the summary is compared with a
    // file it knows nothing about.
    const CompileTypography typography = compileTypography(settings, false);
    EXPECT_DOUBLE_EQ(typography.lineHeight, c.lineHeight);
    EXPECT_EQ(typography.tableOfContents, c.contents);
    ASSERT_TRUE(typography.fontFamily);
    const QString file = compile(docs, settings, type);
    ASSERT_FALSE(file.isEmpty());
    if (c.format == ExportFormat::pdf) {
      const auto fonts = tellwick::testing::runOutsideProgram(QStringLiteral("pdffonts"), {file}, QStringLiteral("poppler-utils"));
      ASSERT_TRUE(fonts);
      EXPECT_TRUE(QString::fromUtf8(fonts->output).contains(QLatin1String(c.fontInFile))) << fonts->output.toStdString();
      EXPECT_FALSE(tellwick::testing::pdfText(file).contains(QLatin1String("Table of Contents")));
      // A face the program lacks is named with the one set in its place.
      const std::optional<QString> note = pdfFontSubstitutionNote(*typography.fontFamily);
      if (script) {
        EXPECT_FALSE(note) << note.value_or(QString()).toStdString();
      } else {
        // Holds on a machine without Times New Roman; the note names both the missing face and the
        // one used.
        EXPECT_EQ(note, QStringLiteral("Times New Roman is not installed: Liberation Serif will be used"));
      }
    } else {
      EXPECT_EQ(*typography.fontFamily, QLatin1String(c.fontInFile));
      const QString body = unzipped(file, QStringLiteral("word/document.xml"));
      const QString styles = unzipped(file, QStringLiteral("word/styles.xml"));
      // The font may be named on the runs or in the styles, so the two parts are searched
      // together.
      EXPECT_TRUE((body + styles).contains(QStringLiteral("w:ascii=\"%1\"").arg(QLatin1String(c.fontInFile))));
      // The field code has to be present exactly when a contents page was asked for, so one
      // comparison covers both cases.
      EXPECT_EQ(body.contains(QLatin1String("TOC \\o")), c.contents);
    }
  }
}

TEST_F(CompiledBookTest, DocxBreaksBeforeChaptersNumbersListsAndKeepsNotes) {
  // Apart from the format these are the bare defaults, which ask for a contents page, unlike the
  // studio's first settings for a novel.
  CompileSettings settings;
  settings.format = ExportFormat::docx;
  const QString docx = compile(novelDocuments(), settings);
  ASSERT_FALSE(docx.isEmpty());
  const QString body = unzipped(docx, QStringLiteral("word/document.xml"));
  // The break belongs to the paragraph before the heading: a section of type nextPage closes
  // there, and the next line of the file has to be the Heading 1 paragraph with the title. The
  // pattern does not cross line ends inside a paragraph, so a title found further down does not
  // count.
  for (const char* heading : {"Chapter 1: The Keeper", "The Storm"}) {
    // A new section on a new page (whose first page has no running head).
    const QRegularExpression broken(QStringLiteral("<w:type w:val=\"nextPage\"/>[^\\n]*</w:sectPr></w:pPr></w:p>\\n"
                                                   "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/>[^\\n]*") +
                                    QRegularExpression::escape(QString::fromLatin1(heading)));
    EXPECT_TRUE(broken.match(body).hasMatch()) << heading;
  }
  EXPECT_FALSE(body.contains(QLatin1String(">#<"))) << "a section break drawn as a scene mark";
  EXPECT_EQ(body.count(QLatin1String("<w:numId w:val=\"1\"/>")), 2);  // the bullets
  EXPECT_EQ(body.count(QLatin1String("<w:numId w:val=\"2\"/>")), 2);  // the numbered list
  // The ids 1 and 2 used in the body mean nothing by themselves; the numbering part has to define
  // them as bullets and as decimal numbers.
  const QString numbering = unzipped(docx, QStringLiteral("word/numbering.xml"));
  EXPECT_TRUE(numbering.contains(QLatin1String("w:numFmt w:val=\"bullet\"")));
  EXPECT_TRUE(numbering.contains(QLatin1String("w:numFmt w:val=\"decimal\"")));
  // A part that the relationships do not list is not found by a reader, so the lists would lose
  // their marks.
  EXPECT_TRUE(unzipped(docx, QStringLiteral("word/_rels/document.xml.rels")).contains(QLatin1String("numbering.xml")));
  const QString notes = unzipped(docx, QStringLiteral("word/footnotes.xml"));
  EXPECT_TRUE(notes.contains(QLatin1String("An oil lamp of the old kind.")));
  EXPECT_TRUE(notes.contains(QLatin1String("Another lamp, the ferry&apos;s.")) ||
              notes.contains(QLatin1String("Another lamp, on the ferry.")));
  // One reference for each chapter's note, although both notes carry the id lamp in the documents.
  EXPECT_EQ(body.count(QLatin1String("<w:footnoteReference")), 2);

  // A manuscript underlines its italics.
  EXPECT_TRUE(body.contains(QRegularExpression(QStringLiteral("<w:u w:val=\"single\"/></w:rPr><w:t[^>]*>office<"))));

  // LibreOffice reads the lists and notes back as a writer would see them.
  const QString converted = path(QStringLiteral("lo"));
  // The converted file goes into a folder of its own and takes the base name of its source, from
  // which its path is built below.
  ASSERT_TRUE(tellwick::testing::convertWithLibreOffice({docx}, QStringLiteral("pdf"), converted));
  const QString loPdf = QDir(converted).filePath(QFileInfo(docx).completeBaseName() + ".pdf");
  const QString text = tellwick::testing::pdfText(loPdf);
  // The 1. and 2. are not written in the document's text. They appear when a reader applies the
  // numbering, so finding them proves that the definitions work.
  expectWordsInOrder(text, {"Rope", "Lantern", "1.", "Climb the stair", "2.", "Trim the wick"});
  // Headings keep their style's size: no run sets the body size over it.
  // (The word's largest setting: the contents list it at body size too.)
  const auto heightOf = [&](const QString& word) {
    const auto run = tellwick::testing::runOutsideProgram(QStringLiteral("pdftotext"),
                                                         {QStringLiteral("-bbox"), loPdf, QStringLiteral("-")},
                                                         QStringLiteral("poppler-utils"));
    static const QRegularExpression box(
        QStringLiteral("yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    // Measures the word by the height of its box and keeps the largest one found; a word that is
    // not there gives 0.
    double height = 0;
    for (auto it = box.globalMatch(run ? QString::fromUtf8(run->output) : QString()); it.hasNext();) {
      const auto m = it.next();
      // The whole word has to match, so Lantern does not pick up a longer word or one with a
      // comma.
      if (m.captured(3) == word) height = std::max(height, m.captured(2).toDouble() - m.captured(1).toDouble());
    }
    return height;
  };
  // Asked for, the contents field comes filled with the book's headings.
  EXPECT_TRUE(body.contains(QRegularExpression(QStringLiteral(
      "<w:pStyle w:val=\"TOC1\"/></w:pPr><w:r><w:fldChar w:fldCharType=\"begin\"/>.*Chapter 1: The Keeper"))));
  EXPECT_TRUE(text.contains(QLatin1String("Chapter 1: The Keeper")));
  // Lantern is a list item and stands at body size, which makes it the measure for the heading.
  const double body12 = heightOf(QStringLiteral("Lantern"));
  // With a height of 0 the next check would pass for any heading.
  ASSERT_GT(body12, 0);
  EXPECT_GT(heightOf(QStringLiteral("Keeper")), 1.6 * body12);
}

// Other readers build the book's outline from the heading levels: an act is
// Heading 1, each of its chapters Heading 2, a chapter outside any act Heading 1.
TEST_F(CompiledBookTest, DocxHeadingLevelsFollowActsAndChapters) {
  std::vector<DocumentEntity> docs;
  // The act is a folder of section part, like the storm folder of the novel, but its children are
  // chapters rather than scenes. Both kinds of folder have to come out as Heading 1.
  docs.push_back(bookDocument("act1", "The Crossing", "part", {}, 0, std::nullopt, true));
  docs.push_back(bookDocument("c1", "Low Tide", "chapter",
                              Json::array({bookNode("paragraph", "Mud.",
                                                    Json::array({{{"start", 0}, {"end", 2}, {"attribution", kItalic}}}))}),
                              0, "act1"));
  docs.push_back(bookDocument("c2", "High Tide", "chapter", Json::array({bookNode("paragraph", "Sea.")}), 1, "act1"));
  // The chapter has no parent and follows the act at the top level, so it must not inherit the
  // level of the chapters before it.
  docs.push_back(bookDocument("c3", "Ashore", "chapter", Json::array({bookNode("paragraph", "Sand.")}), 1));
  CompileSettings settings;
  settings.format = ExportFormat::docx;
  const QString docx = compile(docs, settings);
  ASSERT_FALSE(docx.isEmpty());
  const QString body = unzipped(docx, QStringLiteral("word/document.xml"));
  for (const auto& [title, style] : {std::pair{"The Crossing", "Heading1"}, std::pair{"Low Tide", "Heading2"},
                                     std::pair{"High Tide", "Heading2"}, std::pair{"Ashore", "Heading1"}}) {
    // Style and title have to stand in the same paragraph, since the pattern stops at a line end.
    // Both values are put in with a single call, so a percent sign in a title would not be taken
    // for a place to fill.
    const QRegularExpression styled(QStringLiteral("<w:pStyle w:val=\"%1\"/>[^\n]*%2")
                                        .arg(QLatin1String(style), QRegularExpression::escape(QLatin1String(title))));
    EXPECT_TRUE(styled.match(body).hasMatch()) << title << " is not " << style;
  }
  // Italics are underlined by default; the studio's choice keeps them italic.
  EXPECT_TRUE(body.contains(QLatin1String("<w:u w:val=\"single\"/>")));
  // The underline replaces the italics; a run must not carry both.
  EXPECT_FALSE(body.contains(QLatin1String("<w:i/>")));
  settings.italicsAsUnderline = false;
  // Compiles again with the one setting changed and reads the new file at once, so the two results
  // differ by that choice alone.
  const QString italic = unzipped(compile(docs, settings), QStringLiteral("word/document.xml"));
  EXPECT_TRUE(italic.contains(QLatin1String("<w:i/>")));
  EXPECT_FALSE(italic.contains(QLatin1String("<w:u w:val=\"single\"/>")));
}

TEST_F(CompiledBookTest, ThemedDocxKeepsItalicsItalic) {
  // Italics are underlined by default, as the unthemed tests show, so the italics here have to
  // come from the theme.
  CompileSettings settings;
  settings.format = ExportFormat::docx;
  const QString docx = compileThemed(novelDocuments(), settings);
  ASSERT_FALSE(docx.isEmpty());
  const QString body = unzipped(docx, QStringLiteral("word/document.xml"));
  // Captures the properties of the very run that holds office. The inner test stops the capture at
  // the first closing tag, or it could reach back into an earlier run and report that run's
  // formatting.
  const QRegularExpression office(QStringLiteral("<w:r><w:rPr>((?:(?!</w:rPr>).)*)</w:rPr><w:t[^>]*>office<"));
  const auto m = office.match(body);
  // Without a match the captured text would be empty, and the check for a missing underline would
  // pass for no reason.
  ASSERT_TRUE(m.hasMatch()) << body.toStdString();
  EXPECT_TRUE(m.captured(1).contains(QLatin1String("<w:i/>"))) << m.captured(1).toStdString();
  // The space after the tag name keeps other tags that begin with the same letters from matching.
  EXPECT_FALSE(m.captured(1).contains(QLatin1String("<w:u "))) << m.captured(1).toStdString();
  // The theme's justified body reaches the paragraphs.
  EXPECT_TRUE(body.contains(QLatin1String("<w:jc w:val=\"both\"/>")));
}

TEST_F(CompiledBookTest, EpubPassesTheCheckerWithNumberedNotesAndLists) {
  CompileSettings settings;
  settings.format = ExportFormat::epub;
  settings.includeTableOfContents = true;
  const QString epub = compile(novelDocuments(), settings);
  ASSERT_FALSE(epub.isEmpty());
  // The checker tests the whole package: its structure, its links and its markup.
  const auto check = tellwick::testing::runEpubcheck({epub});
  ASSERT_TRUE(check);
  const QString report = QString::fromUtf8(check->output + check->errors);
  EXPECT_EQ(check->exitCode, 0) << report.toStdString();
  // Warnings need not change the exit code, so the report's own words are checked as well.
  EXPECT_TRUE(report.contains(QLatin1String("No errors or warnings detected"))) << report.toStdString();

  QString chapters;
  // Joins the text files into one string, as the test does not depend on which file holds what.
  // Eight covers the eight documents of the novel.
  for (int n = 1; n <= 8; ++n) chapters += unzipped(epub, QStringLiteral("OEBPS/chapter%1.xhtml").arg(n));
  // The mark links to the note, and the note two lines below links back to its mark. Both need
  // matching ids: fnref-1 with fn-1, fnref-2 with fn-2.
  EXPECT_TRUE(chapters.contains(QLatin1String("<a epub:type=\"noteref\" class=\"noteref\" href=\"#fn-1\" id=\"fnref-1\"><sup>1</sup></a>")));
  EXPECT_TRUE(chapters.contains(QLatin1String("<aside epub:type=\"footnote\" class=\"footnote\" id=\"fn-2\"><p><a href=\"#fnref-2\">2.</a> Another lamp")));
  // The items have to stand inside one list element right after its opening tag, the bullets in
  // one kind and the numbers in the other.
  EXPECT_TRUE(chapters.contains(QLatin1String("<ul>\n    <li class=\"paragraph\">Rope</li>")));
  EXPECT_TRUE(chapters.contains(QLatin1String("<ol>\n    <li class=\"paragraph\">Climb the stair</li>")));
  // The contents list the chapters, not the scene files filed under one.
  const QString nav = unzipped(epub, QStringLiteral("OEBPS/toc.xhtml"));
  // With the angle brackets around it the title has to be the entry's whole text, so Night within
  // a longer title would not count.
  EXPECT_TRUE(nav.contains(QLatin1String(">Chapter 1: The Keeper<")));
  EXPECT_TRUE(nav.contains(QLatin1String(">The Storm<")));
  EXPECT_FALSE(nav.contains(QLatin1String(">Night<")));
  EXPECT_FALSE(nav.contains(QLatin1String(">Dawn<")));
}

TEST_F(CompiledBookTest, MarkdownAndTextHoldEveryCardAndNumberNotesAcrossTheBook) {
  Json module = Json::array();
  // One value is text and the other a number; both have to be printed.
  module.push_back(Json{{"type", "stat_block"}, {"fields", {{"name", "Reef Goblin"}, {"armorClass", "13"}, {"hitPoints", 7}}}});
  module.push_back(Json{{"type", "dual_dialogue"}, {"character1", "ANNA"}, {"dialogue1", "Left first."},
                        {"character2", "BEN"}, {"dialogue2", "Right after."}});
  // The result holds an inline tag with a name and, after the bar, the text to show. The reader
  // has to see Black Pearl and no braces.
  module.push_back(Json{{"type", "random_table"}, {"title", "Tide Loot"}, {"dieType", "d4"},
                        {"rows", Json::array({{{"roll", "1"}, {"result", "A {@item pearl|Black Pearl}"}}})}});
  // The star and the underscore are ordinary characters in this sentence, but in Markdown they
  // could start emphasis.
  module.push_back(Json{{"type", "paragraph"},
                        {"text", bookText("Read this aloud: 5 * 3 and snake_case stay.")},
                        {"extraMetadata", {{"ttrpgBlockType", "readAloudBox"}}}});
  std::vector<DocumentEntity> docs = novelDocuments();
  docs.push_back(bookDocument("mod", "The Reef", "chapter", module, 6));
  // Without a title page of their own, these formats write the writer's
  // title-page document as it stands: its author too.
  docs.push_back(bookDocument("tp", "Title Page", "titlePage",
                              Json::array({bookNode("header1", "Harbour Light"), bookNode("paragraph", "by Ada Writer")}),
                              7));
  // One phrase for each piece that could get lost: both speakers and their speeches, the die, the
  // numbers and the title page's author.
  const QStringList cards{"Reef Goblin", "13", "7", "ANNA", "Left first.", "BEN", "Right after.", "Tide Loot", "d4",
                          "Black Pearl", "Read this aloud", "by Ada Writer"};

  CompileSettings settings;
  settings.format = ExportFormat::markdown;
  const QString md = compile(docs, settings);
  QFile mdFile(md);
  ASSERT_TRUE(mdFile.open(QIODevice::ReadOnly));
  const QString markdown = QString::fromUtf8(mdFile.readAll());
  for (const QString& card : cards) EXPECT_TRUE(markdown.contains(card)) << card.toStdString();
  // An opening brace with an at sign would mean that a tag was printed as it is stored.
  EXPECT_FALSE(markdown.contains(QLatin1String("{@"))) << markdown.toStdString();
  // The backslashes keep a Markdown reader from taking the characters as markup, so the sentence
  // reads as it was typed.
  EXPECT_TRUE(markdown.contains(QLatin1String("5 \\* 3 and snake\\_case")));
  // Both documents call their note "lamp"; the book numbers them apart.
  EXPECT_TRUE(markdown.contains(QLatin1String("flickered[^1]")));
  EXPECT_TRUE(markdown.contains(QLatin1String("early[^2]")));
  EXPECT_TRUE(markdown.contains(QLatin1String("[^2]: Another lamp")));

  // The same settings are used again with another format, so the differences below come from the
  // writer alone.
  settings.format = ExportFormat::plainText;
  const QString txt = compile(docs, settings);
  QFile txtFile(txt);
  ASSERT_TRUE(txtFile.open(QIODevice::ReadOnly));
  const QString plain = QString::fromUtf8(txtFile.readAll());
  for (const QString& card : cards) EXPECT_TRUE(plain.contains(card)) << card.toStdString();
  EXPECT_TRUE(plain.contains(QLatin1String("5 * 3 and snake_case stay."))) << plain.toStdString();
  // Escapes belong to Markdown. The fixture's text has no backslash, so one found here would have
  // slipped in from that conversion.
  EXPECT_FALSE(plain.contains(QLatin1Char('\\')));
}

// A book whose writer never set a section type: two chapter documents with a
// chapter folder of two scenes between them, as the binder holds it.
std::vector<DocumentEntity> untypedBook() {
  // Removes the metadata that bookDocument has put on, and with it the section type.
  const auto untyped = [](DocumentEntity d) {
    d.metadata.reset();
    return d;
  };
  std::vector<DocumentEntity> docs;
  // The first chapter runs over more than one page.
  docs.push_back(untyped(bookDocument(
      "ch1", "The Keeper", "chapter",
      Json::array({bookNode("paragraph", QStringLiteral("The lamp was lit at dusk and burned until the grey morning. ")
                                             .repeated(60)
                                             .trimmed())}),
      0)));
  // The folder is the one entry that keeps its section type; the chapters beside it and the scenes
  // below it have no metadata.
  docs.push_back(bookDocument("storm", "The Storm", "chapter", {}, 1, std::nullopt, true));
  docs.push_back(untyped(bookDocument("s1", "Night", "scene",
                                      Json::array({bookNode("paragraph", "Night came early to the harbour.")}), 0, "storm")));
  docs.push_back(untyped(bookDocument("s2", "Dawn", "scene",
                                      Json::array({bookNode("paragraph", "Dawn found the boats safe.")}), 1, "storm")));
  // Quote and paragraph are repeated four times so that each takes several lines, which the
  // comparison of their margins needs.
  docs.push_back(untyped(bookDocument("ch3", "The Calm", "chapter",
                                      Json::array({bookNode("blockquote", QStringLiteral("The sea keeps every name. ")
                                                                              .repeated(4)
                                                                              .trimmed()),
                                                   bookNode("paragraph", QStringLiteral("The calm came after the storm. ")
                                                                             .repeated(4)
                                                                             .trimmed())}),
                                      2)));
  return docs;
}

TEST_F(CompiledBookTest, EveryFormatKeepsTheChaptersOfABookWithoutSectionTypes) {
  const std::vector<DocumentEntity> docs = untypedBook();
  // The studio's first settings for a novel: the folder is included, no
  // contents page is asked for.
  CompileSettings first = initialCompileSettings(QStringLiteral("Harbour Light"), QStringLiteral("novel"), docs);
  // A folder left out here would take its title and the chapter's number with it.
  ASSERT_TRUE(first.includedDocumentIds.contains(QStringLiteral("storm")));
  EXPECT_FALSE(first.includeTableOfContents);
  first.authorName = QStringLiteral("Ada Writer");
  // Formats laid out as a book put the chapter number before the title. The simpler ones further
  // down are checked for the bare titles in the second list.
  const QStringList numbered{"Chapter 1: The Keeper", "The lamp", "Chapter 2: The Storm", "Night came early",
                             "Dawn found", "Chapter 3: The Calm", "The calm came"};
  const QStringList titles{"The Keeper", "The lamp", "The Storm", "Night came early", "Dawn found", "The Calm",
                           "The calm came"};
  // Returns empty text when the file cannot be opened, so a check for its words then fails.
  const auto read = [](const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  };

  // PDF: each chapter, the folder's too, opens a page; its scenes run under it.
  first.format = ExportFormat::pdf;
  const QString pdf = compile(docs, first);
  ASSERT_FALSE(pdf.isEmpty());
  keepForShots(pdf, QStringLiteral("chapter-folder.pdf"));
  expectWordsInOrder(tellwick::testing::pdfText(pdf), numbered);
  const int pages = tellwick::testing::pdfPageCount(pdf);
  const int one = pageOf(pdf, QStringLiteral("Chapter 1: The Keeper"), pages);
  const int two = pageOf(pdf, QStringLiteral("Chapter 2: The Storm"), pages);
  const int three = pageOf(pdf, QStringLiteral("Chapter 3: The Calm"), pages);
  EXPECT_GT(one, 1);  // after the title page
  EXPECT_GT(two, one);
  EXPECT_GT(three, two);
  // The second scene stands on the page its folder opened: a scene must not start a page of its
  // own.
  EXPECT_EQ(pageOf(pdf, QStringLiteral("Dawn found"), pages), two);
  // The quote stands in from both sides on every line; the paragraph after
  // it runs from the margin after its first line.
  std::vector<PdfLine> quote, after;
  // Sorts lines by words found in the quote or in the paragraph alone; a line with neither phrase
  // is passed over.
  for (const PdfLine& line : pdfLines(pdf, three)) {
    if (line.text.contains(QLatin1String("sea keeps")) || line.text.contains(QLatin1String("every name"))) quote.push_back(line);
    if (line.text.contains(QLatin1String("calm came")) || line.text.contains(QLatin1String("the storm."))) after.push_back(line);
  }
  ASSERT_GE(quote.size(), 2u);
  ASSERT_GE(after.size(), 2u);
  // The last line of the paragraph gives the margin, because its first line is indented. The quote
  // stands half an inch, 36 points, further in.
  for (const PdfLine& line : quote) EXPECT_NEAR(line.left, after.back().left + 36, 2) << line.text.toStdString();
  // The right edges are compared on first lines, which are full; a last line ends wherever its
  // text does.
  EXPECT_LT(quote.front().right, after.front().right - 20);
  // No running head on a page a chapter opens, one page number at its foot.
  for (const int page : {one, two, three}) {
    const std::vector<PdfLine> lines = pdfLines(pdf, page);
    ASSERT_FALSE(lines.empty());
    // The heading is the first line on the page, so no running head stands above it.
    EXPECT_TRUE(lines.front().text.startsWith(QLatin1String("Chapter"))) << lines.front().text.toStdString();
    // The bare number is the last line and counts from the title page, as it equals the page of
    // the PDF.
    EXPECT_EQ(lines.back().text, QString::number(page));
  }
  // The chapter's next page has the head, and the number once, at its foot.
  const std::vector<PdfLine> next = pdfLines(pdf, one + 1);
  ASSERT_GE(next.size(), 2u);
  EXPECT_EQ(next.front().text, QStringLiteral("Ada Writer"));
  // Name and title stand apart in the head and are reported as two lines, so they are matched by
  // height, within 2 points.
  EXPECT_TRUE(std::any_of(next.begin(), next.end(), [&](const PdfLine& l) {
    return l.text == QLatin1String("Harbour Light") && std::abs(l.bottom - next.front().bottom) < 2;
  }));
  EXPECT_EQ(next.back().text, QString::number(one + 1));

  // DOCX: the title page, then chapter one; no contents field; each chapter
  // heading breaks the page; the quote in the quote style.
  first.format = ExportFormat::docx;
  const QString docx = compile(docs, first);
  ASSERT_FALSE(docx.isEmpty());
  const QString body = unzipped(docx, QStringLiteral("word/document.xml"));
  EXPECT_FALSE(body.contains(QLatin1String("TOC \\o"))) << "a contents field nobody asked for";
  for (const char* heading : {"Chapter 1: The Keeper", "Chapter 2: The Storm", "Chapter 3: The Calm"}) {
    // Some markup may stand between the closed section and the end of its paragraph, but the
    // heading still has to follow on the very next line.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("<w:type w:val=\"nextPage\"/>[^\\n]*</w:sectPr></w:pPr>[^\\n]*</w:p>\\n"
                                                  "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/>[^\\n]*") +
                                   QRegularExpression::escape(QString::fromLatin1(heading)))
                    .match(body)
                    .hasMatch())
        << heading;
  }
  EXPECT_TRUE(body.contains(QRegularExpression(QStringLiteral("<w:pStyle w:val=\"Quote\"/>[^\\n]*The sea keeps"))));
  const QString converted = path(QStringLiteral("lo-book"));
  ASSERT_TRUE(tellwick::testing::convertWithLibreOffice({docx}, QStringLiteral("pdf"), converted));
  const QString loPdf = QDir(converted).filePath(QFileInfo(docx).completeBaseName() + ".pdf");
  const int loPages = tellwick::testing::pdfPageCount(loPdf);
  EXPECT_EQ(pageOf(loPdf, QStringLiteral("Harbour Light"), loPages), 1);
  // Chapter one directly after the title page on page 1 shows that no contents page and no blank
  // page has come between them.
  EXPECT_EQ(pageOf(loPdf, QStringLiteral("Chapter 1: The Keeper"), loPages), 2);
  EXPECT_GT(pageOf(loPdf, QStringLiteral("Chapter 2: The Storm"), loPages), 2);

  // EPUB: valid, and the contents list all three chapters.
  first.format = ExportFormat::epub;
  const QString epub = compile(docs, first);
  ASSERT_FALSE(epub.isEmpty());
  const auto check = tellwick::testing::runEpubcheck({epub});
  ASSERT_TRUE(check);
  EXPECT_EQ(check->exitCode, 0) << QString::fromUtf8(check->output + check->errors).toStdString();
  // The search runs in order, so this checks the sequence of the entries as well as their labels.
  expectWordsInOrder(unzipped(epub, QStringLiteral("OEBPS/toc.xhtml")),
                     {">Chapter 1: The Keeper<", ">Chapter 2: The Storm<", ">Chapter 3: The Calm<"});
  QString chapters;
  for (int n = 1; n <= 8; ++n) chapters += unzipped(epub, QStringLiteral("OEBPS/chapter%1.xhtml").arg(n));
  EXPECT_TRUE(chapters.contains(QRegularExpression(QStringLiteral("<blockquote>\\s*<div class=\"paragraph\">The sea keeps"))))
      << chapters.toStdString();

  // RTF, read by LibreOffice: each chapter on a page of its own.
  first.format = ExportFormat::rtf;
  const QString rtf = compile(docs, first);
  ASSERT_FALSE(rtf.isEmpty());
  // The raw file is read here: a section mark has to stand between one chapter and the next, and
  // the second scene follows its folder's title before the next mark.
  expectWordsInOrder(read(rtf), {"Chapter 1: The Keeper", "\\sect", "Chapter 2: The Storm", "Dawn found", "\\sect",
                                 "Chapter 3: The Calm"});
  // A folder apart from the DOCX's, because a converted file takes its name from its source and
  // the two could share one.
  const QString loRtf = path(QStringLiteral("lo-rtf"));
  ASSERT_TRUE(tellwick::testing::convertWithLibreOffice({rtf}, QStringLiteral("pdf"), loRtf));
  const QString rtfPdf = QDir(loRtf).filePath(QFileInfo(rtf).completeBaseName() + ".pdf");
  const int rtfPages = tellwick::testing::pdfPageCount(rtfPdf);
  const int rtfOne = pageOf(rtfPdf, QStringLiteral("Chapter 1: The Keeper"), rtfPages);
  const int rtfTwo = pageOf(rtfPdf, QStringLiteral("Chapter 2: The Storm"), rtfPages);
  // Chapter one has to fill at least two pages for the head to be checked on its second one, so
  // chapter two begins on the third or later.
  EXPECT_GT(rtfTwo, rtfOne + 1);
  // The running head stands on the chapter's second page, not on its first.
  const auto pageText = [](const QString& file, int page) {
    const auto run = tellwick::testing::runOutsideProgram(
        QStringLiteral("pdftotext"),
        {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page), file, QStringLiteral("-")},
        QStringLiteral("poppler-utils"));
    return run ? QString::fromUtf8(run->output).simplified() : QString();
  };
  EXPECT_FALSE(pageText(rtfPdf, rtfOne).contains(QLatin1String("Ada Writer / Harbour Light")));
  EXPECT_TRUE(pageText(rtfPdf, rtfOne + 1).contains(QLatin1String("Ada Writer / Harbour Light")))
      << pageText(rtfPdf, rtfOne + 1).toStdString();
  // In the converted DOCX chapter one opens on page 2, as checked above, so page 3 is its second
  // page.
  EXPECT_FALSE(pageText(loPdf, 2).contains(QLatin1String("Ada Writer")));
  EXPECT_TRUE(pageText(loPdf, 3).contains(QLatin1String("Ada Writer"))) << pageText(loPdf, 3).toStdString();
  EXPECT_GT(pageOf(rtfPdf, QStringLiteral("Chapter 3: The Calm"), rtfPages), rtfTwo);

  // Markdown, text, Fountain and Final Draft keep every title in order.
  for (const ExportFormat format : {ExportFormat::markdown, ExportFormat::plainText, ExportFormat::fountain,
                                    ExportFormat::fdx}) {
    SCOPED_TRACE(exportFormatLabel(format).toStdString());
    first.format = format;
    const QString file = compile(docs, first);
    ASSERT_FALSE(file.isEmpty());
    // No chapter numbers are expected from these formats, just titles and text in reading order.
    expectWordsInOrder(read(file), titles);
    if (format == ExportFormat::fdx) {
      // The option checks that the file parses as XML and prints nothing of it.
      const auto lint = tellwick::testing::runOutsideProgram(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file},
                                                            QStringLiteral("libxml2-utils"));
      ASSERT_TRUE(lint);
      EXPECT_EQ(lint->exitCode, 0) << lint->errors.toStdString();
    }
  }
}

TEST_F(CompiledBookTest, ScreenplayFromTheStudiosFirstSettings) {
  const auto marked = [](const char* kind, const QString& text) {
    Json node = bookNode("paragraph", text);
    node["metadata"] = Json{{"exportBlockType", kind}};
    return node;
  };
  Json opening = Json::array();
  opening.push_back(marked("sceneHeading", "INT. LIGHTHOUSE - NIGHT"));
  opening.push_back(marked("action", "Rain beats on the lantern glass."));
  // A speech, then a pair spoken together: the speech before stays alone.
  opening.push_back(marked("characterName", "TOBIAS"));
  opening.push_back(marked("dialogue", "I said no twice."));
  opening.push_back(marked("characterName", "MARA"));
  opening.push_back(marked("dialogue", "Keep it burning."));
  // The second cue of the pair is the one marked as spoken at once.
  Json cue = marked("characterName", "TOBIAS");
  // Adds the flag beside the block type already in the metadata. The cue before it carries no
  // flag: the pair is found by looking back from this one.
  cue["metadata"]["isDualDialogue"] = true;
  opening.push_back(cue);
  opening.push_back(marked("dialogue", "With dry boots."));
  QString long_;
  // Long enough to push the script past its first page, where the page numbers begin.
  for (int n = 1; n <= 120; ++n) long_ += QStringLiteral("Wave %1 breaks on the rocks below. ").arg(n);
  opening.push_back(marked("action", long_.trimmed()));
  DocumentEntity first = bookDocument("sc1", "Night Watch", "scene", opening, 0);
  DocumentEntity second = bookDocument("sc2", "Harbour", "scene",
                                       Json::array({marked("sceneHeading", "EXT. HARBOUR - DAWN"),
                                                    marked("action", "Boats rock in the swell.")}),
                                       1);
  // This scene and the next carry the document type of a scene, while the first keeps the default;
  // the three have to run as one script.
  second.documentType = binder::DocumentType::scene;
  // A scene whose text has no heading runs on: its title is never printed as one.
  DocumentEntity third = bookDocument("sc3", "Tide Turns", "scene",
                                      Json::array({marked("action", "The tide turns.")}), 2);
  third.documentType = binder::DocumentType::scene;
  const std::vector<DocumentEntity> docs{first, second, third};

  // Preset and face come from the project type alone, since no document asks for another layout.
  CompileSettings settings = initialCompileSettings(QStringLiteral("Night Watch"), QStringLiteral("screenplay"), docs);
  EXPECT_EQ(settings.layoutPresetId, QStringLiteral("screenplay"));
  EXPECT_EQ(settings.fontFamily, QStringLiteral("Courier Prime"));
  settings.authorName = QStringLiteral("Ada Writer");
  settings.format = ExportFormat::pdf;
  const QString pdf = compile(docs, settings, QStringLiteral("screenplay"));
  ASSERT_FALSE(pdf.isEmpty());
  keepForShots(pdf, QStringLiteral("screenplay-defaults.pdf"));
  const auto fonts = tellwick::testing::runOutsideProgram(QStringLiteral("pdffonts"), {pdf}, QStringLiteral("poppler-utils"));
  ASSERT_TRUE(fonts);
  EXPECT_TRUE(QString::fromUtf8(fonts->output).contains(QLatin1String("CourierPrime"))) << fonts->output.toStdString();
  EXPECT_FALSE(QString::fromUtf8(fonts->output).contains(QLatin1String("Merriweather")));
  const QString text = tellwick::testing::pdfText(pdf);
  // The credit line was not set here: it comes with the first settings of a screenplay, and the
  // author set above completes it.
  expectWordsInOrder(text, {"Night Watch", "Written by", "Ada Writer", "INT. LIGHTHOUSE - NIGHT", "I said no twice.",
                            "EXT. HARBOUR - DAWN", "Boats rock", "The tide turns."});
  // Scene headings are written in capitals, so the title is looked for in both forms.
  EXPECT_FALSE(text.contains(QLatin1String("TIDE TURNS")) || text.contains(QLatin1String("Tide Turns")))
      << text.toStdString();
  const int pages = tellwick::testing::pdfPageCount(pdf);
  // The title page and at least two pages of script, or there would be no numbered page to check.
  ASSERT_GE(pages, 3);
  // No author or title head: the script's pages carry their number alone, at
  // the top right, from the second page of the script on.
  for (int page = 2; page <= pages; ++page) {
    SCOPED_TRACE(page);
    const std::vector<PdfLine> lines = pdfLines(pdf, page);
    ASSERT_FALSE(lines.empty());
    for (const PdfLine& line : lines) EXPECT_FALSE(line.text.contains(QLatin1String("Ada Writer")));
    // Page 2 is the first page of the script, which opens without a number, so just the missing
    // author is checked on it.
    if (page == 2) continue;
    // The title page counts: the first number printed is 3 with a full stop, on the third page of
    // the file.
    EXPECT_EQ(lines.front().text, QString::number(page) + QLatin1Char('.'));
    // The page is 612 points wide and its margin 72; with 40 points for the number itself it has
    // to begin beyond 500.
    EXPECT_GT(lines.front().left, 612 - 72 - 40);
  }
  // Script margins: the action starts an inch and a half in.
  const std::vector<PdfLine> firstPage = pdfLines(pdf, 2);
  const auto action = std::find_if(firstPage.begin(), firstPage.end(),
                                   [](const PdfLine& l) { return l.text.startsWith(QLatin1String("Rain beats")); });
  ASSERT_NE(action, firstPage.end());
  EXPECT_NEAR(action->left, 108, 2);
  // The pair stands side by side (its two cues on one height); the speech
  // before it has its height alone.
  const auto sameHeight = [&](const PdfLine& a) {
    // The line counts itself, so 2 means one neighbour at the same height and 1 means that it
    // stands alone.
    return std::count_if(firstPage.begin(), firstPage.end(),
                         [&](const PdfLine& b) { return std::abs(a.bottom - b.bottom) < 1; });
  };
  const auto find = [&](const char* text) {
    // Gives the first line that holds the text or the end of the list, so each result is checked
    // against the end before it is used.
    return std::find_if(firstPage.begin(), firstPage.end(),
                        [&](const PdfLine& l) { return l.text.contains(QLatin1String(text)); });
  };
  const auto mara = find("MARA");
  const auto left = find("Keep it burning.");
  const auto before = find("I said no twice.");
  ASSERT_NE(mara, firstPage.end());
  ASSERT_NE(left, firstPage.end());
  ASSERT_NE(before, firstPage.end());
  EXPECT_EQ(sameHeight(*mara), 2) << "the pair's cues side by side";
  EXPECT_EQ(sameHeight(*left), 2) << "the pair's lines side by side";
  EXPECT_EQ(sameHeight(*before), 1) << "the speech before the pair stays alone";
  // The whole line is compared, so words of another column drawn into it would show.
  EXPECT_EQ(before->text, QStringLiteral("I said no twice."));

  // Final Draft: one dual group holding the pair only.
  settings.format = ExportFormat::fdx;
  const QString fdxFile = compile(docs, settings, QStringLiteral("screenplay"));
  QFile fdx(fdxFile);
  ASSERT_TRUE(fdx.open(QIODevice::ReadOnly));
  const QString script = QString::fromUtf8(fdx.readAll());
  const qsizetype open = script.indexOf(QLatin1String("<DualDialogue>"));
  const qsizetype close = script.indexOf(QLatin1String("</DualDialogue>"));
  ASSERT_GE(open, 0);
  // Takes the text between the opening and the closing tag, so the next three checks see the group
  // alone.
  const QString pair = script.mid(open, close - open);
  EXPECT_TRUE(pair.contains(QLatin1String("Keep it burning.")));
  EXPECT_TRUE(pair.contains(QLatin1String("With dry boots.")));
  EXPECT_FALSE(pair.contains(QLatin1String("I said no twice.")));
  // The lone speech has to come before the group and not just outside it.
  EXPECT_LT(script.indexOf(QLatin1String("I said no twice.")), open);
  EXPECT_TRUE(script.contains(QLatin1String("<Paragraph Type=\"Scene Heading\">\n      <Text>EXT. HARBOUR - DAWN</Text>")) ||
              script.contains(QRegularExpression(QStringLiteral("Scene Heading\"[^<]*>\\s*<Text>EXT\\. HARBOUR - DAWN"))))
      << script.toStdString();
  const auto lint = tellwick::testing::runOutsideProgram(QStringLiteral("xmllint"), {QStringLiteral("--noout"), fdxFile},
                                                        QStringLiteral("libxml2-utils"));
  ASSERT_TRUE(lint);
  EXPECT_EQ(lint->exitCode, 0);

  // DOCX: the pair in a table of two cells, the speech before outside it; the
  // head is the page number alone; the title page credits the writer.
  settings.format = ExportFormat::docx;
  const QString docx = compile(docs, settings, QStringLiteral("screenplay"));
  const QString body = unzipped(docx, QStringLiteral("word/document.xml"));
  const qsizetype table = body.indexOf(QLatin1String("<w:tbl>"));
  ASSERT_GE(table, 0);
  // Cuts out the first table of the document, the one that holds the pair.
  const QString cells = body.mid(table, body.indexOf(QLatin1String("</w:tbl>")) - table);
  EXPECT_TRUE(cells.contains(QLatin1String("Keep it burning.")));
  EXPECT_FALSE(cells.contains(QLatin1String("I said no twice.")));
  EXPECT_TRUE(body.contains(QRegularExpression(QStringLiteral(">Written by</w:t></w:r></w:p>\\n<w:p>.*>Ada Writer</w:t>"))));
  // A script opens without a contents page, so the field code must not be there.
  EXPECT_FALSE(body.contains(QLatin1String("TOC \\o")));
  // The head of the pages is a part of its own and is not covered by the checks on the body.
  EXPECT_FALSE(unzipped(docx, QStringLiteral("word/header1.xml")).contains(QLatin1String("Ada Writer")));
}

TEST_F(CompiledBookTest, ModuleCompendiumEntriesPrintAsCards) {
  // Makes a document without text: what it prints comes from the fields in its metadata. The
  // metadata is replaced as a whole, so the section type set by bookDocument is gone.
  const auto entry = [](const std::string& id, const std::string& title, const char* kind, Json fields,
                        std::int64_t order) {
    DocumentEntity d = bookDocument(id, title, "chapter", {}, order);
    d.metadata = Json{{"ymraEntityType", kind}, {"ymraEntityId", "sb_" + id}, {"customFields", std::move(fields)}};
    return d;
  };
  Json text = Json::array();
  // Two ways of marking a text to be read aloud are covered, the first in extraMetadata and the
  // second as an export block type.
  text.push_back(Json{{"type", "paragraph"}, {"text", bookText("The tide pools glitter.")},
                      {"extraMetadata", {{"ttrpgBlockType", "readAloudBox"}}}});
  Json chosen = bookNode("paragraph", "Gulls cry overhead.");
  chosen["metadata"] = Json{{"exportBlockType", "readAloudBox"}};
  text.push_back(chosen);
  // Between them the entries cover kinds that have a card in the editor, kinds that have none, a
  // handout with no fields at all and a room without a name among its fields.
  std::vector<DocumentEntity> docs{
      bookDocument("intro", "The Reef", "chapter", text, 0),
      entry("goblin", "Reef Goblin", "stat_block",
            Json{{"ac", "13"}, {"hp", 7}, {"cr", "1/4"}, {"type", "humanoid"}}, 1),
      entry("loot", "Tide Loot", "table",
            Json{{"dieType", "d4"}, {"rows", Json::array({{{"roll", "1"}, {"result", "A black pearl"}}})}}, 2),
      entry("map", "Harbour Map", "handout", Json::object(), 3),
      // The kinds without a block card print a card of their own: the name,
      // the kind, the fields in their stored order and the description.
      entry("warden", "The Warden Wakes", "encounter",
            Json{{"difficulty", "hard"},
                 {"creatures", Json::array({{{"name", "Warden"}, {"count", 1}}, {{"name", "Crab"}, {"count", 3}}})},
                 {"location_ref", "loc_reef"},
                 {"description", "The statue stirs as the tide turns."}},
            4),
      entry("shop", "Salt & Sail", "shop", Json{{"shopkeeper", "Old Bet"}, {"description", "Nets and rope."}}, 5),
      entry("letter", "The Keeper's Letter", "handout",
            Json{{"handout_type", "letter"}, {"description", "Ink ran in the rain."}}, 6),
      // A room in the older shape, no name among its fields: its card all the same.
      entry("vault", "The Sealed Vault", "room_entry",
            Json{{"read_aloud", "Dust hangs in the air."}, {"monsters", "Two ghouls"}}, 7)};
  // A count of 1 prints the creature's name alone, a larger one goes before the name with a
  // multiplication sign. Salt & and The Keeper are cut short on purpose: in XML the ampersand and
  // the apostrophe may be written as entities, and these beginnings match in either form.
  const QStringList cards{"Reef Goblin", "AC", "13", "HP", "7", "CR", "1/4", "humanoid", "Tide Loot", "A black pearl",
                          "The Warden Wakes", "Difficulty", "hard", "Warden, 3 \u00D7 Crab",
                          "The statue stirs as the tide turns.", "Salt &", "Old Bet", "Nets and rope.",
                          "The Keeper", "Handout type", "Ink ran in the rain.",
                          "The Sealed Vault", "Dust hangs in the air.", "Two ghouls"};
  const auto read = [](const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  };
  // One set of settings serves all the formats; the loop changes the format and nothing else.
  CompileSettings settings = initialCompileSettings(QStringLiteral("The Reef"), QStringLiteral("ttrpg_module"), docs);
  for (const ExportFormat format : {ExportFormat::pdf, ExportFormat::docx, ExportFormat::epub, ExportFormat::rtf,
                                    ExportFormat::markdown, ExportFormat::plainText}) {
    SCOPED_TRACE(exportFormatLabel(format).toStdString());
    settings.format = format;
    const QString file = compile(docs, settings, QStringLiteral("ttrpg_module"));
    ASSERT_FALSE(file.isEmpty());
    QString out;
    if (format == ExportFormat::pdf) out = tellwick::testing::pdfText(file);
    else if (format == ExportFormat::docx) out = unzipped(file, QStringLiteral("word/document.xml"));
    else if (format == ExportFormat::epub) {
      // Joins the book's text files, so a card may stand in any one of them.
      for (int n = 1; n <= 9; ++n) out += unzipped(file, QStringLiteral("OEBPS/chapter%1.xhtml").arg(n));
      const auto check = tellwick::testing::runEpubcheck({file});
      ASSERT_TRUE(check);
      EXPECT_EQ(check->exitCode, 0) << QString::fromUtf8(check->output + check->errors).toStdString();
    }
    else out = read(file);
    // Each phrase is copied, because the RTF case rewrites it and the list has to stay as it is
    // for the next format.
    for (QString card : cards) {
      // RTF spells the sign as its code.
      if (format == ExportFormat::rtf) card.replace(QChar(0x00D7), QLatin1String("\\u215?"));
      EXPECT_TRUE(out.contains(card)) << card.toStdString();
    }
    EXPECT_FALSE(out.contains(QLatin1String("loc_reef"))) << "a reference to another entry is no text";
    // In Markdown and plain text the cards are checked for their words alone, not for their order
    // or number.
    if (format != ExportFormat::markdown && format != ExportFormat::plainText) {
      // A card, not a heading over a paragraph: each name once, under it the
      // kind, then the fields as stored and the description last.
      const auto at = [&](const char* text) { return out.indexOf(QString::fromUtf8(text)); };
      for (const char* name : {"The Warden Wakes", "Salt &", "Ink ran in the rain."}) {
        // A second occurrence would mean that the entry's title was printed as a heading over its
        // card.
        EXPECT_EQ(out.count(QString::fromUtf8(name)), 1) << name;
      }
      EXPECT_LT(at("The Warden Wakes"), at("Encounter"));
      EXPECT_LT(at("Encounter"), at("Difficulty"));
      EXPECT_LT(at("Difficulty"), at("Warden, 3"));
      EXPECT_LT(at("Warden, 3"), at("The statue stirs"));
      EXPECT_LT(at("Salt &"), at("Shop"));
      EXPECT_LT(at("Shop"), at("Shopkeeper"));
      EXPECT_LT(at("Shopkeeper"), at("Old Bet"));
      EXPECT_LT(at("Old Bet"), at("Nets and rope."));
      EXPECT_LT(at("The Keeper"), at("Handout type"));
      EXPECT_LT(at("Handout type"), at("Ink ran in the rain."));
    }
    for (const char* wrong : {"Ac", "Hp", "Cr"}) {
      // These short names are set in capitals, as AC, HP and CR, and not as ordinary words. The
      // word boundaries let Crab pass although it begins with Cr.
      EXPECT_FALSE(out.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(QLatin1String(wrong))))) << wrong;
    }
    if (format != ExportFormat::epub) {
      EXPECT_TRUE(out.contains(QLatin1String("The tide pools glitter.")));
      EXPECT_TRUE(out.contains(QLatin1String("Gulls cry overhead.")));
    }
    // The handout has nothing to print: no empty heading, and the run says so.
    EXPECT_FALSE(out.contains(QLatin1String("Harbour Map")));
    // The list is replaced by each compile, so there has to be exactly one warning in each format.
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_TRUE(warnings_[0].contains(QStringLiteral("\u201CHarbour Map\u201D"))) << warnings_[0].toStdString();
  }
}

}  // namespace
}  // namespace tellwick::exporting
