/*
 * Decodes a picked file's bytes into text and derives word counts and titles from text and names.
 * Both general decoders look for a UTF-16 byte-order mark first and then try UTF-8; they differ in
 * what malformed UTF-8 without a mark becomes, replacement characters or Windows-1252.
 * importNotTextError works on the raw bytes, so it has to be asked before decoding. The functions
 * share no state.
 */
#include "features/import/data/parsers/import_text.h"

#include <QStringDecoder>

#include "platform/text/ecma_text.h"

namespace tellwick::importing {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// QString::fromUtf8 drops a leading byte-order mark on its own; the readers
// remove it themselves, once.
QString decodeValidUtf8(QByteArrayView bytes) {
  QStringDecoder decoder(QStringConverter::Utf8,
                         QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
  return decoder.decode(bytes);
}

// The decoding of the WHATWG Encoding standard: a malformed sequence is cut
// at the first byte that cannot continue it, and that byte starts afresh.
// Stops at the first error when `strict`.
std::optional<QString> decodeUtf8(QByteArrayView bytes, bool strict) {
  // One to three bytes give one unit, four bytes give a surrogate pair, and a malformed sequence
  // uses up at least one byte for its one U+FFFD, so the writes below stay within this size.
  QString out(bytes.size(), Qt::Uninitialized);  // never more units than bytes
  char16_t* w = reinterpret_cast<char16_t*>(out.data());
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const qsizetype n = bytes.size();
  qsizetype i = 0;
  while (i < n) {
    const unsigned char lead = b[i];
    if (lead < 0x80) {
      *w++ = lead;
      ++i;
      continue;
    }
    int need = 0;
    char32_t cp = 0;
    // The range allowed for the next continuation byte. Some leads narrow it for the first one,
    // which rejects overlong forms (E0 80, F0 80), surrogates and values past U+10FFFF; the loop
    // then widens it again.
    unsigned char lower = 0x80, upper = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      need = 1;
      cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      need = 2;
      cp = lead & 0x0F;
      if (lead == 0xE0) lower = 0xA0;
      if (lead == 0xED) upper = 0x9F;  // no encoded surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      need = 3;
      cp = lead & 0x07;
      if (lead == 0xF0) lower = 0x90;
      if (lead == 0xF4) upper = 0x8F;  // nothing above U+10FFFF
    }
    qsizetype j = i + 1;
    // No length was set for a stray continuation byte, C0, C1 or anything from F5 up: none of them
    // can begin a sequence.
    bool malformed = need == 0;
    for (int k = 0; k < need && !malformed; ++k, ++j) {
      if (j >= n || b[j] < lower || b[j] > upper) {
        malformed = true;
        break;
      }
      cp = (cp << 6) | (b[j] & 0x3F);
      lower = 0x80;
      upper = 0xBF;
    }
    if (malformed) {
      if (strict) return std::nullopt;
      *w++ = kReplacement;
      // j stands on the byte that broke the sequence, and that byte is read again as a lead. E2 82
      // 41 gives one U+FFFD and then "A"; ED A0 80 gives three U+FFFD.
      i = need == 0 ? i + 1 : j;
      continue;
    }
    if (cp >= 0x10000) {
      *w++ = QChar::highSurrogate(cp);
      *w++ = QChar::lowSurrogate(cp);
    } else {
      *w++ = static_cast<char16_t>(cp);
    }
    i = j;
  }
  out.truncate(w - reinterpret_cast<const char16_t*>(out.constData()));
  return out;
}

}  // namespace

std::optional<QString> decodeUtf8Strict(QByteArrayView bytes) {
  if (!bytes.isValidUtf8()) return std::nullopt;
  return decodeValidUtf8(bytes);
}

QString decodeUtf8Lenient(QByteArrayView bytes) {
  if (bytes.isValidUtf8()) return decodeValidUtf8(bytes);
  // Without strict there is no path that returns none, so the result can be dereferenced.
  return *decodeUtf8(bytes, false);
}

QString decodeLatin1(QByteArrayView bytes) { return QString::fromLatin1(bytes); }

// A file of just the two mark bytes yields an empty text, not none, so callers still take it as
// UTF-16.
std::optional<QString> decodeUtf16AfterByteOrderMark(QByteArrayView bytes) {
  if (bytes.size() < 2) return std::nullopt;
  const auto first = static_cast<unsigned char>(bytes[0]);
  const auto second = static_cast<unsigned char>(bytes[1]);
  bool littleEndian = false;
  if (first == 0xFF && second == 0xFE) {
    littleEndian = true;
  } else if (!(first == 0xFE && second == 0xFF)) {
    return std::nullopt;
  }
  // Division drops an odd last byte: 7 bytes hold the mark, 2 units and one spare, which becomes a
  // U+FFFD below.
  const qsizetype units = (bytes.size() - 2) / 2;
  QString out(units, Qt::Uninitialized);
  char16_t* w = reinterpret_cast<char16_t*>(out.data());
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data()) + 2;
  for (qsizetype k = 0; k < units; ++k) {
    const char16_t lo = b[2 * k], hi = b[2 * k + 1];
    w[k] = littleEndian ? static_cast<char16_t>(lo | (hi << 8)) : static_cast<char16_t>((lo << 8) | hi);
  }
  if ((bytes.size() - 2) % 2 != 0) out += QChar(kReplacement);
  return withoutLoneSurrogates(std::move(out));
}

