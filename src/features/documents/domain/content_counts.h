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

}  // namespace tellwick
