// The tabletop module export of a 200-page module: the shared ~100k-word
// manuscript as a tabletop project (43 chapters at the top of the binder, a
// block every tenth paragraph, all fourteen kinds, with references to the
// cast) and a world of 1,000 characters (200 with 50 KB avatars), 300
// locations (50 with 400 KB maps), 100 organizations, 300 relationships, 300
// timeline events, 500 compendium entries and a calendar, stored in an
// encrypted library through the app's repositories.
//   (a) the worker's build and archive (every step but the save);
//   (b) the longest gap between ticks of a 10 ms timer on the UI thread while
//       the export dialog runs from its first read to its saved file;
//   (c) the peak resident memory growth during that run.
// Peer: Python's zipfile writing the same entries with deflate at our levels,
// against our archive step alone.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <cstdio>

#include "core/database/app_database.h"
#include "core/theme/current_theme.h"
#include "core/database/operations/document_operations.h"
#include "core/database/operations/project_operations.h"
#include "features/calendar/data/repositories/calendar_repository.h"
#include "features/characters/data/repositories/character_repository_impl.h"
#include "features/characters/data/repositories/relationship_repository.h"
#include "features/export/data/ymra/export_ymra.h"
#include "features/export/data/ymra/ymra_module_records.h"
#include "features/export/data/ymra/ymra_zip_builder.h"
#include "features/export/presentation/ymra_export_dialog.h"
#include "features/locations/data/repositories/location_repository.h"
#include "features/organizations/data/repositories/organization_repository.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/timeline/data/repositories/timeline_repository.h"
#include "median_reporter.h"
#include "novel_manuscript.h"
#include "resident_memory.h"
#include "platform/sql/database.h"
#include "platform/zip/zip_reader.h"
#include "support/module_world.h"

namespace {

using namespace tellwick;

const std::string kProject = "bench-module";

using bench::residentMb;
using bench::resetPeakResident;

// The stored project with all that the benchmarks need from it. The constructor stops at the first
// failure and leaves the reason in error, so a benchmark checks error before it uses the rest.
// Members are destroyed in reverse order, which matters here: the services and db go before the
// connection they work on, and the connection before the folder that holds its file.
struct Library {
  QTemporaryDir dir;
  std::unique_ptr<sql::Database> connection;
  std::shared_ptr<database::AppDatabase> db;
  QString error;
  exporting::YmraExportRunServices services;
  // The loaded records, as the run hands them to its worker.
  exporting::ymra::YmraModuleRecords records;
  // Both serve as zero-based positions while the chapters are written and end up as the totals
  // shown in the counters.
  int chapters = 0;
  int blocks = 0;

