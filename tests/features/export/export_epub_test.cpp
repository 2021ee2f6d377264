/*
 * Runs the whole EPUB export and inspects the resulting archive with outside programs. Each book
 * test passes its blocks to ExportEpub, lets writeBook save and unpack the bytes, and then checks
 * the package structure, selected entry texts and, where installed, epubcheck's verdict. Chapter
 * splitting and failed exports are tested on the returned values alone, without an archive. The
 * unpacked files live in a temporary directory owned by the EpubBook, so entries can be read only
 * while that object exists.
 */
#include "features/export/domain/usecases/export_epub.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/outside_programs.h"

namespace tellwick::exporting {
namespace {

using T = ExportBlockType;
using testing::runOutsideProgram;

// Each block's text is its position counted from 1, so an assertion on the text shows where a
// chapter was cut.
std::vector<ExportBlock> numberedBlocks(int count) {
  std::vector<ExportBlock> blocks;
  for (int i = 1; i <= count; ++i) blocks.emplace_back(T::paragraph, QString::number(i));
  return blocks;
}

TEST(EpubPackage, ChapterSplit) {
  const auto blocks = numberedBlocks(8);
  // A takes blocks 1 to 5, B with its count of 0 gives no chapter, and C takes 6 to 8. Hence two
  // chapters, the second starting at text 6.
  auto chapters = epub::splitEpubChapters(blocks, {{5, "A"}, {0, "B"}, {3, "C"}}, "Book");
  ASSERT_EQ(chapters.size(), 2u);
  EXPECT_EQ(chapters[0].title, "A");
  EXPECT_EQ(chapters[0].blocks.size(), 5u);
  EXPECT_EQ(chapters[1].title, "C");
  EXPECT_EQ(chapters[1].blocks.front().text, "6");
  // The rest joins the last chapter; a count beyond what is left takes the rest.
  chapters = epub::splitEpubChapters(blocks, {{2, "A"}, {3, "B"}}, "Book");
  ASSERT_EQ(chapters.size(), 2u);
  // The counts cover only 2 + 3 of the 8 blocks, so B holds its own 3 and the 3 left over.
  EXPECT_EQ(chapters[1].blocks.size(), 6u);
  chapters = epub::splitEpubChapters(blocks, {{7, "A"}, {30, "B"}}, "Book");
  // A takes 7, which leaves 1 block for B although it asks for 30.
  EXPECT_EQ(chapters[1].blocks.size(), 1u);
  // Boundaries that yield nothing, or fewer than two, give the whole book as one chapter.
  for (const std::vector<DocumentBoundary>& boundaries :
       {std::vector<DocumentBoundary>{{0, "A"}, {0, "B"}}, std::vector<DocumentBoundary>{{3, "A"}},
        std::vector<DocumentBoundary>{}}) {
    chapters = epub::splitEpubChapters(blocks, boundaries, "Book");
    ASSERT_EQ(chapters.size(), 1u);
    // The title comes from the book, not from the boundary, even where a single boundary named A
    // was given.
    EXPECT_EQ(chapters[0].title, "Book");
    EXPECT_EQ(chapters[0].blocks.size(), 8u);
  }
}

TEST(EpubPackage, EmptyManuscriptFails) {
  const auto result = ExportEpub().exportFromBlocks("A", {}, {}, {}, {}, "T");
  EXPECT_FALSE(result.isSuccess);
  EXPECT_EQ(result.errorMessage, "No content to export");
  EXPECT_FALSE(result.bytes.has_value());
}

TEST(EpubPackage, WrongMetadataKindFailsTheExport) {
  // The range is a number where the spell renderer needs text. The renderer's exception must not
  // leave the exporter; it has to come back as a failed result with a prefixed message.
  const auto result = ExportEpub().exportFromBlocks(
      "A", {ExportBlock(T::spellBlock, "Bolt", Json{{"range", 30}})}, {}, {}, {}, "T");
  EXPECT_FALSE(result.isSuccess);
  ASSERT_TRUE(result.errorMessage);
  EXPECT_TRUE(result.errorMessage->startsWith("EPUB export failed: "));
}

// An unpacked book: its entries in archive order and their texts.
struct EpubBook {
  // Deletes the directory and all that was unpacked into it when the book is destroyed, also when
  // a test assigns a new book to the same pointer.
  QTemporaryDir dir;
  QString path;
  QString listing;  // unzip -v

