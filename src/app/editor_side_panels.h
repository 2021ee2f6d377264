#pragma once

// The editor's side panels that other features build: the bookmarks panel
// and the cross-reference panel, each in the editor's panel frame, made for
// the open document and told when it changes.

#include <memory>

#include "features/editor/presentation/panels/editor_neighbours.h"

namespace tellwick::database {
class AppDatabase;
}
namespace tellwick::bookmarks {
class BookmarkRepository;
}
namespace tellwick::cross_references {
class CrossReferenceRepository;
}

namespace tellwick {

// `db` must outlive the panels (the locator's database does).
std::shared_ptr<editor::EditorSidePanelSource> makeBookmarksPanelSource(
    std::shared_ptr<bookmarks::BookmarkRepository> repository, database::AppDatabase& db);
std::shared_ptr<editor::EditorSidePanelSource> makeCrossReferencePanelSource(
    std::shared_ptr<cross_references::CrossReferenceRepository> repository);

}  // namespace tellwick
