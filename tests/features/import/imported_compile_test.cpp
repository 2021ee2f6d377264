// Files written for the tests, imported by their readers and compiled through
// the whole export road: what the file held (scene headings, dual pairs, the
// title page, notes) reaches the compiled script or book; what it cut does not.

#include <gtest/gtest.h>

#include <QFile>

#include "features/documents/domain/manuscript_order.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/export/bloc/compile_studio_loading.h"
#include "features/export/domain/usecases/compile/compile_run.h"
#include "features/export/domain/usecases/export_manuscript_writers.h"
#include "features/import/data/parsers/docx_parser.h"
#include "features/import/data/parsers/fdx_parser.h"
#include "features/import/data/parsers/fountain_parser.h"
#include "features/import/data/parsers/markdown_parser.h"
#include "platform/zip/zip_writer.h"
#include "support/outside_programs.h"
#include "support/test_support.h"

namespace tellwick::importing {
namespace {

using binder::DocumentEntity;
using exporting::CompileSettings;
using exporting::ExportFormat;

// The preview's items as the binder rows the import writes would read back.
std::vector<DocumentEntity> documentsOf(const ImportPreview& preview) {
  std::vector<DocumentEntity> out;
  std::int64_t order = 0;
  for (const DetectedChapter& chapter : preview.chapters) {
    DocumentEntity d;
    d.id = "d" + std::to_string(order);
    d.projectId = "p";
    d.title = chapter.title.toStdString();
    d.content = chapter.content.toStdString();
    d.documentType = chapter.type == DetectedChapterType::scene ? binder::DocumentType::scene : binder::DocumentType::chapter;
    d.sortOrder = order++;
    if (chapter.sectionType) d.metadata = Json{{"sectionType", chapter.sectionType->toStdString()}};
    out.push_back(std::move(d));
  }
  return out;
}

std::optional<exporting::TitlePageData> titlePageOf(const ImportPreview& preview) {
  if (!preview.titlePage) return std::nullopt;
  Json json = Json::object();
  for (const auto& [field, value] : *preview.titlePage) json[field.toStdString()] = value.toStdString();
  auto read = exporting::TitlePageData::fromJson(json);
  EXPECT_TRUE(read.ok());
  return read.ok() ? std::optional(*read) : std::nullopt;
}

class ImportedCompileTest : public tellwick::testing::TempDirTest {
 protected:
  // The compiled file's text (a PDF's through pdftotext).
  QString compile(const ImportPreview& preview, const QString& projectType, ExportFormat format,
                  const std::optional<QString>& layout = std::nullopt) {
    const std::vector<DocumentEntity> documents = documentsOf(preview);
    CompileSettings settings = exporting::initialCompileSettings(QStringLiteral("Imported"), projectType, documents,
                                                                 titlePageOf(preview), preview.metadata.author);
    if (layout) settings = exporting::withLayoutPreset(settings, *layout);
    settings.format = format;
    settings.includeTitlePage = true;
    const auto order = [](const std::vector<DocumentEntity>& items) { return canonicalCompileOrder(items); };
    exporting::CompileJob job;
    job.settings = settings;
    job.documents = exporting::orderIncludedDocuments(documents, settings.includedDocumentIds, order);
    job.projectTitle = QStringLiteral("Imported");
    job.projectType = projectType;
    job.tokens = exporting::buildTokenContext(settings, job.projectTitle, job.documents,
                                              QDateTime(QDate(2026, 3, 5), QTime(9, 5)));
    exporting::TextManuscriptWriters writers(
        order, [](const std::string& c) { return editor::DocumentSerializer::toMarkdown(c, true); });
    exporting::IOFileSaver saver(path(QStringLiteral("out%1").arg(++runs_)));
    const exporting::CompileOutcome outcome = exporting::runCompile(job, writers, saver, [](const QString&, double) {});
    EXPECT_FALSE(outcome.error) << outcome.error.value_or(QString()).toStdString();
    if (!outcome.saved || !outcome.saved->filePath) return {};
    if (format == ExportFormat::pdf) return tellwick::testing::pdfText(*outcome.saved->filePath);
    QFile file(*outcome.saved->filePath);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll());
  }

  int runs_ = 0;
};

const QString kFountainScript = QStringLiteral(
    "Title: The Harbor\nCredit: Written by\nAuthor: Ana Ruiz\nDraft date: 3 May 2026\nContact:\n    12 Quay St\n\n"
    "INT. GARAGE - NIGHT\n\n/* An older opening we cut. */\n\n.CLOSE ON THE LAMP\n\nBRICK\nScrew retirement.\n\n"
    "STEEL ^\nScrew it twice.\n\nThey shake hands.\n\nEXT. HARBOR - DAWN\n\nThe boats knock together.\n");

const QString kFinalDraftScript = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><FinalDraft DocumentType=\"Script\" Version=\"5\"><Content>"
    "<Paragraph Type=\"Scene Heading\"><Text>INT. GARAGE - NIGHT</Text></Paragraph>"
    "<Paragraph Type=\"Action\"><Text>Oil on the floor.</Text></Paragraph>"
    "<Paragraph><DualDialogue>"
    "<Paragraph Type=\"Character\"><Text>BRICK</Text></Paragraph><Paragraph Type=\"Dialogue\"><Text>Now.</Text></Paragraph>"
    "<Paragraph Type=\"Character\"><Text>STEEL</Text></Paragraph><Paragraph Type=\"Dialogue\"><Text>Later.</Text></Paragraph>"
    "</DualDialogue></Paragraph>"
    "<Paragraph Type=\"Scene Heading\"><Text>EXT. HARBOR - DAWN</Text></Paragraph>"
    "<Paragraph Type=\"Action\"><Text>The boats knock together.</Text></Paragraph>"
    "</Content><TitlePage><Content>"
    "<Paragraph Alignment=\"Center\"><Text>NIGHT SHIFT</Text></Paragraph>"
    "<Paragraph Alignment=\"Center\"><Text>Written by</Text></Paragraph>"
    "<Paragraph Alignment=\"Center\"><Text>Ana Ruiz</Text></Paragraph>"
    "<Paragraph Alignment=\"Left\"><Text>12 Quay St</Text></Paragraph>"
    "</Content></TitlePage></FinalDraft>");

