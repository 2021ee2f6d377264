#pragma once

// The text rules every import reader shares: decoding a picked file's bytes,
// the import's word count, the titles made from a file name, and text that is
// safe to write into JSON.

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>
#include <string>

#include "features/import/domain/entities/import_entities.h"

namespace tellwick::importing {

// None at the first malformed sequence. A leading U+FEFF is kept.
std::optional<QString> decodeUtf8Strict(QByteArrayView bytes);
// Each malformed sequence (its longest valid-looking start, or one byte)
// becomes one U+FFFD. A leading U+FEFF is kept.
QString decodeUtf8Lenient(QByteArrayView bytes);
QString decodeLatin1(QByteArrayView bytes);
// The text after a UTF-16 byte-order mark (FF FE little-endian, FE FF
// big-endian); none when the bytes do not begin with one. Unpaired surrogates
// and an odd last byte become U+FFFD.
std::optional<QString> decodeUtf16AfterByteOrderMark(QByteArrayView bytes);

// One leading U+FEFF removed, once: a second one stays text.
QString withoutByteOrderMark(QString text);

// A text reader's decoding: UTF-16 after its byte-order mark, otherwise UTF-8
// with U+FFFD for malformed input; a leading byte-order mark removed. Never fails.
QString decodeImportText(QByteArrayView bytes);

// One character per byte, 0x80-0x9F as Windows-1252 gives them.
QString decodeWindows1252(QByteArrayView bytes);

struct DecodedImportText {
  QString text;
  bool fallback = false;  // read as Windows-1252
};
// A plain-text reader's decoding for files of unknown origin: UTF-16 after its
// byte-order mark; UTF-8 after its mark (U+FFFD for damage) or when the bytes
// are valid UTF-8; otherwise Windows-1252, the usual legacy encoding of such
// files. A leading byte-order mark removed.
DecodedImportText decodeImportTextWithFallback(QByteArrayView bytes);
// The info a preview read as Windows-1252 shows.
ImportWarning windows1252Warning();
// Text holds no NUL byte (UTF-16 comes with its byte-order mark): a file that
// does is a picture, a program or a document of another kind, refused here
// before its bytes become a document of control characters. `name` names it
// among several.
std::optional<ImportReadError> importNotTextError(QByteArrayView bytes, const QString& name = QString());

// Every unpaired UTF-16 surrogate replaced by U+FFFD.
QString withoutLoneSurrogates(QString text);
// The UTF-8 a JSON value of the import holds (no unpaired surrogate reaches it).
std::string importJsonString(const QString& text);

// Words between runs of ECMAScript white space; 0 for a text that is only white space.
int importWordCount(QStringView text);

// A reader's title: the name before its last "."; the whole name when it has
// no "." or its only "." is the first character (".md" stays ".md").
QString titleFromFileName(const QString& fileName);
// The import's root folder title: a trailing "." with letters, digits or
// underscores removed ("notes.tar.gz" gives "notes.tar").
QString rootFolderTitleFromFileName(const QString& fileName);

}  // namespace tellwick::importing
