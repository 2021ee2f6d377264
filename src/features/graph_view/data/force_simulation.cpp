/*
 * Lays out a graph by simulated forces: a tick sums the repulsion of all pairs, the springs along
 * links and a pull towards the origin, then moves the nodes that are not pinned. Node data lies in
 * parallel arrays that share one index, and indexOf_ maps an id to it, so syncNodes replaces the
 * arrays, the map and the resolved links together. Nodes must be set through initialize or
 * syncNodes before tick has anything to move. The factor alpha_ shrinks with each tick and weakens
 * the forces, until syncNodes or perturb sets it back to 1.
 */
#include "features/graph_view/data/force_simulation.h"

#include <algorithm>
#include <cmath>
#include <random>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

namespace tellwick::graph_view {

namespace {

// splitmix64: the same start layout on every compiler and library.
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    // The state advances by a fixed odd step, wrapping modulo 2^64, so it passes through every
    // value before repeating; the lines below scramble a copy of it.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1) from the top 53 bits.
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

 private:
  std::uint64_t state_;
};

// Fixed, so the same list of ids gets the same start layout in every run.
constexpr std::uint64_t kLayoutSeed = 42;

// Pairs (i, j) with j from `from`: the force on i is returned, j's is added
// in place. Pairs closer than 1 exert nothing.
inline void repelRow(const double* x, const double* y, double* fx, double* fy, std::size_t from, std::size_t n,
                     double xi, double yi, double repel, double& fxi, double& fyi) {
  for (std::size_t j = from; j < n; ++j) {
    const double dx = x[j] - xi;
    const double dy = y[j] - yi;
    const double s = dx * dx + dy * dy;
    // Also keeps the division below away from zero when two nodes coincide.
    if (s < 1) continue;
    // Dividing by the cubed distance and multiplying by dx and dy leaves a force of repel over the
    // squared distance. With repel 1000 and an offset of (3, 4), s is 25 and k is 1000 / 125 = 8,
    // so the force is (24, 32), of length 40 = 1000 / 25.
    const double k = repel / (s * std::sqrt(s));
    fxi -= dx * k;
    fyi -= dy * k;
    fx[j] += dx * k;
    fy[j] += dy * k;
  }
}

void repelPairsPlain(const double* x, const double* y, double* fx, double* fy, std::size_t n, double repel) {
  for (std::size_t i = 0; i < n; ++i) {
    double fxi = 0;
    double fyi = 0;
    repelRow(x, y, fx, fy, i + 1, n, x[i], y[i], repel, fxi, fyi);
    // Added, not assigned: fx[i] already holds the shares from the rows of earlier nodes. The
    // caller must therefore zero both force arrays first.
    fx[i] += fxi;
    fy[i] += fyi;
  }
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define TELLWICK_GRAPH_AVX2 1
// Four pairs at a time. The square root and the division are the IEEE
// operations of the plain loop, so each pair's force is the same number;
// only the order in which a node's forces are summed differs. The default
// build targets plain x86-64, so this is chosen at run time.
__attribute__((target("avx2"))) void repelPairsAvx2(const double* x, const double* y, double* fx, double* fy,
                                                    std::size_t n, double repel) {
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d strength = _mm256_set1_pd(repel);
  for (std::size_t i = 0; i < n; ++i) {
    const double xi = x[i];
    const double yi = y[i];
    const __m256d xiv = _mm256_set1_pd(xi);
    const __m256d yiv = _mm256_set1_pd(yi);
    __m256d fxiv = _mm256_setzero_pd();
    __m256d fyiv = _mm256_setzero_pd();
    std::size_t j = i + 1;
    // Stops while four whole entries are left. With n = 10 and i = 0, the blocks start at 1 and 5,
    // and entry 9 is left to repelRow.
    for (; j + 4 <= n; j += 4) {
      const __m256d dx = _mm256_sub_pd(_mm256_loadu_pd(x + j), xiv);
      const __m256d dy = _mm256_sub_pd(_mm256_loadu_pd(y + j), yiv);
      const __m256d s = _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy));
      // "Not less than, or unordered" matches the plain loop's skip of s < 1, also for NaN, which
      // neither version skips.
      const __m256d apart = _mm256_cmp_pd(s, one, _CMP_NLT_UQ);
      // The mask turns the quotient of a close pair into zero, including the non-finite one that s
      // = 0 gives.
      const __m256d k = _mm256_and_pd(apart, _mm256_div_pd(strength, _mm256_mul_pd(s, _mm256_sqrt_pd(s))));
      const __m256d kx = _mm256_mul_pd(dx, k);
      const __m256d ky = _mm256_mul_pd(dy, k);
      fxiv = _mm256_sub_pd(fxiv, kx);
      fyiv = _mm256_sub_pd(fyiv, ky);
      _mm256_storeu_pd(fx + j, _mm256_add_pd(_mm256_loadu_pd(fx + j), kx));
      _mm256_storeu_pd(fy + j, _mm256_add_pd(_mm256_loadu_pd(fy + j), ky));
    }
    // The aligned store below needs 32-byte alignment; the node arrays promise none, hence the
    // unaligned loads and stores above.
    alignas(32) double lanesX[4];
    alignas(32) double lanesY[4];
    _mm256_store_pd(lanesX, fxiv);
    _mm256_store_pd(lanesY, fyiv);
    double fxi = (lanesX[0] + lanesX[1]) + (lanesX[2] + lanesX[3]);
    double fyi = (lanesY[0] + lanesY[1]) + (lanesY[2] + lanesY[3]);
    repelRow(x, y, fx, fy, j, n, xi, yi, repel, fxi, fyi);
    fx[i] += fxi;
    fy[i] += fyi;
  }
}
#endif

