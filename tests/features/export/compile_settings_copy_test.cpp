/*
 * Checks how export settings are copied with changes and which texts and lists are derived from
 * them, such as the file extension, the summary of a section rule and the title page fields of a
 * layout. A copy starts from a base record, takes a set of changes and is compared with what the
 * base should have become. The copyWith methods differ on a field given as none: CompileSettings
 * and TitlePageData keep the old value, whereas SectionFormatRule clears an optional field and
 * keeps a required one. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <functional>

#include "features/export/domain/entities/compile_settings.h"
#include "features/export/domain/entities/revision_set.h"
#include "features/export/domain/entities/section_rule_summary.h"

namespace tellwick::exporting {
namespace {

// A record in which every field differs from the defaults.
CompileSettings copyTestAllSet() {
  // A copy that loses a field fails an equality check just when that field is off its default
  // here.
  CompileSettings s;
  s.name = "Draft";
  s.format = ExportFormat::markdown;
  s.includedDocumentIds = DocumentIdSet{"a", "b"};
  s.includeTableOfContents = s.includePageNumbers = s.includeTitlePage = false;
  s.customTitle = "Title";
  s.authorName = "Author";
  s.pageSize = PdfPageSize::a5;
  s.fontFamily = "Georgia";
  s.fontSize = 14;
  s.lineHeight = 2;
  s.margins = {10, 20, 30, 40};
  s.chapterPageBreaks = s.sceneBreaks = false;
  s.sceneBreakMarker = "#";
  s.layoutPresetId = "screenplay";
  s.markdownFlavor = MarkdownFlavor::quarto;
  s.includeFrontMatter = true;
  s.autoContd = false;
  s.includeSceneNumbers = true;
  s.titlePageData = TitlePageData{.title = "T"};
  s.showRevisionMarks = true;
  s.currentRevisionIndex = 4;
  s.compileReplacements = {{"a", "b", true}};
  s.stripAnnotations = false;
  s.sectionRules = {{"chapter", SectionFormatRule{}}};
  s.statusFilter = {"draft"};
  s.labelFilter = {"red"};
  return s;
}

TEST(CompileSettingsCopy, KeepsWhatIsNotGivenAndNeverTouchesStripAnnotations) {
  const CompileSettings base = copyTestAllSet();
  EXPECT_EQ(base.copyWith({}), base);

  // Each named value replaces its own field and nothing else.
  struct Case {
    // changes goes to copyWith, while expected makes the same edit by hand on a copy of base.
    // Comparing whole records also catches a change that spills into another field.
    const char* field;
    CompileSettings::Changes changes;
    std::function<void(CompileSettings&)> expected;
  };
  // An empty value still counts as given: an empty customTitle replaces Title, and an empty map or
  // list clears the base's entries.
  const Case cases[] = {
      {"name", {.name = "X"}, [](auto& s) { s.name = "X"; }},
      {"format", {.format = ExportFormat::rtf}, [](auto& s) { s.format = ExportFormat::rtf; }},
      {"customTitle", {.customTitle = ""}, [](auto& s) { s.customTitle = ""; }},
      {"titlePageData", {.titlePageData = TitlePageData{}}, [](auto& s) { s.titlePageData = TitlePageData{}; }},
      {"margins", {.margins = CompileMargins{}}, [](auto& s) { s.margins = CompileMargins{}; }},
      {"currentRevisionIndex", {.currentRevisionIndex = 9}, [](auto& s) { s.currentRevisionIndex = 9; }},
      {"sectionRules", {.sectionRules = std::map<QString, SectionFormatRule>{}},
       [](auto& s) { s.sectionRules.clear(); }},
      {"labelFilter", {.labelFilter = QStringList{}}, [](auto& s) { s.labelFilter.clear(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    CompileSettings expected = base;
    c.expected(expected);
    EXPECT_EQ(base.copyWith(c.changes), expected);
  }

  // None cannot be set back: an absent title stays absent, a set one stays set.
  CompileSettings unset;
  EXPECT_FALSE(unset.copyWith({.name = "Y"}).customTitle);
  EXPECT_EQ(base.copyWith({.customTitle = std::nullopt}).customTitle, QString("Title"));
  // Tried from false and from the default true, so a copy that forced the flag to either value
  // would fail one of the two lines.
  EXPECT_FALSE(base.copyWith({.format = ExportFormat::pdf}).stripAnnotations);
  EXPECT_TRUE(unset.copyWith({.format = ExportFormat::epub}).stripAnnotations);
}

TEST(CompileSettingsCopy, ResolvedFileExtension) {
  const std::pair<ExportFormat, const char*> cases[] = {
      {ExportFormat::pdf, ".pdf"},       {ExportFormat::epub, ".epub"},         {ExportFormat::docx, ".docx"},
      {ExportFormat::markdown, ".md"},   {ExportFormat::plainText, ".txt"},     {ExportFormat::fountain, ".fountain"},
      {ExportFormat::fdx, ".fdx"},       {ExportFormat::rtf, ".rtf"}};
  for (const auto& [format, extension] : cases) {
    CompileSettings s;
    s.format = format;
    EXPECT_EQ(s.resolvedFileExtension(), extension);
    // Quarto matters only for Markdown.
    s.markdownFlavor = MarkdownFlavor::quarto;
    // Markdown with the Quarto flavour goes from .md to .qmd; for the other seven formats the
    // flavour is set but changes nothing.
    EXPECT_EQ(s.resolvedFileExtension(), format == ExportFormat::markdown ? ".qmd" : extension);
  }
}

TEST(SectionFormatRuleCopy, LeftOutKeepsNoneClearsFamiliesStay) {
  SectionFormatRule base;
  base.titleFontFamily = "Garamond";
  base.bodyFontFamily = "Georgia";
  base.titlePrefix = "Chapter ";
  base.titleFontSize = 18;
  base.bodyFirstParaNoIndent = true;

  // Left out, given as none and given a value are three different requests here. titlePrefix is
  // not named, so it keeps its text.
  const SectionFormatRule kept = base.copyWith({.separatorText = "~"});
  EXPECT_EQ(kept.titlePrefix, QString("Chapter "));
  EXPECT_EQ(kept.titleFontSize, 18.0);
  EXPECT_EQ(kept.separatorText, "~");

  // Naming a field with none empties it, and the two font families, which are not named, stay.
  const SectionFormatRule cleared =
      base.copyWith({.titleFontSize = std::nullopt, .titlePrefix = std::nullopt, .bodyFirstParaNoIndent = std::nullopt});
  EXPECT_FALSE(cleared.titleFontSize);
  EXPECT_FALSE(cleared.titlePrefix);
  EXPECT_FALSE(cleared.bodyFirstParaNoIndent);
  EXPECT_EQ(cleared.titleFontFamily, QString("Garamond"));
  EXPECT_EQ(cleared.bodyFontFamily, QString("Georgia"));

  const SectionFormatRule set = base.copyWith(
      {.pageBreakBefore = true, .titleFontWeight = "normal", .titleCase = TitleCase::smallCaps, .bodyLineHeight = 2});
  EXPECT_TRUE(set.pageBreakBefore);
  EXPECT_EQ(set.titleFontWeight, QString("normal"));
  EXPECT_EQ(set.titleCase, TitleCase::smallCaps);
  EXPECT_EQ(set.bodyLineHeight, 2.0);
  // A required field given as none keeps its value.
  EXPECT_EQ(base.copyWith({.separatorText = std::nullopt}).separatorText, base.separatorText);
}

TEST(SectionRuleSummary, DefaultsAndFormattingParts) {
  using binder::SectionType;
  // A summary joins its parts with plus signs in a fixed order: page break, title, numbering with
  // samples, quoted separator. A part the rule lacks is left out, so scene, with neither break nor
  // title, shows its separator alone.
  const std::pair<SectionType, const char*> defaults[] = {
      {SectionType::chapter, "page break + title + numeric (1, 2, 3)"},
      {SectionType::scene, "\"* * *\""},
      {SectionType::beat, "page break + title"},
      {SectionType::appendix, "page break + title"},
      {SectionType::halfTitle, "page break"},
      {SectionType::asIs, "No formatting"}};
  for (const auto& [type, summary] : defaults) {
    EXPECT_EQ(buildRuleSummary(defaultSectionRule(type)), summary) << summary;
  }

  SectionFormatRule roman = defaultSectionRule(SectionType::part).copyWith(
      {.numberingScheme = NumberingScheme::roman, .separatorText = "~"});
  EXPECT_EQ(buildRuleSummary(roman), "page break + title + roman (i, ii, iii) + \"~\"");

  // asIs yields none of those parts, so the fallback text shows: No formatting, or custom
  // formatting once a change counts.
  const SectionFormatRule plain = defaultSectionRule(SectionType::asIs);
  // These are set yet not counted: a rule with the prefix Ch. and nothing else still reads as No
  // formatting.
  const SectionFormatRule::Changes quiet[] = {
      {.titleFontWeight = "normal"}, {.titlePrefix = "Ch. "}, {.titleSuffix = ":"},
      {.titleSpaceAfter = 12},       {.bodyFirstLineIndent = 18}, {.separatorSpaceBefore = 6}};
  for (const auto& change : quiet) EXPECT_EQ(buildRuleSummary(plain.copyWith(change)), "No formatting");
  const SectionFormatRule::Changes loud[] = {{.titleFontSize = 20},       {.titleAlignment = "center"},
                                             {.titleCase = TitleCase::uppercase}, {.bodyFontSize = 11},
                                             {.bodyLineHeight = 1.2},     {.bodyAlignment = "justify"}};
  for (const auto& change : loud) EXPECT_EQ(buildRuleSummary(plain.copyWith(change)), "custom formatting");
}

TEST(TitlePageDataCopy, FieldsForLayoutTypeAndCopy) {
  using F = TitlePageField;
  EXPECT_EQ(TitlePageData::fieldsForLayoutType(WritingLayoutType::prose),
            (std::vector<F>{F::title, F::creditLine, F::authors, F::copyrightNotice}));
  const auto screenplay = TitlePageData::fieldsForLayoutType(WritingLayoutType::screenplay);
  const auto stage = TitlePageData::fieldsForLayoutType(WritingLayoutType::stagePlay);
  EXPECT_EQ(screenplay.size(), 9u);
  EXPECT_EQ(screenplay.back(), F::wgaRegistration);
  // A stage play takes the screenplay list without its last entry, so 8 fields in the same order.
  EXPECT_EQ(stage, std::vector<F>(screenplay.begin(), screenplay.end() - 1));

  const TitlePageData base{.title = "T", .authors = "A"};
  const TitlePageData copy = base.copyWith({.title = "", .draftDate = "May"});
  // An empty title is a value and replaces T; none, tried below, is not.
  EXPECT_EQ(copy.title, QString(""));
  EXPECT_EQ(copy.authors, QString("A"));
  EXPECT_EQ(copy.draftDate, QString("May"));
  EXPECT_EQ(base.copyWith({.title = std::nullopt}), base);
}

TEST(RevisionSet, UnlockKeepsEverythingButTheLock) {
  const RevisionSet locked = RevisionSet::create(2, DateTime::local(2026, 1, 2, 3, 4)).lock();
  const RevisionSet open = locked.unlock();
  EXPECT_FALSE(open.isLocked);
  EXPECT_TRUE(locked.isLocked);
  // Locking again gives back an equal record, which shows that unlock changed nothing but the
  // flag. unlock returns a new set, so locked itself is still locked.
  EXPECT_EQ(open.lock(), locked);
  EXPECT_EQ(open.unlock(), open);
}

}  // namespace
}  // namespace tellwick::exporting
