/*
 * Checks what someone opening a share link gets to see, in two layers. Rendering turns stored
 * content, either node JSON or plain text, into text plus a list of heading positions. Loading
 * takes a token through the share, document and project tables and returns either an error kind or
 * a view with titles, text, headings and the document that comments go to. The loading tests
 * insert rows through small helpers, create a link and open its token, with a fixed clock deciding
 * expiry.
 */
#include <QTimeZone>

#include <memory>
#include <string>

#include <gmock/gmock.h>

#include "core/database/app_database.h"
#include "core/database/table_test_support.h"
#include "features/collaboration/data/share_repository.h"
#include "features/collaboration/data/shared_view_loader.h"
#include "platform/sql/database.h"

namespace tellwick::collaboration {
namespace {

// Node content becomes paragraphs joined by a blank line. Whatever doesn't fit that shape, such as
// broken JSON, a list, missing or null nodes, or a text that is a number, is returned exactly as
// stored with no headings.
TEST(SharedContentRendering, ReadsStoredShapes) {
  struct Case {
    const char* name;
    std::string stored;
    std::string expected;
    std::vector<SharedHeading> headings;
  } cases[] = {
      {"empty", "", "", {}},
      {"plain text unchanged", "Just words.\n\nMore words.", "Just words.\n\nMore words.", {}},
      {"a JSON list unchanged", "[1, 2, 3]", "[1, 2, 3]", {}},
      {"three paragraphs", R"({"version":1,"nodes":[{"type":"paragraph","text":"One"},)"
                           R"({"type":"paragraph","text":{"text":"Two","spans":[]}},{"type":"paragraph","text":"Three"}]})",
       "One\n\nTwo\n\nThree", {}},
      {"a header2 node a heading in the body's spacing, as written",
       R"({"version":1,"nodes":[{"type":"paragraph","text":"Intro"},{"type":"header2","text":"The Storm"},)"
       R"({"type":"paragraph","text":"Rain."}]})",
       "Intro\n\nThe Storm\n\nRain.", {{2, 2}}},
      {"older content's blockType", R"({"nodes":[{"text":"Act one","metadata":{"blockType":"header1"}}]})", "Act one",
       {{0, 1}}},
      {"empty first paragraphs dropped", R"({"nodes":[{"type":"paragraph","text":""},{"type":"paragraph","text":""},)"
                                         R"({"type":"header1","text":"One"},{"type":"paragraph","text":"Rain."}]})",
       "One\n\nRain.", {{0, 1}}},
      {"a paragraph of two lines moves the heading after it", R"({"nodes":[{"type":"paragraph","text":"a\nb"},)"
                                                              R"({"type":"header3","text":"C"}]})",
       "a\nb\n\nC", {{3, 3}}},
      {"nodes null unchanged", R"({"nodes":null})", R"({"nodes":null})", {}},
      {"no nodes unchanged", R"({"version":1})", R"({"version":1})", {}},
      {"a text of another kind unchanged", R"({"nodes":[{"text":5}]})", R"({"nodes":[{"text":5}]})", {}},
      {"broken JSON unchanged", "{not json", "{not json", {}},
      {"non-object nodes skipped, missing text empty", R"({"nodes":[3,{"type":"paragraph"},{"text":"B"}]})", "B", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Text and headings are compared together, so a case with an empty list also proves that no
    // heading was reported.
    EXPECT_EQ(renderSharedContent(c.stored), (SharedContent{c.expected, c.headings}));
  }
}

class SharedViewTest : public tellwick::testing::DatabaseTest {
 protected:
  // The base class provides the database, so it runs first. The three tables are the ones a link
  // may lead to: the share row, its document and its project.
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().shareLinksTable());
    createTable(db().documentsTable());
    createTable(db().projectsTable());
    shares = std::make_shared<ShareRepository>(db(), [this] { return now; });
  }
  // Documents always belong to project "p". The defaults describe one that a project link shows:
  // not a folder, included and not in the trash; each test switches off just what it is about.
  void document(const std::string& id, const std::string& title, const std::string& content, int order,
                bool folder = false, bool included = true, bool deleted = false) {
    auto row = database::DocumentsTableCompanion::insert(id, "p", title);
    row.content = content;
    row.sortOrder = order;
    row.isFolder = folder;
    row.includeInCompile = included;
    row.isDeleted = deleted;
    ASSERT_TRUE(db().documentsTable().insert(row).ok());
  }
  // Separate from the documents, so a test can leave the project row out. The id is fixed to match
  // the one used by the document and link helpers.
  void project(const std::string& title) {
    database::ProjectsTableCompanion row;
    row.id = std::string("p");
    row.title = title;
    row.createdAt = now.toUtc();
    row.updatedAt = now.toUtc();
    auto inserted = db().projectsTable().insert(row);
    ASSERT_TRUE(inserted.ok()) << inserted.error().message();
  }
  // Returns the token, since that is what opens a link; the row id needed for revoking has to be
  // looked up in the project's list.
  std::string link(std::optional<std::string> documentId, SharePermission permission = SharePermission::readOnly,
                   std::optional<DateTime> expiry = std::nullopt) {
    auto made = shares->createLink("p", documentId, permission, expiry);
    EXPECT_TRUE(made.ok());
    return made.ok() ? made.value().token : std::string();
  }
  SharedView open(const std::string& token) { return loadSharedView(*shares, db(), token); }

