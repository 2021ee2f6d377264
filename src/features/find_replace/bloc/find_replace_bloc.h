#pragma once

// The state holder behind the editor's find bar. It searches the open
// document for a literal text, moves the editor's selection onto the active
// match and replaces one match or all of them through the editor's requests,
// so a replacement is an ordinary, undoable edit that autosave stores like any
// other. It never touches the database and never moves keyboard focus.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "features/find_replace/bloc/find_replace_event.h"
#include "features/find_replace/bloc/find_replace_state.h"
#include "platform/state/bloc.h"

namespace tellwick::find_replace {

class FindReplaceBloc : public Bloc<FindReplaceEvent, FindReplaceState> {
 public:
  FindReplaceBloc();

  // Every match of `query` in the text nodes, in document order: the query
  // matches literally, ignores case unless asked, and with `wholeWord` needs a
  // boundary of ASCII word characters at both ends. A match never spans nodes.
  static std::vector<FindMatch> searchDocument(const editor::MutableDocument& document, const QString& query,
                                               bool caseSensitive, bool wholeWord);

  // Told with the editor each time the active match was selected in it, so
  // that its owner can bring the match into view; the holder never scrolls.
  void setMatchSelectedListener(std::function<void(editor::Editor&)> listener) {
    matchSelected_ = std::move(listener);
  }

 private:
  using Emit = Emitter<FindReplaceState>;
  // The target's editor while it exists; a closed pane's editor reads as none.
  editor::Editor* targetEditor() const;
  editor::MutableDocument* targetDocument() const;
  // A place in the document: the node's index and an offset in it.
  struct Place {
    int nodeIndex = 0;
    int offset = 0;
  };
  // Searches again. Without `after` the active index is kept when it still
  // fits, else the first match is active; with it, the first match that
  // starts at or after that place, wrapping to the first.
  void runSearch(Emit& emitter, std::optional<Place> after = std::nullopt);
  void selectActiveMatch();
  // False when the match no longer stands in the document as found.
  bool replaceMatch(const FindMatch& match, const QString& replacement);
  void step(Emit& emitter, int by);

  editor::Editor* editor_ = nullptr;
  std::weak_ptr<const void> editorAlive_;
  std::function<void(editor::Editor&)> matchSelected_;
};

}  // namespace tellwick::find_replace
