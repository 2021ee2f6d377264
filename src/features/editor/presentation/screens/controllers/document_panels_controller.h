#pragma once

// The document panels beside the page (comments, annotations, the scene
// navigator, dialogue statistics) and the comment and annotation layers over
// the text.
// Contract: the comments holder is the one given, else one made on first
// need, and never changes after; it loads the open document's comments each
// time `documentId` names another document, and the comment layer paints its
// visible comments. `view` makes a fresh panel for the layout or, given the
// sheet's close, for a sheet; a panel's close shows it no longer
// (`setShown(panel, false)`). `setShown` makes a missing view on show, drops
// it on hide, then tells `setPanelOpen`. After each `refresh` the scene and
// dialogue panels follow the writing layout (`layoutType`). A comment card's
// tap selects it (`selectComment`) and scrolls its anchor into view.

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "brava_editor/views/brava_editor.h"
#include "features/editor/presentation/panels/editor_panels_layout.h"
#include "features/export/domain/entities/writing_layout_preset.h"
#include "platform/stream/stream.h"

class QWidget;

namespace tellwick::comments {
class CommentsCubit;
class CommentHighlightData;
}  // namespace tellwick::comments

namespace tellwick::editor {

class EditorController;

class DocumentPanelsController {
 public:
  struct Inputs {
    std::shared_ptr<comments::CommentsCubit> comments;
    std::function<std::shared_ptr<comments::CommentsCubit>()> createComments;
    EditorController* controller = nullptr;
    std::function<EditorPanelsLayout*()> layout;
    std::function<std::optional<QString>()> documentId;
    std::function<exporting::WritingLayoutType()> layoutType;
    std::function<void(const QString& commentId)> selectComment;
    std::function<void()> addComment;
    std::function<void(EditorPanel panel, bool open)> setPanelOpen;
  };

  explicit DocumentPanelsController(Inputs inputs);
  ~DocumentPanelsController();
  DocumentPanelsController(const DocumentPanelsController&) = delete;
  DocumentPanelsController& operator=(const DocumentPanelsController&) = delete;

  // After a change of document or writing layout.
  void refresh();
  QWidget* view(EditorPanel panel, std::function<void()> closeSheet = {});
  void setShown(EditorPanel panel, bool on);
  // The comment and annotation layers, in paint order.
  std::vector<BravaEditorLayerBuilderPtr> layers();
  // The screen's comments holder: the one it was given, else its own (null before first need).
  comments::CommentsCubit* comments() const;
  void revealComment(const std::string& commentId);
  const std::optional<std::string>& commentsDocumentId() const { return commentsDocumentId_; }

 private:
  EditorPanelsLayout* layout() const { return inputs_.layout ? inputs_.layout() : nullptr; }

  Inputs inputs_;
  std::shared_ptr<comments::CommentHighlightData> commentHighlightData_;
  std::shared_ptr<comments::CommentsCubit> commentsCubit_;
  Subscription commentsSubscription_;
  std::optional<std::string> commentsDocumentId_;
  BravaEditorLayerBuilderPtr commentHighlightBuilder_;
  BravaEditorLayerBuilderPtr annotationHighlightBuilder_;
  std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

}  // namespace tellwick::editor
