/*
 * Pins the exact text sent to the model: the system prompt built from the chat state, and the
 * binder list that names a project's documents. Whole prompts are compared, because the order of
 * sections and the blank lines between them are part of the result. Both texts have a length
 * limit, and the cases sit right at it: 8000 UTF-16 units for the document and 3000 characters for
 * the binder lines.
 */
#include <gmock/gmock.h>

#include <QFile>
#include <algorithm>

#include "features/ai/bloc/ai_chat_state.h"
#include "features/ai/bloc/ai_system_prompt_builder.h"
#include "features/ai/domain/tools/ai_tool_registry.h"

namespace tellwick::ai {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The project title stands in the first line only. The case with a quoted title swaps that line
// and reuses the rest from the first newline on.
const std::string kOpening =
    "You are a creative writing assistant for the project \"Salt Roads\".\n"
    "Your role is to help the author improve their own writing \xe2\x80\x94 focus on feedback, consistency analysis, "
    "plot-hole detection, brainstorming, and structural suggestions rather than generating prose or book content. "
    "When the author asks you to write, offer short examples or suggestions they can adapt in their own voice.\n";
const std::string kClosing =
    "\nBe helpful, creative, and concise. Offer specific suggestions relevant to the story and writing style.\n";

std::string agentBlockFixture() {
  QFile file(QStringLiteral(":/fixtures/agent_block.txt"));
  // EXPECT lets the function go on after a failed open. The result is then an empty text, and the
  // comparison in the test fails as well.
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll().toStdString();
}

AiChatState titled() { return AiChatState{}.copyWith({.projectTitle = "Salt Roads"}); }

AiContextToggles allOn() {
  AiContextToggles toggles = defaultAiContextToggles();
  // Only the switches already in the default map are set, so a new switch is covered here once the
  // defaults list it.
  for (auto& [key, on] : toggles) on = true;
  return toggles;
}

std::string build(const AiChatState& state) { return AiSystemPromptBuilder().build(state); }

TEST(AiSystemPromptBuilderTest, WholePromptsAreWrittenExactly) {
  struct Case {
    const char* name;
    AiChatState state;
    std::string expected;
  };
  const std::string emoji = "\xf0\x9f\x8c\x8a";  // one character, two UTF-16 units
  // The document switch is on by default, while locations is off. Context texts end in a newline
  // of their own and the builder adds another, so an extra blank line follows them; the document
  // and the instructions get just one newline. In the pair case 7999 letters and a two-unit emoji
  // make 8001 units. A cut at 8000 would leave half the emoji, so the text ends after 7999.
  const Case cases[] = {
      {"an empty state: four lines", titled(), kOpening + kClosing},
      {"instructions, document and every context in their order",
       titled().copyWith({.contextToggles = allOn(),
                          .documentText = "It rained.",
                          .characterContext = "- **Ana** (Protagonist)\n",
                          .locationContext = "- **Port** (city)\n",
                          .plotContext = "- **Quest** (main)\n",
                          .previousChaptersContext = "- **One**\n",
                          .customInstructions = "Use British spelling.\nBe brief."}),
       kOpening +
           "\n## Author Instructions\nUse British spelling.\nBe brief.\n"
           "\n## Current Document\nIt rained.\n"
           "\n## Characters\n- **Ana** (Protagonist)\n\n"
           "\n## Locations\n- **Port** (city)\n\n"
           "\n## Plot Beats\n- **Quest** (main)\n\n"
           "\n## Previous Chapters\n- **One**\n\n" +
           kClosing},
      {"a switch on with an empty text, and a text with its switch off, write nothing",
       titled().copyWith({.contextToggles = withContextToggle(defaultAiContextToggles(), "characters", true),
                          .locationContext = "- **Port** (city)\n"}),
       kOpening + kClosing},
      {"a document of 8001 characters is written as its first 8000",
       titled().copyWith({.documentText = std::string(8000, 'a') + "b"}),
       kOpening + "\n## Current Document\n" + std::string(8000, 'a') + "\n" + kClosing},
      {"a document of exactly 8000 is written whole", titled().copyWith({.documentText = std::string(8000, 'a')}),
       kOpening + "\n## Current Document\n" + std::string(8000, 'a') + "\n" + kClosing},
      {"the cut counts UTF-16 units and never splits a pair",
       titled().copyWith({.documentText = std::string(7999, 'a') + emoji + "z"}),
       kOpening + "\n## Current Document\n" + std::string(7999, 'a') + "\n" + kClosing},
      {"a title with quotes is written as it is", AiChatState{}.copyWith({.projectTitle = "The \"Red\" Book"}),
       "You are a creative writing assistant for the project \"The \"Red\" Book\".\n" + kOpening.substr(kOpening.find('\n') + 1) +
           kClosing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(build(c.state), c.expected);
  }
}

TEST(AiSystemPromptBuilderTest, AgentModeAddsTheToolRulesWithTheIdsItKnows) {
  AiChatState agent = titled().copyWith({.projectId = "proj-3", .currentDocumentId = "doc-7", .toolUseEnabled = true});
  // The tool rules come after the closing line, so agent mode leaves the ordinary prompt unchanged
  // and only adds to it. The fixture has to contain both ids set above.
  EXPECT_EQ(build(agent), kOpening + kClosing + agentBlockFixture());

  AiChatState noDocument = agent;
  noDocument.currentDocumentId.reset();
  const std::string prompt = build(noDocument);
  EXPECT_THAT(prompt, Not(HasSubstr("- The current document ID is: ")));
  // The project line follows the batch line directly, so a missing document id leaves no empty
  // line behind.
  EXPECT_THAT(prompt, HasSubstr("- For large changes, break them into batches.\n"
                                "- The current project ID is: proj-3\n\n## Document Review Guidelines\n"));

  AiChatState neither = noDocument;
  neither.projectId.reset();
  // With both ids gone, the blank line before the next heading follows at once.
  EXPECT_THAT(build(neither), HasSubstr("- For large changes, break them into batches.\n\n## Document Review Guidelines\n"));
}

// From doc-10 on the ids are one character longer, and so are their lines, which matters to the
// sum in the next test.
std::vector<AiBinderDocument> binder(int count, const std::string& title = "Chapter") {
  std::vector<AiBinderDocument> documents;
  for (int i = 0; i < count; ++i) documents.push_back({"doc-" + std::to_string(i), title, "chapter"});
  return documents;
}

TEST(AiBinderContextTest, LinesStayWithinTheBudgetAndTheRestIsCounted) {
  // Lines of 41 and then 42 characters: 71 fit in 3000 (2972), 129 do not.
  const std::string text = AiToolRegistry::formatBinderContext(binder(200, "Chapter title here"));
  EXPECT_EQ(text.substr(0, 40), "- doc-0 | chapter | \"Chapter title here\"");
  const std::string closing = "... and " + std::to_string(129) + " more documents\n";
  ASSERT_GE(text.size(), closing.size());
  EXPECT_EQ(text.substr(text.size() - closing.size()), closing);
  // The first ten lines take 10 * 41 = 410 characters and the next 61 take 61 * 42 = 2562, which
  // makes 2972. Another line would bring it to 3014, over the budget, so 200 - 71 = 129 are left
  // to count.
  EXPECT_EQ(text.size() - closing.size(), 2972u);
  // 71 document lines and the closing one.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 72);

  // A first line alone over the budget: only the closing line, with the full count.
  std::vector<AiBinderDocument> huge = binder(3);
  huge[0].title = std::string(3000, 'x');
  // The two short documents after the long one would fit, but the list stops at the first line
  // that does not, so they are only counted.
  EXPECT_EQ(AiToolRegistry::formatBinderContext(huge), "... and 3 more documents\n");

  // Everything fits: no closing line; titles are written as stored.
  EXPECT_EQ(AiToolRegistry::formatBinderContext({{"a", "Say \"hi\"", "scene"}, {"f", "Part", "folder"}}),
            "- a | scene | \"Say \"hi\"\"\n- f | folder | \"Part\"\n");
  // An empty binder gives an empty text, not a line that counts zero documents.
  EXPECT_EQ(AiToolRegistry::formatBinderContext({}), "");
}

TEST(AiBinderContextTest, TheBudgetCountsCharactersAndALineEndingAtItFits) {
  // "- i | chapter | \"<title>\"\n" is 19 characters around the title.
  std::vector<AiBinderDocument> exact = {{"i", std::string(2981, 'x'), "chapter"}, {"j", "y", "chapter"}};
  // 19 + 2981 is exactly 3000, which still fits. The closing line comes on top of that, so the
  // whole text may be longer than the budget.
  EXPECT_EQ(AiToolRegistry::formatBinderContext(exact),
            "- i | chapter | \"" + std::string(2981, 'x') + "\"\n... and 1 more documents\n");
  exact[0].title += "x";
  EXPECT_EQ(AiToolRegistry::formatBinderContext(exact), "... and 2 more documents\n");
  // 2981 two-byte characters are 2981 characters, not 5962.
  std::string accented;
  for (int i = 0; i < 2981; ++i) accented += "\xc3\xa9";
  const std::string text = AiToolRegistry::formatBinderContext({{"i", accented, "chapter"}});
  // The line is again exactly 3000 characters and stays whole. Counted in bytes it would be 5981
  // long and be dropped.
  EXPECT_EQ(text, "- i | chapter | \"" + accented + "\"\n");
}

}  // namespace
}  // namespace tellwick::ai
