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
#include "features/import/data/parsers/editor_json_builder.h"
#include "features/import/data/parsers/fdx_parser.h"
#include "features/import/data/parsers/fountain_parser.h"
#include "features/import/data/parsers/markdown_parser.h"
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
        [](const std::string& c) { return editor::DocumentSerializer::toMarkdown(c, true); });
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

TEST_F(ImportedCompileTest, ImportedScriptsCompileWithHeadingsPairsAndTitlePages) {
  struct Case {
    const char* name;
    ImportPreview preview;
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

// A writing-studio bundle whose RTF has a heading, a footnote written without
// the destination mark and a table, beside a research note.
TEST_F(ImportedCompileTest, ABundleCompilesItsTextAndLeavesItsResearchOut) {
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
  writer.addEntry("Lamp.scriv/Files/Data/T2/content.txt", "Research only: the lens maker's letters.");
  const auto package = writer.finish();
  ASSERT_TRUE(package.ok());
  auto read = ScrivenerParser().parse(*package, QStringLiteral("Lamp.zip"));
  ASSERT_TRUE(read.ok() && read->has_value());
  ImportPreview preview = **read;
  // The compile takes what the binder would: the research folder stays out.
  std::erase_if(preview.chapters, [](const DetectedChapter& c) { return c.includeInCompile == false; });
  ASSERT_EQ(preview.chapters.size(), 1u);
  EXPECT_EQ(plainTextFromEditorJson(preview.chapters[0].content),
            QStringLiteral("The Lamp\nThe keeper lit it at dusk.[1] Then he wrote:\n| Hour | Oil |\n| --- | --- |\n"
                           "| 9 pm | half |\nThe night was calm.\nA fourth-order lens."));
  const QString pdf = compile(preview, QStringLiteral("novel"), ExportFormat::pdf);
  for (const char* text : {"The Lamp", "The keeper lit it at dusk.", "A fourth-order lens.", "Hour", "half",
                           "The night was calm."}) {
    EXPECT_TRUE(pdf.contains(QString::fromLatin1(text))) << text << "\n" << pdf.toStdString();
  }
  EXPECT_FALSE(pdf.contains(QStringLiteral("Research only")));
  EXPECT_FALSE(pdf.contains(QStringLiteral("1.\t")));
}

TEST_F(ImportedCompileTest, LegacyEncodedMarkdownCompilesWithItsAccents) {
  const ImportPreview preview = previewOf(MarkdownParser().parse(QByteArray("# Caf\xe9 Ruin\n\nThe sign read \x93open\x94.\n"),
                                                       QStringLiteral("notes.md")));
  const QString pdf = compile(preview, QStringLiteral("novel"), ExportFormat::pdf);
  EXPECT_TRUE(pdf.contains(QString::fromUtf8("Caf\u00e9 Ruin"))) << pdf.toStdString();
  EXPECT_TRUE(pdf.contains(QString::fromUtf8("\u201copen\u201d"))) << pdf.toStdString();
  EXPECT_FALSE(pdf.contains(QChar(0xFFFD)));
}

}  // namespace
}  // namespace tellwick::importing
