/*
 * Carries out the plotline repository by handing each call to a short-lived PlotlineOperations and
 * translating between rows and records. One-time reads and the watched stream share the same list
 * conversion, so both give equal records for equal rows. Errors are passed on as they come.
 */
#include "features/plotting/data/repositories/plotline_repository_impl.h"

#include "core/database/operations/plotline_operations.h"
#include "core/database/operations/stream_transform.h"
#include "features/plotting/data/models/plotline_model.h"

namespace tellwick::plotting {

namespace {

// Keeps the order of the rows, on which the sort order promised by the interface depends. It also
// serves as the mapping function of the stream below.
std::vector<PlotlineEntity> toEntities(const std::vector<database::PlotlineEntry>& rows) {
  std::vector<PlotlineEntity> out;
  out.reserve(rows.size());
  for (const auto& row : rows) out.push_back(toEntity(row));
  return out;
}

}  // namespace

Result<std::vector<PlotlineEntity>, PlotlineRepository::DatabaseError> PlotlineRepositoryImpl::getPlotlinesForProject(
    const std::string& projectId) {
  auto rows = database::PlotlineOperations(*db_).getPlotlinesForProject(projectId);
  if (!rows) return fail(rows.error());
  return toEntities(rows.value());
}

Stream<std::vector<PlotlineEntity>> PlotlineRepositoryImpl::watchPlotlinesForProject(const std::string& projectId) {
  // The operations object is a temporary that is gone when this statement ends, while the returned
  // stream lives on.
  return database::mapStream<std::vector<database::PlotlineEntry>, std::vector<PlotlineEntity>>(
      database::PlotlineOperations(*db_).watchPlotlinesForProject(projectId), toEntities);
}

Result<std::optional<PlotlineEntity>, PlotlineRepository::DatabaseError> PlotlineRepositoryImpl::getPlotlineById(
    const std::string& id) {
  auto row = database::PlotlineOperations(*db_).getPlotlineById(id);
  if (!row) return fail(row.error());
  // An unknown id is not an error; it gives an empty optional inside a success.
  if (!row.value()) return std::optional<PlotlineEntity>();
  return std::optional<PlotlineEntity>(toEntity(*row.value()));
}

Result<void, PlotlineRepository::DatabaseError> PlotlineRepositoryImpl::createPlotline(const PlotlineEntity& plotline) {
  auto inserted = database::PlotlineOperations(*db_).insertPlotline(toCompanion(plotline));
  if (!inserted) return fail(inserted.error());
  return {};
}

Result<void, PlotlineRepository::DatabaseError> PlotlineRepositoryImpl::updatePlotline(const PlotlineEntity& plotline) {
  // The companion carries every column, so the caller must pass a complete record, for instance
  // one made with copyWith.
  auto updated = database::PlotlineOperations(*db_).updatePlotline(toCompanion(plotline));
  if (!updated) return fail(updated.error());
  return {};
}

Result<void, PlotlineRepository::DatabaseError> PlotlineRepositoryImpl::deletePlotline(const std::string& id) {
  auto deleted = database::PlotlineOperations(*db_).deletePlotline(id);
  if (!deleted) return fail(deleted.error());
  return {};
}

}  // namespace tellwick::plotting
