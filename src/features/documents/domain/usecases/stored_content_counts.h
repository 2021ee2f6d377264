#pragma once

// Words and characters of stored content, for every reader of a stored
// document (the editor, the assistant's tools, the samples).

#include <QString>
#include <optional>
#include <string>

#include "features/documents/domain/content_counts.h"

namespace tellwick::editing {

// Words and characters of stored content: the plain text when given, else
// the content's own plain text (document JSON read, heading marks of older
// text taken off). Empty content counts nothing whatever text is given.
ContentCounts calculateContentCounts(const std::string& content, const std::optional<QString>& plainText);

}  // namespace tellwick::editing