void repelPairs(const double* x, const double* y, double* fx, double* fy, std::size_t n, double repel) {
#ifdef TELLWICK_GRAPH_AVX2
  // Static, so the processor is asked once and not at every tick.
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) {
    repelPairsAvx2(x, y, fx, fy, n, repel);
    return;
  }
#endif
  repelPairsPlain(x, y, fx, fy, n, repel);
}

}  // namespace

// All four arguments have the same type, so a swapped order would still compile: repel, link,
// center, distance.
ForceParams ForceParams::copyWith(std::optional<double> repel, std::optional<double> link,
                                  std::optional<double> center, std::optional<double> distance) const {
  ForceParams copy = *this;
  if (repel) copy.repelStrength = *repel;
  if (link) copy.linkStrength = *link;
  if (center) copy.centerForce = *center;
  if (distance) copy.linkDistance = *distance;
  return copy;
}

void ForceSimulation::initialize(std::vector<SimulationLink> links, const std::vector<std::string>& nodeIds) {
  // With the old ids forgotten, syncNodes finds no known node, so each one gets a start place, no
  // velocity and no pin.
  ids_.clear();
  indexOf_.clear();
  syncNodes(std::move(links), nodeIds);
}

// Ids that stay keep their place, velocity and pin; ids not in the list are dropped. The new
// arrays are built beside the old ones, because the old ones are still read through indexOf_ until
// the loop ends.
void ForceSimulation::syncNodes(std::vector<SimulationLink> links, const std::vector<std::string>& nodeIds) {
  std::vector<double> x, y, vx, vy;
  std::vector<char> pinned;
  std::vector<std::string> ids;
  std::unordered_map<std::string, std::size_t> indexOf;
  x.reserve(nodeIds.size());
  y.reserve(nodeIds.size());
  SplitMix64 random(kLayoutSeed);
  for (const std::string& id : nodeIds) {
    // Drawn for every id, so a new one gets the place initialize gives it.
    const double startX = (random.uniform() - 0.5) * 400;
    // Each coordinate lies in [-200, 200): a draw of 0.75 gives 100.
    const double startY = (random.uniform() - 0.5) * 400;
    // A repeated id keeps its first slot, but has already used up its two draws.
    if (indexOf.contains(id)) continue;
    indexOf.emplace(id, ids.size());
    ids.push_back(id);
    if (const auto kept = indexOf_.find(id); kept != indexOf_.end()) {
      // The old slot may differ from the new one: going from A, B, C to C, A moves C from 2 to 0.
      const std::size_t i = kept->second;
      x.push_back(x_[i]);
      y.push_back(y_[i]);
      vx.push_back(vx_[i]);
      vy.push_back(vy_[i]);
      pinned.push_back(pinned_[i]);
    } else {
      x.push_back(startX);
      y.push_back(startY);
      vx.push_back(0);
      vy.push_back(0);
      pinned.push_back(0);
    }
  }
  ids_ = std::move(ids);
  indexOf_ = std::move(indexOf);
  x_ = std::move(x);
  y_ = std::move(y);
  vx_ = std::move(vx);
  vy_ = std::move(vy);
  pinned_ = std::move(pinned);
  fx_.assign(ids_.size(), 0);
  fy_.assign(ids_.size(), 0);
  links_ = std::move(links);
  // Needs the new indexOf_ and links_, so it comes after both are in place.
  resolveLinks();
  alpha_ = 1.0;
}

void ForceSimulation::resolveLinks() {
  resolvedLinks_.clear();
  resolvedLinks_.reserve(links_.size());
  for (const SimulationLink& link : links_) {
    const auto source = indexOf_.find(link.sourceId);
    const auto target = indexOf_.find(link.targetId);
    // A link with an end that is not among the nodes exerts no force. The others become index
    // pairs, which spares tick the lookups by id.
    if (source == indexOf_.end() || target == indexOf_.end()) continue;
    resolvedLinks_.emplace_back(source->second, target->second);
  }
}

