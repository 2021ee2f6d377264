/*
 * Measures the bytes each project's research files take and shows the total in one settings row,
 * with a smaller row per project below it. The constructor draws a busy row; the first show event
 * queues calculate(), which fills usage_, clears loading_ and calls render() again. render() reads
 * just those two members, so they must be set before it runs. formatBytes() words the total as
 * well as the rows.
 */
#include "features/settings/presentation/storage_usage_indicator.h"

#include "features/research/data/research_file_storage.h"
#include "features/settings/presentation/settings_widgets.h"
#include "platform/fonts/icon_font.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>

namespace tellwick::settings {

// Units step at powers of 1024, and the integer comparisons pick the unit before any division.
// Above plain bytes one decimal is kept: 1536 / 1024 gives "1.5 KB".
QString formatBytes(std::int64_t bytes) {
  constexpr double kKb = 1024.0, kMb = 1048576.0, kGb = 1073741824.0;
  if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" B");
  if (bytes < 1048576) return QString::number(bytes / kKb, 'f', 1) + QStringLiteral(" KB");
  if (bytes >= 1073741824) return QString::number(bytes / kGb, 'f', 1) + QStringLiteral(" GB");
  return QString::number(bytes / kMb, 'f', 1) + QStringLiteral(" MB");
}

// Projects without files get no entry, so perProject may be shorter than `projects`. Sizes 0, 2048
// and 1024 give a total of 3072 and two entries, which the row words as "3.0 KB used across 2
// projects".
StorageUsage measureStorage(const std::vector<StorageProject>& projects, const research::ResearchFileStorage& storage) {
  StorageUsage usage;
  for (const StorageProject& project : projects) {
    const std::int64_t size = storage.getProjectMediaSizeBytes(project.id);
    usage.totalBytes += size;
    if (size > 0) usage.perProject.emplace_back(project.title, size);
  }
  return usage;
}

StorageUsageIndicator::StorageUsageIndicator(StorageUsageDeps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  tile_ = new SettingsTile(QStringLiteral("storage"), QStringLiteral("Research Media Storage"), this);
  tile_->setInteractive(false);
  layout->addWidget(tile_);
  render();
}

void StorageUsageIndicator::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A widget gets a show event each time it reappears; the flag keeps the count to the first one.
  if (started_) return;
  started_ = true;
  // After the first frame, so the loading row shows while the folders are read.
  QTimer::singleShot(0, this, &StorageUsageIndicator::calculate);
}

// Runs on the GUI thread. Without a project list or a storage usage_ keeps its zeros, yet loading_
// is still cleared, so the row leaves its busy state and reports no files.
void StorageUsageIndicator::calculate() {
  const std::optional<std::vector<StorageProject>> projects = deps_.projects ? deps_.projects() : std::nullopt;
  if (projects && deps_.storage) usage_ = measureStorage(*projects, *deps_.storage);
  loading_ = false;
  render();
}

std::vector<std::pair<QString, QString>> StorageUsageIndicator::rowTexts() const {
  std::vector<std::pair<QString, QString>> texts;
  for (const auto& [title, bytes] : usage_.perProject) texts.emplace_back(title, formatBytes(bytes));
  return texts;
}

void StorageUsageIndicator::render() {
  if (loading_) {
    tile_->setBusy();
    return;
  }
  tile_->setTrailing(nullptr);
  tile_->setIconColor(usage_.totalBytes >= 1 ? std::optional<QColor>(QApplication::palette().color(QPalette::Highlight))
                                             : std::nullopt);
  if (usage_.totalBytes == 0) {
    tile_->setSubtitle(QStringLiteral("No research files stored"));
  } else {
    const auto n = usage_.perProject.size();
    tile_->setSubtitle(formatBytes(usage_.totalBytes) + QStringLiteral(" used across ") + QString::number(n) +
                       QStringLiteral(" project") + (n == 1 ? QString() : QStringLiteral("s")));
  }
  // Never deleted at once: a screen reader may still hold the old rows'
  // accessible interfaces while this event runs.
  if (rows_) {
    rows_->hide();
    rows_->deleteLater();
  }
  // Reset before the early return below, so that no later render() touches a widget already due
  // for deletion.
  rows_ = nullptr;
  if (usage_.perProject.empty()) return;
  rows_ = new QWidget(this);
  auto* rows = new QVBoxLayout(rows_);
  rows->setContentsMargins(32, 0, 32, 8);
  rows->setSpacing(4);
  for (const auto& [title, size] : rowTexts()) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* folder = new QLabel(QStringLiteral("folder"), rows_);
    folder->setFont(fonts::iconFont(true, 16));
    folder->setFixedSize(16, 16);
    row->addWidget(folder);
    auto* name = new QLabel(rows_);
    name->setTextFormat(Qt::PlainText);
    QFont small = name->font();
    small.setPixelSize(12);
    name->setFont(small);
    // Measured after setFont(), so the 360 pixel limit applies to the 12 pixel font; the tooltip
    // keeps the full title.
    name->setText(name->fontMetrics().elidedText(title, Qt::ElideRight, 360));
    name->setToolTip(title);
    name->setObjectName(QStringLiteral("storageRowTitle"));
    row->addWidget(name, 1);
    auto* amount = new QLabel(size, rows_);
    amount->setFont(small);
    amount->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(amount);
    rows->addLayout(row);
  }
  // The cast holds because the constructor installs a QVBoxLayout on this widget.
  static_cast<QVBoxLayout*>(layout())->addWidget(rows_);
}

}  // namespace tellwick::settings
