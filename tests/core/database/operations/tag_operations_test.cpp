/*
 * Checks how tags, documents and the links between them behave when links repeat, tags are deleted
 * or a linked row is gone. Tags and links are written through TagOperations, documents straight
 * through their table, and results are read back through the operations or as raw link rows. Since
 * the links table enforces only a unique id, the rule of one link per document and tag has to come
 * from addTagToDocument itself.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "core/database/operations/tag_operations.h"
#include "core/database/table_test_support.h"

namespace tellwick::database {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;
using testing::DatabaseTest;

// The links table in its synced shape: only the id is unique, as on a
// device that took the table from sync.
class TagOperationsTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().tags());
    createSyncedShape(db().documentTags());
    createTable(db().documentsTable());
  }
  TagOperations ops() { return TagOperations(db()); }

  void tag(const std::string& id, const std::string& project, const std::string& name) {
    TagsCompanion c;
    c.id = id;
    c.projectId = project;
    c.name = name;
    ASSERT_TRUE(ops().insertTag(c).ok());
  }
  void document(const std::string& id, const std::string& project = "p") {
    ASSERT_TRUE(db().documentsTable().insert(DocumentsTableCompanion::insert(id, project, id)).ok());
  }
  // The link id is built from both ids, so d1 and t1 give d1_t1. Linking the same pair twice
  // therefore repeats the id as well as the pair.
  void link(const std::string& documentId, const std::string& tagId) {
    ASSERT_TRUE(ops().addTagToDocument(documentId + "_" + tagId, documentId, tagId).ok());
  }
  // Ordering by rowid gives the links in the order they were stored. A failed select is not
  // checked here, so callers rely on the read succeeding.
  std::vector<DocumentTagRow> links() { return db().documentTags().select(Query{.orderBy = "rowid"}).value(); }
};

TEST_F(TagOperationsTest, ARepeatedLinkLeavesOneRowWithoutAProject) {
  tag("t1", "p", "Draft");
  document("d1");
  link("d1", "t1");
  link("d1", "t1");
  // Another id for the same pair (a second device's link) is skipped too.
  auto again = ops().addTagToDocument("other-id", "d1", "t1");
  ASSERT_TRUE(again.ok());
  // A skipped link is a success that wrote 0 rows, not an error.
  EXPECT_EQ(again.value(), 0);
  const auto rows = links();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].id, "d1_t1");
  EXPECT_EQ(rows[0].projectId, std::nullopt);
}

TEST_F(TagOperationsTest, DeletingATagRemovesItsLinksInEveryDocument) {
  tag("t1", "p", "Draft");
  tag("t2", "p", "Keep");
  document("d1");
  document("d2");
  link("d1", "t1");
  link("d2", "t1");
  link("d1", "t2");
  ASSERT_TRUE(ops().deleteTag("t1").ok());
  EXPECT_THAT(ops().getTagsForProject("p").value(), ElementsAre(::testing::Field(&TagRow::id, "t2")));
  const auto rows = links();
  // Three links existed; the two to t1 go, one from each document, and the link of d1 to t2 stays.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].tagId, "t2");
}

TEST_F(TagOperationsTest, MappingsTakeTheProjectFromTheTagAndSkipGoneDocuments) {
  tag("t1", "p", "One");
  tag("t2", "p", "Two");
  tag("t3", "other", "Elsewhere");
  document("d1");
  document("d2");
  link("d1", "t1");
  link("d2", "t1");
  link("d1", "t2");
  // Tag t3 belongs to another project, so its two links must not show up under p even though both
  // documents are in p.
  link("d1", "t3");
  link("d2", "t3");
  link("gone", "t2");  // its document was deleted on another device
  link("d1", "no-such-tag");
  EXPECT_THAT(ops().getDocumentTagMappingsForProject("p").value(),
              UnorderedElementsAre(Pair("t1", ElementsAre("d1", "d2")), Pair("t2", ElementsAre("d1"))));
}

TEST_F(TagOperationsTest, ListsComeInPlainNameOrder) {
  tag("t1", "p", "apple");
  tag("t2", "p", "Zebra");
  tag("t3", "p", "Mango");
  tag("t4", "other", "Aardvark");
  document("d1");
  link("d1", "t1");
  link("d1", "t2");
  const auto names = [](const std::vector<TagRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.name);
    return out;
  };
  // Upper case sorts before lower case.
  EXPECT_THAT(names(ops().getTagsForProject("p").value()), ElementsAre("Mango", "Zebra", "apple"));
  EXPECT_THAT(names(ops().getTagsForDocument("d1").value()), ElementsAre("Zebra", "apple"));
  // The return value counts removed links. The tag itself stays; only d1 loses it.
  ASSERT_EQ(ops().removeTagFromDocument("d1", "t2").value(), 1);
  EXPECT_THAT(names(ops().getTagsForDocument("d1").value()), ElementsAre("apple"));
}

}  // namespace
}  // namespace tellwick::database
