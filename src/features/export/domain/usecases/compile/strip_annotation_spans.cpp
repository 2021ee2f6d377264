#include "features/export/domain/usecases/compile/strip_annotation_spans.h"

#include <algorithm>

namespace tellwick::exporting {

std::vector<ExportBlock> stripAnnotationSpans(const std::vector<ExportBlock>& blocks) {
  std::vector<ExportBlock> out = blocks;
  for (ExportBlock& block : out) {
    std::erase_if(block.spans, [](const InlineSpan& span) { return span.style == InlineStyle::annotation; });
  }
  return out;
}

}  // namespace tellwick::exporting
