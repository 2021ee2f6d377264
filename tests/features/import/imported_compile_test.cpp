// Files written for the tests, imported by their readers and compiled through
// the whole export road: what the file held (scene headings, dual pairs, the
// title page, notes) reaches the compiled script or book; what it cut does not.

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <cmath>
#include <functional>

#include "features/documents/domain/manuscript_order.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/export/bloc/compile_studio_loading.h"
#include "features/export/domain/usecases/compile/compile_run.h"
#include "features/export/domain/usecases/export_manuscript_writers.h"
#include "features/import/data/parsers/docx_parser.h"
#include "features/import/data/parsers/editor_json_builder.h"
#include "features/import/data/parsers/fdx_parser.h"
#include "features/import/data/parsers/fountain_parser.h"
#include "features/import/data/parsers/markdown_parser.h"
#include "features/import/data/parsers/rtf_parser.h"
#include "features/import/data/parsers/scrivener_parser.h"
#include "features/import/screenplay_blocks.h"
#include "platform/zip/zip_writer.h"
#include "support/outside_programs.h"
#include "support/test_support.h"
#include "features/import/import_read.h"

namespace tellwick::importing {
namespace {

using ::tellwick::testing::previewOf;

using binder::DocumentEntity;
using exporting::CompileSettings;
using exporting::ExportFormat;

// The preview's items as the binder rows the import writes would read back.
std::vector<DocumentEntity> documentsOf(const ImportPreview& preview) {
  // Ids and sort orders come from one counter, so the first chapter becomes d0 with order 0 and
  // the second d1 with order 1. The chapter's include flag is not carried over: a test that wants
  // a chapter left out has to erase it from the preview first.
  std::vector<DocumentEntity> out;
  std::int64_t order = 0;
  for (const DetectedChapter& chapter : preview.chapters) {
    DocumentEntity d;
    d.id = "d" + std::to_string(order);
    d.projectId = "p";
    d.title = chapter.title.toStdString();
    d.content = chapter.content.toStdString();
    // Whatever is not marked as a scene becomes a chapter document, text before the first heading
    // included.
    d.documentType = chapter.type == DetectedChapterType::scene ? binder::DocumentType::scene : binder::DocumentType::chapter;
    // The counter moves on here, after the id above has used it, so a document's id and its order
    // hold the same number.
    d.sortOrder = order++;
    // Metadata is written only for a chapter with a section type. This is how a mark such as
    // "asIs" gets from the parser to the compile.
    if (chapter.sectionType) d.metadata = Json{{"sectionType", chapter.sectionType->toStdString()}};
    out.push_back(std::move(d));
  }
  return out;
}

// Turns the preview's title fields into a JSON object and reads them back through the exporter's
// own reader. A preview without a title page gives nullopt. A page the reader refuses records a
// test failure and also gives nullopt, so the compile still runs, without the imported fields.
std::optional<exporting::TitlePageData> titlePageOf(const ImportPreview& preview) {
  if (!preview.titlePage) return std::nullopt;
  Json json = Json::object();
  for (const auto& [field, value] : *preview.titlePage) json[field.toStdString()] = value.toStdString();
  auto read = exporting::TitlePageData::fromJson(json);
  EXPECT_TRUE(read.ok());
  return read.ok() ? std::optional(*read) : std::nullopt;
}

using SettingsTweak = std::function<void(CompileSettings&)>;

// Takes a parsed preview through the export and hands back either the saved file's path or its
// readable text. compile() is built on compiledFile(); tests that measure positions on the page
// call compiledFile() themselves, since they need the PDF and not its text.
class ImportedCompileTest : public tellwick::testing::TempDirTest {
 protected:
  // The compiled file's text (a PDF's through pdftotext, a Word file's
  // document part as XML).
  QString compile(const ImportPreview& preview, const QString& projectType, ExportFormat format,
                  const std::optional<QString>& layout = std::nullopt, const SettingsTweak& tweak = {}) {
    const QString file = compiledFile(preview, projectType, format, layout, tweak);
    // No saved file gives an empty text. An empty text passes a check that something is absent, so
    // such checks need one beside them for text that must be there.
    if (file.isEmpty()) return {};
    if (format == ExportFormat::pdf) return tellwick::testing::pdfText(file);
    if (format == ExportFormat::docx) {
      // With -p, unzip writes the entry to its standard output, so the XML is read without
      // unpacking to disk. The caller gets raw markup, where a phrase is found only if it lies
      // unbroken inside one run.
      const auto run = tellwick::testing::runOutsideProgram(QStringLiteral("unzip"),
                                                            {QStringLiteral("-p"), file, QStringLiteral("word/document.xml")},
                                                            QStringLiteral("unzip"));
      return run ? QString::fromUtf8(run->output) : QString();
    }
    QFile read(file);
    EXPECT_TRUE(read.open(QIODevice::ReadOnly));
    return QString::fromUtf8(read.readAll());
  }

