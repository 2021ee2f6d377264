/*
 * Hands a PDF to an outside command-line program through a temporary file and returns what it
 * prints. Page text takes the same route, with arguments for pdftotext. File and process last only
 * for the one call.
 */
#include "platform/pdf/pdf_tools.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <gtest/gtest.h>

namespace tellwick::pdf::testing {

bool hasPdfTool(const QString& program) { return !QStandardPaths::findExecutable(program).isEmpty(); }

std::optional<QString> runPdfTool(const QString& program, const QStringList& args, const QByteArray& pdf) {
  QTemporaryFile file(QDir::tempPath() + QStringLiteral("/tellwick-pdf-XXXXXX.pdf"));
  if (!file.open()) return std::nullopt;
  file.write(pdf);
  // The other process opens the file by name, so buffered bytes have to be written out first.
  file.flush();
  QProcess process;
  QStringList all = args;
  all << file.fileName();
  // Without the dash, pdftotext would write a text file and print nothing.
  if (program == QLatin1String("pdftotext")) all << QStringLiteral("-");
  process.start(program, all);
  if (!process.waitForFinished(60000)) return std::nullopt;
  const QString out = QString::fromUtf8(process.readAllStandardOutput());
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString()
                  << out.toStdString();
    return std::nullopt;
  }
  return out;
}

std::optional<QString> pdfPageText(const QByteArray& pdf, int page) {
  QStringList args{QStringLiteral("-enc"), QStringLiteral("UTF-8")};
  // First and last page are the same number, which limits the output to that page.
  if (page > 0) args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
  return runPdfTool(QStringLiteral("pdftotext"), args, pdf);
}

}  // namespace tellwick::pdf::testing
