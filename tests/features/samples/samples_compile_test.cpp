// The prose samples compiled headless through the project's own writers to
// every prose format, each file read back by a program that is not ours.
// With TELLWICK_SAMPLES_OUT naming a folder the compiled files stay there.

#include <gmock/gmock.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "core/database/operations/project_operations.h"
#include "core/export/file_saver.h"
#include "core/sync/sync_database.h"
#include "core/sync/sync_schema.h"
#include "features/documents/domain/manuscript_order.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/export/bloc/compile_studio_loading.h"
#include "features/export/domain/usecases/compile/compile_run.h"
#include "features/export/domain/usecases/export_manuscript_writers.h"
#include "features/export/data/preview/preview_compile_service.h"
#include "features/import/data/parsers/fountain_parser.h"
#include "features/page_layout/data/repositories/layout_repository.h"
#include "features/samples/data/system_samples.h"
#include "features/samples/data/writing_samples.h"
#include "features/samples/data/ymra_test_project.h"
#include "features/workspace/data/repositories/design_theme_repository.h"
#include "platform/fonts/font_registry.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "support/outside_programs.h"
#include "support/test_support.h"

namespace tellwick::samples {
namespace {

using exporting::ExportFormat;
using tellwick::testing::runOutsideProgram;

QString normalized(const QString& text) {
  static const QRegularExpression space(QStringLiteral("\\s+"));
  QString out = text;
  // The PDF's typography: curly quotes, ligatures and dashes read back as such.
  out.replace(QChar(0x2019), u'\'').replace(QChar(0x2018), u'\'').replace(QChar(0x201C), u'"');
  out.replace(QChar(0x201D), u'"').replace(QChar(0xFB01), QStringLiteral("fi")).replace(QChar(0xFB02), QStringLiteral("fl"));
  return out.replace(space, QStringLiteral(" ")).trimmed();
}

class SamplesCompileTest : public tellwick::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    static fonts::FontRegistry registry(fonts::defaultFontsDir());
    handle_ = sync::plaintextDatabaseFactory(sync::powerSyncSchema(), path("library.db"));
    ASSERT_TRUE(handle_->initialize());
    db_ = database::AppDatabase::powersync(handle_->connection(), handle_.get());
    ASSERT_TRUE(db_->ensureOpen());
  }
  void TearDown() override {
    db_.reset();
    handle_.reset();
    TempDirTest::TearDown();
  }

  // Seeds the sample of `type` (a writing type, "qob_full" or a game system)
  // and compiles it to the formats given; an empty `checked` takes the first
  // chapter in the compile with three paragraphs or more.
  void compileAndCheck(const QString& type, const QString& title, const std::string& checked,
                       const std::vector<std::pair<exporting::ExportFormat, const char*>>& formats);

  std::unique_ptr<sync::SyncDatabase> handle_;
  std::unique_ptr<database::AppDatabase> db_;
  std::shared_ptr<InMemoryPreferenceStore> preferences_ = std::make_shared<InMemoryPreferenceStore>();
};

TEST_F(SamplesCompileTest, EverySampleCompilesToTheFormatsItsTypeOffers) {
  const std::vector<std::pair<ExportFormat, const char*>> prose = {
      {ExportFormat::pdf, "pdf"},  {ExportFormat::epub, "epub"},    {ExportFormat::docx, "docx"},
      {ExportFormat::rtf, "rtf"},  {ExportFormat::markdown, "md"}, {ExportFormat::plainText, "txt"}};
  struct Sample {
    const char* type;
    const char* title;
    const char* checked;  // the document whose paragraphs every format gives back in order
    std::vector<std::pair<ExportFormat, const char*>> formats;
  };
  const Sample samples[] = {
      {"novel", "The Last Lighthouse", "Chapter 1: Coming Home", prose},
      {"short_story", "The Weight of Small Things", "The Weight of Small Things", prose},
      {"poetry", "Tides of Being", "Low Tide", prose},
      {"research", "The Digital Commons", "4. Findings", prose},
      {"screenplay", "Signal Lost", "Scene 1",
       {{ExportFormat::pdf, "pdf"}, {ExportFormat::fdx, "fdx"}, {ExportFormat::fountain, "fountain"},
        {ExportFormat::docx, "docx"}}},
      {"blog", "Building in Public", "Week 2: First Users",
       {{ExportFormat::markdown, "md"}, {ExportFormat::epub, "epub"}, {ExportFormat::pdf, "pdf"}}},
  };
  for (const Sample& sample : samples) {
    SCOPED_TRACE(sample.type);
    compileAndCheck(QString::fromLatin1(sample.type), QString::fromLatin1(sample.title), sample.checked,
                    sample.formats);
  }
}

