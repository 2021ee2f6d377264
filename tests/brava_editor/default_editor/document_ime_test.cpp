/*
 * Checks the path from a document selection to the flat text an input method sees, and back from
 * the input method's deltas to editor requests. The serializer tests pin down how nodes and
 * offsets map to that text; the delta tests replay batches and Qt-style events against a real
 * editor and look at requests, text, selection, undo history and resend calls. The adapter tests
 * turn events into delta batches, first as plain values and then through the editor. DeltaFixture
 * joins the parts: an event or batch goes to the delta editor, which asks the Editor to change the
 * shared document and composer. Offsets in the input method's text normally start after a
 * two-character prefix, so document offset 0 of the first covered text node is offset 2 there.
 */
#include "brava_editor/core/editor_exception.h"
#include "brava_editor/core/horizontal_rule_node.h"
#include "brava_editor/core/image_node.h"
#include "brava_editor/default_editor/document_ime/document_ime_serializer.h"
#include "brava_editor/default_editor/document_ime/qt_input_method_deltas.h"
#include "brava_editor/default_editor/document_ime/text_deltas_document_editor.h"
#include "brava_editor/default_editor/newline_commands.h"
#include "editor_fixture.h"

#include <gtest/gtest.h>

namespace tellwick::editor {
namespace {

using testing::EditorFixture;
using testing::para;

// A placeholder without state, so two of them are equal whenever the type matches. The constant
// hash follows from that: equal objects must hash alike.
struct Dot final : InlinePlaceholder {
  bool equals(const InlinePlaceholder& other) const override { return dynamic_cast<const Dot*>(&other); }
  std::size_t hash() const override { return 7; }
  QString toString() const override { return "Dot"; }
};

// Keeps base and extent in the order given, so an extent before the base makes a backwards
// selection, as the "backwards" case below needs.
DocumentSelection sel(const QString& baseNode, int base, const QString& extentNode, int extent) {
  return DocumentSelection(DocumentPosition::text(baseNode, base), DocumentPosition::text(extentNode, extent));
}

// --- serialization ---

TEST(DocumentImeSerializer, TheWorkedExample) {
  // Traced through: the prefix fills 0 to 2, "Hello" 2 to 7, a newline sits at 7, the image's "~"
  // at 8, another newline at 9, and "World" fills 10 to 15. The selection therefore runs from 2 +
  // 2 = 4 to 10 + 3 = 13.
  MutableDocument doc({para("p1", "Hello"), std::make_shared<ImageNode>("img", "x.png"), para("p2", "World")});
  const DocumentImeSerializer s(doc, sel("p1", 2, "p2", 3), std::nullopt);
  EXPECT_EQ(s.imeText(), QStringLiteral(". Hello\n~\nWorld"));
  EXPECT_EQ(s.imeText().size(), 15);
  EXPECT_EQ(s.imeRangeOf("p1"), (ImeRange{2, 7}));
  EXPECT_EQ(s.imeRangeOf("img"), (ImeRange{8, 9}));
  EXPECT_EQ(s.imeRangeOf("p2"), (ImeRange{10, 15}));
  EXPECT_EQ(s.toTextEditingValue().selection, (ImeSelection{4, 13, TextAffinity::downstream}));
  // Offset 7 is both the end of "Hello" and the place before the newline, and it resolves to the
  // paragraph's end. The image takes one character but has two positions, so 8 and 9 are its
  // upstream and downstream edges.
  EXPECT_EQ(s.imeToDocumentPosition(7), DocumentPosition::text("p1", 5));
  EXPECT_EQ(s.imeToDocumentPosition(8), DocumentPosition("img", UpstreamDownstreamNodePosition::upstream()));
  EXPECT_EQ(s.imeToDocumentPosition(9), DocumentPosition("img", UpstreamDownstreamNodePosition::downstream()));
  EXPECT_EQ(s.imeToDocumentPosition(10), DocumentPosition::text("p2", 0));
}

TEST(DocumentImeSerializer, EdgeCases) {
  // The last paragraph holds "ab" with a placeholder at index 1, so its text is three units long:
  // a, U+FFFC, b. The empty first paragraph shows that a node without text still gives a valid
  // caret.
  MutableDocument doc({para("e", ""), para("six", "abcdef"), std::make_shared<HorizontalRuleNode>("hr"),
                       ParagraphNode::make("ph", SpannedText("ab", {}, {{1, std::make_shared<Dot>()}}))});
  struct Case {
    const char* name;
    DocumentSelection selection;
    PrependedCharacterPolicy policy;
    QString text;
    ImeSelection expected;
  };
  // Only the nodes the selection covers are serialized, which is why "e" is absent from the later
  // texts. Across the rule, "abcdef" ends at 8, the newline, "~" and newline take 8, 9 and 10, and
  // "ph" starts at 11, hence {8, 11}. Backwards, 4 and 1 become 6 and 3, with the base still the
  // larger and the affinity upstream.
  const std::vector<Case> cases = {
      {"caret in an empty paragraph", sel("e", 0, "e", 0), PrependedCharacterPolicy::include, ". ", {2, 2}},
      {"caret at 3 of six", sel("six", 3, "six", 3), PrependedCharacterPolicy::include, ". abcdef", {5, 5}},
      {"caret at 3 of six, no prefix", sel("six", 3, "six", 3), PrependedCharacterPolicy::exclude, "abcdef", {3, 3}},
      {"across a rule", DocumentSelection(DocumentPosition::text("six", 6), DocumentPosition::text("ph", 0)),
       PrependedCharacterPolicy::include, QStringLiteral(". abcdef\n~\na\uFFFCb"), {8, 11}},
      {"backwards", sel("six", 4, "six", 1), PrependedCharacterPolicy::include, ". abcdef",
       {6, 3, TextAffinity::upstream}},
  };
  for (const Case& c : cases) {
    const DocumentImeSerializer s(doc, c.selection, std::nullopt, c.policy);
    EXPECT_EQ(s.imeText(), c.text) << c.name;
    EXPECT_EQ(s.toTextEditingValue().selection, c.expected) << c.name;
    EXPECT_EQ(s.toTextEditingValue().composing, ImeRange::empty()) << c.name;
  }
  const DocumentImeSerializer withPlaceholder(doc, sel("ph", 0, "ph", 3), std::nullopt);
  // Three units from offset 2 give {2, 5}: the inline placeholder counts as one character of its
  // paragraph.
  EXPECT_EQ(withPlaceholder.imeRangeOf("ph"), (ImeRange{2, 5}));

  // The prefix is no document position; a selection over it is none or clamped.
  const DocumentImeSerializer s(doc, sel("six", 0, "six", 0), std::nullopt);
  // Carets at 0 and 1 lie in the prefix and give no selection, while 2 is the first real position.
  // {1, 2} is refused too, since nothing but prefix is selected, but {0, 5} reaches into the text,
  // so its start is clamped to 2 and the result is offsets 0 to 3 of "six".
  EXPECT_FALSE(s.imeToDocumentSelection(ImeSelection::collapsed(0)));
  EXPECT_FALSE(s.imeToDocumentSelection(ImeSelection::collapsed(1)));
  EXPECT_EQ(s.imeToDocumentSelection(ImeSelection::collapsed(2)), DocumentSelection::collapsed(DocumentPosition::text("six", 0)));
  EXPECT_FALSE(s.imeToDocumentSelection(ImeSelection{1, 2}));
  EXPECT_EQ(s.imeToDocumentSelection(ImeSelection{0, 5}), sel("six", 0, "six", 3));
  EXPECT_FALSE(s.imeToDocumentRange(ImeRange::empty()));
  EXPECT_TRUE(s.isPositionInsidePlaceholder(1));
  // The end of the prefix is exclusive: offset 2 already belongs to the document.
  EXPECT_FALSE(s.isPositionInsidePlaceholder(2));
  // The text ". abcdef" has 8 characters, so 8 is the last valid offset and 9 has no node to map
  // to.
  EXPECT_THROW(s.imeToDocumentPosition(9), EditorException);

  // A composing region in a node the selection does not cover.
  try {
    // The selection covers only "six", so "e" has no range in the text and the composing region
    // cannot be expressed. The call chain includes the conversion, so the test holds whether the
    // constructor or toTextEditingValue throws.
    DocumentImeSerializer(doc, sel("six", 1, "six", 1), DocumentRange(DocumentPosition::text("e", 0), DocumentPosition::text("e", 0)))
        .toTextEditingValue();
    FAIL() << "no exception";
  } catch (const EditorException& e) {
    // Only the start of the message is fixed; what follows the colon may change without breaking
    // this test.
    EXPECT_TRUE(e.message().startsWith("No such document position in the IME content: "));
  }
}

// A kept serializer stands for a new one only while nothing it read has changed.
TEST(DocumentImeSerializer, StaysCurrentOnlyWhileWhatItSerializedStands) {
  // One change to the document plus the arguments of the later isCurrentFor call. Each case
  // departs from the built state in at most one respect, so a wrong answer points at the part that
  // was not compared.
  struct Case {
    const char* name;
    std::function<void(MutableDocument&)> change;
    DocumentSelection selection;
    std::optional<DocumentRange> composing;
    PrependedCharacterPolicy policy;
    bool current;
  };
  const DocumentSelection asBuilt = sel("a", 1, "b", 2);
  const auto none = [](MutableDocument&) {};
  // An edit to "c" or a node added ahead of "a" leaves the serializer current, because the text
  // and its offsets come only from the covered nodes "a" and "b". A node inserted between those
  // two does count, as it would add its own text and newline.
  const std::vector<Case> cases = {
      {"nothing changed", none, asBuilt, std::nullopt, PrependedCharacterPolicy::include, true},
      {"a covered node replaced by its edited copy",
       [](MutableDocument& d) { d.replaceNodeById("b", para("b", "twoX")); }, asBuilt, std::nullopt,
       PrependedCharacterPolicy::include, false},
      {"a node put between the covered ones",
       [](MutableDocument& d) { d.insertNodeAfter("a", para("n", "new")); }, asBuilt, std::nullopt,
       PrependedCharacterPolicy::include, false},
      {"a node outside the selection edited", [](MutableDocument& d) { d.replaceNodeById("c", para("c", "3")); },
       asBuilt, std::nullopt, PrependedCharacterPolicy::include, true},
      {"a node before the selection added", [](MutableDocument& d) { d.insertNodeAt(0, para("z", "first")); },
       asBuilt, std::nullopt, PrependedCharacterPolicy::include, true},
      {"another selection", none, sel("a", 1, "b", 3), std::nullopt, PrependedCharacterPolicy::include, false},
      {"a composing region", none, asBuilt, DocumentRange(DocumentPosition::text("b", 0), DocumentPosition::text("b", 1)),
       PrependedCharacterPolicy::include, false},
      {"the other prefix policy", none, asBuilt, std::nullopt, PrependedCharacterPolicy::exclude, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MutableDocument doc({para("a", "one"), para("b", "two"), para("c", "three")});
    const DocumentImeSerializer s(doc, asBuilt, std::nullopt);
    c.change(doc);
    EXPECT_EQ(s.isCurrentFor(doc, c.selection, c.composing, c.policy), c.current);
    // A "still current" answer is checked against its purpose: a serializer built afresh from the
    // changed document must give the same editing value, or keeping the old one would hand stale
    // text to the input method.
    if (c.current) {
      const DocumentImeSerializer fresh(doc, c.selection, c.composing, c.policy);
      EXPECT_EQ(fresh.toTextEditingValue(), s.toTextEditingValue());
    }
  }
  // Equal content is not enough. The twin has the same ids and texts, yet a serializer built on
  // one document is not current for another.
  MutableDocument doc({para("a", "one"), para("b", "two"), para("c", "three")});
  const MutableDocument twin({para("a", "one"), para("b", "two"), para("c", "three")});
  EXPECT_FALSE(DocumentImeSerializer(doc, asBuilt, std::nullopt).isCurrentFor(twin, asBuilt, std::nullopt));
}

TEST(DocumentImeSerializer, EveryOffsetRoundTrips) {
  // The mix matters: a surrogate pair, two non-text nodes, an empty paragraph whose start and end
  // share one offset, and a combining accent. The offset between "e" and its accent must
  // round-trip exactly; only the inside of a surrogate pair may move.
  MutableDocument doc({para("a", "Hi \U0001F600 there"), std::make_shared<ImageNode>("i", "x.png"), para("b", ""),
                       std::make_shared<HorizontalRuleNode>("h"), para("c", "e\u0301nd")});
  for (const auto policy : {PrependedCharacterPolicy::include, PrependedCharacterPolicy::exclude}) {
    const DocumentImeSerializer s(doc, sel("a", 0, "c", 4), std::nullopt, policy);
    // Offsets in the prefix have no document position, so the walk starts at 2 with the prefix and
    // at 0 without it.
    const int from = static_cast<int>(s.placeholderPrefix().size());
    for (int offset = from; offset <= s.imeText().size(); ++offset) {
      // The loop includes the offset after the last character, where at() has nothing to read, so
      // the bound is tested first. With the prefix the emoji's halves are at 5 and 6, and offset 6
      // comes back as 5.
      if (offset < s.imeText().size() && s.imeText().at(offset).isLowSurrogate()) {
        // Between the halves of the emoji: its start.
        EXPECT_EQ(s.documentToImePosition(s.imeToDocumentPosition(offset)), offset - 1);
        continue;
      }
      EXPECT_EQ(s.documentToImePosition(s.imeToDocumentPosition(offset)), offset) << offset;
    }
  }
}

// --- delta application ---

// Records the type of every request the editor is asked to run.
struct Recorded {
  // Type names in the order the editor was asked for them. Requests made while setting up a test
  // land here too, so a test clears the list before the part it measures.
  QStringList requests;
};

// Swaps the editor made by EditorFixture for one that records requests, uses the same document and
// composer, and runs no reactions. The lambdas capture this, so a fixture must stay where it was
// built.
struct DeltaFixture {
  explicit DeltaFixture(std::vector<NodePtr> nodes) : f(std::move(nodes)) {
    // The recorder comes first and returns nullptr, so it sees a request and leaves making the
    // command to the handlers added after it. Placed later, it would not see requests that an
    // earlier handler had taken.
    std::vector<Editor::RequestHandler> handlers{[this](Editor&, const EditRequest& r) -> EditCommandPtr {
      recorded.requests << r.typeName();
      return nullptr;
    }};
    for (auto& h : testing::allHandlers()) handlers.push_back(h);
    // This has to come before the delta editor is made, which is given a reference to the editor
    // in place at that moment. The clock reads f.now, so a test moves time simply by raising that
    // field.
    f.editor = std::make_unique<Editor>(
        std::vector<EditContext::Entry>{{"document", f.document}, {"composer", f.composer}}, handlers,
        std::vector<std::shared_ptr<EditReaction>>{}, [this] { return f.now; });
    deltas = std::make_unique<TextDeltasDocumentEditor>(*f.editor, *f.document, *f.composer);
    deltas->setOnResendNeeded([this] { ++resends; });
  }
  // Needs a selection, since the optional is dereferenced unchecked. It serializes afresh on each
  // call, so the result matches the document as it is now and not as it was at the previous batch.
  ImeValue value() const {
    return DocumentImeSerializer(*f.document, *f.composer->selection(), f.composer->composingRegionValue())
        .toTextEditingValue();
  }
  // What a Qt input method event does, through the adapter.
  bool send(const InputMethodEventData& event) {
    f.now += 1000000;  // no typing-speed grouping: only the composition's own
    return deltas->applyInputMethodEvent(event);
  }
  // Declared before deltas so that it is destroyed after it: the delta editor refers to the
  // editor, document and composer held in here.
  EditorFixture f;
  Recorded recorded;
  std::unique_ptr<TextDeltasDocumentEditor> deltas;
  int resends = 0;
};

InputMethodEventData preedit(const QString& text) {
  InputMethodEventData e;
  e.preeditString = text;
  return e;
}
// The replacement start is relative to the caret, and the defaults replace nothing extra. With the
// caret at 4, commit("AB", -2, 2) covers 2 to 4, the word just typed.
InputMethodEventData commit(const QString& text, int replacementStart = 0, int replacementLength = 0) {
  InputMethodEventData e;
  e.commitString = text;
  e.replacementStart = replacementStart;
  e.replacementLength = replacementLength;
  return e;
}

TEST(TextDeltasDocumentEditor, RequestsForEachPath) {
  struct Case {
    const char* name;
    std::vector<NodePtr> nodes;
    DocumentSelection selection;
    // A function of the current value and not a ready batch, because a delta carries the text it
    // was made against and that text is known only once the case's selection is set.
    std::function<ImeDeltas(const ImeValue&)> batch;
    QStringList requests;
    QStringList texts;  // of the first nodes
  };
  const auto rule = [] { return std::make_shared<HorizontalRuleNode>("hr"); };
  // The offsets in the batches count the prefix. A caret after "abc" is therefore 5, and deleting
  // {1, 2} removes the prefix's own space. That is how Backspace at a paragraph start shows
  // itself, as there is no earlier character of the paragraph to delete. On the image the text is
  // ". ~", so offset 3 is the downstream edge. Between "abcde" and "fghij" the newline is {7, 8}.
  const std::vector<Case> cases = {
      {"a letter at the end, caret already there",
       {para("a", "abc")},
       sel("a", 3, "a", 3),
       [](const ImeValue& v) { return ImeDeltas{ImeDelta::insertion(v.text, 5, "d", ImeSelection::collapsed(6), {})}; },
       {"InsertTextRequest"},
       {"abcd"}},
      {"Backspace at a paragraph start",
       {para("a", "one"), para("b", "two")},
       sel("b", 0, "b", 0),
       [](const ImeValue& v) { return ImeDeltas{ImeDelta::deletion(v.text, {1, 2}, ImeSelection::collapsed(1), {})}; },
       {"DeleteUpstreamAtBeginningOfNodeRequest"},
       {"onetwo"}},
      {"Backspace inside text",
       {para("a", "abcd")},
       sel("a", 3, "a", 3),
       [](const ImeValue& v) { return ImeDeltas{ImeDelta::deletion(v.text, {4, 5}, ImeSelection::collapsed(4), {})}; },
       {"ChangeSelectionRequest", "DeleteSelectionRequest"},
       {"abd"}},
      {"a space inside the prefix is the input method's own",
       {para("a", "ab")},
       sel("a", 0, "a", 0),
       [](const ImeValue& v) { return ImeDeltas{ImeDelta::insertion(v.text, 1, " ", ImeSelection::collapsed(2), {})}; },
       {},
       {"ab"}},
      {"typing on an image's downstream edge makes a paragraph first",
       {para("a", "x"), std::make_shared<ImageNode>("img", "x.png")},
       DocumentSelection::collapsed(DocumentPosition("img", UpstreamDownstreamNodePosition::downstream())),
       [](const ImeValue& v) { return ImeDeltas{ImeDelta::insertion(v.text, 3, "q", ImeSelection::collapsed(4), {})}; },
       {"ChangeSelectionRequest", "InsertNewlineAtCaretRequest", "InsertTextRequest"},
       {"x", "", "q"}},
      {"an autocorrected word is replaced at the caret",
       {para("a", "teh cat")},
       sel("a", 3, "a", 3),
       [](const ImeValue& v) {
         // {2, 5} is "teh" at document offsets 0 to 3. The word is selected first and the new text
         // then goes in over that selection, which is why two requests are expected.
         return ImeDeltas{ImeDelta::replacement(v.text, {2, 5}, "the", ImeSelection::collapsed(5), {})};
       },
       {"ChangeSelectionRequest", "InsertPlainTextAtCaretRequest"},
       {"the cat"}},
      {"deleting the newline between two paragraphs merges them",
       {para("a", "abcde"), para("b", "fghij")},
       sel("a", 0, "b", 5),
       [](const ImeValue& v) { return ImeDeltas{ImeDelta::deletion(v.text, {7, 8}, ImeSelection::collapsed(7), {})}; },
       {"ChangeSelectionRequest", "DeleteSelectionRequest"},
       {"abcdefghij"}},
      {"a letter as Qt's commit brings it: the closing caret stands, so nothing more is asked",
       {para("a", "abc")},
       sel("a", 3, "a", 3),
       [](const ImeValue& v) {
         // The second delta is made against the text the first one leaves, so its text already
         // includes the "d". Its caret at 6 is where the insertion put it, hence no selection
         // request.
         return ImeDeltas{ImeDelta::insertion(v.text, 5, "d", ImeSelection::collapsed(6), {}),
                          ImeDelta::nonTextUpdate(v.text + "d", ImeSelection::collapsed(6), {})};
       },
       {"InsertTextRequest"},
       {"abcd"}},
      {"a non-text update asks only for what differs: the caret, not the region",
       {para("a", "abc")},
       sel("a", 3, "a", 3),
       [](const ImeValue& v) { return ImeDeltas{ImeDelta::nonTextUpdate(v.text, ImeSelection::collapsed(3), {})}; },
       {"ChangeSelectionRequest"},
       {"abc"}},
      {"a non-text update into the prefix changes nothing",
       {para("a", "ab"), rule()},
       sel("a", 1, "a", 1),
       [](const ImeValue& v) { return ImeDeltas{ImeDelta::nonTextUpdate(v.text, ImeSelection::collapsed(1), {})}; },
       {},
       {"ab"}},
  };
  for (const Case& c : cases) {
    DeltaFixture d(c.nodes);
    d.f.run(std::make_shared<ChangeSelectionRequest>(c.selection, SelectionChangeType::placeCaret, "userInteraction"));
    // The selection just set went through the recording editor, so it would otherwise stand first
    // in the list.
    d.recorded.requests.clear();
    // True is expected even where no request follows: a batch that rightly changes nothing is
    // handled, not refused, so no resend is due.
    EXPECT_TRUE(d.deltas->applyDeltas(c.batch(d.value()))) << c.name;
    EXPECT_EQ(d.recorded.requests, c.requests) << c.name;
    // The text of the image case's third node is the new paragraph's.
    QStringList texts;
    for (const auto& n : *d.f.document) {
      if (const auto* t = dynamic_cast<const TextNode*>(n.get())) texts << t->text().textWithPlaceholders();
    }
    // An image contributes no entry to texts, so the list for that case is "x", "q". The empty
    // string goes in at the image's place to line it up with the expected "x", "", "q".
    if (c.texts.size() == 3) texts.insert(1, "");
    EXPECT_EQ(texts.mid(0, c.texts.size()), c.texts) << c.name;
    EXPECT_FALSE(d.f.editor->isInTransaction()) << c.name;
  }
}

TEST(TextDeltasDocumentEditor, ABatchIsOneUndoStep) {
  DeltaFixture d({para("a", "abc")});
  d.f.caret("a", 3);
  const std::size_t before = d.f.editor->history().size();
  ImeValue v = d.value();
  ImeDeltas batch;
  // Each delta is applied to v before the next is built, so the three are made against ". abc", ".
  // abcx" and ". abcxy", with carets at 5, 6 and 7. Built from one unchanged value, the second
  // would not match the text it meets.
  for (const QString& letter : {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}) {
    const ImeDelta delta = ImeDelta::insertion(v.text, v.selection.extentOffset, letter,
                                               ImeSelection::collapsed(v.selection.extentOffset + 1), {});
    batch.push_back(delta);
    v = delta.apply(v);
  }
  ASSERT_TRUE(d.deltas->applyDeltas(batch));
  EXPECT_EQ(d.f.textOf("a"), "abcxyz");
  EXPECT_EQ(d.f.editor->history().size(), before + 1);
  d.f.editor->undo();
  EXPECT_EQ(d.f.textOf("a"), "abc");
}

TEST(TextDeltasDocumentEditor, ACompositionIsOneStepAndACancelLeavesNoTrace) {
  DeltaFixture d({para("a", "Hi ")});
  d.f.caret("a", 3);
  d.f.type("a", 3, "x");  // an earlier edit, undone, so a redo list exists
  d.f.editor->undo();
  const std::size_t historyBefore = d.f.editor->history().size();
  const std::size_t futureBefore = d.f.editor->future().size();
  const QString before = d.f.document->toString();

  ASSERT_TRUE(d.send(preedit("n")));
  // The second preedit replaces the first instead of adding to it, so the text is "Hi ni" and the
  // composing region grows to offsets 3 to 5.
  ASSERT_TRUE(d.send(preedit("ni")));
  EXPECT_EQ(d.f.textOf("a"), "Hi ni");
  ASSERT_TRUE(d.f.composer->composingRegionValue());
  EXPECT_EQ(*d.f.composer->composingRegionValue(),
            DocumentRange(DocumentPosition::text("a", 3), DocumentPosition::text("a", 5)));

  ASSERT_TRUE(d.send(commit(QStringLiteral("你"))));
  EXPECT_EQ(d.f.textOf("a"), QStringLiteral("Hi 你"));
  EXPECT_FALSE(d.f.composer->composingRegionValue());
  // The committed character is one UTF-16 unit in place of the two letters, so the caret ends at 3
  // + 1 = 4.
  EXPECT_EQ(d.f.composer->selection(), DocumentSelection::collapsed(DocumentPosition::text("a", 4)));
  // Two preedits and a commit add one entry together, and the single undo below takes the document
  // back to its state before the first of them.
  EXPECT_EQ(d.f.editor->history().size(), historyBefore + 1);
  d.f.editor->undo();
  EXPECT_EQ(d.f.document->toString(), before);

  // Cancelled: the bytes and both history lists as they were.
  DeltaFixture c({para("a", "Hi ")});
  c.f.caret("a", 3);
  c.f.type("a", 3, "x");
  c.f.editor->undo();
  const auto history = c.f.editor->history();
  const auto future = c.f.editor->future();
  ASSERT_TRUE(c.send(preedit("ni")));
  // An event with no preedit and no commit takes the composed text away. Both lists must then
  // equal the earlier ones, so a cancelled composition neither adds an undo step nor costs the
  // user the redo list.
  ASSERT_TRUE(c.send(InputMethodEventData{}));
  EXPECT_EQ(c.f.textOf("a"), "Hi ");
  EXPECT_FALSE(c.f.composer->composingRegionValue());
  EXPECT_EQ(c.f.editor->history(), history);
  EXPECT_EQ(c.f.editor->future(), future);
  // Compares across the two fixtures, which went through the same set-up and so must hold equally
  // many redo entries.
  EXPECT_EQ(futureBefore, future.size());
}

TEST(TextDeltasDocumentEditor, AnEventThatBringsNoTextKeepsTheSelectedText) {
  InputMethodEventData selectionOnly;
  selectionOnly.selection = std::pair(0, 1);
  for (const InputMethodEventData& event : {InputMethodEventData{}, selectionOnly}) {
    DeltaFixture d({para("a", "abcd")});
    // Typing and undoing leaves an entry in the redo list. Without it, the later comparison could
    // not show that an event without text leaves that list alone.
    d.f.type("a", 0, "x");
    d.f.editor->undo();
    // Selects "bc". Treating the absent text as an empty replacement would delete it, leaving
    // "ad".
    d.f.select(DocumentPosition::text("a", 1), DocumentPosition::text("a", 3));
    const auto history = d.f.editor->history();
    const auto future = d.f.editor->future();
    ASSERT_TRUE(d.send(event));
    EXPECT_EQ(d.f.textOf("a"), "abcd");
    EXPECT_FALSE(d.deltas->isComposing());
    EXPECT_EQ(d.f.editor->future(), future);
    EXPECT_EQ(d.f.editor->history().size(), history.size());
  }
}

TEST(TextDeltasDocumentEditor, CompositionsFormUndoStepsAsTypedWordsDo) {
  const auto syllable = [](const QString& jamo, const QString& whole) {
    return std::vector<InputMethodEventData>{preedit(jamo), preedit(whole), commit(whole)};
  };
  // A caret move as a click makes it: the composing region goes with it.
  const auto click = [](DeltaFixture& d) {
    d.f.editor->execute({std::make_shared<ChangeSelectionRequest>(DocumentSelection::collapsed(DocumentPosition::text("a", 2)),
                                                                  SelectionChangeType::placeCaret, QStringLiteral("userInteraction")),
                         std::make_shared<ClearComposingRegionRequest>()});
  };
  struct Case {
    const char* name;
    qint64 gap;  // microseconds between events
    // Runs after the first syllable's last preedit. An empty function means no interruption, and
    // the loop tests for that to decide whether the syllable gets its own commit.
    std::function<void(DeltaFixture&)> between;
    QString text;
    QString afterOneUndo;
    std::size_t steps;
  };
  // Grouping depends on the gap: at 20000 microseconds two finished syllables share one step, at
  // 1000000 they make two. Ending the first syllable from outside separates them even at the short
  // gap. After the click at offset 2 the second syllable lands between "Hi" and the space, so one
  // undo removes just that one.
  const std::vector<Case> cases = {
      {"two syllables within the typing gap", 20000, {}, QStringLiteral("Hi 한글"), "Hi ", 1},
      {"two syllables a second apart", 1000000, {}, QStringLiteral("Hi 한글"), QStringLiteral("Hi 한"), 2},
      {"a click ends the first one without the input method's word", 20000, click, QStringLiteral("Hi글 한"),
       QStringLiteral("Hi 한"), 2},
      {"an edit from elsewhere ends the first one", 20000,
       [](DeltaFixture& d) { d.deltas->commitOpenComposition(); }, QStringLiteral("Hi 한글"), QStringLiteral("Hi 한"), 2},
  };
  for (const Case& c : cases) {
    DeltaFixture d({para("a", "Hi ")});
    d.f.caret("a", 3);
    const std::size_t before = d.f.editor->history().size();
    // Calls the delta editor directly because DeltaFixture::send moves the clock a full second per
    // event, which would turn the short-gap cases into long ones.
    const auto send = [&](const InputMethodEventData& e) {
      d.f.now += c.gap;
      return d.deltas->applyInputMethodEvent(e);
    };
    std::vector<InputMethodEventData> first = syllable(QStringLiteral("ㅎ"), QStringLiteral("한"));
    // Ended from outside, the first syllable has no commit of its own.
    if (c.between) first.pop_back();
    for (const auto& e : first) ASSERT_TRUE(send(e)) << c.name;
    if (c.between) {
      d.f.now += c.gap;
      c.between(d);
    }
    for (const auto& e : syllable(QStringLiteral("ㄱ"), QStringLiteral("글"))) ASSERT_TRUE(send(e)) << c.name;
    EXPECT_EQ(d.f.textOf("a"), c.text) << c.name;
    EXPECT_EQ(d.f.editor->history().size() - before, c.steps) << c.name;
    d.f.editor->undo();
    EXPECT_EQ(d.f.textOf("a"), c.afterOneUndo) << c.name;
    d.f.editor->redo();
    EXPECT_EQ(d.f.textOf("a"), c.text) << c.name;
  }
}

TEST(TextDeltasDocumentEditor, AnEditFromElsewhereCommitsTheOpenCompositionFirst) {
  DeltaFixture d({para("a", "Hi ")});
  d.f.caret("a", 3);
  ASSERT_TRUE(d.send(preedit("ni")));
  // Counted while the composition is still open. Its entry is already in the history, so closing
  // it must not add another, and the one undo below removes "ni" as a whole.
  const std::size_t entries = d.f.editor->history().size();
  d.deltas->commitOpenComposition();
  EXPECT_FALSE(d.deltas->isComposing());
  EXPECT_FALSE(d.f.composer->composingRegionValue());
  EXPECT_EQ(d.f.textOf("a"), "Hi ni");
  EXPECT_EQ(d.f.editor->history().size(), entries);
  d.f.editor->undo();
  EXPECT_EQ(d.f.textOf("a"), "Hi ");
}

TEST(TextDeltasDocumentEditor, BadBatchesEndCleanlyAndAskForAResend) {
  DeltaFixture d({para("a", "abc")});
  // No selection: dropped.
  EXPECT_FALSE(d.deltas->applyDeltas({ImeDelta::insertion(". abc", 5, "x", ImeSelection::collapsed(6), {})}));
  // With no caret set there is nothing to apply a delta to. The batch is refused, and the callback
  // fires once so that the input method's state can be sent again.
  EXPECT_EQ(d.resends, 1);
  d.f.caret("a", 3);
  // Stays usable for the whole test, since each refused batch leaves the document at "abc". The
  // text is ". abc", 5 long, so 40 lies beyond it.
  const ImeValue v = d.value();
  // Made against another text, past the text, text inside the prefix.
  for (const ImeDelta& bad : {ImeDelta::insertion("stale", 5, "x", ImeSelection::collapsed(6), {}),
                              ImeDelta::insertion(v.text, 40, "x", ImeSelection::collapsed(41), {}),
                              ImeDelta::deletion(v.text, {3, 40}, ImeSelection::collapsed(3), {}),
                              ImeDelta::insertion(v.text, 0, "zz", ImeSelection::collapsed(2), {})}) {
    EXPECT_FALSE(d.deltas->applyDeltas({bad}));
    EXPECT_FALSE(d.f.editor->isInTransaction());
    EXPECT_EQ(d.f.textOf("a"), "abc");
  }
  // One resend for the batch without a selection plus one for each of the four bad deltas: 1 + 4 =
  // 5.
  EXPECT_EQ(d.resends, 5);
  // An unknown kind is skipped and the rest applies.
  ImeDelta unknown;
  unknown.kind = ImeDelta::Kind::unknown;
  EXPECT_TRUE(d.deltas->applyDeltas({unknown, ImeDelta::insertion(v.text, 5, "d", ImeSelection::collapsed(6), {})}));
  EXPECT_EQ(d.f.textOf("a"), "abcd");
}

TEST(TextDeltasDocumentEditor, AFailureInsideABatchEndsItsTransaction) {
  // Throws from inside the edit, once: it disarms itself before throwing, so the next batch can
  // run through the same reaction.
  struct Boom final : EditReaction {
    bool armed = true;
    void modifyContent(EditContext&, RequestDispatcher&, const EditEvents&) override {
      if (armed) {
        armed = false;
        throw std::runtime_error("injected");
      }
    }
  };
  auto boom = std::make_shared<Boom>();
  EditorFixture f({para("a", "abc")}, {boom});
  // Has to come before the caret is set, because that edit also runs the reactions and would use
  // up the one failure.
  boom->armed = false;
  f.caret("a", 3);
  TextDeltasDocumentEditor deltas(*f.editor, *f.document, *f.composer);
  int resends = 0;
  deltas.setOnResendNeeded([&] { ++resends; });
  std::vector<int> notified;
  f.composer->selectionNotifier().addListener([&] { notified.push_back(1); });
  // A static setting, so it outlives this test and is put back right after the failing call. That
  // call is checked with EXPECT and not ASSERT, which would leave the test on failure and skip the
  // restoring line.
  Editor::setAssertOnGuardedFailure(false);
  boom->armed = true;
  // Serializes anew on each call, because the test does not assume what text and caret the failed
  // batch left behind.
  const auto v = [&] {
    return DocumentImeSerializer(*f.document, *f.composer->selection(), std::nullopt).toTextEditingValue();
  };
  EXPECT_FALSE(deltas.applyDeltas({ImeDelta::insertion(v().text, 5, "x", ImeSelection::collapsed(6), {})}));
  Editor::setAssertOnGuardedFailure(true);
  EXPECT_FALSE(f.editor->isInTransaction());
  EXPECT_FALSE(deltas.isInBatch());
  EXPECT_EQ(resends, 1);
  // Drops notifications from before and during the failure, so the last check speaks only for the
  // second batch: selection listeners must still be told after an earlier batch has thrown.
  notified.clear();
  EXPECT_TRUE(deltas.applyDeltas({ImeDelta::insertion(v().text, v().selection.extentOffset, "y",
                                                      ImeSelection::collapsed(v().selection.extentOffset + 1), {})}));
  // Looks at the ending alone, which leaves open whether the "x" of the failed batch is in the
  // text.
  EXPECT_TRUE(f.textOf("a").endsWith("y"));
  EXPECT_FALSE(notified.empty());
}

// --- the Qt adapter ---

TEST(QtInputMethodDeltas, EventsBecomeBatches) {
  // Plain values with no editor behind them: a caret after "ab", an open composition "ni" at 4 to
  // 6, and "cd" selected at 4 to 6.
  const ImeValue caret{". ab", ImeSelection::collapsed(4), {}};
  const ImeValue composingNi{". abni", ImeSelection::collapsed(6), {4, 6}};
  const ImeValue selected{". abcd", ImeSelection{4, 6}, {}};
  struct Case {
    const char* name;
    ImeValue current;
    InputMethodEventData event;
    QString text;           // after the batch
    ImeSelection selection;
    ImeRange composing;
    // Two when the event changes text, one change and a closing non-text update; one when only the
    // closing update is needed.
    std::size_t deltas;
  };
  InputMethodEventData cursorInside = preedit("nih");
  // Counts from the start of the preedit, so with the preedit at 4 the caret goes to 5 while the
  // composing region still spans 4 to 7.
  cursorInside.cursor = 1;
  InputMethodEventData selectionOnly;
  // Counted without the prefix: 0 and 2 become {2, 4} in the input method's text.
  selectionOnly.selection = std::pair(0, 2);
  InputMethodEventData commitThenPreedit = commit("你");
  commitThenPreedit.preeditString = "h";
  // The clamped replacement runs from 4 - 40 = -36 to 54 and is cut to 2 to 4, so the prefix
  // survives. In the last case the range starts one before the selection, at 3, and the selected
  // "cd" goes as well, which leaves ". a".
  const std::vector<Case> cases = {
      {"preedit starts", caret, preedit("n"), ". abn", ImeSelection::collapsed(5), {4, 5}, 2},
      {"preedit grows", composingNi, preedit("nih"), ". abnih", ImeSelection::collapsed(7), {4, 7}, 2},
      {"cursor inside the preedit", composingNi, cursorInside, ". abnih", ImeSelection::collapsed(5), {4, 7}, 2},
      {"commit", composingNi, commit("你"), QStringLiteral(". ab你"), ImeSelection::collapsed(5), {}, 2},
      {"commit and a new preedit", composingNi, commitThenPreedit, QStringLiteral(". ab你h"), ImeSelection::collapsed(6),
       {5, 6}, 2},
      {"commit replacing the word before the caret", caret, commit("AB", -2, 2), ". AB", ImeSelection::collapsed(4), {}, 2},
      {"cancel", composingNi, InputMethodEventData{}, ". ab", ImeSelection::collapsed(4), {}, 2},
      {"a selection alone", caret, selectionOnly, ". ab", ImeSelection{2, 4}, {}, 1},
      {"a replacement past the text is clamped", caret, commit("x", -40, 90), ". x", ImeSelection::collapsed(3), {}, 2},
      // Over a selection only an event that brings text replaces it.
      {"an empty event over a selection", selected, InputMethodEventData{}, ". abcd", ImeSelection{4, 6}, {}, 1},
      {"a selection alone over a selection", selected, selectionOnly, ". abcd", ImeSelection{2, 4}, {}, 1},
      {"a commit over a selection", selected, commit("X"), ". abX", ImeSelection::collapsed(5), {}, 2},
      {"a preedit over a selection", selected, preedit("n"), ". abn", ImeSelection::collapsed(5), {4, 5}, 2},
      {"a replacement over a selection", selected, commit("", -1, 1), ". a", ImeSelection::collapsed(3), {}, 2},
  };
  for (const Case& c : cases) {
    const ImeDeltas batch = QtInputMethodDeltas::deltasFor(c.current, 2, c.event);
    ASSERT_EQ(batch.size(), c.deltas) << c.name;
    ImeValue v = c.current;
    for (const ImeDelta& delta : batch) {
      // The batch must form a chain: each delta is made against the text its predecessor produced,
      // and the running value starts from the current one.
      EXPECT_EQ(delta.oldText, v.text) << c.name;
      v = delta.apply(v);
    }
    EXPECT_EQ(v.text, c.text) << c.name;
    EXPECT_EQ(v.selection, c.selection) << c.name;
    EXPECT_EQ(v.composing, c.composing) << c.name;
    EXPECT_EQ(batch.back().kind, ImeDelta::Kind::nonTextUpdate) << c.name;
  }
  InputMethodEventData formats = preedit("ab");
  // The preedit is 2 long. {-3, 4} covers -3 to 1 and is cut to start 0, length 1; {1, 9} is cut
  // to length 1; {5, 1} begins past the end and is dropped, leaving two.
  formats.formats = {{-3, 4}, {1, 9}, {5, 1}};
  const auto clamped = QtInputMethodDeltas::clampedFormats(formats);
  ASSERT_EQ(clamped.size(), 2u);
  EXPECT_EQ(clamped[0].start, 0);
  EXPECT_EQ(clamped[0].length, 1);
  EXPECT_EQ(clamped[1].length, 1);
}

TEST(QtInputMethodDeltas, ScriptsKeepEveryGraphemeWhole) {
  struct Case {
    const char* name;
    QString start;
    std::vector<InputMethodEventData> events;
    QString result;
  };
  const std::vector<Case> cases = {
      {"Chinese", "", {preedit("ni"), preedit("nihao"), commit(QStringLiteral("你好"))}, QStringLiteral("你好")},
      {"Japanese", "a", {preedit("ko"), preedit(QStringLiteral("こ")), commit(QStringLiteral("こんにちは"))},
       QStringLiteral("aこんにちは")},
      // The syllable is rebuilt jamo by jamo, then the next one starts.
      {"Korean", "",
       {preedit(QStringLiteral("ㅎ")), preedit(QStringLiteral("하")), preedit(QStringLiteral("한")),
        [] {
          // A single event both commits the finished syllable and opens the next one, so the old
          // composing region must be closed and a new one started after it in the same step.
          InputMethodEventData e = commit(QStringLiteral("한"));
          e.preeditString = QStringLiteral("ㄱ");
          return e;
        }(),
        preedit(QStringLiteral("그")), preedit(QStringLiteral("글")), commit(QStringLiteral("글"))},
       QStringLiteral("한글")},
      {"an emoji between letters", "ab", {commit(QStringLiteral("\U0001F600"))}, QStringLiteral("a\U0001F600b")},
      {"a family joined by ZWJ", "x",
       {preedit(QStringLiteral("\U0001F468\u200D\U0001F469")),
        commit(QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"))},
       QStringLiteral("x\U0001F468\u200D\U0001F469\u200D\U0001F467")},
      {"a combining accent over a dead key", "caf", {preedit(QStringLiteral("\u00B4")), commit(QStringLiteral("e\u0301"))},
       QStringLiteral("cafe\u0301")},
  };
  for (const Case& c : cases) {
    DeltaFixture d({para("a", c.start)});
    d.f.caret("a", static_cast<int>(c.start.size()));
    // Most cases type at the end, but this one needs the caret between the letters. Comparing with
    // a std::string compares characters; two const char pointers would compare addresses.
    if (c.name == std::string("an emoji between letters")) d.f.caret("a", 1);
    for (const auto& e : c.events) ASSERT_TRUE(d.send(e)) << c.name;
    EXPECT_EQ(d.f.textOf("a"), c.result) << c.name;
    EXPECT_FALSE(d.f.composer->composingRegionValue()) << c.name;
    // A resend here would mean that a batch was refused on the way, even if the final text
    // happened to come out right.
    EXPECT_EQ(d.resends, 0) << c.name;
  }
}

}  // namespace
}  // namespace tellwick::editor
