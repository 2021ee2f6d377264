#pragma once

// Style analysis in one editor screen: a fresh analysis holder behind the
// screen's "Style Analysis" seam and its frame's style neighbour. The text
// analysed is the one the grammar check sends (the document's text map).

#include <memory>

namespace tellwick::editor {
struct EditorWritingChecks;
struct EditorNeighbours;
}  // namespace tellwick::editor

namespace tellwick::writing_aids {

class StyleAnalysisCubit;

// After wireGrammarChecks when both are wired: it reads the document the grammar attachment names.
void wireStyleAnalysis(editor::EditorWritingChecks& checks, editor::EditorNeighbours& neighbours,
                       std::shared_ptr<StyleAnalysisCubit> cubit);

}  // namespace tellwick::writing_aids
