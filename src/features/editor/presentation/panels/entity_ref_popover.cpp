/*
 * Builds the card for an entity reference, places it near a press and turns its buttons into
 * actions. The host wraps both callbacks so that dismiss() runs ahead of them, makes the card a
 * child of the window and then arms the outside-press closer. A new show(), a button, an outside
 * press and the host's destruction all go through dismiss(), which clears the host's two pointers.
 * Following a reference is separate: activateEntityRef() resolves it and hands a target and id to
 * a callback, and openEntityRefTarget() maps such a target to a router call.
 */
#include "features/editor/presentation/panels/entity_ref_popover.h"

#include <QApplication>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/router/app_router_extension.h"
#include "core/theme/current_theme.h"
#include "core/widgets/form_controls.h"
#include "features/editor/presentation/panels/outside_press_closer.h"

namespace tellwick::editor {

// The lookup is case-sensitive: "npc" gives "person", while "NPC" or an empty type falls back to
// "link".
QString EntityRefPopover::iconForType(const QString& type) {
  static const QHash<QString, QString> icons{
      {QStringLiteral("npc"), QStringLiteral("person")},         {QStringLiteral("creature"), QStringLiteral("person")},
      {QStringLiteral("location"), QStringLiteral("place")},     {QStringLiteral("item"), QStringLiteral("inventory_2")},
      {QStringLiteral("quest"), QStringLiteral("flag")},         {QStringLiteral("encounter"), QStringLiteral("shield")},
      {QStringLiteral("shop"), QStringLiteral("storefront")}};
  return icons.value(type, QStringLiteral("link"));
}

// Keep the keys in step with iconForType(): a type added here alone would get its label beside the
// link icon.
QString EntityRefPopover::labelForType(const QString& type) {
  static const QHash<QString, QString> labels{
      {QStringLiteral("npc"), QStringLiteral("NPC")},           {QStringLiteral("creature"), QStringLiteral("Creature")},
      {QStringLiteral("location"), QStringLiteral("Location")}, {QStringLiteral("item"), QStringLiteral("Item")},
      {QStringLiteral("quest"), QStringLiteral("Quest")},       {QStringLiteral("encounter"), QStringLiteral("Encounter")},
      {QStringLiteral("shop"), QStringLiteral("Shop")}};
  if (auto found = labels.find(type); found != labels.end()) return *found;
  if (type.isEmpty()) return {};
  return type.left(1).toUpper() + type.mid(1);
}

EntityRefPopover::EntityRefPopover(const EntityRefAttribution& attribution, const QString& displayText,
                                   std::function<void()> onOpen, std::function<void()> onRemove, QWidget* parent)
    : QFrame(parent), fullText_(displayText) {
  setObjectName(QStringLiteral("entityRefPopover"));
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  setFixedWidth(kWidth);
  const ThemeData theme = currentAppTheme();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 10, 12, 10);
  column->setSpacing(12);
  auto* top = new QHBoxLayout;
  top->setSpacing(8);
  auto* icon = new QLabel(this);
  icon->setPixmap(formIcon(iconForType(attribution.entityType()), theme.colorScheme.primary, 18).pixmap(18, 18));
  text_ = new QLabel(this);
  QFont bold = text_->font();
  bold.setBold(true);
  text_->setFont(bold);
  // Plain text, so a name holding angle brackets is shown as written and not read as markup.
  text_->setTextFormat(Qt::PlainText);
  // Ignored drops the label's own width wish, so a long name cannot push the chip aside within the
  // fixed card width.
  text_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  chip_ = new QLabel(labelForType(attribution.entityType()), this);
  chip_->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 8px; padding: 1px 8px; "
                                      "font-size: 11px; }")
                           .arg(theme.colorScheme.secondaryContainer.name(),
                                theme.colorScheme.onSecondaryContainer.name()));
  top->addWidget(icon);
  top->addWidget(text_, 1);
  top->addWidget(chip_);
  column->addLayout(top);
  // One line, cut with an ellipsis to the room beside the icon and the chip.
  const int room = kWidth - 24 - 18 - 16 - chip_->sizeHint().width();
  // 24 is the two side margins, 18 the icon and 16 the two gaps, which leaves 222 less the chip: a
  // 60-pixel chip leaves 162. The floor of 40 applies once the chip is wider than 182.
  text_->setText(QFontMetrics(bold).elidedText(displayText, Qt::ElideRight, std::max(40, room)));
  text_->setToolTip(displayText);
  auto* row = new QHBoxLayout;
  row->addStretch();
  remove_ = new QPushButton(tr("Unlink"), this);
  remove_->setObjectName(QStringLiteral("entityRefUnlink"));
  open_ = new QPushButton(tr("Go to"), this);
  open_->setObjectName(QStringLiteral("entityRefGoTo"));
  open_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 14px; "
                                      "padding: 4px 14px; }")
                           .arg(theme.colorScheme.secondaryContainer.name(),
                                theme.colorScheme.onSecondaryContainer.name()));
  remove_->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; "
                                        "border-radius: 14px; padding: 4px 14px; }")
                             .arg(theme.colorScheme.primary.name(), theme.colorScheme.outline.name()));
  row->addWidget(remove_);
  row->addWidget(open_);
  column->addLayout(row);
  // The callback lives in the connection as long as the card does, so whatever it captures must
  // last that long too.
  connect(open_, &QPushButton::clicked, this, [onOpen = std::move(onOpen)] {
    if (onOpen) onOpen();
  });
  connect(remove_, &QPushButton::clicked, this, [onRemove = std::move(onRemove)] {
    if (onRemove) onRemove();
  });
}

