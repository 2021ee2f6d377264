// The design preview's compile against doubles of the PDF writer: where it
// runs, its failures and cancelling, the tabletop road, the page count and
// the page map.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <mutex>
#include <stdexcept>

#include "core/database/operations/document_operations.h"
#include "core/database/operations/project_operations.h"
#include "core/database/table_test_support.h"
#include "features/export/domain/usecases/preview/content_snapshot.h"
#include "features/export/data/preview/preview_compile_service.h"
#include "features/documents/data/named_styles_repository.h"
#include "features/page_layout/data/repositories/layout_repository.h"
#include "features/workspace/data/repositories/design_theme_repository.h"
#include "features/workspace/domain/entities/design_theme_presets.h"
#include "core/database/tables/layout_elements_table.h"
#include "core/database/tables/layout_pages_table.h"
#include "platform/json/json.h"
#include "platform/log/debug_log.h"
#include "platform/prefs/in_memory_preference_store.h"

namespace tellwick::exporting {
namespace {

using binder::DocumentEntity;

// Records each render; fails (by throwing) when asked to on the worker.
class RecordingPdf final : public PreviewPdfPipeline {
 public:
  // Affects renders off the application's thread only, so a direct compileBundle call from a test
  // is not made to throw.
  bool throwOnWorker = false;
  // Takes effect when a request carries preloaded font bytes; an empty map counts, because the
  // optional is then filled.
  bool unusableFontBytes = false;

  // The family name doubles as the font's bytes, so a test can read from a bundle which family was
  // asked for.
  std::optional<FontBytesMap> loadFontBytesMap(const QString& family) const override {
    return FontBytesMap{{QStringLiteral("regular"), family.toUtf8()}};
  }
  std::optional<QByteArray> loadSingleFontBytes(const QString& family) const override {
    std::lock_guard lock(mutex_);
    singleAsked_ << family;
    if (family == QLatin1String("Nope")) return std::nullopt;
    return family.toUtf8() + " regular";
  }
  QStringList singleAsked() const {
    std::lock_guard lock(mutex_);
    return singleAsked_;
  }
  Result<QByteArray, PreviewPdfError> render(const PreviewPdfRequest& request) const override {
    // The application object belongs to the thread that made it, here the one the tests run on;
    // being anywhere else counts as a worker. This needs a QCoreApplication to exist.
    const bool worker = QThread::currentThread() != QCoreApplication::instance()->thread();
    {
      std::lock_guard lock(mutex_);
      // The call is kept before either failure below, so the failing tests can still count the
      // attempts and see which thread made them.
      calls_.push_back({worker, request});
    }
    if (worker && throwOnWorker) throw std::runtime_error("worker broke");
    if (request.preloadedFontBytes && unusableFontBytes) return fail(PreviewPdfError{true, "unusable"});
    // Just enough of a page tree for the page count to be read back as 3; a successful compile
    // through this writer reports three pages whatever its documents hold.
    return QByteArray("%PDF /Type /Pages /Kids [] /Count 3 >>");
  }
  struct Call {
    bool onWorker;
    PreviewPdfRequest request;
  };
  std::vector<Call> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  // Renders run on a worker while the test thread reads the records, so both lists are touched
  // under this lock. It is mutable because the overrides are const.
  mutable std::mutex mutex_;
  mutable std::vector<Call> calls_;
  mutable QStringList singleAsked_;
};

// Keeps the event loop turning while it waits, so work queued to this thread can still run; a
// plain blocking wait would hold it up. QFuture::result() rethrows a stored exception, so getting
// an outcome here also shows that the service caught what its worker threw.
PreviewCompileOutcome previewWait(QFuture<PreviewCompileOutcome> future) {
  while (!future.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return future.result();
}

// The title equals the id, so expected headings can be read off the ids. Every document has 10
// words, which gives equal shares in a page map.
DocumentEntity previewDoc(const char* id, std::int64_t depth, std::string content, std::int64_t order) {
  DocumentEntity d;
  d.id = id;
  d.title = id;
  d.depth = depth;
  d.sortOrder = order;
  d.content = std::move(content);
  d.wordCount = 10;
  return d;
}

std::string previewNodes(const char* type, const char* text) {
  return dumpJson(Json{{"nodes", Json::array({Json{{"id", "n1"}, {"type", type}, {"text", {{"text", text}}}}})}});
}

PreviewCompileBundle previewBundle() {
  PreviewCompileBundle b;
  b.projectTitle = QStringLiteral("Tide");
  b.projectType = QStringLiteral("novel");
  b.documents = {previewDoc("One", 0, previewNodes("paragraph", "First words."), 0),
                 previewDoc("Two", 0, previewNodes("paragraph", "Second words."), 1)};
  return b;
}

TEST(PreviewCompileService, TheCompileAlwaysRunsOnAWorkerWithItsFontsPreloaded) {
  struct Case {
    const char* name;
    bool theme;
    const char* styleFormatting;  // null: no named style
  };
  // Each row changes what the bundle carries, but the expectation stays the same: one render, on a
  // worker. Fonts of named styles must not pull the compile back to the main thread, nor may a
  // style whose family is no text.
  for (const Case& c : std::vector<Case>{
           {"no design theme", false, nullptr},
           {"a theme with its font bytes", true, nullptr},
           {"a named style with its own font", true, R"({"fontFamily":"Lora"})"},
           {"a named style without a text family", true, R"({"fontFamily":3,"bold":true})"},
       }) {
    SCOPED_TRACE(c.name);
    auto pdf = std::make_shared<RecordingPdf>();
    PreviewCompileServices services;
    services.pdf = pdf;
    PreviewCompileBundle b = previewBundle();
    if (c.theme) {
      b.designTheme = workspace::DesignTheme();
      b.fontBytes = pdf->loadFontBytesMap(QStringLiteral("Lora"));
    }
    if (c.styleFormatting) {
      StyleDefinition s;
      s.id = QStringLiteral("s");
      s.formatting = Json::parse(c.styleFormatting);
      b.namedStyles.push_back(s);
      // Added for both styles, also the one whose fontFamily is the number 3. The request must
      // carry this map unchanged, whatever the styles say.
      b.styleFontBytes.insert(QStringLiteral("Lora"), QByteArray("Lora regular"));
    }
    const PreviewCompileOutcome outcome = previewWait(PreviewCompileService(services).compile(b));
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome->pageCount, 3);
    const auto calls = pdf->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].onWorker);
    EXPECT_EQ(calls[0].request.preloadedFontBytes.has_value(), c.theme);
    EXPECT_EQ(calls[0].request.preloadedStyleFontBytes, b.styleFontBytes);
  }
}