bool ForceSimulation::tick(double dt) {
  const std::size_t n = ids_.size();
  if (n == 0) return false;
  const double a = alpha_;
  // This tick uses the value from before the decay, so the first one after a reset runs at full
  // strength.
  alpha_ *= kAlphaDecay;
  std::fill(fx_.begin(), fx_.end(), 0.0);
  std::fill(fy_.begin(), fy_.end(), 0.0);
  double* fx = fx_.data();
  double* fy = fy_.data();
  const double* x = x_.data();
  const double* y = y_.data();

  // Repulsion, exact over every pair, each pair once.
  repelPairs(x, y, fx, fy, n, params_.repelStrength);

  // Springs.
  for (const auto& [source, target] : resolvedLinks_) {
    const double dx = x[target] - x[source];
    const double dy = y[target] - y[source];
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length < 1) continue;
    // Positive when the link is too long and negative when too short, so it pulls or pushes. With
    // strength 0.1, distance 100 and length 150, f is 0.1 * 50 / 150, and times the offset of 150
    // that is a force of 5.
    const double f = params_.linkStrength * (length - params_.linkDistance) / length;
    fx[source] += dx * f;
    fy[source] += dy * f;
    fx[target] -= dx * f;
    fy[target] -= dy * f;
  }

  // Centring.
  for (std::size_t i = 0; i < n; ++i) {
    if (x[i] * x[i] + y[i] * y[i] < 1) continue;
    fx[i] -= x[i] * params_.centerForce;
    fy[i] -= y[i] * params_.centerForce;
  }

  // Integration.
  const double scale = dt * a;
  double fastest = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // Pinned nodes still push and pull the others; they only do not move, nor count towards
    // fastest.
    if (pinned_[i]) continue;
    // The velocity is updated before the position uses it. Alpha weakens the force only; existing
    // velocity fades through the damping.
    vx_[i] = (vx_[i] + fx[i] * scale) * kVelocityDamping;
    vy_[i] = (vy_[i] + fy[i] * scale) * kVelocityDamping;
    x_[i] += vx_[i] * dt;
    y_[i] += vy_[i] * dt;
    fastest = std::max(fastest, vx_[i] * vx_[i] + vy_[i] * vy_[i]);
  }

  // Compared squared: no square root per node.
  const bool moving = fastest >= kRestThreshold * kRestThreshold;
  if (!moving) running_ = false;
  // A listener may remove itself while being told.
  const auto listeners = listeners_;
  // Called after all positions are updated, also on the tick that comes to rest, so listeners see
  // the final layout.
  for (const auto& [handle, listener] : listeners) listener();
  return moving;
}

void ForceSimulation::perturb() {
  // Seeded anew at each call, unlike the start layout, so repeated shakes differ. Each coordinate
  // shifts by up to 10 either way.
  std::mt19937_64 random{std::random_device{}()};
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  for (std::size_t i = 0; i < ids_.size(); ++i) {
    if (pinned_[i]) continue;
    x_[i] += (uniform(random) - 0.5) * 20;
    y_[i] += (uniform(random) - 0.5) * 20;
  }
  alpha_ = 1.0;
  running_ = true;
}

void ForceSimulation::spread(QPointF centre, double factor) {
  // Zero would collapse the nodes onto the centre and a negative factor would mirror them. With
  // centre 10 and factor 2, a node at 30 goes to 50.
  if (!std::isfinite(factor) || factor <= 0) return;
  for (std::size_t i = 0; i < ids_.size(); ++i) {
    if (pinned_[i]) continue;
    x_[i] = centre.x() + (x_[i] - centre.x()) * factor;
    y_[i] = centre.y() + (y_[i] - centre.y()) * factor;
  }
}

