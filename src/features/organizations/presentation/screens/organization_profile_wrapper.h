#pragma once

// The Organizations section of a project: with no organization chosen, or
// one that does not exist, the list of the project's organizations; with
// one, its profile. It watches the chosen organization and the project's
// list, so changes written elsewhere (the binder, sync) reach an open
// profile, and an organization deleted meanwhile turns the page into the list.

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/organizations/bloc/organization_profile_state.h"
#include "features/organizations/domain/entities/organization_entity.h"
#include "core/router/page_leave_guard.h"
#include "features/organizations/presentation/screens/organization_profile_screen.h"
#include "features/worldbuilding/presentation/section_page.h"

class QAbstractButton;
class QLabel;
class QStandardItemModel;
class QPushButton;
class QStackedWidget;

namespace tellwick {
class EntityCardView;
class LoadingSpinner;
}

namespace tellwick::organizations {

class OrganizationRepository;

struct OrganizationProfileWrapperServices {
  std::shared_ptr<OrganizationRepository> organizations;
  // Whether the project is a tabletop module; none when it cannot be read.
  std::function<std::optional<bool>(const std::string& projectId)> isTabletopProject;
  std::function<ThemeData()> theme;
  // Pushes the organization's profile over this page.
  std::function<void(const std::string& organizationId)> openOrganization;
  // Pops this page.
  std::function<void()> leave;
  std::function<void(const ConflictInfo&)> reportConflict;
  std::function<QWidget*(const std::string& organizationId, QWidget* parent)> crossReferences;
};

class OrganizationProfileWrapper : public worldbuilding::SectionPage, public PageLeaveGuard {
  Q_OBJECT

 public:
  OrganizationProfileWrapper(QString projectId, std::optional<QString> organizationId,
                             OrganizationProfileWrapperServices services, QWidget* parent = nullptr);
  ~OrganizationProfileWrapper() override;

  bool isLoading() const;
  const std::optional<QString>& errorText() const;
  // The new one while it is a draft, else the route's as stored.
  const std::optional<OrganizationEntity>& organization() const;
  const std::vector<OrganizationEntity>& organizations() const;
  bool isTtrpg() const;

  // "loading", "error", "profile" or "list".
  QString shownPage() const;
  QLabel* pageTitle() const;
  QLabel* messageLabel() const { return message_; }
  // "Add Organization" on the empty page and in the list's bar.
  QPushButton* addButton() const { return add_; }
  QAbstractButton* addBarButton() const { return addBar_; }
  // The cards of the list: the name as display text, the type in its second line.
  EntityCardView* list() const { return list_; }
  OrganizationProfileScreen* profile() const { return profile_; }

  void loadData();
  // Opens a "New Organization" in edit mode; nothing is stored until it is
  // saved, and Back before that leaves nothing behind.
  void createNewOrganization();
  // Asks "Delete Organization?"; "Delete" removes it.
  void confirmDelete(const std::string& id);
  // Stores the new one or writes the edit, then reloads; false when the write failed.
  bool onSave(const OrganizationEntity& organization);
  // The profile shown asks first while it holds unsaved edits.
  void requestLeave(std::function<void()> proceed) override;

 signals:
  void contentChanged();

 private:
  void showCurrent();
  // A switched look reaches the pages and the list in place.
  void applyTheme() override;
  void leaveProfile();
  QWidget* buildBarPage(const QString& title, QLabel** titleOut);

  QString projectId_;
  std::optional<QString> organizationId_;
  OrganizationProfileWrapperServices services_;
  // The section's data and its watches; none without a repository.
  std::unique_ptr<OrganizationSectionState> state_;

  QWidget* loadingPage_ = nullptr;
  QWidget* errorPage_ = nullptr;
  QWidget* listPage_ = nullptr;
  QLabel* errorTitle_ = nullptr;
  QLabel* listTitle_ = nullptr;
  QLabel* errorText_ = nullptr;
  QLabel* message_ = nullptr;
  LoadingSpinner* spinner_ = nullptr;
  QLabel* emptyIcon_ = nullptr;
  QLabel* hint_ = nullptr;
  QWidget* emptyState_ = nullptr;
  QPushButton* add_ = nullptr;
  QAbstractButton* addBar_ = nullptr;
  EntityCardView* list_ = nullptr;
  QStandardItemModel* model_ = nullptr;
  QWidget* cards_ = nullptr;
  // A new organization not stored yet.
  std::optional<OrganizationEntity> draft_;
  QStackedWidget* listBody_ = nullptr;
  OrganizationProfileScreen* profile_ = nullptr;
};

}  // namespace tellwick::organizations