  Library() {
    bench::Manuscript& novel = bench::manuscript();
    if (!novel.error.isEmpty()) {
      error = novel.error;
      return;
    }
    // A fresh random key will do, because the file lives in a temporary folder and is not opened
    // again by a later run.
    auto opened = sql::Database::open(dir.filePath("library.db"),
                                      QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString());
    if (!opened.ok()) {
      error = "the library could not be opened";
      return;
    }
    connection = std::move(opened).value();
    db = std::make_shared<database::AppDatabase>(*connection);
    for (const database::TableBase* table : db->allTables()) (void)table->createTable();
    database::ProjectsTableCompanion row;
    row.id = kProject;
    row.title = "The Tide";
    row.projectType = "ttrpg_module";
    row.metadata = std::string(R"({"ymra": {"moduleId": "the_tide"}})");
    if (!database::ProjectOperations(*db).insertProject(row).ok()) {
      error = "the project could not be stored";
      return;
    }
    testing::ModuleWorldShape shape;
    shape.characters = 1000;
    shape.avatars = 200;
    shape.avatarBytes = 50 * 1024;
    shape.oneAvatarDeleted = false;
    shape.locations = 300;
    shape.maps = 50;
    shape.mapBytes = 400 * 1024;
    shape.organizations = 100;
    shape.relationships = 300;
    shape.events = 300;
    shape.entries = 500;
    testing::ModuleWorld world;
    // The world comes before the chapters, because it fills in the character ids and names that
    // the blocks refer to. A returned value is the error text; an empty one means success.
    if (auto failed = testing::writeModuleWorld(*db, kProject, shape, dir.filePath("images"), world)) {
      error = *failed;
      return;
    }
    // The manuscript's chapters with a block after every tenth paragraph.
    int paragraph = 0;
    for (const binder::DocumentEntity& chapter : novel.chapters) {
      auto parsed = parseJson(std::string_view(chapter.content));
      // The chapter's nodes are copied into a new array, so that blocks can be put between them
      // while the parsed original is being walked.
      Json nodes = Json::array();
      for (const Json& node : (*parsed)["nodes"]) {
        nodes.push_back(node);
        // The counter moves only for paragraphs, since the || stops at other nodes, and it runs on
        // from chapter to chapter. Paragraph 7 passes without a block; after paragraph 10 comes
        // block "b10", after paragraph 20 "b20", so the ids stay unique across the book.
        if (node.value("type", std::string()) != "paragraph" || ++paragraph % 10 != 0) continue;
        // Walks through the cast and starts over at its end: paragraph 10 takes index 1, paragraph
        // 20 index 2. The list of ids must not be empty.
        const std::size_t who = static_cast<std::size_t>(paragraph / 10) % world.npcModuleIds.size();
        nodes.push_back(testing::moduleBlockNode(blocks++, "b" + std::to_string(paragraph), world.npcModuleIds[who],
                                                 world.npcNames[who]));
      }
      if (auto failed = testing::writeModuleChapter(*db, kProject, chapter.id, chapter.title, chapters++, nodes)) {
        error = *failed;
        return;
      }
    }
    services.db = db;
    services.characters = std::make_shared<characters::CharacterRepositoryImpl>(*db);
    services.locations = std::make_shared<locations::LocationRepositoryImpl>(*db);
    services.organizations = std::make_shared<organizations::OrganizationRepositoryImpl>(*db);
    services.timeline = std::make_shared<timeline::TimelineRepository>(*db);
    services.relationships = std::make_shared<characters::RelationshipRepositoryImpl>(*db);
    services.calendars = std::make_shared<calendar::CalendarRepository>(*db);
    // Each run gets a saver of its own for the same folder, the one BM_ModuleDialogRun clears
    // before it starts.
    services.fileSaver = [folder = dir.filePath("Documents")] { return std::make_unique<exporting::IOFileSaver>(folder); };

    // Loaded here once, so that the build benchmark and entries() work on values in memory and the
    // database reads stay out of the timing of (a). The dialog run does not use these records; it
    // reads through the services.
    records.project = projects::ProjectRepository::mapToEntity(**database::ProjectOperations(*db).getProjectById(kProject));
    const auto rows = database::DocumentOperations(*db).getDocumentsByProject(kProject);
    for (const auto& r : *rows) records.documents.push_back(binder::DocumentEntity::fromEntry(r));
    records.characters = *services.characters->getCharacters(kProject);
    records.locations = *services.locations->getLocations(kProject);
    records.organizations = *services.organizations->getOrganizations(kProject);
    records.events = *services.timeline->getEvents(kProject);
    records.relationships = *services.relationships->getRelationships(kProject);
    records.calendar = *services.calendars->getDefaultCalendar(kProject);
  }

