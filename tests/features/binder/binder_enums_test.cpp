/*
 * Pins the text forms of the binder's enums: the stored names written out and read back, what
 * unmatched text turns into, and the labels, icons and suggestions derived from the same values.
 * Most tests walk a table of rows, with a SCOPED_TRACE naming the row that failed, and no state
 * passes between tests. Several tables cast an index to the enum, so they fix the numeric order of
 * the enumerators as well as their names.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "features/documents/domain/document_status.h"
#include "features/documents/domain/document_type.h"
#include "features/documents/domain/folder_type.h"
#include "features/documents/domain/format_inclusion.h"
#include "features/documents/domain/section_type.h"
#include "features/ttrpg/domain/compendium_document_type.h"

namespace tellwick::binder {
namespace {

// Each list stands in declaration order, because the index is cast to the enum: "scene" at index 1
// must be the enumerator with value 1. Moving an enumerator therefore fails here even when its
// name is unchanged. The loops run only as far as the lists, so a new enumerator needs its name
// added here to be checked.
TEST(BinderEnumsTest, EveryValueIsStoredByItsNameAndReadBack) {
  const std::vector<std::string> documentTypes = {"chapter",  "scene",  "beat",     "note",        "character",
                                                  "location", "folder", "research", "organization"};
  for (std::size_t i = 0; i < documentTypes.size(); ++i) {
    SCOPED_TRACE(documentTypes[i]);
    EXPECT_EQ(documentTypeName(static_cast<DocumentType>(i)), documentTypes[i]);
    EXPECT_EQ(documentTypeFromString(documentTypes[i]), static_cast<DocumentType>(i));
  }

  const std::vector<std::string> folderTypes = {"manuscript", "characters", "locations", "notes",        "research",
                                                "lore",       "items",      "sessions",  "organizations"};
  for (std::size_t i = 0; i < folderTypes.size(); ++i) {
    SCOPED_TRACE(folderTypes[i]);
    EXPECT_EQ(folderTypeName(static_cast<FolderType>(i)), folderTypes[i]);
    // The parser answers an optional, so this comparison also fails when the name isn't recognised
    // at all.
    EXPECT_EQ(folderTypeFromStorageString(folderTypes[i]), static_cast<FolderType>(i));
  }

  const std::vector<std::string> sectionTypes = {
      "chapter",   "scene",     "beat",          "part",       "prologue", "epilogue",        "interlude",
      "asIs",      "halfTitle", "titlePage",     "copyrightPage", "dedication", "epigraph",   "foreword",
      "appendix",  "acknowledgments", "aboutAuthor", "alsoBy",  "glossary", "colophon"};
  for (std::size_t i = 0; i < sectionTypes.size(); ++i) {
    SCOPED_TRACE(sectionTypes[i]);
    const auto type = static_cast<SectionType>(i);
    EXPECT_EQ(sectionTypeName(type), sectionTypes[i]);
    EXPECT_EQ(sectionTypeFromString(std::string_view(sectionTypes[i])), type);
    // Exactly one group each: eight body kinds, then six front, then six back.
    EXPECT_EQ(isFrontMatter(type), i >= 8 && i < 14);
    // The bounds follow the list above: index 7 is asIs, the last body kind, 8 is halfTitle, 13 is
    // foreword and 14 is appendix. A section type added in the middle shifts these limits.
    EXPECT_EQ(isBackMatter(type), i >= 14);
    EXPECT_EQ(isBodyContent(type), i < 8);
  }

  // A round trip alone would accept any spelling that reads back, so it doesn't fix the stored
  // text itself.
  for (auto status : {DocumentStatus::draft, DocumentStatus::revised, DocumentStatus::finalVersion}) {
    EXPECT_EQ(documentStatusFromString(documentStatusStoredName(status)), status);
  }
  // The stored text is shorter than the enumerator's name, so the one can't be derived from the
  // other.
  EXPECT_EQ(documentStatusStoredName(DocumentStatus::finalVersion), "final");
  for (auto inclusion : {FormatInclusion::all, FormatInclusion::printOnly, FormatInclusion::ebookOnly,
                         FormatInclusion::none}) {
    EXPECT_EQ(formatInclusionFromString(formatInclusionName(inclusion)), inclusion);
  }
}

// Matching is case-sensitive, and the vocabularies differ on a miss. Document types fall back to
// chapter, statuses to draft and format inclusions to all, while folder and section types answer
// nullopt and leave the choice to the caller. "Scene" thus reads as chapter, not as scene.
TEST(BinderEnumsTest, UnknownTextsTakeEachVocabularysFallback) {
  EXPECT_EQ(documentTypeFromString("Scene"), DocumentType::chapter);
  EXPECT_EQ(documentTypeFromString(""), DocumentType::chapter);
  EXPECT_EQ(documentStatusFromString("Final"), DocumentStatus::draft);
  EXPECT_EQ(documentStatusFromString("status-custom-1"), DocumentStatus::draft);
  EXPECT_EQ(documentStatusFromString("final"), DocumentStatus::finalVersion);
  EXPECT_EQ(folderTypeFromStorageString(std::string("Manuscript")), std::nullopt);
  EXPECT_EQ(folderTypeFromStorageString(std::nullopt), std::nullopt);
  // A label is not a stored name: "About the Author" is what aboutAuthor is shown as, and only
  // "aboutAuthor" reads back.
  EXPECT_EQ(sectionTypeFromString(std::string_view("About the Author")), std::nullopt);
  EXPECT_EQ(sectionTypeFromString(std::string_view("about_author")), std::nullopt);
  EXPECT_EQ(sectionTypeFromString(std::nullopt), std::nullopt);
  // A miss must not hide anything: "NONE" in the wrong case reads as all, the opposite of none.
  EXPECT_EQ(formatInclusionFromString(std::string_view("NONE")), FormatInclusion::all);
  EXPECT_EQ(formatInclusionFromString(std::nullopt), FormatInclusion::all);
}

TEST(BinderEnumsTest, LabelsAndDefaultIconsDifferFromStoredNames) {
  EXPECT_EQ(sectionTypeLabel(SectionType::aboutAuthor), "About the Author");
  EXPECT_EQ(sectionTypeLabel(SectionType::copyrightPage), "Copyright");
  EXPECT_EQ(sectionTypeLabel(SectionType::asIs), "As-Is");
  EXPECT_EQ(folderTypeDefaultIcon(FolderType::manuscript), "auto_stories");
  EXPECT_EQ(folderTypeDefaultIcon(FolderType::notes), "sticky_note_2");
  EXPECT_EQ(folderTypeDefaultIcon(FolderType::organizations), "account_balance");
}

// The vectors are compared element by element, so the order of the offered types counts too: a
// screenplay lists scene before chapter, while the other project types here start with chapter.
TEST(BinderEnumsTest, ManuscriptTypesFollowTheProjectType) {
  using projects::ProjectType;
  struct Case {
    ProjectType project;
    std::vector<DocumentType> expected;
  };
  const Case cases[] = {
      {ProjectType::screenplay, {DocumentType::scene, DocumentType::chapter, DocumentType::note}},
      {ProjectType::novel, {DocumentType::chapter, DocumentType::beat, DocumentType::note}},
      {ProjectType::ttrpgModule, {DocumentType::chapter, DocumentType::beat, DocumentType::note}},
      {ProjectType::shortStory, {DocumentType::chapter, DocumentType::note}},
      {ProjectType::general, {DocumentType::chapter, DocumentType::note}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(projects::projectTypeStoredName(c.project));
    EXPECT_EQ(manuscriptTypesFor(c.project), c.expected);
  }
}

TEST(BinderEnumsTest, SuggestsASectionTypeOnlyForAWholeTitleMatch) {
  struct Case {
    const char* title;
    std::optional<SectionType> expected;
  };
  // Outer blanks and case are ignored, and "Forward" is taken for foreword. A part needs the word,
  // some whitespace and then one whole number as digits, a Roman numeral or a word. "Part\t\t3"
  // passes, while "Part4" lacks the gap, "Part 4a" has a trailing letter and "Part twenty-one" is
  // a compound.
  const Case cases[] = {
      {" Prologue ", SectionType::prologue},
      {"Forward", SectionType::foreword},
      {"About the Author", SectionType::aboutAuthor},
      {"HALF-TITLE", SectionType::halfTitle},
      {"Part IV", SectionType::part},
      {"part 12", SectionType::part},
      {"PART TWENTY", SectionType::part},
      {"Part\t\t3", SectionType::part},
      {"The Prologue", std::nullopt},
      {"Part", std::nullopt},
      {"Part ", std::nullopt},
      {"Part twenty-one", std::nullopt},
      {"Part 4a", std::nullopt},
      {"Part4", std::nullopt},
      {"Chapter 1", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(suggestSectionType(c.title), c.expected);
  }
}

// These forms use the enumerator's name and not the stored one: finalVersion is stored as "final"
// and dmNote as "dm_note". Text from toString therefore can't be handed to the parsers.
TEST(BinderEnumsTest, TextFormsNameTheEnumAndTheValue) {
  EXPECT_EQ(toString(DocumentType::organization), "DocumentType.organization");
  EXPECT_EQ(toString(DocumentStatus::finalVersion), "DocumentStatus.finalVersion");
  EXPECT_EQ(toString(SectionType::aboutAuthor), "SectionType.aboutAuthor");
  EXPECT_EQ(toString(FolderType::manuscript), "FolderType.manuscript");
  EXPECT_EQ(toString(FormatInclusion::printOnly), "FormatInclusion.printOnly");
  EXPECT_EQ(toString(ttrpg::CompendiumDocumentType::dmNote), "CompendiumDocumentType.dmNote");
}

TEST(BinderEnumsTest, CompendiumKindsAreFoundOnlyByTheirExactStoredText) {
  using ttrpg::CompendiumDocumentType;
  struct Case {
    std::optional<std::string_view> text;
    std::optional<CompendiumDocumentType> expected;
  };
  // Only the stored spelling matches. "statBlock" is the enumerator's name and "Item" differs in
  // case, so both miss, and absent text is answered like unknown text.
  const Case cases[] = {
      {"item", CompendiumDocumentType::item},
      {"table", CompendiumDocumentType::table},
      {"stat_block", CompendiumDocumentType::statBlock},
      {"room_entry", CompendiumDocumentType::roomEntry},
      {"dm_note", CompendiumDocumentType::dmNote},
      {"npc_dialogue", CompendiumDocumentType::npcDialogue},
      {"Item", std::nullopt},
      {"random_table", std::nullopt},
      {"statBlock", std::nullopt},
      {"faction", std::nullopt},
      {"", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.value_or("<none>")));
    EXPECT_EQ(ttrpg::compendiumTypeFromString(c.text), c.expected);
  }
  // The table above names only some of the kinds, so this loop round-trips every value below the
  // count. It relies on the values running from 0 without gaps.
  for (int i = 0; i < ttrpg::kCompendiumDocumentTypeCount; ++i) {
    const auto type = static_cast<CompendiumDocumentType>(i);
    EXPECT_EQ(ttrpg::compendiumTypeFromString(ttrpg::compendiumTypeEntityType(type)), type);
  }
  // The label is free to differ from the stored text: dmNote is stored as "dm_note" but shown as
  // "GM Note".
  EXPECT_EQ(ttrpg::compendiumTypeLabel(CompendiumDocumentType::dmNote), "GM Note");
  EXPECT_EQ(ttrpg::compendiumTypeIdPrefix(CompendiumDocumentType::encounter), "enc");
}

}  // namespace
}  // namespace tellwick::binder
