/*
 * Maps the state of the Locations section to one visible page of a stack and carries out the
 * writes its child screens ask for. Each `changed` signal from the section state runs
 * showCurrent(), which picks the page and hands the newest data to the list or the profile. Those
 * two are built on first need and then kept, so later changes update them in place. User actions
 * come back through callbacks: writes go to the state and failures appear as snack bars, while
 * navigation goes to the routing functions. The location id is fixed at construction, so one
 * wrapper ends up with a list or a profile, not both.
 */
#include "features/locations/presentation/screens/location_profile_wrapper.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/theme/current_theme.h"
#include "core/utils/app_error_snack_bar.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/loading_spinner.h"
#include "features/locations/presentation/screens/locations_list_screen.h"
#include "features/locations/presentation/widgets/location_page_parts.h"
#include "core/widgets/dialog_parts.h"

namespace tellwick::locations {

// The base class is initialised before the members, so services.theme is read before the move into
// services_ empties the parameter. The body must therefore use services_ and not `services`.
LocationProfileWrapper::LocationProfileWrapper(QString projectId, std::optional<QString> locationId,
                                               LocationWrapperServices services, QWidget* parent)
    : SectionPage(QStringLiteral("locationSection"), QStringLiteral("Locations"), services.theme, parent),
      projectId_(std::move(projectId)),
      locationId_(std::move(locationId)),
      services_(std::move(services)) {
  const ColorScheme& s = theme_.colorScheme;

  spinner_ = new LoadingSpinner(s.primary);
  loadingPage_ = simplePage(spinner_);

  auto* errorBody = new QWidget();
  auto* errorColumn = new QVBoxLayout(errorBody);
  errorIcon_ = locationIconLabel(QStringLiteral("error_outline"), s.error, 64, errorBody);
  errorColumn->addWidget(errorIcon_, 0, Qt::AlignCenter);
  errorColumn->addSpacing(16);
  errorLabel_ = locationTextLabel({}, theme_.textTheme.titleMedium, s.onSurface, errorBody);
  errorLabel_->setObjectName(QStringLiteral("locationError"));
  errorColumn->addWidget(errorLabel_);
  errorColumn->addSpacing(16);
  retry_ = projects::dialogButton(QStringLiteral("Retry"), projects::ButtonLook::filled, theme_, errorBody);
  errorColumn->addWidget(retry_, 0, Qt::AlignCenter);
  errorPage_ = simplePage(errorBody);
  // state_ is created further down; the lambda reads the member when clicked, not when connected,
  // so this order works.
  connect(retry_, &QPushButton::clicked, this, [this] { state_->retry(); });

  auto* missingBody = new QWidget();
  auto* missingColumn = new QVBoxLayout(missingBody);
  missingIcon_ = locationIconLabel(QStringLiteral("place"), s.error, 64, missingBody);
  missingColumn->addWidget(missingIcon_, 0, Qt::AlignCenter);
  missingColumn->addSpacing(16);
  missingLabel_ =
      locationTextLabel(QStringLiteral("Location not found"), theme_.textTheme.titleMedium, s.onSurface, missingBody);
  missingColumn->addWidget(missingLabel_);
  missingColumn->addSpacing(16);
  goBack_ = projects::dialogButton(QStringLiteral("Go Back"), projects::ButtonLook::filled, theme_, missingBody);
  missingColumn->addWidget(goBack_, 0, Qt::AlignCenter);
  notFoundPage_ = simplePage(missingBody);
  connect(goBack_, &QPushButton::clicked, this, [this] {
    // A location deleted elsewhere is no longer the one to reopen.
    const auto& routing = services_.routing;
    // Both sides are optionals, so a different remembered location, or none, is left alone.
    // Forgetting comes before the pop, so that whatever is shown next no longer finds this id
    // remembered.
    if (routing.remembered && routing.forget && routing.remembered() == locationId_) routing.forget();
    if (routing.pop) routing.pop();
  });

  for (QWidget* page : {loadingPage_, errorPage_, notFoundPage_}) pages_->addWidget(page);

  // A missing id is passed on as an empty optional, which showCurrent() treats as a request for
  // the list.
  std::optional<std::string> id;
  if (locationId_) id = locationId_->toStdString();
  state_ = std::make_unique<LocationSectionState>(projectId_.toStdString(), id, services_.section);
  // showCurrent() is called once by hand because a state that is already settled need not signal
  // again. It needs state_ and the three fixed pages, so it has to stay last.
  connect(state_.get(), &LocationSectionState::changed, this, &LocationProfileWrapper::showCurrent);
  showCurrent();
}

LocationProfileWrapper::~LocationProfileWrapper() = default;

// Builds an app bar with the body centred below it by equal stretches. The body arrives without a
// parent and is adopted here, and the title label is recorded in titles_ so that applyTheme() can
// recolour it.
QWidget* LocationProfileWrapper::simplePage(QWidget* body) {
  auto* page = new QWidget(this);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  QLabel* title = nullptr;
  column->addWidget(locationAppBar(QStringLiteral("Location"), theme_, page, &title));
  titles_.push_back(title);
  column->addStretch(1);
  body->setParent(page);
  column->addWidget(body, 0, Qt::AlignCenter);
  column->addStretch(1);
  return page;
}

// Restyles existing widgets from theme_, which must already hold the new look. A list that does
// not exist yet needs nothing, since showCurrent() builds it with the theme current at that time.
void LocationProfileWrapper::applyTheme() {
  const ColorScheme& s = theme_.colorScheme;
  for (QLabel* title : titles_) projects::styleLabel(title, theme_.textTheme.titleLarge, s.onSurface);
  spinner_->setColor(s.primary);
  // The icon's colour is painted into its pixmap, so a new look needs a new pixmap and not just a
  // new label style.
  errorIcon_->setPixmap(formIcon(QStringLiteral("error_outline"), s.error, 64).pixmap(64, 64));
  projects::styleLabel(errorLabel_, theme_.textTheme.titleMedium, s.onSurface);
  projects::styleDialogButton(retry_, projects::ButtonLook::filled, theme_);
  missingIcon_->setPixmap(formIcon(QStringLiteral("place"), s.error, 64).pixmap(64, 64));
  projects::styleLabel(missingLabel_, theme_.textTheme.titleMedium, s.onSurface);
  projects::styleDialogButton(goBack_, projects::ButtonLook::filled, theme_);
  if (list_) list_->setTheme(theme_);
}

QString LocationProfileWrapper::shownPage() const {
  QWidget* current = pages_->currentWidget();
  if (current == loadingPage_) return QStringLiteral("loading");
  if (current == errorPage_) return QStringLiteral("error");
  if (current == notFoundPage_) return QStringLiteral("notFound");
  // Without the null check, a stack with no current page would match a list that was not built
  // yet.
  if (list_ && current == list_) return QStringLiteral("list");
  return QStringLiteral("profile");
}

// The order of the tests matters: loading hides an older error, and both come before the data
// checks. For example, while id "a" is still loading and has no row, the loading page shows;
// "Location not found" appears only once loading has ended without an error and the row is still
// absent.
void LocationProfileWrapper::showCurrent() {
  const LocationSectionState& s = *state_;
  if (s.isLoading()) {
    pages_->setCurrentWidget(loadingPage_);
  } else if (s.errorText()) {
    errorLabel_->setText(*s.errorText());
    pages_->setCurrentWidget(errorPage_);
  } else if (!locationId_) {
    if (!list_) {
      LocationsListActions actions;
      actions.create = [this] { createNewLocation(); };
      actions.open = [this](const std::string& id) { navigateToLocation(id); };
      actions.remove = [this](const std::string& id) { deleteLocation(id); };
      actions.showTutorial = services_.showTutorial;
      list_ = new LocationsListScreen(theme_, std::move(actions), pages_);
      pages_->addWidget(list_);
    }
    list_->setLocations(s.locations());
    pages_->setCurrentWidget(list_);
  } else if (!s.location()) {
    pages_->setCurrentWidget(notFoundPage_);
  } else if (!profile_) {
    // The first version of the location goes in through the constructor; later ones take the
    // setInputs() branch. Keeping the same screen is what lets edits in progress survive a change
    // of the stored data.
    LocationProfileServices profile;
    profile.save = [this](const LocationEntity& location) { saveLocation(location); };
    profile.open = [this](const std::string& id) { navigateToLocation(id); };
    profile.leave = services_.routing.pop;
    profile.boards = services_.boards;
    profile.showTutorial = services_.showTutorial;
    profile.showTutorialIfNeeded = services_.showTutorialIfNeeded;
    profile.images = services_.images;
    profile.crossReferences = services_.crossReferences;
    profile.showCrossReferenceTutorial = services_.showCrossReferenceTutorial;
    profile.reportConflict = services_.reportConflict;
    profile_ = new LocationProfileScreen(*s.location(), s.sharedLocations(), s.isTabletop(), theme_, std::move(profile), pages_);
    pages_->addWidget(profile_);
    pages_->setCurrentWidget(profile_);
  } else {
    profile_->setInputs(*s.location(), s.sharedLocations(), s.isTabletop());
    pages_->setCurrentWidget(profile_);
  }
  if (profile_ && pages_->currentWidget() == profile_) {
    // repaint() paints at once instead of queuing an update, but does nothing while the widget is
    // hidden. The counter still rises then, so it counts passes through here.
    ++profileUpdates_;
    profile_->repaint();
  }
  // Emitted whichever page was chosen, even if it was already current. The call from the
  // constructor happens before a caller can connect.
  emit shown();
}

// Creation comes first because the route needs the new id. On failure nothing is routed and the
// current page stays.
void LocationProfileWrapper::createNewLocation() {
  auto created = state_->createNewLocation();
  if (!created) {
    showAppErrorSnackBar(this, created.error());
    return;
  }
  if (services_.routing.replaceWith) services_.routing.replaceWith(created->id);
}

// Only a profile that is currently shown gets to ask; from any other page `proceed` runs
// immediately, and an empty one is ignored.
void LocationProfileWrapper::requestLeave(std::function<void()> proceed) {
  if (profile_ && pages_->currentWidget() == profile_) {
    profile_->requestLeave(std::move(proceed));
  } else if (proceed) {
    proceed();
  }
}

void LocationProfileWrapper::navigateToLocation(const std::string& id) {
  if (services_.routing.open) services_.routing.open(id);
}

// Runs inside the profile's save callback, so the failure mark is set before that callback
// returns. A profile that cleared its unsaved flag after calling save would wipe the mark out.
void LocationProfileWrapper::saveLocation(const LocationEntity& location) {
  auto saved = state_->saveLocation(location);
  if (!saved) {
    // The edits stay in the profile's working copy; leaving asks first again.
    showAppErrorSnackBar(this, saved.error());
    if (profile_) profile_->markUnsavedAfterFailedSave();
    return;
  }
  showAppSnackBar(this, QStringLiteral("Location saved"), SnackBarLevel::success);
}

void LocationProfileWrapper::deleteLocation(const std::string& id) {
  auto deleted = state_->deleteLocation(id);
  if (!deleted) {
    showAppErrorSnackBar(this, deleted.error());
    return;
  }
  // Reached only after a successful delete, so a failed one keeps the remembered location. An
  // empty optional never equals the id, and a different remembered location stays.
  if (services_.routing.remembered && services_.routing.remembered() == QString::fromStdString(id) &&
      services_.routing.forget) {
    services_.routing.forget();
  }
  // The list shows the stored rows at once.
  if (list_) list_->setLocations(state_->locations());
}

}  // namespace tellwick::locations
