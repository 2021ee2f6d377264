// The in-document find over a real editor: what a query finds, where the
// active match goes, and what the replacements do to the text and its history.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/core/editor_exception.h"
#include "brava_editor/core/list_item_node.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/core/task_node.h"
#include "brava_editor/default_editor/default_request_handlers.h"
#include "brava_editor/default_editor/text_commands.h"
#include "features/documents/domain/entities/callout_box_node.h"
#include "features/find_replace/bloc/find_replace_bloc.h"
#include "platform/json/json.h"

namespace tellwick::find_replace {
namespace {

using namespace tellwick::editor;

// Tests the search and the bloc on real documents and a real editor, without widgets. The first
// group calls searchDocument directly and compares offsets with fixed tables and with the results
// of Node's regular expressions. The second group sends events to a bloc opened by FindFixture and
// reads back its state, the selection, the text and the undo history. This helper names paragraphs
// "p0", "p1" and so on by position, and spots and texts turn matches and documents into string
// lists that are easy to compare. Edits made outside the bloc do not refresh its matches, so
// several tests send the query again or check how old matches are handled.
std::shared_ptr<MutableDocument> paragraphs(const QStringList& texts) {
  std::vector<NodePtr> nodes;
  for (int i = 0; i < texts.size(); ++i) nodes.push_back(ParagraphNode::make(QStringLiteral("p%1").arg(i), SpannedText(texts[i])));
  return std::make_shared<MutableDocument>(std::move(nodes));
}

// "p0:4-7" per match.
QStringList spots(const std::vector<FindMatch>& matches) {
  QStringList out;
  for (const FindMatch& m : matches) out << QStringLiteral("%1:%2-%3").arg(m.nodeId).arg(m.start).arg(m.end);
  return out;
}

// Gives one entry per node, with a marker for nodes that hold no searchable text, so list
// positions keep lining up with the document.
QStringList texts(const MutableDocument& document) {
  QStringList out;
  for (const NodePtr& node : document.nodes()) {
    const auto* text = dynamic_cast<const TextNode*>(node.get());
    out << (text ? text->text().textWithPlaceholders() : QStringLiteral("<block>"));
  }
  return out;
}

TEST(SearchDocumentTest, FindsTheQueryLiterallyInTextNodesOnly) {
  struct Case {
    const char* name;
    QStringList paragraphs;
    QString query;
    bool caseSensitive;
    bool wholeWord;
    QStringList expected;
  };
  // In "aaaa" the search goes on at the end of each match, so 1-3 is not reported. Whole word asks
  // for a word boundary at both ends of the query: in "a-x" there is one between "a" and "-", but
  // in "a -x" the space and the hyphen are both non-word characters, so "-x" is not found there.
  const Case cases[] = {
      {"non-overlapping", {"aaaa"}, "aa", false, false, {"p0:0-2", "p0:2-4"}},
      {"empty query", {"text"}, "", false, false, {}},
      {"whole word beside punctuation", {"the cat.", "(cat)"}, "cat", false, true, {"p0:4-7", "p1:1-4"}},
      {"whole word inside words", {"cats concat"}, "cat", false, true, {}},
      {"a query ending in a non-word character", {"a-x", "a -x"}, "-x", false, true, {"p0:1-3"}},
      {"regex characters are literal", {"a.b axb"}, "a.b", false, false, {"p0:0-3"}},
      {"more regex characters", {"(x) a* [1] $^ \\d"}, "(x) a* [1] $^ \\d", false, false, {"p0:0-16"}},
      {"case ignored", {"the THE The"}, "The", false, false, {"p0:0-3", "p0:4-7", "p0:8-11"}},
      {"case kept", {"the THE The"}, "The", true, false, {"p0:8-11"}},
      {"never across nodes", {"ca", "t"}, "cat", false, false, {}},
      {"empty paragraphs skipped", {"", "cat"}, "cat", false, false, {"p1:0-3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(spots(FindReplaceBloc::searchDocument(*paragraphs(c.paragraphs), c.query, c.caseSensitive, c.wholeWord)),
              c.expected);
  }
  // The matched text is the document's, not the query's.
  const auto found = FindReplaceBloc::searchDocument(*paragraphs({"a THE b"}), "The", false, false);
  // Stops here if the size is wrong, since the next lines index into the list.
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].matchedText, QStringLiteral("THE"));
  EXPECT_EQ(found[0].index, 0);
}

TEST(SearchDocumentTest, ListItemsAndTasksAreSearchedAndBlocksAreNot) {
  // The callout contains "cat" too, so leaving it out of the result is a choice by node type and
  // not for lack of a match.
  MutableDocument document(std::vector<NodePtr>{
      std::make_shared<const CalloutBoxNode>(QStringLiteral("b"), QStringLiteral("info"), QStringLiteral("a cat")),
      std::make_shared<const ListItemNode>(QStringLiteral("l"), ListItemType::unordered, SpannedText("cat")),
      std::make_shared<const TaskNode>(QStringLiteral("t"), false, SpannedText("the cat")),
  });
  const auto found = FindReplaceBloc::searchDocument(document, "cat", false, false);
  EXPECT_EQ(spots(found), QStringList({"l:0-3", "t:4-7"}));
  // The index numbers the matches, not the nodes: the task is the third node but holds the second
  // match.
  EXPECT_EQ(found[1].index, 1);
}

// The offsets match what Node computes with the escaped query, the query
// wrapped in \b for whole words and the "i" flag, over astral and combining text.
TEST(SearchDocumentTest, OffsetsAgreeWithEcmaScript) {
  // Node serves as the reference, so without it on the search path the comparison is skipped, not
  // failed.
  const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
  if (node.isEmpty()) GTEST_SKIP() << "node is not installed";
  struct Case {
    QString text;
    QString query;
  };
  // Offsets count UTF-16 units on both sides, so an emoji takes two and the first "cat" of the
  // first text is at 3-6. In JavaScript \b knows only ASCII letters, digits and the underscore as
  // word characters. A combining accent therefore ends a word, and whole word "cafe" is found in
  // all three words of its text, while "x_y" and "_x" do not contain the whole word "x".
  const std::vector<Case> cases = {
      {QStringLiteral("\U0001F600 cat \U0001F600cat\U0001F600"), QStringLiteral("cat")},
      {QStringLiteral("a \U0001F431 b \U0001F431\U0001F431"), QStringLiteral("\U0001F431")},
      {QStringLiteral("cafe\u0301 cafe cafe\u0301s"), QStringLiteral("cafe")},
      {QStringLiteral("e\u0301te\u0301 E\u0301"), QStringLiteral("e\u0301")},
      {QStringLiteral("na\u00efve NA\u00cfVE"), QStringLiteral("na\u00efve")},
      {QStringLiteral("x_y x y_ _x"), QStringLiteral("x")},
      {QStringLiteral("\U0001D400bc a.b*c"), QStringLiteral("b*c")},
  };
  // Node gets all texts and queries at once as an array of pairs, so one process serves every
  // case.
  Json input = Json::array();
  for (const Case& c : cases) input.push_back(Json::array({c.text.toStdString(), c.query.toStdString()}));

  // The directory and the script in it are removed when this object goes out of scope, so it has
  // to outlive the process run.
  QTemporaryDir dir;
  const QString script = dir.filePath(QStringLiteral("find.js"));
  QFile file(script);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // For each pair the script writes four lists, whole word in the outer loop and case in the inner
  // one, false before true. The loops that read the answer depend on this order.
  file.write(R"js(
const input = JSON.parse(require('fs').readFileSync(0, 'utf8'));
const escape = s => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
const out = [];
for (const [text, query] of input) {
  for (const wholeWord of [false, true]) {
    for (const caseSensitive of [false, true]) {
      const source = wholeWord ? `\\b${escape(query)}\\b` : escape(query);
      const re = new RegExp(source, caseSensitive ? 'g' : 'gi');
      out.push([...text.matchAll(re)].map(m => `${m.index}-${m.index + m[0].length}`));
    }
  }
}
process.stdout.write(JSON.stringify(out));
)js");
  // Closing flushes the script to disk before Node opens it.
  file.close();
  QProcess process;
  process.start(node, {script});
  ASSERT_TRUE(process.waitForStarted());
  process.write(QByteArray::fromStdString(dumpJson(input)));
  // The script reads standard input to its end, so without closing the channel Node would keep
  // waiting and the wait below would time out.
  process.closeWriteChannel();
  ASSERT_TRUE(process.waitForFinished(60000));
  ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  const auto expected = parseJson(process.readAllStandardOutput());
  ASSERT_TRUE(expected.ok());

  // Moves on by one list per combination; seven cases with four combinations each use 28 lists.
  std::size_t row = 0;
  for (const Case& c : cases) {
    for (const bool wholeWord : {false, true}) {
      for (const bool caseSensitive : {false, true}) {
        QStringList got;
        for (const FindMatch& m : FindReplaceBloc::searchDocument(*paragraphs({c.text}), c.query, caseSensitive, wholeWord))
          got << QStringLiteral("%1-%2").arg(m.start).arg(m.end);
        QStringList want;
        // The range expression is evaluated once per loop, so row advances by one list and not by
        // one match.
        for (const Json& spot : (*expected)[row++]) want << QString::fromStdString(spot.get<std::string>());
        EXPECT_EQ(got, want) << c.text.toStdString() << " / " << c.query.toStdString() << " whole " << wholeWord
                             << " case " << caseSensitive;
      }
    }
  }
}

// A holder opened over an editor with the default requests.
struct FindFixture {
  std::shared_ptr<MutableDocument> document;
  // Shared between the editor and the bloc: the bloc's navigation shows up here as the editor's
  // selection.
  std::shared_ptr<MutableDocumentComposer> composer = std::make_shared<MutableDocumentComposer>();
  std::unique_ptr<Editor> editor;
  FindReplaceBloc bloc;

