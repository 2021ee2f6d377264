/*
 * Offers the writing samples in a picker and turns the picked row into seeding steps. A click runs
 * showTypePicker, which settles the user id once; a picked row passes that id and its choice to
 * seedChoice. There the deps_.seed function is wrapped into steps that runSeeding takes together
 * with a function that words the message from their outcomes. The static text and icon lookups
 * serve the picker rows alone and touch no state.
 */
#include "features/settings/presentation/widgets/seed_writing_project_tile.h"

#include <algorithm>

#include "core/utils/app_snack_bar.h"

namespace tellwick::settings {

// The base class is built before deps_, so it copies the two callbacks out of deps while that is
// still whole; the move into deps_ comes afterwards.
SeedWritingProjectTile::SeedWritingProjectTile(SeedWritingProjectTileDeps deps, QWidget* parent)
    : SeedProjectTile(QStringLiteral("auto_stories"), QStringLiteral("Seed Writing Sample Project"),
                      QStringLiteral("Novel, short story, screenplay, and more"), deps.refreshProjects, deps.syncNow,
                      parent),
      deps_(std::move(deps)) {
  setObjectName(QStringLiteral("seedWritingProjectTile"));
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (isBusy()) return;
    showTypePicker();
  });
}

// Matches the seed keys exactly; an unlisted key gives an empty subtitle.
QString SeedWritingProjectTile::subtitleForType(const QString& type) {
  if (type == u"novel") return QStringLiteral("Literary mystery — characters, locations, timeline, front/back matter");
  if (type == u"short_story") return QStringLiteral("Literary fiction — characters, locations, relationships");
  if (type == u"screenplay") return QStringLiteral("Sci-fi thriller — screenplay format, scenes, acts");
  if (type == u"research") return QStringLiteral("Academic paper — structured sections, references");
  if (type == u"poetry") return QStringLiteral("Poetry collection — sections, front matter, craft notes");
  if (type == u"blog") return QStringLiteral("Tech blog — posts, content calendar");
  return {};
}

// Unlike the subtitle, an unlisted key still gets an icon, the general "description" one.
QString SeedWritingProjectTile::iconForType(const QString& type) {
  if (type == u"novel") return QStringLiteral("menu_book");
  if (type == u"short_story") return QStringLiteral("short_text");
  if (type == u"screenplay") return QStringLiteral("movie");
  if (type == u"research") return QStringLiteral("science");
  if (type == u"poetry") return QStringLiteral("format_quote");
  if (type == u"blog") return QStringLiteral("rss_feed");
  return QStringLiteral("description");
}

void SeedWritingProjectTile::showTypePicker() {
  // An unset userId callback, no id and an empty id all end in the same warning, and no picker
  // opens.
  const std::optional<QString> user = deps_.userId ? deps_.userId() : std::nullopt;
  if (!user || user->isEmpty()) {
    showAppSnackBar(this, QStringLiteral("Sign in first to seed a project."), SnackBarLevel::warning);
    return;
  }
  SettingsSheet* sheet = newPicker(QStringLiteral("Seed Writing Sample Project"));
  sheet->setObjectName(QStringLiteral("seedWritingPicker"));
  // The rows' callbacks hold the tile weakly, because the tile can be destroyed while the sheet is
  // open; a pick then does nothing.
  QPointer<SeedWritingProjectTile> self(this);
  // Copied into each row, so the seed goes to the user found when the picker opened.
  const QString userId = *user;
  for (const QString& type : samples::availableWritingSeedKeys()) {
    sheet->addChoice(
        samples::writingSeedDisplayName(type), false,
        [self, userId, type] {
          if (self) self->seedChoice(userId, type);
        },
        subtitleForType(type), iconForType(type));
  }
  sheet->addDivider();
  sheet->addChoice(
      QStringLiteral("Seed All Writing Types"), false,
      [self, userId] {
        if (self) self->seedChoice(userId, QString::fromLatin1(kAllChoice));
      },
      QStringLiteral("Creates one project per writing type"), QStringLiteral("select_all"));
  sheet->showSheet();
}

void SeedWritingProjectTile::seedChoice(const QString& userId, const QString& choice) {
  // Checked again here because a seed may have begun since the click, and because callers can
  // reach this method without the picker.
  if (isBusy()) return;
  // The steps carry their own copy of the function and the ids, so they don't read the tile's
  // members when they run.
  auto seed = deps_.seed;
  const auto stepFor = [seed, userId](const QString& type) -> SeedStep {
    return [seed, userId, type]() -> Result<samples::SeedOutcome, samples::SeedError> {
      // Calling an empty std::function would throw; an unset one becomes an ordinary seeding error
      // instead.
      if (!seed) return fail(samples::SeedError{QStringLiteral("the library is not open"), std::nullopt});
      return seed(userId, type);
    };
  };
  std::vector<SeedStep> steps;
  if (choice == QLatin1String(kAllChoice)) {
    const QStringList types = samples::availableWritingSeedKeys();
    for (const QString& type : types) steps.push_back(stepFor(type));
    // The count is taken from the list of types, not from the outcomes, and is captured by value
    // because the list is gone once this method returns.
    runSeeding(std::move(steps), [count = types.size()](const std::vector<samples::SeedOutcome>& outcomes) {
      QString message = QStringLiteral("Seeded %1 writing projects").arg(count);
      const bool extras =
          std::all_of(outcomes.begin(), outcomes.end(), [](const samples::SeedOutcome& o) { return o.extrasSaved; });
      if (!extras) message += QStringLiteral(", but a design theme could not be saved");
      return message;
    });
    return;
  }
  // Any other choice becomes one step and is passed on as a type unchecked. The message reads
  // front(), so it relies on being called with at least one outcome.
  steps.push_back(stepFor(choice));
  runSeeding(std::move(steps), [choice](const std::vector<samples::SeedOutcome>& outcomes) {
    const samples::SeedOutcome& outcome = outcomes.front();
    QString message = QStringLiteral("Seeded: %1 (%2)")
                          .arg(samples::writingSeedDisplayName(choice), QString::fromStdString(outcome.projectId));
    if (!outcome.extrasSaved) message += QStringLiteral(", but its design theme could not be saved");
    return message;
  });
}

}  // namespace tellwick::settings
