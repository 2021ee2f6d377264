#include "features/find_replace/domain/usecases/search_matching.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <QHash>
#include <algorithm>
#include <array>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/text/ecma_pattern.h"

namespace tellwick::find_replace {

namespace {

bool findIsAsciiWordChar(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

// ECMAScript's Canonicalize without Unicode mode: the character's uppercase
// when that is one unit and does not take a non-ASCII character into ASCII.
char16_t findCanonicalize(char16_t u) {
  if (u >= 0xD800 && u <= 0xDFFF) return u;
  const QString upper = QString(QChar(u)).toUpper();
  if (upper.size() != 1) return u;
  const char16_t c = upper.at(0).unicode();
  if (u >= 128 && c < 128) return u;
  return c;
}

// For every unit, the units that fold to the same one (itself included);
// only units with more than one are kept.
class FindCaseClasses {
 public:
  FindCaseClasses() {
    std::vector<char16_t> canon(0x10000);
    QHash<char16_t, std::vector<char16_t>> byCanon;
    for (int u = 0; u < 0x10000; ++u) {
      canon[u] = findCanonicalize(static_cast<char16_t>(u));
      byCanon[canon[u]].push_back(static_cast<char16_t>(u));
    }
    for (int u = 0; u < 0x10000; ++u) {
      const std::vector<char16_t>& members = byCanon[canon[u]];
      if (members.size() > 1) classes_.insert(static_cast<char16_t>(u), members);
    }
  }
  const std::vector<char16_t>* membersOf(char16_t u) const {
    auto it = classes_.constFind(u);
    return it == classes_.constEnd() ? nullptr : &it.value();
  }

 private:
  QHash<char16_t, std::vector<char16_t>> classes_;
};

const FindCaseClasses& findCaseClasses() {
  static const FindCaseClasses classes;
  return classes;
}

QString findHexEscape(char32_t code) { return QStringLiteral("\\x{%1}").arg(static_cast<uint>(code), 0, 16); }

QString findEscapeLiteral(const QString& query, bool caseSensitive) {
  QString out;
  out.reserve(query.size() * 2);
  for (qsizetype i = 0; i < query.size(); ++i) {
    const QChar c = query.at(i);
    if (c.isHighSurrogate() && i + 1 < query.size() && query.at(i + 1).isLowSurrogate()) {
      // Astral characters fold to nothing else without Unicode mode.
      out += findHexEscape(QChar::surrogateToUcs4(c, query.at(i + 1)));
      ++i;
      continue;
    }
    if (!caseSensitive) {
      if (const std::vector<char16_t>* members = findCaseClasses().membersOf(c.unicode())) {
        out += QLatin1Char('[');
        for (char16_t m : *members) out += findHexEscape(m);
        out += QLatin1Char(']');
        continue;
      }
    }
    if (findIsAsciiWordChar(c)) {
      out += c;
    } else {
      out += findHexEscape(c.unicode());
    }
  }
  return out;
}

}  // namespace

std::optional<QRegularExpression> buildSearchPattern(const QString& query, const SearchOptions& options) {
  QString source;
  QRegularExpression::PatternOptions flags = QRegularExpression::NoPatternOption;
  if (options.useRegex) {
    source = query;
    if (!options.caseSensitive) flags |= QRegularExpression::CaseInsensitiveOption;
  } else {
    source = findEscapeLiteral(query, options.caseSensitive);
    if (options.wholeWord) source = QStringLiteral("\\b") + source + QStringLiteral("\\b");
  }
  const std::optional<QString> translated = exporting::translateUserPattern(source);
  if (!translated) return std::nullopt;
  QRegularExpression pattern(*translated, flags);
  if (!pattern.isValid()) return std::nullopt;
  pattern.optimize();
  return pattern;
}

std::optional<std::vector<TextMatch>> findTextMatches(const QRegularExpression& pattern, const QString& text) {
  return exporting::findAllMatchSpans(pattern, text);
}

std::optional<AsciiLiteral> asciiLiteralOf(const QString& query, const SearchOptions& options) {
  if (options.useRegex || query.isEmpty()) return std::nullopt;
  for (const QChar c : query) {
    if (c.unicode() >= 128) return std::nullopt;
  }
  return AsciiLiteral{query, options.caseSensitive, options.wholeWord};
}

namespace {

char16_t asciiLowered(char16_t u) { return u >= 'A' && u <= 'Z' ? static_cast<char16_t>(u + 32) : u; }

// The matches from the left into `out` (emptied first), or only the first when `firstOnly`.
void scanAsciiLiteralInto(const AsciiLiteral& literal, QStringView text, bool firstOnly, std::vector<TextMatch>& out) {
  out.clear();
  const qsizetype n = literal.needle.size();
  const qsizetype size = text.size();
  if (n == 0 || n > size) return;
  const bool folded = !literal.caseSensitive;
  std::u16string needle(static_cast<std::size_t>(n), u'\0');
  for (qsizetype k = 0; k < n; ++k) {
    const char16_t u = literal.needle.at(k).unicode();
    needle[static_cast<std::size_t>(k)] = folded ? asciiLowered(u) : u;
  }
  const char16_t* t = reinterpret_cast<const char16_t*>(text.utf16());
  const auto wordAt = [&](qsizetype i) { return i >= 0 && i < size && findIsAsciiWordChar(QChar(t[i])); };
  const qsizetype last = size - n;
  // Without case sensitivity a letter's two cases differ only in bit 0x20,
  // and no other unit sets to the same value with it.
  const auto foldBit = [folded](char16_t lowered) -> char16_t {
    return folded && lowered >= 'a' && lowered <= 'z' ? 0x20 : 0;
  };
  const char16_t first = needle[0];
  const char16_t firstBit = foldBit(first);
  const char16_t end = needle[static_cast<std::size_t>(n - 1)];
  const char16_t endBit = foldBit(end);
  qsizetype allowed = 0;  // matches do not overlap: the next one starts here or later
  // Whether a match starts at `i` (its first and last units already agree).
  const auto matchesAt = [&](qsizetype i) {
    for (qsizetype k = 1; k + 1 < n; ++k) {
      const char16_t u = folded ? asciiLowered(t[i + k]) : t[i + k];
      if (u != needle[static_cast<std::size_t>(k)]) return false;
    }
    return !literal.wholeWord || (wordAt(i - 1) != wordAt(i) && wordAt(i + n - 1) != wordAt(i + n));
  };
  // Whether the scan ends after a candidate at `i`.
  const auto take = [&](qsizetype i) {
    if (i < allowed || !matchesAt(i)) return false;
    out.push_back({static_cast<int>(i), static_cast<int>(n)});
    allowed = i + n;
    return firstOnly;
  };
  qsizetype i = 0;
#if defined(__SSE2__)
  // Eight starts at a time: the units where the first and the last of the
  // needle would fall are compared together, so only the rare starts where
  // both agree are looked at one by one.
  const __m128i firstWanted = _mm_set1_epi16(static_cast<short>(first));
  const __m128i firstFold = _mm_set1_epi16(static_cast<short>(firstBit));
  const __m128i endWanted = _mm_set1_epi16(static_cast<short>(end));
  const __m128i endFold = _mm_set1_epi16(static_cast<short>(endBit));
  for (; i + 8 <= last + 1; i += 8) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i + n - 1));
    const __m128i both = _mm_and_si128(_mm_cmpeq_epi16(_mm_or_si128(a, firstFold), firstWanted),
                                       _mm_cmpeq_epi16(_mm_or_si128(b, endFold), endWanted));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(both));
    while (mask != 0) {
      const unsigned k = static_cast<unsigned>(__builtin_ctz(mask)) / 2;
      mask &= ~(3u << (k * 2));
      if (take(i + k)) return;
    }
  }
