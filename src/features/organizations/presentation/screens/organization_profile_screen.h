#pragma once

// An organization's profile: five tabs (Overview, Structure, Culture &
// History, Links, Cross-References) that open in view mode, where empty
// fields are hidden, and switch to edit mode with the app bar's action;
// every return to view mode saves. The Links tab is read-only and opens the
// linked organizations. A newer record arriving from elsewhere replaces the
// shown one unless edits are unsaved; then a notice offers to reload it.

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/widgets/sync_conflict_mixin.h"
#include "core/theme/theme_data.h"
#include "features/organizations/domain/entities/organization_entity.h"

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace tellwick {
class DropDownField;
class IconButton;
class ProfileFrame;
}  // namespace tellwick

namespace tellwick::organizations {

struct OrganizationProfileServices {
  std::function<ThemeData()> theme;
  // Stores the record; false when that failed.
  std::function<bool(const OrganizationEntity&)> onSave;
  std::function<void(const std::string& organizationId)> onNavigate;
  // Leaves the page (the back arrow, once nothing unsaved is lost).
  std::function<void()> onLeave;
  // Told of a record that another device changed while this one has unsaved edits.
  std::function<void(const ConflictInfo&)> reportConflict;
  // The Cross-References tab's content; unset, the tab says it has none.
  std::function<QWidget*(const std::string& organizationId, QWidget* parent)> crossReferences;
};

class OrganizationProfileScreen : public QWidget {
  Q_OBJECT

 public:
  // The editable texts, in the order of the form.
  enum class Field {
    name,
    fullName,
    aliases,
    motto,
    founded,
    dissolved,
    description,
    publicAgenda,
    hierarchy,
    titlesAndRoles,
    membership,
    resources,
    history,
    culture,
    philosophy,
    secrets,
    notes
  };
  static constexpr int kFieldCount = 17;

  OrganizationProfileScreen(OrganizationEntity organization, std::vector<OrganizationEntity> allOrganizations,
                            bool isTtrpg, OrganizationProfileServices services, QWidget* parent = nullptr);
  ~OrganizationProfileScreen() override;

  // A newer record or list from the route view.
  void setOrganization(const OrganizationEntity& organization, std::vector<OrganizationEntity> allOrganizations);

  const OrganizationEntity& storedOrganization() const { return stored_; }
  bool isEditing() const { return editing_; }
  bool hasUnsavedChanges() const { return unsaved_; }
  OrganizationType selectedType() const { return selectedType_; }
  QString fieldText(Field field) const;
  void setFieldText(Field field, const QString& text);  // as typed

  void toggleEdit();
  // Runs `proceed` at once, or after "Discard" of "Unsaved Changes" while
  // edits are unsaved (the back arrow leaves through it).
  void requestLeave(std::function<void()> proceed);
  // Makes the record as it is stored the working copy; unsaved edits go.
  void acceptRemoteVersion(const OrganizationEntity& organization);

  // The views, for tests.
  QAbstractButton* editButton() const;
  QAbstractButton* backButton() const;
  QLabel* titleLabel() const { return title_; }
  QTabBar* tabBar() const { return tabs_; }
  ProfileFrame* frame() const { return frame_; }
  QStackedWidget* tabPages() const { return pages_; }
  QWidget* fieldEditor(Field field) const;
  // The view-mode row of a field; hidden while its text is empty.
  QWidget* fieldViewRow(Field field) const;
  DropDownField* typeField() const { return typeField_; }
  QWidget* typeViewRow() const { return typeView_; }
  QWidget* linksPage() const { return linksContent_; }
  QWidget* moduleSection() const { return qobHost_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct FieldRow;

  void buildAppBar();
  QWidget* buildTab(std::initializer_list<Field> fields, bool withType, bool withModule);
  QWidget* buildFieldRow(Field field, QWidget* parent);
  QWidget* buildTypeRow(QWidget* parent);
  void initControllers();
  void markChanged();
  void saveChanges();
  void applyMode();
  void rebuildLinks();
  void rebuildModuleSection();
  void updateTabLabels();

  OrganizationEntity stored_;
  // The newest stored version handed in: what "Reload" takes.
  OrganizationEntity newest_;
  std::unique_ptr<SyncConflictMixin> sync_;
  std::vector<OrganizationEntity> all_;
  bool isTtrpg_;
  OrganizationProfileServices services_;
  ThemeData theme_;
  bool editing_ = false;
  bool unsaved_ = false;
  bool leaving_ = false;
  bool filling_ = false;
  OrganizationType selectedType_ = OrganizationType::other;
  std::vector<FieldRow> rows_;
  bool mobileLabels_ = false;

  ProfileFrame* frame_ = nullptr;
  IconButton* back_ = nullptr;
  IconButton* edit_ = nullptr;
  QLabel* title_ = nullptr;
  QTabBar* tabs_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  DropDownField* typeField_ = nullptr;
  QWidget* typeView_ = nullptr;
  QLabel* typeViewText_ = nullptr;
  QWidget* typeEdit_ = nullptr;
  QWidget* qobHost_ = nullptr;
  QWidget* linksContent_ = nullptr;
  QVBoxLayout* linksColumn_ = nullptr;
};

// The aliases as typed: split at commas, each trimmed, the empty ones dropped.
std::vector<std::string> parseAliases(const QString& text);
// The first 8 characters of an id, or the whole id when it is shorter.
QString shortId(const std::string& id);

}  // namespace tellwick::organizations
