#include "features/editor/presentation/panels/editor_panels_layout.h"

#include <QHBoxLayout>

namespace tellwick::editor {

EditorPanelsLayout::EditorPanelsLayout(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("editorPanelsLayout"));
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(0, 0, 0, 0);
  row_->setSpacing(0);
}

int EditorPanelsLayout::panelWidth(EditorPanel panel) {
  switch (panel) {
    case EditorPanel::annotations: return 300;
    case EditorPanel::comments: return 320;
    case EditorPanel::scratchpad: return 300;
    case EditorPanel::crossReferences: return 4 + 320;
    case EditorPanel::aiChat: return 4 + 350;
    case EditorPanel::styleAnalysis: return 320;
    case EditorPanel::bookmarks: return 320;
    case EditorPanel::sceneNavigator: return 280;
    case EditorPanel::dialogueStats: return 320;
  }
  return 300;
}

QWidget* EditorPanelsLayout::setContent(QWidget* content) {
  QWidget* previous = content_;
  if (previous == content) return nullptr;
  if (previous) {
    row_->removeWidget(previous);
    previous->hide();
    previous->setParent(nullptr);
  }
  content_ = content;
  if (content_) {
    row_->insertWidget(0, content_, 1);
    content_->show();
  }
  return previous;
}

void EditorPanelsLayout::setPanelView(EditorPanel panel, QWidget* view) {
  QPointer<QWidget>& slot = panels_[std::size_t(panel)];
  if (slot == view) return;
  if (slot) slot->deleteLater();
  slot = view;
  if (view) {
    view->setParent(this);
    view->setFixedWidth(panelWidth(panel));
    // Panels follow the content, in the order of their kinds.
    int index = content_ ? 1 : 0;
    for (int i = 0; i < int(panel); ++i) {
      if (panels_[std::size_t(i)]) ++index;
    }
    row_->insertWidget(index, view);
  }
  apply();
}

void EditorPanelsLayout::setInputs(const EditorPanelsInputs& inputs) {
  inputs_ = inputs;
  apply();
}

void EditorPanelsLayout::apply() {
  for (int i = 0; i < kEditorPanelCount; ++i) {
    if (QWidget* view = panels_[std::size_t(i)]) view->setVisible(inputs_.shown[std::size_t(i)]);
  }
}

}  // namespace tellwick::editor