  // The path of the compiled file; empty when the run saved none.
  QString compiledFile(const ImportPreview& preview, const QString& projectType, ExportFormat format,
                       const std::optional<QString>& layout = std::nullopt, const SettingsTweak& tweak = {}) {
    const std::vector<DocumentEntity> documents = documentsOf(preview);
    // The settings start from the documents, the title page and the author the import found. They
    // have to be built after documentsOf(), because the included document ids used further down
    // come from them.
    CompileSettings settings = exporting::initialCompileSettings(QStringLiteral("Imported"), projectType, documents,
                                                                 titlePageOf(preview), preview.metadata.author);
    // The preset gives back a whole settings value, so it comes before the single fields: the
    // format, the title page switch and the tweak set after it win whatever the preset holds.
    if (layout) settings = exporting::withLayoutPreset(settings, *layout);
    settings.format = format;
    settings.includeTitlePage = true;
    // Runs last so that a test can override anything set above, as the notes tests do with
    // printNotes.
    if (tweak) tweak(settings);
    const auto order = [](const std::vector<DocumentEntity>& items) { return canonicalCompileOrder(items); };
    exporting::CompileJob job;
    job.settings = settings;
    // The job gets only the documents whose ids the settings include, in canonical compile order,
    // and not the raw list.
    job.documents = exporting::orderIncludedDocuments(documents, settings.includedDocumentIds, order);
    job.projectTitle = QStringLiteral("Imported");
    job.projectType = projectType;
    // A fixed moment, 5 March 2026 at 9:05, keeps date and time tokens from changing with the day
    // the tests run.
    job.tokens = exporting::buildTokenContext(settings, job.projectTitle, job.documents,
                                              QDateTime(QDate(2026, 3, 5), QTime(9, 5)));
    // The text writers get Markdown through this callback, which turns a document's stored editor
    // content into Markdown when they ask for it.
    exporting::TextManuscriptWriters writers(
        [](const std::string& c) { return editor::DocumentSerializer::toMarkdown(c, true); });
    // Each run saves under a new name in the test's temporary folder: out1, then out2. A second
    // compile in the same test therefore cannot read or overwrite the first one's result.
    exporting::IOFileSaver saver(path(QStringLiteral("out%1").arg(++runs_)));
    const exporting::CompileOutcome outcome = exporting::runCompile(job, writers, saver, [](const QString&, double) {});
    // A failed run marks the test as failed but does not stop it. The lines below then give an
    // empty path if nothing was saved.
    EXPECT_FALSE(outcome.error) << outcome.error.value_or(QString()).toStdString();
    if (!outcome.saved || !outcome.saved->filePath) return {};
    return *outcome.saved->filePath;
  }

