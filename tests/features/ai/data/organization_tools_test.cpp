/*
 * Runs the organization and idea board tools against repositories on the test database and checks
 * the answers, the stored entities and the undo of a whole session. Each organization has a twin
 * document in the binder, so checks on an organization often go on to its document row. For undo,
 * the calls stand between startSession and endSession; recordOf turns the returned changes into a
 * record and undoPlan applies it. Ids of created things are random and are taken from the answers
 * with createdId.
 */
#include <gmock/gmock.h>

#include "features/ai/data/ai_tools_test_support.h"
#include "features/ai/data/services/tool_handlers/organization_tool_handler.h"
#include "features/ai/domain/models/ai_session_record.h"
#include "features/idea_boards/data/repositories/idea_board_repository.h"
#include "features/organizations/data/repositories/organization_repository.h"

namespace tellwick::ai {
namespace {

using organizations::OrganizationEntity;
using organizations::OrganizationType;
using ::testing::HasSubstr;

// Project pA holds the Wardens (a guild under "Organizations") and a board
// with one pin; pB holds its own organization and board.
class OrganizationToolsTest : public tooltest::AiToolsTest {
 protected:
  void SetUp() override {
    AiToolsTest::SetUp();
    organizationRepo = std::make_shared<organizations::OrganizationRepositoryImpl>(db(), worldbuilding);
    boardRepo = std::make_shared<idea_boards::IdeaBoardRepository>(db());
    // Twin documents of pA's organizations are filed under this folder, so it is added before the
    // first organization.
    addFolder("fo", "Organizations");
    addOrganization("o1", "Wardens", "pA");
    addOrganization("o9", "Theirs", "pB");
    // Board ids are made by the repository, so they are kept for the arguments and expected texts
    // of the tests.
    boardA = boardRepo->createBoard("pA", "Plot ideas", "Loose threads").value().id;
    ASSERT_TRUE(boardRepo->createPin(boardA, "pA", idea_boards::NewPin{.caption = "Storm"}).ok());
    boardB = boardRepo->createBoard("pB", "Their board").value().id;
  }
  void addOrganization(const std::string& id, const std::string& name, const std::string& projectId) {
    OrganizationEntity o;
    o.id = id;
    o.projectId = projectId;
    o.name = name;
    o.type = OrganizationType::guild;
    o.motto = "We watch";
    // Empty and not unset: reading the organization then prints a History line with nothing after
    // the label.
    o.history = "";
    o.memberIds = {"c1"};
    o.createdAt = DateTime::local(2024, 1, 1, 9, 0);
    o.updatedAt = o.createdAt;
    ASSERT_TRUE(organizationRepo->createOrganization(o).ok());
  }
  AiToolResult tool(const std::string& name, Json arguments) { return run(call(name, std::move(arguments))); }

  // The first value() unwraps the query result and the second the optional, so use this only for
  // an organization that must exist; a deleted one is looked up through the repository.
  OrganizationEntity organization(const std::string& id) { return organizationRepo->getOrganization(id).value().value(); }


