// The import's readers on the shared manuscript: the Markdown reader on it
// as one file (43 chapters, 129 scenes; figure to reach: at most 30 ms
// median), and the Word reader on it as our own compile writes it as DOCX
// (43 chapters, about 1,550 paragraphs; at most 150 ms median), and the
// writing-studio reader on it as a zipped project (at most 250 ms). Beside each,
// pandoc reading the same file into its own document tree, when pandoc is
// installed. Then the screenplay readers on a 120-page script of about 3,000
// paragraphs that our own writers wrote (figure to reach: at most 60 ms
// median each).
//
// The writing of an import into an encrypted library opened as the
// application opens it (synced tables, upload queue): the manuscript's
// Markdown import (figure: at most 80 ms median) and 2,000 items of 10 KB
// (figure: at most 1.5 s), beside a raw SQLCipher insert of the same rows
// in one transaction.

#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <cstdio>

#include "median_reporter.h"
#include "novel_manuscript.h"
#include "core/database/app_database.h"
#include "core/database/operations/project_operations.h"
#include "core/export/file_saver.h"
#include "core/sync/sync_database.h"
#include "core/sync/sync_schema.h"
#include "features/export/domain/usecases/export_fdx.h"
#include "features/export/domain/usecases/export_fountain.h"
#include "features/import/data/parsers/docx_parser.h"
#include "features/import/data/parsers/fdx_parser.h"
#include "features/import/data/parsers/fountain_parser.h"
#include "features/import/data/parsers/markdown_parser.h"
#include "features/import/data/parsers/scrivener_parser.h"
#include "features/import/data/writer/import_writer.h"
#include "platform/sql/database.h"
#include "platform/zip/zip_writer.h"

namespace {

namespace database = tellwick::database;
namespace importing = tellwick::importing;

// The fallback is a relative path, so it is looked up in the working directory.
QString novelPath() { return qEnvironmentVariable("TELLWICK_BENCH_NOVEL", QStringLiteral("novel.md")); }

// Read once and kept. An empty result covers a missing, an unreadable and an empty file alike, and
// the benchmarks test for it before they parse.
const QByteArray& novelBytes() {
  static const QByteArray bytes = [] {
    QFile file(novelPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }();
  return bytes;
}

void BM_MarkdownImportManuscript(benchmark::State& state) {
  state.counters["goal_ms"] = 30;
  if (novelBytes().isEmpty()) {
    state.SkipWithError("no manuscript: run ./dev bench (TELLWICK_BENCH_NOVEL)");
    return;
  }
  const tellwick::importing::MarkdownParser parser;
  std::size_t chapters = 0, scenes = 0;
  for (auto _ : state) {
    const auto read = parser.parse(novelBytes(), QStringLiteral("novel.md"));
    const tellwick::importing::ImportPreview& preview = *read.value();
    chapters = preview.chapters.size();
    // Set back to 0 in each iteration, so the counter reports the scenes of one reading and not
    // the sum over all of them.
    scenes = 0;
    for (const auto& chapter : preview.chapters) scenes += chapter.children.size();
    benchmark::DoNotOptimize(preview);
  }
  state.counters["chapters"] = static_cast<double>(chapters);
  state.counters["scenes"] = static_cast<double>(scenes);
  state.counters["KB"] = novelBytes().size() / 1024.0;
}
BENCHMARK(BM_MarkdownImportManuscript)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The peer: pandoc's own reading of the same file. It runs as a process, so
// its figure holds pandoc's start-up, which our in-memory reader does not
// pay: the summary prints it beside pandoc's start-up alone (`pandoc
// --version`, measured in the same run) and the difference.
void runPandoc(benchmark::State& state, const QStringList& arguments) {
  const QString pandoc = QStandardPaths::findExecutable(QStringLiteral("pandoc"));
  if (pandoc.isEmpty()) {
    state.SkipWithError("pandoc is not installed");
    return;
  }
  for (auto _ : state) {
    QProcess process;
    // Start, wait and the reading of the output are all in the time. waitForFinished also returns
    // false when the process could not be started, and it gives up after 120,000 ms, two minutes.
    process.start(pandoc, arguments);
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
      state.SkipWithError("pandoc failed");
      return;
    }
    benchmark::DoNotOptimize(process.readAllStandardOutput());
  }
}

void peerPandocReads(benchmark::State& state, const char* format, const QString& path, bool haveFile) {
  if (!haveFile) {
    state.SkipWithError("no manuscript");
    return;
  }
  // Asking for JSON makes pandoc write out its document tree, so the peer's figure holds that
  // writing as well as the reading.
  runPandoc(state, {QStringLiteral("-f"), QString::fromLatin1(format), QStringLiteral("-t"), QStringLiteral("json"), path});
}

// Goes through the same runPandoc as the readings, so that main can subtract it from them.
void BM_PeerPandocStartUp(benchmark::State& state) { runPandoc(state, {QStringLiteral("--version")}); }
BENCHMARK(BM_PeerPandocStartUp)->Unit(benchmark::kMillisecond)->Repetitions(5)->Iterations(1)->ReportAggregatesOnly(true);

void BM_PeerPandocReadsMarkdown(benchmark::State& state) {
  peerPandocReads(state, "markdown", novelPath(), !novelBytes().isEmpty());
}
BENCHMARK(BM_PeerPandocReadsMarkdown)->Unit(benchmark::kMillisecond)->Repetitions(3)->Iterations(1)->ReportAggregatesOnly(true);

constexpr const char* kImportBenchKey = "YmVuY2gtb25seS1rZXktbm90LWEtcmVhbC1zZWNyZXQ";
constexpr const char* kImportProject = "bench-project";

// An encrypted library as the application opens it, with one project.
struct ImportLibrary {
  // Declared in this order so that they are destroyed in reverse: the database object first, then
  // the connection it uses, and the directory with the library file last.
  QTemporaryDir dir;
  std::unique_ptr<tellwick::sync::SyncDatabase> handle;
  std::unique_ptr<database::AppDatabase> db;

