#include "support/outside_programs.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace tellwick::testing {

std::optional<ProgramRun> runOutsideProgram(const QString& program, const QStringList& arguments,
                                            const QString& debianPackage, int timeoutMs, const QByteArray& input) {
  const QString path = QStandardPaths::findExecutable(program);
  if (path.isEmpty()) {
    ADD_FAILURE() << program.toStdString() << " is missing: install the Debian package "
                  << debianPackage.toStdString() << " (./dev setup does)";
    return std::nullopt;
  }
  QProcess process;
  process.start(path, arguments);
  if (!process.waitForStarted(10000)) {
    ADD_FAILURE() << program.toStdString() << " did not start";
    return std::nullopt;
  }
  if (!input.isEmpty()) process.write(input);
  process.closeWriteChannel();
  if (!process.waitForFinished(timeoutMs)) {
    process.kill();
    process.waitForFinished(5000);
    ADD_FAILURE() << program.toStdString() << " ran past " << timeoutMs << " ms";
    return std::nullopt;
  }
  return ProgramRun{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                    process.readAllStandardOutput(), process.readAllStandardError()};
}

std::optional<ProgramRun> runEpubcheck(const QStringList& arguments) {
  return runOutsideProgram(QStringLiteral("java"),
                           QStringList{QStringLiteral("-XX:TieredStopAtLevel=1"), QStringLiteral("-XX:+UseSerialGC"),
                                       QStringLiteral("-jar"), QStringLiteral("/usr/share/java/epubcheck.jar")} +
                               arguments,
                           QStringLiteral("epubcheck"), 120000);
}

bool convertWithLibreOffice(const QStringList& files, const QString& format, const QString& outDir) {
  QTemporaryDir profile;
  QStringList arguments{
      QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
      QStringLiteral("--headless"), QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"), outDir};
  arguments += files;
  const auto run = runOutsideProgram(QStringLiteral("soffice"), arguments,
                                     QStringLiteral("libreoffice-writer-nogui"), 240000);
  if (!run) return false;
  bool all = true;
  for (const QString& file : files) {
    const QString converted = QDir(outDir).filePath(QFileInfo(file).completeBaseName() + '.' + format);
    if (!QFileInfo::exists(converted)) {
      ADD_FAILURE() << "LibreOffice did not convert " << file.toStdString() << ": "
                    << run->errors.toStdString();
      all = false;
    }
  }
  return all;
}

QString pdfText(const QString& pdfPath) {
  const auto run = runOutsideProgram(QStringLiteral("pdftotext"), {pdfPath, QStringLiteral("-")},
                                     QStringLiteral("poppler-utils"));
  if (!run || run->exitCode != 0) {
    ADD_FAILURE() << "pdftotext failed on " << pdfPath.toStdString();
    return {};
  }
  return QString::fromUtf8(run->output);
}

int pdfPageCount(const QString& pdfPath) {
  const auto run = runOutsideProgram(QStringLiteral("pdfinfo"), {pdfPath}, QStringLiteral("poppler-utils"));
  if (run && run->exitCode == 0) {
    const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption);
    const auto match = pages.match(QString::fromUtf8(run->output));
    if (match.hasMatch()) return match.captured(1).toInt();
  }
  ADD_FAILURE() << "pdfinfo could not read " << pdfPath.toStdString();
  return -1;
}

}  // namespace tellwick::testing