  std::shared_ptr<organizations::OrganizationRepositoryImpl> organizationRepo;
  std::shared_ptr<idea_boards::IdeaBoardRepository> boardRepo;
  std::string boardA, boardB;
};

TEST_F(OrganizationToolsTest, OrganizationsAndBoardsAnswerInTheirOwnWords) {
  // "Guild" with a capital matches no type and is stored as other instead of being refused;
  // "tribe" below matches exactly and is kept.
  const std::string guild = createdId(tool("create_organization", {{"projectId", "pA"}, {"name", "Guilders"}, {"type", "Guild"}}));
  EXPECT_EQ(organization(guild).type, OrganizationType::other);
  EXPECT_EQ(row(organization(guild).documentId.value()).parentId, "fo");
  const AiToolResult tribe = tool("create_organization", {{"projectId", "pA"}, {"name", "Clan"}, {"type", "tribe"}});
  EXPECT_EQ(tribe.content, "Organization \"Clan\" created with ID " + createdId(tribe) + ".");
  EXPECT_EQ(organization(createdId(tribe)).type, OrganizationType::tribe);

  // Fields absent from the call keep their values, so type and members must survive a change of
  // the description.
  EXPECT_EQ(tool("update_organization", {{"organizationId", "o1"}, {"description", "Old order"}}).content,
            "Organization \"Wardens\" updated.");
  EXPECT_EQ(organization("o1").type, OrganizationType::guild);
  EXPECT_EQ(organization("o1").memberIds, std::vector<std::string>{"c1"});
  EXPECT_EQ(tool("read_organization", {{"organizationId", "o1"}}).content,
            "# Wardens\n**ID:** o1\n**Type:** guild\n**Motto:** We watch\n**Description:** Old order\n**History:** \n");
  // A null type counts as given and resets the type to other, whereas leaving it out kept guild
  // above.
  EXPECT_TRUE(tool("update_organization", {{"organizationId", "o1"}, {"type", nullptr}}).success);
  EXPECT_EQ(organization("o1").type, OrganizationType::other);
  EXPECT_THAT(tool("list_organizations", {{"projectId", "pA"}}).content, HasSubstr("- o1 | other | \"Wardens\"\n"));

  // The line counts the one pin from SetUp, and the board's description follows indented on a line
  // of its own.
  EXPECT_EQ(tool("list_idea_boards", {{"projectId", "pA"}}).content,
            "- " + boardA + " | \"Plot ideas\" | 1 pins\n  Loose threads\n");
  const AiToolResult pin =
      tool("create_idea_pin", {{"boardId", boardA}, {"projectId", "pA"}, {"caption", "Flood"}, {"colorHex", "#12ab34"}});
  EXPECT_EQ(pin.content, "Idea pin \"Flood\" created with ID " + createdId(pin) + ".");
  EXPECT_EQ(boardRepo->getPins(boardA).value().size(), 2u);
  const AiToolResult board = tool("create_idea_board", {{"projectId", "pA"}, {"title", "Second"}});
  EXPECT_EQ(board.content, "Idea board \"Second\" created with ID " + createdId(board) + ".");
  // A description left out is stored as an empty string.
  EXPECT_EQ(boardRepo->getBoard(createdId(board)).value()->description, "");
}

TEST_F(OrganizationToolsTest, BadArgumentsAnswerTheirTextsAndChangeNothing) {
  struct Case {
    const char* tool;
    Json arguments;
    std::string expected;
  };
  // A board or organization of pB answers exactly like an unknown id. Colours need a hash sign and
  // six digits, so "#12345" with five is refused. An empty name is refused in an update, although
  // a name that is absent simply stays as it was.
  const std::vector<Case> cases = {
      {"create_idea_pin", {{"projectId", "pA"}}, "Missing required parameter: boardId"},
      {"create_idea_pin", {{"boardId", boardA}, {"projectId", "pA"}, {"caption", ""}}, "Missing required parameter: caption"},
      {"create_idea_pin", {{"boardId", boardB}, {"projectId", "pA"}, {"caption", "Mine"}}, "Idea board not found: " + boardB},
      {"create_idea_pin", {{"boardId", boardA}, {"projectId", "pA"}, {"caption", "X"}, {"colorHex", "red"}},
       "Invalid color: red"},
      {"create_idea_pin", {{"boardId", boardA}, {"projectId", "pA"}, {"caption", "X"}, {"colorHex", "#12345"}},
       "Invalid color: #12345"},
      {"read_organization", {{"organizationId", "o9"}}, "Organization not found: o9"},
      {"update_organization", {{"organizationId", "o9"}, {"name", "Mine"}}, "Organization not found: o9"},
      {"delete_organization", {{"organizationId", "o9"}}, "Organization not found: o9"},
      {"delete_organization", {{"organizationId", "zz"}}, "Organization not found: zz"},
      {"update_organization", {{"organizationId", "o1"}, {"type", std::string(10000, 't')}},
       "Invalid type: longer than 255 characters"},
      {"update_organization", {{"organizationId", "o1"}, {"name", ""}}, "Invalid name: must not be empty"},
      {"list_idea_boards", {{"projectId", "pB"}}, "Project not found: pB"},
  };
  // Name and pin count are joined into one string, so a single comparison afterwards covers both
  // of pB's records.
  const std::string theirs = organization("o9").name + std::to_string(boardRepo->getPins(boardB).value().size());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    const AiToolResult result = tool(c.tool, c.arguments);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.content, c.expected);
  }
  // None of the refused pins was stored, so the board still has the one from SetUp.
  EXPECT_EQ(boardRepo->getPins(boardA).value().size(), 1u);
  EXPECT_EQ(organization("o1").name, "Wardens");
  EXPECT_EQ(organization("o9").name + std::to_string(boardRepo->getPins(boardB).value().size()), theirs);
}

