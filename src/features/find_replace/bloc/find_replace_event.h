#pragma once

// What the find bar and the editor screen tell the in-document find.

#include <QString>

namespace tellwick::editor {
class Editor;
class MutableDocument;
class MutableDocumentComposer;
}  // namespace tellwick::editor

namespace tellwick::find_replace {

struct FindReplaceEvent {
  virtual ~FindReplaceEvent() = default;
};

// The bar was opened over the active pane's document and editor. The
// composer is carried along but not used.
struct FindOpened : FindReplaceEvent {
  FindOpened(editor::MutableDocument& document, editor::Editor& editor, editor::MutableDocumentComposer& composer)
      : document(&document), editor(&editor), composer(&composer) {}
  editor::MutableDocument* document;
  editor::Editor* editor;
  editor::MutableDocumentComposer* composer;
};

struct FindClosed : FindReplaceEvent {};

struct QueryChanged : FindReplaceEvent {
  explicit QueryChanged(QString query) : query(std::move(query)) {}
  QString query;
};

struct CaseSensitiveToggled : FindReplaceEvent {};
struct WholeWordToggled : FindReplaceEvent {};
struct NextMatchRequested : FindReplaceEvent {};
struct PreviousMatchRequested : FindReplaceEvent {};
struct ReplaceModeToggled : FindReplaceEvent {};

struct ReplaceCurrentRequested : FindReplaceEvent {
  explicit ReplaceCurrentRequested(QString replacement) : replacement(std::move(replacement)) {}
  QString replacement;
};

struct ReplaceAllRequested : FindReplaceEvent {
  explicit ReplaceAllRequested(QString replacement) : replacement(std::move(replacement)) {}
  QString replacement;
};

}  // namespace tellwick::find_replace