  // Counts the compiles of one test. It is raised before use, so the first file is out1.
  int runs_ = 0;
};

// Holds two script formats to the same expectations: both files are parsed while the table is
// built, then each preview is compiled to Final Draft, Fountain and PDF. A new case must therefore
// bring two scenes with the same headings, speakers and author.
TEST_F(ImportedCompileTest, ImportedScriptsCompileWithHeadingsPairsAndTitlePages) {
  struct Case {
    const char* name;
    ImportPreview preview;
    // The title as the compiled files must show it, in the same letter case; the searches below
    // are case-sensitive.
    const char* title;
  } cases[] = {
      // A title page, a boneyard, a shot and a dual pair.
      {"Fountain",
       previewOf(FountainParser().parse(importFixture(QStringLiteral("fountain/title_pair_boneyard_shot.fountain")),
                              QStringLiteral("harbor.fountain"))),
       "The Harbor"},
      // A title page laid out by hand and a dual exchange.
      {"Final Draft",
       previewOf(FdxParser().parse(importFixture(QStringLiteral("fdx/title_page_dual.fdx")), QStringLiteral("shift.fdx"))),
       "NIGHT SHIFT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The counts below rest on these two chapters, so a wrong split ends the test here and spares
    // a string of misleading failures.
    ASSERT_EQ(c.preview.chapters.size(), 2u);
    const QString title = QString::fromLatin1(c.title);

    const QString fdx = compile(c.preview, QStringLiteral("screenplay"), ExportFormat::fdx);
    EXPECT_TRUE(fdx.contains(QStringLiteral("<Paragraph Type=\"Scene Heading\">"))) << fdx.toStdString();
    // Exactly one heading for each of the two scenes. A third would mean a heading was made up or
    // written twice, for example once from the document's title and once from its text.
    EXPECT_EQ(fdx.count(QStringLiteral("Type=\"Scene Heading\"")), 2) << fdx.toStdString();
    EXPECT_TRUE(fdx.contains(QStringLiteral("<DualDialogue>"))) << fdx.toStdString();
    EXPECT_TRUE(fdx.contains(title)) << fdx.toStdString();
    EXPECT_TRUE(fdx.contains(QStringLiteral("Ana Ruiz"))) << fdx.toStdString();

    const QString fountain = compile(c.preview, QStringLiteral("screenplay"), ExportFormat::fountain);
    // The line breaks on both sides make the heading stand alone on its line, so a forced-heading
    // dot before it or a scene number after it would fail the check.
    EXPECT_TRUE(fountain.contains(QStringLiteral("\nINT. GARAGE - NIGHT\n"))) << fountain.toStdString();
    EXPECT_TRUE(fountain.contains(QStringLiteral("\nEXT. HARBOR - DAWN\n"))) << fountain.toStdString();
    // In Fountain a caret after the name marks the second speaker of a dual pair. Finding STEEL
    // alone would not show that the pair survived.
    EXPECT_TRUE(fountain.contains(QStringLiteral("STEEL ^"))) << fountain.toStdString();
    EXPECT_TRUE(fountain.contains(QStringLiteral("Title: ") + title)) << fountain.toStdString();
    EXPECT_TRUE(fountain.contains(QStringLiteral("12 Quay St"))) << fountain.toStdString();
    EXPECT_FALSE(fountain.contains(QStringLiteral("older opening"))) << "cut material never prints";

    // The PDF asks for the screenplay layout by name, while the two script formats above compile
    // with the initial settings.
    const QString pdf = compile(c.preview, QStringLiteral("screenplay"), ExportFormat::pdf, QStringLiteral("screenplay"));
    // The speakers of the dual pair are looked for one by one, because pdftotext can put text from
    // side-by-side columns on the same line.
    for (const char* text : {"INT. GARAGE - NIGHT", "EXT. HARBOR - DAWN", "BRICK", "STEEL", "Ana Ruiz"}) {
      EXPECT_TRUE(pdf.contains(QString::fromLatin1(text))) << text << "\n" << pdf.toStdString();
    }
    EXPECT_TRUE(pdf.contains(title)) << pdf.toStdString();
    EXPECT_FALSE(pdf.contains(QStringLiteral("older opening")));
  }
}

TEST_F(ImportedCompileTest, AWordManuscriptCompilesWithItsChaptersAndFootnotes) {
  // The parser gets a package of just two parts, with no style sheet and no relationships. The
  // heading must be known from the style id Heading1 and the notes part from its usual path.
  const QString w = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
  zip::ZipWriter writer;
  writer.addEntry("word/document.xml",
                  QStringLiteral("<w:document xmlns:w=\"%1\"><w:body>"
                                 "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>Prologue</w:t></w:r></w:p>"
                                 "<w:p><w:r><w:t>The tide turned.</w:t></w:r><w:r><w:footnoteReference w:id=\"2\"/></w:r></w:p>"
                                 "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>The Keeper</w:t></w:r></w:p>"
                                 "<w:p><w:r><w:t>Mara climbed the stair.</w:t></w:r></w:p></w:body></w:document>")
                      .arg(w)
                      .toUtf8());
  // The note's id 2 matches the reference in the first chapter's text. If the two ids differ, the
  // note has no place in the text to go to.
  writer.addEntry("word/footnotes.xml",
                  QStringLiteral("<w:footnotes xmlns:w=\"%1\"><w:footnote w:id=\"2\"><w:p><w:r><w:t>Spring tide, see the "
                                 "almanac.</w:t></w:r></w:p></w:footnote></w:footnotes>")
                      .arg(w)
                      .toUtf8());
  const auto package = writer.finish();
  ASSERT_TRUE(package.ok());
  auto read = DocxParser().parse(*package, QStringLiteral("harbour.docx"));
  // Two layers are checked: the outer result tells whether the parse failed, the inner optional
  // whether it gave a preview. Both must hold before the double dereference below.
  ASSERT_TRUE(read.ok() && read->has_value());
  // This refers into the parse result, so that result has to outlive it. The bundle test takes a
  // copy instead, because it removes chapters.
  const ImportPreview& preview = **read;
  // One chapter for each Heading1 paragraph. The ordinary paragraphs after them start none.
  ASSERT_EQ(preview.chapters.size(), 2u);
  const QString pdf = compile(preview, QStringLiteral("novel"), ExportFormat::pdf);
  for (const char* text : {"Prologue", "The tide turned.", "Spring tide, see the almanac.", "The Keeper", "Mara climbed"}) {
    EXPECT_TRUE(pdf.contains(QString::fromLatin1(text))) << text << "\n" << pdf.toStdString();
  }
}

// A writing-studio bundle whose RTF has a heading, a footnote written without
// the destination mark and a table, beside a research note.
TEST_F(ImportedCompileTest, ABundleCompilesItsTextAndLeavesItsResearchOut) {
  // The binder's ids tie its items to their text: item T1 is read from Files/Data/T1 and T2 from
  // Files/Data/T2. Changing an id here means changing the entry path below as well. T1 lies under
  // the draft folder, T2 under research.
  const QByteArray project =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ScrivenerProject Version=\"2.0\"><Binder>"
      "<BinderItem UUID=\"D0\" Type=\"DraftFolder\"><Title>Draft</Title><Children>"
      "<BinderItem UUID=\"T1\" Type=\"Text\"><Title>The Lamp</Title></BinderItem></Children></BinderItem>"
      "<BinderItem UUID=\"R0\" Type=\"ResearchFolder\"><Title>Research</Title><Children>"
      "<BinderItem UUID=\"T2\" Type=\"Text\"><Title>Lens Notes</Title></BinderItem></Children></BinderItem>"
      "</Binder></ScrivenerProject>";
  zip::ZipWriter writer;
  writer.addEntry("Lamp.scriv/Lamp.scrivx", project);
  writer.addEntry("Lamp.scriv/Files/Data/T1/content.rtf", importFixture(QStringLiteral("rtf/heading_footnote_table.rtf")));
  // The research note is plain text where the draft item is RTF, and its words occur nowhere else,
  // so one search shows whether it reached the book.
  writer.addEntry("Lamp.scriv/Files/Data/T2/content.txt", "Research only: the lens maker's letters.");
  const auto package = writer.finish();
  ASSERT_TRUE(package.ok());
  auto read = ScrivenerParser().parse(*package, QStringLiteral("Lamp.zip"));
  ASSERT_TRUE(read.ok() && read->has_value());
  ImportPreview preview = **read;
  // The compile takes what the binder would: the research folder stays out.
  std::erase_if(preview.chapters, [](const DetectedChapter& c) { return c.includeInCompile == false; });
  // Only the draft item may be left. This also guards the direct use of the first chapter below.
  ASSERT_EQ(preview.chapters.size(), 1u);
  // Checks the import before the compile, so a failure here points to the parser and not the
  // exporter. In plain text the footnote shows as [1] at its place, with its words on the last
  // line, and the table becomes piped rows with a dashed row under the first.
  EXPECT_EQ(plainTextFromEditorJson(preview.chapters[0].content),
            QStringLiteral("The Lamp\nThe keeper lit it at dusk.[1] Then he wrote:\n| Hour | Oil |\n| --- | --- |\n"
                           "| 9 pm | half |\nThe night was calm.\nA fourth-order lens."));
  const QString pdf = compile(preview, QStringLiteral("novel"), ExportFormat::pdf);
  for (const char* text : {"The Lamp", "The keeper lit it at dusk.", "A fourth-order lens.", "Hour", "half",
                           "The night was calm."}) {
    EXPECT_TRUE(pdf.contains(QString::fromLatin1(text))) << text << "\n" << pdf.toStdString();
  }
  // The research text is gone because its chapter was erased above; documentsOf() itself would
  // have passed it on.
  EXPECT_FALSE(pdf.contains(QStringLiteral("Research only")));
  EXPECT_FALSE(pdf.contains(QStringLiteral("1.\t")));
}

TEST_F(ImportedCompileTest, LegacyEncodedMarkdownCompilesWithItsAccents) {
  // The bytes e9, 93 and 94 are é and the curly quotes in Windows-1252, and are not valid UTF-8
  // where they stand. A hex escape takes in every hex digit that follows it, so the letter after
  // one must not be a digit or a to f: \x93 ends properly before the o of "open".
  const ImportPreview preview = previewOf(MarkdownParser().parse(QByteArray("# Caf\xe9 Ruin\n\nThe sign read \x93open\x94.\n"),
                                                       QStringLiteral("notes.md")));
  const QString pdf = compile(preview, QStringLiteral("novel"), ExportFormat::pdf);
  EXPECT_TRUE(pdf.contains(QString::fromUtf8("Caf\u00e9 Ruin"))) << pdf.toStdString();
  EXPECT_TRUE(pdf.contains(QString::fromUtf8("\u201copen\u201d"))) << pdf.toStdString();
  // U+FFFD is what a UTF-8 decoder puts in place of bytes it cannot read, so finding one would
  // mean the old encoding was not recognised.
  EXPECT_FALSE(pdf.contains(QChar(0xFFFD)));
}

// One drawn line of a PDF page (pdftotext -bbox): its top, edges and words.
struct DrawnLine {
  // Measured in points, 72 to the inch, from the left and top edges of the page. A larger top
  // therefore lies lower down.
  double top = 0, left = 0, right = 0;
  QString text;
};

// Rebuilds lines from the word boxes pdftotext reports, in the order it reports them. If the
// program gives no result the list is empty, and the callers' lookups then fail.
std::vector<DrawnLine> drawnLines(const QString& pdfPath) {
  const auto run = tellwick::testing::runOutsideProgram(
      QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdfPath, QStringLiteral("-")}, QStringLiteral("poppler-utils"));
  // The captures are the left edge, the top, the right edge and the word; the bottom edge is
  // matched but not kept. Words stay as the markup has them, so an ampersand would read as &amp;.
  static const QRegularExpression word(QStringLiteral(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>)re"));
  std::vector<DrawnLine> lines;
  for (auto it = word.globalMatch(run ? QString::fromUtf8(run->output) : QString()); it.hasNext();) {
    const auto m = it.next();
    const double top = m.captured(2).toDouble();
    // A word joins the last line when its top is within 2 points of that line's first word: tops
    // of 100 and 101.5 make one line, 100 and 112 make two. Height alone decides, so columns side
    // by side can merge into one line.
    if (lines.empty() || std::abs(lines.back().top - top) > 2) {
      lines.push_back({top, m.captured(1).toDouble(), m.captured(3).toDouble(), m.captured(4)});
    } else {
      lines.back().text += QLatin1Char(' ') + m.captured(4);
      // The left edge stays that of the first word while the right edge moves to the newest one,
      // so the pair spans the line once its last word is in.
      lines.back().right = m.captured(3).toDouble();
    }
  }
  return lines;
}

// The Word paragraph (<w:p>…</w:p>) holding `text`; empty when none does.
QString docxParagraphWith(const QString& xml, const QString& text) {
  // The first match counts, so the text must not occur earlier in the document. It must also lie
  // within one run, since tags between its words would hide it.
  const qsizetype at = xml.indexOf(text);
  if (at < 0) return {};
  // Searches backwards from the text. The closing bracket in the pattern keeps it from stopping at
  // <w:pPr>, but also means that a paragraph tag with attributes is not found.
  const qsizetype open = xml.lastIndexOf(QLatin1String("<w:p>"), at);
  const qsizetype close = xml.indexOf(QLatin1String("</w:p>"), at);
  return open < 0 || close < 0 ? QString() : xml.mid(open, close - open);
}

// The RTF control words of the paragraph holding `text`: from its \pard on.
QString rtfParagraphWith(const QString& rtf, const QString& text) {
  // As in the Word helper, the first match counts. What comes back ends just before the text, so
  // control words written after it are not seen.
  const qsizetype at = rtf.indexOf(text);
  if (at < 0) return {};
  // In RTF, \pard resets the paragraph's properties, so those in force for the text are the ones
  // written after the nearest \pard before it.
  const qsizetype open = rtf.lastIndexOf(QLatin1String("\\pard"), at);
  return open < 0 ? QString() : rtf.mid(open, at - open);
}

TEST_F(ImportedCompileTest, AStagePlaySetsItsDirectionsApartInEveryPrintedFormat) {
  const ImportPreview preview =
      previewOf(FountainParser().parse(importFixture(QStringLiteral("fountain/stage_play.fountain")),
                                       QStringLiteral("net.fountain")));
  const QString stage = QStringLiteral("stage_play");
  const QString direction = QStringLiteral("ORLA puts the net down.");
  const QString bracketed = QStringLiteral("(She sits on the crate.)");

  const QString pdfPath = compiledFile(preview, QStringLiteral("screenplay"), ExportFormat::pdf, stage);
  const std::vector<DrawnLine> lines = drawnLines(pdfPath);
  // Matches the whole line, so ORLA finds her cue and not the direction that begins with her name.
  // The pointer leads into the list above, which must not change while it is used. A miss is
  // recorded with ADD_FAILURE because the ASSERT macros cannot be used in a function that returns
  // a value.
  const auto line = [&](const QString& text) -> const DrawnLine* {
    for (const DrawnLine& l : lines) {
      if (l.text == text) return &l;
    }
    ADD_FAILURE() << "no drawn line " << text.toStdString();
    return nullptr;
  };
  const DrawnLine* speech = line(QStringLiteral("I told you it would hold."));
  const DrawnLine* moved = line(direction);
  const DrawnLine* sits = line(bracketed);
  const DrawnLine* blackout = line(QStringLiteral("BLACKOUT."));
  const DrawnLine* cue = line(QStringLiteral("ORLA"));
  // Stops before a missing line's null pointer is used in the measurements below.
  ASSERT_TRUE(speech && moved && sits && blackout && cue);
  // Past the dialogue's margin, a blank line under the speech.
  EXPECT_GT(moved->left - speech->left, 100);
  // A direction written in brackets must start at the same left edge as one without them.
  EXPECT_NEAR(sits->left, moved->left, 1);
  // Lines are 12 points apart, so a blank line between the two puts their tops 24 apart. The limit
  // of 23 leaves a point for rounding.
  EXPECT_GE(moved->top - speech->top, 23);
  // The transition at the right margin (7.5 in), the cue centred on the text (4.5 in).
  EXPECT_NEAR(blackout->right, 540, 4);
  // At 72 points to the inch, 4.5 inches is 324 points and the 7.5 inches of the right margin is
  // 540. Averaging the edges gives the middle of the cue, whatever the length of the name.
  EXPECT_NEAR((cue->left + cue->right) / 2, 324, 4);

  const QString docx = compile(preview, QStringLiteral("screenplay"), ExportFormat::docx, stage);
  for (const QString& text : {direction, bracketed}) {
    const QString p = docxParagraphWith(docx, text);
    // Word measures indents in twentieths of a point, 1440 to the inch, so 2880 is two inches.
    EXPECT_TRUE(p.contains(QLatin1String("<w:ind w:left=\"2880\""))) << p.toStdString();
    EXPECT_TRUE(p.contains(QLatin1String("<w:i/>"))) << p.toStdString();
    // In the same unit 240 is 12 points, one line of space above and one below.
    EXPECT_TRUE(p.contains(QLatin1String("w:before=\"240\" w:after=\"240\""))) << p.toStdString();
  }
  EXPECT_TRUE(docxParagraphWith(docx, QStringLiteral("BLACKOUT.")).contains(QLatin1String("<w:jc w:val=\"right\"/>")));
  // The angle brackets are those of the tags around the run's text. They make the search find a
  // run that reads just ORLA, and not the direction in which her name is followed by more words.
  EXPECT_TRUE(docxParagraphWith(docx, QStringLiteral(">ORLA<")).contains(QLatin1String("<w:jc w:val=\"center\"/>")));

  const QString rtf = compile(preview, QStringLiteral("screenplay"), ExportFormat::rtf, stage);
  for (const QString& text : {direction, bracketed}) {
    const QString p = rtfParagraphWith(rtf, text);
    // RTF uses the same unit, so the indent is again two inches. The space after \i ends the
    // control word, which keeps longer words that begin with an i from matching.
    EXPECT_TRUE(p.contains(QLatin1String("\\li2880")) && p.contains(QLatin1String("\\i "))) << p.toStdString();
    EXPECT_TRUE(p.contains(QLatin1String("\\sb240\\sa240"))) << p.toStdString();
  }
  EXPECT_TRUE(rtfParagraphWith(rtf, QStringLiteral("BLACKOUT.")).contains(QLatin1String("\\qr")));
  // The search takes the first TOMAS in the file, so his name has to appear as a cue before any
  // direction or speech mentions it.
  EXPECT_TRUE(rtfParagraphWith(rtf, QStringLiteral("TOMAS")).contains(QLatin1String("\\qc")));
}

// Compiles the same script twice for each printed format, first with the notes setting as it comes
// and then with it on. The second run shows that the notes were in the preview all along, so their
// absence from the first is the compile's doing.
TEST_F(ImportedCompileTest, AScriptsNotesStayOutOfItsPrintedCopiesUnlessAskedFor) {
  const ImportPreview preview =
      previewOf(FountainParser().parse(importFixture(QStringLiteral("fountain/every_note.fountain")),
                                       QStringLiteral("wet.fountain")));
  const QString screenplay = QStringLiteral("screenplay");
  const char* notes[] = {"check this", "inline note about the rain", "over two lines", "say it softer"};
  for (const ExportFormat format : {ExportFormat::pdf, ExportFormat::docx, ExportFormat::rtf}) {
    SCOPED_TRACE(static_cast<int>(format));
    const QString kept = compile(preview, screenplay, format, screenplay);
    for (const char* note : notes) EXPECT_FALSE(kept.contains(QLatin1String(note))) << note << "\n" << kept.toStdString();
    // No opening bracket pair may be left either, which would show a note cut only in part.
    EXPECT_FALSE(kept.contains(QLatin1String("[["))) << kept.toStdString();
    // The two sentences must stand with a single space between them; a gap left by something
    // removed would break the match.
    EXPECT_TRUE(kept.contains(QLatin1String("Rain. More rain."))) << kept.toStdString();
    EXPECT_TRUE(kept.contains(QLatin1String("Hello there."))) << kept.toStdString();

    // The tweak changes only printNotes, so a difference from the copy above comes from that
    // setting alone.
    const QString printed =
        compile(preview, screenplay, format, screenplay, [](CompileSettings& s) { s.printNotes = true; });
    for (const char* note : notes) EXPECT_TRUE(printed.contains(QLatin1String(note))) << note;
  }
  // The script's own formats keep them as notes.
  const QString fountain = compile(preview, screenplay, ExportFormat::fountain);
  const QString fdx = compile(preview, screenplay, ExportFormat::fdx);
  for (const char* note : notes) {
    EXPECT_TRUE(fountain.contains(QLatin1String(note))) << note << "\n" << fountain.toStdString();
    EXPECT_TRUE(fdx.contains(QLatin1String(note))) << note << "\n" << fdx.toStdString();
  }
  // The note must keep its double brackets. Without them its words would be read as action or
  // dialogue when the script is opened again.
  EXPECT_TRUE(fountain.contains(QLatin1String("[[check this]]"))) << fountain.toStdString();
}

TEST_F(ImportedCompileTest, TextBeforeTheFirstHeadingIsNoInventedScene) {
  const ImportPreview preview =
      previewOf(FountainParser().parse(importFixture(QStringLiteral("fountain/fade_in_opening.fountain")),
                                       QStringLiteral("tide.fountain")));
  // The text before the heading is one chapter and the scene the other. The indexed checks below
  // need both.
  ASSERT_EQ(preview.chapters.size(), 2u);
  // The opening is typed as a chapter and marked "asIs", and documentsOf() hands both on to the
  // compile. Typed as a scene, it could be given a scene heading that the script never had.
  EXPECT_EQ(preview.chapters[0].type, DetectedChapterType::chapter);
  EXPECT_EQ(preview.chapters[0].sectionType, QStringLiteral("asIs"));
  EXPECT_EQ(preview.chapters[1].title, QStringLiteral("EXT. MUDFLATS - DAWN"));
  const QString screenplay = QStringLiteral("screenplay");
  for (const ExportFormat format :
       {ExportFormat::pdf, ExportFormat::docx, ExportFormat::rtf, ExportFormat::fountain, ExportFormat::fdx}) {
    SCOPED_TRACE(static_cast<int>(format));
    const QString out = compile(preview, screenplay, format, screenplay);
    // Letter case is ignored because a screenplay may print headings in capitals, so SCENE 1
    // counts as an invented heading too.
    EXPECT_FALSE(out.contains(QLatin1String("Scene 1"), Qt::CaseInsensitive)) << out.toStdString();
    EXPECT_FALSE(out.contains(QLatin1String("Opening"))) << out.toStdString();
    // The opening must lose only a made-up title: its own text still has to print, as does the
    // real heading that follows.
    EXPECT_TRUE(out.contains(QLatin1String("FADE IN:"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QLatin1String("EXT. MUDFLATS - DAWN"))) << out.toStdString();
  }
}

// Lyrics and centred text are spaced as their elements are: a run of lyric
// lines together, a line's space below the run and below centred text.
TEST_F(ImportedCompileTest, LyricsAndCentredTextKeepTheirSpace) {
  const ImportPreview preview =
      previewOf(FountainParser().parse(importFixture(QStringLiteral("fountain/notes_lyrics_centered.fountain")),
                                       QStringLiteral("chapel.fountain")));
  const QString screenplay = QStringLiteral("screenplay");
  const std::vector<DrawnLine> lines = drawnLines(compiledFile(preview, screenplay, ExportFormat::pdf, screenplay));
  // A missing line is recorded as a failure and measured as 0, so the test goes on and the spacing
  // check that uses it will normally fail as well.
  const auto topOf = [&](const QString& text) {
    for (const DrawnLine& l : lines) {
      if (l.text == text) return l.top;
    }
    ADD_FAILURE() << "no drawn line " << text.toStdString();
    return 0.0;
  };
  // One line of 12 points: the second lyric follows the first with no space between. The next
  // check wants 24, a line and a blank one, because the run of lyrics ends there.
  EXPECT_NEAR(topOf(QStringLiteral("your boat")) - topOf(QStringLiteral("Row, row, row")), 12, 1);
  EXPECT_NEAR(topOf(QStringLiteral("THE END")) - topOf(QStringLiteral("your boat")), 24, 1);

  const QString docx = compile(preview, screenplay, ExportFormat::docx, screenplay);
  // The space below belongs to the last line of a run: 0 after the first lyric, 240 twentieths of
  // a point, or 12 points, after the second.
  EXPECT_TRUE(docxParagraphWith(docx, QStringLiteral("Row, row, row")).contains(QLatin1String("w:after=\"0\"")));
  EXPECT_TRUE(docxParagraphWith(docx, QStringLiteral("your boat")).contains(QLatin1String("w:after=\"240\"")));
  EXPECT_TRUE(docxParagraphWith(docx, QStringLiteral("THE END")).contains(QLatin1String("w:after=\"240\"")));

  // The RTF file the same, a printed note too; our own reader reads each line back as a paragraph.
  const QString rtf = compile(preview, screenplay, ExportFormat::rtf, screenplay,
                              [](CompileSettings& s) { s.printNotes = true; });
  struct Space {
    const char* line;
    // Whether the paragraph must carry a line's space below it. Only a lyric followed by another
    // lyric has none.
    bool spaceBelow;
  };
  for (const Space& line : {Space{"Row, row, row", false}, Space{"your boat", true}, Space{"THE END", true},
                            Space{"check this", true}}) {
    SCOPED_TRACE(line.line);
    const QString p = rtfParagraphWith(rtf, QString::fromUtf8(line.line));
    // Needed for the line without space: a paragraph that was not found would give an empty text,
    // which has no \sa240 either and would pass.
    ASSERT_FALSE(p.isEmpty());
    EXPECT_EQ(p.contains(QLatin1String("\\sa240")), line.spaceBelow) << p.toStdString();
  }
  EXPECT_TRUE(rtfParagraphWith(rtf, QStringLiteral("THE END")).contains(QLatin1String("\\qc")));
  QStringList read;
  for (const FormattedParagraph& p : RtfParser().parseFormatted(rtf).paragraphs) {
    QString text;
    // A change of formatting can split a line into several runs, so they are joined before the
    // line is compared.
    for (const FormattedRun& run : p.runs) text += run.text;
    read << text.trimmed();
  }
  for (const char* line : {"Row, row, row", "your boat", "THE END"}) {
    // The list must hold the line as a whole entry. Two lyric lines read back as one paragraph
    // would fail, though both texts were there.
    EXPECT_TRUE(read.contains(QString::fromUtf8(line))) << line << "\n" << read.join(u'|').toStdString();
  }
}

}  // namespace
}  // namespace tellwick::importing