TEST(PreviewCompileService, AFailingWorkerIsAnErrorAndNothingRunsOnTheUiThread) {
  struct Case {
    const char* name;
    bool throwing;
    const char* message;
  };
  for (const Case& c : std::vector<Case>{{"the worker throws", true, "worker broke"},
                                         {"the font bytes are unusable", false, "the book's font could not be used"}}) {
    SCOPED_TRACE(c.name);
    auto pdf = std::make_shared<RecordingPdf>();
    pdf->throwOnWorker = c.throwing;
    pdf->unusableFontBytes = !c.throwing;
    PreviewCompileServices services;
    services.pdf = pdf;
    PreviewCompileBundle b = previewBundle();
    b.designTheme = workspace::DesignTheme();
    // An empty map is still a present value. With the optional left empty, the double's font
    // failure would not fire and the second row would compile.
    b.fontBytes = FontBytesMap{};
    const PreviewCompileOutcome outcome = previewWait(PreviewCompileService(services).compile(b));
    ASSERT_FALSE(outcome.ok());
    // An exception's own text reaches the caller, while the writer's word for bad fonts, here
    // unusable, is replaced by the service's own message.
    EXPECT_EQ(outcome.error().message, QString::fromUtf8(c.message));
    EXPECT_FALSE(outcome.error().cancelled);
    const auto calls = pdf->calls();
    // One call, and that on the worker: after a failure the service does not try again on the main
    // thread.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].onWorker);
  }
}

TEST(PreviewCompileService, ACancelledTokenEndsTheCompileCancelled) {
  auto pdf = std::make_shared<RecordingPdf>();
  PreviewCompileServices services;
  services.pdf = pdf;
  CancelToken cancel;
  // Cancelled before the compile starts, so the result does not depend on how far a worker has
  // got.
  cancel.cancel();
  const PreviewCompileOutcome outcome = previewWait(PreviewCompileService(services).compile(previewBundle(), cancel));
  ASSERT_FALSE(outcome.ok());
  EXPECT_TRUE(outcome.error().cancelled);
  EXPECT_EQ(outcome.error().message, QStringLiteral("cancelled"));
  EXPECT_TRUE(pdf->calls().empty());
}

