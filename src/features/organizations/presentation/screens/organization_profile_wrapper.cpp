/*
 * Drives the organizations page as a stack of loading, error, list and profile pages, with
 * showCurrent() choosing the one on view. Data comes from a section state built over the
 * repository; its changed signal runs showCurrent() again, so saves and deletions write to the
 * repository and then ask the state to reload or change route instead of editing widgets. A new
 * organization lives in a local draft that takes precedence over the stored record until its first
 * save succeeds. Without a repository there is no state, and the page settles on an error. The
 * profile widget is built when first needed and survives reloads, but is dropped as soon as the
 * list is shown.
 */
#include "features/organizations/presentation/screens/organization_profile_wrapper.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStackedWidget>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>

#include "core/theme/current_theme.h"
#include "core/utils/app_error_snack_bar.h"
#include "core/widgets/entity_card_view.h"
#include "core/widgets/home_dialog.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/loading_spinner.h"
#include "features/organizations/data/repositories/organization_repository.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/home_style.h"
#include "platform/log/debug_log.h"

namespace tellwick::organizations {

namespace {

// Holds the question alone; confirmDelete() adds the buttons and decides what they do.
class DeleteOrganizationDialog : public projects::HomeDialog {
 public:
  DeleteOrganizationDialog(const QString& name, const ThemeData& theme) : HomeDialog(theme) {
    setObjectName(QStringLiteral("deleteOrganizationDialog"));
    setTitle(QStringLiteral("Delete Organization?"));
    auto* message = new QLabel(QStringLiteral("Are you sure you want to delete \"%1\"?").arg(name), this);
    // The name is user text. Under the label's default format, a name such as "<b>Guild</b>" could
    // be taken for markup and lose its tags.
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    projects::styleLabel(message, theme.textTheme.bodyMedium, theme.colorScheme.onSurfaceVariant);
    bodyLayout()->addWidget(message);
  }
};

}  // namespace

// The base class is initialised first, so services.theme is read before services is moved into
// services_. The pages are built next and the state last, because its signal leads to
// showCurrent(), which touches these widgets.
OrganizationProfileWrapper::OrganizationProfileWrapper(QString projectId, std::optional<QString> organizationId,
                                                       OrganizationProfileWrapperServices services, QWidget* parent)
    : SectionPage(QStringLiteral("organizationsPage"), QStringLiteral("Organizations"), services.theme, parent),
      projectId_(std::move(projectId)),
      organizationId_(std::move(organizationId)),
      services_(std::move(services)) {
  // An empty id counts as no id, so the tests of organizationId_ further down need not look for an
  // empty string.
  if (organizationId_ && organizationId_->isEmpty()) organizationId_.reset();

  const ColorScheme& s = theme_.colorScheme;
  loadingPage_ = new QWidget(pages_);
  {
    auto* c = new QVBoxLayout(loadingPage_);
    c->addStretch(1);
    spinner_ = new LoadingSpinner(s.primary, loadingPage_);
    c->addWidget(spinner_, 0, Qt::AlignCenter);
    c->addStretch(1);
  }
  errorPage_ = buildBarPage(QStringLiteral("Organization"), &errorTitle_);
  errorText_ = new QLabel(errorPage_);
  errorText_->setObjectName(QStringLiteral("organizationError"));
  errorText_->setAlignment(Qt::AlignCenter);
  errorText_->setWordWrap(true);
  projects::styleLabel(errorText_, theme_.textTheme.bodyLarge, s.onSurface);
  static_cast<QVBoxLayout*>(errorPage_->layout())->addWidget(errorText_, 1);

  listPage_ = buildBarPage(QStringLiteral("Organizations"), &listTitle_);
  // A second stack inside the list page: the bar with its title and add button stays in place
  // while the body switches between the empty state and the cards.
  listBody_ = new QStackedWidget(listPage_);
  // No dead end: the empty page offers what its siblings' do.
  emptyState_ = new QWidget(listBody_);
  auto* emptyColumn = new QVBoxLayout(emptyState_);
  emptyColumn->addStretch(1);
  emptyIcon_ = formIconLabel(QStringLiteral("account_balance"), 64, emptyState_, true);
  QPalette faded = emptyIcon_->palette();
  faded.setColor(QPalette::WindowText, s.onSurfaceVariant);
  emptyIcon_->setPalette(faded);
  emptyColumn->addWidget(emptyIcon_, 0, Qt::AlignHCenter);
  emptyColumn->addSpacing(8);
  message_ = new QLabel(QStringLiteral("No organizations yet"), emptyState_);
  message_->setAlignment(Qt::AlignCenter);
  projects::styleLabel(message_, theme_.textTheme.headlineSmall, s.onSurface);
  emptyColumn->addWidget(message_, 0, Qt::AlignHCenter);
  emptyColumn->addSpacing(8);
  hint_ = new QLabel(QStringLiteral("Create an organization to gather the guilds, houses and orders of your world."),
                     emptyState_);
  hint_->setAlignment(Qt::AlignCenter);
  hint_->setWordWrap(true);
  hint_->setMaximumWidth(420);
  projects::styleLabel(hint_, theme_.textTheme.bodyMedium, s.onSurfaceVariant);
  // Centred by stretches, not by an alignment: a box honours a wrapped
  // label's height for its width only for an item without one.
  auto* hintRow = new QHBoxLayout;
  // The stretches share the width 1:4:1 until the label reaches its maximum. Leaving spacing
  // aside, a 600 px row gives the hint 400; a 900 px row would give 600, but the cap holds it at
  // 420 and the side stretches take the rest.
  hintRow->addStretch(1);
  hintRow->addWidget(hint_, 4);
  hintRow->addStretch(1);
  emptyColumn->addLayout(hintRow);
  emptyColumn->addSpacing(24);
  add_ = projects::dialogButton(QStringLiteral("Add Organization"), projects::ButtonLook::filled, theme_, emptyState_,
                                "add");
  add_->setObjectName(QStringLiteral("addOrganizationButton"));
  emptyColumn->addWidget(add_, 0, Qt::AlignHCenter);
  emptyColumn->addStretch(1);
  connect(add_, &QPushButton::clicked, this, [this] { createNewOrganization(); });
  auto* addBar = new IconButton(QStringLiteral("add"), false, QStringLiteral("Add Organization"), theme_, listPage_);
  addBar->setObjectName(QStringLiteral("addOrganizationBarButton"));
  addBar_ = addBar;
  // Relies on buildBarPage() giving the title's parent a QHBoxLayout. The title has the stretch
  // there, so the button lands at the right end of the bar.
  static_cast<QHBoxLayout*>(listTitle_->parentWidget()->layout())->addWidget(addBar);
  connect(addBar, &QAbstractButton::clicked, this, [this] { createNewOrganization(); });
  // The Locations list's cards: icon disc, name, type and delete.
  cards_ = new QWidget(listBody_);
  auto* cardsColumn = new QVBoxLayout(cards_);
  cardsColumn->setContentsMargins(16, 16, 16, 16);
  model_ = new QStandardItemModel(this);
  list_ = new EntityCardView(theme_, cards_);
  list_->setObjectName(QStringLiteral("organizationList"));
  list_->setAccessibleName(QStringLiteral("Organizations"));
  list_->setModel(model_);
  cardsColumn->addWidget(list_);
  connect(list_, &EntityCardView::openRequested, this, [this](int row) {
    // The row is used as an index into organizations(), which works because showCurrent() fills
    // the model in that same order. The size test drops a row past the end of the current list:
    // with three organizations, row 3 is ignored.
    if (services_.openOrganization && row < static_cast<int>(organizations().size())) {
      services_.openOrganization(organizations()[row].id);
    }
  });
  connect(list_, &EntityCardView::deleteRequested, this, [this](int row) {
    if (row < static_cast<int>(organizations().size())) confirmDelete(organizations()[row].id);
  });
  listBody_->addWidget(emptyState_);
  listBody_->addWidget(cards_);
  static_cast<QVBoxLayout*>(listPage_->layout())->addWidget(listBody_, 1);
  for (QWidget* page : {loadingPage_, errorPage_, listPage_}) pages_->addWidget(page);
  // setCurrentWidget() needs its page in the stack already, hence after the loop. No state exists
  // yet, so errorText() gives its fallback and the error page is chosen for now; with a
  // repository, the call at the end of the constructor decides anew.
  showCurrent();

  if (services_.organizations) {
    OrganizationSectionServices section{services_.organizations, {}};
    if (services_.isTabletopProject) {
      // Turns an unreadable project type into a failure, so that it stays distinct from a plain
      // "not tabletop". The reader is captured by copy, and readTabletop stays empty when no
      // reader was supplied.
      section.readTabletop = [read = services_.isTabletopProject](const std::string& project) -> Result<bool, std::string> {
        const std::optional<bool> tabletop = read(project);
        if (!tabletop) return fail(std::string("the project's type could not be read"));
        return *tabletop;
      };
    }
    std::optional<std::string> route;
    if (organizationId_) route = organizationId_->toStdString();
    state_ = std::make_unique<OrganizationSectionState>(projectId_.toStdString(), route, std::move(section));
    connect(state_.get(), &OrganizationSectionState::changed, this, &OrganizationProfileWrapper::showCurrent);
  }
  // Picks up what the state already holds, since a signal sent while it was being constructed came
  // before the connection above.
  showCurrent();
}

OrganizationProfileWrapper::~OrganizationProfileWrapper() = default;

// Restyles the existing widgets instead of rebuilding them, so the current page and the model stay
// as they are. The text styles and colours repeat those of the constructor; a change to one
// belongs in both.
void OrganizationProfileWrapper::applyTheme() {
  const ColorScheme& s = theme_.colorScheme;
  for (QLabel* title : {errorTitle_, listTitle_}) projects::styleLabel(title, theme_.textTheme.titleLarge, s.onSurface);
  spinner_->setColor(s.primary);
  projects::styleLabel(errorText_, theme_.textTheme.bodyLarge, s.onSurface);
  QPalette faded = emptyIcon_->palette();
  faded.setColor(QPalette::WindowText, s.onSurfaceVariant);
  emptyIcon_->setPalette(faded);
  projects::styleLabel(message_, theme_.textTheme.headlineSmall, s.onSurface);
  projects::styleLabel(hint_, theme_.textTheme.bodyMedium, s.onSurfaceVariant);
  projects::styleDialogButton(add_, projects::ButtonLook::filled, theme_, "add");
  // addBar_ is kept as a QAbstractButton, but the constructor assigns it an IconButton, which is
  // what makes this cast valid.
  static_cast<IconButton*>(addBar_)->setTheme(theme_);
  list_->setTheme(theme_);
}

// Builds a page with a 64 px bar on top and hands its title back through titleOut, which must not
// be null. Callers depend on the layout types: they cast the page's layout to QVBoxLayout to add
// the body with stretch, and the bar's to QHBoxLayout to add a button.
QWidget* OrganizationProfileWrapper::buildBarPage(const QString& title, QLabel** titleOut) {
  auto* page = new QWidget(pages_);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* appBar = new QWidget(page);
  appBar->setFixedHeight(64);
  auto* bar = new QHBoxLayout(appBar);
  bar->setContentsMargins(16, 0, 8, 0);
  auto* label = new QLabel(title, appBar);
  label->setObjectName(QStringLiteral("pageTitle"));
  projects::styleLabel(label, theme_.textTheme.titleLarge, theme_.colorScheme.onSurface);
  projects::markAccessibleHeading(label);
  bar->addWidget(label, 1);
  column->addWidget(appBar);
  *titleOut = label;
  return page;
}

// False without a state, which lets showCurrent() go on to the error instead of showing a spinner
// with nothing to wait for.
bool OrganizationProfileWrapper::isLoading() const { return state_ && state_->isLoading(); }

const std::optional<QString>& OrganizationProfileWrapper::errorText() const {
  // Static because the function returns a reference, which must outlive the call. The accessors
  // below use the same device for their empty results.
  static const std::optional<QString> noRepository = QStringLiteral("Failed to load organization");
  return state_ ? state_->errorText() : noRepository;
}

const std::optional<OrganizationEntity>& OrganizationProfileWrapper::organization() const {
  static const std::optional<OrganizationEntity> none;
  // The draft comes first, so a change reported by the state cannot replace a new organization
  // that is still unsaved.
  if (draft_) return draft_;
  return state_ ? state_->organization() : none;
}

const std::vector<OrganizationEntity>& OrganizationProfileWrapper::organizations() const {
  static const std::vector<OrganizationEntity> none;
  return state_ ? state_->organizations() : none;
}

bool OrganizationProfileWrapper::isTtrpg() const { return state_ && state_->isTabletop(); }

void OrganizationProfileWrapper::loadData() {
  if (state_) state_->loadData();
}

// Sets both the draft and organizationId_, since showCurrent() needs an id and a record before it
// opens a profile. Does nothing without a repository, as the draft could not be saved.
void OrganizationProfileWrapper::createNewOrganization() {
  if (!services_.organizations) return;
  // A draft: nothing is stored until the writer saves it.
  const DateTime now = DateTime::now();
  OrganizationEntity o;
  o.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  o.projectId = projectId_.toStdString();
  o.name = "New Organization";
  o.createdAt = now;
  o.updatedAt = now;
  // Read the id before the next line moves the record into the draft.
  organizationId_ = QString::fromStdString(o.id);
  draft_ = std::move(o);
  showCurrent();
  // There may be no profile here, because a loading or error page takes precedence over the draft.
  // The isEditing() test keeps the toggle from switching an editing profile back to view mode.
  if (profile_ && !profile_->isEditing()) profile_->toggleEdit();
}

void OrganizationProfileWrapper::leaveProfile() {
  if (!draft_) {
    if (services_.leave) services_.leave();
    return;
  }
  // A draft never saved goes; the page is the list again.
  draft_.reset();
  // This id belonged to the draft and is stored nowhere, so it goes with it; showCurrent() then
  // takes the list branch and drops the profile.
  organizationId_.reset();
  showCurrent();
}

void OrganizationProfileWrapper::confirmDelete(const std::string& id) {
  const std::vector<OrganizationEntity>& all = organizations();
  const auto found = std::find_if(all.begin(), all.end(), [&](const OrganizationEntity& o) { return o.id == id; });
  // An id no longer in the list opens no dialog.
  if (found == all.end()) return;
  auto* dialog = new DeleteOrganizationDialog(QString::fromStdString(found->name), theme_);
  QPushButton* cancel = dialog->addTextButton(QStringLiteral("Cancel"));
  QPushButton* remove = dialog->addFilledButton(QStringLiteral("Delete"));
  connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  // The page may be gone by the time "Delete" is clicked; the QPointer is then null and the
  // handler stops. The id is captured by copy, because the parameter can refer into the
  // organizations list, which may be replaced while the dialog is open.
  const QPointer<OrganizationProfileWrapper> self(this);
  connect(remove, &QPushButton::clicked, dialog, [dialog, self, id] {
    dialog->accept();
    if (!self || !self->services_.organizations) return;
    auto deleted = self->services_.organizations->deleteOrganization(id);
    if (!deleted) {
      logDebug(QStringLiteral("Organization delete failed: ") + QString::fromStdString(deleted.error().message()));
      showAppErrorSnackBar(self, QStringLiteral("Failed to delete organization"));
      return;
    }
    // No row is removed by hand; the list is rebuilt from the reloaded data when the state reports
    // its change.
    self->loadData();
  });
  projects::showHomeDialog(this, dialog, theme_);
}

// The presence of a draft decides between creating and updating. A failed create returns with the
// draft kept, so the next save tries to create again.
bool OrganizationProfileWrapper::onSave(const OrganizationEntity& organization) {
  if (!services_.organizations) return false;
  if (draft_) {
    auto created = services_.organizations->createOrganization(organization);
    if (!created) {
      logDebug(QStringLiteral("Organization create failed: ") + QString::fromStdString(created.error().message()));
      return false;
    }
    // Stored: from here on it is watched and Back leaves as for any profile.
    draft_.reset();
    // The draft is cleared before this call, so a showCurrent() triggered by the new route reads
    // the state's record and not the draft.
    if (state_) state_->setRoute(projectId_.toStdString(), organization.id);
    return true;
  }
  auto written = services_.organizations->updateOrganization(organization);
  if (!written) {
    logDebug(QStringLiteral("Failed to save organization: ") + QString::fromStdString(written.error().message()));
    return false;
  }
  loadData();
  return true;
}

// The profile is consulted while it is the page on view; on the other pages `proceed` runs at
// once, and an empty function is skipped.
void OrganizationProfileWrapper::requestLeave(std::function<void()> proceed) {
  if (profile_ && pages_->currentWidget() == profile_) {
    profile_->requestLeave(std::move(proceed));
  } else if (proceed) {
    proceed();
  }
}

// The order of the tests is the rule: loading hides an error, and an error hides a profile, even
// that of a draft. An id without a matching record falls through to the list. The loading and
// error branches leave profile_ alone, so the same widget returns after a reload.
void OrganizationProfileWrapper::showCurrent() {
  const std::optional<OrganizationEntity>& shown = organization();
  const std::vector<OrganizationEntity>& all = organizations();
  if (isLoading()) {
    pages_->setCurrentWidget(loadingPage_);
  } else if (const std::optional<QString>& error = errorText()) {
    errorText_->setText(QStringLiteral("Error: ") + *error);
    pages_->setCurrentWidget(errorPage_);
  } else if (organizationId_ && shown) {
    if (!profile_) {
      OrganizationProfileServices ps;
      ps.theme = services_.theme;
      // Saving and leaving go through the wrapper because it knows whether the record is a draft:
      // that decides create or update, and return to the list or leave the page.
      ps.onSave = [this](const OrganizationEntity& o) { return onSave(o); };
      ps.onNavigate = services_.openOrganization;
      ps.onLeave = [this] { leaveProfile(); };
      ps.reportConflict = services_.reportConflict;
      ps.crossReferences = services_.crossReferences;
      profile_ = new OrganizationProfileScreen(*shown, all, isTtrpg(), std::move(ps), pages_);
      pages_->addWidget(profile_);
    } else {
      profile_->setOrganization(*shown, all);
    }
    pages_->setCurrentWidget(profile_);
  } else {
    if (profile_) {
      // Deleted while open: the page becomes the list.
      pages_->removeWidget(profile_);
      // Deletion is deferred because this can run from the profile's own onLeave callback, with
      // its code still on the call stack. removeWidget() takes it out of the stack without
      // deleting it, and the null pointer below makes the next opening build a fresh one.
      profile_->deleteLater();
      profile_ = nullptr;
    }
    // Refilled from scratch so that model row i stays organizations()[i], the match the open and
    // delete handlers depend on. Sorting or filtering here alone would make them act on the wrong
    // organization.
    model_->clear();
    for (const OrganizationEntity& o : all) {
      auto* item = new QStandardItem(QString::fromStdString(o.name));
      item->setData(QStringLiteral("account_balance"), EntityCardView::kIconRole);
      item->setData(QString::fromStdString(organizationTypeLabel(o.type)), EntityCardView::kSubtitleRole);
      item->setToolTip(QString::fromStdString(o.name));
      model_->appendRow(item);
    }
    listBody_->setCurrentWidget(all.empty() ? emptyState_ : cards_);
    pages_->setCurrentWidget(listPage_);
  }
  // Sent after the page switch, whichever branch ran, so a listener can read shownPage() and
  // pageTitle() for the new page.
  emit contentChanged();
}

QString OrganizationProfileWrapper::shownPage() const {
  QWidget* current = pages_->currentWidget();
  if (current == loadingPage_) return QStringLiteral("loading");
  if (current == errorPage_) return QStringLiteral("error");
  if (profile_ && current == profile_) return QStringLiteral("profile");
  return QStringLiteral("list");
}

// Null on the loading page, which has no title bar, so callers must check the result.
QLabel* OrganizationProfileWrapper::pageTitle() const {
  QWidget* current = pages_->currentWidget();
  if (current == errorPage_) return errorTitle_;
  if (current == listPage_) return listTitle_;
  return profile_ && current == profile_ ? profile_->titleLabel() : nullptr;
}

}  // namespace tellwick::organizations
