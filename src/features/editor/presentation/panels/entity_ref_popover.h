#pragma once

// The small card shown under the pointer when the caret comes to rest on an
// entity reference: what it names and its kind, "Unlink" and "Go to". The host keeps at
// most one, over the window, and closes it on any press outside it while
// still letting that press reach the page below.

#include <QFrame>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "features/editor/data/services/entity_ref_resolver.h"
#include "features/documents/domain/entities/entity_ref_attribution.h"

class QLabel;
class QPushButton;

namespace tellwick {
class AppRouterExtension;
}

namespace tellwick::editor {

class EntityRefPopover : public QFrame {
  Q_OBJECT

 public:
  static constexpr int kWidth = 280;

  EntityRefPopover(const EntityRefAttribution& attribution, const QString& displayText, std::function<void()> onOpen,
                   std::function<void()> onRemove, QWidget* parent = nullptr);

  // The icon name and label of an entity type: seven types by name, any
  // other with a link and its own name, first letter upper-cased.
  static QString iconForType(const QString& type);
  static QString labelForType(const QString& type);

  QString displayText() const;
  QLabel* typeChip() const { return chip_; }
  QPushButton* openButton() const { return open_; }
  QPushButton* removeButton() const { return remove_; }

 private:
  QLabel* text_ = nullptr;
  QLabel* chip_ = nullptr;
  QString fullText_;
  QPushButton* open_ = nullptr;
  QPushButton* remove_ = nullptr;
};

// The pop-over's top-left in window coordinates for a press there: just
// below and left of the pointer, 16 from the left and top edges and within
// 296 of the right and 120 of the bottom edge. A window too small for that
// range gets the corner at the 16-pixel margin of its top-left.
QPoint entityRefPopoverOrigin(QPoint press, QSize window);

class OutsidePressCloser;

class EntityRefPopoverHost : public QObject {
  Q_OBJECT

 public:
  explicit EntityRefPopoverHost(QObject* parent = nullptr);
  ~EntityRefPopoverHost() override;

  // Replaces any pop-over shown. `pressGlobal` none: nothing is shown (the
  // caret reached the reference by keyboard before any press).
  void show(QWidget* window, std::optional<QPoint> pressGlobal, const EntityRefAttribution& attribution,
            const QString& displayText, std::function<void()> onOpen, std::function<void()> onRemove);
  // Safe when nothing is shown.
  void dismiss();
  EntityRefPopover* current() const { return popover_; }

 private:
  QPointer<EntityRefPopover> popover_;
  std::unique_ptr<OutsidePressCloser> closer_;
};

// "Entity not found: <type> <id>", or none when the reference resolved and
// `open` was called with its screen and id.
std::optional<QString> activateEntityRef(
    editing::EntityRefResolver& resolver, const QString& projectId, const EntityRefAttribution& attribution,
    const std::function<void(editing::EntityRefNavigationTarget, const QString& id)>& open);

// The profile or editor page of that screen, within the project.
void openEntityRefTarget(const AppRouterExtension& router, const QString& projectId,
                         editing::EntityRefNavigationTarget target, const QString& id);

}  // namespace tellwick::editor
