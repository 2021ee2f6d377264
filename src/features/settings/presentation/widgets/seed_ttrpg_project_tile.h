#pragma once

// The developer block's tile that writes the tabletop samples into the
// library: the sample module "The Shattered Crown", one game system's module
// or all of them. While a seed runs the tile shows a spinner and ignores taps.

#include <QString>
#include <functional>
#include <optional>

#include "features/settings/presentation/widgets/seed_project_tile.h"

namespace tellwick::settings {

struct SeedTtrpgProjectTileDeps {
  // The signed-in user's id, else the local user's; none when neither is known.
  std::function<std::optional<QString>()> userId;
  // Seeds the sample module.
  std::function<Result<samples::SeedOutcome, samples::SeedError>(const QString& userId)> seedModule;
  // Seeds one game system's sample.
  std::function<Result<samples::SeedOutcome, samples::SeedError>(const QString& userId, const QString& systemKey)>
      seedSystem;
  std::function<void()> refreshProjects;
  std::function<void()> syncNow;
};

class SeedTtrpgProjectTile : public SeedProjectTile {
  Q_OBJECT

 public:
  explicit SeedTtrpgProjectTile(SeedTtrpgProjectTileDeps deps, QWidget* parent = nullptr);

  // The choice that seeds the sample module.
  static constexpr const char* kModuleChoice = "qob_full";
  // A picker row's icon for a game system key, and whether it is drawn filled.
  static QString iconForSystem(const QString& systemKey);
  static bool filledIconForSystem(const QString& systemKey);

  // Seeds kModuleChoice, a system key or kAllChoice, as a picked row does.
  void seedChoice(const QString& userId, const QString& choice);

 private:
  void showSystemPicker();

  SeedTtrpgProjectTileDeps deps_;
};

}  // namespace tellwick::settings
