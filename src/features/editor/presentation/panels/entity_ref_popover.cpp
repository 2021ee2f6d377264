#include "features/editor/presentation/panels/entity_ref_popover.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/router/app_router_extension.h"
#include "features/editor/presentation/panels/outside_press_closer.h"

namespace tellwick::editor {

EntityRefPopover::EntityRefPopover(const EntityRefAttribution& attribution, const QString& displayText,
                                   std::function<void()> onOpen, std::function<void()> onRemove, QWidget* parent)
    : QFrame(parent) {
  setObjectName(QStringLiteral("entityRefPopover"));
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  setFixedWidth(kWidth);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 10, 12, 8);
  auto* kind = new QLabel(attribution.entityType().toUpper(), this);
  QFont small = kind->font();
  small.setPointSizeF(small.pointSizeF() * 0.8);
  kind->setFont(small);
  text_ = new QLabel(displayText, this);
  text_->setWordWrap(true);
  QFont bold = text_->font();
  bold.setBold(true);
  text_->setFont(bold);
  column->addWidget(kind);
  column->addWidget(text_);
  auto* row = new QHBoxLayout;
  row->addStretch();
  remove_ = new QPushButton(tr("Unlink"), this);
  open_ = new QPushButton(tr("Go to"), this);
  row->addWidget(remove_);
  row->addWidget(open_);
  column->addLayout(row);
  connect(open_, &QPushButton::clicked, this, [onOpen = std::move(onOpen)] {
    if (onOpen) onOpen();
  });
  connect(remove_, &QPushButton::clicked, this, [onRemove = std::move(onRemove)] {
    if (onRemove) onRemove();
  });
}

QString EntityRefPopover::displayText() const { return text_->text(); }

QPoint entityRefPopoverOrigin(QPoint press, QSize window) {
  // std::clamp needs low <= high; a window too small keeps the low bound.
  const auto keep = [](int value, int low, int high) { return std::max(low, std::min(value, high)); };
  return {keep(press.x() - 16, 16, window.width() - 296), keep(press.y() + 2, 16, window.height() - 120)};
}

EntityRefPopoverHost::EntityRefPopoverHost(QObject* parent) : QObject(parent) {}

EntityRefPopoverHost::~EntityRefPopoverHost() { dismiss(); }

void EntityRefPopoverHost::show(QWidget* window, std::optional<QPoint> pressGlobal,
                                const EntityRefAttribution& attribution, const QString& displayText,
                                std::function<void()> onOpen, std::function<void()> onRemove) {
  dismiss();
  if (!window || !pressGlobal) return;
  // Each action closes the pop-over first; the pop-over is gone by the time the action runs.
  auto closeThen = [this](std::function<void()> action) {
    return [this, action = std::move(action)] {
      dismiss();
      if (action) action();
    };
  };
  popover_ = new EntityRefPopover(attribution, displayText, closeThen(std::move(onOpen)),
                                  closeThen(std::move(onRemove)), window);
  popover_->adjustSize();
  popover_->move(entityRefPopoverOrigin(window->mapFromGlobal(*pressGlobal), window->size()));
  popover_->show();
  popover_->raise();
  closer_ = std::make_unique<OutsidePressCloser>(popover_, [this] { dismiss(); });
}

void EntityRefPopoverHost::dismiss() {
  // Deleted later: dismissing may run inside the closer's own event filter.
  if (closer_) closer_.release()->deleteLater();
  if (popover_) {
    popover_->hide();
    popover_->deleteLater();
  }
  popover_ = nullptr;
}

std::optional<QString> activateEntityRef(
    editing::EntityRefResolver& resolver, const QString& projectId, const EntityRefAttribution& attribution,
    const std::function<void(editing::EntityRefNavigationTarget, const QString& id)>& open) {
  const auto found = resolver.resolve(projectId.toStdString(), attribution.entityType().toStdString(),
                                      attribution.entityId().toStdString());
  if (!found) {
    return QStringLiteral("Entity not found: %1 %2").arg(attribution.entityType(), attribution.entityId());
  }
  if (open) open(editing::entityRefNavigationTarget(found->entityType), QString::fromStdString(found->id));
  return std::nullopt;
}

void openEntityRefTarget(const AppRouterExtension& router, const QString& projectId,
                         editing::EntityRefNavigationTarget target, const QString& id) {
  using editing::EntityRefNavigationTarget;
  switch (target) {
    case EntityRefNavigationTarget::characterProfile: router.goToCharacterProfile(projectId, id); return;
    case EntityRefNavigationTarget::locationProfile: router.goToLocationProfile(projectId, id); return;
    case EntityRefNavigationTarget::organizationProfile: router.goToOrganizationProfile(projectId, id); return;
    case EntityRefNavigationTarget::compendiumProfile: router.goToCompendiumProfile(projectId, id); return;
    case EntityRefNavigationTarget::editor: router.goToEditor(projectId, id); return;
  }
}

}  // namespace tellwick::editor
