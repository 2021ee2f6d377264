/*
 * Maps section types to stored names and labels, sorts them into front matter, body and back
 * matter, and proposes a type from a title. An enum value doubles as the index of its row in the
 * name table, and a matched row's index is cast back to the type. Front and back matter are ranges
 * of the same values, so a new kind has to be placed with care in the enum and at the same
 * position in the table. Title matching uses its own keyword list and, after that, the part
 * heading test.
 */
#include "features/documents/domain/section_type.h"

#include <QString>
#include <algorithm>
#include <array>
#include <utility>

namespace tellwick::binder {

namespace {

struct SectionTypeInfo {
  std::string_view name;
  std::string_view label;
};

// Row order must equal the order of SectionType: part has value 3 and so reads row 3. Swapping two
// rows would give stored names another meaning without a compile error.
constexpr std::array<SectionTypeInfo, 20> kSectionTypes = {{
    {"chapter", "Chapter"},
    {"scene", "Scene"},
    {"beat", "Beat"},
    {"part", "Part"},
    {"prologue", "Prologue"},
    {"epilogue", "Epilogue"},
    {"interlude", "Interlude"},
    {"asIs", "As-Is"},
    {"halfTitle", "Half Title"},
    {"titlePage", "Title Page"},
    {"copyrightPage", "Copyright"},
    {"dedication", "Dedication"},
    {"epigraph", "Epigraph"},
    {"foreword", "Foreword"},
    {"appendix", "Appendix"},
    {"acknowledgments", "Acknowledgments"},
    {"aboutAuthor", "About the Author"},
    {"alsoBy", "Also By"},
    {"glossary", "Glossary"},
    {"colophon", "Colophon"},
}};

// Keywords must be lower case and without outer spaces, because they are compared with a title
// already brought to that form. The whole title has to match: "Terms" gives glossary, "Terms of
// Trade" gives nothing.
constexpr std::array<std::pair<std::string_view, SectionType>, 32> kKeywords = {{
    {"prologue", SectionType::prologue},
    {"prolog", SectionType::prologue},
    {"epilogue", SectionType::epilogue},
    {"epilog", SectionType::epilogue},
    {"dedication", SectionType::dedication},
    {"dedicated to", SectionType::dedication},
    {"acknowledgments", SectionType::acknowledgments},
    {"acknowledgment", SectionType::acknowledgments},
    {"acknowledgements", SectionType::acknowledgments},
    {"acknowledgement", SectionType::acknowledgments},
    {"about the author", SectionType::aboutAuthor},
    {"about me", SectionType::aboutAuthor},
    {"author bio", SectionType::aboutAuthor},
    {"copyright", SectionType::copyrightPage},
    {"legal notice", SectionType::copyrightPage},
    {"foreword", SectionType::foreword},
    {"forward", SectionType::foreword},
    {"glossary", SectionType::glossary},
    {"terms", SectionType::glossary},
    {"definitions", SectionType::glossary},
    {"also by", SectionType::alsoBy},
    {"other books", SectionType::alsoBy},
    {"other works", SectionType::alsoBy},
    {"more by", SectionType::alsoBy},
    {"appendix", SectionType::appendix},
    {"appendices", SectionType::appendix},
    {"interlude", SectionType::interlude},
    {"colophon", SectionType::colophon},
    {"epigraph", SectionType::epigraph},
    {"half title", SectionType::halfTitle},
    {"half-title", SectionType::halfTitle},
    {"title page", SectionType::titlePage},
}};

// Compared with all that follows the space, so "part twenty" matches and "part twenty one" does
// not.
constexpr std::array<std::string_view, 20> kNumberWords = {
    "one",    "two",     "three",    "four",     "five",    "six",       "seven",
    "eight",  "nine",    "ten",      "eleven",   "twelve",  "thirteen",  "fourteen",
    "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty"};

// White space as titles are trimmed (Unicode spaces, NEL and the byte-order mark).
bool isTrimSpace(char16_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000 || c == 0xFEFF;
}

// What the part pattern's \s accepts: the same set without NEL.
bool isPatternSpace(char16_t c) { return c != 0x85 && isTrimSpace(c); }

// The end index is exclusive; a text of white space alone leaves begin equal to end and gives an
// empty text.
QString trimmed(const QString& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && isTrimSpace(text.at(begin).unicode())) ++begin;
  while (end > begin && isTrimSpace(text.at(end - 1).unicode())) --end;
  return text.mid(begin, end - begin);
}

// The test for empty text is needed because std::all_of accepts an empty range, and a missing
// number would then count as one.
bool allOf(const QString& text, bool (*accepts)(char16_t)) {
  return !text.isEmpty() && std::all_of(text.begin(), text.end(), [&](QChar c) { return accepts(c.unicode()); });
}

bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
// Tests single letters, not whether they form a well-built numeral: "iiii" passes as "iv" does.
bool isRomanLetter(char16_t c) { return std::u16string_view(u"ivxlcdm").find(c) != std::u16string_view::npos; }

// "part", at least one space, then one number and nothing else.
bool isPartHeading(const QString& lower) {
  // Expects lower-case text. In "part 12" the scan moves from 4 to 5 and leaves "12" as the
  // number; "partial" stops at 4 and is refused for lack of a space.
  if (!lower.startsWith(QLatin1String("part"))) return false;
  qsizetype at = 4;
  const qsizetype spaceStart = at;
  while (at < lower.size() && isPatternSpace(lower.at(at).unicode())) ++at;
  if (at == spaceStart) return false;
  const QString number = lower.mid(at);
  if (allOf(number, isAsciiDigit) || allOf(number, isRomanLetter)) return true;
  return std::any_of(kNumberWords.begin(), kNumberWords.end(),
                     [&](std::string_view word) { return number == QLatin1String(word.data(), word.size()); });
}

}  // namespace

// The index is not checked, so the type must be one of the enumerators.
std::string sectionTypeName(SectionType type) { return std::string(kSectionTypes[static_cast<std::size_t>(type)].name); }

std::string sectionTypeLabel(SectionType type) { return std::string(kSectionTypes[static_cast<std::size_t>(type)].label); }

std::optional<SectionType> sectionTypeFromString(const std::optional<std::string_view>& text) {
  if (!text) return std::nullopt;
  for (std::size_t i = 0; i < kSectionTypes.size(); ++i) {
    if (kSectionTypes[i].name == *text) return static_cast<SectionType>(i);
  }
  return std::nullopt;
}

// Relies on the front matter kinds standing together in the enum, halfTitle first and foreword
// last.
bool isFrontMatter(SectionType type) { return type >= SectionType::halfTitle && type <= SectionType::foreword; }

// The same kind of range, from appendix to colophon; a back matter kind added after colophon would
// count as body until this bound moves.
bool isBackMatter(SectionType type) { return type >= SectionType::appendix && type <= SectionType::colophon; }

bool isBodyContent(SectionType type) { return !isFrontMatter(type) && !isBackMatter(type); }

std::optional<SectionType> suggestSectionType(std::string_view title) {
  // Trimming and lower-casing come first, so " PROLOGUE " is looked up as "prologue".
  const QString lower = trimmed(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()))).toLower();
  if (lower.isEmpty()) return std::nullopt;
  const std::string key = lower.toStdString();
  for (const auto& [keyword, type] : kKeywords) {
    if (keyword == key) return type;
  }
  // Tried after the keywords, none of which begins with "part", so the order of the two tests does
  // not change a result.
  if (isPartHeading(lower)) return SectionType::part;
  return std::nullopt;
}

std::string toString(SectionType type) { return "SectionType." + sectionTypeName(type); }

}  // namespace tellwick::binder
