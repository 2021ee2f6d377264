/*
 * Runs the layout repository against a real database and checks that pages, elements and templates
 * come back as they were stored. Rows are written through the repository, then some are damaged
 * with raw SQL on the same connection to see what a read does with them. Where it matters that a
 * row is really gone or really kept, the count is taken by a separate program reading the database
 * file, so the repository's own filtering can't hide the answer.
 */
#include <gmock/gmock.h>

#include "core/database/table_test_support.h"
#include "features/page_layout/data/repositories/layout_repository.h"
#include "features/page_layout/domain/usecases/built_in_templates.h"
#include "platform/log/debug_log.h"
#include "support/outside_programs.h"

namespace tellwick::page_layout {
namespace {

using ::testing::ElementsAre;

// Gives each test the three layout tables and a repository on top of them. The static builders
// fill in valid rows, so a test spells out only what it cares about.
class LayoutRepositoryTest : public tellwick::testing::DatabaseTest {
 protected:
  void SetUp() override {
    // The base setup has to run first, because the table creation and the repository below both
    // use db(). That is also why the repository is held by pointer and made here rather than in a
    // constructor.
    DatabaseTest::SetUp();
    createTable(db().layoutPages());
    createTable(db().layoutElements());
    createTable(db().layoutTemplates());
    repo_ = std::make_unique<LayoutRepository>(db());
  }
  LayoutRepository& repo() { return *repo_; }

  // Pages differ only in id and number, and all belong to document d1 in project p1, which is what
  // the queries in the tests ask for.
  static LayoutPage page(const QString& id, std::int64_t number) {
    LayoutPage p;
    p.id = id;
    p.documentId = QStringLiteral("d1");
    p.projectId = QStringLiteral("p1");
    p.pageNumber = number;
    p.createdAt = p.updatedAt = DateTime::utc(2031, 3, 5);
    return p;
  }
  // Fields get distinct values, so a mix-up between two columns shows when whole elements are
  // compared. The fractions 1.25 and 0.5 are exact in binary and survive storage unchanged.
  static LayoutElement element(const QString& id, const QString& pageId, std::int64_t z = 0) {
    LayoutElement e;
    e.id = id;
    e.pageId = pageId;
    e.projectId = QStringLiteral("p1");
    e.type = LayoutElementType::imageFrame;
    e.x = 1.25;
    e.y = 2;
    e.width = 200;
    e.height = 100;
    e.rotation = 90;
    e.zIndex = z;
    e.styleJson = QStringLiteral(R"({"imageAssetId":"a1"})");
    e.opacity = 0.5;
    e.flowOrder = 4;
    e.createdAt = DateTime::utc(2031, 3, 5);
    // A different day and a time other than midnight, so swapped timestamps or a lost time of day
    // would break equality.
    e.updatedAt = DateTime::utc(2031, 3, 6, 7, 8, 9);
    return e;
  }
  // Counted by the sqlcipher program with the test's key, outside our code.
  int countOutside(const QString& sql) {
    const auto run = testing::runOutsideProgram(
        "sqlcipher", {"-cmd", QString::fromStdString(keyPragma()), path("tables.db"), sql}, "sqlcipher");
    EXPECT_TRUE(run);
    // ASSERT macros can't be used in a function that returns a value, so the failure is recorded
    // above and -1 is returned, which can't match a real count.
    if (!run) return -1;
    // Failed output may convert to 0 below, the same as an empty table, so the exit code is what
    // tells the two apart.
    EXPECT_EQ(run->exitCode, 0) << run->errors.toStdString();
    return QString::fromUtf8(run->output).trimmed().toInt();
  }
  static std::vector<QString> ids(const std::vector<LayoutPage>& pages) {
    std::vector<QString> out;
    for (const LayoutPage& p : pages) out.push_back(p.id);
    return out;
  }

