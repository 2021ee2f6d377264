/*
 * Runs a compile from the project rows in the database to the file on disk, with the page living
 * in a plain window. The fixture's setup makes the tables, the folder and the shared services; a
 * test then adds rows, opens the route, starts a compile and looks the dialog up in the window by
 * its type. The fixture and the wrapper share the writers and the revealer, so a test can change
 * their flags after the page is built. Rows must be added before the page loads if the studio is
 * to have them, since openRoute returns only once loading has ended.
 */
#pragma once

// The compile route over a project in a test database: the wrapper built
// the way its route builder builds it, the real writers saving into the
// test's own documents folder, and a stand-in for the file manager.

#include <QDir>
#include <QHBoxLayout>
#include <QMetaObject>
#include <QSemaphore>
#include <QWidget>

#include <atomic>

#include "core/database/operations/document_operations.h"
#include "core/database/operations/project_operations.h"
#include "core/database/table_test_support.h"
#include "features/documents/domain/manuscript_order.h"
#include "features/binder/data/auto_snapshot_service.h"
#include "features/binder/data/snapshot_repository.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/export/domain/usecases/export_manuscript_writers.h"
#include "features/export/presentation/compile_wrapper.h"
#include "features/export/presentation/export_progress_dialog.h"
#include "features/workspace/data/repositories/design_theme_repository.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "platform/reveal/file_revealer.h"
#include "support/test_support.h"

namespace tellwick::exporting::testing {

// The answer is queued, so done runs after reveal has returned, as it would with a real file
// manager, and is dropped if the context is destroyed first. The flag is copied at the call, so
// changing it affects later reveals only.
class FakeRevealer final : public FileRevealer {
 public:
  bool succeeds = true;
  QStringList paths;
  void reveal(const QString& filePath, QObject* context, Done done) override {
    paths << filePath;
    QMetaObject::invokeMethod(context, [done, ok = succeeds] { done(ok); }, Qt::QueuedConnection);
  }
};

// The real writers; the Markdown one can be held at a gate, and the PDF one
// can report a font warning.
class RouteWriters final : public TextManuscriptWriters {
 public:
  RouteWriters()
      : TextManuscriptWriters([](const std::string& c) { return editor::DocumentSerializer::toMarkdown(c, true); }) {}
  // Atomic because the test sets it on its own thread while the export reads it on another; a held
  // writer on the test's thread would block the test itself.
  std::atomic<bool> gated = false;
  // Starts with no permits, so a gated export blocks until the test releases one, and one release
  // lets one export through.
  QSemaphore gate;
  std::optional<QString> fontWarning;

  Result<QString, ManuscriptWriterError> exportMarkdown(const MarkdownExportRequest& request) override {
    if (gated) gate.acquire();
    return TextManuscriptWriters::exportMarkdown(request);
  }
  Result<PdfExportOutput, ManuscriptWriterError> exportPdf(const PdfExportRequest& request) override {
    auto out = TextManuscriptWriters::exportPdf(request);
    // The result is replaced only when the export succeeded and a test set a warning; otherwise
    // the real writer's answer passes through untouched.
    if (out && fontWarning) out->fontWarning = fontWarning;
    return out;
  }
};

// Quotes, an ampersand, angle brackets and an accented letter are the characters that formats
// escape differently. The raw strings keep the backslashes, so the JSON parser decodes them and
// not the compiler.
inline const std::string kChapterOneJson =
    R"({"version":1,"nodes":[{"id":"n1","type":"header1","text":{"text":"Chapter One","spans":[]}},)"
    R"({"id":"n2","type":"paragraph","text":{"text":"It was a \"dark\" night & <cold>, said the caf\u00e9.","spans":[]}}]})";

