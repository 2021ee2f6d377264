#pragma once

// Runs programs that are not ours on files our writers made: an argument
// list (never a shell string), a time-out, and a failure that names the
// Debian package when the program is missing (the setup installs them, so a
// missing one is a broken setup, not a skip).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace tellwick::testing {

struct ProgramRun {
  int exitCode = -1;
  QByteArray output;  // standard output
  QByteArray errors;  // standard error
};

// None, with a test failure naming the program or its package, when the
// program is missing, does not start or runs past the time-out.
// `input` goes to its standard input (keys go there, never on a command line).
std::optional<ProgramRun> runOutsideProgram(const QString& program, const QStringList& arguments,
                                            const QString& debianPackage, int timeoutMs = 60000,
                                            const QByteArray& input = {});

// epubcheck with `arguments` (the book last); its messages, standard error
// included, are in `output`. One JVM checks every book of the test run, with
// the quick compiler alone and one collector: a start costs many CPU-seconds
// (loading its schemas), a further book a fraction of one.
std::optional<ProgramRun> runEpubcheck(const QStringList& arguments);

// Converts every file to `format` (such as "pdf") into `outDir` in one
// LibreOffice call, with a throw-away profile so parallel runs never lock
// each other. True when every converted file exists.
bool convertWithLibreOffice(const QStringList& files, const QString& format, const QString& outDir);

// pdftotext of a PDF (layout kept off); empty with a failure when it fails.
QString pdfText(const QString& pdfPath);
// "Pages:" of pdfinfo; -1 with a failure when it cannot be read.
int pdfPageCount(const QString& pdfPath);

}  // namespace tellwick::testing
