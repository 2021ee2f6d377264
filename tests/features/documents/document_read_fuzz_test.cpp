#include <gtest/gtest.h>

#include <QFile>
#include <random>

#include "features/documents/domain/usecases/document_serialization.h"

namespace tellwick::editor {
namespace {

// Random mutations of stored documents: the reader and the marker migration
// never crash or throw, and whatever reads writes back to content that reads.
// A fixed seed and count keep the run the same every time; raise the count
// under a sanitizer build when hunting by hand (TELLWICK_FUZZ_RUNS).
TEST(DocumentReadFuzz, MutatedContentNeverBreaksTheReader) {
  QFile file(QStringLiteral(":/fixtures/every_node_type.json"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const std::vector<std::string> seeds = {
      file.readAll().toStdString(),
      R"({"version":1,"nodes":[{"type":"paragraph","id":"p","text":{"text":"Meet {@character kara_voss|Kara} now","spans":[{"start":0,"end":3,"attribution":{"type":"link","url":"u"}}]}}]})",
      DocumentSerializer::fromMarkdown(
          QStringLiteral("# T\n\n**b** *i* [l](u) {@location loc.x|X}\n\n| a |\n|---|\n| 1 |")),
      "plain text\r\nwith lines",
  };
  const int runs = qEnvironmentVariableIntValue("TELLWICK_FUZZ_RUNS") > 0
                       ? qEnvironmentVariableIntValue("TELLWICK_FUZZ_RUNS")
                       : 1500;
  std::mt19937 random(20261215);
  const std::string alphabet = "{}[]\":,0123456789.-e \\nulltruefalse\xF0\x9F\x98\x80\xC3";
  for (int run = 0; run < runs; ++run) {
    std::string content = seeds[random() % seeds.size()];
    const int edits = 1 + static_cast<int>(random() % 6);
    for (int e = 0; e < edits && !content.empty(); ++e) {
      const std::size_t at = random() % content.size();
      switch (random() % 4) {
        case 0:
          content[at] = alphabet[random() % alphabet.size()];
          break;
        case 1:
          content.insert(at, 1, alphabet[random() % alphabet.size()]);
          break;
        case 2:
          content.erase(at, 1 + random() % 8);
          break;
        default:
          content.insert(at, content.substr(at, random() % 40));
          break;
      }
    }
    SCOPED_TRACE(run);
    auto doc = DocumentSerializer::fromJsonFlexible(content);
    // The read one node at a time and the whole-tree read agree on any content.
    auto whole = DocumentSerializer::fromJsonWholeTree(content);
    ASSERT_EQ(doc.ok(), whole.ok());
    if (doc.ok()) {
      ASSERT_GT(doc.value()->nodeCount(), 0);
      EXPECT_EQ(DocumentSerializer::documentToLines(*doc.value()), DocumentSerializer::documentToLines(*whole.value()));
      EXPECT_EQ(doc.value()->nodeCount(), whole.value()->nodeCount());
      EXPECT_TRUE(DocumentSerializer::fromJsonFlexible(DocumentSerializer::toJson(*doc.value())).ok());
    }
    const std::string migrated = DocumentSerializer::migrateEntityRefs(content);
    EXPECT_TRUE(migrated == content || DocumentSerializer::isJsonFormat(migrated));
  }
}

}  // namespace
}  // namespace tellwick::editor
