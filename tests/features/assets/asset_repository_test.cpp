/*
 * Exercises the import and look-up of project images against a real database table and real files.
 * An import checks the project id, the extension and the leading bytes, copies the file into the
 * project's folder under assets, and records a row; the tests look at both the folder and the
 * table, since the two have to agree. Listing reads the rows, while finding a file also needs the
 * copy on disk. Most tests make fresh project ids, so their folders and rows do not mix.
 */
#include <gmock/gmock.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include "core/database/table_test_support.h"
#include "features/assets/data/repositories/asset_repository.h"
#include "platform/paths/app_paths.h"

namespace tellwick::assets {
namespace {

// The lengths are given because these bytes contain zeros, and a plain C string would end at the
// first one.
const QByteArray kPng("\x89PNG\r\n\x1a\n\0\0\0\x0d", 12);
const QByteArray kJpeg("\xFF\xD8\xFF\xE0", 4);
const QByteArray kWebp("RIFF\x10\0\0\0WEBPVP8 ", 16);

std::string newProjectId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

QString assetsFolder() { return QDir(documentsDir()).filePath(QStringLiteral("assets")); }

// A folder that does not exist gives an empty list as well, so an empty result covers both
// "nothing left behind" and "never created".
QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files); }

class AssetRepositoryTest : public testing::DatabaseTest {
 protected:
  // The base class goes first, since the table is created in the database it sets up.
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().projectAssetsTable());
  }

  // Writes an input file and returns its path. The QFile closes when it goes out of scope, so the
  // bytes are on disk before an import reads them.
  QString source(const QString& name, const QByteArray& bytes) {
    const QString file = path(name);
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    return file;
  }

  // A new repository for each call, so what one call leaves for the next has to come from the
  // table or the disk, not from memory.
  AssetRepository repo() { return AssetRepository(db()); }
};