TEST_F(OrganizationToolsTest, ADeletedOrganizationComesBackWithItsTwinAndWhatLiesUnderIt) {
  // The twin's id is read now because the organization can no longer be looked up after its
  // deletion.
  const std::string twin = organization("o1").documentId.value();
  for (const char* id : {"n1", "n2"}) {
    database::DocumentsTableCompanion nested;
    nested.id = id;
    nested.projectId = "pA";
    nested.title = std::string("Notes ") + id;
    nested.parentId = twin;
    // The folder is at depth 0 and the twin at 1, which puts the notes under the twin at 2.
    nested.depth = 2;
    ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(nested).ok());
  }
  executor->startSession("plan");
  // The same session changes the organization and then deletes it. Undo has to go back before
  // both, so the motto must return as "We watch" and not as "Changed".
  EXPECT_TRUE(tool("update_organization", {{"organizationId", "o1"}, {"motto", "Changed"}}).success);
  EXPECT_EQ(tool("delete_organization", {{"organizationId", "o1"}}).content, "Organization deleted.");
  const AiSessionRecord record = recordOf(executor->endSession());
  EXPECT_FALSE(organizationRepo->getOrganization("o1").value().has_value());
  // The twin and the note under it are only marked as deleted, which is what lets undo bring back
  // the same rows.
  EXPECT_TRUE(row(twin).isDeleted);
  EXPECT_TRUE(row("n1").isDeleted);

  const AiUndoOutcome outcome = undoPlan(record);
  EXPECT_EQ(outcome.error, std::nullopt);
  const OrganizationEntity back = organization("o1");
  EXPECT_EQ(back.motto, "We watch");
  // The organization is tied to its old twin again; a new document in its place would leave the
  // notes without their parent.
  EXPECT_EQ(back.documentId, twin);
  EXPECT_EQ(back.memberIds, std::vector<std::string>{"c1"});
  for (const std::string& id : {twin, std::string("n1"), std::string("n2")}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(row(id).isDeleted);
  }
  EXPECT_EQ(row("n1").parentId, twin);
}

TEST_F(OrganizationToolsTest, UndoRemovesWhatThePlanCreatedAndGivesBackWhatItChanged) {
  executor->startSession("plan");
  const std::string made = createdId(tool("create_organization", {{"projectId", "pA"}, {"name", "Order"}}));
  const std::string board = createdId(tool("create_idea_board", {{"projectId", "pA"}, {"title", "New"}}));
  const std::string pin = createdId(tool("create_idea_pin", {{"boardId", boardA}, {"projectId", "pA"}, {"caption", "P"}}));
  EXPECT_TRUE(tool("update_organization", {{"organizationId", "o1"}, {"name", "Watch"}, {"type", "military"}}).success);
  const AiSessionRecord record = recordOf(executor->endSession());
  // Read before the undo, which removes the organization and with it the way to this id.
  const std::string twin = organization(made).documentId.value();

  const AiUndoOutcome outcome = undoPlan(record);
  EXPECT_EQ(outcome.error, std::nullopt);
  // Nothing was edited after the plan, so nothing created by it has a reason to stay.
  EXPECT_EQ(outcome.kept, 0);
  EXPECT_FALSE(organizationRepo->getOrganization(made).value().has_value());
  EXPECT_FALSE(database::DocumentOperations(db()).getDocumentById(twin).value().has_value());
  EXPECT_FALSE(boardRepo->getBoard(board).value().has_value());
  // The pin made by the plan is gone and the one from SetUp stays, although both are on the same
  // board.
  EXPECT_EQ(boardRepo->getPins(boardA).value().size(), 1u);
  EXPECT_FALSE(pin.empty());
  EXPECT_EQ(organization("o1").name, "Wardens");
  EXPECT_EQ(organization("o1").type, OrganizationType::guild);
  // The title of the twin follows the name back, so the binder agrees with the organization again.
  EXPECT_EQ(row(organization("o1").documentId.value()).title, "Wardens");
}

}  // namespace
}  // namespace tellwick::ai
