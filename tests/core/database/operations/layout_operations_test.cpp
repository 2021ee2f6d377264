/*
 * Checks storage of layout pages, their elements and reusable templates: reading order, plain
 * inserts against upserts, full-row updates and deletion. Small builders supply complete rows with
 * fixed dates, so a test changes just the fields it cares about and can compare whole rows with
 * what comes back. The tests write and read through LayoutOperations, and use raw queries for
 * counts and for the trigger that makes a deletion fail.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "core/database/operations/layout_operations.h"
#include "core/database/table_test_support.h"

namespace tellwick::database {
namespace {

using ::testing::ElementsAre;
using testing::DatabaseTest;

class LayoutOperationsTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().layoutPages());
    createTable(db().layoutElements());
    createTable(db().layoutTemplates());
  }
  LayoutOperations ops() { return LayoutOperations(db()); }

  // Both dates are one fixed value, so a row read back can equal the one written without any clock
  // involved.
  static LayoutPageRow page(const std::string& id, std::int64_t number, const std::string& document = "d1") {
    LayoutPageRow row;
    row.id = id;
    row.documentId = document;
    row.projectId = "p1";
    row.pageNumber = number;
    row.createdAt = row.updatedAt = DateTime::utc(2031, 3, 5);
    return row;
  }
  // Sets visible and opacity explicitly and leaves content, style and flow order untouched. The
  // update test relies on those staying unset.
  static LayoutElementRow element(const std::string& id, const std::string& pageId, std::int64_t z) {
    LayoutElementRow row;
    row.id = id;
    row.pageId = pageId;
    row.projectId = "p1";
    row.type = "textFrame";
    row.x = 10;
    row.y = 20;
    row.width = 100;
    row.height = 50;
    row.zIndex = z;
    row.visible = true;
    row.opacity = 1;
    row.createdAt = row.updatedAt = DateTime::utc(2031, 3, 5);
    return row;
  }
  // Named templ because template is a C++ keyword. An empty JSON array stands for a template
  // without elements.
  static LayoutTemplateRow templ(const std::string& id, const std::string& name, const std::string& project = "p1") {
    LayoutTemplateRow row;
    row.id = id;
    row.projectId = project;
    row.name = name;
    row.elementsJson = "[]";
    row.createdAt = row.updatedAt = DateTime::utc(2031, 3, 5);
    return row;
  }
  template <class Row>
  static std::vector<std::string> ids(const std::vector<Row>& rows) {
    std::vector<std::string> out;
    for (const Row& r : rows) out.push_back(r.id);
    return out;
  }
  // The query must call its result column n and hold a single placeholder, to which arg is bound.
  std::int64_t count(const std::string& sql, const std::string& arg) {
    return rawRow(sql, {arg})["n"].asInt();
  }
};

TEST_F(LayoutOperationsTest, ReadsComeInTheirOrderAndOnlyForTheirOwner) {
  // Inserted as 3, 1, 2, so neither insertion order nor its reverse would give a, b, c.
  for (auto [id, n] : std::vector<std::pair<std::string, int>>{{"c", 3}, {"a", 1}, {"b", 2}}) {
    ASSERT_TRUE(ops().createPage(page(id, n)).ok());
  }
  ASSERT_TRUE(ops().createPage(page("other", 1, "d2")).ok());
  EXPECT_THAT(ids(ops().getPagesForDocument("d1").value()), ElementsAre("a", "b", "c"));
  EXPECT_TRUE(ops().getPagesForDocument("none").value().empty());

  // The z-index may be negative: -2 lies below 3 and 7, so "low" comes first.
  for (auto [id, z] : std::vector<std::pair<std::string, int>>{{"top", 7}, {"low", -2}, {"mid", 3}}) {
    ASSERT_TRUE(ops().createElement(element(id, "a", z)).ok());
  }
  ASSERT_TRUE(ops().createElement(element("elsewhere", "b", 0)).ok());
  EXPECT_THAT(ids(ops().getElementsForPage("a").value()), ElementsAre("low", "mid", "top"));

  ASSERT_TRUE(ops().createTemplate(templ("t1", "Zebra")).ok());
  ASSERT_TRUE(ops().createTemplate(templ("t2", "Alpha")).ok());
  ASSERT_TRUE(ops().createTemplate(templ("t3", "Mid", "p2")).ok());
  // Templates sort by name, Alpha before Zebra, which is the reverse of their insertion. "Mid"
  // belongs to p2 and must not show up between them.
  EXPECT_THAT(ids(ops().getTemplatesForProject("p1").value()), ElementsAre("t2", "t1"));
}

TEST_F(LayoutOperationsTest, CreatesArePlainInsertsAndUpsertsReplace) {
  ASSERT_TRUE(ops().createPage(page("a", 1)).ok());
  // The second row differs in its page number, so a create that silently replaced the first would
  // be noticed here.
  EXPECT_FALSE(ops().createPage(page("a", 2)).ok());
  ASSERT_TRUE(ops().createElement(element("e", "a", 1)).ok());
  EXPECT_FALSE(ops().createElement(element("e", "a", 2)).ok());
  ASSERT_TRUE(ops().createTemplate(templ("t", "One")).ok());
  EXPECT_FALSE(ops().createTemplate(templ("t", "Two")).ok());

  LayoutPageRow moved = page("a", 4);
  moved.contentAnchor = R"({"documentId":"d1","paragraphNodeId":"n1"})";
  ASSERT_TRUE(ops().upsertPage(moved).ok());
  ASSERT_TRUE(ops().upsertElement(element("e", "a", 9)).ok());
  // Compares the whole row, so the upsert has to store the new page number 4 and the anchor
  // together.
  EXPECT_THAT(ops().getPagesForDocument("d1").value(), ElementsAre(moved));
  EXPECT_EQ(ops().getElementsForPage("a").value().at(0).zIndex, 9);
  // One row shows that the upsert replaced the element instead of adding a second.
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM layout_elements WHERE page_id = ?", "a"), 1);
}

TEST_F(LayoutOperationsTest, UpdateWritesEveryColumnIncludingClearedOnesAndMakesNoRow) {
  // Fills three optional fields that the later update leaves out; they are what shows whether
  // clearing works.
  LayoutElementRow stored = element("e", "a", 1);
  stored.contentJson = "\"Hello\"";
  stored.styleJson = R"({"padding":4})";
  stored.flowOrder = 2;
  ASSERT_TRUE(ops().createElement(stored).ok());

  // Built afresh and not copied from stored, so content, style and flow order are unset. An update
  // that skipped unset fields would keep the old "Hello" and fail the comparison.
  LayoutElementRow changed = element("e", "a", 5);
  changed.type = "shapeRect";
  changed.x = 1.5;
  changed.rotation = 90;
  changed.locked = true;
  changed.visible = false;
  changed.opacity = 0.25;
  changed.updatedAt = DateTime::utc(2032, 1, 2, 3, 4, 5);
  ASSERT_EQ(ops().updateElement(changed).value(), 1);
  EXPECT_THAT(ops().getElementsForPage("a").value(), ElementsAre(changed));

  // An update of an unknown id reports 0 rows and must not turn into an insert, which the count
  // after it confirms.
  EXPECT_EQ(ops().updateElement(element("missing", "a", 0)).value(), 0);
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM layout_elements WHERE id = ?", "missing"), 0);
}

TEST_F(LayoutOperationsTest, DeletesRemoveOnlyTheirRowsAndAPageTakesItsElements) {
  ASSERT_TRUE(ops().createPage(page("a", 1)).ok());
  ASSERT_TRUE(ops().createPage(page("b", 2)).ok());
  for (const char* id : {"a1", "a2", "a3"}) ASSERT_TRUE(ops().createElement(element(id, "a", 0)).ok());
  ASSERT_TRUE(ops().createElement(element("b1", "b", 0)).ok());
  ASSERT_TRUE(ops().createTemplate(templ("t1", "One")).ok());
  ASSERT_TRUE(ops().createTemplate(templ("t2", "Two")).ok());

  // Deleting page a must remove its three elements too, while page b and its element b1 stay.
  ASSERT_TRUE(ops().deletePage("a").ok());
  EXPECT_TRUE(ops().getElementsForPage("a").value().empty());
  EXPECT_THAT(ids(ops().getPagesForDocument("d1").value()), ElementsAre("b"));
  EXPECT_THAT(ids(ops().getElementsForPage("b").value()), ElementsAre("b1"));

  ASSERT_TRUE(ops().deleteElement("b1").ok());
  // Deleting an id that does not exist counts as success.
  ASSERT_TRUE(ops().deleteElement("none").ok());
  EXPECT_TRUE(ops().getElementsForPage("b").value().empty());
  ASSERT_TRUE(ops().deleteTemplate("t1").ok());
  EXPECT_THAT(ids(ops().getTemplatesForProject("p1").value()), ElementsAre("t2"));
}

// A failing second statement leaves the page's elements in place.
TEST_F(LayoutOperationsTest, APageDeletionThatFailsKeepsItsElements) {
  ASSERT_TRUE(ops().createPage(page("a", 1)).ok());
  ASSERT_TRUE(ops().createElement(element("a1", "a", 0)).ok());
  // The trigger aborts the deletion of the page row but lets elements be deleted, so the failure
  // hits one half of the operation.
  ASSERT_TRUE(connection()
                  .execute("CREATE TRIGGER no_page_delete BEFORE DELETE ON layout_pages "
                           "BEGIN SELECT RAISE(ABORT, 'kept'); END")
                  .ok());
  EXPECT_FALSE(ops().deletePage("a").ok());
  // The element is still there only if its removal and that of the page are undone together.
  EXPECT_THAT(ids(ops().getElementsForPage("a").value()), ElementsAre("a1"));
}

}  // namespace
}  // namespace tellwick::database