 private:
  std::unique_ptr<LayoutRepository> repo_;
};

TEST_F(LayoutRepositoryTest, PagesReadBackByNumberAndWhole) {
  // Created first but numbered last, so the expected order can't come from insertion. It also
  // fills the optional fields, which the plain pages leave unset.
  LayoutPage third = page(QStringLiteral("c"), 3);
  third.templateId = QStringLiteral("builtin-two-column");
  third.pageWidthPt = 432;
  third.pageHeightPt = 648;
  third.backgroundColorHex = QStringLiteral("FFEEDDCC");
  third.backgroundImageAssetId = QStringLiteral("bg");
  third.contentAnchor = ContentAnchor{QStringLiteral("d1"), QStringLiteral("n3")};
  ASSERT_TRUE(repo().createPage(third).ok());
  ASSERT_TRUE(repo().createPage(page(QStringLiteral("a"), 1)).ok());
  ASSERT_TRUE(repo().createPage(page(QStringLiteral("b"), 2)).ok());

  auto pages = repo().getPagesForDocument(QStringLiteral("d1"));
  ASSERT_TRUE(pages.ok()) << pages.error().message().toStdString();
  EXPECT_THAT(ids(*pages), ElementsAre("a", "b", "c"));
  // Compares the whole page, so the size, colour, image, template and anchor all have to survive
  // the round trip.
  EXPECT_EQ(pages->back(), third);
  // A document without pages gives an empty list, not an error.
  EXPECT_TRUE(repo().getPagesForDocument(QStringLiteral("none")).value().empty());

  // Uses the unused page number 9, so the repeated id is the only thing that can clash.
  auto again = repo().createPage(page(QStringLiteral("a"), 9));
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().kind, LayoutErrorKind::duplicateId);
}

TEST_F(LayoutRepositoryTest, ADamagedAnchorIsLeftOffItsPageAndLoggedWhileItsNeighboursReadWhole) {
  for (const char* id : {"a", "b", "c"}) {
    // Turns the letter into a page number: a is 1, b is 2, c is 3. The damaged page b thus sits
    // between two intact ones.
    LayoutPage p = page(QString::fromLatin1(id), id[0] - 'a' + 1);
    p.contentAnchor = ContentAnchor{QStringLiteral("d1"), QStringLiteral("n-") + QString::fromLatin1(id)};
    ASSERT_TRUE(repo().createPage(p).ok());
  }
  // Bypasses the repository to store text that can't be read as an anchor.
  ASSERT_TRUE(connection().execute("UPDATE layout_pages SET content_anchor = 'x' WHERE id = 'b'").ok());

  // Starts capturing only now, so the single line expected below comes from the read and not from
  // the setup.
  LogCapture log;
  auto pages = repo().getPagesForDocument(QStringLiteral("d1"));
  ASSERT_TRUE(pages.ok());
  ASSERT_EQ(pages->size(), 3u);
  EXPECT_EQ((*pages)[0].contentAnchor, (ContentAnchor{QStringLiteral("d1"), QStringLiteral("n-a")}));
  // The page itself is still returned; only its anchor is missing.
  EXPECT_FALSE((*pages)[1].contentAnchor);
  EXPECT_EQ((*pages)[2].contentAnchor, (ContentAnchor{QStringLiteral("d1"), QStringLiteral("n-c")}));
  ASSERT_EQ(log.lines().size(), 1);
  EXPECT_TRUE(log.lines()[0].contains(QStringLiteral("page b"))) << log.lines()[0].toStdString();
  // The stored text stays as it was.
  EXPECT_EQ(rawRow("SELECT content_anchor FROM layout_pages WHERE id = 'b'")["content_anchor"].asText(), "x");
}

TEST_F(LayoutRepositoryTest, ElementsRoundTripWithoutTheirTemplateLinkAndUnknownTypesReadAsTextFrames) {
  ASSERT_TRUE(repo().createPage(page(QStringLiteral("a"), 1)).ok());
  LayoutElement linked = element(QStringLiteral("e1"), QStringLiteral("a"), 5);
  linked.templateElementId = QStringLiteral("tmpl::builtin-two-column::0");
  ASSERT_TRUE(repo().createElement(linked).ok());
  ASSERT_TRUE(repo().createElement(element(QStringLiteral("e0"), QStringLiteral("a"), -3)).ok());
  // Written as raw SQL because the enum has no value for circle. The row also leaves out z_index
  // and the other optional columns, so it shows how their defaults are read.
  ASSERT_TRUE(connection()
                  .execute("INSERT INTO layout_elements (id, page_id, project_id, type, x, y, width, height, "
                           "created_at, updated_at) VALUES ('odd', 'a', 'p1', 'circle', 0, 0, 1, 1, "
                           "'2031-03-05T00:00:00.000Z', '2031-03-05T00:00:00.000Z')")
                  .ok());

  auto elements = repo().getElementsForPage(QStringLiteral("a"));
  ASSERT_TRUE(elements.ok()) << elements.error().message().toStdString();
  ASSERT_EQ(elements->size(), 3u);
  // Elements come back by z-index: -3 first, then the row without a given one, then 5.
  EXPECT_EQ((*elements)[0].id, QStringLiteral("e0"));
  EXPECT_EQ((*elements)[1].id, QStringLiteral("odd"));
  EXPECT_EQ((*elements)[1].type, LayoutElementType::textFrame);
  LayoutElement expected = linked;
  // The template link is the one field that doesn't come back; the rest of the element must match
  // what was written.
  expected.templateElementId.reset();
  EXPECT_EQ((*elements)[2], expected);

  // An update writes every field, a cleared one included; a missing row stays missing.
  const LayoutElement changed = expected.copyWith(
      {.x = 40, .visible = false, .updatedAt = DateTime::utc(2032, 1, 1), .styleJson = setText(std::nullopt)});
  ASSERT_TRUE(repo().updateElement(changed).ok());
  // Updating an unknown id succeeds without doing anything. The count of 3 below confirms that no
  // ghost row was inserted.
  ASSERT_TRUE(repo().updateElement(element(QStringLiteral("ghost"), QStringLiteral("a"))).ok());
  elements = repo().getElementsForPage(QStringLiteral("a"));
  ASSERT_EQ(elements->size(), 3u);
  EXPECT_EQ((*elements)[2], changed);

  ASSERT_TRUE(repo().deleteElement(QStringLiteral("odd")).ok());
  // Deleting the same id again is also a success, so callers needn't check that the row exists.
  ASSERT_TRUE(repo().deleteElement(QStringLiteral("odd")).ok());
  EXPECT_EQ(repo().getElementsForPage(QStringLiteral("a")).value().size(), 2u);
}

TEST_F(LayoutRepositoryTest, DeletingAPageLeavesNoneOfItsElementRows) {
  ASSERT_TRUE(repo().createPage(page(QStringLiteral("a"), 1)).ok());
  ASSERT_TRUE(repo().createPage(page(QStringLiteral("b"), 2)).ok());
  for (const char* id : {"a1", "a2", "a3"}) {
    ASSERT_TRUE(repo().createElement(element(QString::fromLatin1(id), QStringLiteral("a"))).ok());
  }
  // An element on another page, there to show that the delete is limited to page a.
  ASSERT_TRUE(repo().createElement(element(QStringLiteral("b1"), QStringLiteral("b"))).ok());
  ASSERT_TRUE(repo().deletePage(QStringLiteral("a")).ok());

  EXPECT_TRUE(repo().getElementsForPage(QStringLiteral("a")).value().empty());
  // An empty list from the repository could also mean rows that are merely skipped, so the file
  // itself is counted.
  EXPECT_EQ(countOutside(QStringLiteral("SELECT COUNT(*) FROM layout_elements WHERE page_id = 'a';")), 0);
  EXPECT_EQ(countOutside(QStringLiteral("SELECT COUNT(*) FROM layout_elements WHERE page_id = 'b';")), 1);
  EXPECT_EQ(countOutside(QStringLiteral("SELECT COUNT(*) FROM layout_pages;")), 1);
}

// Each stored value a writer's other device or an old version could leave unreadable.
TEST_F(LayoutRepositoryTest, ADamagedElementIsLeftOutOfItsPageAloneAndKeptAsStored) {
  struct Damage {
    const char* column;
    const char* value;
  };
  // The values are SQL literals pasted into the statement, so they carry their own quotes. Outside
  // strict tables, SQLite stores text such as 'left' in a numeric column as it is; X'00ff' is a
  // blob.
  const Damage damages[] = {{"x", "'left'"},           {"z_index", "'top'"},       {"opacity", "'half'"},
                            {"flow_order", "'first'"}, {"created_at", "'yesterday'"}, {"updated_at", "'soon'"},
                            {"width", "X'00ff'"}};
  ASSERT_TRUE(repo().createPage(page(QStringLiteral("a"), 1)).ok());
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.column);
    // The count of unreadable rows outlives a single read, so it is reset to make the 1 expected
    // below belong to this column alone.
    database::forgetUnreadableRows();
    // Clears the previous round's rows so the same three ids can be created again; the page stays.
    ASSERT_TRUE(connection().execute("DELETE FROM layout_elements").ok());
    for (const char* id : {"e1", "e2", "e3"}) {
      // The digit in the id becomes the z-index, 1 to 3, which puts the damaged e2 in the middle
      // and fixes the order of the two that remain.
      ASSERT_TRUE(repo().createElement(element(QString::fromLatin1(id), QStringLiteral("a"), id[1] - '0')).ok());
    }
    const std::string update =
        std::string("UPDATE layout_elements SET ") + damage.column + " = " + damage.value + " WHERE id = 'e2'";
    ASSERT_TRUE(connection().execute(update).ok());

