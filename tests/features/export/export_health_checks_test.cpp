// The studio's document choice without widgets: what counts as compilable
// and empty, the filters, the selection's word total and the warnings shown
// before an export.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "features/export/domain/entities/export_health_checks.h"
#include "features/ttrpg/domain/compendium_document_metadata.h"

namespace tellwick::exporting {
namespace {

using binder::DocumentEntity;
using binder::DocumentType;

// The defaults describe a document with text and words, so it counts as empty only when a case
// passes other values.
DocumentEntity healthDoc(const char* id, DocumentType type, const char* title, int words = 100,
                         const char* content = "Some text.") {
  DocumentEntity d;
  d.id = id;
  d.title = title;
  d.documentType = type;
  d.wordCount = words;
  d.content = content;
  return d;
}

// The facts keep the order of the documents given to pick, so facts[0] in the filter test is the
// first of them.
struct Picked {
  std::vector<CompileDocumentFacts> facts;
  CompileSettings settings;
};

Picked pick(const std::vector<DocumentEntity>& docs, const std::vector<const char*>& ids) {
  Picked p;
  for (const auto& d : docs) p.facts.push_back(CompileDocumentFacts::of(d));
  DocumentIdSet selection;
  // An id need not belong to a document, which is how a selection of ids unknown to the project is
  // built.
  for (const char* id : ids) selection.insert(id);
  p.settings.includedDocumentIds = selection;
  // Title and author are filled in and the title page is off, so a metadata warning appears only
  // if a case changes these settings.
  p.settings.customTitle = "Book";
  p.settings.authorName = "Ann";
  p.settings.includeTitlePage = false;
  return p;
}

TEST(ExportHealthChecksTest, WarningsBySelectionAndSettings) {
  // Ordinary documents are mixed with ones that trip or narrowly miss a check. The title with
  // spaces around it and the lower-case one both count as untitled, while the note with no title
  // at all does not. e1 has JSON without nodes and 0 words; e2 claims 120 words over blank text.
  const std::vector<DocumentEntity> docs = {
      healthDoc("s1", DocumentType::scene, " Untitled Scene "),
      healthDoc("s2", DocumentType::scene, "Arrival"),
      healthDoc("c1", DocumentType::chapter, "One"),
      healthDoc("e1", DocumentType::chapter, "Empty JSON", 0, R"({"version":1,"nodes":[]})"),
      healthDoc("e2", DocumentType::chapter, "Blank", 120, "  \n "),
      healthDoc("b1", DocumentType::beat, "untitled"),
      healthDoc("n1", DocumentType::note, ""),
      [] {
        // A lambda is used because the metadata is set after healthDoc returns, and an initialiser
        // list takes only expressions.
        DocumentEntity page = healthDoc("t1", DocumentType::chapter, "Title Page", 0, "  ");
        // Blank text and 0 words would make this chapter count as empty; the sectionType is what
        // exempts it.
        page.metadata = Json{{"sectionType", "titlePage"}};
        return page;
      }(),
  };
  struct Case {
    const char* name;
    std::vector<const char*> ids;
    // Runs after pick has set its values, so a case states only its differences.
    std::function<void(CompileSettings&)> change;
    // The whole list is compared, so an additional warning or another order fails too.
    QStringList expected;
  };
  const auto none = [](CompileSettings&) {};
  // The chapter warning needs at least two documents and no chapter among them: s1 alone does not
  // raise it, s1 with s2 does, s2 with c1 does not. An empty selection suppresses the metadata
  // warning, even with a title page and no author.
  const std::vector<Case> cases = {
      {"one untitled scene, no chapter warning for one document", {"s1"}, none,
       {R"(1 document has no title and will appear as "Untitled".)"}},
      {"two scenes without a chapter", {"s1", "s2"}, none,
       {R"(1 document has no title and will appear as "Untitled".)",
        "No chapter markers found. Export will be one continuous document."}},
      {"a chapter removes the chapter warning", {"s2", "c1"}, none, {}},
      {"untitled counts scenes and beats only", {"s1", "b1", "n1", "c1"}, none,
       {R"(2 documents have no title and will appear as "Untitled".)"}},
      {"empty JSON with no words and blank text with words are both empty", {"e1", "e2"}, none,
       {"2 documents are empty and may be skipped."}},
      {"an empty title page feeds the title page and is no empty body", {"c1", "t1"}, none, {}},
      {"title page with a blank author", {"c1"},
       [](CompileSettings& s) {
         s.includeTitlePage = true;
         s.authorName = "  ";
       },
       {"Metadata for title page is incomplete: author is blank."}},
      {"both users and both values missing", {"c1"},
       [](CompileSettings& s) {
         s.includeTitlePage = true;
         s.includeFrontMatter = true;
         // The absent title and the empty author both count as missing, and the two features that
         // use them are joined in one sentence.
         s.customTitle.reset();
         s.authorName = "";
       },
       {"Metadata for front matter and title page is incomplete: title and author are blank."}},
      {"the title page's own author and title count, as the page prints them", {"c1"},
       [](CompileSettings& s) {
         s.includeTitlePage = true;
         s.customTitle.reset();
         s.authorName.reset();
         TitlePageData page;
         page.title = "The Tide";
         page.authors = "Ann Writer";
         // With both settings reset, the title and authors in this page are what silence the
         // warning.
         s.titlePageData = page;
       },
       {}},
      {"no user of the metadata, no warning", {"c1"},
       [](CompileSettings& s) {
         s.customTitle.reset();
         s.authorName.reset();
       },
       {}},
      {"an empty selection gives exactly one warning", {},
       [](CompileSettings& s) {
         s.includeTitlePage = true;
         s.authorName.reset();
       },
       {"No documents are selected. Export output will be empty."}},
      {"ids of documents the project lacks select nothing", {"gone"}, none,
       {"No documents are selected. Export output will be empty."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picked p = pick(docs, c.ids);
    c.change(p.settings);
    EXPECT_EQ(exportHealthWarnings(p.facts, p.settings), c.expected);
  }
  EXPECT_EQ(exportHealthTitle(0), "Export Health Checks");
  EXPECT_EQ(exportHealthTitle(1), "Export Health Checks (1 warning)");
  EXPECT_EQ(exportHealthTitle(3), "Export Health Checks (3 warnings)");
}

TEST(ExportHealthChecksTest, CompilableFiltersAndWordTotal) {
  DocumentEntity part = healthDoc("part", DocumentType::folder, "Part One", 0, "");
  part.isFolder = true;
  part.metadata = nlohmann::json{{"sectionType", "part"}};
  DocumentEntity folder = part;
  folder.id = "folder";
  folder.metadata = nlohmann::json{{"sectionType", "chapter"}};
  // Only the id and the metadata differ from the part folder: without a sectionType the folder is
  // not compilable.
  DocumentEntity plainFolder = part;
  plainFolder.id = "plain";
  plainFolder.metadata.reset();
  EXPECT_TRUE(isCompilableDocument(part));
  EXPECT_TRUE(isCompilableDocument(folder));  // a chapter folder
  EXPECT_FALSE(isCompilableDocument(plainFolder));

  DocumentEntity draft = healthDoc("d", DocumentType::chapter, "Draft", 300);
  DocumentEntity final = healthDoc("f", DocumentType::chapter, "Final", 200);
  final.status = binder::DocumentStatus::finalVersion;
  final.colorLabel = "blue";
  Picked p = pick({draft, final, folder}, {"d", "f", "folder"});
  EXPECT_EQ(selectedWordCount(p.facts, p.settings), 500) << "folders that are not parts never count";
  p.settings.statusFilter = {"final"};
  EXPECT_TRUE(hasActiveFilters(p.settings));
  EXPECT_FALSE(passesCompileFilters(p.facts[0], p.settings));
  EXPECT_TRUE(passesCompileFilters(p.facts[1], p.settings));
  EXPECT_EQ(selectedWordCount(p.facts, p.settings), 500) << "hidden documents still count";
  // Both filters must pass: the status is still final, but blue is not red.
  p.settings.labelFilter = {"red"};
  EXPECT_FALSE(passesCompileFilters(p.facts[1], p.settings));
  // An empty filter lets every status through, so the two results below depend on the label alone.
  p.settings.statusFilter.clear();
  p.settings.labelFilter = {"blue"};
  EXPECT_FALSE(passesCompileFilters(p.facts[0], p.settings)) << "no label never passes a label filter";
  EXPECT_TRUE(passesCompileFilters(p.facts[1], p.settings));

  EXPECT_EQ(joinForSentence({"a"}), "a");
  EXPECT_EQ(joinForSentence({"a", "b"}), "a and b");
  EXPECT_EQ(joinForSentence({"a", "b", "c"}), "a, b, and c");
}

TEST(ExportHealthChecksTest, CompendiumKindFromMetadata) {
  using ttrpg::CompendiumDocumentMetadata;
  EXPECT_EQ(CompendiumDocumentMetadata::tryParse(nlohmann::json{{"ymraEntityType", "stat_block"}})->ymraEntityType,
            ttrpg::CompendiumDocumentType::statBlock);
  // An unknown kind, a value that is not text and absent metadata all give no result instead of an
  // exception.
  EXPECT_FALSE(CompendiumDocumentMetadata::tryParse(nlohmann::json{{"ymraEntityType", "faction"}}));
  EXPECT_FALSE(CompendiumDocumentMetadata::tryParse(nlohmann::json{{"ymraEntityType", 3}}));
  EXPECT_FALSE(CompendiumDocumentMetadata::tryParse(std::nullopt));
}

}  // namespace
}  // namespace tellwick::exporting
