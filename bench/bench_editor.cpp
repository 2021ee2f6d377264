// The editor's document holder: one content change of a 50 KB chapter (the
// shared manuscript's paragraphs with their italics, as document JSON) in an
// encrypted database file, saved, until the watched row has come back and
// been compared. The peer: Qt's text document saving the same chapter as
// Markdown to a file after one edit.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/domain/usecases/document_serialization.h"
#include "platform/sql/database.h"

namespace {

using tellwick::editor::DocumentSerializer;

// Whole paragraphs of the manuscript, from its start, until the JSON is 50 KB.
const QString& chapterMarkdown() {
  static const QString text = [] {
    QFile file(qEnvironmentVariable("TELLWICK_BENCH_NOVEL", QStringLiteral("novel.md")));
    if (!file.open(QIODevice::ReadOnly)) return QString();
    QString out;
    int paragraphs = 0;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
      if (line.trimmed().isEmpty() || line.startsWith(u'#')) continue;
      out += line + QStringLiteral("\n\n");
      if (++paragraphs % 5 == 0 && DocumentSerializer::fromMarkdown(out).size() >= 50 * 1024) break;
    }
    return out;
  }();
  return text;
}

void BM_AutosaveChapter50KB(benchmark::State& state) {
  using namespace tellwick;
  if (chapterMarkdown().isEmpty()) {
    state.SkipWithError("no manuscript: run ./dev bench (TELLWICK_BENCH_NOVEL)");
    return;
  }
  // Two versions one word apart, made before timing: the view hands the holder its content.
  const std::string first = DocumentSerializer::fromMarkdown(chapterMarkdown());
  const std::string second = DocumentSerializer::fromMarkdown(chapterMarkdown() + QStringLiteral("Then."));
  const QString firstText = DocumentSerializer::extractPlainText(first);
  const QString secondText = DocumentSerializer::extractPlainText(second);

  QTemporaryDir dir;
  auto connection = sql::Database::open(dir.filePath(QStringLiteral("bench.db")), std::string("bench-passphrase-38"));
  if (!connection.ok()) {
    state.SkipWithError("could not open the database");
    return;
  }
  // The journal settings the app's encrypted connection opens with (core/sync).
  (void)(*connection)->execute("PRAGMA journal_mode = WAL");
  (void)(*connection)->execute("PRAGMA synchronous = NORMAL");
  database::AppDatabase db(**connection);
  (void)db.documentsTable().createTable();
  database::DocumentsTableCompanion c;
  c.id = "ch";
  c.projectId = "p";
  c.title = "Chapter";
  c.content = first;
  (void)database::DocumentOperations(db).insertDocument(c);

  editing::EditorBlocServices services;
  services.database = &db;
  services.timers = makeQtEditorTimerSource();
  editing::EditorBloc bloc(std::move(services));
  bloc.add(editing::LoadDocumentEvent("ch"));
  // A watch of our own tells when the row has come back; the holder's was
  // subscribed first, so it has compared the row by then.
  int delivered = 0;
  Subscription seen =
      database::DocumentOperations(db).watchDocument("ch").listen([&](const auto&) { ++delivered; });
  QCoreApplication::processEvents();

  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    const int before = delivered;
    bloc.add(editing::UpdateContentEvent(flip ? second : first, flip ? secondText : firstText));
    bloc.add(editing::SaveDocumentEvent{});
    while (delivered == before) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  const auto* loaded = bloc.loaded();
  if (!loaded || loaded->hasUnsavedChanges || loaded->saveError) state.SkipWithError("the save did not complete");
  state.counters["KB"] = static_cast<double>(first.size()) / 1024.0;
}
BENCHMARK(BM_AutosaveChapter50KB)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PeerQTextDocumentSaveChapter50KB(benchmark::State& state) {
  if (chapterMarkdown().isEmpty()) {
    state.SkipWithError("no manuscript: run ./dev bench (TELLWICK_BENCH_NOVEL)");
    return;
  }
  QTemporaryDir dir;
  QTextDocument doc;
  doc.setMarkdown(chapterMarkdown());
  QTextCursor cursor(&doc);
  cursor.movePosition(QTextCursor::End);
  for (auto _ : state) {
    cursor.insertText(QStringLiteral("x"));
    QSaveFile file(dir.filePath(QStringLiteral("chapter.md")));
    if (!file.open(QIODevice::WriteOnly)) break;
    file.write(doc.toMarkdown().toUtf8());
    benchmark::DoNotOptimize(file.commit());
  }
}
BENCHMARK(BM_PeerQTextDocumentSaveChapter50KB)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  return 0;
}