TEST(PreviewCompileService, TabletopHeadingsAndProseBoundaries) {
  // compileBundle hands back its outcome directly and takes the writer by reference, so a local
  // double is enough and no future is waited for.
  RecordingPdf pdf;
  PreviewCompileBundle b = previewBundle();
  b.projectType = QStringLiteral("ttrpg_module");
  // The project type outranks the chosen preset: a screenplay layout is asked for, yet the request
  // must hold the tabletop preset.
  b.layoutPresetId = QStringLiteral("screenplay");
  // Depths 0, 1 and 2 become heading levels 1, 2 and 3. The first header equals its title once
  // trimmed and compared without case, so keeping it would print the name twice.
  b.documents = {previewDoc("Cellar", 0, previewNodes("header1", "  CELLAR "), 0),
                 previewDoc("Ab", 1, previewNodes("header2", "Abyss"), 1),
                 previewDoc("Deep", 2, previewNodes("paragraph", "Water."), 2)};
  b.documents[1].parentId = "Cellar";
  b.documents[2].parentId = "Ab";
  auto outcome = PreviewCompileService::compileBundle(b, pdf, false);
  ASSERT_TRUE(outcome.ok());
  const auto calls = pdf.calls();
  ASSERT_EQ(calls.size(), 1u);
  const PreviewPdfRequest& r = calls[0].request;
  EXPECT_EQ(r.preset.id, QStringLiteral("ttrpg_module"));
  EXPECT_TRUE(r.includeTitlePage);
  // The outcome reports whether a title page was rendered; the page map relies on that to know
  // whether page 0 belongs to a document.
  EXPECT_TRUE(outcome->titlePageRendered);
  std::vector<std::pair<ExportBlockType, QString>> blocks;
  for (const ExportBlock& block : r.blocks) blocks.emplace_back(block.type, block.text);
  // A heading equal to the title is dropped; a two-letter title keeps a heading that merely starts with it.
  EXPECT_EQ(blocks, (std::vector<std::pair<ExportBlockType, QString>>{
                        {ExportBlockType::heading1, "Cellar"},
                        {ExportBlockType::sceneBreak, ""},
                        {ExportBlockType::heading2, "Ab"},
                        {ExportBlockType::heading2, "Abyss"},
                        {ExportBlockType::sceneBreak, ""},
                        {ExportBlockType::heading3, "Deep"},
                        {ExportBlockType::paragraph, "Water."}}));

  // Prose: the first preset's layout, the title page left off, the compiled order carried.
  RecordingPdf prose;
  PreviewCompileBundle p = previewBundle();
  // An unknown preset id falls back to prose_manuscript_us instead of failing the compile.
  p.layoutPresetId = QStringLiteral("no_such_preset");
  // Only the sort orders are swapped; the vector still holds One before Two. Finding Two first in
  // the outcome shows that the compiled order is handed back, not the input order.
  std::swap(p.documents[0].sortOrder, p.documents[1].sortOrder);
  auto compiled = PreviewCompileService::compileBundle(p, prose, false);
  ASSERT_TRUE(compiled.ok());
  EXPECT_EQ(prose.calls().at(0).request.preset.id, QStringLiteral("prose_manuscript_us"));
  EXPECT_FALSE(compiled->titlePageRendered);
  ASSERT_EQ(compiled->compiledDocuments.size(), 2u);
  EXPECT_EQ(compiled->compiledDocuments[0].id, "Two");
  // The page map starts with the first compiled document when no title page was rendered.
  const ContentSnapshot snapshot = ContentSnapshotService::buildSnapshot(
      compiled->compiledDocuments, compiled->pageCount, compiled->titlePageRendered);
  ASSERT_FALSE(snapshot.isEmpty());
  EXPECT_EQ(snapshot.ranges().front().documentId, QStringLiteral("Two"));
}

TEST(PreviewCompileService, PageCountFromTheBytes) {
  // 20,000 spaces are more than 8 KB, which pushes the page tree away from the end of the file, so
  // looking at the tail alone would miss it.
  QByteArray padded(20000, ' ');
  struct Case {
    const char* name;
    QByteArray bytes;
    int pages;
  };
  // With a page tree its count is used, and the largest of several wins: 2 and 7 give 7, with or
  // without a space after /Type. Without a tree the page objects are counted. With neither, the
  // result is an estimate, and empty bytes still count as one page.
  for (const Case& c : std::vector<Case>{
           {"a page tree counting 12", QByteArray("1 0 obj << /Type /Pages /Kids [] /Count 12 >> endobj"), 12},
           {"the largest tree wins", QByteArray("<< /Type /Pages /Count 2 >> << /Type/Pages /Count 7 >>"), 7},
           {"three page objects", QByteArray("<< /Type /Page >> << /Type /Page >> << /Type /Page /Parent 2 0 R >>"), 3},
           {"neither in 10,000 bytes", QByteArray(10000, 'x'), 4},
           {"empty bytes", QByteArray(), 1},
           {"a tree beyond the last 8 KB", QByteArray("<< /Type /Pages /Count 5 >>") + padded, 5},
       }) {
    EXPECT_EQ(estimatePdfPageCount(c.bytes), c.pages) << c.name;
  }
}