  // Handlers passed in go ahead of the default ones, so a test can step in on a request before its
  // normal handling.
  explicit FindFixture(const QStringList& texts, std::vector<Editor::RequestHandler> first = {}) {
    document = paragraphs(texts);
    auto handlers = std::move(first);
    handlers.insert(handlers.end(), defaultRequestHandlers().begin(), defaultRequestHandlers().end());
    editor = std::make_unique<Editor>(std::vector<EditContext::Entry>{{"document", document}, {"composer", composer}},
                                      handlers);
    bloc.add(FindOpened(*document, *editor, *composer));
  }
  const FindReplaceState& state() const { return bloc.state(); }
  // "p0:4-7", the editor's selection.
  QString selection() const {
    const auto& s = composer->selection();
    if (!s) return QStringLiteral("none");
    // A position that is not in text is reported as offset -1, which keeps it apart from a real
    // offset 0.
    const auto* base = s->base().nodePositionAs<TextNodePosition>();
    const auto* extent = s->extent().nodePositionAs<TextNodePosition>();
    return QStringLiteral("%1:%2-%3").arg(s->base().nodeId()).arg(base ? base->offset() : -1).arg(extent ? extent->offset() : -1);
  }
};

TEST(FindReplaceBlocTest, NavigationSelectsTheActiveMatchAndWrapsAround) {
  FindFixture f({"one cat", "two cat cat"});
  f.bloc.add(QueryChanged("cat"));
  EXPECT_EQ(f.state().activeMatchIndex, 0);
  EXPECT_EQ(f.state().matchCountLabel(), QStringLiteral("1 of 3"));
  EXPECT_EQ(f.selection(), QStringLiteral("p0:4-7"));
  // From index 0 a step back wraps to the last of the three matches, the second "cat" of p1, and
  // the next step forward wraps to the first again.
  f.bloc.add(PreviousMatchRequested());
  EXPECT_EQ(f.state().matchCountLabel(), QStringLiteral("3 of 3"));
  EXPECT_EQ(f.selection(), QStringLiteral("p1:8-11"));
  f.bloc.add(NextMatchRequested());
  EXPECT_EQ(f.state().activeMatchIndex, 0);
  EXPECT_EQ(f.selection(), QStringLiteral("p0:4-7"));
  // No match: nothing to step to, and the label says so.
  f.bloc.add(QueryChanged("dog"));
  // Stepping through an empty list must keep the index at -1, not wrap it to some position.
  f.bloc.add(NextMatchRequested());
  EXPECT_EQ(f.state().activeMatchIndex, -1);
  EXPECT_EQ(f.state().matchCountLabel(), QStringLiteral("No results"));
  f.bloc.add(QueryChanged(""));
  EXPECT_TRUE(f.state().matches.isEmpty());
}

TEST(FindReplaceBlocTest, TheActiveIndexSurvivesNarrowingAndTogglingWhileItFits) {
  // The five matches start at 0, 4, 9, 13 and 21. Index 3 is the one inside "catalog".
  FindFixture f({"cat cats cat catalog cat"});
  f.bloc.add(QueryChanged("ca"));
  for (int i = 0; i < 3; ++i) f.bloc.add(NextMatchRequested());
  EXPECT_EQ(f.state().activeMatchIndex, 3);
  f.bloc.add(QueryChanged("cat"));  // still five
  EXPECT_EQ(f.state().activeMatchIndex, 3);
  EXPECT_EQ(f.selection(), QStringLiteral("p0:13-16"));
  f.bloc.add(QueryChanged("cata"));  // one: back to the first
  EXPECT_EQ(f.state().activeMatchIndex, 0);

  f.bloc.add(QueryChanged("cat"));
  f.bloc.add(NextMatchRequested());
  f.bloc.add(NextMatchRequested());
  EXPECT_EQ(f.state().activeMatchIndex, 2);
  // What survives is the index, not the place in the text: index 2 was the "cat" at 9 and is the
  // one at 21 once "cats" and "catalog" drop out.
  f.bloc.add(WholeWordToggled());  // "cat", "cat", "cat": three, index 2 fits
  EXPECT_EQ(f.state().matches.size(), 3);
  EXPECT_EQ(f.state().activeMatchIndex, 2);
  EXPECT_EQ(f.selection(), QStringLiteral("p0:21-24"));
  f.bloc.add(WholeWordToggled());
  // All the text is lower case, so matching case keeps the five matches.
  f.bloc.add(CaseSensitiveToggled());
  EXPECT_TRUE(f.state().caseSensitive);
  EXPECT_EQ(f.state().matches.size(), 5);
}

TEST(FindReplaceBlocTest, ReplacingMovesOnPastTheInsertedText) {
  FindFixture f({"cat cat", "cat"});
  // Opened before the query so that the check further down can show that replacing does not close
  // the row.
  f.bloc.add(ReplaceModeToggled());
  f.bloc.add(QueryChanged("cat"));
  f.bloc.add(ReplaceCurrentRequested("cats"));
  EXPECT_EQ(texts(*f.document), QStringList({"cats cat", "cat"}));
  // The "cat" inside "cats" is found again, but the next match is active.
  EXPECT_EQ(f.state().matches.size(), 3);
  // The inserted "cats" ends at offset 4, so the search resumes with the match at 5-8. Staying on
  // index 0 would turn "cats" into "catss" on the next replacement.
  EXPECT_EQ(f.state().activeMatchIndex, 1);
  EXPECT_EQ(f.selection(), QStringLiteral("p0:5-8"));
  // Two more replacements use up the matches at p0:5-8 and in p1, after which the active match
  // wraps round.
  f.bloc.add(ReplaceCurrentRequested("cats"));
  f.bloc.add(ReplaceCurrentRequested("cats"));
  EXPECT_EQ(texts(*f.document), QStringList({"cats cats", "cats"}));
  // After the last one, back to the first.
  EXPECT_EQ(f.state().activeMatchIndex, 0);
  // Replacing with nothing deletes the match; the replace row stays.
  f.bloc.add(QueryChanged("s"));
  f.bloc.add(ReplaceCurrentRequested(""));
  EXPECT_EQ(texts(*f.document), QStringList({"cat cats", "cats"}));
  EXPECT_TRUE(f.state().replaceMode);
  // Each replacement is one undo step.
  f.editor->undo();
  EXPECT_EQ(texts(*f.document), QStringList({"cats cats", "cats"}));
}

TEST(FindReplaceBlocTest, ReplaceAllChangesExactlyTheMatchesInOneUndoStep) {
  const QStringList start = {"a cat and a cat.", "no match here", "Cat", "the CAT sat"};
  FindFixture f(start);
  f.bloc.add(QueryChanged("cat"));
  // Taken after the query has selected its first match, as a baseline for counting the undo steps
  // of the replacements alone.
  const std::size_t entries = f.editor->history().size();
  struct Case {
    const char* name;
    QString replacement;
    QStringList expected;
  };
  const Case cases[] = {
      // A match's upper-case first letter stays; the rest is as typed.
      {"longer", "tiger", {"a tiger and a tiger.", "no match here", "Tiger", "the Tiger sat"}},
      {"shorter", "ox", {"a ox and a ox.", "no match here", "Ox", "the Ox sat"}},
      {"empty", "", {"a  and a .", "no match here", "", "the  sat"}},
      {"containing the query", "cats", {"a cats and a cats.", "no match here", "Cats", "the Cats sat"}},
      {"upper case as typed", "Lion", {"a Lion and a Lion.", "no match here", "Lion", "the Lion sat"}},
  };
  // Each case ends with an undo that restores the starting text and history size, so the cases are
  // independent of each other.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The undo does not refresh the matches, so the query is sent again to find all four.
    f.bloc.add(QueryChanged("cat"));
    ASSERT_EQ(f.state().matches.size(), 4);
    f.bloc.add(ReplaceAllRequested(c.replacement));
    EXPECT_EQ(texts(*f.document), c.expected);
    // Four replacements in three paragraphs add a single history entry, and the one undo below
    // takes all of them back.
    EXPECT_EQ(f.editor->history().size(), entries + 1);
    // The search ran again over the new text.
    EXPECT_EQ(f.state().matches.size(), c.replacement.contains("cat") ? 4 : 0);
    f.editor->undo();
    EXPECT_EQ(texts(*f.document), start);
    EXPECT_EQ(f.editor->history().size(), entries);
  }
}

