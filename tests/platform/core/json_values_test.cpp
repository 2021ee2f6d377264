/*
 * Pins down how JSON values become text and numbers. Three text forms are compared side by side
 * for the same value; then values and plain texts are read as integers or decimals, with an empty
 * optional wherever the input does not fit. The integer readers for text come in a strict and a
 * lenient kind, and decimals must read the same under any process locale. The last test holds the
 * parser to its depth limit.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <limits>

#include "platform/json/json.h"
#include "platform/json/json_values.h"

namespace tellwick {
namespace {

// For known good text only: value() is taken without looking at ok() first.
Json parsed(const char* text) { return parseJson(std::string_view(text)).value(); }

TEST(JsonValues, NumbersAndValuesReadAsTheirTextForms) {
  struct Case {
    const char* name;
    Json value;
    // Empty for a value that is not a number, true included.
    const char* number;  // jsonNumberText
    // Containers are written without quotes around texts. A null on its own gives an empty text
    // but is spelled out inside a list.
    const char* form;    // jsonTextForm
    // A text stays bare, but a list or object is written as compact JSON.
    const char* field;   // jsonFieldText
  };
  // A double gets the digits needed to read the same double back, so 0.1 + 0.2 shows its last
  // digit, and 15.0 keeps its point to stay apart from the integer 15.
  const Case cases[] = {
      {"integer", parsed("3"), "3", "3", "3"},
      {"whole decimal keeps its point", parsed("15.0"), "15.0", "15.0", "15.0"},
      {"fraction", parsed("12.5"), "12.5", "12.5", "12.5"},
      {"sum held as the double it is", Json(0.1 + 0.2), "0.30000000000000004", "0.30000000000000004",
       "0.30000000000000004"},
      {"large exponent", parsed("1e21"), "1e+21", "1e+21", "1e+21"},
      {"negative", parsed("-7"), "-7", "-7", "-7"},
      {"largest unsigned", parsed("18446744073709551615"), "18446744073709551615", "18446744073709551615",
       "18446744073709551615"},
      {"null", Json(nullptr), "", "", ""},
      {"text", Json("x"), "", "x", "x"},
      {"boolean", Json(true), "", "true", "true"},
      {"list", parsed(R"(["a", 1, null, [2.0]])"), "", "[a, 1, null, [2.0]]", R"(["a",1,null,[2.0]])"},
      {"object in stored order", parsed(R"({"b": 1, "a": "x"})"), "", "{b: 1, a: x}", R"({"b":1,"a":"x"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(jsonNumberText(c.value), QString::fromUtf8(c.number));
    EXPECT_EQ(jsonTextForm(c.value), QString::fromUtf8(c.form));
    EXPECT_EQ(jsonFieldText(c.value), QString::fromUtf8(c.field));
  }
  // The cast picks the pointer overload, since a bare nullptr can also become a Json null.
  EXPECT_EQ(jsonTextForm(static_cast<const Json*>(nullptr)), QString());
}

TEST(JsonValues, IntegersOfValuesNeverConvertOutOfRange) {
  struct Case {
    const char* name;
    std::optional<Json> value;
    std::optional<std::int64_t> expected;
  };
  // The range has to be checked before converting, because a double that does not fit is undefined
  // behaviour in C++. 2^63 is the tight case: it is one past the largest std::int64_t, yet exactly
  // what that limit rounds to as a double, so a check with <= would let it through.
  const Case cases[] = {
      {"absent", std::nullopt, std::nullopt},
      {"integer", parsed("42"), 42},
      {"fraction toward zero", parsed("2.9"), 2},
      {"negative fraction toward zero", parsed("-2.9"), -2},
      {"past the range", parsed("1e300"), std::nullopt},
      {"2^63", parsed("9223372036854775808.0"), std::nullopt},
      {"unsigned past the range", parsed("9223372036854775808"), std::nullopt},
      {"infinity", Json(std::numeric_limits<double>::infinity()), std::nullopt},
      {"NaN", Json(std::numeric_limits<double>::quiet_NaN()), std::nullopt},
      {"integer text", Json("17"), 17},
      {"hexadecimal text", Json("0x1F"), 31},
      {"word", Json("seven"), std::nullopt},
      {"boolean", Json(true), std::nullopt},
      {"list", parsed("[1]"), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An absent value is passed as a null pointer and reads as none.
    EXPECT_EQ(jsonAsInt(c.value ? &*c.value : nullptr), c.expected);
  }
}

TEST(JsonValues, TextsReadAsIntegersAndDecimalsOnlyInTheirStrictForms) {
  struct IntCase {
    const char* text;
    // Takes an optional sign and digits, and nothing before or after them.
    std::optional<std::int64_t> strict;
    // Also takes blanks at either end and hexadecimal; the 64-bit limits still apply.
    std::optional<std::int64_t> lenient;
  };
  const IntCase ints[] = {
      {"12", 12, 12},
      {"-12", -12, -12},
      {"+5", 5, 5},
      {" 12", std::nullopt, 12},
      {"12 ", std::nullopt, 12},
      {"0x10", std::nullopt, 16},
      {"", std::nullopt, std::nullopt},
      {"-", std::nullopt, std::nullopt},
      {"1.5", std::nullopt, std::nullopt},
      {"9223372036854775807", 9223372036854775807LL, 9223372036854775807LL},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::min()},
      {"9223372036854775808", std::nullopt, std::nullopt},
  };
  for (const IntCase& c : ints) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(readIntText(QString::fromUtf8(c.text)), c.strict);
    EXPECT_EQ(readLenientIntText(QString::fromUtf8(c.text)), c.lenient);
  }

  // A process locale with a decimal comma changes nothing.
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  // The old name was copied into a string first because a later setlocale call may overwrite the
  // buffer it came from. On a system without this locale the call changes nothing and the rows run
  // in the old one.
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  struct DecimalCase {
    const char* text;
    std::optional<double> expected;
  };
  // inf, nan, 0x10 and a leading blank are forms strtod would take, yet they are refused here. So
  // is 1e400, which is too large for a double.
  const DecimalCase decimals[] = {
      {"1.5", 1.5}, {"-2e3", -2000.0}, {".5", 0.5}, {"3", 3.0},          {"1,5", std::nullopt},
      {"inf", std::nullopt}, {"nan", std::nullopt}, {" 1", std::nullopt}, {"1e", std::nullopt},
      {"1e400", std::nullopt}, {"0x10", std::nullopt}, {"", std::nullopt}, {".", std::nullopt},
  };
  for (const DecimalCase& c : decimals) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(readDecimalText(QString::fromUtf8(c.text)), c.expected);
  }
  // The locale belongs to the whole process and must be put back. The EXPECT checks above do not
  // return on failure, so this line is still reached.
  std::setlocale(LC_NUMERIC, before.c_str());
}

TEST(JsonValues, TheParserRefusesNestingPastItsLimit) {
  const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // The limit itself is still accepted. The temporary string lives until the end of the statement,
  // long enough for the view into it.
  EXPECT_TRUE(parseJson(std::string_view(nested(kMaxJsonDepth))).ok());
  EXPECT_FALSE(parseJson(std::string_view(nested(300))).ok());
  // Brackets inside texts are no nesting.
  const std::string inText = "[\"" + std::string(400, '[') + "\\\"\"]";
  // The 400 brackets and an escaped quote sit in one text, so counting depth has to follow quotes
  // and escapes.
  EXPECT_TRUE(parseJson(std::string_view(inText)).ok());
}

}  // namespace
}  // namespace tellwick
