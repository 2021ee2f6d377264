#pragma once

// Grammar checking in one editor screen: a fresh holder behind the screen's
// writing-check seams and its frame's grammar neighbour, the underline layer
// fed from its states, and failures told once per kind as a warning bar.

#include <QString>
#include <memory>

namespace tellwick::editor {
struct EditorWritingChecks;
struct EditorNeighbours;
}  // namespace tellwick::editor

namespace tellwick::writing_aids {

class GrammarBloc;
class LanguageToolService;

inline constexpr char kGrammarOfflineMessage[] =
    "Grammar check is offline. Your text is safe; checking resumes when the server can be reached.";

void wireGrammarChecks(editor::EditorWritingChecks& checks, editor::EditorNeighbours& neighbours,
                       std::shared_ptr<GrammarBloc> bloc, std::shared_ptr<LanguageToolService> service);

}  // namespace tellwick::writing_aids
