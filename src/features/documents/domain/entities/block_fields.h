#pragma once

// A block's field map: key to text in the order the fields were stored or
// put in. Templates store "_system" first and then their own order, and the
// cards, the module export and every writer list fields in that order.

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <utility>
#include <vector>

namespace tellwick::editor {

class BlockFields {
 public:
  using Entry = std::pair<QString, QString>;

  // Iterates entries in order; `*it` is the value, as with the Qt maps.
  class const_iterator {
   public:
    using difference_type = std::ptrdiff_t;
    using value_type = QString;
    using pointer = const QString*;
    using reference = const QString&;
    using iterator_category = std::forward_iterator_tag;

    const_iterator() = default;
    explicit const_iterator(std::vector<Entry>::const_iterator it) : it_(it) {}
    const QString& key() const { return it_->first; }
    const QString& value() const { return it_->second; }
    const QString& operator*() const { return it_->second; }
    const QString* operator->() const { return &it_->second; }
    const_iterator& operator++() {
      ++it_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++it_;
      return before;
    }
    bool operator==(const const_iterator& other) const { return it_ == other.it_; }
    bool operator!=(const const_iterator& other) const { return it_ != other.it_; }

   private:
    std::vector<Entry>::const_iterator it_;
  };
  using iterator = const_iterator;

  BlockFields() = default;
  // A later repeat of a key replaces the earlier value in its place.
  BlockFields(std::initializer_list<Entry> entries) {
    for (const Entry& e : entries) insert(e.first, e.second);
  }

  // Replaces the value in place when the key is present, else appends.
  void insert(const QString& key, const QString& value) {
    for (Entry& e : entries_) {
      if (e.first == key) {
        e.second = value;
        return;
      }
    }
    entries_.emplace_back(key, value);
  }
  // The value under the key, appended empty when absent.
  QString& operator[](const QString& key) {
    for (Entry& e : entries_) {
      if (e.first == key) return e.second;
    }
    return entries_.emplace_back(key, QString()).second;
  }
  // Removes the key; the count removed (0 or 1).
  qsizetype remove(const QString& key) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->first == key) {
        entries_.erase(it);
        return 1;
      }
    }
    return 0;
  }

  QString value(const QString& key, const QString& fallback = {}) const {
    for (const Entry& e : entries_) {
      if (e.first == key) return e.second;
    }
    return fallback;
  }
  bool contains(const QString& key) const {
    for (const Entry& e : entries_) {
      if (e.first == key) return true;
    }
    return false;
  }
  QStringList keys() const {
    QStringList out;
    out.reserve(static_cast<qsizetype>(entries_.size()));
    for (const Entry& e : entries_) out << e.first;
    return out;
  }
  qsizetype size() const { return static_cast<qsizetype>(entries_.size()); }
  qsizetype count() const { return size(); }
  bool isEmpty() const { return entries_.empty(); }
  bool empty() const { return entries_.empty(); }
  const std::vector<Entry>& entries() const { return entries_; }

  const_iterator begin() const { return const_iterator(entries_.begin()); }
  const_iterator end() const { return const_iterator(entries_.end()); }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }
  const_iterator constBegin() const { return begin(); }
  const_iterator constEnd() const { return end(); }

  // Entry by entry: the same keys with the same texts in the same order.
  bool operator==(const BlockFields& other) const { return entries_ == other.entries_; }
  bool operator!=(const BlockFields& other) const { return !(*this == other); }

 private:
  std::vector<Entry> entries_;
};

}  // namespace tellwick::editor