  exporting::ymra::YmraExportInput input() const { return records.input(); }
};

// Built at the first call and shared by the benchmarks. They call it, directly or through
// entries(), ahead of their timed loops, so the minutes or seconds of filling the library are not
// measured.
Library& library() {
  static Library l;
  return l;
}

// (a) Steps 1-17 on the loaded values: every file, the images read, the archive.
void BM_ModuleBuildAndArchive(benchmark::State& state) {
  Library& l = library();
  if (!l.error.isEmpty()) return state.SkipWithError(l.error.toStdString().c_str());
  qint64 bytes = 0;
  for (auto _ : state) {
    exporting::ymra::ExportYmra exporter;
    // A fixed start time keeps the input the same for each iteration. The image files are read
    // inside this call, so their reading counts towards the time.
    auto archive = exporter.exportModule(l.input(), {.startTime = 1700000000});
    if (!archive) return state.SkipWithError(archive.error().message.toStdString().c_str());
    bytes = archive->size();
    // Keeps the compiler from dropping work whose result is not otherwise used.
    benchmark::DoNotOptimize(archive->constData());
  }
  state.counters["archive_mb"] = static_cast<double>(bytes) / (1024 * 1024);
  state.counters["chapters"] = l.chapters;
  state.counters["blocks"] = l.blocks;
}
// Three exports per repetition and three repetitions; just the aggregates are printed.
BENCHMARK(BM_ModuleBuildAndArchive)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);

// The package's entries by group, read back from one export, for the archive step alone and the peer.
struct Entries {
  // The same content in two forms: package in memory for YmraZipBuilder, and one file per entry in
  // dir for Python. The folder has to live as long as listPath is in use.
  exporting::ymra::YmraPackage package;
  QTemporaryDir dir;
  QString listPath;  // "<level> <name> <file>" lines for the peer
};

Entries& entries() {
  // Runs once, and sets listPath last. Each early return therefore leaves it empty, which is how
  // the benchmarks recognise a failed export or read.
  static Entries e = [] {
    Entries out;
    Library& l = library();
    exporting::ymra::ExportYmra exporter;
    auto archive = exporter.exportModule(l.input(), {.startTime = 1700000000});
    if (!archive) return out;
    zip::ZipReader reader;
    if (!reader.open(*archive).ok()) return out;
    QFile list(out.dir.filePath("entries.txt"));
    list.open(QIODevice::WriteOnly);
    for (std::size_t i = 0; i < reader.entries().size(); ++i) {
      const QString name = reader.entries()[i].name;
      const QByteArray bytes = *reader.read(i);
      const std::string path = name.toStdString();
      const std::string text = bytes.toStdString();
      auto& p = out.package;
      // Exact names are tested before the prefixes. Otherwise entities/registry.json would be
      // filed among the entity files and maps/index.json among the map images. Images stay as
      // bytes, while the rest becomes parsed JSON or text, as the package's fields require.
      if (name == "manifest.json") p.manifest = *parseJson(std::string_view(text));
      else if (name == "entities/registry.json") p.registry = *parseJson(std::string_view(text));
      else if (name == "styles/theme.json") p.theme = *parseJson(std::string_view(text));
      else if (name == "world/calendar.json") p.calendar = *parseJson(std::string_view(text));
      else if (name == "maps/index.json") p.mapIndexFiles.emplace_back(path, text);
      else if (name.startsWith("content/")) p.contentFiles.emplace_back(path, text);
      else if (name.startsWith("entities/")) p.entityFiles.emplace_back(path, text);
      else if (name.startsWith("maps/")) p.mapImages.emplace_back(path, bytes);
      else if (name.startsWith("assets/")) p.avatars.emplace_back(path, bytes);
      // Files are numbered e0, e1 and so on, because entry names contain slashes and would need
      // subfolders.
      const QString file = out.dir.filePath(QStringLiteral("e%1").arg(i));
      QFile entry(file);
      entry.open(QIODevice::WriteOnly);
      entry.write(bytes);
      // Maps and avatars are listed at level 1 and all else at level 6: maps/index.json is text
      // and gets 6, any other entry under maps/ gets 1. The comparison is fair only while these
      // match the levels of our own archive step, so a change there has to be repeated here.
      const bool image = name.startsWith("maps/") ? name != "maps/index.json" : name.startsWith("assets/");
      // The order on the line is level, file path, entry name. The peer splits at the first two
      // spaces only, so a name may contain spaces but the path of the temporary folder may not.
      list.write(QStringLiteral("%1 %2 %3\n").arg(image ? 1 : 6).arg(file, name).toUtf8());
    }
    // The list file is flushed and closed when the lambda returns, before Python can be started on
    // it.
    out.listPath = list.fileName();
    return out;
  }();
  return e;
}

