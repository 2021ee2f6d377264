#pragma once

// Optimal line breaking in the box-glue-penalty model: the total-fit search
// over active nodes with fitness classes and demerits, and a first-fit pass
// when no feasible set of breaks exists. Plain C++, no toolkit; widths are in
// the caller's unit.

#include <cstddef>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace tellwick::typesetting {

// A word of fixed width.
struct Box {
  double width = 0;
  std::string toString() const;
};

// A space of natural `width` that may grow by `stretch` and shrink by
// `shrink` times the line's adjustment ratio.
struct Glue {
  double width = 0;
  double stretch = 0;
  double shrink = 0;
  std::string toString() const;
};

// A possible break of cost `penalty`; `width` is added to a line ending here.
// -10000 or less forces a break, 10000 or more forbids one.
struct Penalty {
  double penalty = 0;
  double width = 0;
  bool flagged = false;
  std::string toString() const;
};

// The items are values, so a paragraph is one contiguous list.
using Item = std::variant<Box, Glue, Penalty>;
std::string itemToString(const Item& item);

inline constexpr double kInfinitePenalty = 10000;
// The end of every paragraph: glue that fills the last line, then a forced break.
inline constexpr Glue kFinishingGlue{0, 10000, 0};
inline constexpr Penalty kForcedBreak{-10000, 0, false};

struct Breakpoint {
  int index = 0;  // the item broken at
  int line = 0;   // the 0-based line that ends there

  friend bool operator==(const Breakpoint&, const Breakpoint&) = default;
  std::string toString() const;
};

enum class FitnessClass { tight, normal, loose, veryLoose };
std::string toString(FitnessClass fitness);

using LineWidth = std::function<double(int line)>;

// The line ends of one paragraph, in line order; empty for no items.
std::vector<Breakpoint> computeBreakpoints(const std::vector<Item>& items, const LineWidth& lineWidth);

}  // namespace tellwick::typesetting

template <>
struct std::hash<tellwick::typesetting::Breakpoint> {
  std::size_t operator()(const tellwick::typesetting::Breakpoint& b) const noexcept {
    return std::hash<long long>()((static_cast<long long>(b.index) << 32) ^ static_cast<unsigned>(b.line));
  }
};
