#pragma once

// "Research Media Storage": how many bytes of research files the projects
// keep, in total and per project. Counted once, when the view is first
// shown; projects are told apart by id, so two projects with one title are
// two rows.

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tellwick::research {
class ResearchFileStorage;
}

namespace tellwick::settings {

class SettingsTile;

// "1023 B", "1.0 KB", "1.0 MB", "1.0 GB".
QString formatBytes(std::int64_t bytes);

// A project as the indicator counts it.
struct StorageProject {
  QString id;
  QString title;
};

struct StorageUsage {
  std::int64_t totalBytes = 0;
  // Projects with files, in the order the projects came: title and bytes.
  std::vector<std::pair<QString, std::int64_t>> perProject;
};

// Sums the research folders of `projects`.
StorageUsage measureStorage(const std::vector<StorageProject>& projects, const research::ResearchFileStorage& storage);

struct StorageUsageDeps {
  // Every project; none when they cannot be read (the figures stay 0).
  std::function<std::optional<std::vector<StorageProject>>()> projects;
  std::shared_ptr<research::ResearchFileStorage> storage;
};

class StorageUsageIndicator : public QWidget {
  Q_OBJECT

 public:
  explicit StorageUsageIndicator(StorageUsageDeps deps, QWidget* parent = nullptr);

  SettingsTile* tile() const { return tile_; }
  bool isLoading() const { return loading_; }
  // The per-project rows' texts: title, size.
  std::vector<std::pair<QString, QString>> rowTexts() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void calculate();
  void render();

  StorageUsageDeps deps_;
  bool started_ = false;
  bool loading_ = true;
  StorageUsage usage_;
  SettingsTile* tile_ = nullptr;
  QWidget* rows_ = nullptr;
};

}  // namespace tellwick::settings
