/*
 * Runs exports from documents and settings to a saved file, and checks the states, the requests
 * handed to the writers and the file names on the way. RecordingWriters takes the place of the
 * format writers, so the tests see the compiled blocks rather than real PDF or EPUB output. The
 * fixture wires those writers to a fixed clock and a temporary folder. A run starts when an
 * ExportRunCubit is constructed, and the tests read the shared writers only once the phase has
 * left exporting. The tests at the end call the text helpers directly, without a run.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <mutex>

#include "features/documents/domain/manuscript_order.h"
#include "features/export/bloc/export_run_cubit.h"
#include "features/export/domain/usecases/compile/compile_run.h"
#include "support/test_support.h"

namespace tellwick::exporting {
namespace {

using binder::DocumentEntity;
using tellwick::testing::waitUntil;

// Records what each writer was handed and answers with fixed output.
class RecordingWriters : public ManuscriptWriters {
 public:
  // Writer calls can come from the run's worker thread, so each recording method takes this lock
  // before it touches a list. The tests read the lists without it, which holds only because they
  // first wait for the run to end.
  std::mutex lock;
  std::vector<PdfExportRequest> pdf;
  std::vector<FountainExportRequest> fountain;
  std::vector<FdxExportRequest> fdx;
  std::vector<RtfExportRequest> rtf;
  std::vector<MarkdownExportRequest> markdown;
  // Copied into every PDF output. It must be set before the run starts, since nothing guards a
  // write from the test thread.
  std::optional<QString> fontWarning;
  // A success unless a test replaces it. The fields are the success flag, the bytes and an
  // optional error message.
  EpubExportOutput epubOutput{true, "epub", std::nullopt};

  Result<PdfExportOutput, ManuscriptWriterError> exportPdf(const PdfExportRequest& r) override {
    std::lock_guard guard(lock);
    pdf.push_back(r);
    return PdfExportOutput{"%PDF", fontWarning};
  }
  std::vector<EpubExportRequest> epub;
  Result<EpubExportOutput, ManuscriptWriterError> exportEpub(const EpubExportRequest& r) override {
    std::lock_guard guard(lock);
    epub.push_back(r);
    return epubOutput;
  }
  // Records nothing and so needs no lock; the DOCX test here looks only at what happens after the
  // writer has answered.
  Result<QByteArray, ManuscriptWriterError> exportDocx(const DocxExportRequest&) override { return QByteArray("PK"); }
  Result<QByteArray, ManuscriptWriterError> exportRtf(const RtfExportRequest& r) override {
    std::lock_guard guard(lock);
    rtf.push_back(r);
    return QByteArray("{\\rtf1}");
  }
  Result<QString, ManuscriptWriterError> exportFountain(const FountainExportRequest& r) override {
    std::lock_guard guard(lock);
    fountain.push_back(r);
    return QString("fountain");
  }
  Result<QString, ManuscriptWriterError> exportFdx(const FdxExportRequest& r) override {
    std::lock_guard guard(lock);
    fdx.push_back(r);
    return QString("<FinalDraft/>");
  }
  Result<QString, ManuscriptWriterError> exportMarkdown(const MarkdownExportRequest& r) override {
    std::lock_guard guard(lock);
    markdown.push_back(r);
    // The token stays in the returned text so that the pass after the writer has something to
    // replace. With one document of 10 words the saved file reads "**10** words".
    return QString("# " + r.title + "\n\n**<$wordcount>** words");
  }
};

// Builds document content with one paragraph node per text. The text doubles as the node id, so
// two equal texts would share an id. With annotated set, each paragraph gets one annotation span
// from 0 to 1, so two paragraphs give a count of two.
std::string runParagraphs(std::initializer_list<const char*> texts, bool annotated = false) {
  Json nodes = Json::array();
  for (const char* t : texts) {
    Json spans = Json::array();
    if (annotated) spans.push_back(Json{{"start", 0}, {"end", 1}, {"attribution", {{"type", "annotation"}, {"colorKey", "red"}}}});
    nodes.push_back(Json{{"type", "paragraph"}, {"id", t}, {"text", {{"text", t}, {"spans", spans}}}});
  }
  return Json{{"version", 1}, {"nodes", nodes}}.dump();
}

// Depth is 1 with a parent and 0 without, so this helper describes one level of nesting at most.
// The word count is 10 whatever the content holds, and the token test relies on that number.
DocumentEntity runDoc(const std::string& id, const std::string& title, std::string content, std::int64_t sortOrder,
                      std::optional<std::string> parent = std::nullopt) {
  DocumentEntity d;
  d.id = id;
  d.projectId = "p";
  d.title = title;
  d.content = std::move(content);
  d.sortOrder = sortOrder;
  d.parentId = std::move(parent);
  d.depth = d.parentId ? 1 : 0;
  d.wordCount = 10;
  return d;
}

// Googletest builds a new fixture for each test, so the recorded lists start empty. Within one
// test they grow with each run: after a PDF run and an EPUB run, each of the two lists holds one
// request.
class ExportRunTest : public testing::TempDirTest {
 protected:
  // Shared with the services of every run, so the requests can still be read after run() has
  // destroyed its cubit.
  std::shared_ptr<RecordingWriters> writers = std::make_shared<RecordingWriters>();

  ExportRunServices services() {
    ExportRunServices s;
    s.writers = writers;
    s.orderDocuments = [](const std::vector<DocumentEntity>& items) { return canonicalCompileOrder(items); };
    // The folder path is worked out now and captured by value; the saver itself is made when the
    // factory is called. The folder is not created here, which lets a test put a plain file in its
    // place.
    s.fileSaver = [folder = path("Documents")] { return std::make_unique<IOFileSaver>(folder); };
    // A fixed time keeps the output the same on whatever day the tests run.
    s.now = [] { return QDateTime(QDate(2026, 3, 5), QTime(9, 5)); };
    return s;
  }

  // Includes every document passed in, whatever its own flags say. An empty list gives an empty
  // set of ids, to which a test can add its own.
  static CompileSettings settingsFor(ExportFormat format, const std::vector<DocumentEntity>& docs) {
    CompileSettings s;
    s.format = format;
    for (const DocumentEntity& d : docs) s.includedDocumentIds.insert(QString::fromStdString(d.id));
    return s;
  }

  // Runs to its end and gives every state it passed through.
  std::vector<ExportRunState> run(const CompileSettings& settings, const std::vector<DocumentEntity>& docs,
                                  const QString& projectTitle = "My Book", const QString& projectType = "novel") {
    // Declared before the cubit and the subscription, so it outlives both; the listener below
    // writes into it by reference.
    std::vector<ExportRunState> states;
    ExportRunInput input{settings, docs, projectTitle, nullptr, projectType, std::nullopt};
    auto cubit = std::make_unique<ExportRunCubit>(std::move(input), services());
    // The constructor has already started the run, so the opening state is taken by hand. The
    // listener added next hears only the states that follow.
    states.push_back(cubit->state());
    Subscription sub = cubit->stream().listen([&](const ExportRunState& s) { states.push_back(s); });
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // After a timeout of 10 seconds the states gathered so far are still returned, and callers
    // notice from the phase of the last one.
    EXPECT_TRUE(waitUntil([&] { return cubit->state().phase != ExportPhase::exporting; }, 10000));
    return states;
  }
};

TEST_F(ExportRunTest, StatusSequenceOfAPdf) {
  // Set before the run so that the warning can be followed from the writer's output to the final
  // state.
  writers->fontWarning = "Font \"Courier Prime\" was replaced by Liberation Mono";
  const std::vector<DocumentEntity> docs{runDoc("a", "One", runParagraphs({"Hello"}), 0)};
  const auto states = run(settingsFor(ExportFormat::pdf, docs), docs);
  std::vector<std::pair<QString, double>> seen;
  for (const ExportRunState& s : states) seen.emplace_back(s.statusMessage, s.progress);
  ASSERT_EQ(seen.size(), 3u);  // the first state is read before the listener: the run starts at once
  // The space in the title "My Book" becomes an underscore in the file name.
  const QString saved = QDir(path("Documents")).filePath("My_Book.pdf");
  EXPECT_EQ(seen[1], (std::pair<QString, double>{"Saving file...", 0.7}));
  EXPECT_EQ(seen[2], (std::pair<QString, double>{"Saved to " + saved, 1.0}));
  EXPECT_EQ(states[0].statusMessage, "Generating PDF...");
  EXPECT_EQ(states[0].progress, 0.2);
  EXPECT_EQ(states.back().phase, ExportPhase::success);
  EXPECT_EQ(states.back().savedFilePath, saved);
  EXPECT_EQ(states.back().fontWarning, writers->fontWarning);
  QFile file(saved);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "%PDF");
  // Chapter documents get their numbered titles; the document boundaries go to the writer.
  ASSERT_EQ(writers->pdf.size(), 1u);
  // A document without a section type is a chapter all the same.
  EXPECT_EQ(writers->pdf[0].documentBoundaries, (std::vector<DocumentBoundary>{{2, "One"}}));
  // Guards the index on the next line, which would be undefined on an empty list.
  ASSERT_FALSE(writers->pdf[0].blocks.empty());
  // The heading block carries the computed number, "Chapter 1: One", while the boundary checked
  // above keeps the bare title "One".
  EXPECT_EQ(writers->pdf[0].blocks[0].text, QStringLiteral("Chapter 1: One"));
}

// These defaults can be seen from outside when a run ends before its first step: NothingIncluded
// finds the same status message next to an error.
TEST_F(ExportRunTest, InitialStateBeforeTheRun) {
  EXPECT_EQ(ExportRunState{}.statusMessage, "Preparing export...");
  EXPECT_EQ(ExportRunState{}.progress, 0.0);
  EXPECT_EQ(ExportRunState{}.phase, ExportPhase::exporting);
}

TEST_F(ExportRunTest, NothingIncluded) {
  const std::vector<DocumentEntity> docs{runDoc("a", "One", runParagraphs({"Hello"}), 0)};
  // The set of ids ends up with one entry that matches no document. The error therefore depends on
  // the documents found, not on whether the set is empty.
  CompileSettings settings = settingsFor(ExportFormat::pdf, {});
  settings.includedDocumentIds.insert("missing");
  ExportRunCubit cubit({settings, docs, "My Book", nullptr, "novel", std::nullopt}, services());
  // Checked without waiting: the constructor itself must already have set the error.
  EXPECT_EQ(cubit.state().phase, ExportPhase::error);
  EXPECT_EQ(cubit.state().errorMessage, "No documents selected for export");
  EXPECT_EQ(cubit.state().statusMessage, "Preparing export...");
  // Holds when the folder is absent and also when it exists but is empty; what it rules out is a
  // file left in it.
  EXPECT_FALSE(QDir(path("Documents")).exists() && !QDir(path("Documents")).isEmpty());
}

TEST_F(ExportRunTest, DocumentsCompileInBinderOrderFromTheIdsIncluded) {
  // The two folders sort as 0 and 1, and the children of each count from 0 again. Sort order alone
  // therefore cannot place a child; its parent has to be taken into account.
  DocumentEntity folderA = runDoc("fa", "Part A", "", 0);
  folderA.isFolder = true;
  folderA.metadata = Json{{"sectionType", "part"}};
  DocumentEntity folderB = runDoc("fb", "Part B", "", 1);
  folderB.isFolder = true;
  folderB.metadata = Json{{"sectionType", "part"}};
  // Listed as the database lists them: by sort order, so the folders' children interleave.
  std::vector<DocumentEntity> docs{folderA,
                                   runDoc("a0", "A0", runParagraphs({"a0"}), 0, "fa"),
                                   runDoc("b0", "B0", runParagraphs({"b0"}), 0, "fb"),
                                   folderB,
                                   runDoc("a1", "A1", runParagraphs({"a1"}), 1, "fa"),
                                   runDoc("b1", "B1", runParagraphs({"b1"}), 1, "fb")};
  for (DocumentEntity& d : docs) d.includeInCompile = d.id != "b1";  // the stored flags play no part
  // Takes in all six ids, b1 among them, although b1 has just had its stored flag set to false.
  CompileSettings settings = settingsFor(ExportFormat::pdf, docs);
  const auto states = run(settings, docs);
  ASSERT_EQ(states.back().phase, ExportPhase::success);
  ASSERT_EQ(writers->pdf.size(), 1u);
  QStringList paragraphs;
  // Headings for the parts and chapters are passed over, so the comparison rests on body text
  // alone.
  for (const ExportBlock& b : writers->pdf[0].blocks) {
    if (b.type == ExportBlockType::paragraph) paragraphs << b.text;
  }
  // The input lists the children as a0, b0, a1, b1. Grouped under their folders they come out as
  // a0, a1 for Part A and then b0, b1 for Part B.
  EXPECT_EQ(paragraphs, (QStringList{"a0", "a1", "b0", "b1"}));
}

// "Print Only" and "Ebook Only" items go into their kind of output only; an
// item marked "None" that the settings include by hand still goes in.
TEST_F(ExportRunTest, FormatInclusionChoosesTheOutputsAnItemGoesInto) {
  std::vector<DocumentEntity> docs{runDoc("a", "All", runParagraphs({"all"}), 0),
                                   runDoc("p", "Print", runParagraphs({"print"}), 1),
                                   runDoc("e", "Ebook", runParagraphs({"ebook"}), 2),
                                   runDoc("n", "None", runParagraphs({"none"}), 3)};
  // The first document gets no metadata, so it shows what happens when no inclusion is stated: it
  // appears in both outputs below.
  docs[1].metadata = Json{{"formatInclusion", "printOnly"}};
  docs[2].metadata = Json{{"formatInclusion", "ebookOnly"}};
  docs[3].metadata = Json{{"formatInclusion", "none"}};
  const auto paragraphsOf = [](const std::vector<ExportBlock>& blocks) {
    QStringList out;
    for (const ExportBlock& b : blocks) {
      if (b.type == ExportBlockType::paragraph) out << b.text;
    }
    return out;
  };
  // Both runs include all four documents, so any difference between the two outputs comes from the
  // format.
  ASSERT_EQ(run(settingsFor(ExportFormat::pdf, docs), docs).back().phase, ExportPhase::success);
  ASSERT_EQ(run(settingsFor(ExportFormat::epub, docs), docs).back().phase, ExportPhase::success);
  ASSERT_EQ(writers->pdf.size(), 1u);
  ASSERT_EQ(writers->epub.size(), 1u);
  // The PDF drops "ebook" and the EPUB drops "print". The item marked "none" is in both because
  // its id is in the settings.
  EXPECT_EQ(paragraphsOf(writers->pdf[0].blocks), (QStringList{"all", "print", "none"}));
  EXPECT_EQ(paragraphsOf(writers->epub[0].blocks), (QStringList{"all", "ebook", "none"}));
  // Asks the rule directly instead of running each export. These four formats side with print:
  // they refuse ebook-only items and take print-only ones.
  for (const ExportFormat format : {ExportFormat::docx, ExportFormat::rtf, ExportFormat::markdown, ExportFormat::fdx}) {
    EXPECT_FALSE(compiledInto(binder::FormatInclusion::ebookOnly, format));
    EXPECT_TRUE(compiledInto(binder::FormatInclusion::printOnly, format));
  }
}

TEST_F(ExportRunTest, ScriptFormatsNeverCarryAnnotations) {
  // Two annotated paragraphs with one span each, so a writer that receives the annotations sees
  // exactly two.
  const std::vector<DocumentEntity> docs{runDoc("a", "One", runParagraphs({"INT. HOUSE - DAY", "Text"}, true), 0)};
  for (ExportFormat format : {ExportFormat::fountain, ExportFormat::fdx, ExportFormat::pdf}) {
    CompileSettings settings = settingsFor(format, docs);
    // The settings ask for annotations to be kept, so the zero counts for the two script formats
    // come from the format and not from this switch.
    settings.stripAnnotations = false;
    ASSERT_EQ(run(settings, docs).back().phase, ExportPhase::success);
  }
  const auto annotations = [](const std::vector<ExportBlock>& blocks) {
    int n = 0;
    for (const ExportBlock& b : blocks) {
      // The comparison adds 1 for an annotation span and 0 for any other style.
      for (const InlineSpan& s : b.spans) n += s.style == InlineStyle::annotation;
    }
    return n;
  };
  ASSERT_EQ(writers->fountain.size(), 1u);
  ASSERT_EQ(writers->fdx.size(), 1u);
  EXPECT_EQ(annotations(writers->fountain[0].blocks), 0);
  EXPECT_EQ(annotations(writers->fdx[0].blocks), 0);
  // The script opens with a title page block even though these settings give no title page; its
  // title is then the project's.
  EXPECT_EQ(writers->fdx[0].blocks.front().type, ExportBlockType::titlePage);
  EXPECT_EQ(writers->fdx[0].blocks.front().metadata, (Json{{"title", "My Book"}}));
  EXPECT_EQ(annotations(writers->pdf[0].blocks), 2);  // kept unless the settings strip them
}

// The studio's first title page holds only the title and the credit line; the
// author the writer types on the Preview step must still reach the script's.
TEST_F(ExportRunTest, FinalDraftTitlePageCreditsTheAuthorTheWriterGave) {
  const std::vector<DocumentEntity> docs{runDoc("a", "One", runParagraphs({"INT. HOUSE - DAY"}), 0)};
  TitlePageData first;
  first.title = QStringLiteral("Night Watch");
  first.creditLine = QStringLiteral("Written by");
  // A copy of the first page that differs only in its authors, so one title check serves all the
  // cases.
  TitlePageData named = first;
  named.authors = QStringLiteral("Mara Quill");
  // Each case pairs a title page and an author setting with the author the writer should be
  // handed. An empty expected value means no author at all, which is also what a name made only of
  // spaces must come to.
  struct Case {
    const char* name;
    TitlePageData page;
    std::optional<QString> authorName;
    std::optional<QString> expected;
  };
  const Case cases[] = {
      {"the Preview step's author", first, QStringLiteral("Ada Writer"), QStringLiteral("Ada Writer")},
      {"the title page's own author wins", named, QStringLiteral("Ada Writer"), QStringLiteral("Mara Quill")},
      {"no author anywhere", first, std::nullopt, std::nullopt},
      {"a blank author", first, QStringLiteral("  "), std::nullopt},
  };
  for (const Case& c : cases) {
    // Adds the case's name to any failure inside the loop, where the line number alone would not
    // tell the cases apart.
    SCOPED_TRACE(c.name);
    CompileSettings settings = settingsFor(ExportFormat::fdx, docs);
    settings.titlePageData = c.page;
    settings.authorName = c.authorName;
    // The writers are shared by all four runs. Without clearing, the size check would fail on the
    // second case and index 0 would still be the first case's request.
    writers->fdx.clear();
    ASSERT_EQ(run(settings, docs, "Night Watch", "screenplay").back().phase, ExportPhase::success);
    ASSERT_EQ(writers->fdx.size(), 1u);
    // Must hold before the two lines below look inside the optional.
    ASSERT_TRUE(writers->fdx[0].titlePageData);
    EXPECT_EQ(writers->fdx[0].titlePageData->authors, c.expected);
    EXPECT_EQ(writers->fdx[0].titlePageData->title, first.title);
  }
}

TEST_F(ExportRunTest, PdfPageSizeReachesTheWriter) {
  const std::vector<DocumentEntity> docs{runDoc("a", "One", runParagraphs({"Hello"}), 0)};
  CompileSettings settings = settingsFor(ExportFormat::pdf, docs);
  // Choosing A4 puts a page of 8.27 by 11.69 inches on the screenplay preset; the left margin of
  // 1.5 is checked beside it.
  settings.pageSize = PdfPageSize::a4;
  settings.layoutPresetId = "screenplay";
  ASSERT_EQ(run(settings, docs).back().phase, ExportPhase::success);
  // Letter does not override the preset. Over an A4 preset the width stays 8.27 rather than
  // becoming 8.5.
  settings.pageSize = PdfPageSize::letter;
  settings.layoutPresetId = "prose_manuscript_a4";
  ASSERT_EQ(run(settings, docs).back().phase, ExportPhase::success);
  ASSERT_EQ(writers->pdf.size(), 2u);
  EXPECT_EQ(writers->pdf[0].preset.pageWidth, 8.27);
  EXPECT_EQ(writers->pdf[0].preset.pageHeight, 11.69);
  EXPECT_EQ(writers->pdf[0].preset.marginLeft, 1.5);
  EXPECT_EQ(writers->pdf[1].preset.pageWidth, 8.27);  // letter keeps the preset's own page
  // From here the preset is asked for directly, with no run. The settings still name the A4 prose
  // preset, so the height of 14 and the width of 5.83 can only come from the page size.
  settings.pageSize = PdfPageSize::legal;
  EXPECT_EQ(pdfPresetFor(settings).pageHeight, 14);
  settings.pageSize = PdfPageSize::a5;
  EXPECT_EQ(pdfPresetFor(settings).pageWidth, 5.83);
}

TEST_F(ExportRunTest, FileNamesOfSuccessiveExports) {
  const std::vector<DocumentEntity> docs{runDoc("a", "One", runParagraphs({"Hello"}), 0)};
  // Three exports into the same folder, in this order. The Markdown file does not clash with the
  // RTF ones because the extensions differ; the second RTF finds "My_Book.rtf" taken and gets "
  // (1)" before its extension.
  const auto md = run(settingsFor(ExportFormat::markdown, docs), docs);
  const auto rtf1 = run(settingsFor(ExportFormat::rtf, docs), docs);
  const auto rtf2 = run(settingsFor(ExportFormat::rtf, docs), docs);
  EXPECT_EQ(QFileInfo(*md.back().savedFilePath).fileName(), "My_Book.md");
  EXPECT_EQ(QFileInfo(*rtf1.back().savedFilePath).fileName(), "My_Book.rtf");
  EXPECT_EQ(QFileInfo(*rtf2.back().savedFilePath).fileName(), "My_Book (1).rtf");
  // The Markdown text goes through the tokens after the writer.
  QFile file(*md.back().savedFilePath);
  // Stops the test if the file is missing, since reading an unopened file would only give an empty
  // text to compare.
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "# My Book\n\n**10** words");
  // An extension that is already there is matched without regard to case and the name is kept as
  // it is. The same name exported as RTF gains ".rtf" after the old ending.
  EXPECT_EQ(exportFileNameFor("Draft.TXT", ExportFormat::plainText), "Draft.TXT");
  EXPECT_EQ(exportFileNameFor("Draft.TXT", ExportFormat::rtf), "Draft.TXT.rtf");
  EXPECT_EQ(exportFileNameFor("Draft", ExportFormat::fountain), "Draft.fountain");
  // The Markdown flavor chooses the extension: Quarto gives "qmd", and without a flavor it is
  // "md".
  EXPECT_EQ(exportFileNameFor("Draft", ExportFormat::markdown, MarkdownFlavor::quarto), "Draft.qmd");
  EXPECT_EQ(exportFileNameFor("Draft", ExportFormat::markdown), "Draft.md");
}

TEST_F(ExportRunTest, UnreadableDocumentsAndRetry) {
  // A number where text belongs reads as that value's default.
  const std::string wrongKind = R"({"nodes":[{"type":"paragraph","text":{"text":42,"spans":[]}},
                                             {"type":"paragraph","text":"fine"}]})";
  // The first paragraph has a number as its text and the second has a plain string where an object
  // could stand. Neither makes the document unreadable, so the run succeeds.
  std::vector<DocumentEntity> docs{runDoc("a", "One", wrongKind, 0)};
  ASSERT_EQ(run(settingsFor(ExportFormat::pdf, docs), docs).back().phase, ExportPhase::success);

  // Well-formed JSON, but 300 arrays deep, which the reading turns down.
  const std::string tooDeep = std::string(300, '[') + std::string(300, ']');
  // The first document can still be read. One unreadable document is enough to fail the whole run,
  // and the message gives its title, not its id.
  docs.push_back(runDoc("b", "The Deep", tooDeep, 1));
  // Built here and not through run(), because the retry needs the same cubit after its failure.
  ExportRunCubit cubit({settingsFor(ExportFormat::pdf, docs), docs, "My Book", nullptr, "novel", std::nullopt},
                       services());
  ASSERT_TRUE(waitUntil([&] { return cubit.state().phase != ExportPhase::exporting; }, 10000));
  EXPECT_EQ(cubit.state().phase, ExportPhase::error);
  EXPECT_EQ(cubit.state().statusMessage, "Export failed");
  EXPECT_EQ(cubit.state().errorMessage, "Could not read The Deep for export");
  // The retry may fail again before it returns: read what it went through.
  std::vector<ExportPhase> phases;
  Subscription sub = cubit.stream().listen([&](const ExportRunState& s) { phases.push_back(s.phase); });
  // Nothing has changed in the input, so the second attempt has to fail the same way. The listener
  // shows that it really went back to exporting first and did not just keep the old error.
  cubit.retry();
  ASSERT_TRUE(waitUntil([&] { return cubit.state().phase != ExportPhase::exporting; }, 10000));
  ASSERT_FALSE(phases.empty());
  EXPECT_EQ(phases.front(), ExportPhase::exporting);
  EXPECT_EQ(cubit.state().errorMessage, "Could not read The Deep for export");
}

TEST_F(ExportRunTest, FailuresAfterTheWriter) {
  const std::vector<DocumentEntity> docs{runDoc("a", "One", runParagraphs({"Hello"}), 0)};
  // A writer that fails without a message gets the general text; one that gives a message, as in
  // the next case, has it passed on unchanged.
  writers->epubOutput = {false, {}, std::nullopt};
  EXPECT_EQ(run(settingsFor(ExportFormat::epub, docs), docs).back().errorMessage, "EPUB export failed");
  writers->epubOutput = {false, {}, QString("bad cover")};
  EXPECT_EQ(run(settingsFor(ExportFormat::epub, docs), docs).back().errorMessage, "bad cover");
  // A documents folder that cannot be made.
  QFile blocker(path("Documents"));
  // A plain file now sits where the folder should be, so the folder cannot be created. This works
  // only because both EPUB runs failed before saving; had one succeeded, "Documents" would already
  // be a folder and could not be opened as a file.
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const auto failed = run(settingsFor(ExportFormat::docx, docs), docs);
  EXPECT_EQ(failed.back().phase, ExportPhase::error);
  EXPECT_EQ(failed.back().statusMessage, "Export failed");
  // Only the start is compared, as the rest of the message depends on the cause of the failure.
  EXPECT_TRUE(failed.back().errorMessage->startsWith("Failed to save file: "));
}

TEST_F(ExportRunTest, TabletopModulesGetOneHeadingPerDocument) {
  DocumentEntity folder = runDoc("f", "Dungeon", "", 0);
  folder.isFolder = true;
  folder.metadata = Json{{"sectionType", "part"}};
  // The opening header repeats the document's title in lower case, which is what makes it a
  // duplicate to drop.
  Json nodes = Json::array({Json{{"type", "header1"}, {"text", "chapter one"}}, Json{{"type", "paragraph"}, {"text", "Go."}}});
  const std::vector<DocumentEntity> docs{folder, runDoc("c", "Chapter One", Json{{"nodes", nodes}}.dump(), 0, "f")};
  ASSERT_EQ(run(settingsFor(ExportFormat::epub, docs), docs, "Quest", "ttrpg_module").back().phase,
            ExportPhase::success);
  ASSERT_EQ(writers->epub.size(), 1u);
  QStringList shape;
  for (const ExportBlock& b : writers->epub[0].blocks) shape << exportBlockTypeName(b.type) + ":" + b.text;
  // The folder gives heading1 and the document's title gives heading2. "Chapter One" appears once,
  // spelled as in the title and without a number such as "Chapter 1:".
  EXPECT_EQ(shape, (QStringList{"heading1:Dungeon", "sceneBreak:", "heading2:Chapter One", "paragraph:Go."}));
  EXPECT_TRUE(writers->epub[0].documentBoundaries.empty());
  EXPECT_EQ(writers->epub[0].language, "en");
}

TEST_F(ExportRunTest, DesignThemeImagesAreLookedUpAndRead) {
  QFile ornament(path("ornament.png"));
  ASSERT_TRUE(ornament.open(QIODevice::WriteOnly));
  ornament.write("png-bytes");
  ornament.close();
  workspace::DesignTheme theme;
  // Two images with different fates: "orn" leads to a file on disk, while the lookup of "broken"
  // fails.
  theme.customOrnamentAssetId = "orn";
  theme.chapterImageAssetId = "broken";
  const std::vector<DocumentEntity> docs{runDoc("a", "One", runParagraphs({"Hello"}), 0)};
  ExportRunServices s = services();
  // The return type is spelled out because the two branches return different types, and both must
  // convert to the one Result.
  s.assetFile = [this](const QString& id) -> Result<std::optional<QString>, QString> {
    if (id == "orn") return std::optional<QString>(path("ornament.png"));
    return fail(QString("no such asset"));
  };
  ExportRunCubit cubit({settingsFor(ExportFormat::pdf, docs), docs, "My Book", nullptr, "novel", theme}, s);
  ASSERT_TRUE(waitUntil([&] { return cubit.state().phase != ExportPhase::exporting; }, 10000));
  EXPECT_EQ(cubit.state().phase, ExportPhase::success);
  ASSERT_EQ(writers->pdf.size(), 1u);
  EXPECT_EQ(writers->pdf[0].ornamentImageBytes, QByteArray("png-bytes"));
  // A failed lookup leaves this image empty and does not fail the run; the ornament is still read.
  EXPECT_FALSE(writers->pdf[0].chapterImageBytes);
  ASSERT_TRUE(writers->pdf[0].designTheme);
  EXPECT_EQ(writers->pdf[0].designTheme->customOrnamentAssetId, "orn");
}

// Laid-out pages of the exported documents, from a fake store.
class StoredRunLayouts final : public PreviewLayoutSource {
 public:
  // This getter and the next answer with empty lists, so whatever the test finds in the laid-out
  // book comes from the two below them.
  Result<std::vector<PreviewLayoutPage>, QString> getPagesForDocument(const QString&) const override {
    return std::vector<PreviewLayoutPage>{};
  }
  Result<std::vector<Json>, QString> getElementStylesForPage(const QString&) const override {
    return std::vector<Json>{};
  }
  // Three outcomes by document id: "broken" fails to load, "a" has one page with a background
  // image, and any other id has no pages, which is not an error.
  Result<std::vector<page_layout::LayoutPage>, QString> getLayoutPages(const QString& documentId) const override {
    if (documentId == "broken") return fail(QString("database is locked"));
    if (documentId != "a") return std::vector<page_layout::LayoutPage>{};
    page_layout::LayoutPage page;
    page.id = "pg";
    page.documentId = "a";
    page.backgroundImageAssetId = "paper";
    return std::vector<page_layout::LayoutPage>{page};
  }
  // Ignores the page id and gives the same single frame each time. With one page in "a", the book
  // holds one list of one element.
  Result<std::vector<page_layout::LayoutElement>, QString> getLayoutElements(const QString&) const override {
    page_layout::LayoutElement frame;
    frame.id = "f";
    frame.type = page_layout::LayoutElementType::flowContent;
    return std::vector<page_layout::LayoutElement>{frame};
  }
};

TEST_F(ExportRunTest, APdfRunReadsTheLaidOutPagesAndTheirImagesBeforeTheWorker) {
  QFile paper(path("paper.png"));
  ASSERT_TRUE(paper.open(QIODevice::WriteOnly));
  paper.write("paper-bytes");
  paper.close();
  const std::vector<DocumentEntity> docs{runDoc("a", "One", runParagraphs({"Hello"}), 0),
                                         runDoc("broken", "Two", runParagraphs({"There"}), 1),
                                         runDoc("c", "Three", runParagraphs({"Again"}), 2)};
  ExportRunServices s = services();
  s.layouts = std::make_shared<StoredRunLayouts>();
  // For an unknown id the lookup succeeds with no file, unlike the failing lookup in the theme
  // test.
  s.assetFile = [this](const QString& id) -> Result<std::optional<QString>, QString> {
    if (id == "paper") return std::optional<QString>(path("paper.png"));
    return std::optional<QString>();
  };
  ExportRunCubit cubit({settingsFor(ExportFormat::pdf, docs), docs, "My Book", nullptr, "novel", workspace::DesignTheme{}}, s);
  ASSERT_TRUE(waitUntil([&] { return cubit.state().phase != ExportPhase::exporting; }, 10000));
  EXPECT_EQ(cubit.state().phase, ExportPhase::success);
  ASSERT_EQ(writers->pdf.size(), 1u);
  // A document whose layout fails to load is left out; the run goes on.
  const auto& book = writers->pdf[0].laidOutBook;
  ASSERT_TRUE(book);
  // Of three documents only "a" remains: "broken" could not be loaded and "c" has no pages.
  ASSERT_EQ(book->documents.size(), 1u);
  EXPECT_EQ(book->documents[0].documentId, "a");
  ASSERT_EQ(book->documents[0].elements.size(), 1u);
  // The outer index is the page and the inner list holds that page's elements.
  EXPECT_EQ(book->documents[0].elements[0].front().id, "f");
  // Images are keyed by asset id and carry the file's bytes, so the writer has no need to look up
  // the asset itself.
  EXPECT_EQ(book->images.value("paper"), QByteArray("paper-bytes"));

  // Other formats keep the flowed text.
  ExportRunCubit docx({settingsFor(ExportFormat::epub, docs), docs, "My Book", nullptr, "novel", workspace::DesignTheme{}}, s);
  ASSERT_TRUE(waitUntil([&] { return docx.state().phase != ExportPhase::exporting; }, 10000));
  ASSERT_EQ(writers->epub.size(), 1u);
}

TEST_F(ExportRunTest, AResultAfterCloseChangesNothing) {
  const std::vector<DocumentEntity> docs{runDoc("a", "One", runParagraphs({"Hello"}), 0)};
  ExportRunCubit cubit({settingsFor(ExportFormat::pdf, docs), docs, "My Book", nullptr, "novel", std::nullopt},
                       services());
  // A copy, because it is compared with the live state twice: once the worker has finished, and
  // again after another 100 ms of waiting.
  const ExportRunState before = cubit.state();
  cubit.close();
  // The worker still finishes and its result still arrives, to a closed holder.
  EXPECT_TRUE(waitUntil([&] { return cubit.running().isFinished(); }, 10000));
  // A changed phase or progress here would mean that the closed cubit had still taken in the
  // worker's result.
  EXPECT_EQ(cubit.state(), before);
  (void)waitUntil([] { return false; }, 100);  // late queued progress lands too
  EXPECT_EQ(cubit.state(), before);
}

TEST(StripMarkdown, MarksThatFlankWords) {
  // Hash marks go only when they open a line and a space follows, so "# 5" and "#tag" inside a
  // line stay. A link keeps its text and loses its address.
  EXPECT_EQ(stripMarkdown("## Title\nIssue # 5 and #tag\n**bold** *it* __u__ _e_ [link](http://x)"),
            "Title\nIssue # 5 and #tag\nbold it u e link");
  // Underscores inside a word and asterisks with spaces on both sides are ordinary characters and
  // stay.
  EXPECT_EQ(stripMarkdown("snake_case_name and 5 * 3 * 2"), "snake_case_name and 5 * 3 * 2");
  // An opening mark and its closing mark must be on the same line; across a line break both are
  // left alone.
  EXPECT_EQ(stripMarkdown("*a\nb*"), "*a\nb*");
}

// Case is ignored, and either title may be the beginning of the other as long as it ends at a
// whole word. "Cave" matches "Cave of Wonders", but "Up" does not match "Upper", and "Cave" does
// not match "The Cave" because it is not at the start.
TEST(TitlesMatchForDedup, Cases) {
  EXPECT_TRUE(titlesMatchForDedup("Chapter One", "chapter one"));
  EXPECT_TRUE(titlesMatchForDedup("Chapter One", "Chapter"));
  EXPECT_TRUE(titlesMatchForDedup("Cave", "Cave of Wonders"));
  EXPECT_FALSE(titlesMatchForDedup("Up", "Upper"));
  EXPECT_FALSE(titlesMatchForDedup("Cave", "The Cave"));
}

}  // namespace
}  // namespace tellwick::exporting