#endif
  for (; i <= last; ++i) {
    if (static_cast<char16_t>(t[i] | firstBit) != first) continue;
    if (static_cast<char16_t>(t[i + n - 1] | endBit) != end) continue;
    if (take(i)) return;
  }
}

std::vector<TextMatch> scanAsciiLiteral(const AsciiLiteral& literal, QStringView text, bool firstOnly) {
  std::vector<TextMatch> out;
  scanAsciiLiteralInto(literal, text, firstOnly, out);
  return out;
}

bool wellFormed(const SearchableDocument& document) {
  return document.validUtf16 ? *document.validUtf16 : QStringView(document.text).isValidUtf16();
}

}  // namespace

std::vector<TextMatch> findAsciiLiteral(const AsciiLiteral& literal, QStringView text) {
  return scanAsciiLiteral(literal, text, false);
}

SearchResult makeSearchResult(const SearchableDocument& document, int start, int length) {
  return SearchResult::over(document.id, document.title, document.text, start, length);
}

namespace {

enum class DocumentOutcome { matched, none, overLimit };

// One document's results (appended to `out` when it has any).
DocumentOutcome matchDocument(const SearchableDocument& document, const QRegularExpression& pattern,
                              const AsciiLiteral* ascii, SearchResultSet& out) {
  // Text that is not well-formed goes to the engine, which decides what it matches.
  // The literal scan fills one list per thread, kept from document to document.
  thread_local std::vector<TextMatch> scratch;
  std::optional<std::vector<TextMatch>> engineMatches;
  const std::vector<TextMatch>* matches = nullptr;
  if (ascii && wellFormed(document)) {
    scanAsciiLiteralInto(*ascii, document.text, false, scratch);
    matches = &scratch;
  } else {
    engineMatches = exporting::findAllMatchSpans(pattern, document.text, document.validUtf16);
    if (!engineMatches) return DocumentOutcome::overLimit;
    matches = &*engineMatches;
  }
  if (matches->empty()) return DocumentOutcome::none;
  DocumentSearchResults& entry = out.emplace_back();
  entry.documentId = document.id;
  // One text shared by the document's results; their contexts are made when read.
  auto source = std::make_shared<const SearchedText>(SearchedText{document.id, document.title, document.text});
  entry.results.reserve(matches->size());
  for (const TextMatch& m : *matches) entry.results.emplace_back(source, m.start, m.length);
  return DocumentOutcome::matched;
}

// Whether the document has a match, as matchDocument would find it.
DocumentOutcome testDocument(const SearchableDocument& document, const QRegularExpression& pattern, bool literal,
                             const AsciiLiteral* ascii) {
  if (ascii && wellFormed(document)) {
    return scanAsciiLiteral(*ascii, document.text, true).empty() ? DocumentOutcome::none : DocumentOutcome::matched;
  }
  if (!literal) {
    const auto matches = findTextMatches(pattern, document.text);
    if (!matches) return DocumentOutcome::overLimit;
    return matches->empty() ? DocumentOutcome::none : DocumentOutcome::matched;
  }
  // The first call of the full scan, with its options.
  const bool valid = document.validUtf16 ? *document.validUtf16 : QStringView(document.text).isValidUtf16();
  const QRegularExpression::MatchOptions options =
      valid ? QRegularExpression::DontCheckSubjectStringMatchOption : QRegularExpression::NoMatchOption;
  const QRegularExpressionMatch m = pattern.match(document.text, 0, QRegularExpression::NormalMatch, options);
  if (!m.isValid()) return DocumentOutcome::overLimit;
  return m.hasMatch() ? DocumentOutcome::matched : DocumentOutcome::none;
}

}  // namespace

