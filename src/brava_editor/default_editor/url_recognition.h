#pragma once

// Finding web and e-mail addresses in plain text, shared by the link
// reaction and paste. The detector is our own: an e-mail address is a local
// part, "@" and a domain; a web address begins with "http://" or "https://"
// (any case) or "www.", and in loose mode a bare domain counts too when its
// last label is a known top-level domain. A full stop (and other closing
// punctuation, or a closing parenthesis without its opening one) at the end
// is left out.

#include <QString>
#include <QUrl>
#include <optional>
#include <vector>

namespace tellwick::editor {

struct DetectedAddress {
  enum class Kind { url, email };
  Kind kind;
  int start = 0;
  int end = 0;  // exclusive
  // As written; a web address not starting with "http://" or "https://" gets "http://" in front.
  QString text;
};

struct AddressDetectorOptions {
  bool urls = true;
  bool emails = true;
  bool loose = false;
};

std::vector<DetectedAddress> detectAddresses(const QString& text, const AddressDetectorOptions& options);

// The address a single word stands for ("mailto" for an e-mail address,
// "https://" before a bare domain), or none.
std::optional<QUrl> tryToParseUrl(const QString& text);

// Whether a word may hold an address at all: a cheap test before the detector.
bool mayHoldAddress(const QString& word);

struct WordRange {
  int start;
  int end;  // exclusive
  friend bool operator==(const WordRange&, const WordRange&) = default;
};

// The part of a word an address may take: opening brackets and quotes in
// front and closing punctuation behind (as the detector leaves them out)
// are not linked, so "(example.com)." links "example.com".
WordRange addressPartOfWord(const QString& text, WordRange word);
// The runs of characters other than " ".
std::vector<WordRange> calculateAllWordBoundaries(const QString& text);

// Where the word that ends at `endOffset` begins: just after the last space
// before it, or 0. Fails for an offset outside the text.
int wordStartBefore(const QString& text, int endOffset);

}  // namespace tellwick::editor
