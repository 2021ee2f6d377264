#pragma once

// An icon of the icon fonts, by ligature name: what the shell's styles draw
// and what each project destination names.

namespace tellwick::projects {

struct NavIcon {
  const char* name;
  bool outlined = false;
};

}  // namespace tellwick::projects
