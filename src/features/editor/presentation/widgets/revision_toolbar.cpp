#include "features/editor/presentation/widgets/revision_toolbar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPointer>

namespace tellwick::editing {

namespace {

QIcon revisionSwatch(const QString& hex) {
  QPixmap swatch(14, 14);
  swatch.fill(QColor(hex));
  return QIcon(swatch);
}

}  // namespace

RevisionToolbar::RevisionToolbar(std::shared_ptr<RevisionModeCubit> cubit, QWidget* parent)
    : QWidget(parent),
      cubit_(std::move(cubit)),
      toggle_(new QToolButton(this)),
      newRevision_(new QToolButton(this)),
      history_(new QToolButton(this)),
      menu_(new QMenu(this)),
      active_(new QLabel(this)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 2, 8, 2);
  toggle_->setText(tr("Revision mode"));
  toggle_->setCheckable(true);
  toggle_->setToolTip(tr("Stamp edited paragraphs with the active revision"));
  newRevision_->setText(tr("New revision"));
  history_->setText(tr("Revisions"));
  history_->setMenu(menu_);
  history_->setPopupMode(QToolButton::InstantPopup);
  row->addWidget(toggle_);
  row->addWidget(active_);
  row->addWidget(newRevision_);
  row->addWidget(history_);
  row->addStretch(1);

  connect(toggle_, &QToolButton::clicked, this, [this] { cubit_->toggleRevisionMode(); });
  connect(menu_, &QMenu::aboutToShow, this, &RevisionToolbar::refreshHistoryMenu);
  connect(newRevision_, &QToolButton::clicked, this, [this] { cubit_->createNewRevision(); });
  QPointer<RevisionToolbar> self(this);
  subscription_ = cubit_->stream().listen([self](const RevisionModeState& state) {
    if (self) self->onState(state);
  });
  onState(cubit_->state());
}

RevisionToolbar::~RevisionToolbar() = default;

void RevisionToolbar::onState(const RevisionModeState& state) {
  toggle_->setChecked(state.isActive);
  if (const RevisionSet* set = state.activeRevision(); set && state.isActive) {
    active_->setText(set->colorName);
    active_->setStyleSheet(QStringLiteral("QLabel { background: %1; color: #000000; padding: 1px 6px; border-radius: 3px; }")
                               .arg(set->colorHex));
    active_->show();
  } else {
    active_->clear();
    active_->hide();
  }

  history_->setEnabled(!state.revisionSets.empty());
}

void RevisionToolbar::refreshHistoryMenu() {
  // Built as it opens, never from a choice's own signal (clearing would
  // delete the action that is still signalling).
  menu_->clear();
  const RevisionModeState& state = cubit_->state();
  for (const RevisionSet& set : state.revisionSets) {
    const bool isActive = state.activeRevisionIndex == set.index;
    QString label = tr("Revision %1 (%2)").arg(set.index).arg(set.colorName);
    if (set.isLocked) label += tr(" — locked, choose to unlock");
    QAction* action = menu_->addAction(revisionSwatch(set.colorHex), label);
    action->setCheckable(true);
    action->setChecked(isActive);
    const int index = set.index;
    const bool locked = set.isLocked;
    connect(action, &QAction::triggered, this, [this, index, locked] {
      if (locked) {
        cubit_->unlockRevision(index);
      } else {
        cubit_->setActiveRevision(index);
      }
    });
  }
}

}  // namespace tellwick::editing
