/*
 * Checks how an export gets its file name and how its bytes reach the disk. Titles are first
 * turned into names that fit the file system's limit, and a number is added when a name is taken.
 * The saver then writes a hidden temporary in the target folder and renames it, so the tests look
 * at the folder's whole content, hidden entries and links included, and not just at the returned
 * result. Most disk tests work below the test's own temporary folder; the last one uses the
 * default export folder and removes its file itself.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

#include "core/export/file_saver.h"
#include "platform/paths/app_paths.h"
#include "support/test_support.h"

namespace tellwick::exporting {
namespace {

using Type = ExportFileType;

// A run of blanks becomes one underscore, forbidden and control characters vanish, and dots or
// underscores at the ends are stripped. "../../etc/passwd" thus loses dots and slashes and becomes
// "etcpasswd". An extension already there in other letter case is not doubled, and a title with
// nothing left falls back to "export".
TEST(FileSaverName, Cases) {
  const struct {
    QString title;
    Type type;
    QString expected;
  } cases[] = {
      {"  My: Book?  ", Type::pdf, "My_Book.pdf"},
      {"???", Type::plainText, "export.txt"},
      {"Draft Two.PDF", Type::pdf, "Draft_Two.PDF"},
      {"Quest", Type::ymraZip, "Quest.ymra.zip"},
      {"a\tb \n c", Type::markdown, "a_b_c.md"},
      {"..hidden", Type::epub, "hidden.epub"},
      {"../../etc/passwd", Type::docx, "etcpasswd.docx"},
      {"bell\x07" "char", Type::pdf, "bellchar.pdf"},
      {"__x__", Type::pdf, "x.pdf"},
      {"夜の列車", Type::pdf, "夜の列車.pdf"},
      {"Rocket \U0001F680 Book", Type::pdf, "Rocket_\U0001F680_Book.pdf"},
  };
  for (const auto& c : cases) EXPECT_EQ(FileSaver::generateFileName(c.title, c.type), c.expected) << c.title.toStdString();
}

TEST(FileSaverName, LongTitlesAreCutToFitWithTheirNumber) {
  // One, three and four UTF-8 bytes per character: the limit counts bytes, so a cut by characters
  // would pass for "a" and fail for the others.
  for (const QString& unit : {QStringLiteral("a"), QStringLiteral("語"), QStringLiteral("\U0001F680")}) {
    const QString name = FileSaver::generateFileName(unit.repeated(300), Type::pdf);
    const QString numbered = IOFileSaver::candidateName(name, 99999);
    EXPECT_LE(numbered.toUtf8().size(), kMaxFileNameBytes);
    // The name must also not be cut shorter than needed. " (99999)" takes 8 bytes, and up to 3
    // more are lost when a four-byte character no longer fits, so 11 below the limit is the most
    // to expect.
    EXPECT_GT(name.toUtf8().size(), kMaxFileNameBytes - 12);
    EXPECT_TRUE(name.endsWith(".pdf"));
    EXPECT_FALSE(name.contains(QChar(QChar::ReplacementCharacter)));
    EXPECT_EQ(QString::fromUtf8(name.toUtf8()), name);  // no half surrogate pair
  }
}

// The number goes before the last dot, so "Quest.ymra.zip" is split at ".zip". A dot at the very
// start does not begin an extension.
TEST(FileSaverName, Candidates) {
  EXPECT_EQ(IOFileSaver::candidateName("Book.pdf", 2), "Book (2).pdf");
  EXPECT_EQ(IOFileSaver::candidateName("Quest.ymra.zip", 1), "Quest.ymra (1).zip");
  EXPECT_EQ(IOFileSaver::candidateName("README", 1), "README (1)");
  EXPECT_EQ(IOFileSaver::candidateName(".profile", 3), ".profile (3)");
}

class IOFileSaverTest : public testing::TempDirTest {
 protected:
  // Neither this folder nor its parent exists at first, so a first save has to create both.
  QString folder() const { return path("Documents/Exports"); }
  // Hidden brings in a leftover temporary and System a dangling link, which a plain file listing
  // would leave out.
  QStringList names() const { return QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::System); }
};

TEST_F(IOFileSaverTest, WritesIntoTheFolderWithoutOverwriting) {
  IOFileSaver saver(folder());
  const FileSaveResult first = saver.saveString(QStringLiteral("caf\u00e9 \u6771"), "Book.pdf");
  ASSERT_TRUE(first.success) << first.error.value_or("").toStdString();
  EXPECT_EQ(*first.filePath, QDir(folder()).filePath("Book.pdf"));
  EXPECT_EQ(*first.message, "Saved to " + *first.filePath);
  QFile file(*first.filePath);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("caf\xc3\xa9 \xe6\x9d\xb1"));  // UTF-8, no byte-order mark

  for (int n = 1; n <= 100; ++n) {
    const FileSaveResult next = saver.saveFile(QByteArray::number(n), "Book.pdf");
    ASSERT_TRUE(next.success);
    EXPECT_EQ(QFileInfo(*next.filePath).fileName(), QStringLiteral("Book (%1).pdf").arg(n));
    EXPECT_TRUE(next.filePath->startsWith(folder() + "/"));
    EXPECT_FALSE(QFileInfo(*next.filePath).fileName().contains('\\'));
  }
  QFile kept(QDir(folder()).filePath("Book.pdf"));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("caf\xc3\xa9 \xe6\x9d\xb1"));
  // Book.pdf and the numbers 1 to 100.
  EXPECT_EQ(names().size(), 101);  // no temporary file left behind
}

TEST_F(IOFileSaverTest, ALinkAtTheNextNameIsLeftAlone) {
  IOFileSaver saver(folder());
  ASSERT_TRUE(saver.saveFile("one", "Book.pdf").success);
  const QString outside = path("outside.txt");
  // An existence check follows the link and reports nothing there, so a saver relying on it would
  // take this name.
  ASSERT_TRUE(QFile::link(outside, QDir(folder()).filePath("Book (1).pdf")));  // dangling
  const FileSaveResult next = saver.saveFile("two", "Book.pdf");
  ASSERT_TRUE(next.success);
  EXPECT_EQ(QFileInfo(*next.filePath).fileName(), "Book (2).pdf");
  // Writing through the link would have created this target; renaming over it would have replaced
  // the link checked next.
  EXPECT_FALSE(QFile::exists(outside));
  EXPECT_TRUE(QFileInfo(QDir(folder()).filePath("Book (1).pdf")).isSymLink());
}

TEST_F(IOFileSaverTest, FailuresAreReportedAndLeaveNoFile) {
  // A file where the folder should be.
  QFile blocker(path("Documents"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // Documents is a plain file here, so the folder Documents/Exports cannot be made.
  const FileSaveResult blocked = IOFileSaver(folder()).saveFile("x", "Book.pdf");
  EXPECT_FALSE(blocked.success);
  EXPECT_TRUE(blocked.error->startsWith("Failed to save file: "));
  EXPECT_FALSE(blocked.filePath);

  // A folder that cannot be written.
  const QString locked = path("Locked");
  ASSERT_TRUE(QDir().mkpath(locked));
  QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  const FileSaveResult denied = IOFileSaver(locked).saveFile("x", "Book.pdf");
  // Restored before the first expectation, so that the temporary folder can be cleaned up whatever
  // the result.
  QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  // Root may write despite the permission bits, so the refusal can be expected only of other
  // users.
  if (::geteuid() != 0) {
    EXPECT_FALSE(denied.success);
    EXPECT_TRUE(denied.error->startsWith("Failed to save file: "));
    EXPECT_TRUE(QDir(locked).entryList(QDir::Files | QDir::Hidden).isEmpty());
  }

  // Names that would leave the folder are refused.
  for (const QString& name : {QStringLiteral("../Book.pdf"), QStringLiteral("a\\b.pdf"), QStringLiteral("..")}) {
    EXPECT_FALSE(IOFileSaver(path("Safe")).saveFile("x", name).success) << name.toStdString();
  }
  // Where "../Book.pdf" would have landed, seen from the folder Safe.
  EXPECT_FALSE(QFile::exists(path("Book.pdf")));
}

// A kill between write and rename leaves a hidden temporary; the next export
// into that folder removes it, and only files of that pattern.
TEST_F(IOFileSaverTest, TheNextExportRemovesAKilledExportsTemporary) {
  ASSERT_TRUE(QDir().mkpath(folder()));
  const QDir dir(folder());
  auto plant = [&](const QString& name) {
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("half an export");
  };
  // The one entry that has to go: a regular file with the hidden prefix and six characters after
  // it. The others each miss one condition: a longer tail, no leading dot, a directory, a link.
  plant(".tellwick-export-aB3xYz");
  plant(".tellwick-export-notes.txt");  // not a name the saver makes
  plant("tellwick-export-aB3xYz");
  ASSERT_TRUE(dir.mkdir(".tellwick-export-Dir123"));
  ASSERT_TRUE(QFile::link(path("outside.pdf"), dir.filePath(".tellwick-export-Link12")));

  IOFileSaver saver(folder());
  ASSERT_TRUE(saver.saveFile("whole", "Book.pdf").success);
  QStringList left = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  left.sort();
  EXPECT_EQ(left, QStringList({".tellwick-export-Dir123", ".tellwick-export-Link12", ".tellwick-export-notes.txt",
                               "Book.pdf", "tellwick-export-aB3xYz"}));
}

TEST_F(IOFileSaverTest, AnExportBeingWrittenKeepsItsTemporary) {
  IOFileSaver first(folder());
  IOFileSaver second(folder());
  QStringList seenMidway;
  first.setBeforeRenameForTesting([&] {
    // The first export is between write and rename when the second one runs.
    ASSERT_TRUE(second.saveFile("second", "Other.pdf").success);
    // Taken after the second export has finished, clean-up included, so the single entry found is
    // the first export's own temporary.
    seenMidway = QDir(folder()).entryList({".tellwick-export-*"}, QDir::Files | QDir::Hidden | QDir::System);
  });
  const FileSaveResult saved = first.saveFile("first", "Book.pdf");
  ASSERT_TRUE(saved.success) << saved.error.value_or("").toStdString();
  EXPECT_EQ(seenMidway.size(), 1);
  QFile file(*saved.filePath);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("first"));
  EXPECT_EQ(names(), QStringList({"Book.pdf", "Other.pdf"}));
}

// Exports go into a folder of their own, made on first use, never beside the library's files.
TEST_F(IOFileSaverTest, DefaultFolderIsTheExportsFolderInTheDocumentsFolder) {
  const QString folder = QDir(documentsDir()).filePath(QStringLiteral("Tellwick Exports"));
  // Removed first, so that the save below has to create it.
  QDir(folder).removeRecursively();
  EXPECT_EQ(QDir::cleanPath(defaultExportFolder()), QDir::cleanPath(folder));
  const FileSaveResult saved = getFileSaver()->saveFile("x", "Default Folder Check.txt");
  ASSERT_TRUE(saved.success);
  // The default folder must lie under the test's data root, not in the user's real documents.
  EXPECT_TRUE(saved.filePath->startsWith(qEnvironmentVariable("TELLWICK_DATA_ROOT")));
  EXPECT_EQ(QFileInfo(*saved.filePath).absolutePath(), QFileInfo(folder).absoluteFilePath());
  QFile::remove(*saved.filePath);
}

}  // namespace
}  // namespace tellwick::exporting
