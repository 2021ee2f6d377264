/*
 * Runs the module validator on small changes to one valid module and compares its findings as
 * text, in full and in order. Each case starts from a fresh validModule(), which gives no
 * findings, so whatever is reported comes from the change. Problems with a module are findings
 * inside a successful result, while stored JSON of the wrong kind makes the validation itself
 * fail. The last test covers the step before validation: moduleDocuments() lifts the manuscript's
 * contents to the top level, where the validator looks for chapters.
 */
#include <gtest/gtest.h>

#include <functional>

#include "features/characters/domain/entities/character_entity.h"
#include "features/documents/domain/document_entity.h"
#include "features/export/data/ymra/ymra_module_documents.h"
#include "features/export/data/ymra/ymra_validator.h"
#include "features/locations/domain/entities/location_entity.h"
#include "features/organizations/domain/entities/organization_entity.h"
#include "features/projects/domain/project_entity.h"
#include "features/timeline/domain/entities/timeline_event_entity.h"
#include "platform/json/json.h"

namespace tellwick::exporting::ymra {
namespace {

// A valid module: one chapter with text and a stable module id.
struct ValidatedModule {
  projects::ProjectEntity project;
  std::vector<characters::CharacterEntity> characters;
  std::vector<binder::DocumentEntity> documents;
};

// Depth, parent, folder flag and the compile flag keep their defaults, which make a top-level
// document that is compiled. Without metadata such a document counts as a chapter.
binder::DocumentEntity moduleDocument(const std::string& id, const std::string& title, std::string content,
                                      std::optional<Json> metadata = std::nullopt) {
  binder::DocumentEntity d;
  d.id = id;
  d.title = title;
  d.content = std::move(content);
  d.metadata = std::move(metadata);
  return d;
}

// The library id keeps the case of the name, so "Tom" and "tom" are two characters here although
// they end up with the same module id.
characters::CharacterEntity moduleCharacter(const std::string& name, Json custom = Json::object()) {
  characters::CharacterEntity c;
  c.id = "id-" + name;
  c.name = name;
  c.customFields = std::move(custom);
  return c;
}

// Holds just what keeps the validator silent: the right project type, a module id and one chapter
// with text. Taking any of them away gives a finding.
ValidatedModule validModule() {
  ValidatedModule m;
  m.project.title = "Vault";
  m.project.projectType = projects::ProjectType::ttrpgModule;
  m.project.metadata = Json{{"ymra", {{"moduleId", "vault"}}}};
  m.documents = {moduleDocument("d1", "A", "Text")};
  return m;
}

// Metadata that turns a document into an entity entry. Json reads the braces passed as fields:
// {{"effect", ""}} becomes an object and {1, 2} an array, which the test for wrong kinds relies
// on.
Json entry(const char* type, Json fields) { return Json{{"ymraEntityType", type}, {"customFields", std::move(fields)}}; }

TEST(YmraValidator, FindingsComeInTheirOrder) {
  const QString noModuleId = QStringLiteral(
      "WARNING: No stable moduleId found. Module identity will be derived from project title and may change on "
      "rename.");
  const QString noChapters = QStringLiteral("ERROR: No chapters found. At least one chapter is required.");
  struct Case {
    const char* name;
    std::function<void(ValidatedModule&)> change;
    // The complete list, so a finding too many fails the case just as a missing one does.
    QStringList findings;
  };
  const Case cases[] = {
      {"valid", [](ValidatedModule&) {}, {}},
      {"another type without metadata or chapters",
       [](ValidatedModule& m) {
         // Breaks several things at once to fix the order: project type, metadata, module id,
         // chapters. An error doesn't end the validation, and missing metadata brings the module
         // id warning along with its own.
         m.project.projectType = projects::ProjectType::novel;
         m.project.metadata.reset();
         m.documents.clear();
       },
       {QStringLiteral("ERROR: Project type must be ttrpgModule for YMRA export."),
        QStringLiteral("WARNING: No YMRA metadata found. Default values will be used."), noModuleId, noChapters}},
      {"empty module id", [](ValidatedModule& m) { m.project.metadata = Json{{"ymra", {{"moduleId", ""}}}}; },
       {noModuleId}},
      {"folders, excluded documents and entries are no chapters",
       [](ValidatedModule& m) {
         // Three documents, each ruled out for one reason alone: a folder, one left out of the
         // compile, one with an entity type. Text in them doesn't help, so no chapter is left.
         m.documents[0].isFolder = true;
         m.documents.push_back(moduleDocument("d2", "Cut", "x"));
         m.documents.back().includeInCompile = false;
         m.documents.push_back(moduleDocument("d3", "Ring", "x", entry("item", Json::object())));
       },
       {noChapters}},
      {"empty chapter", [](ValidatedModule& m) { m.documents.push_back(moduleDocument("d2", "B", "")); },
       {QStringLiteral("WARNING: Chapter \"B\" has no content.")}},
      {"empty document structure is content",
       [](ValidatedModule& m) { m.documents.push_back(moduleDocument("d2", "B", R"({"version":1,"nodes":[]})")); }, {}},
      {"two chapters titled the same and one in Greek",
       [](ValidatedModule& m) {
         // Chapters may share a title or have one without Latin letters; neither gives a finding,
         // unlike entities that share a module id.
         m.documents.push_back(moduleDocument("d2", "A", "x"));
         m.documents.push_back(moduleDocument("d3", "\u0391\u03c1\u03c7\u03ae", "x"));
       },
       {}},
      {"required fields",
       [](ValidatedModule& m) {
         // The title serves as the id too. The content is empty, yet no finding says so, because
         // that warning is for chapters and not for entries.
         auto add = [&](const char* title, Json metadata) {
           m.documents.push_back(moduleDocument(title, title, "", std::move(metadata)));
           m.documents.back().depth = 1;
         };
         // An empty object counts as a missing output, while the blank description gives no
         // finding. In the next entry "output_item" stands in for "output", so Stew passes.
         add("Tea", entry("recipe", {{"description", "   "}, {"output", Json::object()}}));
         add("Stew", entry("recipe", {{"description", "Hot"}, {"output_item", "Stew"}}));
         Json fireball = entry("ability", {{"effect", ""}});
         // A document keeps its module id in the metadata beside customFields, not inside it; a
         // character has it in customFields.
         fireball["ymraEntityId"] = "ability_fireball";
         add("Fireball", fireball);
       },
       {QStringLiteral("WARNING: recipe \"Tea\" is missing required field \"output\"."),
        QStringLiteral("WARNING: ability \"Fireball\" is missing required field \"effect\".")}},
      {"references",
       [](ValidatedModule& m) {
         // The Ring entry of type item resolves to "item_ring", so only the ghost is reported. The
         // text after "|" is a label and takes no part in the lookup.
         m.documents[0].content = "Meet {@npc npc_ghost} and {@item item_ring|the ring}.";
         m.documents.push_back(moduleDocument("d2", "Ring", "", entry("item", Json::object())));
         m.documents.back().depth = 1;
       },
       {QStringLiteral("WARNING: Unresolved entity reference {@npc npc_ghost} in \"A\".")}},
      {"duplicate ids",
       [](ValidatedModule& m) {
         // All three names give "npc_tom". Each later one is reported against the first, so three
         // characters make two errors, and "TOM" is not compared with "tom".
         m.characters = {moduleCharacter("Tom"), moduleCharacter("tom"), moduleCharacter("TOM")};
       },
       {QStringLiteral("ERROR: Duplicate YMRA entity ID \"npc_tom\" \u2014 \"tom\" collides with \"Tom\"."),
        QStringLiteral("ERROR: Duplicate YMRA entity ID \"npc_tom\" \u2014 \"TOM\" collides with \"Tom\".")}},
      {"unsafe id and type",
       [](ValidatedModule& m) {
         // The slash is what breaks both values: dots are allowed in an id, though not in an entry
         // type.
         m.characters = {moduleCharacter("Tom", {{"ymraEntityId", "../x"}})};
         m.documents.push_back(moduleDocument("d2", "Ring", "", entry("a/b", Json::object())));
         m.documents.back().depth = 1;
       },
       {QStringLiteral("ERROR: Module id \"../x\" of \"Tom\" can only use letters, digits, \"_\" and \".\"."),
        QStringLiteral("ERROR: Entry type \"a/b\" of \"Ring\" can only use letters, digits and \"_\".")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ValidatedModule m = validModule();
    c.change(m);
    const auto issues = YmraValidator::validate(m.characters, m.documents, {}, {}, m.project, {});
    // Even a module with errors gives a successful result, because errors are findings too.
    ASSERT_TRUE(issues) << issues.error().message.toStdString();
    QStringList texts;
    for (const auto& issue : *issues) texts << issue.toString();
    EXPECT_EQ(texts, c.findings);
  }
}

// Absent or empty values give warnings in the test above; here the values are present but of the
// wrong JSON kind: text for an object, a number for text, an array for an object. No list of
// findings comes back then.
TEST(YmraValidator, StoredValuesOfTheWrongKindFail) {
  const std::function<void(ValidatedModule&)> changes[] = {
      [](ValidatedModule& m) { m.project.metadata = Json{{"ymra", "vault"}}; },
      [](ValidatedModule& m) { m.project.metadata = Json{{"ymra", {{"moduleId", 3}}}}; },
      [](ValidatedModule& m) { m.documents.push_back(moduleDocument("d2", "Tea", "", entry("recipe", {1, 2}))); },
      [](ValidatedModule& m) { m.documents.push_back(moduleDocument("d2", "Tea", "", Json{{"ymraEntityType", 4}})); },
  };
  for (const auto& change : changes) {
    ValidatedModule m = validModule();
    change(m);
    EXPECT_FALSE(YmraValidator::validate(m.characters, m.documents, {}, {}, m.project, {}));
  }
}

// Every project keeps its chapters in the Manuscript folder at the top of the
// binder; a module takes that folder's contents as its top level.
TEST(YmraModuleDocuments, TheManuscriptFoldersContentsAreTheModulesTopLevel) {
  // Builds one binder item with its place. Parent and depth are given separately and must agree,
  // since nothing here derives one from the other.
  const auto placed = [](const std::string& id, std::optional<std::string> parent, std::int64_t depth,
                         bool folder = false, std::optional<binder::FolderType> type = std::nullopt) {
    binder::DocumentEntity d = moduleDocument(id, id, folder ? "" : "Text");
    d.parentId = std::move(parent);
    d.depth = depth;
    d.isFolder = folder;
    d.folderType = type;
    return d;
  };
  ValidatedModule m = validModule();
  m.documents = {placed("manuscript", std::nullopt, 0, true, binder::FolderType::manuscript),
                 placed("chapter", "manuscript", 1), placed("scene", "chapter", 2),
                 placed("notes", std::nullopt, 0, true, binder::FolderType::notes), placed("note", "notes", 1)};
  // A failed validation counts as having no chapters, so the EXPECT_FALSE at the lifted documents
  // also proves that they could be validated.
  const auto noChapters = [](const std::vector<binder::DocumentEntity>& documents, const ValidatedModule& m) {
    auto findings = YmraValidator::validate(m.characters, documents, {}, {}, m.project, {});
    if (!findings) return true;
    for (const auto& f : *findings) {
      if (f.message.contains(QStringLiteral("No chapters found"))) return true;
    }
    return false;
  };
  EXPECT_TRUE(noChapters(m.documents, m)) << "the binder as stored has no top-level chapter";

  const std::vector<binder::DocumentEntity> lifted = moduleDocuments(m.documents);
  std::vector<std::string> seen;
  for (const auto& d : lifted) {
    // Writes each document as id@depth<parent, with "-" for no parent, so one comparison covers
    // order, depth and parent.
    seen.push_back(d.id + "@" + std::to_string(d.depth) + "<" + d.parentId.value_or("-"));
  }
  // The manuscript folder itself is gone. Its chapter moves from depth 1 to 0 and loses its
  // parent, the scene follows from 2 to 1 under the same chapter, and the notes beside the
  // manuscript stay untouched.
  EXPECT_EQ(seen, (std::vector<std::string>{"chapter@0<-", "scene@1<chapter", "notes@0<-", "note@1<notes"}));
  EXPECT_FALSE(noChapters(lifted, m));

  // Without a manuscript folder the binder stays as it is.
  const std::vector<binder::DocumentEntity> flat = {placed("a", std::nullopt, 0), placed("b", "a", 1)};
  const auto same = moduleDocuments(flat);
  ASSERT_EQ(same.size(), 2u);
  EXPECT_EQ(same[1].parentId, std::optional<std::string>("a"));
  EXPECT_EQ(same[1].depth, 1);
}

}  // namespace
}  // namespace tellwick::exporting::ymra
