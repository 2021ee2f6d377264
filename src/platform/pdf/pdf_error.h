#pragma once

// Errors of the PDF document builder. Bad input is reported to the caller,
// which decides (drop the image, fall back to another font); nothing is
// thrown through a paint.

#include <QString>

namespace tellwick::pdf {

enum class PdfErrorCode {
  NotAFont,      // the bytes are no font the toolkit can load
  NotAnImage,    // the bytes decode to no image
  FileMissing,   // a shipped file could not be read
  WriteFailed,   // the PDF could not be written
  Cancelled,     // the caller's cancel token stopped the build; no bytes
};

struct PdfError {
  PdfErrorCode code = PdfErrorCode::WriteFailed;
  QString detail;  // for the debug log; never user text

  QString toString() const;
};

}  // namespace tellwick::pdf