// One document's layout cannot be read; the other's page names an image.
class FakeLayouts final : public PreviewLayoutSource {
 public:
  Result<std::vector<PreviewLayoutPage>, QString> getPagesForDocument(const QString& documentId) const override {
    // Fails here alone: the other three methods would answer for this document too, so its absence
    // from the laid-out book must come from this one error.
    if (documentId == QLatin1String("broken")) return fail(QStringLiteral("no layout table"));
    return std::vector<PreviewLayoutPage>{{documentId + QStringLiteral("-page"), std::nullopt}};
  }
  Result<std::vector<Json>, QString> getElementStylesForPage(const QString&) const override {
    // Three styles that try the gathering: an image the store has, one it has no file for, and a
    // bare string that is no style map and has to be passed over. The page id is ignored.
    return std::vector<Json>{Json{{"imageAssetId", "chapter"}}, Json{{"imageAssetId", "unknown"}}, Json("x")};
  }
  Result<std::vector<page_layout::LayoutPage>, QString> getLayoutPages(const QString& documentId) const override {
    page_layout::LayoutPage page;
    page.id = documentId + QStringLiteral("-page");
    page.documentId = documentId;
    return std::vector<page_layout::LayoutPage>{page};
  }
  Result<std::vector<page_layout::LayoutElement>, QString> getLayoutElements(const QString& pageId) const override {
    page_layout::LayoutElement frame;
    // Built from the page id, which lets a test follow a frame back to its page and document:
    // laid-out gives laid-out-page-frame.
    frame.id = pageId + QStringLiteral("-frame");
    frame.type = page_layout::LayoutElementType::flowContent;
    return std::vector<page_layout::LayoutElement>{frame};
  }
};

// Styles naming a family twice, one that does not load, and none.
class PreviewStyles final : public editing::NamedStylesRepository {
 public:
  using NamedStylesRepository::NamedStylesRepository;
  Result<std::vector<StyleDefinition>, database::DatabaseError> getStyles(const QString&) override {
    std::vector<StyleDefinition> styles;
    for (const char* formatting : {R"({"fontFamily":"Lora"})", R"({"fontFamily":"Nope"})", R"({"bold":true})",
                                   R"({"fontFamily":"Lora","italic":true})"}) {
      StyleDefinition s;
      s.id = QString::number(styles.size());
      s.formatting = Json::parse(formatting);
      styles.push_back(s);
    }
    return styles;
  }
};

class PreviewPrefetchTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().projectsTable());
    createTable(db().documentsTable());
    // No layout tables here: a test that reads stored layouts creates them itself, and the others
    // use a double or no layout source.
    createTable(db().exportPresetsTable());
  }
  InMemoryPreferenceStore prefs;
};

