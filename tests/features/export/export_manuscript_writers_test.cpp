/*
 * Sends export requests for seven formats through one writers object and checks what comes back: a
 * short exact string or a few telling bytes on success, and an error result where FDX or DOCX is
 * given a block it cannot use.
 */
#include "features/export/domain/usecases/export_manuscript_writers.h"

#include <gtest/gtest.h>

#include "features/documents/domain/style_definition.h"

namespace tellwick::exporting {
namespace {

TextManuscriptWriters textWriters() {
  return TextManuscriptWriters([](const std::string& content) { return QString::fromStdString(content); });
}

TEST(TextManuscriptWriters, PassesRequestsAndFailures) {
  TextManuscriptWriters writers = textWriters();
  const auto fountain = writers.exportFountain({QStringLiteral("Ana"), {}, QStringLiteral("T"), std::nullopt});
  ASSERT_TRUE(fountain.ok());
  EXPECT_EQ(*fountain, "Title: T\nCredit: Written by\nAuthor: Ana\n\n");

  const auto fdx = writers.exportFdx({{ExportBlock(ExportBlockType::titlePage, "", Json{{"title", 3}})}, false, std::nullopt});
  ASSERT_FALSE(fdx.ok());
  EXPECT_TRUE(fdx.error().message.contains("title"));

  RtfExportRequest rtf;
  rtf.title = QStringLiteral("T");
  const auto bytes = writers.exportRtf(rtf);
  ASSERT_TRUE(bytes.ok());
  EXPECT_TRUE(bytes->contains("\\froman Times New Roman;"));  // no family given: the settings' default

  DocxExportRequest docx;
  docx.preset = defaultLayoutPreset();
  docx.namedStyles = std::make_shared<const std::vector<StyleDefinition>>();
  // This block makes the export fail; the request is then reused with other blocks, which shows
  // that the rest of it was valid.
  docx.blocks = {ExportBlock(ExportBlockType::footnote, "n", Json{{"id", "x"}})};
  EXPECT_FALSE(writers.exportDocx(docx).ok());
  docx.blocks = {ExportBlock(ExportBlockType::paragraph, "Body")};
  const auto package = writers.exportDocx(docx);
  ASSERT_TRUE(package.ok());
  // DOCX and EPUB files are ZIP archives, which begin with PK.
  EXPECT_TRUE(package->startsWith("PK"));

  const auto pdf = writers.exportPdf({});
  ASSERT_TRUE(pdf.ok());
  EXPECT_TRUE(pdf->bytes.startsWith("%PDF"));
  EpubExportRequest epub;
  epub.preset = defaultLayoutPreset();
  epub.title = QStringLiteral("T");
  epub.blocks = {ExportBlock(ExportBlockType::heading1, "One"), ExportBlock(ExportBlockType::paragraph, "Body")};
  const auto book = writers.exportEpub(epub);
  ASSERT_TRUE(book.ok());
  // The EPUB result carries its own success flag and error text, so both layers have to be
  // checked.
  EXPECT_TRUE(book->success) << book->error.value_or(QString()).toStdString();
  EXPECT_TRUE(book->bytes.startsWith("PK"));
  // This can be found in the raw bytes because EPUB requires its mimetype entry to be stored
  // uncompressed.
  EXPECT_TRUE(book->bytes.contains("application/epub+zip"));
  EXPECT_EQ(*writers.exportMarkdown({{}, QStringLiteral("T")}), "# T\n\n");
}

}  // namespace
}  // namespace tellwick::exporting
