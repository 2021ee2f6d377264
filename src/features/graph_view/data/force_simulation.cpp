#include "features/graph_view/data/force_simulation.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace tellwick::graph_view {

namespace {

// splitmix64: the same start layout on every compiler and library.
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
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

constexpr std::uint64_t kLayoutSeed = 42;

}  // namespace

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
  ids_.clear();
  indexOf_.clear();
  syncNodes(std::move(links), nodeIds);
}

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
    const double startY = (random.uniform() - 0.5) * 400;
    if (indexOf.contains(id)) continue;
    indexOf.emplace(id, ids.size());
    ids.push_back(id);
    if (const auto kept = indexOf_.find(id); kept != indexOf_.end()) {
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
  resolveLinks();
  alpha_ = 1.0;
}

void ForceSimulation::resolveLinks() {
  resolvedLinks_.clear();
  resolvedLinks_.reserve(links_.size());
  for (const SimulationLink& link : links_) {
    const auto source = indexOf_.find(link.sourceId);
    const auto target = indexOf_.find(link.targetId);
    if (source == indexOf_.end() || target == indexOf_.end()) continue;
    resolvedLinks_.emplace_back(source->second, target->second);
  }
}

bool ForceSimulation::tick(double dt) {
  const std::size_t n = ids_.size();
  if (n == 0) return false;
  const double a = alpha_;
  alpha_ *= kAlphaDecay;
  std::fill(fx_.begin(), fx_.end(), 0.0);
  std::fill(fy_.begin(), fy_.end(), 0.0);
  double* fx = fx_.data();
  double* fy = fy_.data();
  const double* x = x_.data();
  const double* y = y_.data();

  // Repulsion, exact over every pair, each pair once.
  const double repel = params_.repelStrength;
  for (std::size_t i = 0; i < n; ++i) {
    const double xi = x[i];
    const double yi = y[i];
    double fxi = 0;
    double fyi = 0;
    for (std::size_t j = i + 1; j < n; ++j) {
      const double dx = x[j] - xi;
      const double dy = y[j] - yi;
      const double s = dx * dx + dy * dy;
      if (s < 1) continue;
      const double k = repel / (s * std::sqrt(s));
      fxi -= dx * k;
      fyi -= dy * k;
      fx[j] += dx * k;
      fy[j] += dy * k;
    }
    fx[i] += fxi;
    fy[i] += fyi;
  }

  // Springs.
  for (const auto& [source, target] : resolvedLinks_) {
    const double dx = x[target] - x[source];
    const double dy = y[target] - y[source];
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length < 1) continue;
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
    if (pinned_[i]) continue;
    vx_[i] = (vx_[i] + fx[i] * scale) * kVelocityDamping;
    vy_[i] = (vy_[i] + fy[i] * scale) * kVelocityDamping;
    x_[i] += vx_[i] * dt;
    y_[i] += vy_[i] * dt;
    fastest = std::max(fastest, std::hypot(vx_[i], vy_[i]));
  }

  const bool moving = fastest >= kRestThreshold;
  if (!moving) running_ = false;
  // A listener may remove itself while being told.
  const auto listeners = listeners_;
  for (const auto& [handle, listener] : listeners) listener();
  return moving;
}

void ForceSimulation::perturb() {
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

void ForceSimulation::pinNode(const std::string& id, QPointF position) {
  const auto found = indexOf_.find(id);
  if (found == indexOf_.end()) return;
  const std::size_t i = found->second;
  pinned_[i] = 1;
  x_[i] = position.x();
  y_[i] = position.y();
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
  return nextListener_++;
}

void ForceSimulation::removeListener(int handle) {
  std::erase_if(listeners_, [handle](const auto& entry) { return entry.first == handle; });
}

}  // namespace tellwick::graph_view
