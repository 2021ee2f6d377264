#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include "core/database/operations/document_operations.h"
#include "core/database/table_test_support.h"
#include "features/research/data/research_repository.h"
#include "features/research/bloc/research_bloc.h"
#include <QCoreApplication>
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
                                        QStringLiteral("https://reader:secret@example.org/tides"), QStringLiteral("Tides"));
  ASSERT_TRUE(page.ok());
  EXPECT_EQ(page.value().sortOrder, 2);
  EXPECT_TRUE(page.value().filePath.empty());
  // The note lives in the row itself; the metadata keeps its two keys in this order, and no user-info.
  EXPECT_EQ(metadataOf(page.value().id).dump(),
            R"({"mediaType":"text/markdown","sourceUrl":"https://example.org/tides"})");
  const auto pageRow = *database::DocumentOperations(db()).getDocumentById(page.value().id).value();
  EXPECT_EQ(pageRow.content, "# Tides");
  EXPECT_EQ(pageRow.documentType, "research");
  QDirIterator files(path(QStringLiteral("docs")), QDir::Files, QDirIterator::Subdirectories);
  QStringList filesAfter;
  while (files.hasNext()) filesAfter << QFileInfo(files.next()).fileName();
  for (const QString& name : filesAfter) EXPECT_FALSE(name.startsWith(QString::fromStdString(page.value().id)));
  EXPECT_FALSE(repository->importWebPage(QString(), std::nullopt, "p", QStringLiteral("https://example.org/"), "Empty").ok());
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

TEST_F(ResearchRepositoryTest, NewItemsSitOneLevelBelowTheirFolderAndAfterTheRootItems) {
  database::DocumentOperations documents(db());
  auto folder = database::DocumentsTableCompanion::insert("deep", "p", "Deep folder");
  folder.depth = 2;
  folder.isFolder = true;
  ASSERT_TRUE(documents.insertDocument(folder).ok());
  auto root = database::DocumentsTableCompanion::insert("r0", "p", "Root");
  root.sortOrder = 0;
  ASSERT_TRUE(documents.insertDocument(root).ok());

  auto inFolder = repository->importFile(QStringLiteral("image/jpeg"), std::string("deep"), "p", source, "Photo");
  ASSERT_TRUE(inFolder.ok()) << inFolder.error().toStdString();
  EXPECT_EQ(documents.getDocumentById(inFolder.value().id).value()->depth, 3);
  std::vector<std::int64_t> orders;
  for (int i = 0; i < 2; ++i) {
    auto loose = repository->importFile(QStringLiteral("image/jpeg"), std::nullopt, "p", source, "Loose");
    ASSERT_TRUE(loose.ok());
    orders.push_back(loose.value().sortOrder);
    EXPECT_EQ(documents.getDocumentById(loose.value().id).value()->depth, 0);
  }
  // The folder row itself sits at the root with sort order 0 as well.
  EXPECT_EQ(orders, (std::vector<std::int64_t>{1, 2}));
  // Named by the new id with the type's extension, whatever the source's name.
  EXPECT_EQ(inFolder.value().filePath, "projects/p/research/" + inFolder.value().id + ".jpg");
  EXPECT_EQ(metadataOf(inFolder.value().id).dump(),
            R"({"mediaType":"image/jpeg","localFilePath":"projects/p/research/)" + inFolder.value().id + R"(.jpg"})");
}

TEST_F(ResearchRepositoryTest, AFileOverTheLimitIsRefusedAndNothingIsCopied) {
  const QString huge = path(QStringLiteral("huge.bin"));
  QFile f(huge);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_TRUE(f.resize(qint64(600) * 1024 * 1024));  // sparse: no 600 MB written
  f.close();
  auto item = repository->importFile(QStringLiteral("application/pdf"), std::nullopt, "p", huge, "Huge");
  ASSERT_FALSE(item.ok());
  EXPECT_EQ(item.error(), QStringLiteral("This file is too large to import (600.0 MB). The limit is 512 MB."));
  EXPECT_TRUE(QDir(path(QStringLiteral("docs/projects/p/research"))).entryList(QDir::Files).isEmpty());
  EXPECT_TRUE(database::DocumentOperations(db()).getRootDocuments("p").value().empty());
  EXPECT_FALSE(storage->importFile(QStringLiteral("pdf"), QStringLiteral("x"), QStringLiteral("p"), huge).ok());
}

TEST_F(ResearchRepositoryTest, AStoredPathOpensOnlyAFileInTheProjectsOwnResearchFolder) {
  auto item = repository->importFile(QStringLiteral("application/pdf"), std::nullopt, "p", source, "Map");
  ASSERT_TRUE(item.ok());
  const QString stored = QString::fromStdString(item.value().filePath);
  const QString docs = path(QStringLiteral("docs"));
  ASSERT_TRUE(QDir().mkpath(docs + QStringLiteral("/projects/other/research")));
  QFile other(docs + QStringLiteral("/projects/other/research/x.txt"));
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.close();
  // A link inside the folder that leads out of it.
  ASSERT_TRUE(QFile::link(path(QStringLiteral("source.pdf")), docs + QStringLiteral("/projects/p/research/link.pdf")));

  EXPECT_TRUE(storage->resolveResearchFile(stored, QStringLiteral("p")));
  QString backslashed = stored;
  backslashed.replace(QLatin1Char('/'), QLatin1Char('\\'));
  EXPECT_TRUE(storage->resolveResearchFile(backslashed, QStringLiteral("p")));
  for (const QString& bad : {QStringLiteral("../../.ssh/id_rsa"), QStringLiteral("/etc/passwd"),
                             QStringLiteral("C:\\Users\\x\\a.pdf"), QStringLiteral("\\\\server\\share\\a.pdf"),
                             QStringLiteral("projects/other/research/x.txt"), QStringLiteral("projects/p/research/../../other/research/x.txt"),
                             QStringLiteral("projects/p/research/link.pdf"), QStringLiteral("projects/p/research/missing.pdf"),
                             QStringLiteral("projects/p/research/sub/a.pdf")}) {
    EXPECT_FALSE(storage->resolveResearchFile(bad, QStringLiteral("p"))) << bad.toStdString();
  }
}

TEST_F(ResearchRepositoryTest, TheStateHolderTellsAFailedRenameOrDelete) {
  auto item = repository->importFile(QStringLiteral("application/pdf"), std::nullopt, "p", source, "Map");
  ASSERT_TRUE(item.ok());
  ResearchBloc bloc(std::shared_ptr<ResearchRepository>(repository.get(), [](ResearchRepository*) {}));
  const auto settled = [&] {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  };
  bloc.add(RenameResearchItem(item.value().id, QStringLiteral("Harbour map")));
  settled();
  EXPECT_TRUE(std::holds_alternative<ResearchInitial>(bloc.state()));
  EXPECT_EQ(database::DocumentOperations(db()).getDocumentById(item.value().id).value()->title, "Harbour map");
  const struct {
    std::shared_ptr<ResearchEvent> event;
    QString message;
  } cases[] = {
      {std::make_shared<RenameResearchItem>("nope", QStringLiteral("X")),
       QStringLiteral("Failed to rename research item: research item not found")},
      {std::make_shared<RenameResearchItem>(item.value().id, QStringLiteral("  ")),
       QStringLiteral("Failed to rename research item: the title is empty")},
      {std::make_shared<DeleteResearchItem>("nope"), QStringLiteral("Failed to delete research item: research item not found")},
  };
  for (const auto& c : cases) {
    bloc.add(std::shared_ptr<const ResearchEvent>(c.event));
    settled();
    const auto* error = std::get_if<ResearchError>(&bloc.state());
    ASSERT_TRUE(error) << c.message.toStdString();
    EXPECT_EQ(error->message, c.message);
  }
  bloc.add(DeleteResearchItem(item.value().id));
  settled();
  EXPECT_TRUE(database::DocumentOperations(db()).getDocumentById(item.value().id).value()->isDeleted);
}

}  // namespace
}  // namespace tellwick::research
