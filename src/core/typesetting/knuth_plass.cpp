/*
 * Breaks a paragraph of boxes, glue and penalties into lines. computeBreakpoints() first runs a
 * search that keeps several partial layouts alive and picks the one with the fewest demerits over
 * the whole paragraph. When that search finds no layout, a greedy pass fills line after line
 * instead. Both ask the caller for each line's width, so lines may differ in length.
 */
#include "core/typesetting/knuth_plass.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <sstream>

namespace tellwick::typesetting {

namespace {

constexpr double kKpLinePenalty = 1;
// Ratios run from -1, glue at its full shrink, to 2, glue stretched by twice its stated amount. A
// line outside that range is refused unless the break is forced.
constexpr double kKpTolerance = 2;
constexpr double kKpSmallestRatio = -1;
// Stands in for a division by zero when a short line has no stretch; being above the tolerance, it
// refuses the break.
constexpr double kKpNoStretchRatio = 10000;
constexpr double kKpNoShrinkRatio = -10000;
constexpr double kKpBadnessCap = 10000;
constexpr double kKpFitnessDemerit = 3000;

std::string kpNumber(double v) {
  // The stream's default format gives six significant digits and no trailing zeros, so 3.0 prints
  // as 3.
  std::ostringstream s;
  s << v;
  return s.str();
}

struct KpNode {
  int position = 0;
  int line = 0;
  FitnessClass fitness = FitnessClass::normal;
  double totalWidth = 0;
  double totalStretch = 0;
  double totalShrink = 0;
  double totalDemerits = 0;
  bool flagged = false;
  int previous = -1;  // index into the node pool
};

bool kpIsForced(const Item& item) {
  const auto* p = std::get_if<Penalty>(&item);
  return p && p->penalty <= -kInfinitePenalty;
}

bool kpIsLegalBreak(const std::vector<Item>& items, std::size_t j) {
  const Item& item = items[j];
  if (const auto* p = std::get_if<Penalty>(&item)) return p->penalty < kInfinitePenalty;
  // In a run of glue only the first piece is a legal break, and glue at the very start is none.
  if (std::holds_alternative<Glue>(item)) return j > 0 && std::holds_alternative<Box>(items[j - 1]);
  return false;
}

FitnessClass kpFitnessOf(double r) {
  if (r < -0.5) return FitnessClass::tight;
  if (r < 0.5) return FitnessClass::normal;
  if (r < 1) return FitnessClass::loose;
  return FitnessClass::veryLoose;
}

double kpBadness(double r) {
  const double x = std::fabs(r);
  // std::min would turn NaN into the cap. Passed on, it makes the demerits NaN, which fail the
  // comparison in processBreak(), so no node is made from them.
  if (std::isnan(x)) return x;
  if (x > 100) return kKpBadnessCap;
  return std::min(kKpBadnessCap, 100 * x * x * x);
}

double kpDemerits(FitnessClass f, const Item& item, FitnessClass previous, double r) {
  const double b = kpBadness(r);
  const auto* pen = std::get_if<Penalty>(&item);
  const double p = pen ? pen->penalty : 0;
  double d;
  if (p >= 0) {
    // With r = 0.5 the badness is 12.5, so a penalty of 50 costs (1 + 12.5 + 50)² = 4032.25.
    d = (kKpLinePenalty + b + p) * (kKpLinePenalty + b + p);
  } else if (p > -kInfinitePenalty) {
    // A negative penalty rewards the break: at the same badness, -50 gives 13.5² - 2500 =
    // -2317.75, so demerits can fall below zero.
    d = (kKpLinePenalty + b) * (kKpLinePenalty + b) - p * p;
  } else {
    // A forced break gets no reward, since every layout has to take it.
    d = (kKpLinePenalty + b) * (kKpLinePenalty + b);
  }
  // Neighbouring lines more than one class apart look uneven, so the pair costs extra.
  if (std::abs(static_cast<int>(f) - static_cast<int>(previous)) > 1) d += kKpFitnessDemerit;
  return d;
}

class KpOptimalSearch {
 public:
  KpOptimalSearch(const std::vector<Item>& items, const LineWidth& lineWidth) : items_(items), lineWidth_(lineWidth) {}

