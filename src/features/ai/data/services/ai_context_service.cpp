#include "features/ai/data/services/ai_context_service.h"

#include <QString>
#include <vector>

#include "features/plotting/data/repositories/plot_point_repository.h"
#include "features/plotting/data/repositories/plotline_repository.h"

namespace tellwick::ai {

namespace {

QString cut(const std::string& text, std::size_t limit) {
  const QString whole = QString::fromStdString(text);
  if (static_cast<std::size_t>(whole.size()) <= limit) return whole;
  return whole.left(static_cast<qsizetype>(limit)) + QStringLiteral("...");
}

}  // namespace

AiContextService::AiContextService(database::AppDatabase* db,
                                   std::shared_ptr<characters::CharacterRepository> characters,
                                   std::shared_ptr<locations::LocationRepository> locations,
                                   std::shared_ptr<plotting::PlotlineRepository> plotlines,
                                   std::shared_ptr<plotting::PlotPointRepository> plotPoints)
    : db_(db),
      characters_(std::move(characters)),
      locations_(std::move(locations)),
      plotlines_(std::move(plotlines)),
      plotPoints_(std::move(plotPoints)) {}

std::string AiContextService::fetchPlotContext(const std::string& projectId) const {
  try {
    if (!plotlines_ || !plotPoints_) return {};
    auto plotlines = plotlines_->getPlotlinesForProject(projectId);
    if (!plotlines || plotlines.value().empty()) return {};
    auto points = plotPoints_->getPlotPointsForProject(projectId);
    if (!points) return {};
    std::vector<const plotting::PlotPointEntity*> keyMoments;
    for (const auto& point : points.value()) {
      if (point.isKeyMoment) keyMoments.push_back(&point);
    }
    const auto budget = static_cast<qsizetype>(kPlotContextBudget);
    QString text;
    for (const auto& plotline : plotlines.value()) {
      if (text.size() >= budget) break;
      text += QStringLiteral("- **%1** (%2)\n")
                  .arg(QString::fromStdString(plotline.name), QString::fromStdString(plotlineTypeName(plotline.type)));
      if (!plotline.description.empty()) text += QStringLiteral("  ") + cut(plotline.description, kPlotDescriptionCut) + '\n';
      for (const plotting::PlotPointEntity* point : keyMoments) {
        if (point->plotlineId != plotline.id) continue;
        if (text.size() >= budget) break;
        text += QStringLiteral("  Key beat: ") + cut(point->synopsis, kPlotBeatCut) + '\n';
      }
    }
    if (text.size() > budget) text.truncate(budget);
    return text.toStdString();
  } catch (...) {
    return {};
  }
}

}  // namespace tellwick::ai
