#pragma once

// The cross references of one subject as sections by kind, each row leading
// to its item. It has no title bar of its own: the editor's side panel and
// the profiles' tabs give it one. It reads once per subject and does not
// follow the database; a new subject or "Retry" reads again, and only the
// latest read is ever shown.

#include <QAbstractButton>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/router/app_router_extension.h"
#include "core/theme/theme_data.h"
#include "features/cross_references/domain/entities/cross_reference_item.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tellwick::cross_references {

class CrossReferenceRepository;

// Where a row leads; unset, the process-wide router.
using CrossReferenceRouter = std::function<std::optional<AppRouterExtension>()>;

// The kind's section title and icon.
QString crossReferenceSectionTitle(CrossReferenceEntityType type);
QString crossReferenceIcon(CrossReferenceEntityType type);

// One row: the kind's icon, the label, the relationship below it when there is one, a chevron.
class CrossReferenceItemTile : public QAbstractButton {
  Q_OBJECT

 public:
  CrossReferenceItemTile(CrossReferenceItem item, const ThemeData& theme, QWidget* parent = nullptr);
  const CrossReferenceItem& item() const { return item_; }
  QString secondLine() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  CrossReferenceItem item_;
  ThemeData theme_;
};

class CrossReferencePanel : public QWidget {
  Q_OBJECT

 public:
  enum class Phase { loading, error, empty, result };

  CrossReferencePanel(std::string entityId, CrossReferenceEntityType entityType, std::string projectId,
                      std::shared_ptr<CrossReferenceRepository> repository, const ThemeData& theme,
                      CrossReferenceRouter router = {}, QWidget* parent = nullptr);

  // Reads again only when one of the three differs.
  void setSubject(const std::string& entityId, CrossReferenceEntityType entityType, const std::string& projectId);
  void retry();

  Phase phase() const { return phase_; }
  // Loads started so far.
  int loadCount() const { return loads_; }
  QStringList sectionTitles() const;
  std::vector<CrossReferenceItemTile*> tiles() const;
  QPushButton* retryButton() const { return retry_; }
  // The texts of the view shown, in order (for the empty, error and loading views).
  QStringList messageTexts() const;

 private:
  void load();
  void finish(std::uint64_t request);
  void showPhase(Phase phase);
  QWidget* buildResult(const CrossReferenceResult& result);
  QWidget* buildMessage(Phase phase);
  void navigate(const CrossReferenceItem& item) const;

  std::string entityId_;
  CrossReferenceEntityType entityType_;
  std::string projectId_;
  std::shared_ptr<CrossReferenceRepository> repository_;
  ThemeData theme_;
  CrossReferenceRouter router_;
  std::uint64_t request_ = 0;
  int loads_ = 0;
  Phase phase_ = Phase::loading;
  std::optional<CrossReferenceResult> result_;
  QVBoxLayout* column_ = nullptr;
  QWidget* view_ = nullptr;
  QPushButton* retry_ = nullptr;
};

}  // namespace tellwick::cross_references
