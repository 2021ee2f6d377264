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
  if (QStandardPaths::findExecutable(program).isEmpty()) return std::nullopt;
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
    return std::nullopt;
  }
  return process.readAllStandardOutput();
}

class ExportRunPdfTest : public testing::TempDirTest {};

// The whole road with the real writers: documents in, a checked PDF file out.
TEST_F(ExportRunPdfTest, ASmallProjectBecomesAPdfFile) {
  const std::vector<DocumentEntity> docs{pdfRunChapter("b", "Second", "The boat came back at dawn.", 1),
                                         pdfRunChapter("a", "First", "The lighthouse keeper waited.", 0)};
  CompileSettings settings;
  settings.format = ExportFormat::pdf;
  for (const DocumentEntity& d : docs) settings.includedDocumentIds.insert(QString::fromStdString(d.id));

  ExportRunServices services;
  services.writers = std::make_shared<TextManuscriptWriters>(
      [](const std::vector<DocumentEntity>& items) { return canonicalCompileOrder(items); },
      [](const std::string& content) { return QString::fromStdString(content); });
  services.orderDocuments = [](const std::vector<DocumentEntity>& items) { return canonicalCompileOrder(items); };
  services.fileSaver = [folder = path("Documents")] { return std::make_unique<IOFileSaver>(folder); };
  services.now = [] { return QDateTime(QDate(2026, 3, 5), QTime(9, 5)); };

  ExportRunCubit cubit(ExportRunInput{settings, docs, "Harbour Light", nullptr, "novel", std::nullopt},
                       std::move(services));
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return cubit.state().phase != ExportPhase::exporting; }, 60000));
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
    const QString words = QString::fromUtf8(*text).simplified();
    const auto first = words.indexOf("The lighthouse keeper waited.");
    const auto second = words.indexOf("The boat came back at dawn.");
    EXPECT_GE(first, 0) << words.toStdString();
    EXPECT_GT(second, first);  // binder order, not the order the documents came in
  }
}

}  // namespace
}  // namespace tellwick::exporting
