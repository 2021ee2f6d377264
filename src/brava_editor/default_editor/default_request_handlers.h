#pragma once

// The framework's request handler table: every default request reaches its
// command through it. An editor is given the app's own handlers first and
// this table after them, so an app handler shadows the default one.

#include "brava_editor/core/editor.h"

namespace tellwick::editor {

const std::vector<Editor::RequestHandler>& defaultRequestHandlers();

}  // namespace tellwick::editor
