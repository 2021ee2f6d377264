// One compile as a whole process, the way a writer's compile runs after a
// start: Qt starts, the library's key comes from the system key store, the
// encrypted library opens (for a PDF, the book's faces load beside both), the
// project's documents are read, the studio's first settings compile them and
// the file is saved. compare_compile.sh times it beside the peers' whole
// processes.
//
//   compile_process seed <library folder>             the shared manuscript as one novel project
//   compile_process compile <library folder> <pdf|docx|epub> <output folder>
//
// Entries go under the key store service "tellwick-bench", never the
// application's own.

#include <QDir>
#include <QElapsedTimer>
#include <QFuture>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "core/database/app_database.h"
#include "core/database/local_only_writes.h"
#include "core/database/operations/document_operations.h"
#include "core/database/operations/project_operations.h"
#include "core/security/local_database_encryption_bootstrapper.h"
#include "core/sync/sync_service.h"
#include "features/documents/domain/font_resolver.h"
#include "features/documents/domain/manuscript_order.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/export/bloc/compile_studio_loading.h"
#include "features/export/domain/usecases/compile/compile_run.h"
#include "features/export/domain/usecases/export_manuscript_writers.h"
#include "features/export/domain/usecases/pdf/pdf_font_loader.h"
#include "novel_manuscript.h"
#include "platform/pdf/pdf_document.h"
#include "platform/secure/keychain_secure_store.h"