TEST_F(SamplesCompileTest, EveryTabletopSampleCompilesToAllEightFormats) {
  const std::vector<std::pair<ExportFormat, const char*>> all = {
      {ExportFormat::pdf, "pdf"},       {ExportFormat::epub, "epub"},         {ExportFormat::docx, "docx"},
      {ExportFormat::rtf, "rtf"},       {ExportFormat::fdx, "fdx"},           {ExportFormat::fountain, "fountain"},
      {ExportFormat::markdown, "md"},   {ExportFormat::plainText, "txt"}};
  QStringList keys{QStringLiteral("qob_full")};
  keys << availableSeedSystemKeys();
  for (const QString& key : keys) {
    SCOPED_TRACE(key.toStdString());
    const QString title = key == u"qob_full" ? QStringLiteral("The Shattered Crown") : seedSystemDisplayName(key);
    compileAndCheck(key, title, {}, all);
  }
}

void SamplesCompileTest::compileAndCheck(const QString& type, const QString& title, const std::string& checked,
                                         const std::vector<std::pair<ExportFormat, const char*>>& formats) {
  const bool tabletop = !availableWritingSeedKeys().contains(type);
  auto seeded = type == u"qob_full" ? createYmraTestProject(*db_, preferences_, QStringLiteral("u1"))
                : tabletop          ? createSystemTestProject(*db_, preferences_, type, QStringLiteral("u1"))
                                    : createWritingSeedProject(*db_, preferences_, QStringLiteral("u1"), type);
  ASSERT_TRUE(seeded.ok()) << seeded.error().message.toStdString();
  const std::string projectId = seeded.value().projectId;
  auto rows = database::DocumentOperations(*db_).getDocumentsByProject(projectId);
  ASSERT_TRUE(rows.ok());
  std::vector<binder::DocumentEntity> documents;
  for (const auto& row : rows.value()) documents.push_back(binder::DocumentEntity::fromEntry(row));
  const auto order = [](const std::vector<binder::DocumentEntity>& items) { return canonicalCompileOrder(items); };
  auto project = database::ProjectOperations(*db_).getProjectById(projectId);
  ASSERT_TRUE(project.ok() && project.value());
  // The kind the studio reads (a collection of poems is known by its format).
  const auto studio = exporting::loadCompileStudioData({db_.get()}, QString::fromStdString(projectId));
  ASSERT_TRUE(studio.ok());
  const QString projectType = studio->projectType;
  const exporting::CompileSettings first = exporting::initialCompileSettings(title, projectType, documents);

  // The checked document's paragraphs, which every format gives back in order.
  auto doc = documents.end();
  if (!checked.empty()) {
    doc = std::find_if(documents.begin(), documents.end(),
                       [&checked](const binder::DocumentEntity& d) { return d.title == checked; });
  } else {
    for (const binder::DocumentEntity& d : exporting::orderIncludedDocuments(documents, first.includedDocumentIds, order)) {
      if (d.isFolder || d.documentType != binder::DocumentType::chapter) continue;
      if (editor::DocumentSerializer::extractPlainText(d.content).split(u'\n', Qt::SkipEmptyParts).size() < 3) continue;
      doc = std::find_if(documents.begin(), documents.end(),
                         [&d](const binder::DocumentEntity& e) { return e.id == d.id; });
      break;
    }
  }
  ASSERT_NE(doc, documents.end());
  const std::string checkedTitle = doc->title;
  QStringList paragraphs =
      editor::DocumentSerializer::extractPlainText(doc->content).split(u'\n', Qt::SkipEmptyParts);
  ASSERT_GE(paragraphs.size(), 3);
  if (tabletop) {
    // A tabletop block's kind ("[Read Aloud] ") is the editor's label, not printed text.
    static const QRegularExpression label(QStringLiteral("^\\[[^\\]]+\\]\\s*"));
    for (QString& p : paragraphs) p.remove(label);
    paragraphs.removeAll(QString());
  }
  // Compared without spaces, dashes or case: a chapter may open with letter-spaced small
  // capitals, and the typesetter sets a scene break's hyphens as a dash.
  const auto compact = [tabletop](const QString& text) {
    QString out = normalized(text).remove(u' ').remove(u'-').remove(QChar(0x2013)).remove(QChar(0x2014)).toLower();
    // A tabletop block's field names are bold in its text and in the Markdown only.
    if (tabletop) out.remove(u'*');
    return out;
  };
  const auto inOrderOf = [&compact](const QStringList& expected, const QString& text) -> QString {
    const QString all = compact(text);
    qsizetype at = 0;
    for (const QString& p : expected) {
      const QString words = compact(normalized(p).section(u' ', 0, 5));
      const qsizetype found = all.indexOf(words, at);
      if (found < 0) return "not found after " + QString::number(at) + ": " + words;
      at = found + words.size();
    }
    return {};
  };
  const auto inOrder = [&paragraphs, &inOrderOf](const QString& text) { return inOrderOf(paragraphs, text); };

  const QString out = path("out-" + type);
  QDir().mkpath(out);
  QStringList officeFiles;
  for (const auto& [format, name] : formats) {
    SCOPED_TRACE(name);
    exporting::CompileSettings settings = first;
    settings.format = format;
    exporting::CompileJob job;
    job.settings = settings;
    job.documents = exporting::orderIncludedDocuments(documents, settings.includedDocumentIds, order);
    job.projectTitle = title;
    job.projectType = projectType;
    job.designTheme = workspace::DesignThemeRepository(*preferences_).getActiveTheme(projectId);
    // The sample's demo pages, read the way the export reads them.
    job.laidOutBook = exporting::readLaidOutBook(exporting::StoredPreviewLayout(std::make_shared<const page_layout::LayoutRepository>(*db_)), job.documents);
    if (type == u"novel" && format == ExportFormat::pdf) {
      ASSERT_TRUE(job.laidOutBook);
    }
    job.tokens = exporting::buildTokenContext(settings, title, job.documents, QDateTime::currentDateTime());
    exporting::TextManuscriptWriters writers(
        [](const std::string& content) { return editor::DocumentSerializer::toMarkdown(content, true); });
    exporting::IOFileSaver saver(out + u'/' + QString::fromLatin1(name));
    QDir().mkpath(out + u'/' + QString::fromLatin1(name));
    const exporting::CompileOutcome outcome = exporting::runCompile(job, writers, saver, [](const QString&, double) {});
    ASSERT_TRUE(outcome.saved && outcome.saved->success) << outcome.error.value_or(QString()).toStdString();
    const QString file = outcome.saved->filePath.value_or(QString());
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QString bytes = QString::fromUtf8(saved.readAll());
    // For a look at the pages: TELLWICK_SAMPLES_OUT names a folder that keeps the files.
    if (const QString keep = qEnvironmentVariable("TELLWICK_SAMPLES_OUT"); !keep.isEmpty()) {
      QDir().mkpath(keep);
      QFile::remove(QDir(keep).filePath(QFileInfo(file).fileName()));
      QFile::copy(file, QDir(keep).filePath(QFileInfo(file).fileName()));
    }

    switch (format) {
      case ExportFormat::pdf: {
        auto check = runOutsideProgram("qpdf", {"--check", file}, "qpdf", 120000);
        ASSERT_TRUE(check);
        EXPECT_EQ(check->exitCode, 0) << check->output.toStdString();
        auto fonts = runOutsideProgram("pdffonts", {file}, "poppler-utils");
        ASSERT_TRUE(fonts);
        const QStringList lines = QString::fromUtf8(fonts->output).split(u'\n', Qt::SkipEmptyParts).mid(2);
        EXPECT_FALSE(lines.isEmpty());
        for (const QString& line : lines) {
          // name, type, encoding, then "emb sub uni object ID": the first of them says embedded.
          const QStringList cells = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
          ASSERT_GE(cells.size(), 5) << line.toStdString();
          EXPECT_EQ(cells[cells.size() - 5], QStringLiteral("yes")) << line.toStdString();
        }
        const QString text = tellwick::testing::pdfText(file);
        EXPECT_EQ(inOrder(text).toStdString(), "") << normalized(text).left(3000).toStdString();
        // The script's "Title Page" document is its one title page.
        if (type == u"screenplay") { EXPECT_EQ(text.count(QStringLiteral("Written by")), 1); }
        if (type == u"novel") {
          // Around its hand-laid pages the book prints every paragraph of the
          // manuscript once, in order. The page furniture goes first: page
          // numbers, titles and the heads that open three pages or more.
          QSet<QString> furniture{title.trimmed()};
          // The running head's author (the title page's), however few pages it heads.
          exporting::TitlePageData titlePage;
          (void)exporting::takeTitlePageDocuments(job.documents, titlePage);
          if (titlePage.authors) furniture.insert(titlePage.authors->trimmed());
          for (const binder::DocumentEntity& d : job.documents) furniture.insert(QString::fromStdString(d.title).trimmed());
          const QStringList pages = text.split(u'\f');
          QHash<QString, int> openers;
          for (const QString& page : pages) {
            for (const QString& line : page.split(u'\n')) {
              if (line.trimmed().isEmpty()) continue;
              ++openers[line.trimmed()];
              break;
            }
          }
          for (auto it = openers.cbegin(); it != openers.cend(); ++it) {
            if (it.value() >= 3) furniture.insert(it.key());
          }
          static const QRegularExpression number(QStringLiteral("^\\d+$"));
          QString body;
          for (const QString& page : pages) {
            for (const QString& line : page.split(u'\n')) {
              const QString trimmed = line.trimmed();
              if (furniture.contains(trimmed) || number.match(trimmed).hasMatch()) continue;
              body += trimmed + u' ';
            }
          }
          // Titles recur in the heads, so only paragraphs long enough to be body text are counted.
          const QString all = compact(body);
          qsizetype at = 0;
          int counted = 0;
          for (const binder::DocumentEntity& d : job.documents) {
            for (const QString& p : editor::DocumentSerializer::extractPlainText(d.content).split(u'\n', Qt::SkipEmptyParts)) {
              const QString words = compact(p);
              if (words.size() < 40) continue;
              ++counted;
              const qsizetype found = all.indexOf(words, at);
              EXPECT_GE(found, 0) << d.title << ": " << p.left(60).toStdString();
              if (found < 0) continue;
              EXPECT_EQ(all.indexOf(words, found + 1), -1) << d.title << " printed twice: " << p.left(60).toStdString();
              at = found + words.size();
            }
          }
          EXPECT_GT(counted, 20);
          // Chapter 1's demo page holds its opening nodes only: the rest of
          // the chapter, which would share their page in the flow, follows
          // on the next page.
          auto chapter = std::find_if(job.documents.begin(), job.documents.end(), [](const binder::DocumentEntity& d) {
            return d.title == "Chapter 1: Coming Home";
          });
          ASSERT_NE(chapter, job.documents.end());
          const QStringList chapterText =
              editor::DocumentSerializer::extractPlainText(chapter->content).split(u'\n', Qt::SkipEmptyParts);
          ASSERT_GE(chapterText.size(), 4);
          const auto pageOf = [&pages, &compact](const QString& paragraph) {
            const QString words = compact(paragraph).left(40);
            for (qsizetype i = 0; i < pages.size(); ++i) {
              if (compact(pages[i]).contains(words)) return i;
            }
            return qsizetype(-1);
          };
          const qsizetype opening = pageOf(chapterText.first());
          EXPECT_GE(opening, 0);
          EXPECT_EQ(pageOf(chapterText.last()), opening + 1);
        }
        if (type == u"poetry") {
          // "Low Tide"'s demo page is anchored at the poem's title, which the
          // chapter's own title replaces: the page prints, with none of the
          // flow's furniture (no page number), where the next poem's page has it.
          ASSERT_TRUE(job.laidOutBook);
          const QStringList pages = text.split(u'\f');
          const auto numbered = [](const QString& page) {
            static const QRegularExpression number(QStringLiteral("^\\s*\\d+\\s*$"));
            for (const QString& line : page.split(u'\n')) {
              if (number.match(line).hasMatch()) return true;
            }
            return false;
          };
          const auto pageWith = [&pages](const QString& words) {
            for (qsizetype i = 0; i < pages.size(); ++i) {
              if (normalized(pages[i]).contains(words)) return i;
            }
            return qsizetype(-1);
          };
          const qsizetype demo = pageWith(QStringLiteral("apologising"));
          ASSERT_GE(demo, 0);
          EXPECT_FALSE(numbered(pages[demo])) << pages[demo].toStdString();
          const qsizetype next = pageWith(QStringLiteral("Salt Memory"));
          ASSERT_GT(next, demo);
          EXPECT_TRUE(numbered(pages[next])) << pages[next].toStdString();
          // A book of poems: titles alone, each line on a line of its own,
          // no capitals opening a poem, lines ragged at the right.
          EXPECT_FALSE(text.contains(QStringLiteral("Chapter"))) << normalized(text).left(2000).toStdString();
          QStringList printed;
          for (const QString& line : pages[next].split(u'\n')) printed << line.trimmed();
          for (const char* line : {"Salt Memory", "My grandmother's hands", "smelled of brine and bread,",
                                   "of the morning she rose", "before the boats did."}) {
            EXPECT_TRUE(printed.contains(QLatin1String(line))) << line << "\n" << pages[next].toStdString();
          }
          EXPECT_FALSE(text.contains(QStringLiteral("MY GRANDMOTHER"))) << pages[next].toStdString();
          // The hand-laid page of "Low Tide" sets its lines as lines too.
          QStringList demoLines;
          for (const QString& line : pages[demo].split(u'\n')) demoLines << line.trimmed();
          for (const char* line : {"The water leaves", "the way a guest leaves,", "apologising."}) {
            EXPECT_TRUE(demoLines.contains(QLatin1String(line))) << line << "\n" << pages[demo].toStdString();
          }
          EXPECT_FALSE(text.contains(QStringLiteral("WHAT IT FORGETS")));
          const auto bbox = runOutsideProgram("pdftotext", {"-bbox", file, "-"}, "poppler-utils");
          ASSERT_TRUE(bbox);
          // Ragged: the stanza's lines end at their own widths.
          QList<double> ends;
          static const QRegularExpression word(QStringLiteral(R"re(xMax="([\d.]+)" yMax="[\d.]+">(hands|bread,|rose|did\.)</word>)re"));
          for (auto it = word.globalMatch(QString::fromUtf8(bbox->output)); it.hasNext();) ends << it.next().captured(1).toDouble();
          ASSERT_GE(ends.size(), 4);
          EXPECT_GT(*std::max_element(ends.begin(), ends.end()) - *std::min_element(ends.begin(), ends.end()), 20);
        }
        break;
      }
      case ExportFormat::epub: {
        auto check = tellwick::testing::runEpubcheck({"-q", file});
        ASSERT_TRUE(check);
        EXPECT_EQ(check->exitCode, 0) << check->output.toStdString();
        EXPECT_FALSE(check->output.contains("WARNING")) << check->output.toStdString();
        EXPECT_FALSE(check->output.contains("ERROR")) << check->output.toStdString();
        break;
      }
      case ExportFormat::docx:
      case ExportFormat::rtf:
        officeFiles << file;
        break;
      case ExportFormat::fdx: {
        auto check = runOutsideProgram("xmllint", {"--noout", file}, "libxml2-utils");
        ASSERT_TRUE(check);
        EXPECT_EQ(check->exitCode, 0) << check->errors.toStdString();
        if (type == u"screenplay") {
          EXPECT_TRUE(bytes.contains(QStringLiteral("INT. KEPLER STATION - OBSERVATORY - NIGHT")));
          EXPECT_EQ(bytes.count(QStringLiteral("Written by")), 1);
        }
        break;
      }
      case ExportFormat::fountain: {
        EXPECT_EQ(inOrder(bytes).toStdString(), "");
        if (type != u"screenplay") break;
        EXPECT_EQ(bytes.count(QStringLiteral("Written by")), 1);
        // Read back by the import's own reader: the same three scenes.
        QStringList headings;
        for (const auto& block : importing::FountainParser::parseToBlocks(bytes)) {
          if (block.type == exporting::ExportBlockType::sceneHeading) headings << block.text;
        }
        EXPECT_EQ(headings, (QStringList{"INT. KEPLER STATION - OBSERVATORY - NIGHT", "INT. MISSION CONTROL - HOUSTON - DAY",
                                         "INT. KEPLER STATION - BRIDGE - CONTINUOUS"}));
        break;
      }
      default:
        EXPECT_EQ(inOrder(bytes).toStdString(), "");
        EXPECT_TRUE(bytes.contains(QString::fromStdString(checkedTitle)));
        // References print as their names, never as ids, in the tabletop
        // blocks read from a module chapter too.
        EXPECT_FALSE(bytes.contains(QStringLiteral("{@")));
        if (format == ExportFormat::markdown && type == u"research") {
          // GitHub-flavoured Markdown reads the paper's case table.
          auto html = runOutsideProgram("cmark-gfm", {"-e", "table", file}, "cmark-gfm");
          ASSERT_TRUE(html);
          const QString out = QString::fromUtf8(html->output);
          EXPECT_TRUE(out.contains(QStringLiteral("<th>Governance</th>"))) << out.toStdString();
          EXPECT_EQ(out.count(QStringLiteral("<td>Project ")), 4) << out.toStdString();
        }
        break;
    }
  }
  if (type == u"blog") {
    // The content calendar (a note, outside the compile) as Markdown: five unticked tasks.
    auto calendar = std::find_if(documents.begin(), documents.end(),
                                 [](const binder::DocumentEntity& d) { return d.title == "Content Calendar"; });
    ASSERT_NE(calendar, documents.end());
    const QString file = path("calendar.md");
    QFile md(file);
    ASSERT_TRUE(md.open(QIODevice::WriteOnly));
    md.write(editor::DocumentSerializer::toMarkdown(calendar->content).toUtf8());
    md.close();
    auto html = runOutsideProgram("cmark-gfm", {"-e", "tasklist", file}, "cmark-gfm");
    ASSERT_TRUE(html);
    const QString out = QString::fromUtf8(html->output);
    EXPECT_EQ(out.count(QStringLiteral("type=\"checkbox\"")), 5) << out.toStdString();
    EXPECT_EQ(out.count(QStringLiteral("checked")), 0) << out.toStdString();
  }
  // LibreOffice opens them and reads their text.
  if (officeFiles.isEmpty()) return;
  const QString converted = path("office-" + type);
  ASSERT_TRUE(tellwick::testing::convertWithLibreOffice(officeFiles, QStringLiteral("txt"), converted));
  for (const QString& file : officeFiles) {
    QFile text(QDir(converted).filePath(QFileInfo(file).completeBaseName() + QStringLiteral(".txt")));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly)) << text.fileName().toStdString();
    EXPECT_EQ(inOrder(QString::fromUtf8(text.readAll())).toStdString(), "")
        << file.toStdString();
  }
}

}  // namespace
}  // namespace tellwick::samples
