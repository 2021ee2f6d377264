/*
 * Finds the plain text in a stored document and cuts text into ranges for speech and for display.
 * Ranges are half-open offsets into the text passed in, so a caller can map them back.
 * splitSentences makes the pieces to be spoken, firstWord picks the word reported for a piece, and
 * currentSentenceRange goes from that word to the sentence around it. Splitting and finding share
 * sentenceEndAt and both stop at a line break, so a change to one rule has to suit both.
 */
#include "features/read_aloud/domain/tts_text.h"

#include <algorithm>

#include "platform/json/json.h"

namespace tellwick::read_aloud {

QString extractPlainText(const QString& text) {
  if (text.isEmpty()) return {};
  auto parsed = parseJson(text);
  // Input that is not a JSON object counts as plain text already, while an object without "nodes"
  // counts as a document with no text and gives an empty string.
  if (!parsed.ok() || !parsed.value().is_object()) return text;
  const Json& document = parsed.value();
  const Json* nodes = jsonFind(document, "nodes");
  if (!nodes) return {};
  if (!nodes->is_array()) return text;
  QString out;
  bool any = false;
  for (const Json& node : *nodes) {
    if (!node.is_object()) continue;
    const Json* inner = jsonFind(node, "text");
    if (!inner || !inner->is_object()) continue;
    const Json* value = jsonFind(*inner, "text");
    if (!value) continue;
    // The whole input comes back here, and the pieces gathered so far are dropped.
    if (!value->is_string()) return text;
    const QString piece = toQString(value->get_ref<const std::string&>());
    if (piece.isEmpty()) continue;
    if (any) out += QLatin1Char('\n');
    out += piece;
    any = true;
  }
  return out;
}

namespace {

bool isSentencePunctuation(QChar c) { return c == u'.' || c == u'!' || c == u'?'; }

// ".", "!" or "?" at p with white space right after it.
bool sentenceEndAt(const QString& text, int p) {
  // The white space test keeps "3.14" whole and ends "Wait... what" at the third dot. A mark that
  // closes the text does not count; callers fall back to the text's length there.
  return p >= 0 && p + 1 < text.size() && isSentencePunctuation(text[p]) && text[p + 1].isSpace();
}

TextRange trimmed(const QString& text, TextRange range) {
  while (range.start < range.end && text[range.start].isSpace()) ++range.start;
  while (range.end > range.start && text[range.end - 1].isSpace()) --range.end;
  return range;
}

}  // namespace

// "Hi. Go on" gives [0, 3) and [4, 9): the mark stays with its sentence and the space before the
// next is trimmed away.
std::vector<TextRange> splitSentences(const QString& text, int maxLength) {
  std::vector<TextRange> out;
  const int length = static_cast<int>(text.size());
  int pos = 0;
  while (pos < length) {
    int end = length;
    int next = length;
    for (int i = pos; i < length; ++i) {
      if (text[i] == u'\n') {
        end = i;
        next = i + 1;
        break;
      }
      if (sentenceEndAt(text, i)) {
        end = i + 1;
        next = i + 1;
        break;
      }
    }
    TextRange sentence = trimmed(text, {pos, end});
    while (sentence.end - sentence.start > maxLength) {
      // Cut at the last space that keeps the piece within the limit, else hard (never inside a surrogate pair).
      int cut = sentence.start + maxLength;
      // With a limit of 5, "abc defg" is searched back from index 5 to the space at 3, giving [0,
      // 3) and then [4, 8).
      int space = cut;
      while (space > sentence.start && !text[space].isSpace()) --space;
      if (space > sentence.start) {
        cut = space;
      } else if (text[cut].isLowSurrogate()) {
        --cut;
      }
      const TextRange piece = trimmed(text, {sentence.start, cut});
      if (piece.end > piece.start) out.push_back(piece);
      sentence = trimmed(text, {cut, sentence.end});
    }
    if (sentence.end > sentence.start) out.push_back(sentence);
    pos = next;
  }
  return out;
}

// "Go." gives "Go"; a word made of marks alone keeps its first character, so the range does not
// become empty.
TextRange firstWord(const QString& text, TextRange range) {
  int end = range.start;
  while (end < range.end && !text[end].isSpace()) ++end;
  // The word without the sentence's closing mark, so that the sentence around it ends there.
  while (end > range.start + 1 && isSentencePunctuation(text[end - 1])) --end;
  return {range.start, end};
}

std::optional<TextRange> currentSentenceRange(const QString& text, std::optional<int> wordStart,
                                              std::optional<int> wordEnd) {
  const int length = static_cast<int>(text.size());
  if (text.isEmpty() || !wordStart || !wordEnd || *wordStart >= length || *wordStart < 0) return std::nullopt;
  int start = 0;
  for (int p = *wordStart - 1; p >= 0; --p) {
    if (sentenceEndAt(text, p)) {
      // Steps over the mark and the white space after it: in "Hi. Go on" the word at 4 finds the
      // dot at 2 and starts at 4.
      start = p + 2;
      break;
    }
    if (text[p] == u'\n') {
      start = p + 1;
      break;
    }
  }
  // The nearer of a sentence end and a line break closes the sentence.
  int end = length;
  // The search begins at the word's end, so a mark right behind the word closes its sentence: [0,
  // 2) in "Go. Now" gives [0, 3).
  for (int i = std::clamp(*wordEnd, 0, length); i < length; ++i) {
    if (text[i] == u'\n') {
      end = i;
      break;
    }
    if (sentenceEndAt(text, i)) {
      end = i + 1;
      break;
    }
  }
  start = std::clamp(start, 0, length);
  end = std::clamp(end, 0, length);
  if (start > end) return std::nullopt;
  const TextRange range = trimmed(text, {start, end});
  if (range.end <= range.start) return std::nullopt;
  return range;
}

QString extractCurrentSentence(const QString& text, std::optional<int> wordStart, std::optional<int> wordEnd) {
  const auto range = currentSentenceRange(text, wordStart, wordEnd);
  return range ? text.mid(range->start, range->end - range->start) : QString();
}

}  // namespace tellwick::read_aloud