// The uncut text; the label itself may hold the shortened form.
QString EntityRefPopover::displayText() const { return fullText_; }

// In a 1000x800 window a press at (500, 300) gives (484, 302), and one at (950, 750) gives (704,
// 680). There the 280-wide card ends at 984, 16 short of the right edge.
QPoint entityRefPopoverOrigin(QPoint press, QSize window) {
  // std::clamp needs low <= high; a window too small keeps the low bound.
  const auto keep = [](int value, int low, int high) { return std::max(low, std::min(value, high)); };
  return {keep(press.x() - 16, 16, window.width() - 296), keep(press.y() + 2, 16, window.height() - 120)};
}

EntityRefPopoverHost::EntityRefPopoverHost(QObject* parent) : QObject(parent) {}

// The window owns the card, so without this it could outlive the host while its buttons still call
// back into it.
EntityRefPopoverHost::~EntityRefPopoverHost() { dismiss(); }

void EntityRefPopoverHost::show(QWidget* window, std::optional<QPoint> pressGlobal,
                                const EntityRefAttribution& attribution, const QString& displayText,
                                std::function<void()> onOpen, std::function<void()> onRemove) {
  // Runs before the check below, so a call without a window or press still closes the card shown
  // earlier.
  dismiss();
  if (!window || !pressGlobal) return;
  // Each action closes the pop-over first; the pop-over is gone by the time the action runs.
  auto closeThen = [this](std::function<void()> action) {
    // At that point the card is hidden and current() is null, but the object still exists: it
    // holds this very closure, so deleting it at once would destroy the closure while it runs.
    return [this, action = std::move(action)] {
      dismiss();
      if (action) action();
    };
  };
  popover_ = new EntityRefPopover(attribution, displayText, closeThen(std::move(onOpen)),
                                  closeThen(std::move(onRemove)), window);
  popover_->adjustSize();
  // The card is a child of the window, so the global press must be mapped to window coordinates
  // first.
  popover_->move(entityRefPopoverOrigin(window->mapFromGlobal(*pressGlobal), window->size()));
  popover_->show();
  popover_->raise();
  closer_ = std::make_unique<OutsidePressCloser>(popover_, [this] { dismiss(); });
}

void EntityRefPopoverHost::dismiss() {
  // Deleted later: dismissing may run inside the closer's own event filter.
  if (closer_) closer_.release()->deleteLater();
  // The QPointer is already null if the window has deleted the card. Hiding comes first because
  // deleteLater() waits for the event loop, and the card would stay visible until then.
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
  // Failure comes back as text for the caller to show, and `open` is not called. An empty `open`
  // on a resolved reference still returns none.
  if (!found) {
    return QStringLiteral("Entity not found: %1 %2").arg(attribution.entityType(), attribution.entityId());
  }
  // Target and id come from the entity found, not from the attribution, so the resolver's answer
  // decides which page opens.
  if (open) open(editing::entityRefNavigationTarget(found->entityType), QString::fromStdString(found->id));
  return std::nullopt;
}

void openEntityRefTarget(const AppRouterExtension& router, const QString& projectId,
                         editing::EntityRefNavigationTarget target, const QString& id) {
  using editing::EntityRefNavigationTarget;
  // There is no default, so a target added to the enum needs its own case here; without one the
  // call does nothing.
  switch (target) {
    case EntityRefNavigationTarget::characterProfile: router.goToCharacterProfile(projectId, id); return;
    case EntityRefNavigationTarget::locationProfile: router.goToLocationProfile(projectId, id); return;
    case EntityRefNavigationTarget::organizationProfile: router.goToOrganizationProfile(projectId, id); return;
    case EntityRefNavigationTarget::compendiumProfile: router.goToCompendiumProfile(projectId, id); return;
    case EntityRefNavigationTarget::editor: router.goToEditor(projectId, id); return;
  }
}

}  // namespace tellwick::editor
