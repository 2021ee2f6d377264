#pragma once

// The PDF readers that did not come from us (qpdf, poppler's tools), run on
// a document's bytes. A test that needs a missing tool skips.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace tellwick::pdf::testing {

bool hasPdfTool(const QString& program);

// Writes `pdf` to a temporary file, runs `program args... FILE` and gives its
// standard output, or nullopt when the program failed (its error output is
// added to the test's failure message).
std::optional<QString> runPdfTool(const QString& program, const QStringList& args, const QByteArray& pdf);

// The text of one page (from 1), or of all pages when `page` is 0.
std::optional<QString> pdfPageText(const QByteArray& pdf, int page = 0);

}  // namespace tellwick::pdf::testing

#define SKIP_WITHOUT_PDF_TOOL(program)                                               \
  do {                                                                               \
    if (!::tellwick::pdf::testing::hasPdfTool(program)) GTEST_SKIP() << QString(program).toStdString() << " is not installed"; \
  } while (0)
