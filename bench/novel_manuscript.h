/*
 * Generates the manuscript once per process by running a Python script into a temporary folder,
 * cuts the result into chapters held in memory, and builds compile jobs from them. A failure on
 * the way does not throw: it leaves a message in error and no chapters, so callers check error on
 * what manuscript() returns before they build a job from it.
 */
#pragma once

// The shared ~100k-word manuscript as the compile sees it: make_novel.py's
// Markdown cut into its 43 chapters as stored documents (document JSON, with
// "*word*" as italic spans), and the compile job that exports all of them in
// a format. Used by the compile and import benchmarks.

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "features/documents/domain/document_entity.h"
#include "features/documents/domain/manuscript_order.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/export/domain/usecases/compile/compile_run.h"
#include "features/export/domain/usecases/export_manuscript_writers.h"
#include "platform/json/json.h"
#include "novel_script.h"

namespace tellwick::bench {

// Inline Markdown of the manuscript: "*word*" is the only emphasis it uses.
inline Json compileBenchText(const QString& markdown) {
  // Copies text up to each pair of stars, then the part between them, and records where that part
  // landed in the output. Span ends are inclusive: "a *bc* d" gives "a bc d" with a span from 2 to
  // 3, and the scan goes on at index 6 of the input.
  QString text;
  Json spans = Json::array();
  qsizetype i = 0;
  while (i < markdown.size()) {
    const qsizetype open = markdown.indexOf('*', i);
    const qsizetype close = open < 0 ? -1 : markdown.indexOf('*', open + 1);
    // A star without a partner is kept as plain text along with the rest of the line.
    if (open < 0 || close < 0) {
      text += QStringView(markdown).mid(i);
      break;
    }
    text += QStringView(markdown).mid(i, open - i);
    const qsizetype start = text.size();
    text += QStringView(markdown).mid(open + 1, close - open - 1);
    spans.push_back(Json{{"start", start}, {"end", text.size() - 1}, {"attribution", Json{{"type", "italic"}}}});
    i = close + 1;
  }
  return Json{{"text", text.toStdString()}, {"spans", std::move(spans)}};
}

// The temporary folder belongs to this object and is deleted with it, so markdownPath is good only
// while the object lives. The chapters are held in memory and do not need the file.
struct Manuscript {
  QTemporaryDir dir;
  QString markdownPath;
  std::vector<binder::DocumentEntity> chapters;
  QString error;

  Manuscript() {
    const QString script = bench::novelScript();
    if (script.isEmpty()) {
      error = "make_novel.py was not found: set TELLWICK_NOVEL_SCRIPT or put shared/bench beside the checkout";
      return;
    }
    markdownPath = dir.filePath("novel.md");
    QProcess python;
    python.start("python3", {script, markdownPath});
    // The wait is also false when python3 could not be started or is still running after 60
    // seconds, so the exit code is read only once the process has ended.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
      error = "make_novel.py failed";
      return;
    }
    QFile file(markdownPath);
    if (!file.open(QIODevice::ReadOnly)) {
      error = "novel.md could not be read";
      return;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    Json nodes = Json::array();
    QString title;
    // Runs on across chapters, so node ids are unique in the whole manuscript and not just within
    // one document.
    int counter = 0;
    // Closes the chapter gathered so far. With no title yet it does nothing and keeps the nodes,
    // so text ahead of the first "# " line goes into the first chapter. Ids count from 1 and sort
    // orders from 0: the first chapter is "chapter-1" with sortOrder 0.
    auto finishChapter = [&] {
      if (title.isEmpty()) return;
      binder::DocumentEntity doc;
      doc.id = "chapter-" + std::to_string(chapters.size() + 1);
      doc.title = title.toStdString();
      doc.sortOrder = static_cast<std::int64_t>(chapters.size());
      doc.content = dumpJson(Json{{"version", 1}, {"nodes", nodes}});
      chapters.push_back(std::move(doc));
      nodes = Json::array();
    };
    for (const QString& line : lines) {
      if (line.startsWith("# ")) {
        finishChapter();
        // The heading becomes the document's title and is not repeated as a node in its content.
        title = line.mid(2).trimmed();
      } else if (line.startsWith("## ")) {
        nodes.push_back(Json{{"type", "header2"},
                             {"id", "n" + std::to_string(++counter)},
                             {"text", Json{{"text", line.mid(3).trimmed().toStdString()}, {"spans", Json::array()}}}});
      } else if (!line.trimmed().isEmpty()) {
        nodes.push_back(Json{{"type", "paragraph"}, {"id", "n" + std::to_string(++counter)}, {"text", compileBenchText(line)}});
      }
    }
    // No heading follows the last chapter, so it has to be closed here.
    finishChapter();
  }
};

// Built on the first call and shared afterwards; a failed build is kept too and not tried again.
inline Manuscript& manuscript() {
  static Manuscript m;
  return m;
}

// Every chapter included, the screenplay layout for the script formats.
inline exporting::CompileJob manuscriptCompileJob(const Manuscript& m, exporting::ExportFormat format) {
  exporting::CompileJob job;
  job.settings.format = format;
  const bool script = format == exporting::ExportFormat::fountain || format == exporting::ExportFormat::fdx;
  job.settings.layoutPresetId = script ? QStringLiteral("screenplay") : QStringLiteral("prose_manuscript_us");
  for (const binder::DocumentEntity& doc : m.chapters) {
    job.settings.includedDocumentIds.insert(QString::fromStdString(doc.id));
  }
  job.documents = m.chapters;
  job.projectTitle = QStringLiteral("The Tide");
  // Comes last because the tokens are worked out from the settings, title and documents set above.
  job.tokens = exporting::buildTokenContext(job.settings, job.projectTitle, job.documents, QDateTime::currentDateTime());
  return job;
}

inline exporting::TextManuscriptWriters manuscriptWriters() {
  return exporting::TextManuscriptWriters([](const std::string& content) {
    return editor::DocumentSerializer::toMarkdown(content, true);
  });
}

}  // namespace tellwick::bench
