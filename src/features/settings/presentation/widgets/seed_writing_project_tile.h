#pragma once

// The developer block's tile that writes the writing samples into the
// library: a tap opens the type picker, a choice seeds that sample (or all of
// them), and the tile reports the outcome in a snack bar. While a seed runs
// the tile shows a spinner and ignores taps.

#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "features/samples/data/writing_samples.h"
#include "features/settings/presentation/widgets/seed_project_tile.h"

namespace tellwick::settings {

struct SeedWritingProjectTileDeps {
  // The signed-in user's id, else the local user's; none when neither is known.
  std::function<std::optional<QString>()> userId;
  // Seeds one writing type for a user.
  std::function<Result<samples::SeedOutcome, samples::SeedError>(const QString& userId, const QString& type)> seed;
  // After a successful seed: the projects list reloads and a sync starts
  // (neither is waited for).
  std::function<void()> refreshProjects;
  std::function<void()> syncNow;
};

class SeedWritingProjectTile : public SeedProjectTile {
  Q_OBJECT

 public:
  explicit SeedWritingProjectTile(SeedWritingProjectTileDeps deps, QWidget* parent = nullptr);

  // The picker's subtitle and icon per writing type.
  static QString subtitleForType(const QString& type);
  static QString iconForType(const QString& type);
  // Seeds a writing type or kAllChoice for the user, as a picked row does.
  void seedChoice(const QString& userId, const QString& choice);

 private:
  void showTypePicker();

  SeedWritingProjectTileDeps deps_;
};

}  // namespace tellwick::settings
