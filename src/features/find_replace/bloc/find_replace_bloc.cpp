/*
 * Turns find-bar events into searches, selection moves and edits in one editor's document. A
 * changed query or switch goes into the state first; runSearch then reads it from there, lists the
 * matches, picks the active one and has it selected in the editor. Both replace handlers edit
 * inside one guarded transaction and then search again, because an edit can shift the offsets in
 * the old list. The editor is a raw pointer paired with a weak lifetime token, so it is read
 * through targetEditor, which checks the token first.
 */
#include "features/find_replace/bloc/find_replace_bloc.h"

#include <QRegularExpression>

#include <algorithm>

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/document.h"
#include "brava_editor/core/document_node.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/default_editor/deletion_commands.h"
#include "brava_editor/default_editor/text_commands.h"
#include "platform/text/ecma_pattern.h"

namespace tellwick::find_replace {

namespace {

using editor::DocumentPosition;

// The characters a pattern gives a meaning, each escaped so that the query
// matches as typed ("a.b" never matches "axb").
QString findEscapeLiterally(const QString& query) {
  static const QString special = QStringLiteral(".*+?^${}()|[]\\");
  QString out;
  // Room for the worst case, in which each character needs a backslash.
  out.reserve(query.size() * 2);
  for (const QChar c : query) {
    if (special.contains(c)) out += QLatin1Char('\\');
    out += c;
  }
  return out;
}

// No Unicode properties: "\b" stands between ASCII word characters and the rest.
std::optional<QRegularExpression> findBuildPattern(const QString& query, bool caseSensitive, bool wholeWord) {
  // An empty pattern would match at every position, so an empty query gives no pattern, and
  // searchDocument then returns no matches.
  if (query.isEmpty()) return std::nullopt;
  QString source = findEscapeLiterally(query);
  // The boundaries go on after escaping, or their own backslashes would be escaped too. With them
  // "cat" is found in "cat." but not in "cats".
  if (wholeWord) source = QStringLiteral("\\b") + source + QStringLiteral("\\b");
  const std::optional<QString> translated = exporting::translateUserPattern(source);
  if (!translated) return std::nullopt;
  QRegularExpression pattern(*translated, caseSensitive ? QRegularExpression::NoPatternOption
                                                        : QRegularExpression::CaseInsensitiveOption);
  if (!pattern.isValid()) return std::nullopt;
  return pattern;
}

// The base lies at the match's start and the extent just past its last character, as match.end is
// exclusive.
editor::DocumentSelection findSelectionOf(const FindMatch& match) {
  return editor::DocumentSelection(DocumentPosition::text(match.nodeId, match.start),
                                   DocumentPosition::text(match.nodeId, match.end));
}

}  // namespace

FindReplaceBloc::FindReplaceBloc() : Bloc(FindReplaceState{}) {
  on<FindOpened>([this](const FindOpened& e, Emit& emitter) {
    editor_ = e.editor;
    // The weak token expires with the editor, which lets targetEditor tell that the raw pointer
    // may no longer be used. Without an editor an empty token is stored, and that counts as
    // expired.
    editorAlive_ = e.editor ? e.editor->lifetime() : std::weak_ptr<const void>();
    emitter(state().copyWith({.isOpen = true}));
    // A query still in the state is searched again, since its matches may belong to the editor
    // that was open before.
    if (!state().query.isEmpty()) runSearch(emitter);
  });
  // The whole state goes back to its defaults, query and switches included. The editor pointer
  // stays, but with no matches left, stepping and replacing do nothing.
  on<FindClosed>([](const FindClosed&, Emit& emitter) { emitter(FindReplaceState{}); });
  on<QueryChanged>([this](const QueryChanged& e, Emit& emitter) {
    emitter(state().copyWith({.query = e.query}));
    if (e.query.isEmpty()) {
      emitter(state().copyWith({.matches = FindMatchList(), .activeMatchIndex = -1}));
      return;
    }
    runSearch(emitter);
  });
  on<CaseSensitiveToggled>([this](const CaseSensitiveToggled&, Emit& emitter) {
    emitter(state().copyWith({.caseSensitive = !state().caseSensitive}));
    runSearch(emitter);
  });
  on<WholeWordToggled>([this](const WholeWordToggled&, Emit& emitter) {
    emitter(state().copyWith({.wholeWord = !state().wholeWord}));
    runSearch(emitter);
  });
  on<ReplaceModeToggled>([this](const ReplaceModeToggled&, Emit& emitter) {
    emitter(state().copyWith({.replaceMode = !state().replaceMode}));
  });
  on<NextMatchRequested>([this](const NextMatchRequested&, Emit& emitter) { step(emitter, 1); });
  on<PreviousMatchRequested>([this](const PreviousMatchRequested&, Emit& emitter) { step(emitter, -1); });
  on<ReplaceCurrentRequested>([this](const ReplaceCurrentRequested& e, Emit& emitter) {
    const FindMatch* active = state().activeMatch();
    editor::Editor* target = targetEditor();
    editor::MutableDocument* document = targetDocument();
    if (!active || !target || !document) return;
    // Copied because the pointer leads into the state's match list, which goes when a new state is
    // emitted.
    const FindMatch match = *active;
    bool replaced = false;
    // One undo step; a failure inside puts document and history back.
    target->runGuarded(QStringLiteral("find.replace"), [&] {
      target->startTransaction();
      replaced = replaceMatch(match, e.replacement);
      target->endTransaction();
    });
    std::optional<Place> after;
    // The next active match is looked for behind the inserted text. Replacing "cat" at offset 10
    // with "cats" continues from 14, so the "cat" inside the new word is not picked next unless
    // the search wraps round to it. When nothing was replaced there is no place, and the active
    // index is kept if it fits.
    if (replaced) after = Place{document->getNodeIndexById(match.nodeId), match.start + int(e.replacement.size())};
    runSearch(emitter, after);
  });
  on<ReplaceAllRequested>([this](const ReplaceAllRequested& e, Emit& emitter) {
    editor::Editor* target = targetEditor();
    editor::MutableDocument* document = targetDocument();
    if (state().matches.isEmpty() || !target || !document) return;
    // From the end backwards, so no replacement moves a match still waiting.
    struct Pending {
      int nodeIndex;
      const FindMatch* match;
    };
    std::vector<Pending> order;
    order.reserve(std::size_t(state().matches.size()));
    // The entries in the order list point into this local copy, which keeps them valid whatever
    // happens to the state during the edits.
    const FindMatchList matches = state().matches;
    for (const FindMatch& m : matches) order.push_back({document->getNodeIndexById(m.nodeId), &m});
    // Later nodes come first, and within a node the higher offset. With matches at 2 and 9, the
    // one at 9 is replaced first, so the one at 2 still stands where it was found.
    std::stable_sort(order.begin(), order.end(), [](const Pending& a, const Pending& b) {
      if (a.nodeIndex != b.nodeIndex) return a.nodeIndex > b.nodeIndex;
      return a.match->start > b.match->start;
    });
    target->runGuarded(QStringLiteral("find.replaceAll"), [&] {
      target->startTransaction();
      // The result is ignored on purpose of the loop: a match that no longer stands is skipped and
      // the others are still replaced.
      for (const Pending& p : order) replaceMatch(*p.match, e.replacement);
      target->endTransaction();
    });
    runSearch(emitter);
  });
}

editor::Editor* FindReplaceBloc::targetEditor() const {
  if (!editor_ || editorAlive_.expired()) return nullptr;
  return editor_;
}

editor::MutableDocument* FindReplaceBloc::targetDocument() const {
  // The editor's own document: a pane that swaps documents under one editor
  // never leaves the holder reading the one that went.
  editor::Editor* target = targetEditor();
  return target ? target->maybeDocument() : nullptr;
}

std::vector<FindMatch> FindReplaceBloc::searchDocument(const editor::MutableDocument& document, const QString& query,
                                                       bool caseSensitive, bool wholeWord) {
  const std::optional<QRegularExpression> pattern = findBuildPattern(query, caseSensitive, wholeWord);
  if (!pattern) return {};
  std::vector<FindMatch> matches;
  int index = 0;
  for (const editor::NodePtr& node : document.nodes()) {
    const auto* text = dynamic_cast<const editor::TextNode*>(node.get());
    if (!text || text->text().isEmpty()) continue;
    // Match offsets count in this placeholder text. replaceMatch compares against the same form,
    // so the two must stay alike.
    const QString& plain = text->text().textWithPlaceholders();
    // A node the matcher refuses (text that is not valid UTF-16) has no matches.
    const std::optional<std::vector<exporting::PatternMatch>> found = exporting::findAllMatches(*pattern, plain);
    if (!found) continue;
    const QString id = text->id();
    for (const exporting::PatternMatch& m : *found) {
      // The index runs on across nodes and equals the match's position in the list, which
      // runSearch relies on when it takes m.index as the active index.
      matches.push_back({index++, id, m.start, m.start + m.length, plain.mid(m.start, m.length)});
    }
  }
  return matches;
}

void FindReplaceBloc::runSearch(Emit& emitter, std::optional<Place> after) {
  const editor::MutableDocument* document = targetDocument();
  if (!document || state().query.isEmpty()) {
    emitter(state().copyWith({.matches = FindMatchList(), .activeMatchIndex = -1}));
    return;
  }
  FindMatchList matches(searchDocument(*document, state().query, state().caseSensitive, state().wholeWord));
  int active = -1;
  if (!matches.isEmpty()) {
    // With index 4 active, a new list of ten keeps 4, while a list of three falls back to 0.
    active = state().activeMatchIndex >= 0 && state().activeMatchIndex < matches.size() ? state().activeMatchIndex : 0;
    if (after) {
      // Stays 0 when no match lies at or behind the place, which is the wrap to the first. The
      // list is in document order, so the first match that qualifies is the nearest.
      active = 0;
      for (const FindMatch& m : matches) {
        const int nodeIndex = document->getNodeIndexById(m.nodeId);
        if (nodeIndex > after->nodeIndex || (nodeIndex == after->nodeIndex && m.start >= after->offset)) {
          active = m.index;
          break;
        }
      }
    }
  }
  // Emitted before selecting, because selectActiveMatch reads the active match from the state.
  emitter(state().copyWith({.matches = std::move(matches), .activeMatchIndex = active}));
  if (active >= 0) selectActiveMatch();
}

void FindReplaceBloc::step(Emit& emitter, int by) {
  const int count = state().matches.size();
  if (count == 0) return;
  // Adding count keeps the dividend from going negative: with 12 matches, stepping back from 0
  // gives 11, and stepping on from 11 gives 0.
  emitter(state().copyWith({.activeMatchIndex = (state().activeMatchIndex + by + count) % count}));
  selectActiveMatch();
}

void FindReplaceBloc::selectActiveMatch() {
  const FindMatch* active = state().activeMatch();
  editor::Editor* target = targetEditor();
  if (!active || !target) return;
  target->execute(std::make_shared<editor::ChangeSelectionRequest>(
      findSelectionOf(*active), editor::SelectionChangeType::expandSelection, QStringLiteral("contentChange")));
  // Called after the selection request, so the listener finds the match already selected when it
  // brings it into view.
  if (matchSelected_) matchSelected_(*target);
}

bool FindReplaceBloc::replaceMatch(const FindMatch& match, const QString& replacement) {
  editor::Editor* target = targetEditor();
  editor::MutableDocument* document = targetDocument();
  if (!target || !document) return false;
  const auto node = std::dynamic_pointer_cast<const editor::TextNode>(document->getNodeById(match.nodeId));
  if (!node) return false;
  const QString& text = node->text().textWithPlaceholders();
  // The document changed since the search: this match is left alone.
  if (text.size() < match.end || QStringView(text).mid(match.start, match.end - match.start) != match.matchedText) {
    return false;
  }
  target->execute(std::make_shared<editor::ChangeSelectionRequest>(
      findSelectionOf(match), editor::SelectionChangeType::expandSelection, QStringLiteral("contentChange")));
  // Deleting first leaves match.start as the place where the replacement goes in. An empty
  // replacement ends here, as a plain deletion.
  target->execute(std::make_shared<editor::DeleteContentRequest>(
      editor::DocumentRange(DocumentPosition::text(match.nodeId, match.start), DocumentPosition::text(match.nodeId, match.end))));
  if (!replacement.isEmpty()) {
    // A match that starts upper case (a sentence's first word) keeps it.
    QString written = replacement;
    const QChar first = match.matchedText.isEmpty() ? QChar() : match.matchedText.front();
    // Only the first letter is adapted: "Cat" replaced by "dog" becomes "Dog", and so does "CAT".
    // Half of a surrogate pair cannot be upper-cased alone, so it is left as typed.
    if (first.isUpper() && written.front().isLower() && !written.front().isSurrogate()) {
      written[0] = written.front().toUpper();
    }
    target->execute(std::make_shared<editor::InsertTextRequest>(DocumentPosition::text(match.nodeId, match.start),
                                                                written, AttributionSet{}));
  }
  return true;
}

}  // namespace tellwick::find_replace
