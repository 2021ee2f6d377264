#pragma once

// The binder panel of one project: the header with undo, redo and the add
// menu, the search field, the tree list (or its empty and no-results views)
// and the footer's totals. It shows what the project's BinderBloc holds and
// changes it only by sending that bloc events.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "brava_editor/core/change_notifier.h"
#include "core/theme/theme_data.h"
#include "features/binder/bloc/binder_state.h"
#include "features/tags/bloc/tags_state.h"
#include "features/binder/presentation/binder_heading_rows.h"
#include "features/documents/domain/section_type.h"
#include "features/projects/domain/writing_layout_type.h"
#include "features/documents/domain/project_type.h"
#include "platform/stream/stream.h"

class QDragEnterEvent;
class QDropEvent;
class QKeyEvent;
class QLabel;
class QMenu;
class QLineEdit;
class QAction;
class QStackedWidget;
class QToolButton;
class QPushButton;

namespace tellwick::research {
class ResearchRepository;
struct ResearchImportResult;
class WebClipperService;
struct WebClipImportResult;
}

namespace tellwick::tags {
class TagsBloc;
class TagFilterBar;
}

namespace tellwick::collections {
class CollectionsBloc;
class CollectionsPanel;
}

namespace tellwick::templates {
class TemplateRepository;
}

namespace tellwick::binder {

class BinderBloc;
class BinderDocumentQueries;
class BinderSelectionBar;
class BinderTreeList;
class StatusLabelCubit;
class TrashFolder;

struct BinderTreeInputs {
  std::string projectId;
  std::optional<std::string> selectedDocumentId;  // the open document
  std::function<void(const std::string&)> onDocumentSelected;
  // A document made through the add-document dialog, once the binder shows it.
  std::function<void(const std::string&)> onDocumentCreated;
  std::function<void(const std::vector<const DocumentEntity*>&)> onReadThroughSelection;
  std::function<void()> onEscape;
  // A folder read through; without it no "View in Read-through" is offered.
  std::function<void(const std::string&)> onReadThrough;
  // Shows a tutorial by id the first time (the folder settings ask for theirs).
  std::function<void(QWidget*, const QString&)> showTutorialIfNeeded;
  // The trash section reads and changes the project's deleted items through
  // these; without them no trash section is shown.
  std::shared_ptr<BinderDocumentQueries> trashQueries;
  // Files dropped on the panel are imported through it; without it drops are refused.
  std::shared_ptr<research::ResearchRepository> research;
  // The file picker of "Import Media" and the paste key; unset, the platform's.
  std::function<std::optional<research::ResearchImportResult>(QWidget*)> pickResearchFile;
  // "Import Web Page" fetches through it; without it (and without the stand-in below) the entry is absent.
  std::shared_ptr<research::WebClipperService> webClipper;
  // The web-clip dialog; unset, the real one over `webClipper`.
  std::function<std::optional<research::WebClipImportResult>(QWidget*)> clipWebPage;
  projects::WritingLayoutType layoutType = projects::WritingLayoutType::prose;
  std::optional<projects::ProjectType> projectType;
  // Heading outlines, given by the editor screen (the sheet leaves them
  // unset): a tapped heading row; the text of the heading holding the
  // editor's caret, whose rows are highlighted; a heading row of the open
  // document dropped on another (without it no heading row is dragged).
  HeadingTapHandler onHeadingTap;
  std::shared_ptr<editor::ValueNotifier<std::optional<QString>>> activeHeadingNotifier;
  HeadingSectionMove onReorderHeadingSection;
  // The project's tags (the shell's); without it (tests, sheets that have
  // none) the panel shows no tag button, filter bar, dots or "Assign Tags".
  std::shared_ptr<tags::TagsBloc> tagsBloc;
  // The project's smart collections (the shell's); without it no
  // "COLLECTIONS" section is shown.
  std::shared_ptr<collections::CollectionsBloc> collectionsBloc;
  // The writer's document templates; without it the add dialog offers none.
  std::shared_ptr<templates::TemplateRepository> templates;
};

class BinderTree : public QWidget {
  Q_OBJECT

 public:
  // `statusLabels` may be null (the built-in colours apply).
  BinderTree(BinderBloc& bloc, StatusLabelCubit* statusLabels, const ThemeData& theme, BinderTreeInputs inputs,
             QWidget* parent = nullptr);
  ~BinderTree() override;

  void setSelectedDocumentId(const std::optional<std::string>& documentId);
  const BinderTreeInputs& inputs() const { return inputs_; }

  BinderTreeList* list() const { return list_; }
  QLineEdit* searchField() const { return search_; }
  QToolButton* undoButton() const { return undo_; }
  QToolButton* redoButton() const { return redo_; }
  QToolButton* addButton() const { return add_; }
  QToolButton* toggleHeadingsButton() const { return toggleHeadings_; }
  // The open outlines: one document's by its arrow or the arrow keys, or
  // every chapter's, scene's and beat's by "Toggle heading outlines".
  const HeadingOutlineSet& headingOutlines() const { return headingOutlines_; }
  void toggleHeadingExpansion(const std::string& documentId);
  void toggleAllHeadings();
  BinderSelectionBar* selectionBar() const { return selectionBar_; }
  QToolButton* manageTagsButton() const { return manageTags_; }
  tags::TagFilterBar* tagFilterBar() const { return tagFilterBar_; }
  // The tag manager over the window; the tag selector of a document at a
  // global position (nothing for a folder or an unknown id).
  void showTagManager();
  void showTagSelector(const std::string& documentId, const QPoint& globalPos);
  // What a tags state does to the panel: the display tree is rebuilt only
  // when the state's kind changes or its filter set or link map is another
  // object; other deliveries only repaint the rows' dots.
  void applyTagsState(const tags::TagsState& state);
  // How often the display tree was rebuilt for the list.
  int displayBuilds() const { return displayBuilds_; }
  TrashFolder* trash() const { return trash_; }
  // Null without a collections state holder.
  collections::CollectionsPanel* collectionsPanel() const { return collections_; }

