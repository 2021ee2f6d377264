/*
 * Reads and writes idea boards, their pins and their links. The select texts are put together once
 * from shared column lists and filters, so a list, its watch and its count agree on which rows
 * exist. List and single-row reads hand their text to readBoardRows, while watches go through
 * watchBoardRows, which maps the rows and wraps the stream in the board repair. Inserts, updates
 * and deletes go to the typed tables, and deleting a board spans four of them in one transaction.
 * The object holds nothing but the database pointer, so its calls need no order among themselves.
 */
#include "core/database/operations/idea_board_operations.h"

#include <utility>

#include "core/database/operations/board_reads.h"
#include "core/database/operations/database_transaction.h"
#include "core/database/operations/stream_transform.h"
#include "core/database/tables/canvas_drawings_table.h"

namespace tellwick::database {

namespace {

// id, project_id, cover_pin_id and the viewport columns come out as stored, so a NULL in them
// reaches the mapping; the other columns get their default here. The trailing space lets a WHERE
// follow directly.
constexpr const char* kBoardColumns =
    "SELECT id, project_id, COALESCE(title, 'Untitled') AS title, COALESCE(description, '') AS description, "
    "cover_pin_id, COALESCE(sort_order, 0) AS sort_order, COALESCE(created_at, datetime('now')) AS created_at, "
    "COALESCE(updated_at, datetime('now')) AS updated_at, COALESCE(view_mode, 'masonry') AS view_mode, viewport_x, "
    "viewport_y, viewport_scale FROM idea_boards ";

// The TRIM tests matter when the bound id is itself blank: asked for ' ', the equality alone would
// match a board stored with project_id ' '. ORDER BY sees the aliased sort_order, so a stored NULL
// sorts as 0 and ties with a real 0, after which created_at and then id decide.
const std::string kBoardsOfProject =
    std::string(kBoardColumns) +
    "WHERE project_id = ? AND id IS NOT NULL AND TRIM(id) != '' AND project_id IS NOT NULL AND TRIM(project_id) != '' "
    "ORDER BY sort_order ASC, created_at ASC, id ASC";
const std::string kOneBoard = std::string(kBoardColumns) + "WHERE id = ? LIMIT 1";

// Shared by the pin lists and the count; a condition added to one of them alone would make the
// count differ from the list. It ends without a space, so appended text has to begin with one.
constexpr const char* kPinFilter =
    "FROM idea_board_pins WHERE board_id = ? AND id IS NOT NULL AND TRIM(id) != '' AND board_id IS NOT NULL AND "
    "TRIM(board_id) != ''";
const std::string kPinColumns =
    std::string(
        "SELECT id, board_id, COALESCE(caption, '') AS caption, COALESCE(notes, '') AS notes, image_path, "
        "image_base64, color_hex, COALESCE(sort_order, 0) AS sort_order, COALESCE(created_at, datetime('now')) AS "
        "created_at, COALESCE(updated_at, datetime('now')) AS updated_at, canvas_x, canvas_y, canvas_width, "
        "canvas_height, COALESCE(z_index, 0) AS z_index, COALESCE(rotation, 0.0) AS rotation ") +
    kPinFilter;
// These strings are built at start-up in the order they stand in, so kPinColumns has to stay above
// the strings made from it.
const std::string kPinsOfBoard = kPinColumns + " ORDER BY sort_order ASC, created_at ASC, id ASC";
// The outer parentheses around the two picture tests are needed because AND binds tighter than OR:
// without them, a pin of another board with an image_path would match too. An empty text counts as
// no picture, just like NULL.
const std::string kFirstImagePin =
    kPinColumns +
    " AND ((image_base64 IS NOT NULL AND image_base64 != '') OR (image_path IS NOT NULL AND image_path != ''))"
    " ORDER BY sort_order ASC, created_at ASC, id ASC LIMIT 1";
const std::string kPinCount = std::string("SELECT COUNT(*) ") + kPinFilter;

constexpr const char* kLinkColumns =
    "SELECT id, board_id, COALESCE(entity_type, '') AS entity_type, COALESCE(entity_id, '') AS entity_id, "
    "COALESCE(created_at, datetime('now')) AS created_at FROM idea_board_links ";
// Begins with AND, so it can only follow a WHERE condition. In that WHERE, entity_type means the
// stored column and not the defaulted output: a link with a NULL type reads as '' in a board's
// list but is not found by asking for the type ''.
constexpr const char* kLinkFilter =
    " AND id IS NOT NULL AND TRIM(id) != '' AND board_id IS NOT NULL AND TRIM(board_id) != ''";
const std::string kLinksOfBoard = std::string(kLinkColumns) + "WHERE board_id = ?" + kLinkFilter;
const std::string kLinksToEntity = std::string(kLinkColumns) + "WHERE entity_type = ? AND entity_id = ?" + kLinkFilter;

// The rows of a select as a watch over its one table, mapped, through the
// board and pin repair.
template <class Table>
Stream<std::vector<typename Table::Row>> watchBoardRows(AppDatabase& db, const Table& table, const std::string& select,
                                                        std::vector<sql::Value> args) {
  using Rows = std::vector<typename Table::Row>;
  auto raw = db.connection().watch(select, std::move(args), {std::string(table.entityName())});
  // The lambda runs long after this call has returned, so it keeps a pointer to the table itself;
  // the table, and with it the database, must outlive the stream.
  const Table* source = &table;
  auto mapped =
      transformStream<sql::Rows, Rows>(std::move(raw), [source](const sql::Rows& rows, StreamController<Rows>& out) {
        auto read = mapBoardRows(*source, rows);
        // A failed mapping becomes an error event instead of ending the stream. The repair wraps
        // the mapped stream, not the raw one, because only there do these errors show up.
        if (read)
          out.add(read.value());
        else
          out.addError(read.error().message());
      });
  return watchWithBoardRepair<Rows>(db, std::move(mapped));
}

// Stops an update whose companion has no id to find its row by, whether the id is absent or set to
// null. The 0 on success is a filler; callers test for failure alone.
Result<int, DatabaseError> needsId(const Value<std::string>& id, const char* operation) {
  if (id.present() && !id.isNull()) return 0;
  return fail(DatabaseError(ArgumentError{std::string(operation) + " needs the row's id"}));
}

}  // namespace

Result<std::optional<IdeaBoardRow>, DatabaseError> IdeaBoardOperations::getBoardById(const std::string& id) const {
  auto rows = readBoardRows(*db_, db_->ideaBoards(), kOneBoard.c_str(), {id});
  if (!rows) return fail(rows.error());
  // An unknown id is a success holding an empty optional, so callers can tell it from a failed
  // read.
  if (rows.value().empty()) return std::optional<IdeaBoardRow>();
  return std::optional<IdeaBoardRow>(std::move(rows.value().front()));
}

Result<std::vector<IdeaBoardRow>, DatabaseError> IdeaBoardOperations::getBoardsForProject(
    const std::string& projectId) const {
  return readBoardRows(*db_, db_->ideaBoards(), kBoardsOfProject.c_str(), {projectId});
}

Stream<std::vector<IdeaBoardRow>> IdeaBoardOperations::watchBoardsForProject(const std::string& projectId) const {
  return watchBoardRows(*db_, db_->ideaBoards(), kBoardsOfProject, {projectId});
}

Result<std::vector<IdeaBoardPinRow>, DatabaseError> IdeaBoardOperations::getPinsForBoard(
    const std::string& boardId) const {
  return readBoardRows(*db_, db_->ideaBoardPins(), kPinsOfBoard.c_str(), {boardId});
}

Result<std::optional<IdeaBoardPinRow>, DatabaseError> IdeaBoardOperations::getFirstImagePin(
    const std::string& boardId) const {
  auto rows = readBoardRows(*db_, db_->ideaBoardPins(), kFirstImagePin.c_str(), {boardId});
  if (!rows) return fail(rows.error());
  if (rows.value().empty()) return std::optional<IdeaBoardPinRow>();
  return std::optional<IdeaBoardPinRow>(std::move(rows.value().front()));
}

Stream<std::vector<IdeaBoardPinRow>> IdeaBoardOperations::watchPinsForBoard(const std::string& boardId) const {
  return watchBoardRows(*db_, db_->ideaBoardPins(), kPinsOfBoard, {boardId});
}

Result<std::int64_t, DatabaseError> IdeaBoardOperations::countPinsForBoard(const std::string& boardId) const {
  // The count does not pass through readBoardRows, so it checks by itself that the database is
  // open, and it maps no row that could need repair.
  if (auto open = db_->ensureOpen(); !open) return fail(open.error());
  auto row = db_->connection().selectOne(kPinCount, {boardId});
  if (!row) return fail(DatabaseError(row.error()));
  return row.value() ? row.value()->at(0).asInt() : std::int64_t{0};
}

// Runs one select for the boards and one count per board: three boards with 4, 0 and 7 pins take
// four statements and give 11. A project without boards gives 0, and the first failure is returned
// in place of a partial sum. Pins whose board the list leaves out are not counted.
Result<std::int64_t, DatabaseError> IdeaBoardOperations::countPinsForProject(const std::string& projectId) const {
  auto boards = getBoardsForProject(projectId);
  if (!boards) return fail(boards.error());
  std::int64_t total = 0;
  for (const auto& board : boards.value()) {
    auto counted = countPinsForBoard(board.id);
    if (!counted) return fail(counted.error());
    total += counted.value();
  }
  return total;
}

Result<std::vector<IdeaBoardLinkRow>, DatabaseError> IdeaBoardOperations::getLinksForBoard(
    const std::string& boardId) const {
  return readBoardRows(*db_, db_->ideaBoardLinks(), kLinksOfBoard.c_str(), {boardId});
}

Result<std::vector<IdeaBoardLinkRow>, DatabaseError> IdeaBoardOperations::getLinksForEntity(
    const std::string& entityType, const std::string& entityId) const {
  return readBoardRows(*db_, db_->ideaBoardLinks(), kLinksToEntity.c_str(), {entityType, entityId});
}

Result<std::int64_t, DatabaseError> IdeaBoardOperations::insertBoard(const IdeaBoardsCompanion& companion) const {
  return db_->ideaBoards().insert(companion, InsertMode::insert);
}

Result<std::int64_t, DatabaseError> IdeaBoardOperations::insertPin(const IdeaBoardPinsCompanion& companion) const {
  return db_->ideaBoardPins().insert(companion, InsertMode::insert);
}

Result<std::int64_t, DatabaseError> IdeaBoardOperations::insertBoardLink(
    const IdeaBoardLinksCompanion& companion) const {
  return db_->ideaBoardLinks().insert(companion, InsertMode::insert);
}

Result<int, DatabaseError> IdeaBoardOperations::updateBoard(const IdeaBoardsCompanion& companion) const {
  if (auto id = needsId(companion.id, "updateBoard"); !id) return id;
  return db_->ideaBoards().updateByKey(companion);
}

Result<int, DatabaseError> IdeaBoardOperations::updatePin(const IdeaBoardPinsCompanion& companion) const {
  if (auto id = needsId(companion.id, "updatePin"); !id) return id;
  return db_->ideaBoardPins().updateByKey(companion);
}

Result<void, DatabaseError> IdeaBoardOperations::deleteBoard(const std::string& id) const {
  return runInTransaction(*db_, [&]() -> Result<void, DatabaseError> {
    // The same condition serves three tables, since drawings, links and pins each carry a
    // board_id. The board goes last, so its row is there until its dependants are gone. An error
    // returned from the lambda makes the whole deletion fail; an id that matches nothing still
    // succeeds, because the counts are dropped.
    const Where ofBoard{"board_id = ?", {id}};
    if (auto done = db_->canvasDrawings().deleteWhere(ofBoard); !done) return fail(done.error());
    if (auto done = db_->ideaBoardLinks().deleteWhere(ofBoard); !done) return fail(done.error());
    if (auto done = db_->ideaBoardPins().deleteWhere(ofBoard); !done) return fail(done.error());
    if (auto done = db_->ideaBoards().deleteWhere(Where{"id = ?", {id}}); !done) return fail(done.error());
    return {};
  });
}

Result<int, DatabaseError> IdeaBoardOperations::deletePin(const std::string& id) const {
  return db_->ideaBoardPins().deleteWhere(Where{"id = ?", {id}});
}

Result<int, DatabaseError> IdeaBoardOperations::deleteBoardLink(const std::string& id) const {
  return db_->ideaBoardLinks().deleteWhere(Where{"id = ?", {id}});
}

Result<int, DatabaseError> IdeaBoardOperations::deleteBoardLinkByEntity(const std::string& boardId,
                                                                        const std::string& entityType,
                                                                        const std::string& entityId) const {
  return db_->ideaBoardLinks().deleteWhere(
      Where{"board_id = ? AND entity_type = ? AND entity_id = ?", {boardId, entityType, entityId}});
}

}  // namespace tellwick::database
