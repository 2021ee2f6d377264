/*
 * Runs the command-line tools that tests use to check exported books and documents, and records a
 * test failure in words when one is missing, does not start or takes too long. Most calls start a
 * fresh process and wait for it to end. The EPUB checker is kept running between calls instead: it
 * gets one line of arguments for a book and answers with messages closed by a marker line that
 * carries the exit code.
 */
#include "support/outside_programs.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace tellwick::testing {

// An empty result means a failure has already been recorded. A non-zero exit code is not a failure
// here; the caller decides what it means.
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
  // Closed even when there is no input, so a program that reads its standard input sees the end
  // and does not wait for more.
  process.closeWriteChannel();
  if (!process.waitForFinished(timeoutMs)) {
    process.kill();
    process.waitForFinished(5000);
    ADD_FAILURE() << program.toStdString() << " ran past " << timeoutMs << " ms";
    return std::nullopt;
  }
  // A crash is reported as -1, since its exit code would mean nothing.
  return ProgramRun{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                    process.readAllStandardOutput(), process.readAllStandardError()};
}

namespace {

// What the checker prints after each book, then its exit code and a newline.
constexpr char kEpubcheckDone[] = "\x01" "epubcheck-exit ";

// Reads one line of tab-separated arguments at a time and checks that book,
// so every book of a test run is checked by one JVM.
constexpr char kEpubcheckLoop[] = R"(
import java.io.*;
public class EpubcheckLoop {
  public static void main(String[] unused) throws IOException {
    BufferedReader in = new BufferedReader(new InputStreamReader(System.in, "UTF-8"));
    for (String line; (line = in.readLine()) != null;) {
      int code = new com.adobe.epubcheck.tool.EpubChecker().run(line.split("\t"));
      System.err.flush();
      System.out.print("\u0001epubcheck-exit " + code + "\n");
      System.out.flush();
    }
  }
}
)";

// Members are destroyed in reverse order, so the process goes before the folder that holds its
// source file.
struct EpubcheckProcess {
  QTemporaryDir dir;
  QProcess process;
};
EpubcheckProcess* epubcheck = nullptr;

// Closing the input ends the Java loop, so the JVM normally exits by itself and is killed only
// after ten seconds. The pointer is cleared so that a later call does nothing and the next book
// starts a new checker.
void stopEpubcheck() {
  if (!epubcheck) return;
  epubcheck->process.closeWriteChannel();
  if (!epubcheck->process.waitForFinished(10000)) {
    epubcheck->process.kill();
    epubcheck->process.waitForFinished(5000);
  }
  delete epubcheck;
  epubcheck = nullptr;
}

EpubcheckProcess* startEpubcheck() {
  const QString java = QStandardPaths::findExecutable(QStringLiteral("java"));
  if (java.isEmpty()) {
    ADD_FAILURE() << "java is missing: install the Debian package epubcheck (./dev setup does)";
    return nullptr;
  }
  auto started = std::make_unique<EpubcheckProcess>();
  const QString source = started->dir.filePath(QStringLiteral("EpubcheckLoop.java"));
  QFile file(source);
  if (!file.open(QIODevice::WriteOnly) || file.write(kEpubcheckLoop) < 0) {
    ADD_FAILURE() << "could not write the epubcheck loop";
    return nullptr;
  }
  // Closed before Java starts, so the whole source is on disk when it is read. Java compiles and
  // runs a source file given to it directly.
  file.close();
  // Messages and marker lines arrive in one stream, which is why the errors of a check's result
  // are left empty.
  started->process.setProcessChannelMode(QProcess::MergedChannels);
  started->process.start(java, {QStringLiteral("-XX:TieredStopAtLevel=1"), QStringLiteral("-XX:+UseSerialGC"),
                                QStringLiteral("-cp"), QStringLiteral("/usr/share/java/epubcheck.jar"), source});
  if (!started->process.waitForStarted(10000)) {
    ADD_FAILURE() << "java did not start";
    return nullptr;
  }
  // Closed before the application goes, while its process machinery still runs.
  qAddPostRoutine(stopEpubcheck);
  return started.release();
}

}  // namespace

// Arguments are joined by tabs and ended by a newline, so none of them may contain either.
std::optional<ProgramRun> runEpubcheck(const QStringList& arguments) {
  if (!epubcheck) epubcheck = startEpubcheck();
  if (!epubcheck) return std::nullopt;
  QProcess& process = epubcheck->process;
  process.write(arguments.join(QLatin1Char('\t')).toUtf8() + '\n');
  QByteArray output;
  QDeadlineTimer deadline(120000);
  qsizetype done = -1;
  // Output can arrive in pieces, so the marker alone is not enough: the newline after it shows
  // that the exit code is complete.
  while ((done = output.indexOf(kEpubcheckDone)) < 0 || output.indexOf('\n', done) < 0) {
    if (deadline.hasExpired() || process.state() != QProcess::Running) {
      output += process.readAll();
      ADD_FAILURE() << "epubcheck " << (deadline.hasExpired() ? "ran past 120000 ms" : "stopped") << ": "
                    << output.toStdString();
      // The checker is stopped so that late output for this book cannot be taken for the answer to
      // the next one.
      stopEpubcheck();
      return std::nullopt;
    }
    process.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    output += process.readAll();
  }
  // The size of the array counts the closing zero byte, hence the minus one. The marker is 16
  // characters long, so if it starts at 200 the code starts at 216 and runs to the newline.
  const qsizetype codeAt = done + qsizetype(sizeof kEpubcheckDone) - 1;
  const int exitCode = output.mid(codeAt, output.indexOf('\n', done) - codeAt).toInt();
  // A book's messages all come before its exit line; nothing of the next book is asked for yet.
  return ProgramRun{exitCode, output.left(done), {}};
}

// A temporary profile keeps the run apart from a LibreOffice the user has open. Success is judged
// by the files that appear, not by the exit code.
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
    // The format doubles as the file extension, so it must be a plain one such as "pdf". Only the
    // last suffix is replaced: "a.b.docx" becomes "a.b.pdf".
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
  // The dash makes pdftotext write to standard output instead of a file.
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
    // The multiline option lets the caret match at the start of any line, as the page count is not
    // on the first one. "Pages:   12" gives 12.
    const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption);
    const auto match = pages.match(QString::fromUtf8(run->output));
    if (match.hasMatch()) return match.captured(1).toInt();
  }
  ADD_FAILURE() << "pdfinfo could not read " << pdfPath.toStdString();
  return -1;
}

}  // namespace tellwick::testing
