/*
 * Lets the user choose a sample project from a sheet and turns the pick into seeding steps for the
 * base class to run. Each row carries a choice string: the module's key, a game system's key or
 * the key for everything. seedChoice() maps that string to one or more steps and to the function
 * that words the closing message. The user id is read once, when the sheet opens, and goes along
 * with the pick, so all the steps of a run use the same user.
 */
#include "features/settings/presentation/widgets/seed_ttrpg_project_tile.h"

#include <QPointer>

#include "core/utils/app_snack_bar.h"
#include "features/quick_insert/domain/entities/stat_block_template.h"
#include "features/samples/data/system_samples.h"

namespace tellwick::settings {

namespace {

const QString kModuleTitle = QStringLiteral("The Shattered Crown");

}  // namespace

// The base class is initialised before deps_, so it has copied its two callbacks by the time deps
// is moved from.
SeedTtrpgProjectTile::SeedTtrpgProjectTile(SeedTtrpgProjectTileDeps deps, QWidget* parent)
    : SeedProjectTile(QStringLiteral("castle"), QStringLiteral("Seed TTRPG Sample Project"),
                      QStringLiteral("Create test projects for any game system"), deps.refreshProjects, deps.syncNow,
                      parent),
      deps_(std::move(deps)) {
  setObjectName(QStringLiteral("seedTtrpgProjectTile"));
  connect(this, &QAbstractButton::clicked, this, [this] {
    // Avoids opening a sheet during a run. seedChoice() checks again, since a run can begin while
    // a sheet is open.
    if (isBusy()) return;
    showSystemPicker();
  });
}

// Keys are matched case-sensitively. One that is not listed gets the plain document icon, so a new
// system still shows up with an icon.
QString SeedTtrpgProjectTile::iconForSystem(const QString& systemKey) {
  if (systemKey == u"qob") return QStringLiteral("castle");
  if (systemKey == u"callOfCthulhu") return QStringLiteral("visibility");
  if (systemKey == u"cypherSystem") return QStringLiteral("hub");
  if (systemKey == u"dnd5e" || systemKey == u"dnd2024") return QStringLiteral("auto_stories");
  if (systemKey == u"hunterH5") return QStringLiteral("flashlight_on");
  if (systemKey == u"osr") return QStringLiteral("shield");
  if (systemKey == u"pathfinder2e") return QStringLiteral("explore");
  if (systemKey == u"savageWorlds") return QStringLiteral("bolt");
  if (systemKey == u"worldOfDarknessV5") return QStringLiteral("nightlight");
  if (systemKey == u"worldOfDarknessV5Spc") return QStringLiteral("nightlight_round");
  if (systemKey == u"werewolfW5") return QStringLiteral("pets");
  return QStringLiteral("description");
}

// dnd2024 shares its icon name with dnd5e, and the fill is what tells the two rows apart.
bool SeedTtrpgProjectTile::filledIconForSystem(const QString& systemKey) {
  return systemKey == u"dnd2024" || systemKey == u"worldOfDarknessV5Spc";
}

void SeedTtrpgProjectTile::showSystemPicker() {
  // A missing callback, no id and an empty id all count as signed out.
  const std::optional<QString> user = deps_.userId ? deps_.userId() : std::nullopt;
  if (!user || user->isEmpty()) {
    showAppSnackBar(this, QStringLiteral("Sign in first to seed a project."), SnackBarLevel::warning);
    return;
  }
  SettingsSheet* sheet = newPicker(QStringLiteral("Seed Sample Project"));
  sheet->setObjectName(QStringLiteral("seedTtrpgPicker"));
  // The callbacks run later, from the sheet; if the tile is gone by then, the pick does nothing.
  QPointer<SeedTtrpgProjectTile> self(this);
  const QString userId = *user;
  // Binds one row's choice string and returns the callback for that row.
  const auto choose = [self, userId](const QString& choice) {
    return [self, userId, choice] {
      if (self) self->seedChoice(userId, choice);
    };
  };
  sheet->addChoice(QStringLiteral("The Shattered Crown (QoB)"), false, choose(QString::fromLatin1(kModuleChoice)),
                   QStringLiteral("Comprehensive — all entity types"), QStringLiteral("castle"));
  sheet->addDivider();
  sheet->addCaption(QStringLiteral("System-Specific Test Projects"));
  for (quick_insert::StatBlockSystem system : quick_insert::kStatBlockSystems) {
    // The module row above already covers this system.
    if (system == quick_insert::StatBlockSystem::qob) continue;
    // The same key picks the display name and icon and is later handed to seedSystem, so its
    // spelling has to suit all of them.
    const QString key = quick_insert::statBlockSystemName(system);
    SettingsTile* row = sheet->addChoice(samples::seedSystemDisplayName(key), false, choose(key),
                                         quick_insert::statBlockSystemLabel(system), iconForSystem(key));
    if (filledIconForSystem(key)) useFilledIcon(row);
  }
  sheet->addDivider();
  sheet->addChoice(QStringLiteral("Seed All Systems"), false, choose(QString::fromLatin1(kAllChoice)),
                   QStringLiteral("Creates one project per system"), QStringLiteral("select_all"));
  sheet->showSheet();
}

void SeedTtrpgProjectTile::seedChoice(const QString& userId, const QString& choice) {
  if (isBusy()) return;
  // Copied out of deps_ because the steps may run after the tile has been destroyed.
  auto seedModule = deps_.seedModule;
  auto seedSystem = deps_.seedSystem;
  const SeedStep moduleStep = [seedModule, userId]() -> Result<samples::SeedOutcome, samples::SeedError> {
    // Reported as an ordinary failure, so the run ends with a message; calling an empty
    // std::function would throw instead.
    if (!seedModule) return fail(samples::SeedError{QStringLiteral("the library is not open"), std::nullopt});
    return seedModule(userId);
  };
  // Builds a step for one key, held by copy, so that steps made in a loop each keep their own.
  const auto systemStep = [seedSystem, userId](const QString& key) -> SeedStep {
    return [seedSystem, userId, key]() -> Result<samples::SeedOutcome, samples::SeedError> {
      if (!seedSystem) return fail(samples::SeedError{QStringLiteral("the library is not open"), std::nullopt});
      return seedSystem(userId, key);
    };
  };
  std::vector<SeedStep> steps;
  if (choice == QLatin1String(kAllChoice)) {
    // The module goes first, then one step per available key: five keys make six steps and end in
    // "Seeded 6 projects". The count is the full list, since the message is built only when no
    // step failed.
    steps.push_back(moduleStep);
    for (const QString& key : samples::availableSeedSystemKeys()) steps.push_back(systemStep(key));
    runSeeding(std::move(steps), [](const std::vector<samples::SeedOutcome>& outcomes) {
      QString message = QStringLiteral("Seeded %1 projects").arg(outcomes.size());
      for (const samples::SeedOutcome& o : outcomes) {
        if (!o.extrasSaved) {
          message += QStringLiteral(", but a design theme could not be saved");
          // One unsaved theme is enough for the note; stopping here keeps it from being added
          // twice.
          break;
        }
      }
      return message;
    });
    return;
  }
  // Whatever is neither the key for everything nor the module's key is taken as a system key,
  // without a check here.
  const bool module = choice == QLatin1String(kModuleChoice);
  steps.push_back(module ? moduleStep : systemStep(choice));
  const QString title = module ? kModuleTitle : samples::seedSystemDisplayName(choice);
  runSeeding(std::move(steps), [title](const std::vector<samples::SeedOutcome>& outcomes) {
    // There is an outcome to read because this runs only after the single step has succeeded.
    const samples::SeedOutcome& outcome = outcomes.front();
    // Both values go in through one arg() call, so a percent sign followed by a digit in the title
    // is not taken for a placeholder. A project id of p7 gives "Seeded: The Shattered Crown (p7)"
    // for the module.
    QString message = QStringLiteral("Seeded: %1 (%2)").arg(title, QString::fromStdString(outcome.projectId));
    if (!outcome.extrasSaved) message += QStringLiteral(", but its design theme could not be saved");
    return message;
  });
}

}  // namespace tellwick::settings