TEST_F(PreviewPrefetchTest, BundleFromTheProjectAndItsFirstPreset) {
  auto pdf = std::make_shared<RecordingPdf>();
  workspace::DesignThemeRepository themes(prefs);
  QFile image(path("chapter.png"));
  ASSERT_TRUE(image.open(QIODevice::WriteOnly));
  image.write("png bytes");
  image.close();
  int asked = 0;
  // The store gives three kinds of answer: a path, no path for an id it does not know, and an
  // error for the rest. The counter goes up before the answer, so failed look-ups count too.
  auto images = std::make_shared<AssetPreviewImageLoader>(
      [&](const QString& id) -> Result<std::optional<QString>, QString> {
        ++asked;
        if (id == QLatin1String("chapter")) return std::optional<QString>(path("chapter.png"));
        if (id == QLatin1String("unknown")) return std::optional<QString>();
        return fail(QStringLiteral("store offline"));
      });
  PreviewStyles styles(db());
  PreviewCompileServices services{&db(), &prefs, &themes, &styles, pdf, images, std::make_shared<FakeLayouts>()};
  const PreviewCompileService service(services);
  // No project is stored yet, so the prefetch fails as a whole; a missing project is an error,
  // unlike a missing image.
  auto missing = service.prefetch(QStringLiteral("p9"));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().toString(), QStringLiteral("Project not found: p9"));

  database::ProjectsTableCompanion project;
  project.id = "p1";
  project.title = "Tide";
  project.author = "Ann";
  ASSERT_TRUE(database::ProjectOperations(db()).insertProject(project).ok());
  for (const char* id : {"broken", "laid-out"}) {
    database::DocumentsTableCompanion d;
    d.id = id;
    d.projectId = "p1";
    d.title = id;
    d.content = "";
    ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(d).ok());
  }
  CompileSettings first;
  first.name = QStringLiteral("First");
  first.layoutPresetId = QStringLiteral("prose_manuscript_a4");
  first.stripAnnotations = false;
  first.authorName = QStringLiteral("A. Pen");
  // Presets are kept per project as a JSON array under this key, and the first entry supplies the
  // bundle's layout, annotation setting and author.
  ASSERT_TRUE(prefs.setString("compile_presets_p1", dumpJson(Json::array({first.toJson()}))).ok());
  workspace::DesignTheme theme;
  theme.bodyFontFamily = QStringLiteral("Lora");
  theme.chapterImageAssetId = QStringLiteral("chapter");
  theme.customOrnamentAssetId = QStringLiteral("offline");
  ASSERT_TRUE(themes.saveActiveTheme("p1", theme).ok());

  auto bundle = service.prefetch(QStringLiteral("p1"));
  ASSERT_TRUE(bundle.ok());
  EXPECT_EQ(bundle->projectTitle, QStringLiteral("Tide"));
  EXPECT_EQ(bundle->projectAuthor, QStringLiteral("Ann"));
  EXPECT_EQ(bundle->layoutPresetId, QStringLiteral("prose_manuscript_a4"));
  EXPECT_FALSE(bundle->stripAnnotations);
  // The preset's author wins over the project's, which stays available beside it as Ann.
  EXPECT_EQ(bundle->resolvedAuthor, QStringLiteral("A. Pen"));
  ASSERT_TRUE(bundle->fontBytes);
  EXPECT_EQ(bundle->fontBytes->value(QStringLiteral("regular")), QByteArray("Lora"));
  EXPECT_FALSE(bundle->textureBytes);
  // Each family the named styles name is read once, on this thread; one that does not load is left out.
  EXPECT_EQ(pdf->singleAsked(), (QStringList{"Lora", "Nope"}));
  EXPECT_EQ(bundle->styleFontBytes, (FontBytesMap{{QStringLiteral("Lora"), QByteArray("Lora regular")}}));
  EXPECT_EQ(bundle->documents.size(), 2u);
  // Images that cannot be read are left out; the theme's and the layout's shared image is read once
  // (chapter, offline, unknown), and the document whose layout failed adds nothing.
  EXPECT_EQ(bundle->imageBytes.keys(), QStringList{"chapter"});
  EXPECT_EQ(asked, 3);
  // The compile hands the chapter image to the writer.
  auto compiled = PreviewCompileService::compileBundle(*bundle, *pdf, false);
  ASSERT_TRUE(compiled.ok());
  EXPECT_EQ(pdf->calls().back().request.chapterImageBytes, QByteArray("png bytes"));
  // The ornament's look-up failed, so the request goes out without it and the compile still
  // succeeds.
  EXPECT_FALSE(pdf->calls().back().request.ornamentImageBytes);
  // The laid-out pages go to the writer whole, with the images they name.
  ASSERT_TRUE(bundle->laidOutBook);
  ASSERT_EQ(bundle->laidOutBook->documents.size(), 1u);
  EXPECT_EQ(bundle->laidOutBook->documents[0].documentId, QStringLiteral("laid-out"));
  EXPECT_EQ(bundle->laidOutBook->documents[0].elements[0].front().id, QStringLiteral("laid-out-page-frame"));
  EXPECT_EQ(bundle->laidOutBook->images.keys(), QStringList{"chapter"});
  EXPECT_EQ(pdf->calls().back().request.laidOutBook, bundle->laidOutBook);
}

