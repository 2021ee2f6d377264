/*
 * Supplies an organization view with data and holds the editable copy of one organization. The
 * section state reads the repository directly, then lets its watches overwrite the same members,
 * emitting changed() after each update so that a view reads the getters again. The form state
 * emits nothing: it keeps the texts being edited apart from the record they came from, and
 * compares arriving versions with that record.
 */
#include "features/organizations/bloc/organization_profile_state.h"

#include "features/organizations/data/repositories/organization_repository.h"
#include "platform/log/debug_log.h"

namespace tellwick::organizations {

OrganizationSectionState::OrganizationSectionState(std::string projectId, std::optional<std::string> organizationId,
                                                   OrganizationSectionServices services, QObject* parent)
    : QObject(parent),
      projectId_(std::move(projectId)),
      organizationId_(std::move(organizationId)),
      services_(std::move(services)) {
  // Loading comes first, then the watches take over. The changed() emitted here fires before
  // anyone can connect, so the owner has to read the getters once after construction.
  loadData();
  subscribe();
}

OrganizationSectionState::~OrganizationSectionState() = default;

// Without an organization id just the list is watched. Watch errors are only logged, and the data
// last received stays.
void OrganizationSectionState::subscribe() {
  organizationWatch_ = {};
  if (organizationId_) {
    organizationWatch_ = services_.organizations->watchOrganization(*organizationId_)
                             .listen(
                                 [this](const std::optional<OrganizationEntity>& latest) {
                                   organization_ = latest;
                                   loading_ = false;
                                   emit changed();
                                 },
                                 [](const std::string& error) {
                                   logDebug(QStringLiteral("Organization watch error: ") +
                                            QString::fromStdString(error));
                                 });
  }
  listWatch_ = services_.organizations->watchOrganizations(projectId_).listen(
      [this](const std::vector<OrganizationEntity>& latest) {
        organizations_ = latest;
        emit changed();
      },
      [](const std::string& error) {
        logDebug(QStringLiteral("All-organizations watch error: ") + QString::fromStdString(error));
      });
}

void OrganizationSectionState::setRoute(std::string projectId, std::optional<std::string> organizationId) {
  if (projectId == projectId_ && organizationId == organizationId_) return;
  projectId_ = std::move(projectId);
  organizationId_ = std::move(organizationId);
  // The old watches go first, so nothing of the old route lands after the load.
  organizationWatch_ = {};
  listWatch_ = {};
  loadData();
  subscribe();
}

// Reads the list and the organization into locals and stores them together once both reads have
// succeeded, so a failure leaves both as they were and sets errorText_. tabletop_ is stored as
// soon as it is read. Without an organization id `one` stays empty, which clears organization_.
void OrganizationSectionState::loadData() {
  const auto failed = [this](const std::string& error) {
    logDebug(QStringLiteral("Organization load failed: ") + QString::fromStdString(error));
    loading_ = false;
    errorText_ = QStringLiteral("Failed to load organization");
    emit changed();
  };
  if (services_.readTabletop) {
    auto tabletop = services_.readTabletop(projectId_);
    if (!tabletop) return failed(tabletop.error());
    tabletop_ = *tabletop;
  }
  auto all = services_.organizations->getOrganizations(projectId_);
  if (!all) return failed(all.error().message());
  std::optional<OrganizationEntity> one;
  if (organizationId_) {
    auto read = services_.organizations->getOrganization(*organizationId_);
    if (!read) return failed(read.error().message());
    one = std::move(*read);
  }
  organizations_ = std::move(*all);
  organization_ = std::move(one);
  loading_ = false;
  errorText_.reset();
  emit changed();
}

OrganizationFormState::OrganizationFormState(OrganizationEntity organization) : organization_(std::move(organization)) {
  initControllers();
}

void OrganizationFormState::initControllers() {
  const auto text = [](const std::optional<std::string>& value) {
    return value ? QString::fromStdString(*value) : QString();
  };
  const OrganizationEntity& o = organization_;
  QStringList aliasList;
  for (const std::string& alias : o.aliases) aliasList.append(QString::fromStdString(alias));
  // The order must match the Field enum, since text() and setText() index by it. The aliases form
  // one text, so "Red" and "Blue" become "Red, Blue", and an unset value becomes an empty string.
  texts_ = {QString::fromStdString(o.name),
            text(o.fullName),
            aliasList.join(QStringLiteral(", ")),
            text(o.motto),
            text(o.foundingDate),
            text(o.dissolutionDate),
            text(o.description),
            text(o.publicAgenda),
            text(o.hierarchy),
            text(o.titlesAndRoles),
            text(o.membership),
            text(o.resources),
            text(o.history),
            text(o.culture),
            text(o.philosophy),
            text(o.secrets),
            text(o.notes)};
  type_ = o.type;
}

void OrganizationFormState::setText(Field field, const QString& text) {
  // Setting the text already held must not count as an unsaved change.
  if (texts_[field] == text) return;
  texts_[field] = text;
  if (editing_) unsaved_ = true;
}

void OrganizationFormState::setType(OrganizationType type) {
  type_ = type;
  if (editing_) unsaved_ = true;
}

void OrganizationFormState::setEditing(bool editing) { editing_ = editing; }

// The texts and the type are left alone; just the record that later versions are compared with is
// replaced, so the same saved version arriving again compares equal.
void OrganizationFormState::markSaved(const OrganizationEntity& saved) {
  organization_ = saved;
  unsaved_ = false;
}

// storedVersionOutcome decides from the ids, equality, the unsaved flag and both update times.
// Only `accepted` refills the form here; with another outcome the form stays untouched and the
// caller acts on the returned value.
StoredVersionOutcome OrganizationFormState::onStoredVersion(const OrganizationEntity& stored) {
  const StoredVersionOutcome outcome = storedVersionOutcome(stored.id == organization_.id, stored == organization_,
                                                            unsaved_, stored.updatedAt, organization_.updatedAt);
  if (outcome == StoredVersionOutcome::accepted) acceptRemoteVersion(stored);
  return outcome;
}

void OrganizationFormState::acceptRemoteVersion(const OrganizationEntity& stored) {
  // Has to come before initControllers, which fills the texts and the type from organization_.
  organization_ = stored;
  initControllers();
  unsaved_ = false;
}

}  // namespace tellwick::organizations