  // The add menu's entries, then the dialogs (also reached from the empty
  // view). The menu is a sheet of full-width rows in a phone-sized window.
  void showAddMenu();
  void showAddDocumentDialog(const std::optional<std::string>& parentId);
  void showAddFolderDialog(const std::optional<std::string>& parentId);
  void showAddSpecialPagePicker();
  // Asks first when a page the book has once exists already.
  void createSpecialPage(SectionType type);
  // Nothing for an id that names no loaded item.
  void showRenameDialog(const std::string& documentId);
  void showDeleteConfirmation(const std::string& documentId);
  // The item's menu at a global position; the item becomes the focused one
  // first. Null for an id that names no loaded item.
  QMenu* showContextMenu(const std::string& documentId, const QPoint& globalPos);
  // Opens 160 px to the right of `globalPos`.
  QMenu* showSectionTypeMenu(const std::string& documentId, const std::optional<std::string>& stored,
                             const QPoint& globalPos);
  // The row's more-actions menu at its button; the format-inclusion menu at
  // the row's right edge; the section type picker. Null or nothing for an id
  // that names no loaded item.
  QMenu* showItemActionsMenu(const std::string& documentId, const QRect& buttonGlobal, const QRect& rowGlobal);
  QMenu* showFormatInclusionMenu(const std::string& documentId, const QRect& rowGlobal);
  void showSectionTypeDialog(const std::string& documentId);
  void showFolderSettingsDialog(const std::string& documentId);
  // Deletes the item and offers "Undo" for as long as that deletion is the
  // newest entry of the binder history.
  void executeDeleteWithUndo(const std::string& documentId);
  void showSectionTypeSuggestion(const SectionTypeSuggestion& suggestion);
  // Files from the operating system, imported one after another into the
  // research folder the focus points at, else the first one.
  void handleFileDrop(const QStringList& paths);
  std::optional<std::string> findResearchFolderId() const;
  // A picked file into the folder; failures are reported.
  void importMedia(const std::string& folderId);
  // A clipped page into the folder as a Markdown note; the outcome is reported.
  void importWebPage(const std::string& folderId);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // A research folder (its folder or document type) offers "Import Media" and "Import Web Page".
  bool offersResearchImports(const DocumentEntity& d) const;
  // What a key does while the panel holds the focus, decided without doing
  // it (ShortcutOverride claims exactly the keys the handler takes); none
  // lets the key go on to the enclosing views.
  std::function<void()> keyAction(const QKeyEvent& event);
  void render(const BinderState& state);
  void renderLoaded(const BinderLoaded& state);
  void showInList(const BinderLoaded& state);
  void showAddMenuSheet();
  void updateToggleHeadingsIcon();
  void updateHistoryButtons();
  void scheduleReveal();
  std::optional<FolderType> folderTypeOf(const std::optional<std::string>& id) const;
  QWidget* buildLoadedBody();
  QWidget* buildErrorBody();
  QWidget* buildLoadingBody();

  BinderBloc& bloc_;
  StatusLabelCubit* statusLabels_ = nullptr;
  ThemeData theme_;
  BinderTreeInputs inputs_;
  std::optional<std::string> lastRevealed_;
  std::optional<std::string> createdDocumentId_;  // made by the add dialog, not listed yet
  std::optional<BinderLoaded> lastLoaded_;

  QStackedWidget* body_ = nullptr;
  QWidget* initialPage_ = nullptr;
  QWidget* loadingPage_ = nullptr;
  QWidget* errorPage_ = nullptr;
  QLabel* errorText_ = nullptr;
  QWidget* loadedPage_ = nullptr;
  BinderSelectionBar* selectionBar_ = nullptr;
  TrashFolder* trash_ = nullptr;
  collections::CollectionsPanel* collections_ = nullptr;
  QStackedWidget* treeArea_ = nullptr;
  BinderTreeList* list_ = nullptr;
  QWidget* emptyView_ = nullptr;
  QWidget* noResultsView_ = nullptr;
  QLineEdit* search_ = nullptr;
  QAction* clearSearch_ = nullptr;
  QToolButton* undo_ = nullptr;
  QToolButton* redo_ = nullptr;
  QToolButton* add_ = nullptr;
  QToolButton* toggleHeadings_ = nullptr;
  HeadingOutlineSet headingOutlines_;
  int activeHeadingListener_ = 0;
  QWidget* footer_ = nullptr;
  QLabel* documentCount_ = nullptr;
  QLabel* wordCount_ = nullptr;
  Subscription stateSubscription_;
  Subscription historySubscription_;
  Subscription statusSubscription_;
  Subscription contentSubscription_;
  Subscription tagsSubscription_;
  QToolButton* manageTags_ = nullptr;
  tags::TagFilterBar* tagFilterBar_ = nullptr;
  // What the display tree was last built from.
  int lastTagsKind_ = -1;
  const void* lastTagFilters_ = nullptr;
  const void* lastTagLinks_ = nullptr;
  int displayBuilds_ = 0;
};

}  // namespace tellwick::binder
