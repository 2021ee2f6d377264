// The line breaker: the optimal search, its fallback and the demerits it
// minimises, checked against every legal break set of small paragraphs.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "core/typesetting/knuth_plass.h"

namespace tellwick::typesetting {
namespace {

LineWidth constantWidth(double w) {
  return [w](int) { return w; };
}

// Words of the given widths joined by glue of width `space`, then the
// paragraph's finishing glue and forced break, as the justified text builds them.
std::vector<Item> paragraph(const std::vector<double>& words, double space = 3) {
  std::vector<Item> items;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) items.push_back(Glue{space, space * 0.5, space * 0.33});
    items.push_back(Box{words[i]});
  }
  items.push_back(kFinishingGlue);
  items.push_back(kForcedBreak);
  return items;
}

std::vector<int> indices(const std::vector<Breakpoint>& breaks) {
  std::vector<int> out;
  for (const Breakpoint& b : breaks) out.push_back(b.index);
  return out;
}

// The demerits of one break set as the search defines them (constant width),
// or infinity when a line that is not forced is infeasible.
double demeritsOf(const std::vector<Item>& items, const std::vector<int>& breaks, double width) {
  auto ratioOf = [&](int from, int to) {
    // `from` is the previous break (or -1); the line takes what follows it,
    // skipping glue directly after the break.
    int start = from + 1;
    while (from >= 0 && start < to && !std::holds_alternative<Box>(items[start])) ++start;
    double w = 0, y = 0, z = 0;
    for (int k = start; k < to; ++k) {
      if (const auto* b = std::get_if<Box>(&items[k])) w += b->width;
      if (const auto* g = std::get_if<Glue>(&items[k])) {
        w += g->width;
        y += g->stretch;
        z += g->shrink;
      }
    }
    if (const auto* p = std::get_if<Penalty>(&items[to])) w += p->width;
    const double d = width - w;
    if (d > 0) return y > 0 ? d / y : 10000.0;
    if (d < 0) return z > 0 ? d / z : -10000.0;
    return 0.0;
  };
  double total = 0;
  int previous = -1;
  int previousFitness = 1;
  for (int to : breaks) {
    const auto* pen = std::get_if<Penalty>(&items[to]);
    const bool forced = pen && pen->penalty <= -10000;
    double r = ratioOf(previous, to);
    if (forced) {
      // The line's start must have survived the last break before it.
      if (to > 0 && std::holds_alternative<Glue>(items[to - 1]) && to - 1 > previous + 1 &&
          std::holds_alternative<Box>(items[to - 2]) && ratioOf(previous, to - 1) < -1) {
        return std::numeric_limits<double>::infinity();
      }
      r = std::clamp(r, -1.0, 2.0);
    } else if (r < -1 || r > 2) {
      return std::numeric_limits<double>::infinity();
    }
    const int f = r < -0.5 ? 0 : r < 0.5 ? 1 : r < 1 ? 2 : 3;
    const double x = std::fabs(r);
    const double bad = x > 100 ? 10000 : std::min(10000.0, 100 * x * x * x);
    const double p = pen ? pen->penalty : 0;
    double d = p >= 0 ? (1 + bad + p) * (1 + bad + p)
                      : (p > -10000 ? (1 + bad) * (1 + bad) - p * p : (1 + bad) * (1 + bad));
    if (std::abs(f - previousFitness) > 1) d += 3000;
    total += d;
    previous = to;
    previousFitness = f;
  }
  return total;
}