TEST_F(PreviewPrefetchTest, AProjectWithNoThemeIsPreviewedInTheThemeTheWorkspaceShows) {
  auto pdf = std::make_shared<RecordingPdf>();
  workspace::DesignThemeRepository themes(prefs);
  // Styles, images and layouts stay unset, so this also shows that a prefetch works without them.
  PreviewCompileServices services;
  services.db = &db();
  services.preferences = &prefs;
  services.designThemes = &themes;
  services.pdf = pdf;
  const PreviewCompileService service(services);
  struct Case {
    const char* id;
    const char* type;
    const workspace::DesignTheme& shown;
  };
  // The fallback theme depends on the project type, novel or ttrpg_module. No theme is saved for
  // either project before its first prefetch.
  for (const Case& c : {Case{"novel", "novel", workspace::classicTheme()},
                        Case{"module", "ttrpg_module", workspace::fantasyModuleTheme()}}) {
    database::ProjectsTableCompanion project;
    project.id = c.id;
    project.title = "Untitled";
    project.projectType = std::string(c.type);
    ASSERT_TRUE(database::ProjectOperations(db()).insertProject(project).ok());
    auto bundle = service.prefetch(QString::fromLatin1(c.id));
    ASSERT_TRUE(bundle.ok()) << c.id;
    ASSERT_TRUE(bundle->designTheme) << c.id;
    EXPECT_EQ(bundle->designTheme->id, c.shown.id) << c.id;
    ASSERT_TRUE(bundle->fontBytes) << c.id;
    // The fonts must follow the fallback theme as well; otherwise the preview would show that
    // theme set in another family.
    EXPECT_EQ(bundle->fontBytes->value(QStringLiteral("regular")), c.shown.bodyFontFamily.toUtf8()) << c.id;
  }
  // A theme the writer chose still wins.
  ASSERT_TRUE(themes.saveActiveTheme("novel", workspace::proseThemePresets().at(2)).ok());
  // The same service object is asked again and must see the theme saved in between, so an earlier
  // result may not be reused.
  auto chosen = service.prefetch(QStringLiteral("novel"));
  ASSERT_TRUE(chosen.ok() && chosen->designTheme);
  EXPECT_EQ(chosen->designTheme->id, workspace::proseThemePresets().at(2).id);
}

// The asset store as the image loaders see it: ids to files, counting reads.
struct PreviewAssetStore {
  std::map<QString, QString> files;  // id to path
  std::map<QString, int> asked;
  // The look-up keeps a pointer to this store, so the store must outlive the loader and stay where
  // it is.
  AssetPreviewImageLoader loader() {
    return AssetPreviewImageLoader([this](const QString& id) -> Result<std::optional<QString>, QString> {
      ++asked[id];
      // An error differs from the empty answer below: the tests expect a log line for this one and
      // none for a missing file.
      if (id == QLatin1String("offline")) return fail(QStringLiteral("store offline"));
      auto it = files.find(id);
      if (it == files.end()) return std::optional<QString>();  // no row, or its file was deleted
      return std::optional<QString>(it->second);
    });
  }
};

PreviewDocumentLayout previewLayout(std::vector<PreviewLayoutPage> pages, std::vector<Json> styles) {
  PreviewDocumentLayout layout;
  layout.pages = std::move(pages);
  layout.elementStyles.emplace_back(QStringLiteral("page-1"), std::move(styles));
  return layout;
}

class PreviewImageGatheringTest : public testing::TempDirTest {
 protected:
  void SetUp() override {
    for (const char* id : {"a", "b"}) {
      QFile file(path(QString(id) + ".png"));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(QByteArray("bytes of ") + id);
      store.files[id] = file.fileName();
    }
    // A folder where a file should be: the look-up finds it, the read fails.
    ASSERT_TRUE(QDir(path()).mkdir("folder"));
    store.files["unreadable"] = path("folder");
  }
  PreviewAssetStore store;
};

