/*
 * Checks how compile settings are read from JSON and written back, and how title, author and
 * layout are resolved from them. Hand-written JSON goes through settingsFrom into fromJson, which
 * fills missing keys with defaults and, for a value it cannot use, either puts in a fallback or
 * refuses the whole object. A filled record is also sent through write, read and write again.
 * Smaller checks cover section rules, replacements, document ids and revision sets; no state
 * passes from one test to the next.
 */
#include <gtest/gtest.h>

#include "features/export/domain/entities/compile_settings.h"
#include "features/export/domain/entities/revision_set.h"
#include "features/export/domain/entities/writing_layout_preset.h"
#include "platform/json/json.h"

namespace tellwick::exporting {
namespace {

// The text must be valid JSON, as the parse result is unwrapped without a check; a refusal by
// fromJson is what callers get to see.
Result<CompileSettings, CompileSettingsError> settingsFrom(const char* json) {
  return CompileSettings::fromJson(parseJson(std::string_view(json)).value());
}

TEST(CompileSettings, EmptyObjectReadsAsDefaults) {
  auto read = settingsFrom("{}");
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, CompileSettings{});
  EXPECT_EQ(read->name, "Default");
  EXPECT_FALSE(read->titlePageData);
  EXPECT_EQ(read->margins, (CompileMargins{72, 72, 72, 72}));
  // Optional collections stay out; the two optional titles are written as null.
  const Json written = read->toJson();
  for (const char* key : {"titlePageData", "compileReplacements", "sectionRules", "statusFilter", "labelFilter"}) {
    EXPECT_FALSE(written.contains(key)) << key;
  }
  EXPECT_TRUE(written.at("customTitle").is_null());
  EXPECT_TRUE(written.at("authorName").is_null());
  // Counts the keys so that a new one cannot slip in unnoticed: 26 at the top, margins being one
  // of them, plus the 4 inside margins.
  EXPECT_EQ(written.size() + written.at("margins").size(), 30u);
}

TEST(CompileSettings, EveryFieldSurvivesWriteReadWrite) {
  CompileSettings s;
  s.name = "Submission";
  s.format = ExportFormat::fdx;
  // Ids compare as a set, so a lost order would pass the record comparison below; comparing the
  // two dumps is what can catch it.
  s.includedDocumentIds = DocumentIdSet{"doc-b", "doc-a"};
  s.includeTableOfContents = s.includePageNumbers = s.includeTitlePage = false;
  s.customTitle = "Night Train";
  s.authorName = "A. Writer";
  s.pageSize = PdfPageSize::legal;
  s.fontFamily = "Courier Prime";
  s.fontSize = 11.5;
  s.lineHeight = 2;
  s.margins = {36, 48, 90, 60.5};
  s.chapterPageBreaks = s.sceneBreaks = false;
  s.sceneBreakMarker = "#";
  s.layoutPresetId = "screenplay";
  s.markdownFlavor = MarkdownFlavor::quarto;
  s.includeFrontMatter = true;
  s.autoContd = false;
  s.includeSceneNumbers = true;
  s.printNotes = true;
  TitlePageData page;
  // Relies on wgaRegistration being the last enumerator with no gaps before it. Each field gets
  // its own text, so two swapped keys would show.
  for (int f = 0; f <= static_cast<int>(TitlePageField::wgaRegistration); ++f) {
    page.field(static_cast<TitlePageField>(f)) = QString("field %1").arg(f);
  }
  s.titlePageData = page;
  s.showRevisionMarks = true;
  s.currentRevisionIndex = 12;
  s.compileReplacements = {{"colour", "color", false}, {"(\\d+)", "#$1", true}};
  s.stripAnnotations = false;
  s.italicsAsUnderline = false;
  SectionFormatRule rule = defaultSectionRule(binder::SectionType::chapter);
  rule.titleCase = TitleCase::smallCaps;
  rule.titleFontSize = 18;
  // An optional that is set to false, which must not come back as none.
  rule.bodyFirstParaNoIndent = false;
  s.sectionRules["chapter"] = rule;
  s.statusFilter = {"draft", "final"};
  s.labelFilter = {"blue"};

  const std::string first = dumpJson(s.toJson());
  auto read = CompileSettings::fromJson(parseJson(std::string_view(first)).value());
  ASSERT_TRUE(read) << read.error().key.toStdString();
  EXPECT_EQ(*read, s);
  EXPECT_EQ(dumpJson(read->toJson()), first);
  // 31 top-level keys now, the 26 of the empty case plus the five optional ones, and the 4
  // margins.
  EXPECT_EQ(read->toJson().size() + read->toJson().at("margins").size(), 35u);
}

TEST(CompileSettings, ReaderCases) {
  struct Case {
    const char* name;
    const char* json;
    bool readable;
    std::function<void(const CompileSettings&)> check = nullptr;
  };
  // Unusable values fall in two groups. An unknown format or flavour falls back to pdf or
  // standard: format 6 is fdx, while 8, one past the last, gives pdf. A bad page size, or a wrong
  // kind of value in a bool or in the document ids, refuses the whole object. null counts as
  // missing, and margins with just left given keep 72 on the other three sides.
  const Case cases[] = {
      {"format as text", R"({"format":"fdx"})", true, [](auto& s) { EXPECT_EQ(s.format, ExportFormat::fdx); }},
      {"format as index", R"({"format":6})", true, [](auto& s) { EXPECT_EQ(s.format, ExportFormat::fdx); }},
      {"format in capitals", R"({"format":"FDX"})", true, [](auto& s) { EXPECT_EQ(s.format, ExportFormat::pdf); }},
      {"format index 8", R"({"format":8})", true, [](auto& s) { EXPECT_EQ(s.format, ExportFormat::pdf); }},
      {"format as a bool", R"({"format":true})", true, [](auto& s) { EXPECT_EQ(s.format, ExportFormat::pdf); }},
      {"pageSize 4", R"({"pageSize":4})", false},
      {"pageSize as text", R"({"pageSize":"a4"})", false},
      {"markdownFlavor 5", R"({"markdownFlavor":5})", true,
       [](auto& s) { EXPECT_EQ(s.markdownFlavor, MarkdownFlavor::standard); }},
      {"margins with only left", R"({"margins":{"left":36}})", true,
       [](auto& s) { EXPECT_EQ(s.margins, (CompileMargins{72, 72, 36, 72})); }},
      {"section rules with a non-object entry", R"({"sectionRules":{"chapter":{"includeTitle":false},"scene":3}})",
       true,
       [](auto& s) {
         // The entry that is the number 3 is dropped without failing the read.
         ASSERT_EQ(s.sectionRules.size(), 1u);
         EXPECT_FALSE(s.sectionRules.at("chapter").includeTitle);
       }},
      {"section rules not an object", R"({"sectionRules":[1]})", true,
       [](auto& s) { EXPECT_TRUE(s.sectionRules.empty()); }},
      {"a title page of blanks", R"({"titlePageData":{"title":" "},"customTitle":"Real"})", true,
       [](auto& s) {
         ASSERT_TRUE(s.titlePageData);
         // A blank counts as content for isEmpty but not for resolvedTitle, which passes over it
         // to customTitle.
         EXPECT_FALSE(s.titlePageData->isEmpty());
         EXPECT_EQ(s.resolvedTitle(), QString("Real"));
       }},
      {"null keeps the default", R"({"name":null,"autoContd":null})", true,
       [](auto& s) { EXPECT_EQ(s, CompileSettings{}); }},
      {"a text where a bool belongs", R"({"sceneBreaks":"yes"})", false},
      {"a title page that is a list", R"({"titlePageData":[]})", false},
      {"document ids not a list", R"({"includedDocumentIds":"a"})", false},
      {"a real revision index", R"({"currentRevisionIndex":2.0})", false},
      {"a replacement that is not an object", R"({"compileReplacements":[1]})", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = settingsFrom(c.json);
    // Ends the test at the first mismatch, so check never gets a result that holds no record.
    ASSERT_EQ(read.ok(), c.readable);
    if (c.check) c.check(*read);
  }
}

TEST(CompileSettings, PartsAndResolvers) {
  auto rule = SectionFormatRule::fromJson(Json::object());
  ASSERT_TRUE(rule);
  EXPECT_EQ(*rule, SectionFormatRule{});
  EXPECT_FALSE(rule->titleCase);
  auto unknownCase = SectionFormatRule::fromJson(Json{{"titleCase", "shouty"}, {"numberingScheme", "hex"}});
  ASSERT_TRUE(unknownCase);
  // An unknown word reads as a set value of none, whereas a missing titleCase stays unset, as
  // checked above.
  EXPECT_EQ(unknownCase->titleCase, TitleCase::none);
  EXPECT_EQ(unknownCase->numberingScheme, NumberingScheme::none);
  EXPECT_EQ(dumpJson(SectionFormatRule{}.toJson()),
            R"({"pageBreakBefore":false,"includeTitle":true,"numberingScheme":"none","separatorText":""})");

  EXPECT_EQ(defaultSectionRules().size(), 20u);
  EXPECT_EQ(defaultSectionRule(binder::SectionType::scene).separatorText, "* * *");
  EXPECT_EQ(defaultSectionRule(binder::SectionType::chapter).numberingScheme, NumberingScheme::numeric);
  EXPECT_FALSE(defaultSectionRule(binder::SectionType::colophon).includeTitle);

  EXPECT_EQ(dumpJson(UserReplacement{"a", "b", false}.toJson()), R"({"find":"a","replace":"b"})");

  CompileSettings s;
  s.authorName = "Pen Name";
  s.titlePageData = TitlePageData{.authors = QString("Real Name")};
  EXPECT_EQ(s.resolvedAuthor(), QString("Real Name"));
  // The title page's author comes first, but blanks count as no name and authorName takes over.
  s.titlePageData->authors = "  ";
  EXPECT_EQ(s.resolvedAuthor(), QString("Pen Name"));
  s.layoutPresetId = "no_such_layout";
  EXPECT_EQ(s.resolvedPreset().id, "prose_manuscript_us");
  s.layoutPresetId = "stage_play";
  EXPECT_EQ(s.resolvedPreset().id, "stage_play");

  // Ids compare as a set and keep the order they were built in.
  EXPECT_EQ((DocumentIdSet{"a", "b", "a"}), (DocumentIdSet{"b", "a"}));
  // A repeated id keeps its first place: b, a, b becomes b, a.
  EXPECT_EQ((DocumentIdSet{"b", "a", "b"}.inOrder()), (QStringList{"b", "a"}));
}

TEST(RevisionSet, ColourNames) {
  struct Case {
    int index;
    const char* name;
    const char* hex;
  };
  // Colours repeat every ten and the tens give the prefix. 25 is colour 5 in the third round, so
  // Triple Goldenrod; from the fourth round on the prefix is a number, so 47 is colour 7 of round
  // five, 5x Salmon. The hex value ignores the round: 1 and 11 share one.
  const Case cases[] = {{0, "White", "#FFFFFF"},         {1, "Blue", "#AECBFA"},
                        {11, "Double Blue", "#AECBFA"},  {25, "Triple Goldenrod", "#DAA520"},
                        {30, "4x White", "#FFFFFF"},      {47, "5x Salmon", "#FA8072"}};
  const DateTime date = DateTime::local(2026, 3, 1, 9, 30);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    const RevisionSet set = RevisionSet::create(c.index, date);
    EXPECT_EQ(set.colorName, c.name);
    EXPECT_EQ(set.colorHex, c.hex);
    EXPECT_FALSE(set.isLocked);
  }
  const RevisionSet locked = RevisionSet::create(3, date).lock();
  EXPECT_TRUE(locked.isLocked);
  const Json json = locked.toJson();
  EXPECT_EQ(json.at("index"), 3);
  EXPECT_EQ(json.at("colorName"), "Yellow");
  EXPECT_EQ(json.at("date"), date.toIso8601());
  EXPECT_EQ(json.at("isLocked"), true);
}

}  // namespace
}  // namespace tellwick::exporting