  std::optional<std::vector<Breakpoint>> run() {
    nodes_.reserve(items_.size() * 2 + 1);
    nodes_.push_back(KpNode{});
    active_.push_back(0);
    double w = 0, y = 0, z = 0;
    int lastForced = -1;
    for (std::size_t j = 0; j < items_.size(); ++j) {
      if (kpIsLegalBreak(items_, j)) {
        // Runs before item j is added to the sums, so glue at the break does not count towards the
        // line it ends.
        processBreak(int(j), w, y, z);
        // Every open layout has become overfull, so the caller falls back to the greedy pass.
        if (active_.empty()) return std::nullopt;
      }
      if (kpIsForced(items_[j])) lastForced = int(j);
      if (const auto* box = std::get_if<Box>(&items_[j])) {
        w += box->width;
      } else if (const auto* glue = std::get_if<Glue>(&items_[j])) {
        w += glue->width;
        y += glue->stretch;
        z += glue->shrink;
      }
    }
    int best = -1;
    for (int n : active_) {
      const KpNode& node = nodes_[n];
      // With a forced break in the text, only layouts ending at the last one qualify; without one,
      // the start node is ruled out because it holds no line.
      const bool eligible = lastForced >= 0 ? node.position == lastForced : node.line >= 1;
      if (eligible && (best < 0 || node.totalDemerits < nodes_[best].totalDemerits)) best = n;
    }
    if (best < 0) return std::nullopt;
    return traceBack(best);
  }

 private:
  void processBreak(int b, double w, double y, double z) {
    const Item& item = items_[b];
    const bool forced = kpIsForced(item);
    const auto* pen = std::get_if<Penalty>(&item);
    double aw = w, ay = y, az = z;
    // Glue after a break vanishes, so the next line's totals start past it, up to the next box or
    // later penalty. For box 10, glue 5, box 10 and a break at the glue, w is 10 but aw is 15, and
    // the second line measures 25 - 15 = 10.
    for (std::size_t k = std::size_t(b); k < items_.size(); ++k) {
      const Item& it = items_[k];
      if (std::holds_alternative<Box>(it)) break;
      if (const auto* g = std::get_if<Glue>(&it)) {
        aw += g->width;
        ay += g->stretch;
        az += g->shrink;
      } else if (int(k) > b) {
        break;
      }
    }
    // One best candidate is kept per fitness class, since the class affects what the next line
    // costs. FitnessClass values index these arrays, so they must stay within 0 to 3.
    double slotDemerits[4];
    int slotNode[4];
    for (int f = 0; f < 4; ++f) {
      slotDemerits[f] = std::numeric_limits<double>::infinity();
      slotNode[f] = -1;
    }
    // One pass over the active list; overfull nodes are dropped in place,
    // keeping the others in their order.
    std::size_t kept = 0;
    const std::size_t count = active_.size();
    for (std::size_t i = 0; i < count; ++i) {
      const int a = active_[i];
      const KpNode& node = nodes_[a];
      double natural = w - node.totalWidth;
      // A penalty's width, such as a hyphen's, counts only in a line that breaks there.
      if (pen) natural += pen->width;
      const double d = widthOf(node.line) - natural;
      double r = 0;
      if (d > 0) {
        const double stretch = y - node.totalStretch;
        r = stretch > 0 ? d / stretch : kKpNoStretchRatio;
      } else if (d < 0) {
        const double shrink = z - node.totalShrink;
        r = shrink > 0 ? d / shrink : kKpNoShrinkRatio;
      }
      if (forced) {
        // Clamping lets even an overfull or very short line end here, because a forced break
        // cannot be skipped.
        r = std::clamp(r, kKpSmallestRatio, kKpTolerance);
      } else if (r < kKpSmallestRatio) {
        // Not copied forward, so the node is dropped: the line is already too long here, and later
        // breaks would only add to it.
        continue;
      } else if (r > kKpTolerance) {
        // Too short for this break, but a later one may fill the line, so the node stays.
        active_[kept++] = a;
        continue;
      }
      active_[kept++] = a;
      const FitnessClass f = kpFitnessOf(r);
      const double total = node.totalDemerits + kpDemerits(f, item, node.fitness, r);
      const int fi = static_cast<int>(f);
      // On equal demerits the earlier active node keeps the slot.
      if (total < slotDemerits[fi]) {
        slotDemerits[fi] = total;
        KpNode fresh;
        fresh.position = b;
        fresh.line = node.line + 1;
        fresh.fitness = f;
        fresh.totalWidth = aw;
        fresh.totalStretch = ay;
        fresh.totalShrink = az;
        fresh.totalDemerits = total;
        fresh.previous = a;
        if (slotNode[fi] < 0) {
          slotNode[fi] = -2 - fi;  // filled after the walk, so `node` stays valid
        }
        fresh_[fi] = fresh;
      }
    }
    active_.resize(kept);
    for (int f = 0; f < 4; ++f) {
      if (slotNode[f] == -2 - f) {
        slotNode[f] = int(nodes_.size());
        nodes_.push_back(fresh_[f]);
      }
    }
    // No line may run across a forced break, so only the nodes just made go on.
    if (forced) active_.clear();
    for (int f = 0; f < 4; ++f) {
      if (slotNode[f] >= 0) active_.push_back(slotNode[f]);
    }
  }

