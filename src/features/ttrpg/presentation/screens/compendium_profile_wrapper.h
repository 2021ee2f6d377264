#pragma once

// The page of one compendium entry: watches its row, sends a legacy faction
// document on to its organization, waits for metadata that is not an entry
// yet, and saves and deletes the entry for the profile screen.

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/json/json.h"
#include "platform/stream/stream.h"

class QLabel;
class QStackedWidget;

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::characters {
class CharacterRepository;
}

namespace tellwick::locations {
class LocationRepository;
}

namespace tellwick::ttrpg {

class CompendiumEntitySearch;
class CompendiumLinkService;
class CompendiumProfileScreen;

struct CompendiumProfileServices {
  database::AppDatabase* db = nullptr;
  const CompendiumLinkService* link = nullptr;
  // The entity search's sources; null when not registered.
  std::shared_ptr<characters::CharacterRepository> characters;
  std::shared_ptr<locations::LocationRepository> locations;
  // Whether the project's game system is qob; none when it cannot be read.
  std::function<std::optional<bool>(const std::string& projectId)> readQobSystem;
  // The organization mirrored by a legacy faction document, if any.
  std::function<std::optional<std::string>(const std::string& documentId)> organizationOfDocument;
  std::function<void(const std::string& organizationId)> goToOrganizationProfile;
  std::function<void()> goToOrganizations;
  // Back to the hub; the section keeps the entry for the next visit.
  std::function<void()> back;
  // After a delete: the section's memory cleared when it names the entry, the route left.
  std::function<void(const std::string& documentId)> leaveDeleted;
  std::function<void(QWidget* context)> showTutorial;
  std::function<void(QWidget* context)> showTutorialIfNeeded;
  // Tests answer the delete question.
  std::function<bool(QWidget* context, const QString& title)> confirmDelete;
};

class CompendiumProfileWrapper : public QWidget {
  Q_OBJECT

 public:
  CompendiumProfileWrapper(QString projectId, QString documentId, CompendiumProfileServices services,
                           QWidget* parent = nullptr);
  ~CompendiumProfileWrapper() override;

  // "loading", "error", "waiting" or "profile".
  QString shownPage() const;
  const std::optional<QString>& errorText() const { return error_; }
  CompendiumProfileScreen* screen() const { return screen_; }
  CompendiumEntitySearch* entitySearch() const { return search_.get(); }
  QLabel* pageTitle() const;

  void retry();

 signals:
  void delivered();

 private:
  void subscribe();
  void redirectFaction();
  bool saveDocument(const QString& title, const Json& metadata);
  void deleteDocument();
  QWidget* barPage(const QString& title, QWidget* body, QLabel** titleOut);

  QString projectId_;
  QString documentId_;
  CompendiumProfileServices services_;
  bool loading_ = true;
  bool redirected_ = false;
  bool waiting_ = false;
  std::optional<bool> qob_;
  std::optional<QString> error_;
  Subscription subscription_;
  QStackedWidget* pages_ = nullptr;
  QWidget* loadingPage_ = nullptr;
  QWidget* errorPage_ = nullptr;
  QWidget* waitingPage_ = nullptr;
  QLabel* loadingTitle_ = nullptr;
  QLabel* errorTitle_ = nullptr;
  QLabel* waitingTitle_ = nullptr;
  QLabel* errorLabel_ = nullptr;
  std::unique_ptr<CompendiumEntitySearch> search_;
  CompendiumProfileScreen* screen_ = nullptr;
};

}  // namespace tellwick::ttrpg
