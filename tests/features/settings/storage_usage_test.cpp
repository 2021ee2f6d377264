/*
 * Checks how the space taken by research files is formatted, counted per project, summed and shown
 * in a settings tile. Files of known size are written below a temporary folder. The storage object
 * finds them through a callback, measureStorage adds them up, and the indicator shows the total
 * with one row per project that has files. The indicator is still loading right after it is shown,
 * so its test waits before reading labels.
 */
#include "features/settings/presentation/storage_usage_indicator.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>

#include "features/research/data/research_file_storage.h"
#include "features/settings/presentation/settings_widgets.h"
#include "support/test_support.h"

namespace tellwick::settings {
namespace {

class StorageUsageTest : public testing::TempDirTest {
 protected:
  // The callback keeps a pointer to the fixture, so the storage may only be used while the test is
  // running.
  std::shared_ptr<research::ResearchFileStorage> storage() {
    return std::make_shared<research::ResearchFileStorage>([this] { return path(); });
  }

  // Writes `bytes` bytes to projects/<id>/research/<name>.
  void writeResearch(const QString& id, const QString& name, int bytes) {
    // The id goes into the path unchanged, so an id with slashes creates nested folders. The
    // counting test relies on this.
    const QString folder = path(QStringLiteral("projects/%1/research").arg(id));
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(QDir(folder).filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file is closed, and its data flushed, when it goes out of scope on return, so its size
    // is complete before a test counts it.
    file.write(QByteArray(bytes, 'x'));
  }
};

TEST(StorageFormatTest, FormatsBytesByTheLargestUnitReached) {
  // The unit is chosen before rounding. 1048575 bytes is one short of a megabyte, so it stays in
  // KB, and 1048575 / 1024 = 1023.999 rounds to "1024.0 KB".
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0 B"},          {1023, "1023 B"},        {1024, "1.0 KB"},         {1536, "1.5 KB"},
      {1048575, "1024.0 KB"}, {1048576, "1.0 MB"}, {1073741823, "1024.0 MB"}, {1073741824, "1.0 GB"},
  };
  for (const auto& [bytes, text] : cases) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(formatBytes(bytes), QString::fromLatin1(text));
  }
}

TEST_F(StorageUsageTest, CountsTheFilesDirectlyInsideTheResearchFolder) {
  auto files = storage();
  // A project whose folder was never created counts as 0 rather than as a failure.
  EXPECT_EQ(files->getProjectMediaSizeBytes(QStringLiteral("never-imported")), 0);
  writeResearch(QStringLiteral("p1"), QStringLiteral("a.png"), 100);
  writeResearch(QStringLiteral("p1"), QStringLiteral("b.md"), 23);
  // Lands in projects/p1/research/sub/research/deep.pdf. A recursive count would give 1123 instead
  // of 100 + 23 = 123.
  writeResearch(QStringLiteral("p1/research/sub"), QStringLiteral("deep.pdf"), 1000);
  EXPECT_EQ(files->getProjectMediaSizeBytes(QStringLiteral("p1")), 123);
}

TEST_F(StorageUsageTest, RefusesProjectIdsThatAreNotOneFolderName) {
  auto files = storage();
  writeResearch(QStringLiteral("p1"), QStringLiteral("a.png"), 100);
  // "projects/research" would be the folder of a project called "..".
  ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("research"))));
  // The id "p1/../p1" would lead back to the folder holding 100 bytes, so a size of 0 shows that
  // the id is refused, not resolved.
  for (const char* id : {"", ".", "..", "p1/../p1", "a\\b", "/etc"}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(files->projectResearchDir(QString::fromLatin1(id)));
    EXPECT_EQ(files->getProjectMediaSizeBytes(QString::fromLatin1(id)), 0);
  }
  // The counterpart to the loop: a plain folder name is accepted, so the refusals are not a
  // blanket answer.
  EXPECT_TRUE(files->projectResearchDir(QStringLiteral("p1")));
}

TEST_F(StorageUsageTest, AResearchPathThatIsNoFolderCountsAsEmpty) {
  ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("projects/p1"))));
  // A regular file takes the name where the folder would be. Its parent is created first, since
  // opening a file does not create folders.
  QFile blocker(path(QStringLiteral("projects/p1/research")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.write("not a folder");
  blocker.close();
  EXPECT_EQ(storage()->getProjectMediaSizeBytes(QStringLiteral("p1")), 0);
}

TEST_F(StorageUsageTest, ProjectsWithOneTitleAreCountedApart) {
  writeResearch(QStringLiteral("p1"), QStringLiteral("a.png"), 1024);
  writeResearch(QStringLiteral("p2"), QStringLiteral("b.png"), 2048);
  // The total is 1024 + 2048 = 3072. "Empty" has no files and gets no row, so three projects give
  // two entries.
  const StorageUsage usage = measureStorage(
      {{QStringLiteral("p1"), QStringLiteral("Draft")}, {QStringLiteral("p0"), QStringLiteral("Empty")},
       {QStringLiteral("p2"), QStringLiteral("Draft")}},
      *storage());
  EXPECT_EQ(usage.totalBytes, 3072);
  ASSERT_EQ(usage.perProject.size(), 2u);
  // Entries carry the title and not the id. Grouping by title would merge both drafts into a
  // single entry of 3072 bytes.
  EXPECT_EQ(usage.perProject[0], std::make_pair(QStringLiteral("Draft"), std::int64_t(1024)));
  EXPECT_EQ(usage.perProject[1], std::make_pair(QStringLiteral("Draft"), std::int64_t(2048)));
}

TEST_F(StorageUsageTest, TheTileSaysHowMuchIsUsedAcrossHowManyProjects) {
  writeResearch(QStringLiteral("p1"), QStringLiteral("a.png"), 1024);
  writeResearch(QStringLiteral("p2"), QStringLiteral("b.png"), 1024);
  struct Case {
    const char* name;
    // No value means the project list could not be read. The tile then shows the same text as for
    // a project without files.
    std::optional<std::vector<StorageProject>> projects;
    QString subtitle;
    std::size_t rows;
  };
  const Case cases[] = {
      {"no files", std::vector<StorageProject>{{QStringLiteral("p9"), QStringLiteral("Blank")}},
       "No research files stored", 0},
      {"one project", std::vector<StorageProject>{{QStringLiteral("p1"), QStringLiteral("One")}},
       "1.0 KB used across 1 project", 1},
      {"two projects", std::vector<StorageProject>{{QStringLiteral("p1"), QStringLiteral("One")},
                                                   {QStringLiteral("p2"), QStringLiteral("Two")}},
       "2.0 KB used across 2 projects", 2},
      {"projects cannot be read", std::nullopt, "No research files stored", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The callback refers to the current case, which outlives the indicator because the indicator
    // is destroyed at the end of each pass.
    StorageUsageIndicator indicator(StorageUsageDeps{[&c] { return c.projects; }, storage()});
    indicator.show();
    EXPECT_TRUE(indicator.isLoading());
    // The labels hold the final numbers only once loading has ended, and a timeout stops the test
    // here instead of comparing unfinished text.
    ASSERT_TRUE(testing::waitUntil([&] { return !indicator.isLoading(); }));
    EXPECT_EQ(indicator.tile()->subtitleLabel()->text(), c.subtitle);
    EXPECT_EQ(indicator.rowTexts().size(), c.rows);
    // Counts the real label widgets as well, so a row that is reported but never built would be
    // caught.
    EXPECT_EQ(indicator.findChildren<QLabel*>(QStringLiteral("storageRowTitle")).size(), int(c.rows));
  }
}

}  // namespace
}  // namespace tellwick::settings