  std::vector<Breakpoint> traceBack(int n) const {
    std::vector<Breakpoint> out;
    for (int at = n; at >= 0 && nodes_[at].line >= 1; at = nodes_[at].previous) {
      out.push_back({nodes_[at].position, nodes_[at].line - 1});
    }
    // The walk collects lines from last to first; sorting restores reading order. Nodes count
    // lines from 1, breakpoints from 0.
    std::stable_sort(out.begin(), out.end(), [](const Breakpoint& a, const Breakpoint& b) { return a.line < b.line; });
    return out;
  }

  // The available width of each line, asked once per line.
  double widthOf(int line) {
    if (line >= int(widths_.size())) {
      // Fills up to `line` in order, so the callback sees line numbers rising from 0 without
      // repeats.
      for (int l = int(widths_.size()); l <= line; ++l) widths_.push_back(lineWidth_(l));
    }
    return widths_[std::size_t(line)];
  }

  // Both references must outlive the search, which holds no copy of the items or the width
  // function.
  const std::vector<Item>& items_;
  const LineWidth& lineWidth_;
  std::vector<double> widths_;
  KpNode fresh_[4];
  std::vector<KpNode> nodes_;
  std::vector<int> active_;
};

double kpItemWidth(const Item& item) {
  if (const auto* box = std::get_if<Box>(&item)) return box->width;
  if (const auto* glue = std::get_if<Glue>(&item)) return glue->width;
  return 0;
}

std::vector<Breakpoint> kpComputeGreedy(const std::vector<Item>& items, const LineWidth& lineWidth) {
  std::vector<Breakpoint> out;
  int line = 0;
  int candidate = -1;
  double width = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& item = items[i];
    if (kpIsForced(item)) {
      // Taken however full the line is; the next line starts with nothing carried over.
      out.push_back({int(i), line++});
      candidate = -1;
      width = 0;
      continue;
    }
    if (kpIsLegalBreak(items, i)) candidate = int(i);
    width += kpItemWidth(item);
    // With no legal break yet, the line grows past its width and ends at the next legal one.
    if (width > lineWidth(line) && candidate >= 0) {
      out.push_back({candidate, line++});
      width = 0;
      // The items after the break already belong to the new line, so their width is counted again,
      // leaving out leading glue. At line width 20, box 10, glue 5, box 10 reaches 25, breaks at
      // index 1 and restarts at 10.
      for (std::size_t k = std::size_t(candidate) + 1; k <= i; ++k) {
        if (const auto* box = std::get_if<Box>(&items[k])) {
          width += box->width;
        } else if (const auto* glue = std::get_if<Glue>(&items[k])) {
          if (width > 0) width += glue->width;
        }
      }
      candidate = -1;
    }
  }
  // Text after the last break gets no breakpoint, so a paragraph needs a closing forced break to
  // have its last line reported.
  return out;
}

}  // namespace

std::string Box::toString() const { return "Box(w=" + kpNumber(width) + ")"; }

std::string Glue::toString() const {
  return "Glue(w=" + kpNumber(width) + ", y=" + kpNumber(stretch) + ", z=" + kpNumber(shrink) + ")";
}

std::string Penalty::toString() const {
  return "Penalty(p=" + kpNumber(penalty) + ", w=" + kpNumber(width) + ", f=" + (flagged ? "true" : "false") + ")";
}

std::string itemToString(const Item& item) {
  // Each alternative of Item needs a toString() of its own, or this does not compile.
  return std::visit([](const auto& v) { return v.toString(); }, item);
}

std::string Breakpoint::toString() const {
  return "Breakpoint(index=" + std::to_string(index) + ", line=" + std::to_string(line) + ")";
}

std::string toString(FitnessClass fitness) {
  switch (fitness) {
    case FitnessClass::tight: return "FitnessClass.tight";
    case FitnessClass::normal: return "FitnessClass.normal";
    case FitnessClass::loose: return "FitnessClass.loose";
    case FitnessClass::veryLoose: return "FitnessClass.veryLoose";
  }
  return "FitnessClass.normal";
}

std::vector<Breakpoint> computeBreakpoints(const std::vector<Item>& items, const LineWidth& lineWidth) {
  if (items.empty()) return {};
  // The search object lives only for this statement; its result is moved out of the optional
  // instead of copied.
  if (auto optimal = KpOptimalSearch(items, lineWidth).run()) return std::move(*optimal);
  return kpComputeGreedy(items, lineWidth);
}

}  // namespace tellwick::typesetting
