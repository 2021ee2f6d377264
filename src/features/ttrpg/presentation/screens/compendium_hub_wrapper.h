#pragma once

// The Compendium section's page: watches the project's live rows (without
// their content, so a chapter's autosave never reads the manuscript again),
// keeps the entries among them, reads the project's module id and game
// system, and creates entries for the hub screen.

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/ttrpg/domain/compendium_hub_rules.h"
#include "platform/stream/stream.h"

class QLabel;
class QStackedWidget;

namespace tellwick::database {
class AppDatabase;
class ProjectDocumentList;
}  // namespace tellwick::database

namespace tellwick::ttrpg {

class CompendiumHubScreen;
class CompendiumLinkService;

struct CompendiumProjectMeta {
  std::optional<QString> moduleId;
  bool qobSystem = false;
};

struct CompendiumHubServices {
  database::AppDatabase* db = nullptr;
  const CompendiumLinkService* link = nullptr;
  // None when the project cannot be read.
  std::function<std::optional<CompendiumProjectMeta>(const std::string& projectId)> readProject;
  std::function<void(const std::string& documentId)> openEntry;
  std::function<void(QWidget* context)> showTutorial;
  std::function<void(QWidget* context)> showTutorialIfNeeded;
  // Runs `then` after `ms`; tests hold it to model a late delivery.
  std::function<void(int ms, QObject* context, std::function<void()> then)> wait;
  std::function<std::optional<QString>(QWidget* context, CompendiumDocumentType kind)> askName;
};

class CompendiumHubWrapper : public QWidget {
  Q_OBJECT

 public:
  CompendiumHubWrapper(QString projectId, CompendiumHubServices services, QWidget* parent = nullptr);
  ~CompendiumHubWrapper() override;

  bool isLoading() const { return loading_; }
  const std::optional<QString>& errorText() const { return error_; }
  const std::optional<QString>& moduleId() const { return moduleId_; }
  // "loading", "error" or "hub".
  QString shownPage() const;
  CompendiumHubScreen* screen() const { return screen_; }

  void retry();
  // The new entry's id, or none with the failure shown.
  std::optional<std::string> createCompendiumDoc(CompendiumDocumentType kind, const QString& name);

 signals:
  void delivered();

 private:
  void subscribe();
  void loadProjectMeta();
  void showCurrent();

  QString projectId_;
  CompendiumHubServices services_;
  bool loading_ = true;
  std::optional<QString> error_;
  std::optional<QString> moduleId_;
  // What the last delivery's rows held of what the hub reads, in order.
  struct HubRowMemo {
    std::string id;
    std::string title;
    std::optional<std::string> metadata;
  };
  std::vector<HubRowMemo> memo_;
  std::unique_ptr<database::ProjectDocumentList> rows_;
  Subscription subscription_;
  QStackedWidget* pages_ = nullptr;
  QWidget* loadingPage_ = nullptr;
  QWidget* errorPage_ = nullptr;
  QLabel* errorLabel_ = nullptr;
  CompendiumHubScreen* screen_ = nullptr;
};

}  // namespace tellwick::ttrpg
