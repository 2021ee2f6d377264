/*
 * Implements an ordered copy-on-write map and the variant value it stores, which can itself nest
 * lists, maps and sets. Reads go straight to the entry vector, which copies of a map may share,
 * while a change first passes through detach() so that those other copies keep their contents.
 * Equality and printing recurse between the two classes until they reach plain values.
 */
#include "brava_editor/core/metadata_value.h"

#include <QStringList>

namespace tellwick::editor {

namespace {

// Default-built maps share this one vector, so they need none of their own until the first write;
// it must stay empty.
const std::shared_ptr<std::vector<MetadataMap::Entry>>& metadataEmptyEntries() {
  static const auto empty = std::make_shared<std::vector<MetadataMap::Entry>>();
  return empty;
}

}  // namespace

MetadataMap::MetadataMap() : entries_(metadataEmptyEntries()) {}

// Going through set() keeps the keys unique: {a: 1, b: 2, a: 3} ends as {a: 3, b: 2}.
MetadataMap::MetadataMap(std::initializer_list<Entry> entries) : MetadataMap() {
  for (const auto& e : entries) set(e.first, e.second);
}

// Gives the map a vector of its own before a write. It may replace the vector, so it has to run
// before any reference into the entries is taken.
void MetadataMap::detach() {
  if (entries_.use_count() > 1 || entries_ == metadataEmptyEntries()) {
    entries_ = std::make_shared<std::vector<Entry>>(*entries_);
  }
}

// A linear scan. The answer points into the entry vector, so do not keep it across set() or
// remove().
const MetadataValue* MetadataMap::find(const QString& key) const {
  for (const auto& e : *entries_) {
    if (e.first == key) return &e.second;
  }
  return nullptr;
}

void MetadataMap::set(const QString& key, MetadataValue value) {
  detach();
  for (auto& e : *entries_) {
    if (e.first == key) {
      e.second = std::move(value);
      return;
    }
  }
  entries_->emplace_back(key, std::move(value));
}

bool MetadataMap::remove(const QString& key) {
  // Looking first spares a shared map the copy when there is nothing to remove.
  if (!contains(key)) return false;
  detach();
  std::erase_if(*entries_, [&](const Entry& e) { return e.first == key; });
  return true;
}

bool MetadataMap::isEmpty() const { return entries_->empty(); }
int MetadataMap::size() const { return static_cast<int>(entries_->size()); }
MetadataMap::const_iterator MetadataMap::begin() const { return entries_->cbegin(); }
MetadataMap::const_iterator MetadataMap::end() const { return entries_->cend(); }

bool operator==(const MetadataMap& a, const MetadataMap& b) {
  if (a.entries_ == b.entries_) return true;
  // Keys are unique, so with equal sizes it is enough to find each entry of a in b; no reverse
  // pass is needed.
  if (a.size() != b.size()) return false;
  for (const auto& e : a) {
    const MetadataValue* other = b.find(e.first);
    if (!other || !(*other == e.second)) return false;
  }
  return true;
}

QString MetadataMap::toString() const {
  QStringList parts;
  for (const auto& e : *entries_) parts << e.first + QStringLiteral(": ") + e.second.toString();
  return QStringLiteral("{") + parts.join(QStringLiteral(", ")) + QStringLiteral("}");
}

const MetadataValue::List* MetadataValue::asList() const {
  const auto* p = std::get_if<std::shared_ptr<const List>>(&v_);
  return p ? p->get() : nullptr;
}

const MetadataMap* MetadataValue::asMap() const {
  const auto* p = std::get_if<std::shared_ptr<const MetadataMap>>(&v_);
  return p ? p->get() : nullptr;
}

const MetadataValue::Set* MetadataValue::asSet() const {
  const auto* p = std::get_if<std::shared_ptr<const Set>>(&v_);
  return p ? p->get() : nullptr;
}

const TextAttribution* MetadataValue::asAttribution() const {
  const auto* p = std::get_if<AttributionPtr>(&v_);
  return p ? p->get() : nullptr;
}

AttributionPtr MetadataValue::attribution() const {
  const auto* p = std::get_if<AttributionPtr>(&v_);
  return p ? *p : nullptr;
}

bool operator==(const MetadataValue& a, const MetadataValue& b) {
  // Values of different kinds are unequal at once, so integer 2 does not equal real 2.0. Below
  // this line both sides hold the same kind.
  if (a.v_.index() != b.v_.index()) return false;
  if (const auto* l = a.asList()) {
    const auto* r = b.asList();
    return l == r || *l == *r;
  }
  if (const auto* l = a.asMap()) {
    const auto* r = b.asMap();
    return l == r || *l == *r;
  }
  if (const auto* l = a.asSet()) {
    const auto* r = b.asSet();
    if (l == r) return true;
    if (l->items.size() != r->items.size()) return false;
    for (const auto& x : l->items) {
      if (std::find(r->items.begin(), r->items.end(), x) == r->items.end()) return false;
    }
    // The reverse pass is needed because items may repeat: {1, 1} against {1, 2} passes the first
    // loop and fails here on 2.
    for (const auto& x : r->items) {
      if (std::find(l->items.begin(), l->items.end(), x) == l->items.end()) return false;
    }
    return true;
  }
  if (const auto* l = a.asAttribution()) {
    const auto* r = b.asAttribution();
    if (!l || !r) return l == r;
    return sameAttribution(*l, *r);
  }
  // Scalars and none compare by value. A null attribution in a also lands here and matches only
  // another null.
  return a.v_ == b.v_;
}

QString MetadataValue::toString() const {
  if (isNone()) return QStringLiteral("null");
  if (const auto* v = asBool()) return *v ? QStringLiteral("true") : QStringLiteral("false");
  if (const auto* v = asInt()) return QString::number(*v);
  // Seventeen significant digits are enough to tell two different finite doubles apart; 0.1 prints
  // as 0.10000000000000001.
  if (const auto* v = asDouble()) return QString::number(*v, 'g', 17);
  if (const auto* v = asString()) return *v;
  if (const auto* v = asMap()) return v->toString();
  if (const auto* v = asAttribution()) return v ? v->toString() : QStringLiteral("null");
  QStringList parts;
  const std::vector<MetadataValue>* items = asList();
  if (!items) items = &asSet()->items;
  for (const auto& x : *items) parts << x.toString();
  return (isList() ? QStringLiteral("[") : QStringLiteral("{")) + parts.join(QStringLiteral(", ")) +
         (isList() ? QStringLiteral("]") : QStringLiteral("}"));
}

}  // namespace tellwick::editor