namespace {

using namespace tellwick;

constexpr const char* kProjectId = "bench-novel";

template <class T>
T waitFor(QFuture<T> future) {
  while (!future.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
  return future.result();
}

int failed(const char* what) {
  std::fprintf(stderr, "compile_process: %s\n", what);
  return 1;
}

// The key store, counting its round trips and the time until each answer.
class TimedSecureStore final : public SecureStore {
 public:
  explicit TimedSecureStore(std::shared_ptr<SecureStore> inner) : inner_(std::move(inner)) {}
  QFuture<ReadResult> read(const std::string& key) override { return timed(inner_->read(key)); }
  QFuture<WriteResult> write(const std::string& key, const std::string& value) override {
    return timed(inner_->write(key, value));
  }
  QFuture<WriteResult> remove(const std::string& key) override { return timed(inner_->remove(key)); }

  static inline int trips = 0;
  static inline int inFlight = 0;
  static inline double waited = 0;  // ms

 private:
  template <class R>
  QFuture<R> timed(QFuture<R> answer) {
    ++trips;
    ++inFlight;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    return answer.then([clock](R value) {
      waited += double(clock->nsecsElapsed()) / 1e6;
      --inFlight;
      return value;
    });
  }
  std::shared_ptr<SecureStore> inner_;
};

// The library at `folder`, opened as a start opens it: the key from the key
// store (made and stored there when the library is new).
std::unique_ptr<database::AppDatabase> openLibrary(const QString& folder) {
  auto& service = sync::SyncService::instance();
  auto store = std::make_shared<TimedSecureStore>(std::make_shared<KeychainSecureStore>(QStringLiteral("tellwick-bench")));
  service.bindEncryptionBootstrapper(std::make_shared<security::LocalDatabaseEncryptionBootstrapper>(
      std::make_shared<security::DatabaseEncryptionKeyManager>(store)));
  service.configureEncryptedDatabaseFactory();
  const QString file = QDir(folder).filePath(QStringLiteral("tellwick_powersync.db"));
  service.dbPathProvider = [file] { return file; };
  if (!waitFor(service.initializeLocalOnly())) return nullptr;
  // The open may still be writing the key's raw form to the key store; a
  // process that ended first would find the old form and move again at
  // every start, which a writer's start does once.
  QElapsedTimer bound;
  bound.start();
  while (TimedSecureStore::inFlight > 0 && bound.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
  }
  auto handle = service.database();
  if (!handle) return nullptr;
  return database::AppDatabase::powersync((*handle)->connection(), *handle);
}

int seed(const QString& folder) {
  bench::Manuscript& m = bench::manuscript();
  if (!m.error.isEmpty()) return failed(qPrintable(m.error));
  QDir().mkpath(folder);
  auto db = openLibrary(folder);
  if (!db) return failed("the library did not open (is a key store running?)");
  database::ProjectsTableCompanion project;
  project.id = kProjectId;
  project.title = std::string("The Tide");
  project.projectType = std::string("novel");
  if (!database::ProjectOperations(*db).insertProject(project)) return failed("the project was not written");
  const database::DocumentOperations documents(*db);
  for (const binder::DocumentEntity& chapter : m.chapters) {
    auto row = database::DocumentsTableCompanion::insert(chapter.id, kProjectId, chapter.title);
    row.content = chapter.content;
    row.sortOrder = chapter.sortOrder;
    row.documentType = std::string("chapter");
    row.includeInCompile = true;
    if (!documents.insertDocument(row)) return failed("a chapter was not written");
  }
  return 0;
}

// With TELLWICK_COMPILE_PROCESS_TIMES set, each step's time goes to stderr.
bool timesShown() {
  static const bool shown = qEnvironmentVariableIsSet("TELLWICK_COMPILE_PROCESS_TIMES");
  return shown;
}
void shownTime(const char* what, double ms) {
  if (timesShown()) std::fprintf(stderr, "%s: %.1f ms\n", what, ms);
}
void step(QElapsedTimer& clock, const char* what) {
  shownTime(what, double(clock.nsecsElapsed()) / 1e6);
  clock.restart();
}

// A writer presses Compile in the studio after its preview has set pages in
// the book's faces, so the toolkit's font database is up and the shipped
// faces are registered. Here they load on a thread of their own while the
// key store answers and the library opens; the compile waits for them.
std::thread loadPdfFonts(const QString& formatName) {
  if (formatName != QLatin1String("pdf")) return {};
  const QString family =
      exporting::initialCompileSettings(QStringLiteral("The Tide"), QStringLiteral("novel"), {}).fontFamily;
  return std::thread([family] {
    export_pdf::PdfFontLoader loader([](const QString& f) { return resolvePdfFontFamily(f); });
    loader.loadFontTheme(family);
  });
}

int compile(const QString& folder, const QString& formatName, const QString& out) {
  QElapsedTimer clock;
  clock.start();
  std::thread fonts = loadPdfFonts(formatName);
  auto db = openLibrary(folder);
  if (fonts.joinable()) fonts.join();
  const double opened = double(clock.nsecsElapsed()) / 1e6;
  clock.restart();
  shownTime("key store (round trips until answered)", TimedSecureStore::waited);
  if (timesShown()) std::fprintf(stderr, "key store round trips: %d\n", TimedSecureStore::trips);
  shownTime("library open (less the key store)", opened - TimedSecureStore::waited);
  if (!db) return failed("the library did not open (is a key store running?)");
  auto rows = database::DocumentOperations(*db).getDocumentsByProject(kProjectId);
  if (!rows || rows->empty()) return failed("the project has no documents (run seed first)");
  std::vector<binder::DocumentEntity> documents;
  documents.reserve(rows->size());
  for (const auto& row : *rows) documents.push_back(binder::DocumentEntity::fromEntry(row));
  step(clock, "rows read");

  exporting::CompileSettings settings =
      exporting::initialCompileSettings(QStringLiteral("The Tide"), QStringLiteral("novel"), documents);
  settings.format = formatName == QLatin1String("docx")   ? exporting::ExportFormat::docx
                    : formatName == QLatin1String("epub") ? exporting::ExportFormat::epub
                                                          : exporting::ExportFormat::pdf;
  const auto order = [](const std::vector<binder::DocumentEntity>& items) { return canonicalCompileOrder(items); };
  exporting::CompileJob job;
  job.settings = settings;
  job.documents = exporting::orderIncludedDocuments(documents, settings.includedDocumentIds, order);
  job.projectTitle = QStringLiteral("The Tide");
  job.projectType = QStringLiteral("novel");
  job.tokens = exporting::buildTokenContext(settings, job.projectTitle, job.documents, QDateTime::currentDateTime());
  exporting::TextManuscriptWriters writers(
      [](const std::string& content) { return editor::DocumentSerializer::toMarkdown(content, true); });
  exporting::IOFileSaver saver(out);
  step(clock, "settings");
  double produced = 0;
  const exporting::CompileOutcome outcome =
      exporting::runCompile(job, writers, saver, [&clock, &produced](const QString&, double) {
        produced = double(clock.nsecsElapsed()) / 1e6;
        clock.restart();
      });
  const pdf::PdfSaveTimes pdfTimes = pdf::lastPdfSaveTimes();
  const double pdfSave = pdfTimes.layout + pdfTimes.paint + pdfTimes.pageStart + pdfTimes.finish;
  shownTime("blocks and page elements", produced - pdfSave);
  // A save on threads overlaps its phases: its layout is the time until
  // every run of pages was counted, its painting the rest until every run
  // was written (the page starts with it), its end the join.
  shownTime("layout (pagination, line breaking, shaping)", pdfTimes.layout);
  shownTime("painting", pdfTimes.paint);
  shownTime("page starts (compressing the page before)", pdfTimes.pageStart);
  shownTime("document end (fonts, cross-reference)", pdfTimes.finish);
  step(clock, "file save");
  if (!outcome.saved || !outcome.saved->success) return failed("the compile did not save its file");
  std::printf("%s\n", qPrintable(outcome.saved->filePath.value_or(QString())));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QElapsedTimer start;
  start.start();
  QGuiApplication app(argc, argv);  // the PDF writer shapes text with Qt Gui
  shownTime("Qt start", double(start.nsecsElapsed()) / 1e6);
  const QStringList args = app.arguments();
  int status = 2;
  if (args.size() == 3 && args[1] == QLatin1String("seed")) {
    status = seed(args[2]);
  } else if (args.size() == 5 && args[1] == QLatin1String("compile")) {
    status = compile(args[2], args[3], args[4]);
  } else {
    std::fprintf(stderr, "usage: compile_process seed <folder> | compile <folder> <pdf|docx|epub> <output folder>\n");
  }
  QElapsedTimer end;
  end.start();
  sync::SyncService::resetForTesting();
  shownTime("close", double(end.nsecsElapsed()) / 1e6);
  // The file is written, flushed and in place and the library is closed:
  // the toolkit's teardown and the heap go back to the system at once.
  std::fflush(nullptr);
  std::_Exit(status);
}
