/*
 * Checks the text helpers used for importing: decoding bytes, dropping a byte order mark,
 * repairing surrogates for JSON, counting words and taking titles from a file name. Inputs are
 * given as raw bytes or UTF-16 code units where malformed text has to be written down exactly.
 * Tables of cases drive the longer tests, and no test needs a file on disk.
 */
#include "features/import/data/parsers/import_text.h"

#include <gtest/gtest.h>

namespace tellwick::importing {
namespace {

QString units(std::initializer_list<char16_t> codes) {
  QString s;
  for (char16_t c : codes) s += QChar(c);
  return s;
}

TEST(ImportText, Utf8MalformedSequencesBecomeOneReplacementEach) {
  // The expected texts are those of the WHATWG decoder (what a browser shows).
  struct Case {
    const char* name;
    QByteArray bytes;
    // The number of replacements depends on how far a sequence was valid: E2 82 is a good start
    // cut short and gives one, while in ED A0 80 the second byte is already impossible after ED,
    // so the three bytes give one each.
    QString lenient;
  } cases[] = {
      {"valid text with an emoji", QByteArray("a\xF0\x9F\x98\x80z"), units({'a', 0xD83D, 0xDE00, 'z'})},
      {"cut three-byte sequence", QByteArray("a\xE2\x82z"), units({'a', 0xFFFD, 'z'})},
      {"encoded surrogate", QByteArray("a\xED\xA0\x80z"), units({'a', 0xFFFD, 0xFFFD, 0xFFFD, 'z'})},
      {"overlong slash", QByteArray("a\xC0\xAFz"), units({'a', 0xFFFD, 0xFFFD, 'z'})},
      {"above U+10FFFF", QByteArray("a\xF4\x90\x80\x80z"), units({'a', 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 'z'})},
      {"lone continuation bytes", QByteArray("a\x80\xBFz"), units({'a', 0xFFFD, 0xFFFD, 'z'})},
      {"cut at the very end", QByteArray("a\xF0\x9F\x98"), units({'a', 0xFFFD})},
      {"Latin-1 byte", QByteArray("caf\xE9!"), units({'c', 'a', 'f', 0xFFFD, '!'})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decodeUtf8Lenient(c.bytes), c.lenient);
    // Strict decoding must fail exactly where the lenient text holds U+FFFD. This works because no
    // row has a genuine U+FFFD in its input.
    const bool valid = !c.lenient.contains(QChar(0xFFFD));
    EXPECT_EQ(decodeUtf8Strict(c.bytes).has_value(), valid);
    if (valid) {
      EXPECT_EQ(*decodeUtf8Strict(c.bytes), c.lenient);
    }
  }
  EXPECT_EQ(decodeLatin1(QByteArray("caf\xE9")), QString::fromUtf8("café"));
}

TEST(ImportText, ByteOrderMarkIsRemovedOnceAndUtf16IsReadAfterItsMark) {
  // Qt's own UTF-8 decoding drops the mark silently; the helpers keep it until asked.
  EXPECT_EQ(decodeUtf8Lenient(QByteArray("\xEF\xBB\xBFhi")), units({0xFEFF, 'h', 'i'}));
  EXPECT_EQ(decodeImportText(QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFhi")), units({0xFEFF, 'h', 'i'}));
  EXPECT_EQ(decodeImportText(QByteArray("hi")), QStringLiteral("hi"));

  struct Case {
    const char* name;
    // Rows with zero bytes pass their length, since QByteArray would otherwise stop at the first
    // one.
    QByteArray bytes;
    QString text;
  } cases[] = {
      {"little-endian", QByteArray("\xFF\xFE#\0 \0A\0", 8), QStringLiteral("# A")},
      {"big-endian", QByteArray("\xFE\xFF\0#\0 \0A", 8), QStringLiteral("# A")},
      {"unpaired high surrogate", QByteArray("\xFF\xFE\x3D\xD8x\0", 6), units({0xFFFD, 'x'})},
      {"pair kept", QByteArray("\xFF\xFE\x3D\xD8\x00\xDE", 6), units({0xD83D, 0xDE00})},
      {"odd last byte", QByteArray("\xFF\xFEx\0y", 5), units({'x', 0xFFFD})},
      {"only the mark", QByteArray("\xFF\xFE"), QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decodeImportText(c.bytes), c.text);
  }
  EXPECT_FALSE(decodeUtf16AfterByteOrderMark(QByteArray("# A")).has_value());
}

TEST(ImportText, LoneSurrogatesNeverReachJson) {
  // DC00 has no high half before it and D800 no low half after it; the pair between them must
  // survive.
  const QString text = units({'a', 0xDC00, 0xD83D, 0xDE00, 0xD800});
  EXPECT_EQ(withoutLoneSurrogates(text), units({'a', 0xFFFD, 0xD83D, 0xDE00, 0xFFFD}));
  // QString::toStdString would write "?" for them.
  EXPECT_EQ(importJsonString(units({0xD800, 'x'})), std::string("\xEF\xBF\xBDx"));
}

// Words are runs between white space and nothing else: the lone # counts as a word, and don't-stop
// stays one.
TEST(ImportText, WordCountOverEcmaScriptWhiteSpace) {
  struct Case {
    QString text;
    int words;
  } cases[] = {
      {QString(), 0},
      {QStringLiteral(" \t\n "), 0},
      {QStringLiteral("one"), 1},
      {QStringLiteral("  two  words \n"), 2},
      {units({'a', 0x00A0, 'b', 0x2003, 'c', 0xFEFF, 'd', 0x3000, 'e'}), 5},
      {QStringLiteral("# Heading"), 2},
      {QStringLiteral("don't-stop"), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(importWordCount(c.text), c.words);
  }
}

// The reader title is cut at the last dot unless the name starts with it. The root title is cut
// only before an ending of plain letters, so "draft.", "chapter.v-2" and the name with an accented
// ending stay whole, while ".md" leaves nothing.
TEST(ImportText, TheTwoTitlesFromAFileName) {
  struct Case {
    const char* name;
    const char* readerTitle;
    const char* rootTitle;
  } cases[] = {
      {"novel.md", "novel", "novel"},
      {"novel.final.md", "novel.final", "novel.final"},
      {"notes.tar.gz", "notes.tar", "notes.tar"},
      {".md", ".md", ""},
      {"README", "README", "README"},
      {"draft.", "draft", "draft."},
      {"My Novel.docx", "My Novel", "My Novel"},
      {"chapter.v-2", "chapter", "chapter.v-2"},
      {"caf\xC3\xA9.m\xC3\xA9", "caf\xC3\xA9", "caf\xC3\xA9.m\xC3\xA9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(titleFromFileName(QString::fromUtf8(c.name)), QString::fromUtf8(c.readerTitle));
    EXPECT_EQ(rootFolderTitleFromFileName(QString::fromUtf8(c.name)), QString::fromUtf8(c.rootTitle));
  }
}

}  // namespace
}  // namespace tellwick::importing
