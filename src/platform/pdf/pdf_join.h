#pragma once

// Joins PDF files that our document builder wrote (one QPdfWriter each, as
// the threads of a save write them) into one file: the first part's
// catalog, document information and metadata, one page tree holding every
// part's pages in order, every other object of every part renumbered, and
// each part's font subsets under names of their own.

#include <QByteArray>
#include <QString>
#include <vector>

#include "platform/pdf/pdf_error.h"
#include "platform/result/result.h"

namespace tellwick::pdf {

// A part whose structure is not the writer's (no cross-reference table, a
// nested page tree, a broken object) is refused with WriteFailed.
Result<QByteArray, PdfError> joinPdfParts(const std::vector<QByteArray>& parts);

// `pdf` with `author` in its document information, added as an update at
// the file's end (the writer keeps the author in the XMP metadata only,
// where many readers never look); a file it cannot read comes back as it was.
QByteArray pdfWithAuthor(const QByteArray& pdf, const QString& author);

}  // namespace tellwick::pdf