TEST(FindReplaceBlocTest, AFailureInsideReplaceAllLeavesDocumentAndHistoryAsTheyWere) {
  // This is a static setting shared by all editors, turned off so that the failure provoked here
  // is handled and not asserted on. The checks below are EXPECT and not ASSERT, so the test runs
  // on to the line that turns it back on.
  Editor::setAssertOnGuardedFailure(false);
  int inserts = 0;
  // Counts insert requests only and throws on the second, when one has already been let through.
  // That makes it a failure in the middle of the work, with something to roll back. Returning null
  // leaves a request to the handlers after it.
  const Editor::RequestHandler failSecond = [&inserts](Editor&, const EditRequest& r) -> EditCommandPtr {
    if (dynamic_cast<const InsertTextRequest*>(&r) && ++inserts == 2) throw EditorException(QStringLiteral("injected"));
    return nullptr;
  };
  FindFixture f({"cat cat", "cat"}, {failSecond});
  f.bloc.add(QueryChanged("cat"));
  const std::size_t entries = f.editor->history().size();
  f.bloc.add(ReplaceAllRequested("dog"));
  EXPECT_EQ(texts(*f.document), QStringList({"cat cat", "cat"}));
  EXPECT_EQ(f.editor->history().size(), entries);
  // All three matches are there again, so the state agrees with the restored text.
  EXPECT_EQ(f.state().matches.size(), 3);
  Editor::setAssertOnGuardedFailure(true);
}

