#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include "core/database/operations/document_operations.h"
#include "core/database/table_test_support.h"
#include "features/research/data/research_repository.h"
#include "platform/json/json_fwd.h"

namespace tellwick::research {
namespace {

class ResearchRepositoryTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().documentsTable());
    storage = std::make_shared<ResearchFileStorage>([this] { return path(QStringLiteral("docs")); });
    repository = std::make_unique<ResearchRepository>(
        std::shared_ptr<database::AppDatabase>(&db(), [](database::AppDatabase*) {}), storage);
    source = path(QStringLiteral("source.pdf"));
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF");
  }
  Json metadataOf(const std::string& id) {
    return Json::parse(database::DocumentOperations(db()).getDocumentById(id).value()->metadata.value());
  }

  std::shared_ptr<ResearchFileStorage> storage;
  std::unique_ptr<ResearchRepository> repository;
  QString source;
};

TEST_F(ResearchRepositoryTest, FilesAreCopiedUnderTheirDocumentsIdAtTheEndOfTheFolder) {
  auto first = repository->importFile(QStringLiteral("application/pdf"), std::string("res"), "p", source, "Map");
  ASSERT_TRUE(first.ok()) << first.error().toStdString();
  EXPECT_EQ(first.value().sortOrder, 0);
  EXPECT_EQ(QFileInfo(QString::fromStdString(first.value().filePath)).fileName().toStdString(),
            first.value().id + ".pdf");
  EXPECT_TRUE(
      QFileInfo::exists(QDir(path(QStringLiteral("docs"))).filePath(QString::fromStdString(first.value().filePath))));
  const Json meta = metadataOf(first.value().id);
  EXPECT_EQ(meta.dump(),
            Json::object({{"mediaType", "application/pdf"}, {"localFilePath", first.value().filePath}}).dump());
  const auto row = *database::DocumentOperations(db()).getDocumentById(first.value().id).value();
  EXPECT_EQ(row.documentType, "research");
  EXPECT_FALSE(row.includeInCompile);
  EXPECT_EQ(row.depth, 1);

  auto second = repository->importFile(QStringLiteral("video/webm"), std::string("res"), "p", source, "Clip");
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second.value().sortOrder, 1);
  EXPECT_TRUE(QString::fromStdString(second.value().filePath).endsWith(QStringLiteral(".bin")));

  auto page = repository->importWebPage(QStringLiteral("# Tides"), std::string("res"), "p",
                                        QStringLiteral("https://example.org/tides"), QStringLiteral("Tides"));
  ASSERT_TRUE(page.ok());
  EXPECT_EQ(page.value().sortOrder, 2);
  std::vector<std::string> keys;
  const Json pageMeta = metadataOf(page.value().id);
  for (const auto& [key, value] : pageMeta.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"mediaType", "localFilePath", "sourceUrl"}));
  QFile written(QDir(path(QStringLiteral("docs"))).filePath(QString::fromStdString(page.value().filePath)));
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), "# Tides");
}

TEST_F(ResearchRepositoryTest, BadSourcesAndPathsStoreNothing) {
  for (const QString& bad : {path(QStringLiteral("missing.pdf")), path()}) {
    auto item = repository->importFile(QStringLiteral("application/pdf"), std::string("res"), "p", bad, "X");
    EXPECT_FALSE(item.ok()) << bad.toStdString();
  }
  EXPECT_TRUE(database::DocumentOperations(db()).getChildDocuments("res").value().empty());
  EXPECT_FALSE(repository->importFile(QStringLiteral("application/pdf"), std::nullopt, "../x", source, "X").ok());
  EXPECT_FALSE(storage->resolveAbsolutePath(QStringLiteral("../outside.pdf")).ok());
}

}  // namespace
}  // namespace tellwick::research