class CompileRouteTest : public tellwick::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    for (const database::TableBase* table :
         std::initializer_list<const database::TableBase*>{&db().projectsTable(), &db().documentsTable(),
                                                           &db().documentSnapshotsTable(), &db().exportPresetsTable()}) {
      createTable(*table);
    }
    documentsFolder = path("Documents");
    QDir().mkpath(documentsFolder);
    snapshotRepository = std::make_shared<binder::SnapshotRepository>(db());
    // The clock is fixed at 21:07 on 5 March 2031, so a snapshot's name, "Mar 5, 2031 at 9:07 PM",
    // can be compared as text.
    snapshots = std::make_shared<binder::AutoSnapshotService>(snapshotRepository,
                                                             binder::AutoSnapshotSettings(preferences), nullptr,
                                                             [] { return DateTime::local(2031, 3, 5, 21, 7); });
    themes = std::make_shared<workspace::DesignThemeRepository>(*preferences);
    window.resize(1100, 900);
    new QHBoxLayout(&window);
    window.layout()->setContentsMargins(0, 0, 0, 0);
  }
  void TearDown() override {
    // The wrapper holds a pointer to the database, so it must go before the base class tears that
    // down; the window, its parent, would delete it only later.
    delete wrapper;
    wrapper = nullptr;
    DatabaseTest::TearDown();
  }

  void addProject(const char* id, const char* title, const char* type = "novel") {
    database::ProjectsTableCompanion project;
    project.id = id;
    project.title = title;
    project.projectType = type;
    ASSERT_TRUE(database::ProjectOperations(db()).insertProject(project).ok());
  }
  void addDocument(const char* id, const char* title, const std::string& content, bool included, int order) {
    database::DocumentsTableCompanion d;
    d.id = id;
    d.projectId = "p1";
    d.title = title;
    d.content = content;
    d.includeInCompile = included;
    d.sortOrder = order;
    ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(d).ok());
  }

  CompileWrapperServices services() {
    CompileWrapperServices s;
    s.studio.db = &db();
    s.studio.designThemes = themes.get();
    s.snapshots = snapshots;
    // The writers are looked up when a run asks for its services, while the folder is copied when
    // services() is called.
    s.runServices = [this] {
      ExportRunServices run;
      run.writers = writers;
      run.orderDocuments = [](const std::vector<binder::DocumentEntity>& d) { return canonicalCompileOrder(d); };
      run.fileSaver = [folder = documentsFolder] { return std::make_unique<IOFileSaver>(folder); };
      return run;
    };
    s.revealer = revealer;
    return s;
  }

  // Builds the route's page and lets it load.
  CompileWrapper& openRoute(const QString& projectId) {
    wrapper = new CompileWrapper(projectId, services(), &window);
    window.layout()->addWidget(wrapper);
    window.show();
    // Loading also ends with the error view, so a test that needs the studio still has to check
    // for it. EXPECT is used because ASSERT cannot leave a function that returns a value.
    EXPECT_TRUE(tellwick::testing::waitUntil([&] { return !wrapper->isLoading(); }));
    return *wrapper;
  }

  // The dialog on screen; a closed one may wait for its deletion a little.
  ExportProgressDialog* dialog() const {
    for (ExportProgressDialog* d : window.findChildren<ExportProgressDialog*>()) {
      if (d->isVisible()) return d;
    }
    return nullptr;
  }
  // Success and failure both count as finished.
  bool finished(ExportProgressDialog* d) const { return d->shownState().phase != ExportPhase::exporting; }
  ExportProgressDialog* waitForOutcome() {
    ExportProgressDialog* d = dialog();
    EXPECT_TRUE(d);
    if (d) {
      EXPECT_TRUE(tellwick::testing::waitUntil([&] { return finished(d); }, 60000));
    }
    return d;
  }
  void closeDialog() {
    if (ExportProgressDialog* d = dialog()) {
      emit d->closeRequested();
      tellwick::testing::waitUntil([&] { return dialog() == nullptr; });
    }
  }

  std::shared_ptr<InMemoryPreferenceStore> preferences = std::make_shared<InMemoryPreferenceStore>();
  std::shared_ptr<binder::SnapshotRepository> snapshotRepository;
  std::shared_ptr<binder::AutoSnapshotService> snapshots;
  std::shared_ptr<workspace::DesignThemeRepository> themes;
  std::shared_ptr<RouteWriters> writers = std::make_shared<RouteWriters>();
  std::shared_ptr<FakeRevealer> revealer = std::make_shared<FakeRevealer>();
  QString documentsFolder;
  QWidget window;
  CompileWrapper* wrapper = nullptr;
};

}  // namespace tellwick::exporting::testing
