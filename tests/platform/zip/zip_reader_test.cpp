/*
 * Runs ZipReader over archives built in memory, some whole and some damaged, and checks the
 * listing, the lookup by name, the data and the errors. archiveOf makes the bytes with ZipWriter,
 * and patchFirstEntry alters one header field through put16 or put32 where a test needs a fault. A
 * reader is opened on the bytes first and then asked for entries or data. Failures come back as
 * values that hold the error and, for limits, which limit was hit.
 */
#include "platform/zip/zip_reader.h"

#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "platform/zip/zip_writer.h"
#include "support/outside_programs.h"
#include "support/test_support.h"
#include "support/zip_bomb.h"

namespace tellwick::zip {
namespace {

// Names are taken as they are under ZipNames::any, since tests here need entries such as
// "../outside.txt" that a default writer refuses. A failed build is reported without ending the
// test, and the caller then gets an empty array.
QByteArray archiveOf(const std::vector<std::pair<QString, QByteArray>>& entries,
                     ZipCompression compression = ZipCompression::deflate) {
  ZipWriter writer(ZipNames::any);
  for (const auto& [name, data] : entries) writer.addEntry(name, data, compression);
  auto archive = writer.finish();
  EXPECT_TRUE(archive.ok());
  return archive.ok() ? *archive : QByteArray();
}

// The two bytes from `at` must already exist, as the write neither checks nor grows the array.
void put16(QByteArray& bytes, qsizetype at, quint16 value) {
  qToLittleEndian(value, reinterpret_cast<uchar*>(bytes.data() + at));
}
void put32(QByteArray& bytes, qsizetype at, quint32 value) {
  qToLittleEndian(value, reinterpret_cast<uchar*>(bytes.data() + at));
}

// Offsets of the first entry's local header (0) and central header; the
// same field is patched in both so the archive stays consistent.
qsizetype centralHeader(const QByteArray& bytes) { return bytes.indexOf(QByteArray("PK\x01\x02", 4)); }

// localField counts from the start of the archive, centralField from the central header. The two
// differ by 2 for the fields used here (6 and 8, 8 and 10, 14 and 16), because the central header
// has one more 16-bit field near its start.
void patchFirstEntry(QByteArray& bytes, int localField, int centralField, quint32 value, int width) {
  const qsizetype central = centralHeader(bytes);
  ASSERT_GT(central, 0);
  if (width == 2) {
    put16(bytes, localField, static_cast<quint16>(value));
    put16(bytes, central + centralField, static_cast<quint16>(value));
  } else {
    put32(bytes, localField, value);
    put32(bytes, central + centralField, value);
  }
}

using testing::zeroBomb;

long peakResidentMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;  // kilobytes on Linux
}

class ZipReaderTest : public testing::TempDirTest {};

TEST_F(ZipReaderTest, EntriesInCentralDirectoryOrderAsPythonListsThem) {
  const QByteArray archive = archiveOf({
      {"[Content_Types].xml", "<Types/>"},
      {"word/", {}},
      {"word/document.xml", QByteArray(20000, 'x')},
      {QString::fromUtf8("kapitel/über.txt"), "ü"},
      {"../outside.txt", "names are keys"},
      {"/absolute.txt", "a"},
      {"C:\\drive.txt", "c"},
  });
  QFile file(path("a.zip"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(archive);
  file.close();
  const auto python = testing::runOutsideProgram(
      "/usr/bin/python3",
      {"-c", "import sys, zipfile\nfor i in zipfile.ZipFile(sys.argv[1]).infolist(): print(i.filename, i.file_size)",
       path("a.zip")},
      "python3");
  ASSERT_TRUE(python);
  ASSERT_EQ(python->exitCode, 0) << python->errors.toStdString();

  ZipReader reader;
  ASSERT_TRUE(reader.open(archive).ok());
  QStringList ours;
  // Built in the form Python prints, name, space, size, so that "word/" gives "word/ 0" and the
  // two lists compare line by line.
  for (const ZipEntry& entry : reader.entries()) ours << entry.name + ' ' + QString::number(entry.size);
  EXPECT_EQ(ours, QString::fromUtf8(python->output).trimmed().split('\n'));

  EXPECT_TRUE(reader.entries()[1].isDirectory);
  EXPECT_FALSE(reader.entries()[2].isDirectory);
  EXPECT_LT(reader.entries()[2].compressedSize, reader.entries()[2].size);
  const auto document = reader.read(*reader.indexOf("word/document.xml"));
  ASSERT_TRUE(document.ok());
  EXPECT_EQ(*document, QByteArray(20000, 'x'));
  const auto outside = reader.read(*reader.indexOf("../outside.txt"));
  ASSERT_TRUE(outside.ok());
  EXPECT_EQ(*outside, "names are keys");
  EXPECT_FALSE(reader.indexOf("WORD/DOCUMENT.XML"));
}

TEST(ZipReader, HostileArchivesGiveTheirErrors) {
  const QByteArray good = archiveOf({{"word/document.xml", QByteArray(5000, 'a')}, {"b.txt", "b"}});
  QByteArray encrypted = good;
  patchFirstEntry(encrypted, 6, 8, 0x1, 2);  // general purpose flag 0: encrypted
  QByteArray method = good;
  patchFirstEntry(method, 8, 10, 97, 2);  // WavPack
  QByteArray crc = good;
  // Both headers agree on the false checksum, so the mismatch can come to light only against the
  // data.
  patchFirstEntry(crc, 14, 16, 0x12345678, 4);

  struct Case {
    const char* name;
    QByteArray bytes;
    bool opens;
    ZipReadError expected;
  } cases[] = {
      {"not a ZIP at all", "Hello, this is a letter.", false, ZipReadError::notAnArchive},
      {"empty", {}, false, ZipReadError::notAnArchive},
      {"truncated", good.left(good.size() / 2), false, ZipReadError::truncatedOrCorrupt},
      {"encrypted entry", encrypted, true, ZipReadError::encryptedEntry},
      {"unsupported method", method, true, ZipReadError::unsupportedMethod},
      {"CRC mismatch", crc, true, ZipReadError::crcMismatch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZipReader reader;
    const auto opened = reader.open(c.bytes);
    // Damage to the archive's structure fails at open(); a fault in one entry passes open() and
    // shows when that entry is read.
    if (!c.opens) {
      ASSERT_FALSE(opened.ok());
      EXPECT_EQ(opened.error().error, c.expected);
      continue;
    }
    ASSERT_TRUE(opened.ok());
    const auto read = reader.read(0);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().error, c.expected);
    EXPECT_EQ(read.error().entryName, "word/document.xml");
    // The other entry is still readable.
    const auto other = reader.read(1);
    ASSERT_TRUE(other.ok());
    EXPECT_EQ(*other, "b");
  }
}

TEST(ZipReader, ABombIsRefusedAtTheEntryLimitWithoutHoldingItsSize) {
  // 512 MiB of zeros in about half a megabyte, its headers claiming 1,000 bytes.
  const QByteArray bomb = zeroBomb(qint64(512) << 20, 1000);
  ASSERT_LT(bomb.size(), 4 << 20);
  // The limits are bytes per entry, bytes in all, and number of entries. 512 MiB would break both
  // byte limits; the entry's 32 MiB is met first.
  ZipReader reader(ZipLimits{qint64(32) << 20, qint64(64) << 20, 10});
  ASSERT_TRUE(reader.open(bomb).ok());
  // The listing repeats the header's 1,000 bytes, far under the limit, so the refusal below must
  // come from counting what is really unpacked.
  EXPECT_EQ(reader.entries()[0].size, 1000u);
  const auto read = reader.read(0);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().error, ZipReadError::limitReached);
  EXPECT_EQ(read.error().limit, ZipLimit::entrySize);
  EXPECT_EQ(read.error().entryName, "zeros.bin");
  // The peak of the whole test process: far below the bomb's 512 MiB.
  EXPECT_LT(peakResidentMegabytes(), 300);

}

TEST(ZipReader, TheArchiveLimitCountsEverythingRead) {
  const QByteArray three = QByteArray(3 << 20, '\0');
  const QByteArray archive = archiveOf({{"a", three}, {"b", three}, {"c", three}});
  // Each entry's 3 MiB is under the 4 MiB entry limit. The running total goes 3, 6, 9 MiB, and 9
  // passes the 8 MiB archive limit at the third read.
  ZipReader reader(ZipLimits{qint64(4) << 20, qint64(8) << 20, 10});
  ASSERT_TRUE(reader.open(archive).ok());
  EXPECT_TRUE(reader.read(0).ok());
  EXPECT_TRUE(reader.read(1).ok());
  const auto third = reader.read(2);
  ASSERT_FALSE(third.ok());
  EXPECT_EQ(third.error().error, ZipReadError::limitReached);
  EXPECT_EQ(third.error().limit, ZipLimit::archiveSize);
  EXPECT_EQ(third.error().entryName, "c");
}

TEST(ZipReader, MoreEntriesThanTheLimitAreRefusedAtOpening) {
  ZipWriter writer;
  // The bound is inclusive, so 100,001 entries are written, which the default limits refuse.
  for (int i = 0; i <= 100'000; ++i) writer.addEntry(QString::number(i), {}, ZipCompression::stored);
  const auto archive = writer.finish();
  ASSERT_TRUE(archive.ok());
  ZipReader reader;
  const auto opened = reader.open(*archive);
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error().error, ZipReadError::limitReached);
  EXPECT_EQ(opened.error().limit, ZipLimit::entryCount);
  EXPECT_TRUE(reader.entries().empty());

  // A count equal to the limit is allowed: three entries under a limit of 3.
  ZipReader small(ZipLimits{1 << 20, 1 << 20, 3});
  EXPECT_TRUE(small.open(archiveOf({{"a", "1"}, {"b", "2"}, {"c", "3"}})).ok());
}

TEST(ZipReader, DuplicateNamesAreAllListedAndTheFirstIsFound) {
  QByteArray archive = archiveOf({{"word/a.xml", "first"}, {"word/b.xml", "second"}});
  // Both headers of the second entry renamed to the first's name.
  for (qsizetype at = archive.indexOf("word/b.xml"); at >= 0; at = archive.indexOf("word/b.xml", at)) {
    // Both names are 10 bytes long, so the lengths and offsets in the headers stay right. The new
    // text no longer matches, so the next search moves on from here, and the loop ends at -1.
    archive.replace(at, 10, "word/a.xml");
  }
  ZipReader reader;
  ASSERT_TRUE(reader.open(archive).ok());
  ASSERT_EQ(reader.entries().size(), 2u);
  EXPECT_EQ(reader.entries()[0].name, "word/a.xml");
  EXPECT_EQ(reader.entries()[1].name, "word/a.xml");
  EXPECT_EQ(reader.indexOf("word/a.xml"), 0u);
  EXPECT_EQ(*reader.read(0), "first");
  EXPECT_EQ(*reader.read(1), "second");
}

}  // namespace
}  // namespace tellwick::zip
