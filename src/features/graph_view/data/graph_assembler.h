#pragma once

// Builds a project's graph in one pass from eleven tables: documents,
// characters, locations, organizations, tags, plotlines and timeline events
// as nodes, every link their rows record as edges. Reads afresh on every
// call and keeps nothing; malformed JSON lists, colours and connection
// entries are read leniently and never fail the graph.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "features/graph_view/domain/models/project_graph.h"
#include "platform/json/json_fwd.h"
#include "platform/result/result.h"

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::graph_view {

class GraphAssembler {
 public:
  explicit GraphAssembler(database::AppDatabase& db) : db_(&db) {}
  virtual ~GraphAssembler() = default;

  virtual Result<std::shared_ptr<const ProjectGraph>, database::DatabaseError> assemble(
      const std::string& projectId) const;

 private:
  database::AppDatabase* db_;
};

// The assembler's lenient readers of stored texts.
namespace assembly {

// The text items of a JSON array text, in order; anything else gives none.
std::vector<std::string> parseJsonArray(const std::string& text);
// The objects of a JSON array text that hold "targetId", in order.
std::vector<Json> parseConnectionsJson(const std::string& text);
// "#rgb" or "#rrggbb" (the "#" optional) as an opaque colour, else `fallback`.
std::uint32_t parseHexColor(const std::optional<std::string>& text, std::uint32_t fallback);
// A document's colour label ("FF" put in front, so six digits are opaque and
// eight keep their alpha), else the colour of its status.
std::uint32_t documentColor(const std::string& status, const std::optional<std::string>& colorLabel);

}  // namespace assembly

}  // namespace tellwick::graph_view
