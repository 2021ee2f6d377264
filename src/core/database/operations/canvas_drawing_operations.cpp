/*
 * Reads a board's drawings with one fixed select through readBoardRows, and hands inserts, updates
 * and deletes to the typed canvasDrawings table. The read may run again after a repair, so it must
 * stay free of side effects.
 */
#include "core/database/operations/canvas_drawing_operations.h"

#include "core/database/operations/board_reads.h"

namespace tellwick::database {

namespace {

// Each COALESCE keeps its column's name as alias, because the table's reader finds columns by
// name. ORDER BY created_at means that alias too, so a drawing without a time sorts by the current
// one. Columns left bare, such as end_x or font_size, can still reach the reader as NULL.
constexpr const char* kDrawingsOfBoard =
    "SELECT id, board_id, COALESCE(type, 'freehand') AS type, points_json, COALESCE(x, 0.0) AS x, COALESCE(y, 0.0) "
    "AS y, COALESCE(width, 0.0) AS width, COALESCE(height, 0.0) AS height, end_x, end_y, "
    "COALESCE(stroke_color_hex, 'FF000000') AS stroke_color_hex, COALESCE(stroke_width, 2.0) AS stroke_width, "
    "fill_color_hex, text_content, font_size, COALESCE(z_index, 0) AS z_index, COALESCE(rotation, 0.0) AS rotation, "
    "connector_source_id, connector_target_id, COALESCE(created_at, datetime('now')) AS created_at, "
    "COALESCE(updated_at, datetime('now')) AS updated_at FROM canvas_drawings WHERE board_id = ? AND id IS NOT NULL "
    "AND TRIM(id) != '' AND board_id IS NOT NULL AND TRIM(board_id) != '' "
    "ORDER BY COALESCE(z_index, 0) ASC, created_at ASC, id ASC";

}  // namespace

Result<std::vector<CanvasDrawingRow>, DatabaseError> CanvasDrawingOperations::getDrawingsForBoard(
    const std::string& boardId) const {
  return readBoardRows(*db_, db_->canvasDrawings(), kDrawingsOfBoard, {boardId});
}

Result<std::int64_t, DatabaseError> CanvasDrawingOperations::insertDrawing(
    const CanvasDrawingsCompanion& companion) const {
  return db_->canvasDrawings().insert(companion, InsertMode::insert);
}

Result<int, DatabaseError> CanvasDrawingOperations::updateDrawing(const CanvasDrawingsCompanion& companion) const {
  // Without an id there is no key to find the row by, so the call ends here before anything is
  // written.
  if (!companion.id.present() || companion.id.isNull()) {
    return fail(DatabaseError(ArgumentError{"updateDrawing needs the drawing's id"}));
  }
  return db_->canvasDrawings().updateByKey(companion);
}

Result<int, DatabaseError> CanvasDrawingOperations::deleteDrawing(const std::string& id) const {
  return db_->canvasDrawings().deleteWhere(Where{"id = ?", {id}});
}

}  // namespace tellwick::database
