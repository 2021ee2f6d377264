#pragma once

// How many export blocks of a compile belong to one document: the PDF and
// EPUB writers find where each document starts from a list of these.

#include <QString>

namespace tellwick::exporting {

struct DocumentBoundary {
  int blockCount = 0;
  QString title;
  friend bool operator==(const DocumentBoundary&, const DocumentBoundary&) = default;
};

}  // namespace tellwick::exporting
