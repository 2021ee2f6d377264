/*
 * Compares named attributions and keeps small sets of attributions in a plain vector searched from
 * the front. Every entry gets in through insert, which keeps out nulls and duplicates, and the
 * other set methods build on that.
 */
#include "platform/text/text_attribution.h"

#include <QHash>
#include <QStringList>

namespace tellwick {

bool NamedTextAttribution::equals(const TextAttribution& other) const {
  const auto* named = dynamic_cast<const NamedTextAttribution*>(&other);
  return named && named->name_ == name_;
}

std::size_t NamedTextAttribution::hash() const { return qHash(name_, 0x4e41u); }

AttributionSet::AttributionSet(std::initializer_list<AttributionPtr> items) {
  for (const auto& a : items) insert(a);
}

bool AttributionSet::contains(const TextAttribution& attribution) const {
  for (const auto& a : items_) {
    if (sameAttribution(*a, attribution)) return true;
  }
  return false;
}

bool AttributionSet::insert(AttributionPtr attribution) {
  // The null test must come first, as contains needs an object. Other methods dereference entries
  // without a test because of it.
  if (!attribution || contains(*attribution)) return false;
  items_.push_back(std::move(attribution));
  return true;
}

bool AttributionSet::remove(const TextAttribution& attribution) {
  for (auto it = items_.begin(); it != items_.end(); ++it) {
    if (sameAttribution(**it, attribution)) {
      items_.erase(it);
      return true;
    }
  }
  return false;
}

bool operator==(const AttributionSet& a, const AttributionSet& b) {
  if (a.items_.size() != b.items_.size()) return false;
  // Neither set holds duplicates, so equal sizes and a one-way search are enough.
  for (const auto& x : a.items_) {
    if (!b.contains(*x)) return false;
  }
  return true;
}

std::size_t AttributionSet::hash() const {
  std::size_t h = 0;
  // A sum does not depend on order, so sets that compare equal in different orders hash alike.
  for (const auto& a : items_) h += a->hash() * 0x9e3779b97f4a7c15ull;
  return h;
}

QString AttributionSet::toString() const {
  QStringList parts;
  for (const auto& a : items_) parts << a->toString();
  return QStringLiteral("{") + parts.join(QStringLiteral(", ")) + QStringLiteral("}");
}

}  // namespace tellwick