// Our archive step alone, beside the peer.
void BM_ModuleArchiveStep(benchmark::State& state) {
  Library& l = library();
  if (!l.error.isEmpty()) return state.SkipWithError(l.error.toStdString().c_str());
  // The export that yields the package happens here, ahead of the loop, so the loop times the
  // packing alone, without building JSON or reading images.
  Entries& e = entries();
  if (e.listPath.isEmpty()) return state.SkipWithError("the entries could not be read back");
  for (auto _ : state) {
    auto archive = exporting::ymra::YmraZipBuilder::build(e.package, 1700000000);
    if (!archive) return state.SkipWithError(archive.error().message.toStdString().c_str());
    benchmark::DoNotOptimize(archive->constData());
  }
}
BENCHMARK(BM_ModuleArchiveStep)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);

// Python's zipfile writing the same entries into memory, timed inside Python.
const char* const kPeer = R"(
import io, sys, time, zipfile
rows = [line.rstrip("\n").split(" ", 2) for line in open(sys.argv[1], encoding="utf-8")]
data = [(int(level), name, open(path, "rb").read()) for level, path, name in rows]
best = None
for _ in range(3):
    start = time.perf_counter()
    with zipfile.ZipFile(io.BytesIO(), "w") as archive:
        for level, name, raw in data:
            info = zipfile.ZipInfo(name, (2023, 11, 14, 22, 13, 20))
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, raw, compresslevel=level)
    took = time.perf_counter() - start
    best = took if best is None or took < best else best
print(best)
)";

