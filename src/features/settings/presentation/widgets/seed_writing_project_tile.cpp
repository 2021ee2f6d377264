#include "features/settings/presentation/widgets/seed_writing_project_tile.h"

#include <QTimer>

#include "core/errors/error_sanitizer.h"
#include "core/utils/app_error_snack_bar.h"
#include "core/utils/app_snack_bar.h"

namespace tellwick::settings {

SeedWritingProjectTile::SeedWritingProjectTile(SeedWritingProjectTileDeps deps, QWidget* parent)
    : SettingsTile(QStringLiteral("auto_stories"), QStringLiteral("Seed Writing Sample Project"), parent),
      deps_(std::move(deps)) {
  setObjectName(QStringLiteral("seedWritingProjectTile"));
  setSubtitle(QStringLiteral("Novel, short story, screenplay, and more"));
  setChevron();
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (busy_) return;
    showTypePicker();
  });
}

QString SeedWritingProjectTile::subtitleForType(const QString& type) {
  if (type == u"novel") return QStringLiteral("Literary mystery — characters, locations, timeline, front/back matter");
  if (type == u"short_story") return QStringLiteral("Literary fiction — characters, locations, relationships");
  if (type == u"screenplay") return QStringLiteral("Sci-fi thriller — screenplay format, scenes, acts");
  if (type == u"research") return QStringLiteral("Academic paper — structured sections, references");
  if (type == u"poetry") return QStringLiteral("Poetry collection — sections, front matter, craft notes");
  if (type == u"blog") return QStringLiteral("Tech blog — posts, content calendar");
  return {};
}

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
  const std::optional<QString> user = deps_.userId ? deps_.userId() : std::nullopt;
  if (!user || user->isEmpty()) {
    showAppSnackBar(this, QStringLiteral("Sign in first to seed a project."), SnackBarLevel::warning);
    return;
  }
  auto* sheet = new SettingsSheet(this, QStringLiteral("Seed Writing Sample Project"));
  sheet->setObjectName(QStringLiteral("seedWritingPicker"));
  QPointer<SeedWritingProjectTile> self(this);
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
      QStringLiteral("Creates one project per writing type"), QStringLiteral("library_add"));
  sheet->showSheet();
}

void SeedWritingProjectTile::seedChoice(const QString& userId, const QString& choice) {
  if (busy_) return;
  busy_ = true;
  setBusy();
  // The progress bar paints before the seed holds the event loop.
  QPointer<SeedWritingProjectTile> self(this);
  QTimer::singleShot(0, this, [self, userId, choice] {
    if (self) self->runSeed(userId, choice);
  });
}

void SeedWritingProjectTile::runSeed(const QString& userId, const QString& choice) {
  QString message;
  std::optional<QString> failure;
  const auto seedOne = [&](const QString& type) -> std::optional<samples::SeedOutcome> {
    if (!deps_.seed) {
      failure = QStringLiteral("the library is not open");
      return std::nullopt;
    }
    auto seeded = deps_.seed(userId, type);
    if (!seeded) {
      failure = seeded.error().message;
      return std::nullopt;
    }
    return seeded.value();
  };
  if (choice == QLatin1String(kAllChoice)) {
    const QStringList types = samples::availableWritingSeedKeys();
    bool extras = true;
    for (const QString& type : types) {
      auto outcome = seedOne(type);
      if (!outcome) break;
      extras = extras && outcome->extrasSaved;
    }
    if (!failure) {
      message = QStringLiteral("Seeded %1 writing projects").arg(types.size());
      if (!extras) message += QStringLiteral(", but a design theme could not be saved");
    }
  } else if (auto outcome = seedOne(choice)) {
    message = QStringLiteral("Seeded: %1 (%2)")
                  .arg(samples::writingSeedDisplayName(choice), QString::fromStdString(outcome->projectId));
    if (!outcome->extrasSaved) message += QStringLiteral(", but its design theme could not be saved");
  }
  if (failure) {
    message = QStringLiteral("Seed failed");
    showAppErrorSnackBar(this, ErrorInfo(*failure), message);
  } else {
    showAppSnackBar(this, message, SnackBarLevel::success);
    if (deps_.refreshProjects) deps_.refreshProjects();
    if (deps_.syncNow) deps_.syncNow();
  }
  setIdle();
  emit seedFinished(message);
}

void SeedWritingProjectTile::setIdle() {
  busy_ = false;
  setChevron();
  setInteractive(true);
}

}  // namespace tellwick::settings
