/*
 * Builds the searchable text of plain content in one pass and notes for each unit where it stood
 * in storage, so that a range found by a search can be turned back into a stored range. The two
 * offset lists run parallel to the untrimmed text, and the count of trimmed leading units links
 * them to the trimmed one.
 */
#include "features/find_replace/domain/usecases/plain_content_map.h"

namespace tellwick::find_replace {

namespace {

// Gives the marker's length with its space: 3 for "## Title", 0 for "#Title" or for seven hashes.
int plainMapMarkerLength(QStringView line) {
  for (int level = 6; level >= 1; --level) {
    if (line.size() > level && line.at(level) == QLatin1Char(' ')) {
      bool hashes = true;
      for (int i = 0; i < level && hashes; ++i) hashes = line.at(i) == QLatin1Char('#');
      if (hashes) return level + 1;
    }
  }
  return 0;
}

}  // namespace

PlainContentMap::PlainContentMap(const QString& content) : contentLength_(static_cast<int>(content.size())) {
  QString joined;
  joined.reserve(content.size() + 1);
  // Offsets still count a dropped U+FEFF, since they refer to the content as stored.
  int at = content.startsWith(QChar(0xFEFF)) ? 1 : 0;
  const int n = contentLength_;
  while (true) {
    int lineEnd = at;
    while (lineEnd < n && content.at(lineEnd) != QLatin1Char('\n') && content.at(lineEnd) != QLatin1Char('\r')) {
      ++lineEnd;
    }
    const int marker = plainMapMarkerLength(QStringView(content).mid(at, lineEnd - at));
    for (int i = at + marker; i < lineEnd; ++i) {
      joined += content.at(i);
      from_.push_back(i);
      to_.push_back(i + 1);
    }
    int breakLength = 0;
    // A "\r\n" becomes one searchable unit that covers two stored ones; at the content's end the
    // added break covers none.
    if (lineEnd < n) breakLength = (content.at(lineEnd) == QLatin1Char('\r') && lineEnd + 1 < n &&
                                    content.at(lineEnd + 1) == QLatin1Char('\n'))
                                       ? 2
                                       : 1;
    // Every line is followed by a line break in the searchable text; the
    // last one stands at the content's end and is always trimmed.
    joined += QLatin1Char('\n');
    from_.push_back(lineEnd);
    to_.push_back(lineEnd + breakLength);
    if (lineEnd >= n) break;
    at = lineEnd + breakLength;
  }
  int lead = 0;
  while (lead < joined.size() && joined.at(lead).isSpace()) ++lead;
  int tail = static_cast<int>(joined.size());
  while (tail > lead && joined.at(tail - 1).isSpace()) --tail;
  leading_ = lead;
  searchable_ = joined.mid(lead, tail - lead);
}

// In "# One\n# Two" the searchable range 4, 3 gives stored 8 to 11, while 2, 3 gives none: the
// break ends at 6 but "T" starts at 8.
std::optional<StoredRange> PlainContentMap::storedRange(int start, int length) const {
  if (start < 0 || length < 0 || start + length > searchable_.size()) return std::nullopt;
  const int first = leading_ + start;
  if (length == 0) {
    // The fallback serves content of white space only, where trimming passes every recorded unit.
    const int at = first < static_cast<int>(from_.size()) ? from_[first] : contentLength_;
    return StoredRange{at, at};
  }
  const int last = first + length - 1;
  for (int i = first; i < last; ++i) {
    if (to_[i] != from_[i + 1]) return std::nullopt;
  }
  return StoredRange{from_[first], to_[last]};
}

}  // namespace tellwick::find_replace
