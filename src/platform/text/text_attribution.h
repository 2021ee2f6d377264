#pragma once

// Attributions are the styles and marks a text span carries (bold, a link, an
// annotation). They are immutable values held through a shared pointer, so a
// span set copies pointers, never attributions.

#include <QString>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <vector>

namespace tellwick {

class TextAttribution {
 public:
  virtual ~TextAttribution() = default;

  // Attributions of one id describe the same kind of mark; two overlapping
  // spans of one id that cannot merge conflict (two different links).
  virtual QString id() const = 0;
  // Whether a touching or overlapping span of `other` may join this one.
  virtual bool canMergeWith(const TextAttribution& other) const = 0;
  virtual bool equals(const TextAttribution& other) const = 0;
  virtual std::size_t hash() const = 0;
  virtual QString toString() const = 0;
};

using AttributionPtr = std::shared_ptr<const TextAttribution>;

inline bool sameAttribution(const TextAttribution& a, const TextAttribution& b) {
  return &a == &b || a.equals(b);
}

// An attribution that is nothing but its name ("bold", "header1"); equal by name.
class NamedTextAttribution final : public TextAttribution {
 public:
  explicit NamedTextAttribution(QString name) : name_(std::move(name)) {}
  static AttributionPtr make(const QString& name) { return std::make_shared<NamedTextAttribution>(name); }

  const QString& name() const { return name_; }
  QString id() const override { return name_; }
  bool canMergeWith(const TextAttribution& other) const override { return equals(other); }
  bool equals(const TextAttribution& other) const override;
  std::size_t hash() const override;
  QString toString() const override { return QStringLiteral("[NamedTextAttribution]: ") + name_; }

 private:
  QString name_;
};

// A set of attributions by value equality that keeps insertion order, which
// the commands walk in.
class AttributionSet {
 public:
  using const_iterator = std::vector<AttributionPtr>::const_iterator;

  AttributionSet() = default;
  AttributionSet(std::initializer_list<AttributionPtr> items);

  bool contains(const TextAttribution& attribution) const;
  // False when an equal attribution is already in the set.
  bool insert(AttributionPtr attribution);
  bool remove(const TextAttribution& attribution);
  void clear() { items_.clear(); }

  bool isEmpty() const { return items_.empty(); }
  int size() const { return static_cast<int>(items_.size()); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  const AttributionPtr& at(int i) const { return items_[static_cast<std::size_t>(i)]; }

  // Set equality: order does not count.
  friend bool operator==(const AttributionSet& a, const AttributionSet& b);
  std::size_t hash() const;
  QString toString() const;

 private:
  std::vector<AttributionPtr> items_;
};

}  // namespace tellwick