QString withoutByteOrderMark(QString text) {
  if (!text.isEmpty() && text.front() == QChar(0xFEFF)) text.remove(0, 1);
  return text;
}

QString decodeImportText(QByteArrayView bytes) {
  // The mark's two bytes were already skipped, so withoutByteOrderMark is not applied here: it
  // would remove a second U+FEFF that belongs to the text.
  if (std::optional<QString> wide = decodeUtf16AfterByteOrderMark(bytes)) return std::move(*wide);
  return withoutByteOrderMark(decodeUtf8Lenient(bytes));
}

QString decodeWindows1252(QByteArrayView bytes) {
  // 0x80-0x9F; the five bytes the code page leaves unassigned keep their Latin-1 value.
  static constexpr char16_t high[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  QString out(bytes.size(), Qt::Uninitialized);
  char16_t* w = reinterpret_cast<char16_t*>(out.data());
  for (const char b : bytes) {
    // The unsigned cast comes first because char may be signed, and a negative value would miss
    // the range test and the table index. Bytes outside 0x80-0x9F map to the same code point, 0xE9
    // to U+00E9.
    const auto byte = static_cast<unsigned char>(b);
    *w++ = byte >= 0x80 && byte <= 0x9F ? high[byte - 0x80] : char16_t(byte);
  }
  return out;
}

// The order matters: Windows-1252 accepts any bytes, so it has to come last. Plain ASCII is valid
// UTF-8 and does not set the fallback flag.
DecodedImportText decodeImportTextWithFallback(QByteArrayView bytes) {
  if (std::optional<QString> wide = decodeUtf16AfterByteOrderMark(bytes)) return {std::move(*wide), false};
  // A byte-order mark says UTF-8 even over damaged bytes.
  if (bytes.startsWith("\xEF\xBB\xBF")) return {withoutByteOrderMark(decodeUtf8Lenient(bytes)), false};
  if (std::optional<QString> text = decodeUtf8Strict(bytes)) return {std::move(*text), false};
  return {decodeWindows1252(bytes), true};
}

ImportWarning windows1252Warning() {
  return {ImportWarningLevel::info,
          QStringLiteral("The file is not valid UTF-8 and has no byte-order mark: it was read as Windows-1252.")};
}

std::optional<ImportReadError> importNotTextError(QByteArrayView bytes, const QString& name) {
  // UTF-16 is excepted because its ASCII characters contain a zero byte. Without a mark such a
  // file is refused like other binary data.
  if (!bytes.contains('\0') || decodeUtf16AfterByteOrderMark(bytes)) return std::nullopt;
  const QString subject = name.isEmpty() ? QStringLiteral("The file") : name;
  return ImportReadError{QStringLiteral("%1 is not a text file: it holds binary data, as a picture, a program or a "
                                        "word processor's document does.")
                             .arg(subject)};
}

// Replaces one unit with one unit, so length and offsets stay the same. In D83D D83D DE00 the
// first unit becomes U+FFFD and the other two stay as a pair.
QString withoutLoneSurrogates(QString text) {
  const qsizetype n = text.size();
  const QChar* c = text.constData();
  qsizetype i = 0;
  // Most texts hold none: look before copying.
  for (; i < n; ++i) {
    if (c[i].isHighSurrogate() && i + 1 < n && c[i + 1].isLowSurrogate()) {
      ++i;
    } else if (c[i].isSurrogate()) {
      break;
    }
  }
  if (i == n) return text;
  // The non-const data() copies a shared string, which is why it waits until a lone surrogate is
  // found. The second loop goes on from that position, as what lies before it needs no change.
  QChar* d = text.data();
  for (; i < n; ++i) {
    if (d[i].isHighSurrogate() && i + 1 < n && d[i + 1].isLowSurrogate()) {
      ++i;
    } else if (d[i].isSurrogate()) {
      d[i] = QChar(kReplacement);
    }
  }
  return text;
}

std::string importJsonString(const QString& text) { return withoutLoneSurrogates(text).toStdString(); }

// Counts the steps from white space into other characters, so a dash standing alone is a word and
// "well-known" is one.
int importWordCount(QStringView text) {
  int words = 0;
  bool inWord = false;
  for (const QChar c : text) {
    const bool space = exporting::serializer::isJsWhiteSpace(c);
    if (!space && !inWord) ++words;
    inWord = !space;
  }
  return words;
}

QString titleFromFileName(const QString& fileName) {
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  // Covers both no dot (-1) and a leading dot (0).
  return dot <= 0 ? fileName : fileName.left(dot);
}

QString rootFolderTitleFromFileName(const QString& fileName) {
  qsizetype i = fileName.size();
  const auto isWordChar = [](QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
  };
  while (i > 0 && isWordChar(fileName[i - 1])) --i;
  // The name stays whole when it ends in another character ("notes."), has nothing but word
  // characters, or has something other than a dot before them. "film.v-2" is therefore kept here,
  // while titleFromFileName makes it "film".
  if (i == fileName.size() || i == 0 || fileName[i - 1] != QLatin1Char('.')) return fileName;
  return fileName.left(i - 1);
}

}  // namespace tellwick::importing