DocumentMatching matchDocuments(const std::vector<SearchableDocument>& documents, const QRegularExpression& pattern,
                                const AsciiLiteral* ascii) {
  const auto matchRange = [&](std::size_t from, std::size_t to) {
    DocumentMatching out;
    for (std::size_t i = from; i < to; ++i) {
      if (matchDocument(documents[i], pattern, ascii, out.results) == DocumentOutcome::overLimit) ++out.documentsOverLimit;
    }
    return out;
  };
  // A large project is matched in batches on the processors there are, and
  // the batches' results joined in document order: the same results, in a
  // fraction of the time (a million words in about 6 MB of text).
  qsizetype total = 0;
  for (const SearchableDocument& d : documents) total += d.text.size();
  const int threads = QThreadPool::globalInstance()->maxThreadCount();
  if (threads < 2 || documents.size() < 2 || total < kParallelMatchChars) {
    return matchRange(0, documents.size());
  }
  // Each batch matches into its own slot, and the slots are moved into the
  // answer: a mapped-and-reduced run would copy every batch's results once.
  struct Batch {
    std::size_t from = 0;
    std::size_t to = 0;
    DocumentMatching matched;
  };
  std::vector<Batch> batches;
  const qsizetype share = std::max<qsizetype>(total / (static_cast<qsizetype>(threads) * 4), 1);
  qsizetype inBatch = 0;
  std::size_t batchFrom = 0;
  for (std::size_t i = 0; i < documents.size(); ++i) {
    inBatch += documents[i].text.size();
    if (inBatch >= share) {
      batches.push_back({batchFrom, i + 1, {}});
      batchFrom = i + 1;
      inBatch = 0;
    }
  }
  if (batchFrom < documents.size()) batches.push_back({batchFrom, documents.size(), {}});
  QtConcurrent::blockingMap(batches, [&](Batch& b) { b.matched = matchRange(b.from, b.to); });
  DocumentMatching out;
  std::size_t count = 0;
  for (const Batch& b : batches) count += b.matched.results.size();
  out.results.reserve(count);
  for (Batch& b : batches) {
    out.documentsOverLimit += b.matched.documentsOverLimit;
    for (DocumentSearchResults& r : b.matched.results) out.results.push_back(std::move(r));
  }
  return out;
}

LimitedDocumentMatching matchDocumentsUpTo(const std::vector<SearchableDocument>& documents,
                                           const QRegularExpression& pattern, bool literal, std::size_t matchLimit,
                                           const AsciiLiteral* ascii) {
  LimitedDocumentMatching out;
  std::size_t taken = 0;
  for (const SearchableDocument& document : documents) {
    DocumentOutcome outcome;
    if (taken <= matchLimit) {
      outcome = matchDocument(document, pattern, ascii, out.results);
      if (outcome == DocumentOutcome::matched) taken += out.results.back().results.size();
    } else {
      outcome = testDocument(document, pattern, literal, ascii);
    }
    if (outcome == DocumentOutcome::matched) ++out.documentsWithMatches;
    if (outcome == DocumentOutcome::overLimit) ++out.documentsOverLimit;
  }
  return out;
}

}  // namespace tellwick::find_replace
