#pragma once

// One frame the automatic layout proposes: a page of the plan (0 first) and
// a box in points.

#include <QString>
#include <cstddef>

namespace tellwick::page_layout {

struct FrameSpec {
  int page = 0;
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  friend bool operator==(const FrameSpec&, const FrameSpec&) = default;
  std::size_t hash() const;
  // "FrameSpec(page: <page>, x: <x>, y: <y>, w: <width>, h: <height>)"
  QString toString() const;
};

}  // namespace tellwick::page_layout

template <>
struct std::hash<tellwick::page_layout::FrameSpec> {
  std::size_t operator()(const tellwick::page_layout::FrameSpec& f) const noexcept { return f.hash(); }
};
