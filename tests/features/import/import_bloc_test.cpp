/*
 * Drives the import bloc through its events and checks the state that follows: choosing a format,
 * picking files under the size limits, reading them into a preview, switching chapters off and on,
 * cancelling and starting over. The tests set the picker's answers in advance, and a pick shows in
 * the state at once. Reading runs on a worker thread, so the tests wait for a step or for loading
 * to end. Some tests swap in readers that return a fixed answer, throw or stall.
 */
#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <atomic>

#include "features/import/import_test_support.h"

namespace tellwick::importing {
namespace {

using testing::fixedReader;
using testing::ImportFixture;
using tellwick::testing::waitUntil;

class ImportBlocTest : public ImportFixture {};

// Limits are compared in bytes, not in the rounded figure of the message: 20 MB is 20 x 1048576 =
// 20971520, which passes, and one byte more is refused although the text still says 20.0 MB. In
// the table nullopt means accepted.
TEST_F(ImportBlocTest, SizeLimitsRefuseOneByteOverAndAcceptTheLimit) {
  struct Case {
    const char* name;
    ImportFormat format;
    qint64 size;
    std::optional<QString> error;
  };
  const std::vector<Case> cases = {
      {"docx over", ImportFormat::docx, 20971521,
       QStringLiteral("DOCX file is too large (20.0 MB). Maximum allowed is 20 MB. Try splitting the document into "
                      "smaller files.")},
      {"docx at", ImportFormat::docx, 20971520, std::nullopt},
      {"scrivener over", ImportFormat::scrivener, 209715201,
       QStringLiteral("Scrivener project is too large (200.0 MB). Maximum allowed is 200 MB. Try removing large media "
                      "files from the project before importing.")},
      {"scrivener at", ImportFormat::scrivener, 209715200, std::nullopt},
      {"markdown over", ImportFormat::markdown, 67108865,
       QStringLiteral("Markdown file is too large (64.0 MB). Maximum allowed is 64 MB.")},
      {"fountain over", ImportFormat::fountain, 67108865,
       QStringLiteral("Fountain file is too large (64.0 MB). Maximum allowed is 64 MB.")},
      {"final draft over", ImportFormat::fdx, 67108865,
       QStringLiteral("Final Draft file is too large (64.0 MB). Maximum allowed is 64 MB.")},
      {"markdown at", ImportFormat::markdown, 67108864, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(importSizeError(c.format, c.size), c.error);
  }
  EXPECT_EQ(multipleImportSizeError(67108865),
            QStringLiteral("Markdown files are too large (64.0 MB). Maximum allowed is 64 MB."));
  EXPECT_EQ(multipleImportSizeError(67108864), std::nullopt);
}

TEST_F(ImportBlocTest, ThePickChecksTheSizeOnDiskBeforeReadingAndARefusalKeepsTheEarlierPick) {
  makeBloc();
  // The format has to be set before the pick, since both the limit and the extensions asked of the
  // picker follow from it.
  bloc().add(SelectImportFormat(ImportFormat::docx));
  // Refused with nothing picked before: the forward button stays off.
  willPick({file(QStringLiteral("huge.docx"), qint64{20971521})});
  bloc().add(PickFile());
  const QString tooLarge = *importSizeError(ImportFormat::docx, 20971521);
  EXPECT_EQ(bloc().state().errorMessage, tooLarge);
  EXPECT_FALSE(bloc().state().canProceed());
  EXPECT_EQ(picker().asked.back(), (std::pair{QStringList{QStringLiteral("docx")}, false}));

  willPick({file(QStringLiteral("edge.docx"), qint64{20971520})});
  bloc().add(PickFile());
  // The contents are in the state once the size has passed, and the accepted pick also clears the
  // earlier error.
  EXPECT_EQ(bloc().state().selectedFileName, QStringLiteral("edge.docx"));
  EXPECT_EQ(bloc().state().selectedFileBytes->size(), 20971520);
  EXPECT_FALSE(bloc().state().errorMessage);

  // The same refusal twice is delivered twice, and the accepted pick stays.
  const std::size_t before = states().size();
  // States are counted because the last one looks the same after one refusal or two; exactly 2
  // means that each refusal produced one state of its own.
  for (int i = 0; i < 2; ++i) {
    willPick({file(QStringLiteral("huge.docx"), qint64{20971521})});
    bloc().add(PickFile());
  }
  int shown = 0;
  for (std::size_t i = before; i < states().size(); ++i) shown += states()[i].errorMessage == tooLarge ? 1 : 0;
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(bloc().state().selectedFileName, QStringLiteral("edge.docx"));
  EXPECT_TRUE(bloc().state().canProceed());
}

TEST_F(ImportBlocTest, MarkdownOverItsLimitIsRefusedAloneAndCountedTogether) {
  makeBloc();
  bloc().add(SelectImportFormat(ImportFormat::markdown));
  willPick({file(QStringLiteral("big.md"), qint64{67108865})});
  bloc().add(PickFile());
  EXPECT_EQ(bloc().state().errorMessage, QStringLiteral("Markdown file is too large (64.0 MB). Maximum allowed is 64 MB."));
  // Each file is below 64 MB, so only their sum, 40 + 30 = 70, brings the refusal.
  willPick({file(QStringLiteral("a.md"), qint64{40 * kMegabyte}), file(QStringLiteral("b.md"), qint64{30 * kMegabyte})});
  bloc().add(PickMultipleFiles());
  EXPECT_EQ(bloc().state().errorMessage, QStringLiteral("Markdown files are too large (70.0 MB). Maximum allowed is 64 MB."));
  EXPECT_FALSE(bloc().state().selectedFileName);
}

TEST_F(ImportBlocTest, SeveralFilesReplaceOneAndOneReplacesSeveral) {
  makeBloc();
  bloc().add(SelectImportFormat(ImportFormat::markdown));
  willPick({file(QStringLiteral("one.md"), QByteArray("# One\n"))});
  bloc().add(PickFile());
  willPick({file(QStringLiteral("2.md"), QByteArray("# Two\n")), file(QStringLiteral("10.md"), QByteArray("# Ten\n"))});
  bloc().add(PickMultipleFiles());
  // A pick of several files asks with its own list of extensions and with true for more than one
  // file; a single pick asks with false.
  EXPECT_EQ(picker().asked.back().first, multipleMarkdownExtensions());
  EXPECT_TRUE(picker().asked.back().second);
  // A single file's bytes and a list of files are not kept side by side: an accepted pick of one
  // kind clears the other, and the preview's file name shows which was read.
  EXPECT_FALSE(bloc().state().selectedFileBytes);
  ASSERT_TRUE(bloc().state().selectedFiles);
  EXPECT_EQ(bloc().state().selectedFiles->size(), 2u);
  EXPECT_EQ(bloc().state().selectedFileName, QStringLiteral("2 files selected"));

  bloc().add(GeneratePreview());
  ASSERT_TRUE(waitForStep(ImportStep::preview));
  EXPECT_EQ(bloc().state().preview->fileName, QStringLiteral("2 files"));  // parseMultiple's preview
  ASSERT_EQ(bloc().state().preview->chapters.size(), 2u);

  bloc().add(SelectImportFormat(ImportFormat::markdown));
  willPick({file(QStringLiteral("2.md"), QByteArray("# Two\n")), file(QStringLiteral("3.md"), QByteArray("# Three\n"))});
  bloc().add(PickMultipleFiles());
  willPick({file(QStringLiteral("solo.md"), QByteArray("# Solo\n"))});
  bloc().add(PickFile());
  EXPECT_FALSE(bloc().state().selectedFiles);
  EXPECT_EQ(bloc().state().selectedFileName, QStringLiteral("solo.md"));
  bloc().add(GeneratePreview());
  ASSERT_TRUE(waitForStep(ImportStep::preview));
  EXPECT_EQ(bloc().state().preview->fileName, QStringLiteral("solo.md"));
}

// Builds a chapter around the given scenes, with the id doubling as the title. The scenes come by
// value and are moved in, so a caller can pass a temporary list.
DetectedChapter chapterWithScenes(const QString& id, std::vector<DetectedChapter> scenes) {
  DetectedChapter chapter;
  chapter.id = id;
  chapter.title = id;
  chapter.children = std::move(scenes);
  return chapter;
}

// A leaf entry whose id doubles as its title. The include flag keeps its default, which the toggle
// test takes to be on.
DetectedChapter item(const QString& id, DetectedChapterType type = DetectedChapterType::scene, int words = 0) {
  DetectedChapter scene;
  scene.id = id;
  scene.title = id;
  scene.type = type;
  scene.wordCount = words;
  return scene;
}

TEST_F(ImportBlocTest, TogglingFlipsOnlyThatItemAndTwiceRestoresThePreview) {
  ImportPreview preview;
  preview.fileName = QStringLiteral("novel.md");
  // The chapter and its first scene share the id md_0. A toggle goes by id, so one event reaches
  // both, while s1 beside them must not change.
  preview.chapters = {chapterWithScenes(QStringLiteral("md_0"), {item(QStringLiteral("md_0")), item(QStringLiteral("s1"))}),
                      item(QStringLiteral("md_1"))};
  preview.metadata.title = QStringLiteral("Book");
  preview.frontMatterJson = QStringLiteral("{\"a\":1}");
  makeBloc({fixedReader(ImportFormat::markdown, preview)});
  previewOf(ImportFormat::markdown);
  // A copy, because the toggles below change the preview held in the state.
  const ImportPreview first = *bloc().state().preview;

  bloc().add(ToggleChapterInclusion(QStringLiteral("md_1")));
  EXPECT_FALSE(bloc().state().preview->chapters[1].includeInImport);
  bloc().add(ToggleChapterInclusion(QStringLiteral("md_1")));
  EXPECT_EQ(*bloc().state().preview, first);

  // The chapter's own flag changes (and a nested item with the same id); its other scene's stays.
  bloc().add(ToggleChapterInclusion(QStringLiteral("md_0")));
  const auto& chapter = bloc().state().preview->chapters[0];
  EXPECT_FALSE(chapter.includeInImport);
  EXPECT_TRUE(chapter.children[1].includeInImport);
  EXPECT_EQ(bloc().state().preview->metadata, first.metadata);
  EXPECT_EQ(bloc().state().preview->frontMatterJson, first.frontMatterJson);
  EXPECT_TRUE(bloc().state().canProceed());
}

TEST_F(ImportBlocTest, AReadersNoneAndItsErrorGiveTheirTexts) {
  struct Case {
    const char* name;
    ImportRead outcome;
    QString expected;
  };
  // An empty optional means that the reader got nothing usable and gives a fixed text; an
  // ImportReadError brings its own message, which is put behind 'Error parsing file: '.
  const std::vector<Case> cases = {
      {"none", std::optional<ImportPreview>(), QStringLiteral("Failed to parse file. It may be corrupt or password-protected.")},
      {"error", fail(ImportReadError{QStringLiteral("unexpected end")}), QStringLiteral("Error parsing file: unexpected end")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    makeBloc({fixedReader(ImportFormat::markdown, c.outcome)});
    bloc().add(SelectImportFormat(ImportFormat::markdown));
    willPick({file(QStringLiteral("x.md"), QByteArray("text"))});
    bloc().add(PickFile());
    bloc().add(GeneratePreview());
    // A failed read does not arrive at the preview step, so the wait is for loading to end. The
    // step and the selected file stay as they were.
    ASSERT_TRUE(waitUntil([&] { return !bloc().state().isLoading; }));
    EXPECT_EQ(bloc().state().step, ImportStep::selectFormat);
    EXPECT_EQ(bloc().state().errorMessage, c.expected);
    EXPECT_EQ(bloc().state().selectedFileName, QStringLiteral("x.md"));
  }
  // A reader that throws reads as an error too.
  makeBloc({{ImportFormat::markdown, [](const ReaderInput&) -> ImportRead { throw std::runtime_error("bad zip"); }}});
  bloc().add(SelectImportFormat(ImportFormat::markdown));
  willPick({file(QStringLiteral("x.md"), QByteArray("text"))});
  bloc().add(PickFile());
  bloc().add(GeneratePreview());
  ASSERT_TRUE(waitUntil([&] { return !bloc().state().isLoading; }));
  // The text comes from the exception's what(), so a thrown error looks the same to the user as a
  // returned one.
  EXPECT_EQ(bloc().state().errorMessage, QStringLiteral("Error parsing file: bad zip"));
}

TEST_F(ImportBlocTest, CancelPreviewStopsASlowReadKeepsTheSelectionAndDropsItsLateAnswer) {
  // The flags are shared pointers copied into the reader, which runs on another thread and so
  // needs no references to this test's locals. release lets it end, sawCancel records that the
  // cancel flag reached it, and returned marks its last step.
  auto release = std::make_shared<std::atomic_bool>(false);
  auto sawCancel = std::make_shared<std::atomic_bool>(false);
  auto returned = std::make_shared<std::atomic_bool>(false);
  ImportPreview late;
  late.fileName = QStringLiteral("late");
  late.chapters = {item(QStringLiteral("x"))};
  // This reader notices the cancel flag but does not obey it: it goes on until released and then
  // hands over a full preview, which the bloc has to drop.
  makeBloc({{ImportFormat::markdown, [=](const ReaderInput& input) -> ImportRead {
               input.progress(50, 100);
               while (!release->load()) {
                 if (input.cancelled->load()) sawCancel->store(true);
                 QThread::msleep(1);
               }
               returned->store(true);
               return std::optional(late);
             }}});
  std::vector<ImportReadProgress> progress;
  Subscription listening = bloc().readProgress().listen([&](const ImportReadProgress& p) { progress.push_back(p); });
  bloc().add(SelectImportFormat(ImportFormat::markdown));
  willPick({file(QStringLiteral("slow.md"), QByteArray("text"))});
  bloc().add(PickFile());
  bloc().add(GeneratePreview());
  EXPECT_TRUE(bloc().state().isLoading);
  // Two reports are due: 0 percent as the read begins, and 50 from the reader's progress(50, 100).
  ASSERT_TRUE(waitUntil([&] { return progress.size() >= 2; }));
  EXPECT_EQ(progress.front(), (ImportReadProgress{QStringLiteral("slow.md"), 0}));
  EXPECT_EQ(progress.back(), (ImportReadProgress{QStringLiteral("slow.md"), 50}));

  bloc().add(CancelPreview());
  EXPECT_EQ(bloc().state().step, ImportStep::selectFormat);
  EXPECT_FALSE(bloc().state().isLoading);
  EXPECT_FALSE(bloc().state().errorMessage);
  EXPECT_EQ(bloc().state().selectedFileName, QStringLiteral("slow.md"));
  EXPECT_TRUE(bloc().state().canProceed());
  ASSERT_TRUE(waitUntil([&] { return sawCancel->load(); }));

  const ImportState cancelled = bloc().state();
  release->store(true);
  ASSERT_TRUE(waitUntil([&] { return returned->load(); }));
  // returned is set just before the reader returns, so the pool is drained as well; without that,
  // the events below could be processed before the worker has finished.
  QThreadPool::globalInstance()->waitForDone();
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();  // the worker's answer reaches the loop
  EXPECT_EQ(bloc().state(), cancelled);
}

TEST_F(ImportBlocTest, ResetAfterDoneReturnsToTheFormatCardsWithNoFormat) {
  makeBloc();
  previewOf(ImportFormat::markdown);
  bloc().add(StartImport());
  ASSERT_TRUE(waitForStep(ImportStep::done));
  bloc().add(ResetImport());  // handled once the import's handler has finished
  // The reset is not applied at once, hence the wait. Equality with a freshly built state means
  // that no format, file or preview is left over.
  EXPECT_TRUE(waitUntil([&] { return bloc().state() == ImportState{}; }));
}

}  // namespace
}  // namespace tellwick::importing