  // A failure to open marks the benchmark as skipped and leaves db null, which callers test before
  // they go on. A failed project insert leaves db set, but a skipped benchmark runs no iterations
  // of its timed loop.
  explicit ImportLibrary(benchmark::State& state) {
    handle = tellwick::sync::sqlCipherDatabaseFactory(tellwick::sync::powerSyncSchema(), dir.filePath("library.db"),
                                                      kImportBenchKey);
    if (auto opened = handle->initialize(); !opened) {
      state.SkipWithError(opened.error().describe().c_str());
      return;
    }
    db = database::AppDatabase::powersync(handle->connection(), handle.get());
    if (auto ready = db->ensureOpen(); !ready) {
      state.SkipWithError(ready.error().message().c_str());
      // Takes back the half-opened database, since a null db is how the caller learns of the
      // failure.
      db.reset();
      return;
    }
    database::ProjectsTableCompanion project;
    project.id = std::string(kImportProject);
    project.title = std::string("Bench");
    if (!database::ProjectOperations(*db).insertProject(project)) state.SkipWithError("no project");
  }
  tellwick::sql::Database& connection() { return handle->connection(); }
  // Between runs: the written rows and their upload entries go.
  void clear() {
    (void)connection().execute("DELETE FROM documents");
    (void)connection().execute("DELETE FROM ps_crud");
  }
};

void runImportWrite(benchmark::State& state, const importing::ImportPreview& preview) {
  // Opened once per run and ahead of the loop, so creating the encrypted file and its tables is
  // not in the time.
  ImportLibrary library(state);
  if (!library.db) return;
  // The id generator gives a random UUID without braces, 36 characters, the same form the raw
  // insert below uses for its ids.
  const importing::ImportWriteServices services{library.db.get(), kImportProject, [] {
                                                  return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
                                                }};
  int rows = 0;
  for (auto _ : state) {
    auto written = importing::writeImport(services, preview);
    if (!written) {
      state.SkipWithError(written.error().message().c_str());
      return;
    }
    // Folders are rows too, so the counter is the sum of both: documents and the folders made to
    // hold them.
    rows = written.value().documentsImported + written.value().foldersCreated;
    state.PauseTiming();
    // The library is emptied while the clock is stopped, so each iteration writes into an empty
    // table. clear() deletes the documents first and the upload queue second, as a delete in a
    // synced table queues entries of its own.
    library.clear();
    state.ResumeTiming();
  }
  state.counters["rows"] = rows;
}

void BM_ImportWriteManuscript(benchmark::State& state) {
  state.counters["goal_ms"] = 80;
  if (novelBytes().isEmpty()) {
    state.SkipWithError("no manuscript: run ./dev bench (TELLWICK_BENCH_NOVEL)");
    return;
  }
  // The manuscript is parsed before the call, so only the writing is timed. The parse result is a
  // temporary that lives until the whole statement ends, which keeps the dereferenced preview
  // valid for all of runImportWrite.
  runImportWrite(state, *importing::MarkdownParser().parse(novelBytes(), QStringLiteral("novel.md")).value());
}
BENCHMARK(BM_ImportWriteManuscript)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

constexpr int kManyItems = 2000;

QString tenKilobytes() {
  QString text;
  while (text.size() < 10 * 1024) text += QStringLiteral("The lantern swung over the quay and nobody spoke. ");
  // The sentence is 50 characters long, so the loop stops at 205 copies, 10,250 characters, and
  // the cut leaves exactly 10,240. The text is ASCII, so that is also its size in UTF-8 bytes.
  return text.left(10 * 1024);
}

void BM_ImportWrite2000Items(benchmark::State& state) {
  state.counters["goal_ms"] = 1500;
  importing::ImportPreview preview;
  preview.fileName = QStringLiteral("many.md");
  const QString content = tenKilobytes();
  // The items are flat scenes with no children. They share one QString buffer for the content, so
  // the list stays small in memory though 2,000 items of 10 KB get written. wordCount is a set
  // figure and not counted from the text.
  for (int i = 0; i < kManyItems; ++i) {
    importing::DetectedChapter item;
    item.id = QStringLiteral("md_%1").arg(i);
    item.title = QStringLiteral("Scene %1").arg(i);
    item.content = content;
    item.type = importing::DetectedChapterType::scene;
    item.wordCount = 2000;
    preview.chapters.push_back(std::move(item));
  }
  runImportWrite(state, preview);
}
BENCHMARK(BM_ImportWrite2000Items)->Unit(benchmark::kMillisecond)->Repetitions(3)->Iterations(1)->ReportAggregatesOnly(true);

// The floor: the same 2,001 rows through one prepared statement in one transaction.
void BM_RawSqlCipherInsert2000Items(benchmark::State& state) {
  // Uses the same encrypted library, schema and table as the import, so the difference between the
  // two is what the import does above SQL.
  ImportLibrary library(state);
  if (!library.db) return;
  sqlite3* raw = library.connection().handle();
  const std::string content = tenKilobytes().toStdString();
  constexpr const char* kInsert =
      "INSERT INTO documents (id, project_id, parent_id, title, content, content_version, document_type, sort_order, "
      "depth, is_expanded, is_folder, include_in_compile, status, word_count, character_count, metadata_json, "
      "content_markdown, local_version, is_deleted, created_at, updated_at) "
      "VALUES (?, ?, ?, ?, ?, 0, ?, ?, ?, 1, ?, ?, 'draft', ?, 0, NULL, '', 1, 0, ?, ?)";
  constexpr const char* kStamp = "2024-03-01T08:30:00.000Z";
  for (auto _ : state) {
    // Preparing the statement is inside the timed part, once per iteration. If it fails stmt stays
    // null, the first step then does not return SQLITE_DONE, and the run ends in the rollback
    // below.
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(raw, kInsert, -1, &stmt, nullptr);
    sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
    const std::string root = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    bool ok = true;
    // Starts at -1 for the folder that the 2,000 scenes hang under: it goes in first with a null
    // parent, and the scenes bind its id as their parent. The loop stops at the first row that
    // fails.
    for (int i = -1; ok && i < kManyItems; ++i) {
      const bool isRoot = i < 0;
      const std::string id = isRoot ? root : QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
      const std::string title = isRoot ? std::string("many") : "Scene " + std::to_string(i);
      // id and title are gone after this pass, so SQLite is told to copy them. The content, the
      // stamp and the literals outlive the statement and are bound without a copy, which matters
      // most for the 10 KB content.
      sqlite3_bind_text(stmt, 1, id.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(stmt, 2, kImportProject, -1, SQLITE_STATIC);
      if (isRoot) {
        sqlite3_bind_null(stmt, 3);
      } else {
        sqlite3_bind_text(stmt, 3, root.c_str(), -1, SQLITE_TRANSIENT);
      }
      sqlite3_bind_text(stmt, 4, title.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(stmt, 5, isRoot ? "" : content.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(stmt, 6, isRoot ? "folder" : "scene", -1, SQLITE_STATIC);
      sqlite3_bind_int64(stmt, 7, isRoot ? 0 : i);
      sqlite3_bind_int64(stmt, 8, isRoot ? 0 : 1);
      sqlite3_bind_int(stmt, 9, isRoot ? 1 : 0);
      sqlite3_bind_int(stmt, 10, isRoot ? 0 : 1);
      sqlite3_bind_int64(stmt, 11, isRoot ? 0 : 2000);
      sqlite3_bind_text(stmt, 12, kStamp, -1, SQLITE_STATIC);
      sqlite3_bind_text(stmt, 13, kStamp, -1, SQLITE_STATIC);
      ok = sqlite3_step(stmt) == SQLITE_DONE;
      // A statement has to be reset after a step before it can take new values. Bindings survive a
      // reset, so the loop binds all 13 parameters again for the next row.
      sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    // One transaction around all the rows means one commit to disk; after a failed row nothing of
    // the batch is kept.
    sqlite3_exec(raw, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    if (!ok) {
      state.SkipWithError("the raw insert failed");
      return;
    }
    state.PauseTiming();
    library.clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RawSqlCipherInsert2000Items)->Unit(benchmark::kMillisecond)->Repetitions(3)->Iterations(1)->ReportAggregatesOnly(true);
// A reader that may refuse the file (none, or a limit error), timed on it.
template <class Reader>
void readPackage(benchmark::State& state, const QByteArray& bytes, const QString& fileName) {
  std::size_t chapters = 0;
  int words = 0;
  for (auto _ : state) {
    auto preview = Reader().parse(bytes, fileName);
    // Two ways to refuse: an error result, or a good result that holds no preview. Both have to be
    // ruled out before the double dereference below.
    if (!preview.ok() || !preview->has_value()) {
      state.SkipWithError("the reader refused the manuscript");
      return;
    }
    chapters = (*preview)->chapters.size();
    words = (*preview)->totalWordCount();
    benchmark::DoNotOptimize(preview);
  }
  state.counters["chapters"] = static_cast<double>(chapters);
  state.counters["words"] = words;
  state.counters["KB"] = bytes.size() / 1024.0;
}

// The manuscript through the compile's road as our DOCX writer saves it.
struct NovelDocx {
  // Either error is empty and both path and bytes are filled, or error says why and the benchmarks
  // skip. Our reader takes the bytes from memory; pandoc is given the path.
  QString path;
  QByteArray bytes;
  QString error;

  NovelDocx() {
    tellwick::bench::Manuscript& m = tellwick::bench::manuscript();
    if (!m.error.isEmpty()) {
      error = m.error;
      return;
    }
    auto job = tellwick::bench::manuscriptCompileJob(m, tellwick::exporting::ExportFormat::docx);
    // Chapters, so that each document's title is written as a level-1 heading.
    for (auto& doc : job.documents) doc.metadata = tellwick::Json{{"sectionType", "chapter"}};
    auto writers = tellwick::bench::manuscriptWriters();
    // Saves into the manuscript's own directory, so the DOCX is there for pandoc as long as that
    // directory is.
    tellwick::exporting::IOFileSaver saver(m.dir.path());
    const auto outcome = tellwick::exporting::runCompile(job, writers, saver, [](const QString&, double) {});
    // All three are needed before the path is used: a save took place, it succeeded, and it named
    // a file. With no message from the compile, the fixed text keeps error from being empty.
    if (!outcome.saved || !outcome.saved->success || !outcome.saved->filePath) {
      error = outcome.error.value_or(QStringLiteral("the DOCX compile saved nothing"));
      return;
    }
    path = *outcome.saved->filePath;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
    if (bytes.isEmpty()) error = QStringLiteral("the compiled DOCX could not be read");
  }
};

// Compiled once, by whichever benchmark asks first, and before that one's timed loop begins.
const NovelDocx& novelDocx() {
  static const NovelDocx docx;
  return docx;
}

void BM_DocxImportManuscript(benchmark::State& state) {
  state.counters["goal_ms"] = 150;
  const NovelDocx& docx = novelDocx();
  if (!docx.error.isEmpty()) {
    state.SkipWithError(docx.error.toStdString().c_str());
    return;
  }
  readPackage<tellwick::importing::DocxParser>(state, docx.bytes, QStringLiteral("novel.docx"));
}
BENCHMARK(BM_DocxImportManuscript)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PeerPandocReadsDocx(benchmark::State& state) {
  peerPandocReads(state, "docx", novelDocx().path, novelDocx().error.isEmpty());
}
BENCHMARK(BM_PeerPandocReadsDocx)->Unit(benchmark::kMillisecond)->Repetitions(3)->Iterations(1)->ReportAggregatesOnly(true);

// The manuscript as a zipped project: one RTF document per chapter ("# "
// headings), Unicode written as \uN escapes (figure to reach: 250 ms median).
QByteArray novelAsProject() {
  QStringList chapters;
  QString current;
  for (const QString& line : QString::fromUtf8(novelBytes()).split(u'\n')) {
    // A line starting with "# " closes the chapter collected so far, and exchange leaves current
    // empty for the next. "## " does not match, so lower headings stay inside their chapter. Text
    // ahead of the first heading becomes a chapter of its own.
    if (line.startsWith(QStringLiteral("# ")) && !current.isEmpty()) chapters << std::exchange(current, QString());
    QString escaped;
    for (const QChar c : line) {
      // These three characters steer RTF, so they need a backslash to stand as text.
      if (c == u'\\' || c == u'{' || c == u'}') {
        escaped += u'\\';
        escaped += c;
      } else if (c.unicode() >= 128) {
        // RTF wants the number as a signed 16-bit value: U+2019 becomes 8217, while U+FB01, 64257,
        // becomes -1279. The question mark is what a reader without Unicode shows instead. A
        // character beyond the 16-bit range goes out as two escapes, one for each surrogate.
        escaped += QStringLiteral("\\u%1?").arg(qint16(c.unicode()));
      } else {
        escaped += c;
      }
    }
    current += escaped + QStringLiteral("\\par\n");
  }
  // The last chapter has no heading after it to close it, so it is added here.
  if (!current.isEmpty()) chapters << current;
  QString binder;
  tellwick::zip::ZipWriter writer;
  for (qsizetype i = 0; i < chapters.size(); ++i) {
    // The id ties the two parts together: the binder entry names it, and the chapter's RTF lies in
    // the folder of that name. Ids count from 0 and titles from 1, so CH-0 is "Chapter 1".
    const QString uuid = QStringLiteral("CH-%1").arg(i);
    binder += QStringLiteral("<BinderItem UUID=\"%1\" Type=\"Text\"><Title>Chapter %2</Title></BinderItem>").arg(uuid).arg(i + 1);
    writer.addEntry(QStringLiteral("Novel.scriv/Files/Data/%1/content.rtf").arg(uuid),
                    (QStringLiteral("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl\\f0 Palatino;}\n\\f0 ") + chapters[i] + u'}').toUtf8());
  }
  writer.addEntry(QStringLiteral("Novel.scriv/Novel.scrivx"),
                  QStringLiteral("<?xml version=\"1.0\"?><ScrivenerProject Version=\"2.0\"><Binder><BinderItem "
                                 "Type=\"DraftFolder\"><Title>Draft</Title><Children>%1</Children></BinderItem></Binder>"
                                 "</ScrivenerProject>")
                      .arg(binder)
                      .toUtf8());
  auto archive = writer.finish();
  // A failed archive comes back as empty bytes, which are left for the reader to refuse.
  return archive.ok() ? *archive : QByteArray();
}

void BM_ScrivenerImportManuscript(benchmark::State& state) {
  if (novelBytes().isEmpty()) {
    state.SkipWithError("no manuscript: run ./dev bench (TELLWICK_BENCH_NOVEL)");
    return;
  }
  // The project is built as an argument, before readPackage starts its loop, so the zipping is not
  // timed.
  readPackage<tellwick::importing::ScrivenerParser>(state, novelAsProject(), QStringLiteral("Novel.zip"));
}
BENCHMARK(BM_ScrivenerImportManuscript)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The script: its own lines in turn, a scene every 20 or so paragraphs, some
// words bold or italic, a dual exchange every fourth scene.
std::vector<tellwick::exporting::ExportBlock> scriptBlocks() {
  using tellwick::exporting::ExportBlock;
  using tellwick::exporting::InlineSpan;
  using tellwick::exporting::InlineStyle;
  using T = tellwick::exporting::ExportBlockType;
  const char* places[] = {"LIGHTHOUSE", "HARBOR OFFICE", "FERRY DECK", "MARKET", "CHAPEL"};
  const char* names[] = {"ANA", "BOB", "MARA", "DR. VOSS"};
  const char* lines[] = {"The tide is turning and nobody has checked the ropes.",
                         "I told you the engine would not start in this cold.",
                         "We wait until the lamp goes out, then we move.",
                         "Nobody leaves this room before the ferry docks."};
  std::vector<ExportBlock> blocks;
  int scene = 0;
  // Checked between scenes only, so the last scene is complete. A scene has 20 blocks, or 22 with
  // the dual markers that every fourth one carries, and the script stops after 147 scenes with
  // 3,012 blocks.
  while (blocks.size() < 3000) {
    const int s = scene++;
    // The three remainders give the headings their variety: scene 0 is "EXT. LIGHTHOUSE - DAY",
    // scene 1 "INT. HARBOR OFFICE - NIGHT", and the same heading comes back after 30 scenes.
    blocks.emplace_back(T::sceneHeading, QStringLiteral("%1. %2 - %3")
                                             .arg(s % 3 == 0 ? QStringLiteral("EXT") : QStringLiteral("INT"))
                                             .arg(QLatin1String(places[s % 5]))
                                             .arg(s % 2 == 0 ? QStringLiteral("DAY") : QStringLiteral("NIGHT")));
    // The span marks "Wind", the first four characters, as bold.
    blocks.emplace_back(T::action, QStringLiteral("Wind pulls at the shutters. A door slams somewhere below; the "
                                                  "gulls go quiet all at once."),
                        tellwick::Json::object(), std::nullopt,
                        std::vector<InlineSpan>{InlineSpan(0, 4, InlineStyle::bold)});
    for (int k = 0; k < 7; ++k) {
      const QString name = QLatin1String(names[(s + k) % 4]);
      // The start and end markers are added in the same pass under the same condition, so they
      // stay paired.
      if (s % 4 == 3 && k == 3) blocks.emplace_back(T::dualDialogueStart, QString());
      blocks.emplace_back(T::characterName, name);
      if (k % 3 == 1) blocks.emplace_back(T::parenthetical, QStringLiteral("quietly"));
      blocks.emplace_back(T::dialogue, QLatin1String(lines[(s + k) % 4]), tellwick::Json::object(), std::nullopt,
                          std::vector<InlineSpan>{InlineSpan(4, 8, InlineStyle::italic)});
      if (s % 4 == 3 && k == 3) blocks.emplace_back(T::dualDialogueEnd, QString());
    }
    blocks.emplace_back(T::action, QStringLiteral("They listen. Nothing moves on the water."));
    blocks.emplace_back(T::transition, QStringLiteral("CUT TO:"));
  }
  return blocks;
}

// Built once and shared, so the Fountain and the FDX reader are given the same script and the
// paragraph counter fits both.
const std::vector<tellwick::exporting::ExportBlock>& script() {
  static const auto blocks = scriptBlocks();
  return blocks;
}

// One reader on the script as one of our writers wrote it.
template <typename Reader>
void readScript(benchmark::State& state, const QByteArray& bytes, const QString& fileName) {
  if (bytes.isEmpty()) {
    state.SkipWithError("the writer failed");
    return;
  }
  const Reader reader;
  std::size_t scenes = 0;
  // A clock of our own, because the rate below needs the total time while the function is still
  // running. It starts right before the loop, and nothing in the loop pauses the benchmark's
  // timer.
  QElapsedTimer clock;
  clock.start();
  for (auto _ : state) {
    const auto read = reader.parse(bytes, fileName);
    const tellwick::importing::ImportPreview& preview = *read.value();
    scenes = preview.chapters.size();
    benchmark::DoNotOptimize(preview);
  }
  const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  const double paragraphs = static_cast<double>(script().size());
  state.counters["paragraphs"] = paragraphs;
  state.counters["scenes"] = static_cast<double>(scenes);
  state.counters["KB"] = bytes.size() / 1024.0;
  // Paragraphs times iterations over the total: 3,012 paragraphs read 100 times in 2,000 ms are
  // 150.6 per ms. Without any measured time the rate is 0 and there is no division.
  state.counters["paragraphs_per_ms"] = ms > 0 ? paragraphs * static_cast<double>(state.iterations()) / ms : 0.0;
}

void BM_FountainImportScript(benchmark::State& state) {
  state.counters["goal_ms"] = 60;
  // Static, so the script is written once, ahead of the timed loop, and the repetitions read the
  // same bytes.
  static const QByteArray bytes =
      tellwick::exporting::ExportFountain()
          .exportFromBlocks(script(), QStringLiteral("The Harbor"), QStringLiteral("Ana Ruiz"))
          .toUtf8();
  readScript<tellwick::importing::FountainParser>(state, bytes, QStringLiteral("harbor.fountain"));
}
BENCHMARK(BM_FountainImportScript)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_FdxImportScript(benchmark::State& state) {
  state.counters["goal_ms"] = 60;
  static const QByteArray bytes = [] {
    tellwick::exporting::TitlePageData page;
    page.title = QStringLiteral("The Harbor");
    page.authors = QStringLiteral("Ana Ruiz");
    const auto written = tellwick::exporting::ExportFdx().generate(script(), true, page);
    // A failed writer gives empty bytes, which readScript reports as a skipped benchmark.
    return written.ok() ? written->toUtf8() : QByteArray();
  }();
  readScript<tellwick::importing::FdxParser>(state, bytes, QStringLiteral("harbor.fdx"));
}
BENCHMARK(BM_FdxImportScript)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  // A core application is enough, as nothing here opens a window.
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  tellwick::bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nReading the manuscript (medians; ours in memory, pandoc as a process):\n");
  const double startUp = reporter.median("BM_PeerPandocStartUp");
  // The first of each pair completes the benchmark names looked up below, as in
  // BM_DocxImportManuscript and BM_PeerPandocReadsDocx; the second is only printed.
  const std::pair<const char*, const char*> reads[] = {{"Markdown", "Markdown"}, {"Docx", "Word"}};
  for (const auto& [name, shown] : reads) {
    const double ours = reporter.median(std::string("BM_") + name + "ImportManuscript");
    const double peer = reporter.median(std::string("BM_PeerPandocReads") + name);
    // Both medians are needed for the subtraction. With 900 ms for a reading and 200 ms for the
    // start-up, 700 ms are left for pandoc's own work.
    if (peer > 0 && startUp > 0) {
      std::printf("  %s: ours %.1f ms; pandoc %.1f ms with its start-up, %.1f ms without (start-up %.1f ms)\n", shown,
                  ours * 1e3, peer * 1e3, (peer - startUp) * 1e3, startUp * 1e3);
    } else {
      std::printf("  %s: ours %.1f ms; pandoc not measured (not installed, or no manuscript)\n", shown, ours * 1e3);
    }
  }
  std::printf("\nWriting an import (medians, this machine's load):\n");
  std::printf("  manuscript (43 chapters, 129 scenes): %.1f ms (figure: at most 80 ms)\n",
              reporter.median("BM_ImportWriteManuscript") * 1e3);
  std::printf("  2,000 items of 10 KB: %.0f ms (figure: at most 1,500 ms), raw SQLCipher %.0f ms\n",
              reporter.median("BM_ImportWrite2000Items") * 1e3, reporter.median("BM_RawSqlCipherInsert2000Items") * 1e3);
  // The figures above are printed for the reader to judge; the exit code is 0 whether or not they
  // were reached.
  benchmark::Shutdown();
  return 0;
}
