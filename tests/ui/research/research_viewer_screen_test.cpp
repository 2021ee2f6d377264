/*
 * Opens research items by id and checks what the screen ends on: a message, a text viewer or a
 * label. Each test stores a document row whose metadata names a media type and perhaps a file,
 * then builds the screen and calls load, which sets the message or the viewer. Text viewers finish
 * later, so their result is read through a helper that waits for their signal. Files sit in two
 * project folders, and only the research folder of the screen's own project may be read.
 */
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

#include "core/database/operations/document_operations.h"
#include "core/database/table_test_support.h"
#include "features/research/data/research_file_storage.h"
#include "features/research/presentation/research_viewer_screen.h"
#include "features/research/presentation/research_viewers.h"

namespace tellwick::research {
namespace {

class ResearchViewerScreenTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().documentsTable());
    docs = path(QStringLiteral("docs"));
    // Storage asks for the folder through a function, so it reads the member when called and must
    // not outlive the fixture.
    storage = std::make_shared<ResearchFileStorage>([this] { return docs; });
    // Opening a file for writing does not create its folders, so these come before the writes.
    QDir().mkpath(docs + QStringLiteral("/projects/p/research"));
    QDir().mkpath(docs + QStringLiteral("/projects/other/research"));
    write(docs + QStringLiteral("/projects/p/research/notes.md"), "# Tides\n*spring*");
    write(docs + QStringLiteral("/projects/other/research/x.txt"), "another project's");
    write(path(QStringLiteral("secret.txt")), "outside");
    // The link lies inside the permitted folder and its target outside it, so a check of the
    // stored path alone would let it through.
    QFile::link(path(QStringLiteral("secret.txt")), docs + QStringLiteral("/projects/p/research/link.txt"));
  }
  // Returns nothing because ASSERT_TRUE needs a void function. A failure leaves only this helper,
  // and the test goes on.
  static void write(const QString& file, const QByteArray& bytes) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  void add(const std::string& id, const std::string& metadata, const std::string& content = std::string()) {
    auto c = database::DocumentsTableCompanion::insert(id, "p", "Item " + id);
    c.documentType = std::string("research");
    c.metadata = metadata;
    c.content = content;
    ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(c).ok());
  }
  std::unique_ptr<ResearchViewerScreen> open(const QString& id) {
    ResearchViewerDeps deps;
    // The fixture owns the database, so the shared pointer has a deleter that does nothing;
    // otherwise the last screen to go would delete it.
    deps.database = std::shared_ptr<database::AppDatabase>(&db(), [](database::AppDatabase*) {});
    deps.storage = storage;
    deps.back = [this] { ++backs; };
    deps.showTutorialIfNeeded = [this](QWidget*) { ++tutorialsOnce; };
    deps.showTutorial = [this](QWidget*) { ++helps; };
    auto screen = std::make_unique<ResearchViewerScreen>(QStringLiteral("p"), id, std::move(deps));
    // Before load the title is the general one; a found item then replaces it with its own.
    EXPECT_EQ(screen->title(), QStringLiteral("Research"));
    screen->load();
    return screen;
  }
  // What a text viewer ended on: its text, or its message.
  static QString textShown(QWidget* viewer) {
    auto* text = qobject_cast<ResearchTextViewer*>(viewer);
    if (!text) return {};
    QSignalSpy finished(text, &ResearchTextViewer::finished);
    // A viewer that has already finished will not signal again, and waiting for it would use up
    // the whole 10 seconds and fail.
    if (!text->isFinished()) {
      EXPECT_TRUE(finished.wait(10000));
    }
    return text->isLoaded() ? text->editor()->toPlainText() : text->message();
  }

  QString docs;
  std::shared_ptr<ResearchFileStorage> storage;
  int backs = 0, tutorialsOnce = 0, helps = 0;
};

TEST_F(ResearchViewerScreenTest, ShowsTheItemsFileOrTheReasonItCannot) {
  add("md", R"({"mediaType":"text/markdown","localFilePath":"projects/p/research/notes.md"})");
  // With no local file, the text comes from the content of the row itself.
  add("clip", R"({"mediaType":"text/markdown","sourceUrl":"https://example.org/a"})", "# Clipped\n> Source: x");
  add("empty", "{}");
  // An empty string is not JSON and fails the load, while "{}" parses and is refused for lacking
  // the media fields. The two give different messages.
  add("blank", "");
  // The file exists and is readable text; the media type alone decides that it is not shown.
  add("odd", R"({"mediaType":"audio/ogg","localFilePath":"projects/p/research/notes.md"})");
  add("nofile", R"({"mediaType":"image/png"})");
  const struct {
    QString id;
    QString message;  // empty: a viewer shows
    QString text;     // what a text viewer shows
  } cases[] = {
      {QStringLiteral("missing"), QStringLiteral("Research item not found"), {}},
      {QStringLiteral("empty"), QStringLiteral("Invalid research item: missing media metadata"), {}},
      {QStringLiteral("blank"), QStringLiteral("Failed to load research item: the metadata is not a JSON object"), {}},
      {QStringLiteral("nofile"), QStringLiteral("No media to display"), {}},
      {QStringLiteral("md"), {}, QStringLiteral("# Tides\n*spring*")},
      {QStringLiteral("clip"), {}, QStringLiteral("# Clipped\n> Source: x")},
  };
  for (const auto& c : cases) {
    auto screen = open(c.id);
    EXPECT_EQ(screen->message(), c.message) << c.id.toStdString();
    if (!c.text.isEmpty()) {
      EXPECT_EQ(textShown(screen->viewer()), c.text) << c.id.toStdString();
      EXPECT_EQ(screen->title(), QStringLiteral("Item ") + c.id);
    }
  }
  auto odd = open(QStringLiteral("odd"));
  auto* label = qobject_cast<QLabel*>(odd->viewer());
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text(), QStringLiteral("Unsupported media type: audio/ogg"));
  odd->backButton()->click();
  odd->helpButton()->click();
  EXPECT_EQ(backs, 1);
  EXPECT_EQ(helps, 1);
}

TEST_F(ResearchViewerScreenTest, PathsOutsideTheOwnResearchFolderOpenNothing) {
  // A climb out of the folder, an absolute path, another project's file and a link. The last two
  // exist on disk, so "File not found" there comes from the refusal and not from a missing file.
  const std::string paths[] = {"../../.ssh/id_rsa", "/etc/passwd", "projects/other/research/x.txt",
                               "projects/p/research/link.txt"};
  int n = 0;
  for (const std::string& stored : paths) {
    // The rows share one table, so each path gets an id of its own, bad0 to bad3.
    const std::string id = "bad" + std::to_string(n++);
    add(id, R"({"mediaType":"text/plain","localFilePath":")" + stored + R"("})");
    auto screen = open(QString::fromStdString(id));
    // The not-found state: nothing of the file outside is read.
    EXPECT_EQ(textShown(screen->viewer()), QStringLiteral("File not found")) << stored;
  }
}

}  // namespace
}  // namespace tellwick::research
