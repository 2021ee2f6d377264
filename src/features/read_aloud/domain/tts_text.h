#pragma once

// Text rules of read-aloud: the plain text of a stored document, the pieces
// handed to the engine one at a time, and the sentence shown while a word is
// spoken.

#include <QString>

#include <optional>
#include <vector>

namespace tellwick::read_aloud {

// The node texts of a document's JSON joined by "\n"; a text that is not a
// document (or holds a "text" of the wrong kind) is returned unchanged.
QString extractPlainText(const QString& text);

struct TextRange {
  int start = 0;
  int end = 0;
  bool operator==(const TextRange&) const = default;
};

// A piece never longer than this goes to the engine; longer sentences are cut at a space.
inline constexpr int kMaxSentenceLength = 2000;

// The sentences of `text` in order, each trimmed of white space, blank ones left out.
std::vector<TextRange> splitSentences(const QString& text, int maxLength = kMaxSentenceLength);

// The first word of a range: up to the first white space, without a closing ".", "!" or "?".
TextRange firstWord(const QString& text, TextRange range);

// The sentence around the word [wordStart, wordEnd), trimmed; none when empty.
std::optional<TextRange> currentSentenceRange(const QString& text, std::optional<int> wordStart,
                                              std::optional<int> wordEnd);
QString extractCurrentSentence(const QString& text, std::optional<int> wordStart, std::optional<int> wordEnd);

}  // namespace tellwick::read_aloud
