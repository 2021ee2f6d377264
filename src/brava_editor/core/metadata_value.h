#pragma once

// The value of a node's metadata entry: none, a flag, an integer, a real, a
// text, a list, a map, a set or an attribution. Integers and reals stay
// distinct (2 is not 2.0), as the stored document format keeps them apart.
//
// Equality is deep: lists element by element in order, maps by key whatever
// their order, sets as sets. Nested values are shared, so copies are cheap.

#include "platform/text/text_attribution.h"

#include <QString>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

namespace tellwick::editor {

class MetadataValue;

// A map from text keys to values that keeps insertion order (so it writes out
// in the order it was read) but compares by key.
class MetadataMap {
 public:
  using Entry = std::pair<QString, MetadataValue>;
  using const_iterator = std::vector<Entry>::const_iterator;

  MetadataMap();
  MetadataMap(std::initializer_list<Entry> entries);

  // None when absent.
  const MetadataValue* find(const QString& key) const;
  bool contains(const QString& key) const { return find(key) != nullptr; }
  // Replaces the value of an existing key in place, else appends.
  void set(const QString& key, MetadataValue value);
  bool remove(const QString& key);

  bool isEmpty() const;
  int size() const;
  const_iterator begin() const;
  const_iterator end() const;

  friend bool operator==(const MetadataMap& a, const MetadataMap& b);
  QString toString() const;

 private:
  std::shared_ptr<std::vector<Entry>> entries_;  // copy on write
  void detach();
};

class MetadataValue {
 public:
  using List = std::vector<MetadataValue>;
  struct Set {
    std::vector<MetadataValue> items;
  };

  MetadataValue() = default;
  MetadataValue(std::nullptr_t) {}
  MetadataValue(bool v) : v_(v) {}
  MetadataValue(int v) : v_(static_cast<qint64>(v)) {}
  MetadataValue(qint64 v) : v_(v) {}
  MetadataValue(double v) : v_(v) {}
  MetadataValue(const QString& v) : v_(v) {}
  MetadataValue(const char* v) : v_(QString::fromUtf8(v)) {}
  MetadataValue(List v) : v_(std::make_shared<const List>(std::move(v))) {}
  MetadataValue(MetadataMap v) : v_(std::make_shared<const MetadataMap>(std::move(v))) {}
  MetadataValue(Set v) : v_(std::make_shared<const Set>(std::move(v))) {}
  MetadataValue(AttributionPtr v) : v_(std::move(v)) {}

  bool isNone() const { return std::holds_alternative<std::monostate>(v_); }
  bool isBool() const { return std::holds_alternative<bool>(v_); }
  bool isInt() const { return std::holds_alternative<qint64>(v_); }
  bool isDouble() const { return std::holds_alternative<double>(v_); }
  bool isString() const { return std::holds_alternative<QString>(v_); }
  bool isList() const { return std::holds_alternative<std::shared_ptr<const List>>(v_); }
  bool isMap() const { return std::holds_alternative<std::shared_ptr<const MetadataMap>>(v_); }
  bool isSet() const { return std::holds_alternative<std::shared_ptr<const Set>>(v_); }
  bool isAttribution() const { return std::holds_alternative<AttributionPtr>(v_); }

  // Each answers the value when it is of that kind, else none.
  const bool* asBool() const { return std::get_if<bool>(&v_); }
  const qint64* asInt() const { return std::get_if<qint64>(&v_); }
  const double* asDouble() const { return std::get_if<double>(&v_); }
  const QString* asString() const { return std::get_if<QString>(&v_); }
  const List* asList() const;
  const MetadataMap* asMap() const;
  const Set* asSet() const;
  const TextAttribution* asAttribution() const;
  AttributionPtr attribution() const;

  friend bool operator==(const MetadataValue& a, const MetadataValue& b);
  QString toString() const;

 private:
  std::variant<std::monostate, bool, qint64, double, QString, std::shared_ptr<const List>,
               std::shared_ptr<const MetadataMap>, std::shared_ptr<const Set>, AttributionPtr>
      v_;
};

}  // namespace tellwick::editor
