#include "features/editor/presentation/dialogs/toolbar_customization_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

#include "features/editor/bloc/pinned_toolbar_cubit.h"
#include "features/editor/data/editor_action_registry.h"

namespace tellwick::editing {

ToolbarCustomizationDialog::ToolbarCustomizationDialog(std::shared_ptr<PinnedToolbarCubit> pinned,
                                                       std::optional<projects::ProjectType> projectType,
                                                       exporting::WritingLayoutType layout, QWidget* parent)
    : QDialog(parent), pinned_(std::move(pinned)), selection_(pinned_->state().pinnedActions) {
  setObjectName(QStringLiteral("toolbarCustomizationDialog"));
  setWindowTitle(QStringLiteral("Customize Toolbar"));
  auto* outer = new QVBoxLayout(this);
  auto* hint = new QLabel(QStringLiteral("Choose up to %1 actions for the toolbar.").arg(PinnedToolbarCubit::kMaxPinned),
                          this);
  hint->setWordWrap(true);
  outer->addWidget(hint);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* list = new QWidget(scroll);
  auto* rows = new QVBoxLayout(list);
  const std::vector<EditorActionMeta> available = EditorActionRegistry::availableActions(projectType, layout);
  for (const QString& category : EditorActionRegistry::categories()) {
    const bool any = std::any_of(available.begin(), available.end(),
                                 [&](const EditorActionMeta& meta) { return meta.category == category; });
    if (!any) continue;
    auto* caption = new QLabel(category, list);
    QFont captionFont = caption->font();
    captionFont.setBold(true);
    caption->setFont(captionFont);
    rows->addWidget(caption);
    for (const EditorActionMeta& meta : available) {
      if (meta.category != category) continue;
      auto* box = new QCheckBox(meta.label, list);
      box->setObjectName(QStringLiteral("pin_") + meta.id);
      const QString id = meta.id;
      connect(box, &QCheckBox::toggled, this, [this, id](bool ticked) { toggle(id, ticked); });
      rows->addWidget(box);
      boxes_.emplace_back(id, box);
    }
  }
  rows->addStretch(1);
  scroll->setWidget(list);
  outer->addWidget(scroll, 1);
  auto* buttons = new QHBoxLayout();
  reset_ = new QPushButton(QStringLiteral("Reset to Defaults"), this);
  connect(reset_, &QPushButton::clicked, this, [this] {
    selection_ = EditorActionRegistry::defaultPinned();
    showSelection();
  });
  buttons->addWidget(reset_);
  buttons->addStretch(1);
  done_ = new QPushButton(QStringLiteral("Done"), this);
  done_->setDefault(true);
  connect(done_, &QPushButton::clicked, this, [this] {
    pinned_->setPinnedActions(selection_);
    accept();
  });
  buttons->addWidget(done_);
  outer->addLayout(buttons);
  showSelection();
  resize(360, 520);
}

QCheckBox* ToolbarCustomizationDialog::checkBoxFor(const QString& actionId) const {
  for (const auto& [id, box] : boxes_) {
    if (id == actionId) return box;
  }
  return nullptr;
}

void ToolbarCustomizationDialog::toggle(const QString& actionId, bool ticked) {
  const auto at = std::find(selection_.begin(), selection_.end(), actionId);
  if (!ticked) {
    selection_.erase(std::remove(selection_.begin(), selection_.end(), actionId), selection_.end());
  } else if (at == selection_.end()) {
    // A seventh tick is refused: the box goes back to unticked.
    if (selection_.size() < PinnedToolbarCubit::kMaxPinned) selection_.push_back(actionId);
  }
  showSelection();
}

void ToolbarCustomizationDialog::showSelection() {
  // Pinned actions this layout does not list stay chosen and count too.
  for (const auto& [id, box] : boxes_) {
    const QSignalBlocker quiet(box);
    box->setChecked(std::find(selection_.begin(), selection_.end(), id) != selection_.end());
  }
}

}  // namespace tellwick::editing