  // Takes a path as it stands inside the archive. A missing entry reads as empty text, so a search
  // for expected content fails on it.
  QString entry(const QString& name) const {
    QFile file(dir.filePath("x/" + name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
};

std::unique_ptr<EpubBook> writeBook(const EpubExportResult& result) {
  auto book = std::make_unique<EpubBook>();
  // A fatal assertion cannot be used in a function that returns a value, so the failure is
  // recorded and an empty book goes back. Its empty listing then stops expectSoundPackage at its
  // first assertion.
  EXPECT_TRUE(result.isSuccess) << result.errorMessage.value_or("").toStdString();
  if (!result.bytes) return book;
  book->path = book->dir.filePath("book.epub");
  QFile file(book->path);
  file.open(QIODevice::WriteOnly);
  file.write(*result.bytes);
  // Flushes the data before unzip opens the same path; the destructor would do so only after the
  // programs below had run.
  file.close();
  if (auto run = runOutsideProgram("unzip", {"-v", book->path}, "unzip")) book->listing = run->output;
  // Tests the stored checksums of the entries without writing files, which catches a damaged
  // archive before its texts are compared.
  if (auto run = runOutsideProgram("unzip", {"-t", "-q", book->path}, "unzip")) {
    EXPECT_EQ(run->exitCode, 0);
  }
  // Unpacks into the x subdirectory that entry() reads from, beside the archive itself. The -o
  // option overwrites without asking, so the run cannot wait for input.
  runOutsideProgram("unzip", {"-q", "-o", book->path, "-d", book->dir.filePath("x")}, "unzip");
  return book;
}

// Every XML part is well-formed, the first entry is the stored 20-byte
// mimetype and every other entry is deflated.
void expectSoundPackage(const EpubBook& book) {
  const QStringList lines = book.listing.split('\n');
  QStringList entries;
  for (const QString& line : lines) {
    const QStringList cells = line.simplified().split(' ');
    // A row for an entry has eight cells: length, method, size, ratio, date, time, checksum and
    // name. The column titles and the dashes below them also have eight, so the method cell must
    // be checked too. An entry name with a space would give more cells and not be collected.
    if (cells.size() == 8 && (cells[1] == "Stored" || cells[1].startsWith("Defl"))) entries << line.simplified();
  }
  ASSERT_FALSE(entries.isEmpty()) << book.listing.toStdString();
  // The EPUB container format requires the mimetype entry to come first and uncompressed, which is
  // why its length and its packed size are both 20.
  EXPECT_TRUE(entries[0].startsWith("20 Stored 20 ")) << entries[0].toStdString();
  EXPECT_TRUE(entries[0].endsWith(" mimetype"));
  for (qsizetype i = 1; i < entries.size(); ++i) {
    // The listing adds a letter for the compression level, as in Defl:N, so only the start of the
    // cell is compared.
    EXPECT_TRUE(entries[i].split(' ')[1].startsWith("Defl")) << entries[i].toStdString();
    const QString name = entries[i].split(' ').last();
    if (name.endsWith(".xhtml") || name.endsWith(".opf") || name.endsWith(".ncx") || name.endsWith(".xml")) {
      auto run = runOutsideProgram("xmllint", {"--noout", book.dir.filePath("x/" + name)}, "libxml2-utils");
      // Without a run there is no exit code to read. The assertion leaves this helper only, and
      // the calling test goes on.
      ASSERT_TRUE(run);
      EXPECT_EQ(run->exitCode, 0) << name.toStdString() << run->errors.toStdString();
    }
  }
}

// epubcheck, when the setup installed it, must find nothing at all.
void expectEpubcheckClean(const EpubBook& book) {
  const QString jar = QStringLiteral("/usr/share/java/epubcheck.jar");
  // The skip returns from this helper, not from the test that called it. Later checks in that test
  // still run, but it is reported as skipped unless something failed.
  if (!QFile::exists(jar)) GTEST_SKIP() << "epubcheck is not installed";
  auto run = testing::runEpubcheck({book.path});
  ASSERT_TRUE(run);
  const std::string all = (run->output + run->errors).toStdString();
  EXPECT_EQ(run->exitCode, 0) << all;
  // Warnings alone need not change the exit code, so the text is searched as well. The search is
  // case-sensitive and does not match a summary that speaks of errors or warnings in small
  // letters.
  EXPECT_EQ(all.find("WARNING"), std::string::npos) << all;
  EXPECT_EQ(all.find("ERROR"), std::string::npos) << all;
}

workspace::DesignTheme texturedTheme() {
  workspace::DesignTheme theme;
  theme.pageBackgroundTexture = workspace::PageBackgroundTexture::parchment;
  theme.headingTextColorHex = "FF8B0000";
  theme.openingParagraphStyle = workspace::OpeningParagraphStyle::dropCap;
  theme.sceneBreakOrnament = workspace::SceneBreakOrnament::fleuron;
  theme.chapterTitleCase = workspace::ChapterTitleCase::titleCase;
  return theme;
}

// Six blocks with the second heading at index 4, so boundaries of 4 and 2 cut exactly before it.
// The two spans overlap on purpose at characters 3 and 4, and the ampersand needs escaping.
std::vector<ExportBlock> proseBlocks() {
  return {ExportBlock(T::heading1, "the first tide"), ExportBlock(T::paragraph, "It began & ended."),
          ExportBlock(T::sceneBreak, ""),
          ExportBlock(T::paragraph, "Hello world", Json::object(), std::nullopt,
                      {{0, 5, InlineStyle::bold}, {3, 8, InlineStyle::italic}}),
          ExportBlock(T::heading1, "second"), ExportBlock(T::paragraph, "More.")};
}

TEST(EpubPackage, ThemedProseBook) {
  EpubExportSettings settings;
  const auto book = writeBook(ExportEpub().exportFromBlocks("Ann Author", proseBlocks(), {}, {}, settings, "Tides",
                                                            texturedTheme(), {{4, "One"}, {2, "Two"}}));
  expectSoundPackage(*book);
  const QString opf = book->entry("OEBPS/content.opf");
  EXPECT_TRUE(opf.contains("<item id=\"texture-image\" href=\"images/texture.png\" media-type=\"image/png\"/>"));
  EXPECT_TRUE(opf.contains("<itemref idref=\"nav\"/>"));
  EXPECT_TRUE(opf.contains("<dc:creator>Ann Author</dc:creator>"));
  EXPECT_TRUE(book->entry("OEBPS/styles.css").contains("background-image: url(\"images/texture.png\");"));
  const QString ncx = book->entry("OEBPS/toc.ncx");
  // The play order runs one ahead of the chapter number, since chapters are not the first thing in
  // the reading order.
  EXPECT_TRUE(ncx.contains("<navPoint id=\"chapter2\" playOrder=\"3\">"));
  // Bold covers characters 0 to 5 and italic 3 to 8. The italic part is cut to start at 5, which
  // leaves a space and "wo" for it and "rld" plain.
  EXPECT_TRUE(book->entry("OEBPS/chapter1.xhtml").contains("<strong>Hello</strong><em> wo</em>rld"));
  EXPECT_TRUE(book->entry("OEBPS/chapter1.xhtml").contains("  <h1 class=\"heading1\">The First Tide</h1>\n"));
  expectEpubcheckClean(*book);
}

TEST(EpubPackage, ContentsOffKeepsTheNavigationDocumentOutOfTheSpine) {
  EpubExportSettings settings;
  settings.includeTableOfContents = false;
  const auto book = writeBook(ExportEpub().exportFromBlocks(std::nullopt, proseBlocks(), {}, {}, settings, "Tides"));
  expectSoundPackage(*book);
  const QString opf = book->entry("OEBPS/content.opf");
  EXPECT_FALSE(opf.contains("<itemref idref=\"nav\"/>"));
  // EPUB 3 needs a navigation document in the manifest even when readers do not page through it,
  // so switching the contents off removes only the spine reference.
  EXPECT_TRUE(opf.contains("properties=\"nav\""));
  EXPECT_FALSE(opf.contains("dc:creator"));
  EXPECT_FALSE(book->entry("OEBPS/titlepage.xhtml").contains("by "));
  expectEpubcheckClean(*book);
}

TEST(EpubPackage, HostileTitleAndMissingTexture) {
  // Stands in for the image loader and reports failure through both the empty result and the error
  // text. The export must still succeed, only without the picture.
  const ExportEpub::TextureLoader missing = [](workspace::PageBackgroundTexture, QString* error) {
    *error = "gone";
    return std::optional<QByteArray>{};
  };
  // An author of two spaces counts as no author. The note holds a double hyphen and a final
  // hyphen, neither of which may reach an XML comment unchanged.
  const auto book = writeBook(ExportEpub(missing).exportFromBlocks(
      "  ", {ExportBlock(T::note, "a -- b -"), ExportBlock(T::paragraph, "x")}, {}, {}, {}, "Tom & \"J\" <'s>",
      texturedTheme()));
  expectSoundPackage(*book);
  const QString opf = book->entry("OEBPS/content.opf");
  EXPECT_TRUE(opf.contains("<dc:title>Tom &amp; &quot;J&quot; &lt;&apos;s&gt;</dc:title>"));
  EXPECT_FALSE(opf.contains("texture-image"));
  EXPECT_FALSE(opf.contains("dc:creator"));
  // The theme still asks for parchment, so the stylesheet has to follow what was packed, not what
  // was chosen; otherwise it would point at an absent image.
  EXPECT_FALSE(book->entry("OEBPS/styles.css").contains("background-image"));
  EXPECT_TRUE(book->listing.contains("OEBPS/chapter1.xhtml"));
  EXPECT_FALSE(book->listing.contains("texture.png"));
  expectEpubcheckClean(*book);
}

TEST(EpubPackage, ScreenplayTabletopAndNamedStyleBooks) {
  WritingLayoutPreset screenplay;
  screenplay.type = WritingLayoutType::screenplay;
  const std::vector<ExportBlock> script = {
      ExportBlock(T::sceneHeading, "INT. DOCK - NIGHT"), ExportBlock(T::characterName, "ANN"),
      ExportBlock(T::dialogue, "Go."), ExportBlock(T::dualDialogueStart, ""), ExportBlock(T::characterName, "BOB"),
      ExportBlock(T::dialogue, "No."), ExportBlock(T::dualDialogueEnd, ""), ExportBlock(T::note, "cut -- here -"),
      ExportBlock(T::transition, "CUT TO:")};
  auto book = writeBook(ExportEpub().exportFromBlocks("A", script, {}, screenplay, {}, "Night"));
  expectSoundPackage(*book);
  EXPECT_TRUE(book->entry("OEBPS/chapter1.xhtml").contains("<div class=\"dual-dialogue\">"));
  expectEpubcheckClean(*book);

  std::vector<ExportBlock> module;
  // Walks the enum by number, so a new tabletop type is included without a change here. This needs
  // values without gaps from 0 up to kExportBlockTypeCount.
  for (int i = 0; i < kExportBlockTypeCount; ++i) {
    const auto type = static_cast<ExportBlockType>(i);
    if (isTabletopBlock(type)) module.emplace_back(type, "Thing " + QString::number(i));
  }
  module.emplace_back(T::randomTable, "Loot", Json{{"rows", Json::array({"Gold", "Rope"})}});
  // Rows are accepted as a JSON array or as JSON text. This text also mixes a number in with the
  // strings, and the result must still be well-formed.
  module.emplace_back(T::randomTable, "Loot", Json{{"rows", "[\"Gold\", 3]"}});
  module.emplace_back(T::statBlock, "Orc", Json{{"name", "Orc"}, {"AC", 13}});
  module.emplace_back(T::spellBlock, "Bolt", Json{{"range", "60 ft"}, {"scaling", "More"}});
  book = writeBook(ExportEpub().exportFromBlocks("A", module, {}, {}, {}, "Module"));
  expectSoundPackage(*book);
  expectEpubcheckClean(*book);

  StyleDefinition style;
  style.id = "a1-b2";
  style.formatting = Json{{"color", "FF8B0000"}, {"indent", 0.5}};
  // The block refers to the style by the same id, hyphen included; the hyphen is dropped only in
  // the generated class name.
  book = writeBook(ExportEpub().exportFromBlocks(
      "A", {ExportBlock(T::paragraph, "Styled", Json{{"namedStyleId", "a1-b2"}})}, {style}, {}, {}, "Styles"));
  expectSoundPackage(*book);
  // Either order of the two declarations passes, but they must be neighbours in the sheet.
  EXPECT_TRUE(book->entry("OEBPS/styles.css").contains("  color: #8B0000;\n  text-indent: 0.5in;\n") ||
              book->entry("OEBPS/styles.css").contains("  text-indent: 0.5in;\n  color: #8B0000;\n"));
  expectEpubcheckClean(*book);
}

TEST(EpubPackage, BlankTitleIsUntitled) {
  // A title of one space is treated as blank, and the replacement must reach both the package
  // document and the table of contents.
  const auto book = writeBook(ExportEpub().exportFromBlocks("A", numberedBlocks(1), {}, {}, {}, " "));
  EXPECT_TRUE(book->entry("OEBPS/content.opf").contains("<dc:title>Untitled</dc:title>"));
  EXPECT_TRUE(book->entry("OEBPS/toc.ncx").contains("<text>Untitled</text>"));
}

}  // namespace
}  // namespace tellwick::exporting