    auto elements = repo().getElementsForPage(QStringLiteral("a"));
    ASSERT_TRUE(elements.ok()) << elements.error().message().toStdString();
    ASSERT_EQ(elements->size(), 2u);
    EXPECT_EQ((*elements)[0].id, QStringLiteral("e1"));
    EXPECT_EQ((*elements)[1].id, QStringLiteral("e3"));
    EXPECT_EQ(database::unreadableRowCount("p1"), 1u);
    // Skipping the row on read must not delete it.
    EXPECT_EQ(countOutside(QStringLiteral("SELECT COUNT(*) FROM layout_elements WHERE id = 'e2';")), 1);
  }
  // Leaves no count behind for tests that run later in the same process.
  database::forgetUnreadableRows();
}

TEST_F(LayoutRepositoryTest, TemplatesRoundTripByNameAndDamagedElementsStayAsStored) {
  LayoutTemplate t;
  t.id = QStringLiteral("t1");
  t.projectId = QStringLiteral("p1");
  t.name = QStringLiteral("Zine");
  t.description = QStringLiteral("Custom template");
  t.pageWidthPt = 432;
  // Uses a built-in template's elements as real content, so the JSON writer and reader are tested
  // against each other as well as against the table.
  t.elementsJson = writeTemplateElements(getBuiltInTemplate(QStringLiteral("builtin-title-page"))->elements);
  t.createdAt = t.updatedAt = DateTime::utc(2031, 3, 5);
  LayoutTemplate damaged = t;
  damaged.id = QStringLiteral("t2");
  // Sorts before Zine although it is stored second, so the order below must come from the name.
  damaged.name = QStringLiteral("Atlas");
  // One template has a page width and the other has none, which covers both states of the optional
  // column.
  damaged.pageWidthPt.reset();
  // Well-formed JSON with a negative width, so it fails as an element rather than as text.
  damaged.elementsJson = QStringLiteral(R"([{"type":"textFrame","x":1,"y":2,"width":-1,"height":3}])");
  ASSERT_TRUE(repo().createTemplate(t).ok());
  ASSERT_TRUE(repo().createTemplate(damaged).ok());

  auto templates = repo().getTemplatesForProject(QStringLiteral("p1"));
  ASSERT_TRUE(templates.ok());
  EXPECT_THAT(*templates, ElementsAre(damaged, t));
  EXPECT_EQ((*templates)[1].elementDefinitions(), getBuiltInTemplate(QStringLiteral("builtin-title-page"))->elements);
  // The bad definition yields no elements, yet the template is still listed.
  EXPECT_TRUE((*templates)[0].elementDefinitions().empty());
  // Read again after the definitions were parsed, to show that the stored text wasn't rewritten.
  EXPECT_EQ(repo().getTemplatesForProject(QStringLiteral("p1")).value()[0].elementsJson, damaged.elementsJson);

  ASSERT_TRUE(repo().deleteTemplate(QStringLiteral("t2")).ok());
  EXPECT_THAT(repo().getTemplatesForProject(QStringLiteral("p1")).value(), ElementsAre(t));
}

}  // namespace
}  // namespace tellwick::page_layout
