// The editor screen's document panels beside the page (comments,
// annotations, the scene navigator, dialogue statistics) and the layers
// every editor view of the screen paints over the text.

#include "features/comments/bloc/comments_cubit.h"
#include "features/comments/bloc/comment_display.h"
#include "features/comments/presentation/comments_panel.h"
#include "features/editor/presentation/panels/editor_panels_layout.h"
#include "features/collaboration/presentation/widgets/track_changes_overlay.h"
#include "features/editor/presentation/screens/controllers/find_controller.h"
#include "features/editor/presentation/screens/controllers/track_changes_controller.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "features/editor/presentation/screens/editor_writing_checks.h"
#include "features/editor/presentation/side_panels/annotations_panel.h"
#include "features/editor/presentation/side_panels/dialogue_stats_panel.h"
#include "features/editor/presentation/side_panels/scene_navigator_panel.h"
#include "features/editor/presentation/widgets/annotation_highlight_overlay.h"
#include "features/editor/presentation/widgets/comment_highlight_overlay.h"

namespace tellwick::editor {

void EditorScreen::initDocumentPanels() {
  // Narrow windows show a document panel in the screen's sheet.
  hooks_.panelContent = [this](EditorPanel panel, std::function<void()> closeSheet) -> QWidget* {
    switch (panel) {
      case EditorPanel::comments:
      case EditorPanel::annotations:
      case EditorPanel::sceneNavigator:
      case EditorPanel::dialogueStats:
        // The panel's close button closes the sheet it sits in.
        return documentPanelView(panel, std::move(closeSheet));
      case EditorPanel::bookmarks:
      case EditorPanel::crossReferences:
        return sourcedSheetPanel(panel, std::move(closeSheet));
      case EditorPanel::styleAnalysis:
        return services_.neighbours.styleAnalysis ? services_.neighbours.styleAnalysis->createSheetContent(std::move(closeSheet))
                                                  : nullptr;
      default:
        return nullptr;
    }
  };
}

QWidget* EditorScreen::sourcedSheetPanel(EditorPanel panel, std::function<void()> closeSheet) {
  const EditorNeighbours& next = services_.neighbours;
  EditorSidePanelSource* source = panel == EditorPanel::bookmarks ? next.bookmarks.get() : next.crossReferences.get();
  if (!source || !documentId_) return nullptr;
  EditorSidePanelArgs args;
  args.projectId = projectId_.toStdString();
  args.documentId = documentId_->toStdString();
  args.onClose = closeSheet;
  std::weak_ptr<const int> alive = alive_;
  // From the sheet a bookmark opens beside the open document, in the split view's second pane.
  args.onNavigateToDocument = [this, alive, closeSheet](const std::string& id) {
    if (!alive.expired()) openBookmarkFromSheet(id, closeSheet);
  };
  return source->createPanel(nullptr, args);
}

std::vector<BravaEditorLayerBuilderPtr> EditorScreen::documentLayers() {
  if (!commentHighlightData_) commentHighlightData_ = std::make_shared<comments::CommentHighlightData>();
  if (!commentHighlightBuilder_) commentHighlightBuilder_ = std::make_shared<CommentHighlightLayerBuilder>(commentHighlightData_);
  if (!annotationHighlightBuilder_) annotationHighlightBuilder_ = std::make_shared<AnnotationHighlightLayerBuilder>();
  refreshDocumentPanels();
  // Comment highlights, annotation highlights, find matches, tracked changes, the margin, then presence.
  std::vector<BravaEditorLayerBuilderPtr> layers{commentHighlightBuilder_, annotationHighlightBuilder_};
  if (services_.writingChecks && services_.writingChecks->grammarLayer) layers.push_back(services_.writingChecks->grammarLayer);
  if (find_->highlightLayer()) layers.push_back(find_->highlightLayer());
  layers.push_back(trackChanges().layer());
  if (services_.readAloudLayer) layers.push_back(services_.readAloudLayer);
  if (sceneNumberGutterBuilder_) layers.push_back(sceneNumberGutterBuilder_);
  if (services_.presenceLayer) layers.push_back(services_.presenceLayer);
  return layers;
}

void EditorScreen::refreshDocumentPanels() {
  if (!commentsCubit_) {
    // The holder given from above, else one of the screen's own; the dialogs use the same one.
    commentsCubit_ = services_.comments             ? services_.comments
                     : services_.createCommentsCubit ? services_.createCommentsCubit()
                                                     : nullptr;
    if (commentsCubit_) {
      // Resolved comments are painted only while the panel shows them, open or not.
      commentsSubscription_ = commentsCubit_->stream().listen([this](const comments::CommentsState& state) {
        if (commentHighlightData_) commentHighlightData_->update(state.activeCommentId, state.visibleComments());
      });
    }
  }
  const std::optional<std::string> documentId =
      documentId_ ? std::optional(documentId_->toStdString()) : std::nullopt;
  if (commentsCubit_ && documentId && documentId != commentsDocumentId_) {
    commentsDocumentId_ = documentId;
    commentsCubit_->loadComments(*documentId);
    // The panel names the document its replies belong to.
    if (panels_ && panels_->panelView(EditorPanel::comments)) panels_->setPanelView(EditorPanel::comments, nullptr);
    if (panels_ && panels_->inputs().isShown(EditorPanel::comments))
      panels_->setPanelView(EditorPanel::comments, documentPanelView(EditorPanel::comments));
  }
  if (!panels_) return;
  const bool script = writingLayoutType_ != exporting::WritingLayoutType::prose;
  if (auto* scenes = qobject_cast<SceneNavigatorPanel*>(panels_->panelView(EditorPanel::sceneNavigator)))
    scenes->setScreenplay(script);
  if (auto* dialogue = qobject_cast<DialogueStatsPanel*>(panels_->panelView(EditorPanel::dialogueStats)))
    dialogue->setLayoutType(writingLayoutType_);
}

QWidget* EditorScreen::documentPanelView(EditorPanel panel, std::function<void()> closeSheet) {
  std::weak_ptr<const int> alive = alive_;
  std::function<void()> close = [this, alive, panel] {
    if (!alive.expired()) setDocumentPanelShown(panel, false);
  };
  if (closeSheet) close = std::move(closeSheet);
  switch (panel) {
    case EditorPanel::comments: {
      refreshDocumentPanels();
      if (!commentsCubit_) return nullptr;
      comments::CommentsPanel::Callbacks callbacks;
      callbacks.close = close;
      callbacks.commentTapped = [this, alive](const std::string& id) {
        if (!alive.expired()) revealComment(id);
      };
      callbacks.addComment = [this, alive] {
        if (!alive.expired()) showAddCommentDialog();
      };
      return new comments::CommentsPanel(commentsCubit_, commentsDocumentId_.value_or(std::string()), "Author",
                                         std::move(callbacks));
    }
    case EditorPanel::annotations:
      return new AnnotationsPanel(&controller_, close);
    case EditorPanel::sceneNavigator:
      return new SceneNavigatorPanel(&controller_, writingLayoutType_ != exporting::WritingLayoutType::prose, close);
    case EditorPanel::dialogueStats:
      return new DialogueStatsPanel(&controller_, writingLayoutType_, close);
    default:
      return nullptr;
  }
}

void EditorScreen::setDocumentPanelShown(EditorPanel panel, bool on) {
  if (!panels_) return;
  if (on && !panels_->panelView(panel)) panels_->setPanelView(panel, documentPanelView(panel));
  // A closed panel starts over when it opens again.
  if (!on) panels_->setPanelView(panel, nullptr);
  setPanelOpen(panel, on);
}

comments::CommentsCubit* EditorScreen::screenComments() const {
  return services_.comments ? services_.comments.get() : commentsCubit_.get();
}

void EditorScreen::revealComment(const std::string& commentId) {
  scrollToComment(QString::fromStdString(commentId));
  const comments::CommentsCubit* holder = screenComments();
  if (!holder) return;
  // The caret alone does not bring a far anchor into view.
  for (const comments::CommentEntity& comment : holder->state().comments) {
    if (comment.id == commentId && !comment.anchorNodeId.empty()) {
      controller_.scrollToNode(QString::fromStdString(comment.anchorNodeId));
      return;
    }
  }
}

}  // namespace tellwick::editor
