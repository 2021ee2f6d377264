/*
 * The tests pin down how a stored metadata column becomes a compendium entry and how an entry is
 * written back. Column text goes through the JSON decoder, whose result goes to tryParse, and
 * toMetadata takes the entry's fields the other way, over a copy of an existing object. Many
 * expectations compare dumped text rather than values, so key order and number spelling are part
 * of what is fixed. Other tests cover what the decoder logs about irregular columns and how field
 * keys turn into display labels.
 */
#include <gtest/gtest.h>

#include "features/ttrpg/domain/compendium_document_metadata.h"
#include "features/ttrpg/domain/ttrpg_display_label.h"
#include "platform/log/debug_log.h"

namespace tellwick::ttrpg {
namespace {

// The column text through the decoder and tryParse, as every reader does.
std::optional<CompendiumDocumentMetadata> readColumn(const std::string& column) {
  return CompendiumDocumentMetadata::tryParse(parseCompendiumMetadataJson(std::optional<std::string>(column)));
}

// Wraps the text in one more JSON layer by dumping it as a string value, so {"a":1} becomes
// "{\"a\":1}" with its quotes escaped.
std::string encodedAgain(const std::string& text) { return dumpJson(Json(text)); }

TEST(CompendiumMetadata, TheColumnDecodesToTheEntryFieldsOrToNone) {
  const std::string item = R"({"ymraEntityType":"item","ymraEntityId":"item_pendant","ymraRevision":3})";
  struct Case {
    const char* name;
    std::string column;
    // When false, the remaining expectations of the case are not compared, because the loop moves
    // on after checking that no entry came back.
    bool entry;
    QString entityId{};
    // Doubles as the fallback expected when the stored revision is missing, is text, or is too
    // large to hold.
    std::int64_t revision = 1;
    std::optional<QString> moduleId{};
    // The case with customFields stored as a list relies on this default: the list is dropped and
    // an empty object is read instead.
    Json fields = Json::object();
  };
  // The padding is over ten million characters under a key the entry does not use. It must still
  // decode, while the far shorter 300-level nesting must not, so depth is limited but this length
  // is accepted.
  const std::string tenMegabytes = "{\"ymraEntityType\":\"item\",\"pad\":\"" + std::string(10 * 1024 * 1024, 'x') + "\"}";
  // One extra layer of encoding is undone, two are not. Type names match exactly, so "Item" is no
  // entry. A fractional revision is cut, 2.9 to 2, and -1 is kept rather than replaced by 1. A
  // number or boolean entity id becomes its text, but a list becomes empty text.
  const Case cases[] = {
      {"empty text", "", false},
      {"empty object", "{}", false},
      {"list", "[1,2]", false},
      {"number", "15", false},
      {"invalid JSON", "{\"ymraEntityType\":", false},
      {"encoded once", item, true, "item_pendant", 3},
      {"encoded twice", encodedAgain(item), true, "item_pendant", 3},
      {"encoded three times", encodedAgain(encodedAgain(item)), false},
      {"nested 300 levels", "{\"ymraEntityType\":\"item\",\"x\":" + std::string(300, '[') + std::string(300, ']') + "}",
       false},
      {"ten megabytes", tenMegabytes, true},
      {"legacy faction", R"({"ymraEntityType":"faction"})", false},
      {"wrong case", R"({"ymraEntityType":"Item"})", false},
      {"label-like text", R"({"ymraEntityType":"random_table"})", false},
      {"missing keys", R"({"ymraEntityType":"table"})", true, "", 1},
      {"revision 2.9", R"({"ymraEntityType":"item","ymraRevision":2.9})", true, "", 2},
      {"revision as text", R"({"ymraEntityType":"item","ymraRevision":"3"})", true, "", 1},
      {"negative revision", R"({"ymraEntityType":"item","ymraRevision":-1})", true, "", -1},
      {"revision past the range", R"({"ymraEntityType":"item","ymraRevision":1e300})", true, "", 1},
      {"number entity id", R"({"ymraEntityType":"item","ymraEntityId":7})", true, "7"},
      {"boolean entity id", R"({"ymraEntityType":"item","ymraEntityId":true})", true, "true"},
      {"list entity id", R"({"ymraEntityType":"item","ymraEntityId":["a"]})", true, ""},
      {"fields as a list", R"({"ymraEntityType":"item","customFields":["a"]})", true},
      {"module id", R"({"ymraEntityType":"spell","ymraModuleId":"mod-1"})", true, "", 1, QStringLiteral("mod-1")},
      {"fields in stored order", R"({"ymraEntityType":"item","customFields":{"z":1,"a":15.0}})", true, "", 1,
       std::nullopt, Json::parse(R"({"z":1,"a":15.0})")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parsed = readColumn(c.column);
    // An assertion rather than an expectation, since the lines below dereference the result; a
    // mismatch here ends the whole test, leaving later cases unrun.
    ASSERT_EQ(parsed.has_value(), c.entry);
    if (!parsed) continue;
    EXPECT_EQ(parsed->ymraEntityId, c.entityId);
    EXPECT_EQ(parsed->ymraRevision, c.revision);
    EXPECT_EQ(parsed->ymraModuleId, c.moduleId);
    // Comparing dumps catches what value equality could miss: z must stay ahead of a, and 15.0
    // must not turn into 15.
    EXPECT_EQ(dumpJson(parsed->customFields), dumpJson(c.fields));
  }
}

TEST(CompendiumMetadata, IrregularColumnsAreLoggedByLengthWhenAsked) {
  LogCapture log;
  // The same words appear in all three irregular columns below, so one search at the end shows
  // whether any of the three messages leaked content.
  const std::string secret = R"({"ymraEntityType":"item","customFields":{"name":"Secret Pendant"}})";
  parseCompendiumMetadataJson(std::optional<std::string>(encodedAgain(secret)), MetadataDecodeLog::report);
  parseCompendiumMetadataJson(std::optional<std::string>("[\"Secret Pendant\"]"), MetadataDecodeLog::report);
  parseCompendiumMetadataJson(std::optional<std::string>("{Secret Pendant"), MetadataDecodeLog::report);
  // The length reported is that of the inner string, not of the column, which is longer by its
  // outer quotes and escapes.
  EXPECT_TRUE(log.contains(QStringLiteral("[CompendiumNav] _parseMetadataJson: double-encoded, decoding inner string (len=%1)")
                               .arg(secret.size())));
  // The 18 counts the whole column: 14 characters of text, two quotes and two brackets.
  EXPECT_TRUE(log.contains(QStringLiteral("[CompendiumNav] _parseMetadataJson: unexpected type=array, len=18")));
  EXPECT_TRUE(log.contains(QStringLiteral("[CompendiumNav] _parseMetadataJson: decode error=")));
  // This covers the decode error too, where a parser's own message may quote part of the input.
  EXPECT_FALSE(log.contains(QStringLiteral("Secret")));

  log.clear();
  // Without the second argument an irregular column is decoded silently, so reporting has to be
  // asked for by each caller.
  parseCompendiumMetadataJson(std::optional<std::string>("[1]"));
  EXPECT_TRUE(log.lines().isEmpty());
}

TEST(CompendiumMetadata, ToMetadataWritesOverACopyKeepingOtherKeysInPlace) {
  // Holds one key foreign to the entry, sectionType, and two whose values must be replaced where
  // they stand, ymraSource and ymraEntityType.
  const Json existing = Json::parse(R"({"sectionType":"chapter","ymraModuleId":"mod-1","ymraSource":"other","ymraEntityType":"item"})");
  CompendiumDocumentMetadata metadata{CompendiumDocumentType::roomEntry};
  metadata.ymraEntityId = QStringLiteral("room_crypt");
  metadata.ymraRevision = 4;
  metadata.customFields = Json::parse(R"({"roomName":"Crypt","depth":15.0})");
  // The module id is not set yet, so the stored mod-1 survives instead of being erased. Keys
  // already present keep their position, and the missing ones are appended after them.
  const Json stored = metadata.toMetadata(existing);
  EXPECT_EQ(dumpJson(stored),
            R"({"sectionType":"chapter","ymraModuleId":"mod-1","ymraSource":"tellwick","ymraEntityType":"room_entry",)"
            R"("ymraEntityId":"room_crypt","ymraRevision":4,"customFields":{"roomName":"Crypt","depth":15.0}})");

  metadata.ymraModuleId = QStringLiteral("mod-2");
  EXPECT_EQ(metadata.toMetadata(existing)["ymraModuleId"], "mod-2");
  // With nothing to write over, the keys come out in the writer's own order, which differs from
  // the merged order above.
  EXPECT_EQ(dumpJson(metadata.toMetadata(std::nullopt)),
            R"({"ymraEntityType":"room_entry","ymraEntityId":"room_crypt","ymraModuleId":"mod-2","ymraRevision":4,)"
            R"("ymraSource":"tellwick","customFields":{"roomName":"Crypt","depth":15.0}})");

  // The given fields replace the old ones outright rather than merging, so roomName and depth are
  // gone while the id and revision carry over.
  const auto replaced = metadata.copyWith(Json::parse(R"({"only":"this"})"));
  EXPECT_EQ(dumpJson(replaced.customFields), R"({"only":"this"})");
  EXPECT_EQ(replaced.ymraEntityId, metadata.ymraEntityId);
  EXPECT_EQ(replaced.ymraRevision, 4);
}

TEST(CompendiumMetadata, DisplayLabelsAreMadeFromFieldKeys) {
  // Each underscore or hyphen becomes one space, so a__b keeps two. A space also goes between a
  // lowercase letter and a following capital, which is why HTMLText and level2Name are not split.
  const std::pair<const char*, const char*> cases[] = {
      {"affiliation_type", "Affiliation Type"}, {"readAloud", "Read Aloud"}, {"npc-name", "Npc Name"},
      {"HTMLText", "HTMLText"},                 {"level2Name", "Level2Name"}, {"aBcD", "A Bc D"},
      {"a__b", "A  B"},                         {"", ""},                     {"name", "Name"},
  };
  for (const auto& [key, label] : cases) {
    SCOPED_TRACE(key);
    EXPECT_EQ(ttrpgDisplayLabel(QString::fromUtf8(key)), QString::fromUtf8(label));
  }
}

}  // namespace
}  // namespace tellwick::ttrpg
