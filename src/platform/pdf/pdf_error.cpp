/*
 * Turns an error into one line of text: a prefix chosen by the code, then the detail, except that
 * a cancelled build leaves its detail out.
 */
#include "platform/pdf/pdf_error.h"

namespace tellwick::pdf {

QString PdfError::toString() const {
  switch (code) {
    case PdfErrorCode::NotAFont: return QStringLiteral("not a font: ") + detail;
    case PdfErrorCode::NotAnImage: return QStringLiteral("not an image: ") + detail;
    case PdfErrorCode::FileMissing: return QStringLiteral("file missing: ") + detail;
    case PdfErrorCode::WriteFailed: return QStringLiteral("write failed: ") + detail;
    case PdfErrorCode::Cancelled: return QStringLiteral("cancelled");
  }
  return detail;
}

}  // namespace tellwick::pdf
