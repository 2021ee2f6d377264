#pragma once

// Which Markdown a compile writes and the import reads.

namespace tellwick::exporting {

enum class MarkdownFlavor { standard, quarto };

}  // namespace tellwick::exporting
