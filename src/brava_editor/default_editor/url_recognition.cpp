/*
 * Finds web and e-mail addresses in text with regular expressions and cuts off the punctuation
 * around them. detectAddresses() is the core: it collects e-mails first, then URLs that overlap
 * nothing found so far, and returns them in text order. tryToParseUrl() builds on it to turn a
 * text into a single QUrl. The functions at the end work on words and offsets, so that a caller
 * can pick out the word to examine. Ranges are half-open: the end offset is the first one after
 * the address.
 */
#include "brava_editor/default_editor/url_recognition.h"

#include "brava_editor/core/editor_exception.h"
#include "brava_editor/core/text_tools.h"

#include <QRegularExpression>
#include <QSet>

namespace tellwick::editor {

namespace {

// Generic top-level domains in common use and every two-letter country code.
const QSet<QString>& urlKnownTopLevelDomains() {
  // Built once, on the first call. The entries are lower case, so a caller must lower its
  // candidate before the lookup.
  static const QSet<QString> domains = [] {
    QSet<QString> set;
    for (const char* d : {"com", "org", "net", "edu", "gov", "mil", "int", "info", "biz", "name", "pro", "aero",
                          "coop", "museum", "mobi", "asia", "tel", "travel", "jobs", "cat", "app", "dev", "io",
                          "blog", "shop", "online", "site", "store", "tech", "xyz", "art", "page", "news", "wiki",
                          "club", "design", "cloud", "email", "live", "studio", "media", "world", "today", "space",
                          "website", "digital", "network", "agency", "social", "ink", "press", "book", "books"}) {
      set.insert(QString::fromLatin1(d));
    }
    const char* countries =
        "ac ad ae af ag ai al am ao aq ar as at au aw ax az ba bb bd be bf bg bh bi bj bm bn bo bq br bs bt bw by bz "
        "ca cc cd cf cg ch ci ck cl cm cn co cr cu cv cw cx cy cz de dj dk dm do dz ec ee eg eh er es et eu fi fj fk "
        "fm fo fr ga gb gd ge gf gg gh gi gl gm gn gp gq gr gs gt gu gw gy hk hm hn hr ht hu id ie il im in iq ir is "
        "it je jm jo jp ke kg kh ki km kn kp kr kw ky kz la lb lc li lk lr ls lt lu lv ly ma mc md me mg mh mk ml mm "
        "mn mo mp mq mr ms mt mu mv mw mx my mz na nc ne nf ng ni nl no np nr nu nz om pa pe pf pg ph pk pl pm pn pr "
        "ps pt pw py qa re ro rs ru rw sa sb sc sd se sg sh si sk sl sm sn so sr ss st sv sx sy sz tc td tf tg th tj "
        "tk tl tm tn to tr tt tv tw tz ua ug uk us uy uz va vc ve vg vi vn vu wf ws ye yt za zm zw";
    for (const QString& code : QString::fromLatin1(countries).split(QLatin1Char(' '))) set.insert(code);
    return set;
  }();
  return domains;
}

// Closing punctuation is not part of an address; a ")" stays only when the address opened one.
int urlTrimmedEnd(const QString& text, int start, int end) {
  // Each round looks at the new last character, so mixed endings come off one by one. From
  // "example.com/a)." the full stop goes first, then the ")" because the part has no "(", while
  // "example.com/a_(b)" keeps its bracket. The result can equal start when only punctuation was
  // there.
  while (end > start) {
    const QChar last = text.at(end - 1);
    if (QStringLiteral(".,;:!?'\"").contains(last)) {
      --end;
      continue;
    }
    if (last == QLatin1Char(')')) {
      const QStringView part = QStringView(text).mid(start, end - start);
      if (part.count(QLatin1Char(')')) > part.count(QLatin1Char('('))) {
        --end;
        continue;
      }
    }
    break;
  }
  return end;
}

// One domain label: letters and digits, with hyphens allowed inside but not at either end. The
// optional group lets a single character count as a label.
const QString kUrlLabel = QStringLiteral("[\\p{L}\\p{N}](?:[\\p{L}\\p{N}-]*[\\p{L}\\p{N}])?");

const QRegularExpression& urlSchemePattern() {
  static const QRegularExpression re(QStringLiteral("(?<![\\p{L}\\p{N}])(?:https?://|www\\.)[^\\s<>\"]+"),
                                     QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
  return re;
}

// Group 1 is the last label, which the caller checks against the known domains. The lookbehind
// refuses to start after "@", "." or "/", and the lookahead refuses a following "@", so neither
// half of an e-mail address passes as a domain. A port and a path, query or fragment are optional.
const QRegularExpression& urlBareDomainPattern() {
  static const QRegularExpression re(QStringLiteral("(?<![\\p{L}\\p{N}@.\\-/])(?:") + kUrlLabel +
                                         QStringLiteral("\\.)+(\\p{L}{2,63})(?![\\p{L}\\p{N}\\-@])(?::\\d{1,5})?(?:[/?#][^\\s<>\"]*)?"),
                                     QRegularExpression::UseUnicodePropertiesOption);
  return re;
}

// The lookbehind lists the same characters as the part before the "@", so a match cannot begin in
// the middle of that part.
const QRegularExpression& urlEmailPattern() {
  static const QRegularExpression re(QStringLiteral("(?<![\\p{L}\\p{N}._%+\\-])[\\p{L}\\p{N}._%+\\-]+@(?:") + kUrlLabel +
                                         QStringLiteral("\\.)+\\p{L}{2,63}(?![\\p{L}\\p{N}\\-])"),
                                     QRegularExpression::UseUnicodePropertiesOption);
  return re;
}

bool urlStartsWithScheme(const QString& text) {
  return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
         text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// Ranges that only touch do not overlap: 0 to 5 and 5 to 9 may both stay.
bool urlOverlaps(const std::vector<DetectedAddress>& found, int start, int end) {
  for (const auto& d : found) {
    if (start < d.end && d.start < end) return true;
  }
  return false;
}

}  // namespace

std::vector<DetectedAddress> detectAddresses(const QString& text, const AddressDetectorOptions& options) {
  std::vector<DetectedAddress> found;
  if (options.emails) {
    for (auto it = urlEmailPattern().globalMatch(text); it.hasNext();) {
      const auto m = it.next();
      const int start = static_cast<int>(m.capturedStart());
      const int end = urlTrimmedEnd(text, start, static_cast<int>(m.capturedEnd()));
      found.push_back({DetectedAddress::Kind::email, start, end, text.mid(start, end - start)});
    }
  }
  if (options.urls) {
    std::vector<DetectedAddress> urls;
    auto add = [&](int start, int end) {
      end = urlTrimmedEnd(text, start, end);
      if (end <= start || urlOverlaps(found, start, end) || urlOverlaps(urls, start, end)) return;
      QString address = text.mid(start, end - start);
      if (!urlStartsWithScheme(address)) address.prepend(QStringLiteral("http://"));
      urls.push_back({DetectedAddress::Kind::url, start, end, address});
    };
    for (auto it = urlSchemePattern().globalMatch(text); it.hasNext();) {
      const auto m = it.next();
      add(static_cast<int>(m.capturedStart()), static_cast<int>(m.capturedEnd()));
    }
    if (options.loose) {
      for (auto it = urlBareDomainPattern().globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        // Dotted words such as "file.txt" fit the pattern too; the lookup of the last label
        // rejects them.
        if (!urlKnownTopLevelDomains().contains(m.captured(1).toLower())) continue;
        add(static_cast<int>(m.capturedStart()), static_cast<int>(m.capturedEnd()));
      }
    }
    // Only the e-mail addresses that were asked for stay in the result.
    found.insert(found.end(), urls.begin(), urls.end());
  }
  // Needed because the list holds e-mails first, then URLs with a prefix, then bare domains, each
  // group in its own order.
  std::sort(found.begin(), found.end(), [](const DetectedAddress& a, const DetectedAddress& b) { return a.start < b.start; });
  return found;
}

// A quick test before the full detection: true only means that an address is possible, as in
// "1.5", but a word without any of these marks cannot hold one.
bool mayHoldAddress(const QString& word) {
  return word.contains(QLatin1Char('.')) || word.contains(QLatin1Char('@')) || word.contains(QLatin1String("://"));
}

std::optional<QUrl> tryToParseUrl(const QString& text) {
  const auto emails = detectAddresses(text, {.urls = false, .emails = true, .loose = true});
  if (emails.size() == 1) {
    QUrl uri;
    uri.setScheme(QStringLiteral("mailto"));
    uri.setPath(emails.front().text);
    return uri;
  }
  const auto urls = detectAddresses(text, {.urls = true, .emails = false, .loose = true});
  if (urls.size() == 1) {
    // "example.com:8080" would read as a scheme of its own: only "x://" names one.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]*://"));
    const QUrl uri(scheme.match(text).hasMatch() ? text : QStringLiteral("https://") + text, QUrl::TolerantMode);
    if (!uri.isValid()) return std::nullopt;
    return uri;
  }
  if (text.contains(QLatin1String("://"))) {
    const QUrl uri(text, QUrl::TolerantMode);
    if (uri.isValid() && !uri.scheme().isEmpty()) return uri;
  }
  return std::nullopt;
}

// Only the space character separates words, and a run of spaces yields no empty ranges. If the
// word in "ab cd" covers 0 to 2, the search goes on at 3, past the space.
std::vector<WordRange> calculateAllWordBoundaries(const QString& text) {
  std::vector<WordRange> words;
  const int length = static_cast<int>(text.size());
  int offset = 0;
  while (offset < length) {
    if (text.at(offset) == QLatin1Char(' ')) {
      ++offset;
      continue;
    }
    const TextToolsSelection word = expandPositionToWord(text, offset);
    words.push_back({word.baseOffset, word.extentOffset});
    offset = word.extentOffset + 1;
  }
  return words;
}

WordRange addressPartOfWord(const QString& text, WordRange word) {
  // Opening marks go first, because the bracket count in urlTrimmedEnd() begins at start: in
  // "(example.com)" the "(" is then out of the range and the ")" is dropped as unmatched.
  int start = word.start;
  while (start < word.end && QStringLiteral("(\"'<[").contains(text.at(start))) ++start;
  // Removing a ">" or "]" can expose more punctuation, so each removal trims again:
  // "<example.com>." loses the full stop, then the ">". A word made up only of such marks ends as
  // an empty range.
  int end = urlTrimmedEnd(text, start, word.end);
  while (end > start && QStringLiteral(">]").contains(text.at(end - 1))) end = urlTrimmedEnd(text, start, end - 1);
  return {start, end};
}

// Gives the offset just after the last space before endOffset: for "ab cd" and 5 the space is at
// 2, so the result is 3. Without a space lastIndexOf() returns -1 and the result is 0. An offset
// outside the text throws.
int wordStartBefore(const QString& text, int endOffset) {
  const int length = static_cast<int>(text.size());
  if (endOffset < 0 || endOffset > length) {
    throw EditorException(QStringLiteral("Index '%1' is out of string range. Length: %2").arg(endOffset).arg(length));
  }
  // Whole characters only: an offset inside a character counts from its start.
  int end = endOffset;
  if (end > 0 && end < length && getCharacterEndBounds(text, getCharacterStartBounds(text, end)) > end) {
    end = getCharacterStartBounds(text, end);
  }
  const int space = static_cast<int>(text.lastIndexOf(QLatin1Char(' '), end - 1));
  // End 0 needs its own answer, because lastIndexOf() reads a start of -1 as the last character
  // and would search the whole text.
  return end == 0 ? 0 : space + 1;
}

}  // namespace tellwick::editor
