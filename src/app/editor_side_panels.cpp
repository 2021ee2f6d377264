/*
 * Builds the editor's bookmarks and cross-reference panels behind the one interface the editor
 * knows, so the editor needs neither feature's types. For each panel a source creates a framed
 * widget for the open document and later points the same widget at another document. The sources
 * keep no pointer to what they built: an update searches the view it is given for the panel.
 */
#include "app/editor_side_panels.h"

#include "core/theme/current_theme.h"
#include "core/widgets/icon_button.h"
#include "features/bookmarks/presentation/bookmarks_panel.h"
#include "features/cross_references/presentation/cross_reference_panel.h"
#include "features/editor/presentation/panels/editor_panels_layout.h"
#include "features/editor/presentation/side_panels/side_panel_frame.h"
#include "features/tutorials/presentation/show_tutorial.h"

namespace tellwick {

namespace {

class BookmarksPanelSource final : public editor::EditorSidePanelSource {
 public:
  BookmarksPanelSource(std::shared_ptr<bookmarks::BookmarkRepository> repository, database::AppDatabase& db)
      : repository_(std::move(repository)), db_(&db) {}

  QWidget* createPanel(QWidget* parent, const editor::EditorSidePanelArgs& args) override {
    // The close action goes to the frame, so it works even when no panel is put inside.
    auto* frame = new editor::SidePanelFrame(editor::EditorPanelsLayout::panelWidth(editor::EditorPanel::bookmarks),
                                             QStringLiteral("bookmark"), args.onClose, parent);
    frame->setObjectName(QStringLiteral("bookmarksSidePanel"));
    frame->title()->setText(QStringLiteral("Bookmarks"));
    // Without an open document the frame comes back with its title and no panel. updatePanel finds
    // nothing to change in such a frame; only createPanel puts a panel in.
    if (!args.documentId) return frame;
    // The project and the navigation callback are given only here; updatePanel changes the
    // document alone.
    auto* panel = new bookmarks::BookmarksPanel(args.projectId, *args.documentId, args.onNavigateToDocument, repository_,
                                                bookmarks::pickerDocumentsFrom(*db_), currentAppTheme(), frame);
    frame->content()->addWidget(panel);
    return frame;
  }

  void updatePanel(QWidget* view, const editor::EditorSidePanelArgs& args) override {
    // The panel is found by its type below the frame. A null view, or a frame made without a
    // document, gives null and the update does nothing.
    auto* panel = view ? view->findChild<bookmarks::BookmarksPanel*>() : nullptr;
    if (panel && args.documentId) panel->setDocumentId(*args.documentId);
  }

 private:
  std::shared_ptr<bookmarks::BookmarkRepository> repository_;
  // Not owned; a pointer kept from the reference the factory function received.
  database::AppDatabase* db_;
};

class CrossReferencePanelSource final : public editor::EditorSidePanelSource {
 public:
  explicit CrossReferencePanelSource(std::shared_ptr<cross_references::CrossReferenceRepository> repository)
      : repository_(std::move(repository)) {}

  QWidget* createPanel(QWidget* parent, const editor::EditorSidePanelArgs& args) override {
    auto* frame = new editor::SidePanelFrame(
        editor::EditorPanelsLayout::panelWidth(editor::EditorPanel::crossReferences), QStringLiteral("hub"),
        args.onClose, parent);
    frame->setObjectName(QStringLiteral("crossReferenceSidePanel"));
    frame->title()->setText(QStringLiteral("Cross-References"));
    auto* help = new IconButton(QStringLiteral("help_outline"), QStringLiteral("Help"));
    help->setObjectName(QStringLiteral("crossReferenceHelp"));
    help->setFixedSize(36, 36);
    help->setIconSize(20);
    // The frame is the connection's context object, so the connection ends with the frame that the
    // lambda captures.
    QObject::connect(help, &QAbstractButton::clicked, frame, [frame] {
      (void)tutorials::showTutorial(frame, tutorials::TutorialId::crossReferencePanel);
    });
    frame->addHeaderWidget(help);
    // Returns after the help button is added, so help is offered even when no document is open.
    if (!args.documentId) return frame;
    auto* panel = new cross_references::CrossReferencePanel(
        *args.documentId, cross_references::CrossReferenceEntityType::document, args.projectId, repository_,
        currentAppTheme(), {}, frame);
    frame->content()->addWidget(panel);
    return frame;
  }

  void updatePanel(QWidget* view, const editor::EditorSidePanelArgs& args) override {
    auto* panel = view ? view->findChild<cross_references::CrossReferencePanel*>() : nullptr;
    if (panel && args.documentId) {
      // The subject is named by id, kind and project together, so all three are passed again
      // although only the document may have changed.
      panel->setSubject(*args.documentId, cross_references::CrossReferenceEntityType::document, args.projectId);
    }
  }

 private:
  std::shared_ptr<cross_references::CrossReferenceRepository> repository_;
};

}  // namespace

std::shared_ptr<editor::EditorSidePanelSource> makeBookmarksPanelSource(
    std::shared_ptr<bookmarks::BookmarkRepository> repository, database::AppDatabase& db) {
  return std::make_shared<BookmarksPanelSource>(std::move(repository), db);
}

std::shared_ptr<editor::EditorSidePanelSource> makeCrossReferencePanelSource(
    std::shared_ptr<cross_references::CrossReferenceRepository> repository) {
  return std::make_shared<CrossReferencePanelSource>(std::move(repository));
}

}  // namespace tellwick