TEST(FindReplaceBlocTest, AStaleMatchIsSkippedAndTheSearchRunsAgain) {
  FindFixture f({"one cat", "cat"});
  f.bloc.add(QueryChanged("cat"));
  // The writer edits the first match away while the bar is open.
  f.editor->execute(std::make_shared<InsertTextRequest>(DocumentPosition::text("p0", 5), QStringLiteral("o")));
  EXPECT_EQ(f.state().matches.size(), 2);  // not refreshed by the edit
  // The text at the stored offsets is no longer the match, so nothing is replaced. The search that
  // follows drops the old match, and the one in p1 becomes active.
  f.bloc.add(ReplaceCurrentRequested("dog"));
  EXPECT_EQ(texts(*f.document), QStringList({"one coat", "cat"}));
  EXPECT_EQ(spots(f.state().matches.items()), QStringList({"p1:0-3"}));
  EXPECT_EQ(f.state().activeMatchIndex, 0);
}

TEST(FindReplaceBlocTest, ClosingResetsAndReopeningSearchesTheNewTarget) {
  FindFixture f({"cat"});
  f.bloc.add(ReplaceModeToggled());
  f.bloc.add(CaseSensitiveToggled());
  f.bloc.add(QueryChanged("cat"));
  f.bloc.add(FindClosed());
  // Compared as a whole with a default state, so a field added to the state later is covered as
  // well.
  EXPECT_EQ(f.state(), FindReplaceState{});
  // Opens on the same document and editor, so the options checked next can only be clear because
  // closing cleared them.
  f.bloc.add(FindOpened(*f.document, *f.editor, *f.composer));
  EXPECT_TRUE(f.state().isOpen);
  EXPECT_FALSE(f.state().replaceMode);
  EXPECT_FALSE(f.state().caseSensitive);
  EXPECT_TRUE(f.state().query.isEmpty());
  // An editor that is gone is never reached.
  f.bloc.add(QueryChanged("cat"));
  // Destroys the editor while the bloc is still open on it and has a match. The fixture shares
  // ownership of the document, so its text can still be read after the two events.
  f.editor.reset();
  f.bloc.add(ReplaceAllRequested("dog"));
  f.bloc.add(NextMatchRequested());
  EXPECT_EQ(texts(*f.document), QStringList({"cat"}));
}

}  // namespace
}  // namespace tellwick::find_replace
