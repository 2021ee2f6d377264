#pragma once

// How the editor and compile lay a project's writing out.

namespace tellwick::projects {

enum class WritingLayoutType { prose, screenplay, stagePlay };

}  // namespace tellwick::projects
