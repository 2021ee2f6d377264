#pragma once

// Words and characters of a text, as the editor shows them: the text is
// trimmed of Unicode white space, characters are UTF-16 code units (inner
// spaces and line breaks included), words are the runs between white space.
// A single scan, since it runs on every keystroke.

#include <QString>

namespace tellwick {

struct ContentCounts {
  int words = 0;
  int characters = 0;
  friend bool operator==(const ContentCounts&, const ContentCounts&) = default;
};

ContentCounts countPlainText(const QString& text);

// One line's share of the counts of a text made of lines joined by line
// breaks: its words, its length, and the white space at its two ends (the
// whole line when it is blank). Trimming the joined text takes only those
// ends of its first and last lines that are not blank, so the counts of a long
// text follow an edit of one line without reading the others.
struct LineCounts {
  int words = 0;
  int length = 0;
  int leadingSpace = 0;
  int trailingSpace = 0;
  bool blank() const { return leadingSpace == length; }
  friend bool operator==(const LineCounts&, const LineCounts&) = default;
};

LineCounts countLine(const QString& line);

}  // namespace tellwick
