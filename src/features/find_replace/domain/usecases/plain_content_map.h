#pragma once

// Where the characters of a plain (not document JSON) content's searchable
// text stand in the stored content. The searchable text reads the content
// one paragraph per line: a leading U+FEFF is dropped, "\r\n" and "\r" are
// line breaks, a "# " to "###### " marker at a line's start is dropped, and
// white space at both ends of the whole is trimmed.

#include <QString>
#include <optional>
#include <vector>

namespace tellwick::find_replace {

struct StoredRange {
  int start = 0;
  int end = 0;  // exclusive
  friend bool operator==(const StoredRange&, const StoredRange&) = default;
};

class PlainContentMap {
 public:
  explicit PlainContentMap(const QString& content);

  const QString& searchableText() const { return searchable_; }

  // The stored characters of searchable start..start+length-1; none when
  // they lie outside the text or are not one unbroken stretch of the stored
  // content (a dropped heading marker between them), since then no stored
  // range holds exactly the reported characters.
  std::optional<StoredRange> storedRange(int start, int length) const;

 private:
  QString searchable_;
  int leading_ = 0;           // trimmed units before the searchable text
  std::vector<int> from_;     // per unit of the untrimmed text: its stored start
  std::vector<int> to_;       // and its stored end
  int contentLength_ = 0;
};

}  // namespace tellwick::find_replace
