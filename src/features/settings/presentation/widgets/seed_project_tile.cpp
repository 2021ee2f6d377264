/*
 * Runs a list of seeding steps through the event loop, one step per turn. runSeeding() packs
 * everything into a shared Run and queues step(), which queues itself again until the steps run
 * out or one fails, and then calls finish(). The queued callback owns the Run and reaches the tile
 * through a QPointer, so the tile may be destroyed at any point between turns.
 */
#include "features/settings/presentation/widgets/seed_project_tile.h"

#include <QCoreApplication>
#include <QTimer>

#include "core/errors/error_sanitizer.h"
#include "platform/log/debug_log.h"
#include "core/utils/app_error_snack_bar.h"
#include "core/utils/app_snack_bar.h"
#include "core/utils/responsive.h"
#include "core/widgets/loading_spinner.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::settings {

// The callbacks are copies because the tile's own members may be gone when they are needed. The
// size of outcomes doubles as the index of the next step.
struct SeedProjectTile::Run {
  std::vector<SeedStep> steps;
  std::function<QString(const std::vector<samples::SeedOutcome>&)> successMessage;
  std::function<void()> refreshProjects;
  std::function<void()> syncNow;
  QPointer<SeedProjectTile> tile;
  std::vector<samples::SeedOutcome> outcomes;
};

SeedProjectTile::SeedProjectTile(const QString& icon, const QString& title, const QString& subtitle,
                                 std::function<void()> refreshProjects, std::function<void()> syncNow,
                                 QWidget* parent)
    : SettingsTile(icon, title, parent),
      refreshProjects_(std::move(refreshProjects)),
      syncNow_(std::move(syncNow)) {
  setSubtitle(subtitle);
  setChevron();
}

SettingsSheet* SeedProjectTile::newPicker(const QString& title) {
  auto* sheet = new SettingsSheet(this, title);
  sheet->setMaxSheetWidth(static_cast<int>(responsiveDialogConstraints(this).maxWidth));
  return sheet;
}

void SeedProjectTile::runSeeding(std::vector<SeedStep> steps,
                                 std::function<QString(const std::vector<samples::SeedOutcome>&)> successMessage) {
  // A call during a run is dropped, not queued.
  if (busy_) return;
  busy_ = true;
  auto* spinner = new LoadingSpinner(palette().color(QPalette::Highlight), nullptr, 20);
  spinner->setObjectName(QStringLiteral("seedSpinner"));
  setTrailing(spinner);
  setInteractive(false);
  auto run = std::make_shared<Run>();
  run->steps = std::move(steps);
  run->successMessage = std::move(successMessage);
  run->refreshProjects = refreshProjects_;
  run->syncNow = syncNow_;
  run->tile = this;
  // Queued on the application, not the tile: closing the screen does not
  // cancel a seeding half done.
  QTimer::singleShot(0, QCoreApplication::instance(), [run] { step(run); });
}

// With two steps, the first turn runs step 0, the second runs step 1, and the third finds two
// outcomes and finishes. An empty list finishes in its first turn.
void SeedProjectTile::step(const std::shared_ptr<Run>& run) {
  const std::size_t next = run->outcomes.size();
  if (next >= run->steps.size()) {
    finish(run, std::nullopt);
    return;
  }
  // The step blocks this turn until it returns; the window can repaint only between steps.
  auto seeded = run->steps[next]();
  if (!seeded) {
    finish(run, seeded.error().message);
    return;
  }
  run->outcomes.push_back(seeded.value());
  QTimer::singleShot(0, QCoreApplication::instance(), [run] { step(run); });
}

// No failure text means success. A failure skips the success message, the reload and the sync.
void SeedProjectTile::finish(const std::shared_ptr<Run>& run, const std::optional<QString>& failure) {
  QString message;
  if (failure) {
    message = QStringLiteral("Seed failed");
    if (run->tile) {
      showAppErrorSnackBar(run->tile, ErrorInfo(*failure), message);
    } else {
      logDebug(QStringLiteral("%1: %2").arg(message, *failure));
    }
  } else {
    // Called even when the tile is gone, so the function must not depend on the tile.
    message = run->successMessage(run->outcomes);
    if (run->tile) showAppSnackBar(run->tile, message, SnackBarLevel::success);
    // The home grid shows the new project even when the settings screen
    // closed meanwhile.
    if (run->refreshProjects) run->refreshProjects();
    if (run->syncNow) run->syncNow();
  }
  // The pointer is read afresh because the callbacks above may have closed the tile. Going idle
  // before the signal lets a listener start the next run straight from it.
  if (SeedProjectTile* tile = run->tile) {
    tile->setIdle();
    emit tile->seedFinished(message);
  }
}

void SeedProjectTile::setIdle() {
  busy_ = false;
  setChevron();
  setInteractive(true);
}

void useFilledIcon(SettingsTile* row) {
  QLabel* icon = row->iconLabel();
  // Keeps the label's size, which must have been set in pixels: pixelSize() is -1 for a font sized
  // in points.
  icon->setFont(fonts::iconFont(false, icon->font().pixelSize()));
}

}  // namespace tellwick::settings