TEST(KnuthPlass, EdgeCases) {
  struct Case {
    const char* name;
    std::vector<Item> items;
    double width;
    std::vector<Breakpoint> expected;
  };
  const std::vector<Case> cases = {
      {"empty list", {}, 100, {}},
      {"one word", paragraph({40}), 100, {{2, 0}}},
      {"fits on one line", paragraph({40, 40, 40}), 468, {{6, 0}}},
      // Glue widths 3: "40 40" fits 100, three words do not.
      {"two lines, too loose for the optimal search", paragraph({40, 40, 40}), 100, {{3, 0}, {6, 1}}},
      // A box wider than the line: the optimal search finds nothing and the
      // greedy pass puts the wide box on its own overfull line.
      {"box wider than the line", paragraph({30, 200, 30}), 100, {{1, 0}, {3, 1}, {6, 2}}},
      // Greedy: a running width exactly equal to the line does not break.
      {"greedy exact fit", {Box{50}, Glue{0, 0, 0}, Box{50}, Glue{0, 0, 0}, Box{200}, kFinishingGlue, kForcedBreak},
       100, {{3, 0}, {5, 1}, {6, 2}}},
      // No forced break: the cheapest node with a line, wherever it lies.
      {"no forced break", {Box{40}, Glue{3, 1.5, 1}, Box{40}, Glue{3, 1.5, 1}, Box{40}}, 83, {{3, 0}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(computeBreakpoints(c.items, constantWidth(c.width)), c.expected) << c.name;
  }
}

TEST(KnuthPlass, ForcedBreakAcceptsLooseAndOverfullLines) {
  // One short word on a wide line: too loose but forced, so accepted and
  // clamped to 2 (badness 800, demerits (1 + 800)^2, and 3000 for a very
  // loose line after the start's normal one).
  const std::vector<Item> loose = {Box{10}, Glue{0, 0, 0}, kForcedBreak};
  EXPECT_EQ(computeBreakpoints(loose, constantWidth(500)), (std::vector<Breakpoint>{{2, 0}}));
  EXPECT_DOUBLE_EQ(demeritsOf(loose, {2}, 500), 801.0 * 801.0 + 3000);
  // Overfull and forced: still one line.
  const std::vector<Item> overfull = {Box{150}, kForcedBreak};
  EXPECT_EQ(computeBreakpoints(overfull, constantWidth(100)), (std::vector<Breakpoint>{{1, 0}}));
}

TEST(KnuthPlass, TextForms) {
  EXPECT_EQ(Box{12.5}.toString(), "Box(w=12.5)");
  EXPECT_EQ(Glue(kFinishingGlue).toString(), "Glue(w=0, y=10000, z=0)");
  EXPECT_EQ(Penalty(kForcedBreak).toString(), "Penalty(p=-10000, w=0, f=false)");
  EXPECT_EQ((Breakpoint{4, 1}).toString(), "Breakpoint(index=4, line=1)");
  EXPECT_EQ(std::hash<Breakpoint>()({4, 1}), std::hash<Breakpoint>()({4, 1}));
  EXPECT_EQ(toString(FitnessClass::veryLoose), "FitnessClass.veryLoose");
}

// On generated paragraphs of at most ten words the optimal search's result,
// when it is feasible, has the least demerits over every legal break set.
TEST(KnuthPlass, OptimalMatchesBruteForce) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> wordWidth(8, 60);
  std::uniform_int_distribution<int> wordCount(1, 10);
  std::uniform_real_distribution<double> lineWidth(60, 180);
  int checked = 0;
  for (int trial = 0; trial < 400; ++trial) {
    std::vector<double> words(wordCount(rng));
    for (double& w : words) w = std::round(wordWidth(rng));
    const double width = std::round(lineWidth(rng));
    const std::vector<Item> items = paragraph(words, 4);
    const int last = int(items.size()) - 1;
    std::vector<int> legal;
    for (int j = 1; j < last; ++j) {
      if (std::holds_alternative<Glue>(items[j]) && std::holds_alternative<Box>(items[j - 1])) legal.push_back(j);
    }
    double best = std::numeric_limits<double>::infinity();
    for (unsigned mask = 0; mask < (1u << legal.size()); ++mask) {
      std::vector<int> set;
      for (std::size_t k = 0; k < legal.size(); ++k) {
        if (mask & (1u << k)) set.push_back(legal[k]);
      }
      set.push_back(last);
      best = std::min(best, demeritsOf(items, set, width));
    }
    const std::vector<Breakpoint> got = computeBreakpoints(items, constantWidth(width));
    const double gotDemerits = demeritsOf(items, indices(got), width);
    if (!std::isfinite(best)) continue;
    // A feasible optimum exists, so the optimal search must have found it.
    EXPECT_NEAR(gotDemerits, best, 1e-6 * std::max(1.0, best)) << "trial " << trial;
    ++checked;
  }
  EXPECT_GT(checked, 100);
}

}  // namespace
}  // namespace tellwick::typesetting
