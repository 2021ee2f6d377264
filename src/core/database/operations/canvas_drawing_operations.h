#pragma once

// The queries over the strokes, shapes, texts and connectors drawn on a
// board's canvas. Reads give stored NULLs their defaults, skip rows without
// an id or a board and run inside the board and pin repair-and-retry, as
// IdeaBoardOperations' do; writes go through the typed table.

#include <cstdint>
#include <string>
#include <vector>

#include "core/database/tables/canvas_drawings_table.h"
#include "core/database/tables/database_error.h"
#include "platform/result/result.h"

namespace tellwick::database {

class AppDatabase;

class CanvasDrawingOperations {
 public:
  explicit CanvasDrawingOperations(AppDatabase& db) : db_(&db) {}

  // Lowest z index first; equal ones by (createdAt, id).
  Result<std::vector<CanvasDrawingRow>, DatabaseError> getDrawingsForBoard(const std::string& boardId) const;
  Result<std::int64_t, DatabaseError> insertDrawing(const CanvasDrawingsCompanion& companion) const;
  // The present columns to the row with the companion's id (which it must carry).
  Result<int, DatabaseError> updateDrawing(const CanvasDrawingsCompanion& companion) const;
  Result<int, DatabaseError> deleteDrawing(const std::string& id) const;

 private:
  AppDatabase* db_;
};

}  // namespace tellwick::database
