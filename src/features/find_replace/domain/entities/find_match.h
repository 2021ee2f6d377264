#pragma once

// One hit of the in-document find, and the immutable list of them a search
// gives. Offsets are UTF-16 offsets into the node's text (placeholders count
// one), the same units as the editor's text positions.

#include <QString>

#include <memory>
#include <vector>

namespace tellwick::find_replace {

struct FindMatch {
  int index = 0;  // in the document-wide list, from 0
  QString nodeId;
  int start = 0;
  int end = 0;  // exclusive
  QString matchedText;  // as the document writes it, whatever the query's case

  // The matched text is left out: it follows from the offsets.
  friend bool operator==(const FindMatch& a, const FindMatch& b) {
    return a.index == b.index && a.nodeId == b.nodeId && a.start == b.start && a.end == b.end;
  }
};

// A search's result, shared between the states and views that hold it: a
// copy costs a pointer, and `sameListAs` tells whether a view was given a new
// result. Equal lists compare equal whatever object holds them.
class FindMatchList {
 public:
  FindMatchList() = default;
  explicit FindMatchList(std::vector<FindMatch> matches)
      : items_(std::make_shared<const std::vector<FindMatch>>(std::move(matches))) {}

  const std::vector<FindMatch>& items() const { return items_ ? *items_ : empty(); }
  int size() const { return static_cast<int>(items().size()); }
  bool isEmpty() const { return items().empty(); }
  const FindMatch& operator[](int i) const { return items()[static_cast<std::size_t>(i)]; }
  auto begin() const { return items().begin(); }
  auto end() const { return items().end(); }
  bool sameListAs(const FindMatchList& other) const { return items_ == other.items_; }

  friend bool operator==(const FindMatchList& a, const FindMatchList& b) {
    return a.items_ == b.items_ || a.items() == b.items();
  }

 private:
  static const std::vector<FindMatch>& empty() {
    static const std::vector<FindMatch> none;
    return none;
  }
  std::shared_ptr<const std::vector<FindMatch>> items_;
};

}  // namespace tellwick::find_replace