TEST_F(PreviewImageGatheringTest, EachImageReadOnceAndWhatCannotBeReadLeftOut) {
  struct Case {
    const char* name;
    std::optional<workspace::DesignTheme> theme;
    PreviewLayoutMap layouts;
    QStringList keys;
    std::map<QString, int> asked;
    QStringList logLines;
  };
  workspace::DesignTheme twice;
  twice.chapterImageAssetId = QStringLiteral("a");
  twice.customOrnamentAssetId = QStringLiteral("a");
  workspace::DesignTheme chapterOnly;
  chapterOnly.chapterImageAssetId = QStringLiteral("b");
  const QString logPrefix = QStringLiteral("PreviewCompileService: failed to load asset ");
  // Across the rows an id is asked for once, whether it is shared by theme and page, by page and
  // element or by two documents, and also when the first attempt failed.
  for (const Case& c : std::vector<Case>{
           {"a theme without images", workspace::DesignTheme{}, {}, {}, {}, {}},
           {"a theme naming one image twice", twice, {}, {"a"}, {{"a", 1}}, {}},
           {"a page background also used by an element, and the theme's image on a page",
            chapterOnly,
            {{"doc", previewLayout({{"p1", "a"}, {"p2", "b"}}, {Json{{"imageAssetId", "a"}}})}},
            {"a", "b"},
            {{"a", 1}, {"b", 1}},
            {}},
           {"an image shared by two documents", std::nullopt,
            {{"d1", previewLayout({}, {Json{{"imageAssetId", "b"}}})},
             {"d2", previewLayout({{"p", "b"}}, {Json{{"imageAssetId", "b"}}})}},
            {"b"},
            {{"b", 1}},
            {}},
           {"a row whose file was deleted", std::nullopt,
            {{"doc", previewLayout({{"p1", "deleted"}}, {Json{{"imageAssetId", "deleted"}}})}},
            {},
            {{"deleted", 1}},
            {}},
           {"a file that cannot be read", std::nullopt,
            {{"doc", previewLayout({}, {Json{{"imageAssetId", "unreadable"}}, Json{{"imageAssetId", "unreadable"}}})}},
            {},
            {{"unreadable", 1}},
            {"unreadable"}},
           {"a store that fails the look-up", std::nullopt,
            {{"doc", previewLayout({{"p1", "offline"}}, {})}},
            {},
            {{"offline", 1}},
            {"offline: store offline"}},
           {"elements without style, with broken style or without an image", std::nullopt,
            {{"doc", previewLayout({{"p1", std::nullopt}},
                                   {layoutStyleMap(std::nullopt), layoutStyleMap("{\"imageAssetId\": \"a\""),
                                    layoutStyleMap("[\"a\"]"), Json{{"color", "red"}}, Json("a")})}},
            {},
            {},
            {}},
       }) {
    SCOPED_TRACE(c.name);
    // The store outlives the loop, so counts from the row before have to go.
    store.asked.clear();
    LogCapture capture;
    QHash<QString, QByteArray> images;
    // Shared by both loads below. It remembers ids that were tried and failed, which an entry in
    // images could not tell; so unreadable, named twice, is asked for and logged once.
    QSet<QString> tried;
    const AssetPreviewImageLoader loader = store.loader();
    if (c.theme) loader.loadThemeImages(*c.theme, images, tried);
    // Images that cannot be read do not fail the load; it is still ok in the rows with a failing
    // store or file.
    ASSERT_TRUE(loader.loadLayoutImages(c.layouts, images, tried).ok());
    QStringList keys = images.keys();
    // QHash gives its keys in no fixed order.
    keys.sort();
    EXPECT_EQ(keys, c.keys);
    for (const QString& key : keys) EXPECT_EQ(images.value(key), "bytes of " + key.toUtf8());
    // Comparing whole maps also catches a look-up that should not happen, such as one for the a
    // inside the broken style text.
    EXPECT_EQ(store.asked, c.asked);
    QStringList lines = capture.lines().filter(QStringLiteral("PreviewCompileService"));
    ASSERT_EQ(lines.size(), c.logLines.size()) << lines.join('\n').toStdString();
    // Only the start is compared, as the text after a read error's id is not fixed by this test.
    for (qsizetype i = 0; i < lines.size(); ++i) EXPECT_TRUE(lines[i].startsWith(logPrefix + c.logLines[i])) << lines[i].toStdString();
  }
}

TEST(PreviewLayoutStyle, StyleJsonReadsAsAMap) {
  EXPECT_EQ(layoutStyleMap(std::nullopt), Json::object());
  // Valid JSON is not enough: a list, a string, a number and null end as an empty map just like
  // broken text, so callers can look up a key without checking the kind first.
  for (const char* text : {"", "not json", "[1, 2]", "\"text\"", "7", "null"}) {
    EXPECT_EQ(layoutStyleMap(std::string(text)), Json::object()) << text;
  }
  EXPECT_EQ(layoutStyleMap(std::string(R"({"imageAssetId":"a","opacity":0.5})")),
            (Json{{"imageAssetId", "a"}, {"opacity", 0.5}}));
}

