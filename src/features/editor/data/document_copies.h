#pragma once

// Named manual copies of a document's content, kept by the editor before it
// replaces or writes over text: one row in the document's snapshot list, so
// the writer finds it there and automatic pruning leaves it alone.

#include <QString>
#include <string>

#include "features/documents/domain/document_entity.h"

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::editing {

// True when the copy was stored.
bool keepDocumentCopy(database::AppDatabase& db, const binder::DocumentEntity& document, const QString& name,
                      const std::string& content);

}  // namespace tellwick::editing
