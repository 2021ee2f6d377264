#pragma once

// Turns the canvas's gestures into the editor's commands and feeds the
// canvas the editor's state: a finished move is one MoveElement, a nudge
// one MoveElement, a resize live UpdateElements and one ResizeElement at its
// end; Escape records nothing. The layout editor screen hosts one of these
// for its canvas.

#include <QPointer>
#include <QShortcut>
#include <optional>

#include "features/page_layout/presentation/bloc/layout_editor_bloc.h"
#include "features/page_layout/presentation/cubit/layout_transform_cubit.h"
#include "features/page_layout/presentation/cubit/layout_view_cubits.h"
#include "features/page_layout/presentation/cubit/proof_image_cubit.h"
#include "features/page_layout/presentation/widgets/layout_canvas/layout_canvas.h"

namespace tellwick::page_layout {

struct LayoutCanvasBindingParts {
  LayoutEditorBloc* editor = nullptr;
  LayoutSelectionCubit* selection = nullptr;
  LayoutTransformCubit* transform = nullptr;
  LayoutGridCubit* grid = nullptr;      // optional
  ProofImageCubit* proof = nullptr;     // optional
  workspace::DesignTheme theme;
  // Off when the host binds undo and redo over a wider area itself.
  bool keyShortcuts = true;
  std::function<void(const LayoutElement&)> onShowContinuationMenu{};
};

class LayoutCanvasBinding {
 public:
  LayoutCanvasBinding(LayoutCanvas* canvas, LayoutCanvasBindingParts parts);
  ~LayoutCanvasBinding();
  LayoutCanvasBinding(const LayoutCanvasBinding&) = delete;
  LayoutCanvasBinding& operator=(const LayoutCanvasBinding&) = delete;

  void setImageCache(QHash<QString, QByteArray> images);
  // The inputs the canvas was last given.
  LayoutCanvasInputs currentInputs() const;

 private:
  void refresh();
  std::optional<LayoutElement> element(const QString& id) const;

  QPointer<LayoutCanvas> canvas_;
  QPointer<QShortcut> undo_, redo_;
  LayoutCanvasBindingParts parts_;
  QHash<QString, QByteArray> images_;
  // The element as it was when a handle drag began.
  std::optional<LayoutElement> resizeStart_;
  // A finished move the editor has not shown yet: the canvas keeps the
  // element where it was dropped meanwhile instead of flicking it back.
  struct PendingMove {
    QString elementId;
    double x = 0, y = 0;
  };
  std::optional<PendingMove> pendingMove_;
  Subscription editorSub_, transformSub_, gridSub_, proofSub_;
};

}  // namespace tellwick::page_layout