  DateTime now = DateTime::local(2024, 3, 1, 9, 30);
  std::shared_ptr<ShareRepository> shares;
};

TEST_F(SharedViewTest, RefusedLinksSayWhy) {
  project("The Lantern Road");
  document("d1", "One", "Text", 0);
  const std::string live = link("d1");
  const std::string expired = link("d1", SharePermission::readOnly, now.addSeconds(-1));
  // Past its expiry and revoked below, to settle which reason wins: it must be reported as
  // revoked, not expired.
  const std::string both = link("d1", SharePermission::readOnly, now.addSeconds(-1));
  const std::string revoked = link("d1");
  // Creating a link doesn't check that the document exists, so this succeeds and the gap shows
  // only on opening, as notFound.
  const std::string gone = link("d-missing");
  const auto links = shares->getLinksForProject("p");
  ASSERT_TRUE(links.ok());
  for (const auto& l : links.value()) {
    // Matches by token because link() hands out no ids, while revokeLink() takes one.
    if (l.token == both || l.token == revoked) {
      ASSERT_TRUE(shares->revokeLink(l.id).ok());
    }
  }
  struct Case {
    const char* name;
    std::string token;
    // An empty value means that the link opens. An empty token and an unknown one give the same
    // reason, while the other refusals are told apart.
    std::optional<SharedViewError> expected;
  } cases[] = {
      {"no token", "", SharedViewError::invalid},
      {"no row", std::string(32, 'a'), SharedViewError::invalid},
      {"revoked and expired", both, SharedViewError::revoked},
      {"revoked", revoked, SharedViewError::revoked},
      {"expired", expired, SharedViewError::expired},
      {"document row gone", gone, SharedViewError::notFound},
      {"live", live, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(open(c.token).error, c.expected);
  }
}

// The link is made while the tables are intact, so its share row still exists. The failure comes
// from the missing documents table and is reported as an invalid link, not as notFound and not as
// an error of its own.
TEST_F(SharedViewTest, ADatabaseErrorIsAnInvalidLink) {
  const std::string token = link(std::nullopt);
  ASSERT_TRUE(connection().execute("DROP TABLE documents"));
  EXPECT_EQ(open(token).error, SharedViewError::invalid);
}

TEST_F(SharedViewTest, DocumentLinksShowTheirDocumentTrashedOrNot) {
  // The last argument puts the document in the trash, which doesn't stop a direct link to it,
  // though the same flag keeps it out of a project link. No project row exists here, and the name
  // shown is the fallback.
  document("d1", "The Storm", R"({"version":1,"nodes":[{"type":"paragraph","text":"Rain."}]})", 0, false, true, true);
  const SharedView view = open(link("d1", SharePermission::readComment));
  ASSERT_FALSE(view.error);
  EXPECT_EQ(view.documentTitle, "The Storm");
  EXPECT_EQ(view.content, "Rain.");
  EXPECT_EQ(view.projectName, kSharedDocumentFallbackName);
  // Filled because the link allows comments; a document link directs them to its own document.
  EXPECT_EQ(view.commentDocumentId, "d1");
}

TEST_F(SharedViewTest, ProjectLinksJoinTheIncludedDocumentsInOrder) {
  project("The Lantern Road");
  document("folder", "Manuscript", "", 0, true);
  // Inserted before d1 but with a higher sort order, so the result proves sorting by that column
  // and not by insertion. The folder, the excluded notes and the trashed document must leave no
  // title or text behind.
  document("d2", "Two", "Second text", 2);
  document("d1", "One", R"({"version":1,"nodes":[{"type":"paragraph","text":"First"}]})", 1);
  document("notes", "Notes", "Private", 3, false, false);
  document("trash", "Old", "Gone", 4, false, true, true);
  const SharedView view = open(link(std::nullopt, SharePermission::readComment));
  ASSERT_FALSE(view.error);
  EXPECT_EQ(view.projectName, "The Lantern Road");
  EXPECT_EQ(view.content, "One\n\nFirst\n\nTwo\n\nSecond text");
  // Each document's title a heading.
  EXPECT_EQ(view.headings, (std::vector<SharedHeading>{{0, 1}, {4, 1}}));
  // A project link has no single document, so comments go to the first one shown, and the view's
  // document title stays empty.
  EXPECT_EQ(view.commentDocumentId, "d1");
  EXPECT_TRUE(view.documentTitle.empty());
}

// The title is shown once: an opening heading that repeats it is not shown again
// under the page's header or under the document's title in a project link.
TEST_F(SharedViewTest, TheTitleIsShownOnceWhereTheTextOpensWithIt) {
  project("The Lantern Road");
  // The opening heading differs from the title "The Storm" in case and by a trailing space, so the
  // match has to ignore both.
  const std::string opensWithTitle =
      R"({"version":1,"nodes":[{"type":"header1","text":"the storm "},{"type":"paragraph","text":"Rain."},)"
      R"({"type":"header2","text":"After"},{"type":"paragraph","text":"Sun."}]})";
  document("d1", "The Storm", opensWithTitle, 1);
  // An opening heading that says something else must stay, below the title added for its document.
  document("d2", "Calm", R"({"version":1,"nodes":[{"type":"header1","text":"Not the title"}]})", 2);
  const SharedView one = open(link("d1"));
  ASSERT_FALSE(one.error);
  EXPECT_EQ(one.content, "Rain.\n\nAfter\n\nSun.");
  EXPECT_EQ(one.headings, (std::vector<SharedHeading>{{2, 2}}));
  const SharedView all = open(link(std::nullopt));
  ASSERT_FALSE(all.error);
  EXPECT_EQ(all.content, "The Storm\n\nRain.\n\nAfter\n\nSun.\n\nCalm\n\nNot the title");
  EXPECT_EQ(all.headings, (std::vector<SharedHeading>{{0, 1}, {4, 2}, {8, 1}, {10, 1}}));
}

// An empty project is not an error: the view opens with a fixed notice. Although the link allows
// comments, there is no document to attach them to, so the comment target stays unset.
TEST_F(SharedViewTest, AProjectWithNothingIncludedHasNoContentAndNoComments) {
  project("Empty");
  document("notes", "Notes", "Private", 0, false, false);
  const SharedView view = open(link(std::nullopt, SharePermission::readComment));
  ASSERT_FALSE(view.error);
  EXPECT_EQ(view.content, kNoPublishedContent);
  EXPECT_FALSE(view.commentDocumentId);
}

}  // namespace
}  // namespace tellwick::collaboration