// The pages and elements as stored, through the prefetch.
TEST_F(PreviewPrefetchTest, StoredLayoutImagesAndAnImageIdThatIsNoText) {
  createTable(db().layoutPages());
  createTable(db().layoutElements());
  database::ProjectsTableCompanion project;
  project.id = "p1";
  project.title = "Tide";
  ASSERT_TRUE(database::ProjectOperations(db()).insertProject(project).ok());
  database::DocumentsTableCompanion d;
  d.id = "d1";
  d.projectId = "p1";
  d.title = "One";
  d.content = "";
  ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(d).ok());
  // An ASSERT in a lambda leaves just the lambda, so a failed insert is reported but the test runs
  // on.
  const auto page = [&](const char* id, int number, std::optional<std::string> background) {
    database::LayoutPageRow row;
    row.id = id;
    row.documentId = "d1";
    row.projectId = "p1";
    row.pageNumber = number;
    row.backgroundImageAssetId = std::move(background);
    row.createdAt = row.updatedAt = DateTime::utc(2031, 3, 5);
    ASSERT_TRUE(db().layoutPages().insert(row).ok());
  };
  const auto element = [&](const char* id, const char* pageId, std::optional<std::string> style) {
    database::LayoutElementRow row;
    row.id = id;
    row.pageId = pageId;
    row.projectId = "p1";
    row.type = "image";
    row.styleJson = std::move(style);
    row.visible = true;
    row.opacity = 1;
    row.createdAt = row.updatedAt = DateTime::utc(2031, 3, 5);
    ASSERT_TRUE(db().layoutElements().insert(row).ok());
  };
  // Page 2 goes in first, so insertion order cannot explain finding pg1 at index 0 later.
  page("pg2", 2, std::nullopt);
  page("pg1", 1, "bg");
  // bg is both the page's background and this element's image, yet the count at the end must still
  // be one.
  element("e1", "pg1", R"({"imageAssetId":"bg"})");
  element("e2", "pg2", R"({"imageAssetId":"photo"})");
  element("e3", "pg2", std::nullopt);
  // Broken style text, like a missing style, names no image and must not fail the prefetch.
  element("e4", "pg2", "{broken");

  const StoredPreviewLayout layouts(std::make_shared<const page_layout::LayoutRepository>(db()));
  auto pages = layouts.getPagesForDocument("d1");
  ASSERT_TRUE(pages.ok());
  ASSERT_EQ(pages->size(), 2u);
  EXPECT_EQ((*pages)[0].id, "pg1");
  EXPECT_EQ((*pages)[0].backgroundImageAssetId, QStringLiteral("bg"));
  EXPECT_FALSE((*pages)[1].backgroundImageAssetId);

  PreviewAssetStore store;
  for (const char* id : {"bg", "photo"}) {
    QFile file(path(QString(id) + ".png"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(id);
    store.files[id] = file.fileName();
  }
  // The loader points back into store, which is declared earlier in this scope and so is destroyed
  // later.
  auto loader = std::make_shared<AssetPreviewImageLoader>(store.loader());
  workspace::DesignThemeRepository themes(prefs);
  auto pdf = std::make_shared<RecordingPdf>();
  const PreviewCompileService service(PreviewCompileServices{
      &db(), &prefs, &themes, nullptr, pdf, loader, std::make_shared<StoredPreviewLayout>(std::make_shared<const page_layout::LayoutRepository>(db()))});
  auto bundle = service.prefetch("p1");
  ASSERT_TRUE(bundle.ok()) << bundle.error().toString().toStdString();
  EXPECT_EQ(bundle->imageBytes.value("bg"), "bg");
  EXPECT_EQ(bundle->imageBytes.value("photo"), "photo");
  EXPECT_EQ(store.asked, (std::map<QString, int>{{"bg", 1}, {"photo", 1}}));

  // An image id of the wrong kind is a data error, not a missing image.
  element("e5", "pg2", R"({"imageAssetId":7})");
  // One element with a number as its image id fails the whole prefetch, where e4's unreadable text
  // was passed over. The message must name the key at fault.
  auto broken = service.prefetch("p1");
  ASSERT_FALSE(broken.ok());
  EXPECT_TRUE(broken.error().toString().contains("imageAssetId")) << broken.error().toString().toStdString();
}

TEST(ContentSnapshot, WholePagesBeforeTheRemaindersAndTheLookUp) {
  // After one page each, 4 pages are left: shares 2.9, 0.4 and 0.7 become
  // 2, 0 and 0, and the two pages still left go to 0.9 and 0.7.
  std::vector<DocumentEntity> docs;
  for (const auto& [id, words] : std::vector<std::pair<const char*, int>>{{"a", 29}, {"b", 4}, {"c", 7}}) {
    DocumentEntity doc;
    doc.id = id;
    doc.title = id;
    doc.wordCount = words;
    docs.push_back(doc);
  }
  // The last argument is the total of the words, 29 + 4 + 7 = 40. The first round gives b its page
  // although its share of 0.4 earns none afterwards.
  EXPECT_EQ(ContentSnapshotService::distributePages(docs, 7, 40), (std::vector<int>{4, 1, 2}));
  // One page more than above, for the title page: a takes 1 to 4, b takes 5 and c takes 6 and 7,
  // so 8 is just past the end.
  const ContentSnapshot snapshot = ContentSnapshotService::buildSnapshot(docs, 8);
  EXPECT_FALSE(snapshot.getContentRange(-1));
  EXPECT_FALSE(snapshot.getContentRange(8));
  ASSERT_TRUE(snapshot.getContentRange(0));
  EXPECT_EQ(snapshot.getContentRange(0)->documentId, kTitlePageRangeId);
  EXPECT_EQ(snapshot.getContentRange(7)->documentId, "c");
}

}  // namespace
}  // namespace tellwick::exporting
