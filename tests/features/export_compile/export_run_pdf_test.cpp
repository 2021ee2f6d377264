/*
 * Exports with the real text writers and then examines the PDF on disk with command-line tools.
 * Each test builds its documents and services, waits for the cubit to leave exporting and hands
 * the saved file to pdfRunTool. Checks that need a tool which is not installed are passed over,
 * while a tool that runs and fails also fails the test. The documents are listed out of order on
 * purpose in both tests, so the text order in the PDF shows that they were sorted.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "features/documents/domain/manuscript_order.h"
#include "features/export/bloc/export_run_cubit.h"
#include "features/export/domain/usecases/export_manuscript_writers.h"
#include "support/test_support.h"

namespace tellwick::exporting {
namespace {

using binder::DocumentEntity;

// A chapter with a single paragraph. The paragraph's id is the chapter's id plus "p", so it is
// unique as long as the chapter ids are.
DocumentEntity pdfRunChapter(const std::string& id, const std::string& title, const char* text, std::int64_t order) {
  Json nodes = Json::array();
  nodes.push_back(Json{{"type", "paragraph"}, {"id", id + "p"}, {"text", {{"text", text}, {"spans", Json::array()}}}});
  DocumentEntity d;
  d.id = id;
  d.projectId = "p";
  d.title = title;
  d.content = Json{{"version", 1}, {"nodes", nodes}}.dump();
  d.sortOrder = order;
  d.wordCount = 4;
  return d;
}

// Standard output of a program, or none when it is missing or fails.
std::optional<QByteArray> pdfRunTool(const QString& program, const QStringList& arguments) {
  // A missing tool is no failure: the caller gets nothing and leaves out its check.
  if (QStandardPaths::findExecutable(program).isEmpty()) return std::nullopt;
  QProcess process;
  process.start(program, arguments);
  // Gives the tool 60 seconds. A timeout, a crash or a nonzero exit code is recorded as a failure,
  // but the function still returns so that the caller can go on with its other checks.
  if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
    return std::nullopt;
  }
  return process.readAllStandardOutput();
}

class ExportRunPdfTest : public testing::TempDirTest {};

// A chapter of `paragraphs` paragraphs, each opening with its own mark.
DocumentEntity pdfRunLongChapter(int number, int paragraphs) {
  const std::string filler =
      " The tide came in over the flats and the gulls rose from the mud while the keeper counted the boats.";
  Json nodes = Json::array();
  for (int p = 0; p < paragraphs; ++p) {
    // The closing dot keeps marks apart: without it, "mark-1-1" would also be found inside
    // "mark-1-10".
    std::string text = "mark-" + std::to_string(number) + "-" + std::to_string(p) + ".";
    // Six sentences of 20 words make about 120 words a paragraph. With 24 chapters of 20
    // paragraphs the book comes to roughly 57,600 words.
    for (int k = 0; k < 6; ++k) text += filler;
    nodes.push_back(Json{{"type", "paragraph"},
                         {"id", "c" + std::to_string(number) + "p" + std::to_string(p)},
                         {"text", {{"text", text}, {"spans", Json::array()}}}});
  }
  DocumentEntity d;
  d.id = "c" + std::to_string(number);
  d.projectId = "p";
  d.title = "Chapter " + std::to_string(number);
  d.content = Json{{"version", 1}, {"nodes", nodes}}.dump();
  d.sortOrder = number;
  return d;
}

// The whole road with the real writers: documents in, a checked PDF file out.
TEST_F(ExportRunPdfTest, ASmallProjectBecomesAPdfFile) {
  // The second chapter is listed first, with sort order 1 against 0.
  const std::vector<DocumentEntity> docs{pdfRunChapter("b", "Second", "The boat came back at dawn.", 1),
                                         pdfRunChapter("a", "First", "The lighthouse keeper waited.", 0)};
  CompileSettings settings;
  settings.format = ExportFormat::pdf;
  for (const DocumentEntity& d : docs) settings.includedDocumentIds.insert(QString::fromStdString(d.id));

  ExportRunServices services;
  services.writers = std::make_shared<TextManuscriptWriters>(
      [](const std::string& content) { return QString::fromStdString(content); });
  services.orderDocuments = [](const std::vector<DocumentEntity>& items) { return canonicalCompileOrder(items); };
  services.fileSaver = [folder = path("Documents")] { return std::make_unique<IOFileSaver>(folder); };
  services.now = [] { return QDateTime(QDate(2026, 3, 5), QTime(9, 5)); };

  ExportRunCubit cubit(ExportRunInput{settings, docs, "Harbour Light", nullptr, "novel", std::nullopt},
                       std::move(services));
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return cubit.state().phase != ExportPhase::exporting; }, 60000));
  // On failure the run's own error message is printed along with the phase.
  ASSERT_EQ(cubit.state().phase, ExportPhase::success) << cubit.state().errorMessage.value_or("").toStdString();

  const QString saved = QDir(path("Documents")).filePath("Harbour_Light.pdf");
  EXPECT_EQ(cubit.state().savedFilePath, saved);
  QFile file(saved);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().startsWith("%PDF"));

  if (const auto check = pdfRunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), saved})) {
    EXPECT_TRUE(check->contains("No syntax or stream encoding errors"));
  }
  if (const auto text = pdfRunTool(QStringLiteral("pdftotext"), {saved, QStringLiteral("-")})) {
    // Line breaks and runs of spaces become single spaces, so a sentence that wraps on the page
    // can still be found as one string.
    const QString words = QString::fromUtf8(*text).simplified();
    const auto first = words.indexOf("The lighthouse keeper waited.");
    const auto second = words.indexOf("The boat came back at dawn.");
    // A missing sentence gives -1 and fails here, with the extracted text printed.
    EXPECT_GE(first, 0) << words.toStdString();
    EXPECT_GT(second, first);  // binder order, not the order the documents came in
  }
}

// A book long enough to be read and written on several threads comes out
// whole and in binder order: every paragraph once, in its place.
TEST_F(ExportRunPdfTest, ALongBookComesOutWholeAndInOrder) {
  constexpr int kChapters = 24;
  constexpr int kParagraphs = 20;
  std::vector<DocumentEntity> docs;
  // Chapters go in from 24 down to 1, the reverse of their sort order.
  for (int c = kChapters; c >= 1; --c) docs.push_back(pdfRunLongChapter(c, kParagraphs));
  CompileSettings settings;
  settings.format = ExportFormat::pdf;
  for (const DocumentEntity& d : docs) settings.includedDocumentIds.insert(QString::fromStdString(d.id));

  ExportRunServices services;
  services.writers = std::make_shared<TextManuscriptWriters>(
      [](const std::string& content) { return QString::fromStdString(content); });
  services.orderDocuments = [](const std::vector<DocumentEntity>& items) { return canonicalCompileOrder(items); };
  services.fileSaver = [folder = path("Documents")] { return std::make_unique<IOFileSaver>(folder); };
  services.now = [] { return QDateTime(QDate(2026, 3, 5), QTime(9, 5)); };

  ExportRunCubit cubit(ExportRunInput{settings, docs, "Harbour Light", nullptr, "novel", std::nullopt},
                       std::move(services));
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return cubit.state().phase != ExportPhase::exporting; }, 120000));
  ASSERT_EQ(cubit.state().phase, ExportPhase::success) << cubit.state().errorMessage.value_or("").toStdString();
  const QString saved = QDir(path("Documents")).filePath("Harbour_Light.pdf");

  if (const auto check = pdfRunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), saved})) {
    EXPECT_TRUE(check->contains("No syntax or stream encoding errors"));
  }
  if (const auto fonts = pdfRunTool(QStringLiteral("pdffonts"), {saved})) {
    // pdffonts prints two heading lines before the fonts; mid(2) drops them.
    const QStringList lines = QString::fromUtf8(*fonts).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    EXPECT_FALSE(lines.isEmpty());
    for (const QString& line : lines) {
      const QStringList cols = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
      ASSERT_GE(cols.size(), 7);
      // Columns are counted from the end because a font's type can contain spaces. The last five
      // are embedded, subset, unicode and the two numbers of the object id, so this one says
      // whether the font is embedded.
      EXPECT_EQ(cols[cols.size() - 5], QStringLiteral("yes")) << line.toStdString();
    }
  }
  const auto text = pdfRunTool(QStringLiteral("pdftotext"), {saved, QStringLiteral("-")});
  // Ends the test here, page count included, because everything below needs the extracted text.
  if (!text) GTEST_SKIP() << "pdftotext is not installed";
  const QString words = QString::fromUtf8(*text).simplified();
  // Starts at -1 so that a first mark at position 0 still counts as later.
  qsizetype last = -1;
  for (int c = 1; c <= kChapters; ++c) {
    for (int p = 0; p < kParagraphs; ++p) {
      const QString mark = QStringLiteral("mark-%1-%2.").arg(c).arg(p);
      const qsizetype at = words.indexOf(mark);
      // Covers two faults at once: a missing mark gives -1, which is never greater than last, and
      // a misplaced one lies before the mark found previously.
      ASSERT_GT(at, last) << mark.toStdString();
      // Searches again just past the hit, so a paragraph written twice is caught.
      EXPECT_EQ(words.indexOf(mark, at + 1), -1) << mark.toStdString();
      last = at;
    }
  }
  // Page numbers run on across the threads' parts.
  if (const auto info = pdfRunTool(QStringLiteral("pdfinfo"), {saved})) {
    // Takes what follows "Pages:" and keeps its first word, so "Pages: 150" gives "150".
    const QString pages = QString::fromUtf8(*info).section(QStringLiteral("Pages:"), 1).simplified().section(' ', 0, 0);
    ASSERT_GT(pages.toInt(), kChapters);
    // pdftotext ends each page with a form feed. They are counted in the raw text because
    // simplified() has turned them into spaces in words.
    EXPECT_EQ(QString::fromUtf8(*text).count(QLatin1Char('\f')), pages.toInt());
    // The number looked for is one less than the page count: for 150 pages, " 149 " with a space
    // on each side.
    EXPECT_TRUE(words.contains(QStringLiteral(" %1 ").arg(pages.toInt() - 1))) << "the last pages' numbers";
  }
}

}  // namespace
}  // namespace tellwick::exporting
