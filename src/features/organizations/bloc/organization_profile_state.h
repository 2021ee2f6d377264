#pragma once

// The Organizations section's data and an organization's form, without views.
// The section state loads the project type, the list and the route's
// organization, then keeps the last two current through their own watches;
// a new route id or project id renews both watches, so an old organization's
// reports never reach what is shown. The form state holds the seventeen
// texts, the type and the edit and unsaved flags, and decides what a stored
// version arriving meanwhile does.

#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/sync/stored_version.h"
#include "features/organizations/domain/entities/organization_entity.h"
#include "platform/result/result.h"
#include "platform/stream/stream.h"

namespace tellwick::organizations {

class OrganizationRepository;

struct OrganizationSectionServices {
  std::shared_ptr<OrganizationRepository> organizations;
  // Whether the project exists and is a tabletop module; the error's text when the read fails.
  std::function<Result<bool, std::string>(const std::string& projectId)> readTabletop;
};

class OrganizationSectionState : public QObject {
  Q_OBJECT

 public:
  OrganizationSectionState(std::string projectId, std::optional<std::string> organizationId,
                           OrganizationSectionServices services, QObject* parent = nullptr);
  ~OrganizationSectionState() override;

  bool isLoading() const { return loading_; }
  const std::optional<QString>& errorText() const { return errorText_; }
  const std::optional<OrganizationEntity>& organization() const { return organization_; }
  const std::vector<OrganizationEntity>& organizations() const { return organizations_; }
  bool isTabletop() const { return tabletop_; }

  void loadData();
  // A new route: loads again and watches the new ids only.
  void setRoute(std::string projectId, std::optional<std::string> organizationId);

 signals:
  void changed();

 private:
  void subscribe();

  std::string projectId_;
  std::optional<std::string> organizationId_;
  OrganizationSectionServices services_;
  bool loading_ = true;
  std::optional<QString> errorText_;
  std::optional<OrganizationEntity> organization_;
  std::vector<OrganizationEntity> organizations_;
  bool tabletop_ = false;
  Subscription organizationWatch_;
  Subscription listWatch_;
};

class OrganizationFormState {
 public:
  static constexpr int kFieldCount = 17;
  // In the form's order, from name to notes.
  enum Field {
    name, fullName, aliases, motto, foundingDate, dissolutionDate, description, publicAgenda, hierarchy,
    titlesAndRoles, membership, resources, history, culture, philosophy, secrets, notes
  };

  explicit OrganizationFormState(OrganizationEntity organization);

  const OrganizationEntity& organization() const { return organization_; }
  const QString& text(Field field) const { return texts_[field]; }
  OrganizationType selectedType() const { return type_; }
  bool isEditing() const { return editing_; }
  bool hasUnsavedChanges() const { return unsaved_; }

  // Edits count only in edit mode.
  void setText(Field field, const QString& text);
  void setType(OrganizationType type);
  void setEditing(bool editing);
  // Called after the writer's save: the saved record becomes the form's.
  void markSaved(const OrganizationEntity& saved);

  // The conflict hooks.
  const std::string& syncEntityId() const { return organization_.id; }
  const std::string& syncEntityDisplayName() const { return organization_.name; }
  const DateTime& syncEntityUpdatedAt() const { return organization_.updatedAt; }
  static constexpr char kSyncTable[] = "organizations";
  // A new given organization: taken over silently, offered for "Reload"
  // (conflict; the form unchanged until acceptRemoteVersion) or ignored.
  StoredVersionOutcome onStoredVersion(const OrganizationEntity& stored);
  // The stored version refills the form and clears the unsaved flag; edit mode stays.
  void acceptRemoteVersion(const OrganizationEntity& stored);

 private:
  void initControllers();

  OrganizationEntity organization_;
  std::array<QString, kFieldCount> texts_;
  OrganizationType type_ = OrganizationType::other;
  bool editing_ = false;
  bool unsaved_ = false;
};

}  // namespace tellwick::organizations
