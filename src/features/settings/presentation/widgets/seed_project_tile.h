#pragma once

// What the developer block's two seed tiles share: the row with its chevron
// or spinner, and the run of a choice. A run seeds one project per turn of the
// event loop (so the window keeps painting), stops at the first failure and
// reports the outcome in a snack bar; after a success the project list
// reloads and a sync starts. The run outlives the tile: once the tile is
// gone it still completes, and only the tile's own steps are skipped.

#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "features/samples/data/writing_samples.h"
#include "features/settings/presentation/settings_widgets.h"

namespace tellwick::settings {

// One project to seed.
using SeedStep = std::function<Result<samples::SeedOutcome, samples::SeedError>()>;

class SeedProjectTile : public SettingsTile {
  Q_OBJECT

 public:
  bool isBusy() const { return busy_; }
  // The choice that seeds everything the tile offers.
  static constexpr const char* kAllChoice = "_all_";

 signals:
  // The text of the snack bar that ends a seed (tests, the shots); "Seed
  // failed" after a failure.
  void seedFinished(const QString& message);

 protected:
  SeedProjectTile(const QString& icon, const QString& title, const QString& subtitle,
                  std::function<void()> refreshProjects, std::function<void()> syncNow, QWidget* parent);

  // Starts a run unless one of this tile runs; `successMessage` gets every
  // step's outcome in order.
  void runSeeding(std::vector<SeedStep> steps,
                  std::function<QString(const std::vector<samples::SeedOutcome>&)> successMessage);
  // The sheet a picker fills: the dialog width of the window, the header.
  SettingsSheet* newPicker(const QString& title);

 private:
  struct Run;
  static void step(const std::shared_ptr<Run>& run);
  static void finish(const std::shared_ptr<Run>& run, const std::optional<QString>& failure);
  void setIdle();

  std::function<void()> refreshProjects_;
  std::function<void()> syncNow_;
  bool busy_ = false;
};

// Gives a picker row a filled icon in place of the outlined one.
void useFilledIcon(SettingsTile* row);

}  // namespace tellwick::settings