// Python reports the best of its three rounds in seconds, and that figure is passed on as the
// iteration's time. Starting the interpreter and reading the entry files are thus left out, as
// they are for our step. The script's fixed date is 1700000000 in UTC, the time our archive step
// gets.
void BM_PeerPythonZipfile(benchmark::State& state) {
  Entries& e = entries();
  if (e.listPath.isEmpty()) return state.SkipWithError("the entries could not be read back");
  double seconds = 0;
  for (auto _ : state) {
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kPeer), e.listPath});
    // Waits up to five minutes. The call also returns false when python3 could not be started, so
    // that case ends as a skipped benchmark too.
    if (!python.waitForFinished(300000) || python.exitCode() != 0) return state.SkipWithError("python3 failed");
    seconds = python.readAllStandardOutput().trimmed().toDouble();
    state.SetIterationTime(seconds);
  }
}
// Manual time makes the benchmark library use the value given to SetIterationTime instead of its
// own clock.
BENCHMARK(BM_PeerPythonZipfile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

// Carry the dialog run's figures to SummaryReporter, which otherwise works with median times. Each
// repetition that succeeds writes them anew.
double gLongestGapMs = 0;
double gPeakGrowthMb = 0;

// (b) and (c): the dialog's whole run, reads to saved file, with a 10 ms timer on the UI thread.
void BM_ModuleDialogRun(benchmark::State& state) {
  Library& l = library();
  if (!l.error.isEmpty()) return state.SkipWithError(l.error.toStdString().c_str());
  QWidget window;
  window.resize(1200, 900);
  window.show();
  double longest = 0;
  double growth = 0;
  for (auto _ : state) {
    // Clears the previous run's output, so that each run saves into an empty place.
    QDir(l.dir.filePath("Documents")).removeRecursively();
    // The peak mark is reset first; otherwise the memory used to fill the library would hide the
    // growth of the export. The second value is taken as the starting level, and the first, read
    // after the run, as the peak.
    resetPeakResident();
    const double before = residentMb().second;
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    double gap = 0;
    QTimer tick;
    tick.setInterval(10);
    // The time between two ticks includes the 10 ms interval itself, so an idle thread shows about
    // 10. Ticks at 10, 20 and 75 ms give a gap of 55, which is over the 50 ms limit. The first
    // tick is measured from the start of the clock. The lambda refers to locals declared before
    // the timer, so they outlive it.
    QObject::connect(&tick, &QTimer::timeout, [&] {
      const qint64 now = clock.nsecsElapsed();
      gap = std::max(gap, (now - last) / 1e6);
      last = now;
    });
    tick.start();
    auto* dialog = new exporting::YmraExportProgressDialog({QString::fromStdString(kProject), "The Tide"}, l.services);
    QWidget* layer = exporting::showYmraExportDialog(&window, dialog, currentAppTheme());
    // The timer fires only while this thread processes events, so the loop below drives both the
    // dialog and the ticks until the run ends.
    QFuture<void> running = dialog->run().running();
    while (!running.isFinished()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // A finished future does not yet mean a saved file, so the phase decides. It is copied before
    // the layer is deleted, and the dialog is not touched after that.
    const bool saved = dialog->shownState().phase == exporting::ExportPhase::success;
    tick.stop();
    delete layer;
    if (!saved) return state.SkipWithError("the export did not save");
    longest = std::max(longest, gap);
    // This reads the peak, not the current use, so deleting the layer first does not lower it.
    growth = std::max(growth, residentMb().first - before);
  }
  gLongestGapMs = longest;
  gPeakGrowthMb = growth;
  state.counters["longest_gap_ms"] = longest;
  state.counters["peak_growth_mb"] = growth;
}
BENCHMARK(BM_ModuleDialogRun)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

// Prints the results against their limits after the benchmarks have run. Medians are in seconds
// and are multiplied by 1e3: 1.2 becomes 1200.0ms, which is within 1500ms. A figure exactly on a
// limit still counts as within.
class SummaryReporter final : public bench::MedianReporter {
 public:
  void printSummary() const {
    std::printf("\nbench_module_export: a 200-page module\n");
    const double build = median("BM_ModuleBuildAndArchive") * 1e3;
    // The checks for a value above zero leave out rows without a measured time, for example when a
    // filter did not select that benchmark.
    if (build > 0) std::printf("%-62s %10.1fms %8s %s\n", "(a) build and archive, every step but the save", build,
                               "1500ms", build <= 1500 ? "within" : "OVER");
    if (median("BM_ModuleDialogRun") > 0) {
      std::printf("%-62s %10.1fms %8s %s\n", "(b) longest gap between 10 ms UI ticks, whole dialog run",
                  gLongestGapMs, "50ms", gLongestGapMs <= 50 ? "within" : "OVER");
      std::printf("%-62s %10.1fMB %8s %s\n", "(c) peak resident memory growth, whole dialog run", gPeakGrowthMb,
                  "150MB", gPeakGrowthMb <= 150 ? "within" : "OVER");
    }
    const double ours = median("BM_ModuleArchiveStep") * 1e3;
    const double peer = median("BM_PeerPythonZipfile") * 1e3;
    // A comparison needs both medians, so the row is dropped when either side has none, as when
    // python3 is not there. Equal times count as not slower.
    if (ours > 0 && peer > 0) {
      std::printf("%-62s %10.1fms %8.1fms %s\n", "archive step, ours beside Python's zipfile", ours, peer,
                  ours <= peer ? "not slower" : "SLOWER");
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform while QApplication is constructed, so the default must be set before
  // that. It lets the dialog run without a display, and a platform already chosen in the
  // environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The summary needs the medians the reporter has gathered, so it comes after the run. Its
  // verdicts are text only: the exit code stays 0 even when a row says OVER.
  reporter.printSummary();
  benchmark::Shutdown();
  return 0;
}