TEST_F(AssetRepositoryTest, ContentMustMatchTheExtension) {
  struct Case {
    const char* name;
    QString fileName;
    QByteArray bytes;
    std::optional<std::string> mimeType;  // none: refused as a mismatch
  };
  // An import is refused only where the bytes are recognised and contradict a known extension. If
  // either side is unknown it passes, and the MIME type follows the extension: "hello" named
  // art.gif is recorded as image/gif, and PNG bytes named notes.xyz as application/octet-stream.
  const Case cases[] = {
      {"jpeg bytes named png", "photo.png", kJpeg, std::nullopt},
      {"webp bytes named png", "photo.png", kWebp, std::nullopt},
      {"png bytes, unknown extension", "notes.xyz", kPng, "application/octet-stream"},
      {"too short to recognise", "scan.png", QByteArray("\x89P", 2), "image/png"},
      {"webp from bytes 8 to 11", "pic.webp", kWebp, "image/webp"},
      {"pdf named pdf", "doc.pdf", QByteArray("%PDF-1.7"), "application/pdf"},
      {"unrecognised content", "art.gif", QByteArray("hello"), "image/gif"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string project = newProjectId();
    const QString folder = QDir(assetsFolder()).filePath(QString::fromStdString(project));
    auto imported = repo().importImage(project, source(c.fileName, c.bytes));
    if (!c.mimeType) {
      ASSERT_FALSE(imported.ok());
      EXPECT_EQ(imported.error().kind, AssetErrorKind::contentMismatch);
      EXPECT_EQ(imported.error().message,
                "File content does not match its extension. The file may be corrupted or mislabelled.");
      EXPECT_TRUE(filesIn(folder).isEmpty());
      // The id is new in each round, so a count of 0 speaks for this import alone.
      EXPECT_EQ(rawRow("SELECT COUNT(*) AS n FROM project_assets WHERE project_id = ?", {project})["n"].asInt(), 0);
      continue;
    }
    ASSERT_TRUE(imported.ok()) << imported.error().message;
    EXPECT_EQ(rawRow("SELECT mime_type FROM project_assets WHERE id = ?", {imported.value().id})["mime_type"].asText(),
              *c.mimeType);
  }
}

TEST_F(AssetRepositoryTest, GoodImageLandsInTheProjectFolderWithItsRow) {
  const std::string project = newProjectId();
  auto imported = repo().importImage(project, source("cover.png", kPng), "chapter_header");
  ASSERT_TRUE(imported.ok()) << imported.error().message;
  const ProjectAsset& asset = imported.value();

  // The copy is named after the asset's id and the original extension. The user's own file name
  // lives on only in the row, so two imports of cover.png do not collide.
  const QString expectedPath =
      QDir(assetsFolder()).filePath(QString::fromStdString(project + "/" + asset.id + ".png"));
  EXPECT_EQ(QString::fromStdString(asset.localPath), QDir::cleanPath(expectedPath));
  EXPECT_EQ(asset.fileName, "cover.png");
  EXPECT_EQ(asset.projectId, project);
  EXPECT_EQ(asset.assetType, "chapter_header");
  QFile copy(expectedPath);
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  EXPECT_EQ(copy.readAll(), kPng);

  const auto row = rawRow("SELECT * FROM project_assets WHERE id = ?", {asset.id});
  EXPECT_EQ(row["project_id"].asText(), project);
  EXPECT_EQ(row["file_name"].asText(), "cover.png");
  EXPECT_EQ(row["mime_type"].asText(), "image/png");
  EXPECT_EQ(row["size_bytes"].asInt(), kPng.size());
  // An import leaves the pixel size null, so readers of these columns must cope with that.
  EXPECT_TRUE(row["width_px"].isNull());
  EXPECT_TRUE(row["height_px"].isNull());
  EXPECT_EQ(row["local_path"].asText(), asset.localPath);
  EXPECT_EQ(row["asset_type"].asText(), "chapter_header");
  EXPECT_EQ(asset.toString(), "ProjectAsset(id: " + asset.id + ", fileName: cover.png, assetType: chapter_header, "
                                  "project: " + project + ")");
}

// A copy without its row would be an orphan no screen lists or deletes.
TEST_F(AssetRepositoryTest, AFailedRecordLeavesNoCopyBehind) {
  const std::string project = newProjectId();
  const QString folder = QDir(assetsFolder()).filePath(QString::fromStdString(project));
  // With the table gone the insert must fail, while the source itself is a good PNG that could be
  // copied.
  ASSERT_TRUE(connection().execute("DROP TABLE project_assets").ok());
  auto imported = repo().importImage(project, source("cover.png", kPng));
  ASSERT_FALSE(imported.ok());
  EXPECT_TRUE(filesIn(folder).isEmpty());
}

TEST_F(AssetRepositoryTest, RefusesIdsAndExtensionsThatCouldEscapeOrMislead) {
  struct Case {
    const char* name;
    std::string projectId;
    QString fileName;
    AssetErrorKind expected;
  };
  // The bytes are a valid PNG in each case, so the id or the extension is what gets refused. The
  // long extension has eleven characters.
  const Case cases[] = {
      {"parent folder", "../x", "a.png", AssetErrorKind::invalidProjectId},
      {"nested path", newProjectId() + "/../../x", "a.png", AssetErrorKind::invalidProjectId},
      {"empty id", "", "a.png", AssetErrorKind::invalidProjectId},
      {"extension too long", newProjectId(), "a.abcdefghijk", AssetErrorKind::unsupportedExtension},
      {"extension with a blank", newProjectId(), "a.p g", AssetErrorKind::unsupportedExtension},
  };
  const QStringList before = QDir(documentsDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto imported = repo().importImage(c.projectId, source(c.fileName, kPng));
    ASSERT_FALSE(imported.ok());
    EXPECT_EQ(imported.error().kind, c.expected);
  }
  EXPECT_EQ(QDir(documentsDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
  // Below the assets folder, both "../x" and "<id>/../../x" lead to x in the documents folder,
  // which is where an escaped copy would have landed.
  EXPECT_FALSE(QFileInfo::exists(QDir(documentsDir()).filePath("x")));
  EXPECT_EQ(rawRow("SELECT COUNT(*) AS n FROM project_assets")["n"].asInt(), 0);
}

TEST_F(AssetRepositoryTest, ListsOnlyImagesNewestFirstAndFindsFilesThatStillExist) {
  const std::string project = newProjectId();
  auto first = repo().importImage(project, source("one.png", kPng));
  auto header = repo().importImage(project, source("head.png", kPng), "chapter_header");
  auto ornament = repo().importImage(project, source("orn.png", kPng), "ornament");
  // A name without an extension is accepted, and the stored copy then has none either, not even a
  // trailing dot.
  auto second = repo().importImage(project, source("two", kPng));  // no extension
  auto elsewhere = repo().importImage(newProjectId(), source("other.png", kPng));
  ASSERT_TRUE(first.ok() && header.ok() && ornament.ok() && second.ok() && elsewhere.ok());
  EXPECT_FALSE(QFileInfo(QString::fromStdString(second.value().localPath)).fileName().contains('.'));

  auto listed = repo().getAssets(project);
  ASSERT_TRUE(listed.ok());
  // The header and the ornament are left out by their asset type and the last import by its
  // project, which leaves the two plain images, the later one first.
  EXPECT_THAT(listed.value(), ::testing::ElementsAre(second.value(), first.value()));

  auto found = repo().getAssetFile(first.value().id);
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(found.value(), std::optional<QString>(QString::fromStdString(first.value().localPath)));

  // Only the file goes; the row stays. The look-up then gives a success with no path, the same as
  // for an id that was never recorded, so callers must check the optional as well as ok().
  ASSERT_TRUE(QFile::remove(QString::fromStdString(first.value().localPath)));
  for (const std::string& id : {first.value().id, std::string("no-such-asset")}) {
    SCOPED_TRACE(id);
    auto gone = repo().getAssetFile(id);
    ASSERT_TRUE(gone.ok());
    EXPECT_FALSE(gone.value());
  }
}

}  // namespace
}  // namespace tellwick::assets