bool ForceSimulation::separate(double minDistance, int maxRounds) {
  const std::size_t n = ids_.size();
  if (n < 2 || !std::isfinite(minDistance) || minDistance <= 0) return true;
  const double wanted = minDistance * minDistance;
  // Pairs are looked for in a grid of cells as wide as the distance, so a
  // round costs about the nodes' count, not its square.
  const auto cellOf = [minDistance](double v) { return static_cast<std::int64_t>(std::floor(v / minDistance)); };
  // Packs the low 32 bits of both cell indexes into one number. Without the mask, the sign bits of
  // a negative y would alter the x half. Cells that happen to share a key do no harm, as the real
  // distance is tested below.
  const auto key = [](std::int64_t x, std::int64_t y) { return (x << 32) ^ (y & 0xffffffff); };
  std::unordered_map<std::int64_t, std::vector<std::size_t>> cells;
  for (int round = 0; round < maxRounds; ++round) {
    // Nodes move during a round while the grid keeps their cells from its start, so it is rebuilt
    // each time.
    cells.clear();
    for (std::size_t i = 0; i < n; ++i) {
      if (std::isfinite(x_[i]) && std::isfinite(y_[i])) cells[key(cellOf(x_[i]), cellOf(y_[i]))].push_back(i);
    }
    bool moved = false;
    for (std::size_t i = 0; i < n; ++i) {
      if (!std::isfinite(x_[i]) || !std::isfinite(y_[i])) continue;
      const std::int64_t cx = cellOf(x_[i]), cy = cellOf(y_[i]);
      // Two nodes closer than one cell width are at most one cell apart in each direction, so
      // these nine cells suffice.
      for (std::int64_t gx = cx - 1; gx <= cx + 1; ++gx) {
        for (std::int64_t gy = cy - 1; gy <= cy + 1; ++gy) {
          const auto found = cells.find(key(gx, gy));
          if (found == cells.end()) continue;
          for (const std::size_t j : found->second) {
            // Takes each pair once, and leaves two pinned nodes alone since neither may move.
            if (j <= i || (pinned_[i] && pinned_[j])) continue;
            double dx = x_[j] - x_[i], dy = y_[j] - y_[i];
            const double d2 = dx * dx + dy * dy;
            if (d2 >= wanted) continue;
            const double d = std::sqrt(d2);
            if (d < 1e-6) {
              // On top of each other: apart along a direction fixed by the pair.
              const double a = static_cast<double>(i * 7919 + j) * 2.399963;
              dx = std::cos(a);
              dy = std::sin(a);
            } else {
              dx /= d;
              dy /= d;
            }
            // The small extra puts the pair just past the limit, so rounding does not make it
            // count as close again. At minDistance 10 and d 6, the gap is 4.01; two free nodes
            // move 2.005 each and end 10.01 apart.
            const double gap = minDistance - d + 0.01;
            // A pinned node takes no share, so the free one makes up the whole gap.
            const double shareI = pinned_[i] ? 0 : (pinned_[j] ? 1 : 0.5);
            const double shareJ = 1 - shareI;
            x_[i] -= dx * gap * shareI;
            y_[i] -= dy * gap * shareI;
            x_[j] += dx * gap * shareJ;
            y_[j] += dy * gap * shareJ;
            moved = true;
          }
        }
      }
    }
    // Nothing moved, so the grid was true for the whole round and no movable pair is too close.
    if (!moved) return true;
  }
  // Whether the last round left a pair too close.
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j) {
      if (pinned_[i] && pinned_[j]) continue;
      const double dx = x_[j] - x_[i], dy = y_[j] - y_[i];
      // Allows for rounding: at a distance of 10, only pairs closer than about 9.995 fail.
      if (dx * dx + dy * dy < wanted * 0.999) return false;
    }
  return true;
}

void ForceSimulation::pinNode(const std::string& id, QPointF position) {
  const auto found = indexOf_.find(id);
  if (found == indexOf_.end()) return;
  const std::size_t i = found->second;
  pinned_[i] = 1;
  x_[i] = position.x();
  y_[i] = position.y();
  // Cleared so that the node does not fly off with its old speed once unpinned. Pinning a pinned
  // node again just moves it.
  vx_[i] = 0;
  vy_[i] = 0;
}

void ForceSimulation::unpinNode(const std::string& id) {
  if (const auto found = indexOf_.find(id); found != indexOf_.end()) pinned_[found->second] = 0;
}

bool ForceSimulation::isNodePinned(const std::string& id) const {
  const auto found = indexOf_.find(id);
  return found != indexOf_.end() && pinned_[found->second];
}

std::vector<std::pair<std::string, QPointF>> ForceSimulation::positions() const {
  std::vector<std::pair<std::string, QPointF>> out;
  out.reserve(ids_.size());
  for (std::size_t i = 0; i < ids_.size(); ++i) out.emplace_back(ids_[i], QPointF(x_[i], y_[i]));
  return out;
}

std::optional<QPointF> ForceSimulation::positionOf(const std::string& id) const {
  const auto found = indexOf_.find(id);
  if (found == indexOf_.end()) return std::nullopt;
  return QPointF(x_[found->second], y_[found->second]);
}

int ForceSimulation::addListener(std::function<void()> listener) {
  listeners_.emplace_back(nextListener_, std::move(listener));
  // Returns the number stored with the listener just above, then advances it, so a later listener
  // gets a different handle.
  return nextListener_++;
}

void ForceSimulation::removeListener(int handle) {
  std::erase_if(listeners_, [handle](const auto& entry) { return entry.first == handle; });
}

}  // namespace tellwick::graph_view
