#pragma once

// A smart collection's saved filter and its stored form. Every set keeps the
// order its members were added in, and the stored JSON lists them so.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/documents/domain/document_status.h"
#include "features/documents/domain/document_type.h"

namespace tellwick::collections {

// A vector that refuses a repeated member, so order is the order of adding.
template <class T>
struct OrderedSet {
  std::vector<T> items;

  OrderedSet() = default;
  OrderedSet(std::initializer_list<T> values) {
    for (const T& v : values) insert(v);
  }
  bool insert(const T& value) {
    if (contains(value)) return false;
    items.push_back(value);
    return true;
  }
  bool erase(const T& value) { return std::erase(items, value) > 0; }
  bool contains(const T& value) const {
    for (const T& v : items) {
      if (v == value) return true;
    }
    return false;
  }
  bool empty() const { return items.empty(); }
  std::size_t size() const { return items.size(); }
  auto begin() const { return items.begin(); }
  auto end() const { return items.end(); }

  friend bool operator==(const OrderedSet&, const OrderedSet&) = default;
};

struct FilterCriteria {
  OrderedSet<std::string> tagIds;
  OrderedSet<binder::DocumentStatus> statuses;
  // Status names ("draft", "revised", "final"); when present they replace `statuses`.
  OrderedSet<std::string> statusIds;
  OrderedSet<binder::DocumentType> documentTypes;
  OrderedSet<std::string> colorLabels;
  // Colour-label texts; when present they replace `colorLabels`.
  OrderedSet<std::string> labelIds;
  std::optional<std::string> textSearch;

  bool isEmpty() const;
  bool hasTextSearch() const { return textSearch && !textSearch->empty(); }

  // Keys only for the parts that are not empty, in a fixed order; the empty
  // criteria are "{}".
  std::string toJson() const;
  // All or nothing: anything that is not such an object (not JSON, a value
  // of the wrong kind, a member that is no text) reads as the empty criteria.
  static FilterCriteria fromJson(std::string_view text);

  friend bool operator==(const FilterCriteria&, const FilterCriteria&) = default;
};

}  // namespace tellwick::collections