TEST_F(ImportedCompileTest, ImportedScriptsCompileWithHeadingsPairsAndTitlePages) {
  struct Case {
    const char* name;
    ImportPreview preview;
    const char* title;
  } cases[] = {
      {"Fountain", FountainParser().parseString(kFountainScript, QStringLiteral("harbor.fountain")), "The Harbor"},
      {"Final Draft", FdxParser().parseString(kFinalDraftScript, QStringLiteral("shift.fdx")), "NIGHT SHIFT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.preview.chapters.size(), 2u);
    const QString title = QString::fromLatin1(c.title);

    const QString fdx = compile(c.preview, QStringLiteral("screenplay"), ExportFormat::fdx);
    EXPECT_TRUE(fdx.contains(QStringLiteral("<Paragraph Type=\"Scene Heading\">"))) << fdx.toStdString();
    EXPECT_EQ(fdx.count(QStringLiteral("Type=\"Scene Heading\"")), 2) << fdx.toStdString();
    EXPECT_TRUE(fdx.contains(QStringLiteral("<DualDialogue>"))) << fdx.toStdString();
    EXPECT_TRUE(fdx.contains(title)) << fdx.toStdString();
    EXPECT_TRUE(fdx.contains(QStringLiteral("Ana Ruiz"))) << fdx.toStdString();

    const QString fountain = compile(c.preview, QStringLiteral("screenplay"), ExportFormat::fountain);
    EXPECT_TRUE(fountain.contains(QStringLiteral("\nINT. GARAGE - NIGHT\n"))) << fountain.toStdString();
    EXPECT_TRUE(fountain.contains(QStringLiteral("\nEXT. HARBOR - DAWN\n"))) << fountain.toStdString();
    EXPECT_TRUE(fountain.contains(QStringLiteral("STEEL ^"))) << fountain.toStdString();
    EXPECT_TRUE(fountain.contains(QStringLiteral("Title: ") + title)) << fountain.toStdString();
    EXPECT_TRUE(fountain.contains(QStringLiteral("12 Quay St"))) << fountain.toStdString();
    EXPECT_FALSE(fountain.contains(QStringLiteral("older opening"))) << "cut material never prints";

    const QString pdf = compile(c.preview, QStringLiteral("screenplay"), ExportFormat::pdf, QStringLiteral("screenplay"));
    for (const char* text : {"INT. GARAGE - NIGHT", "EXT. HARBOR - DAWN", "BRICK", "STEEL", "Ana Ruiz"}) {
      EXPECT_TRUE(pdf.contains(QString::fromLatin1(text))) << text << "\n" << pdf.toStdString();
    }
    EXPECT_TRUE(pdf.contains(title)) << pdf.toStdString();
    EXPECT_FALSE(pdf.contains(QStringLiteral("older opening")));
  }
}

TEST_F(ImportedCompileTest, AWordManuscriptCompilesWithItsChaptersAndFootnotes) {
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
  writer.addEntry("word/footnotes.xml",
                  QStringLiteral("<w:footnotes xmlns:w=\"%1\"><w:footnote w:id=\"2\"><w:p><w:r><w:t>Spring tide, see the "
                                 "almanac.</w:t></w:r></w:p></w:footnote></w:footnotes>")
                      .arg(w)
                      .toUtf8());
  const auto package = writer.finish();
  ASSERT_TRUE(package.ok());
  auto read = DocxParser().parse(*package, QStringLiteral("harbour.docx"));
  ASSERT_TRUE(read.ok() && read->has_value());
  const ImportPreview& preview = **read;
  ASSERT_EQ(preview.chapters.size(), 2u);
  const QString pdf = compile(preview, QStringLiteral("novel"), ExportFormat::pdf);
  for (const char* text : {"Prologue", "The tide turned.", "Spring tide, see the almanac.", "The Keeper", "Mara climbed"}) {
    EXPECT_TRUE(pdf.contains(QString::fromLatin1(text))) << text << "\n" << pdf.toStdString();
  }
}

TEST_F(ImportedCompileTest, LegacyEncodedMarkdownCompilesWithItsAccents) {
  const ImportPreview preview = MarkdownParser().parse(QByteArray("# Caf\xe9 Ruin\n\nThe sign read \x93open\x94.\n"),
                                                       QStringLiteral("notes.md"));
  const QString pdf = compile(preview, QStringLiteral("novel"), ExportFormat::pdf);
  EXPECT_TRUE(pdf.contains(QString::fromUtf8("Caf\u00e9 Ruin"))) << pdf.toStdString();
  EXPECT_TRUE(pdf.contains(QString::fromUtf8("\u201copen\u201d"))) << pdf.toStdString();
  EXPECT_FALSE(pdf.contains(QChar(0xFFFD)));
}

}  // namespace
}  // namespace tellwick::importing
