/*
 * Checks what ZipWriter produces and what it refuses. addEntry() gathers entries, and finish()
 * gives back either the archive's bytes or the error, including one caused by an earlier
 * addEntry(). The bytes are examined in three ways: zipLocalHeaders walks them, the unzip program
 * tests and unpacks them, and single header fields are read at fixed offsets. The entry time, the
 * progress callback and the cancel callback are set before finish().
 */
#include "platform/zip/zip_writer.h"

#include <QFile>
#include <QProcess>
#include <QtEndian>
#include <algorithm>
#include <ctime>
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tellwick::zip {
namespace {

struct LocalHeader {
  QByteArray name;
  quint16 method = 0;
  quint16 flags = 0;
  quint16 extraLength = 0;
};

// Walks the local file headers the way a strict reader (an EPUB checker) does.
std::vector<LocalHeader> zipLocalHeaders(const QByteArray& bytes) {
  std::vector<LocalHeader> headers;
  qsizetype at = 0;
  const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
  // A local header has 30 fixed bytes before its name. The size test comes first so that no read
  // passes the end, and the walk stops at the first other signature, normally the central
  // directory's.
  while (at + 30 <= bytes.size() && qFromLittleEndian<quint32>(data + at) == 0x04034b50) {
    LocalHeader h;
    h.flags = qFromLittleEndian<quint16>(data + at + 6);
    h.method = qFromLittleEndian<quint16>(data + at + 8);
    const quint32 compressed = qFromLittleEndian<quint32>(data + at + 18);
    const quint16 nameLength = qFromLittleEndian<quint16>(data + at + 26);
    h.extraLength = qFromLittleEndian<quint16>(data + at + 28);
    h.name = bytes.mid(at + 30, nameLength);
    // Goes from one header to the next: the first entry in the test below, "mimetype" with 20
    // stored bytes, puts the second at 30 + 8 + 0 + 20 = 58.
    at += 30 + nameLength + h.extraLength + compressed;
    if (h.flags & 0x8) at += 16;  // data descriptor with signature
    headers.push_back(h);
  }
  return headers;
}

class ZipWriterTest : public testing::TempDirTest {};

TEST_F(ZipWriterTest, EntriesInOrderStoredOrDeflatedWithoutExtraFields) {
  ZipWriter writer;
  writer.addEntry("mimetype", "application/epub+zip", ZipCompression::stored);
  writer.addEntry("word/document.xml", QByteArray(5000, 'a'));
  writer.addEntry(QString::fromUtf8("kapitel/über.txt"), QByteArray("ü"));
  writer.addEntry("empty", QByteArray());
  const auto archive = writer.finish();
  ASSERT_TRUE(archive.ok());

  const auto headers = zipLocalHeaders(*archive);
  ASSERT_EQ(headers.size(), 4u);
  EXPECT_EQ(headers[0].name, "mimetype");
  EXPECT_EQ(headers[0].method, 0);
  EXPECT_EQ(headers[1].name, "word/document.xml");
  EXPECT_EQ(headers[1].method, 8);
  EXPECT_EQ(headers[2].name, QString::fromUtf8("kapitel/über.txt").toUtf8());
  for (const LocalHeader& h : headers) {
    SCOPED_TRACE(h.name.toStdString());
    EXPECT_EQ(h.extraLength, 0);
  }
  // The mimetype's bytes follow its 38-byte header directly.
  EXPECT_EQ(archive->mid(38, 20), "application/epub+zip");

  QFile file(path("a.zip"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(*archive);
  file.close();
  QProcess unzip;
  unzip.start("unzip", {"-t", path("a.zip")});
  ASSERT_TRUE(unzip.waitForFinished(30000));
  EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAllStandardOutput().toStdString();
  unzip.start("unzip", {"-p", path("a.zip"), "word/document.xml"});
  ASSERT_TRUE(unzip.waitForFinished(30000));
  EXPECT_EQ(unzip.readAllStandardOutput(), QByteArray(5000, 'a'));
}

TEST(ZipWriter, BadNamesAreErrors) {
  ZipWriter duplicate;
  duplicate.addEntry("a.xml", "1");
  duplicate.addEntry("a.xml", "2");
  const auto twice = duplicate.finish();
  ASSERT_FALSE(twice.ok());
  EXPECT_EQ(twice.error().kind, ZipErrorKind::invalidName);
  EXPECT_EQ(twice.error().detail, "a.xml");

  ZipWriter empty;
  empty.addEntry("", "1");
  ASSERT_FALSE(empty.finish().ok());

  // Having no entries is not an error: the archive is then just the end record, so it starts with
  // that record's signature.
  const auto none = ZipWriter().finish();
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(none->left(4), QByteArray("PK\x05\x06", 4));
}

TEST(ZipWriter, NamesThatCouldLeaveTheFolderAreRefused) {
  // An absolute path, a backslash, a drive, an empty segment, "." and ".." segments, and a
  // trailing slash.
  const char* unsafe[] = {"/etc/x", "a\\b", "C:x", "a//b", "./a", "a/../b", "..", "a/"};
  for (const char* name : unsafe) {
    SCOPED_TRACE(name);
    ZipWriter writer;
    writer.addEntry(QString::fromUtf8(name), "1");
    const auto archive = writer.finish();
    ASSERT_FALSE(archive.ok());
    EXPECT_EQ(archive.error().kind, ZipErrorKind::invalidName);
  }
  ZipWriter nul;
  // The length 3 is given because a plain C string would end at the NUL and leave the harmless
  // name "a".
  nul.addEntry(QString::fromUtf8("a\0b", 3), "1");
  EXPECT_FALSE(nul.finish().ok());
  EXPECT_TRUE(ZipWriter::isSafeEntryName("entities/npc/npc_a.b.json"));
}

TEST(ZipWriter, EntryTimesLevelsProgressAndCancel) {
  const QByteArray text = QByteArray("The river rose over Falmere. ").repeated(4000);
  auto sized = [&](int level) {
    ZipWriter writer;
    writer.addEntry("a.md", text, ZipCompression::deflate, level);
    return writer.finish()->size();
  };
  EXPECT_LT(sized(9), sized(1));

  ZipWriter writer;
  // 2020-01-02 03:04:06 local time, an even second as DOS times hold.
  std::tm when{};
  // tm_year counts from 1900, so 120 is 2020, and tm_mon from 0, so 0 is January.
  when.tm_year = 120;
  when.tm_mon = 0;
  when.tm_mday = 2;
  when.tm_hour = 3;
  when.tm_min = 4;
  when.tm_sec = 6;
  // -1 lets mktime work out daylight saving time itself; a wrong guess could shift the hour
  // checked below.
  when.tm_isdst = -1;
  writer.setEntryTime(std::mktime(&when));
  std::vector<double> progress;
  writer.setProgressCallback([&](double done) { progress.push_back(done); });
  writer.addEntry("a.md", text);
  writer.addEntry("b.png", QByteArray(1000, 'x'), ZipCompression::deflate, 1);
  const auto archive = writer.finish();
  ASSERT_TRUE(archive.ok());
  ASSERT_FALSE(progress.empty());
  EXPECT_DOUBLE_EQ(progress.back(), 1.0);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  // DOS time and date of the first local header: 03:04:06 and 2020-01-02.
  const auto* data = reinterpret_cast<const uchar*>(archive->constData());
  // Hours, minutes and half seconds are packed as 6144 + 128 + 3 = 6275.
  EXPECT_EQ(qFromLittleEndian<quint16>(data + 10), (3 << 11) | (4 << 5) | (6 / 2));
  // The year counts from 1980: 20480 + 32 + 2 = 20514.
  EXPECT_EQ(qFromLittleEndian<quint16>(data + 12), ((2020 - 1980) << 9) | (1 << 5) | 2);

  ZipWriter stopped;
  stopped.addEntry("a.md", text);
  // Asking to cancel from the first poll makes finish() return an error rather than an archive.
  stopped.setCancelCallback([] { return true; });
  const auto cancelled = stopped.finish();
  ASSERT_FALSE(cancelled.ok());
  EXPECT_EQ(cancelled.error().kind, ZipErrorKind::cancelled);
}

}  // namespace
}  // namespace tellwick::zip
