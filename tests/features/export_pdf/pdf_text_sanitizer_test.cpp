/*
 * Runs a table of strings through PdfTextSanitizer::sanitize() twice, once for the basic fonts and
 * once for TrueType fonts. The basic form swaps typographic characters for plain ones and puts "?"
 * for what it can't show, while accented Latin-1 letters stay. Both forms drop invisible and
 * control characters and turn line ends and separators into a line feed.
 */
#include "features/export/domain/usecases/pdf/pdf_text_sanitizer.h"

#include <gtest/gtest.h>

namespace tellwick::export_pdf {
namespace {

TEST(PdfTextSanitizerTest, CasesWithBothKindsOfFonts) {
  struct Case {
    const char* name;
    QString input;
    QString basic;     // with the basic fonts
    QString trueType;  // with TrueType fonts
  };
  const QString dialogue = QStringLiteral("“Wait…” she said — ‘now’");
  // Over two thousand plain characters, so that a special one at the very end must still be found
  // after a long stretch with nothing to change.
  const QString page = QStringLiteral("The tide came in over the flats, and the gulls rose. ").repeated(40);
  const std::vector<Case> cases = {
      {"dialogue punctuation", dialogue, QStringLiteral("\"Wait...\" she said - 'now'"), dialogue},
      {"accented Latin-1 stays", QStringLiteral("café naïve Ø"), QStringLiteral("café naïve Ø"),
       QStringLiteral("café naïve Ø")},
      {"two Japanese characters", QStringLiteral("港町"), QStringLiteral("??"), QStringLiteral("港町")},
      {"outside the BMP", QStringLiteral("a😀b"), QStringLiteral("a??b"), QStringLiteral("a😀b")},
      {"every dash", QStringLiteral("\u2010\u2011\u2012\u2013\u2014\u2015"), QStringLiteral("------"),
       QStringLiteral("\u2010\u2011\u2012\u2013\u2014\u2015")},
      {"no-break space and bullet", QStringLiteral("\u2022\u00A0item"), QStringLiteral("- item"),
       QStringLiteral("\u2022\u00A0item")},
      {"invisible characters", QStringLiteral("zero\u200Bwidth\u200C\u200Djoin soft\u00ADhyphen\uFEFF"),
       QStringLiteral("zerowidthjoin softhyphen"), QStringLiteral("zerowidthjoin softhyphen")},
      {"line and paragraph separators", QStringLiteral("a\u2028b\u2029c"), QStringLiteral("a\nb\nc"),
       QStringLiteral("a\nb\nc")},
      {"empty", QString(), QString(), QString()},
      {"C0 controls but tab and line feed", QStringLiteral("a\u0001b\tc\nd\u001Be\u007F"),
       QStringLiteral("ab\tc\nde"), QStringLiteral("ab\tc\nde")},
      {"CR LF and lone CR", QStringLiteral("a\r\nb\rc\r\u200B\nd"), QStringLiteral("a\nb\nc\nd"),
       QStringLiteral("a\nb\nc\nd")},
      {"C1 controls", QStringLiteral("a\u0080b\u0085c\u009Fd"), QStringLiteral("abcd"), QStringLiteral("abcd")},
      {"plain text with a CR LF and a dash at its end", page + QStringLiteral("\r\nend\u2014"),
       page + QStringLiteral("\nend-"), page + QStringLiteral("\nend\u2014")},
      {"plain text, tab and line feed", page + QStringLiteral("\tend\n"), page + QStringLiteral("\tend\n"),
       page + QStringLiteral("\tend\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PdfTextSanitizer::sanitize(c.input, false), c.basic);
    EXPECT_EQ(PdfTextSanitizer::sanitize(c.input, true), c.trueType);
  }
}

}  // namespace
}  // namespace tellwick::export_pdf
