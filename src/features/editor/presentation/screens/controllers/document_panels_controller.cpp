/*
 * Ties one comments holder to two views of it, the comments panel and the highlight layer over the
 * text, and builds the other side panels on request. `refresh` is the hub: it obtains the holder,
 * subscribes the layer's data to it, loads comments when the document changes and passes the
 * writing layout to panels that exist. `layers` and the comments case of `view` both go through it
 * first, so it has to stand being called repeatedly and from within itself.
 */
#include "features/editor/presentation/screens/controllers/document_panels_controller.h"

#include "features/comments/bloc/comment_display.h"
#include "features/comments/bloc/comments_cubit.h"
#include "features/comments/presentation/comments_panel.h"
#include "features/editor/presentation/controllers/editor_controller.h"
#include "features/editor/presentation/side_panels/annotations_panel.h"
#include "features/editor/presentation/side_panels/dialogue_stats_panel.h"
#include "features/editor/presentation/side_panels/scene_navigator_panel.h"
#include "features/editor/presentation/widgets/annotation_highlight_overlay.h"
#include "features/editor/presentation/widgets/comment_highlight_overlay.h"

namespace tellwick::editor {

DocumentPanelsController::DocumentPanelsController(Inputs inputs) : inputs_(std::move(inputs)) {}

// The stream listener holds a bare `this` without an `alive_` check, so it has to be cut off
// before the members go.
DocumentPanelsController::~DocumentPanelsController() { commentsSubscription_.cancel(); }

// The data and the builders are made once and handed out again on later calls, so the subscription
// keeps feeding the same data the layer paints from. The data is made before `refresh`, which may
// start a load, because the listener drops states while there is none.
std::vector<BravaEditorLayerBuilderPtr> DocumentPanelsController::layers() {
  if (!commentHighlightData_) commentHighlightData_ = std::make_shared<comments::CommentHighlightData>();
  if (!commentHighlightBuilder_) commentHighlightBuilder_ = std::make_shared<CommentHighlightLayerBuilder>(commentHighlightData_);
  if (!annotationHighlightBuilder_) annotationHighlightBuilder_ = std::make_shared<AnnotationHighlightLayerBuilder>();
  refresh();
  return {commentHighlightBuilder_, annotationHighlightBuilder_};
}

void DocumentPanelsController::refresh() {
  if (!commentsCubit_) {
    // The holder given from above, else one of the screen's own; the dialogs use the same one.
    commentsCubit_ = inputs_.comments         ? inputs_.comments
                     : inputs_.createComments ? inputs_.createComments()
                                              : nullptr;
    if (commentsCubit_) {
      // Resolved comments are painted only while the panel shows them, open or not.
      commentsSubscription_ = commentsCubit_->stream().listen([this](const comments::CommentsState& state) {
        if (commentHighlightData_) commentHighlightData_->update(state.activeCommentId, state.visibleComments());
      });
    }
  }
  const std::optional<QString> openId = inputs_.documentId ? inputs_.documentId() : std::nullopt;
  const std::optional<std::string> documentId = openId ? std::optional(openId->toStdString()) : std::nullopt;
  EditorPanelsLayout* panels = layout();
  // With no document open the block is skipped, and the previous id and its comments stay as they
  // are.
  if (commentsCubit_ && documentId && documentId != commentsDocumentId_) {
    // Stored before the panel is rebuilt: `view` calls `refresh` again, and that inner call must
    // find the id already matching, or it would load and rebuild without end.
    commentsDocumentId_ = documentId;
    commentsCubit_->loadComments(*documentId);
    // The panel names the document its replies belong to.
    if (panels && panels->panelView(EditorPanel::comments)) panels->setPanelView(EditorPanel::comments, nullptr);
    // A shown panel is replaced at once; a hidden one stays empty until `setShown` builds it with
    // the new id.
    if (panels && panels->inputs().isShown(EditorPanel::comments))
      panels->setPanelView(EditorPanel::comments, view(EditorPanel::comments));
  }
  // Comments load even without a layout, as the highlight layer needs them too; only the panel
  // updates below depend on it.
  if (!panels) return;
  const exporting::WritingLayoutType type = inputs_.layoutType ? inputs_.layoutType() : exporting::WritingLayoutType::prose;
  // The cast gives null for a panel not yet made, which is then skipped; it gets the layout type
  // from `view` when it is built.
  if (auto* scenes = qobject_cast<SceneNavigatorPanel*>(panels->panelView(EditorPanel::sceneNavigator)))
    scenes->setScreenplay(type != exporting::WritingLayoutType::prose);
  if (auto* dialogue = qobject_cast<DialogueStatsPanel*>(panels->panelView(EditorPanel::dialogueStats)))
    dialogue->setLayoutType(type);
}

// Returns null for a panel not handled here, and for comments when no holder can be had. The
// callbacks made here carry a weak reference to `alive_`, so a panel that outlives the controller
// calls into nothing.
QWidget* DocumentPanelsController::view(EditorPanel panel, std::function<void()> closeSheet) {
  std::weak_ptr<const int> alive = alive_;
  std::function<void()> close = [this, alive, panel] {
    if (!alive.expired()) setShown(panel, false);
  };
  if (closeSheet) close = std::move(closeSheet);
  const exporting::WritingLayoutType type = inputs_.layoutType ? inputs_.layoutType() : exporting::WritingLayoutType::prose;
  switch (panel) {
    case EditorPanel::comments: {
      // Gets the holder and the document id in place before the panel is constructed from them.
      refresh();
      if (!commentsCubit_) return nullptr;
      comments::CommentsPanel::Callbacks callbacks;
      callbacks.close = close;
      callbacks.commentTapped = [this, alive](const std::string& id) {
        if (!alive.expired()) revealComment(id);
      };
      callbacks.addComment = [this, alive] {
        if (!alive.expired() && inputs_.addComment) inputs_.addComment();
      };
      return new comments::CommentsPanel(commentsCubit_, commentsDocumentId_.value_or(std::string()), "Author",
                                         std::move(callbacks));
    }
    case EditorPanel::annotations:
      return new AnnotationsPanel(inputs_.controller, close);
    case EditorPanel::sceneNavigator:
      return new SceneNavigatorPanel(inputs_.controller, type != exporting::WritingLayoutType::prose, close);
    case EditorPanel::dialogueStats:
      return new DialogueStatsPanel(inputs_.controller, type, close);
    default:
      return nullptr;
  }
}

void DocumentPanelsController::setShown(EditorPanel panel, bool on) {
  EditorPanelsLayout* panels = layout();
  if (!panels) return;
  // A view already there is kept, so showing an open panel again does not reset it.
  if (on && !panels->panelView(panel)) panels->setPanelView(panel, view(panel));
  // A closed panel starts over when it opens again.
  if (!on) panels->setPanelView(panel, nullptr);
  if (inputs_.setPanelOpen) inputs_.setPanelOpen(panel, on);
}

comments::CommentsCubit* DocumentPanelsController::comments() const {
  // The given holder answers even before the first `refresh`; asking here does not create one.
  return inputs_.comments ? inputs_.comments.get() : commentsCubit_.get();
}

void DocumentPanelsController::revealComment(const std::string& commentId) {
  // Selection comes first and needs no holder, so it still happens when the scroll below cannot. A
  // comment with an empty anchor, or an id not in the current state, is selected without
  // scrolling.
  if (inputs_.selectComment) inputs_.selectComment(QString::fromStdString(commentId));
  const comments::CommentsCubit* holder = comments();
  if (!holder || !inputs_.controller) return;
  // The caret alone does not bring a far anchor into view.
  for (const comments::CommentEntity& comment : holder->state().comments) {
    if (comment.id == commentId && !comment.anchorNodeId.empty()) {
      inputs_.controller->scrollToNode(QString::fromStdString(comment.anchorNodeId));
      return;
    }
  }
}

}  // namespace tellwick::editor
