/*
 * Reads and writes idea boards, pins, entity links and canvas drawings, translating between
 * database rows and the entities the rest of the program uses. Reads run a query through a
 * short-lived operations object on the shared db_ and map each row with toEntity; the two watch
 * methods pass raw rows on. Writes fill a companion, the set of columns to store, where each
 * column can hold a value, hold null or be absent. New ids and time stamps are made here, not in
 * the database. An error from a lower call is returned at once, so no partial list reaches the
 * caller.
 */
#include "features/idea_boards/data/repositories/idea_board_repository.h"

#include <utility>

#include "brava_editor/core/editor.h"
#include "core/database/app_database.h"
#include "core/database/operations/canvas_drawing_operations.h"
#include "core/database/operations/database_transaction.h"
#include "core/database/operations/idea_board_operations.h"
#include "platform/sql/database.h"

namespace tellwick::idea_boards {

namespace {

using database::CanvasDrawingOperations;
using database::IdeaBoardOperations;
using database::Value;

// Stamps are UTC, so that stored times sort as texts.
DateTime now() { return DateTime::nowUtc(); }
std::string newId() { return editor::Editor::createNodeId().toStdString(); }

// Always yields a present value: an empty optional becomes null in the column. Use it where the
// entity is the full truth, so that clearing a field also clears what was stored.
template <class T>
Value<T> orNull(const std::optional<T>& v) {
  return Value<T>(v);
}
// Yields an absent value for an empty optional, so the column stays out of the write and keeps its
// content. Swapping this with orNull would turn "not mentioned" into "erase".
template <class T>
Value<T> ifGiven(const std::optional<T>& v) {
  return v ? Value<T>(*v) : Value<T>::absent();
}

// Keeps only success or the error of an operation whose success value callers have no use for, so
// the public methods can return Result<void>.
template <class R>
Result<void, database::DatabaseError> done(const R& result) {
  if (!result) return fail(result.error());
  return {};
}

// The pin count is not read from the row, so the caller must supply it; withPinCount does. The
// view mode is stored as text and turned into the enum here.
IdeaBoardEntity toEntity(const database::IdeaBoardRow& row, std::int64_t pinCount) {
  return IdeaBoardEntity{.id = row.id,
                         .projectId = row.projectId,
                         .title = row.title,
                         .description = row.description,
                         .coverPinId = row.coverPinId,
                         .sortOrder = row.sortOrder,
                         .createdAt = row.createdAt,
                         .updatedAt = row.updatedAt,
                         .pinCount = pinCount,
                         .viewMode = boardViewModeFromString(row.viewMode),
                         .viewportX = row.viewportX,
                         .viewportY = row.viewportY,
                         .viewportScale = row.viewportScale};
}

// The row's project id is not carried into the entity, which is why restorePin takes it as a
// separate argument.
IdeaBoardPinEntity toEntity(const database::IdeaBoardPinRow& row) {
  return IdeaBoardPinEntity{.id = row.id,
                            .boardId = row.boardId,
                            .caption = row.caption,
                            .notes = row.notes,
                            .imagePath = row.imagePath,
                            .imageBase64 = row.imageBase64,
                            .colorHex = row.colorHex,
                            .sortOrder = row.sortOrder,
                            .createdAt = row.createdAt,
                            .updatedAt = row.updatedAt,
                            .canvasX = row.canvasX,
                            .canvasY = row.canvasY,
                            .canvasWidth = row.canvasWidth,
                            .canvasHeight = row.canvasHeight,
                            .zIndex = row.zIndex,
                            .rotation = row.rotation};
}

// Like the view mode of a board, the drawing type is stored by name; drawingColumns writes it with
// the matching canvasDrawingTypeName.
CanvasDrawingEntity toEntity(const database::CanvasDrawingRow& row) {
  return CanvasDrawingEntity{.id = row.id,
                             .boardId = row.boardId,
                             .type = canvasDrawingTypeFromString(row.type),
                             .pointsJson = row.pointsJson,
                             .x = row.x,
                             .y = row.y,
                             .width = row.width,
                             .height = row.height,
                             .endX = row.endX,
                             .endY = row.endY,
                             .strokeColorHex = row.strokeColorHex,
                             .strokeWidth = row.strokeWidth,
                             .fillColorHex = row.fillColorHex,
                             .textContent = row.textContent,
                             .fontSize = row.fontSize,
                             .zIndex = row.zIndex,
                             .rotation = row.rotation,
                             .connectorSourceId = row.connectorSourceId,
                             .connectorTargetId = row.connectorTargetId,
                             .createdAt = row.createdAt,
                             .updatedAt = row.updatedAt};
}

// Every drawn column of the record; times and project id are the caller's.
database::CanvasDrawingsCompanion drawingColumns(const CanvasDrawingEntity& d) {
  // Optional fields go through orNull, so an update made from these columns also clears whatever
  // the drawing no longer has, such as a fill colour or a connector end.
  database::CanvasDrawingsCompanion c;
  c.id = d.id;
  c.boardId = d.boardId;
  c.type = canvasDrawingTypeName(d.type);
  c.pointsJson = orNull(d.pointsJson);
  c.x = d.x;
  c.y = d.y;
  c.width = d.width;
  c.height = d.height;
  c.endX = orNull(d.endX);
  c.endY = orNull(d.endY);
  c.strokeColorHex = d.strokeColorHex;
  c.strokeWidth = d.strokeWidth;
  c.fillColorHex = orNull(d.fillColorHex);
  c.textContent = orNull(d.textContent);
  c.fontSize = orNull(d.fontSize);
  c.zIndex = d.zIndex;
  c.rotation = d.rotation;
  c.connectorSourceId = orNull(d.connectorSourceId);
  c.connectorTargetId = orNull(d.connectorTargetId);
  return c;
}

constexpr const char* kCharacterType = "character";
constexpr const char* kLocationType = "location";

// The entity's name by id, the first by (createdAt, id) when sync left two.
// `table` is one of our own constants.
Result<std::optional<std::string>, database::DatabaseError> entityName(database::AppDatabase& db, const char* table,
                                                                       const std::string& id) {
  // This query goes straight to the connection instead of through an operations class, so the
  // database has to be opened here first.
  if (auto open = db.ensureOpen(); !open) return fail(open.error());
  // A placeholder can stand for a value but not for a table name, so the table is joined into the
  // text while the id is bound.
  auto row = db.connection().selectOne(
      std::string("SELECT name FROM ") + table + " WHERE id = ? ORDER BY created_at ASC, id ASC LIMIT 1", {id});
  if (!row) return fail(database::DatabaseError(row.error()));
  // A missing row and a null name give the same answer, an empty optional, and neither counts as a
  // failure. Only a failed query does.
  if (!row.value() || row.value()->at(0).isNull()) return std::optional<std::string>();
  return std::optional<std::string>(row.value()->at(0).asText());
}

}  // namespace

// Makes one count call for the row it is given. getBoards and getBoard both go through here, so a
// listed board and a board looked up alone carry the same kind of count.
Result<IdeaBoardEntity, IdeaBoardRepository::DatabaseError> IdeaBoardRepository::withPinCount(
    const database::IdeaBoardRow& row) {
  auto count = IdeaBoardOperations(*db_).countPinsForBoard(row.id);
  if (!count) return fail(count.error());
  return toEntity(row, count.value());
}

Result<std::vector<IdeaBoardEntity>, IdeaBoardRepository::DatabaseError> IdeaBoardRepository::getBoards(
    const std::string& projectId) {
  auto rows = IdeaBoardOperations(*db_).getBoardsForProject(projectId);
  if (!rows) return fail(rows.error());
  std::vector<IdeaBoardEntity> out;
  out.reserve(rows.value().size());
  // Each board costs a count call of its own: a project with 5 boards takes one call for the rows
  // and 5 for the counts. The first count that fails abandons the list.
  for (const auto& row : rows.value()) {
    auto board = withPinCount(row);
    if (!board) return fail(board.error());
    out.push_back(std::move(board).value());
  }
  return out;
}

Result<std::optional<IdeaBoardEntity>, IdeaBoardRepository::DatabaseError> IdeaBoardRepository::getBoard(
    const std::string& boardId) {
  auto row = IdeaBoardOperations(*db_).getBoardById(boardId);
  if (!row) return fail(row.error());
  // An unknown id is a success holding an empty optional, so callers must check both the result
  // and the optional inside it. getBoardsForEntity relies on this to tell a missing board from a
  // failed read.
  if (!row.value()) return std::optional<IdeaBoardEntity>();
  auto board = withPinCount(*row.value());
  if (!board) return fail(board.error());
  return std::optional<IdeaBoardEntity>(std::move(board).value());
}

// Follows the links of one entity to their boards, in the order the links come back. Each board is
// loaded through getBoard and so has its pin count.
Result<std::vector<IdeaBoardEntity>, IdeaBoardRepository::DatabaseError> IdeaBoardRepository::getBoardsForEntity(
    const std::string& entityType, const std::string& entityId) {
  auto links = IdeaBoardOperations(*db_).getLinksForEntity(entityType, entityId);
  if (!links) return fail(links.error());
  std::vector<IdeaBoardEntity> out;
  for (const auto& link : links.value()) {
    auto board = getBoard(link.boardId);
    if (!board) return fail(board.error());
    // A link whose board no longer exists is passed over without an error, so the list can be
    // shorter than the number of links.
    if (board.value()) out.push_back(std::move(*board.value()));
  }
  return out;
}

// Emits plain rows rather than entities, so there are no pin counts in them; a listener that needs
// counts has to ask for them, for instance through getBoards.
Stream<std::vector<database::IdeaBoardRow>> IdeaBoardRepository::watchBoards(const std::string& projectId) {
  return IdeaBoardOperations(*db_).watchBoardsForProject(projectId);
}

Result<IdeaBoardEntity, IdeaBoardRepository::DatabaseError> IdeaBoardRepository::createBoard(
    const std::string& projectId, const std::string& title, const std::string& description) {
  // Taken once, so that createdAt and updatedAt are equal in the row and in the returned entity.
  const DateTime at = now();
  const std::string id = newId();
  auto existing = IdeaBoardOperations(*db_).getBoardsForProject(projectId);
  if (!existing) return fail(existing.error());
  // Sort orders start at 0, so the number of existing boards is the next position: with boards at
  // 0, 1 and 2 the new one gets 3.
  const auto sortOrder = static_cast<std::int64_t>(existing.value().size());
  auto c = database::IdeaBoardsCompanion::insert(id, projectId, title, at, at, description, {}, sortOrder,
                                                 boardViewModeName(BoardViewMode::canvas));
  if (auto inserted = IdeaBoardOperations(*db_).insertBoard(c); !inserted) return fail(inserted.error());
  // Built from the values just written instead of being read back. The cover pin and viewport are
  // not set and keep the entity's own defaults.
  return IdeaBoardEntity{.id = id,
                         .projectId = projectId,
                         .title = title,
                         .description = description,
                         .sortOrder = sortOrder,
                         .createdAt = at,
                         .updatedAt = at,
                         .pinCount = 0,
                         .viewMode = BoardViewMode::canvas};
}

// Writes the title, description and cover pin. Sort order, view mode and viewport are not set from
// the entity, so a stale copy of a board cannot overwrite the place the user has since scrolled
// to; updateBoardViewport handles the last two.
Result<void, IdeaBoardRepository::DatabaseError> IdeaBoardRepository::updateBoard(const IdeaBoardEntity& board) {
  database::IdeaBoardsCompanion c;
  c.id = board.id;
  c.projectId = board.projectId;
  c.title = board.title;
  c.description = board.description;
  // A board without a cover pin writes null here, which is how a cover is removed.
  c.coverPinId = orNull(board.coverPinId);
  c.updatedAt = now();
  return done(IdeaBoardOperations(*db_).updateBoard(c));
}

// Writes just the parts present in `changes`, plus a new updatedAt. Passing only viewportScale =
// 2.0 leaves the stored x, y and view mode as they are.
Result<void, IdeaBoardRepository::DatabaseError> IdeaBoardRepository::updateBoardViewport(
    const std::string& boardId, const std::string& projectId, const ViewportChanges& changes) {
  database::IdeaBoardsCompanion c;
  c.id = boardId;
  c.projectId = projectId;
  c.updatedAt = now();
  // ifGiven does not fit here because the enum must first become its stored name, so the same rule
  // is written out: no mode given, column left absent.
  if (changes.viewMode) c.viewMode = boardViewModeName(*changes.viewMode);
  c.viewportX = ifGiven(changes.viewportX);
  c.viewportY = ifGiven(changes.viewportY);
  c.viewportScale = ifGiven(changes.viewportScale);
  return done(IdeaBoardOperations(*db_).updateBoard(c));
}

Result<void, IdeaBoardRepository::DatabaseError> IdeaBoardRepository::deleteBoard(const std::string& boardId) {
  return IdeaBoardOperations(*db_).deleteBoard(boardId);
}

Result<std::vector<IdeaBoardPinEntity>, IdeaBoardRepository::DatabaseError> IdeaBoardRepository::getPins(
    const std::string& boardId) {
  auto rows = IdeaBoardOperations(*db_).getPinsForBoard(boardId);
  if (!rows) return fail(rows.error());
  std::vector<IdeaBoardPinEntity> out;
  out.reserve(rows.value().size());
  for (const auto& row : rows.value()) out.push_back(toEntity(row));
  return out;
}

Result<std::optional<IdeaBoardPinEntity>, IdeaBoardRepository::DatabaseError> IdeaBoardRepository::getFirstImagePin(
    const std::string& boardId) {
  auto row = IdeaBoardOperations(*db_).getFirstImagePin(boardId);
  if (!row) return fail(row.error());
  // A board with no image pin is not an error; the caller gets an empty optional.
  if (!row.value()) return std::optional<IdeaBoardPinEntity>();
  return std::optional<IdeaBoardPinEntity>(toEntity(*row.value()));
}

Stream<std::vector<database::IdeaBoardPinRow>> IdeaBoardRepository::watchPins(const std::string& boardId) {
  return IdeaBoardOperations(*db_).watchPinsForBoard(boardId);
}

Result<IdeaBoardPinEntity, IdeaBoardRepository::DatabaseError> IdeaBoardRepository::createPin(
    const std::string& boardId, const std::string& projectId, const NewPin& pin) {
  const DateTime at = now();
  const std::string id = newId();
  // Counted before the insert, so the new pin is not part of its own position: the first pin of a
  // board gets sort order 0, the fourth gets 3.
  auto count = IdeaBoardOperations(*db_).countPinsForBoard(boardId);
  if (!count) return fail(count.error());
  // The canvas position and size are not set here or below, which is what leaves the pin unplaced
  // until updatePinPosition or batchUpdatePinPositions gives it a place.
  database::IdeaBoardPinsCompanion c = database::IdeaBoardPinsCompanion::insert(id, boardId, at, at, projectId);
  c.caption = pin.caption;
  c.notes = pin.notes;
  c.imagePath = orNull(pin.imagePath);
  c.imageBase64 = orNull(pin.imageBase64);
  c.colorHex = orNull(pin.colorHex);
  c.sortOrder = count.value();
  c.zIndex = std::int64_t{0};
  c.rotation = 0.0;
  if (auto inserted = IdeaBoardOperations(*db_).insertPin(c); !inserted) return fail(inserted.error());
  return IdeaBoardPinEntity{.id = id,
                            .boardId = boardId,
                            .caption = pin.caption,
                            .notes = pin.notes,
                            .imagePath = pin.imagePath,
                            .imageBase64 = pin.imageBase64,
                            .colorHex = pin.colorHex,
                            .sortOrder = count.value(),
                            .createdAt = at,
                            .updatedAt = at};
}

// Saves caption and notes only. Changes made to the image, colour, sort order or canvas fields of
// `pin` are not stored by this call; the canvas fields have their own methods.
Result<void, IdeaBoardRepository::DatabaseError> IdeaBoardRepository::updatePin(const IdeaBoardPinEntity& pin) {
  database::IdeaBoardPinsCompanion c;
  c.id = pin.id;
  c.boardId = pin.boardId;
  c.caption = pin.caption;
  c.notes = pin.notes;
  c.updatedAt = now();
  return done(IdeaBoardOperations(*db_).updatePin(c));
}

// The position is required and always written, while size and z index are written only when given.
// A plain drag to (10, 20) thus keeps the stored width, height and stacking.
Result<void, IdeaBoardRepository::DatabaseError> IdeaBoardRepository::updatePinPosition(
    const std::string& pinId, const std::string& boardId, double x, double y, std::optional<double> width,
    std::optional<double> height, std::optional<std::int64_t> zIndex) {
  database::IdeaBoardPinsCompanion c;
  c.id = pinId;
  c.boardId = boardId;
  c.canvasX = x;
  c.canvasY = y;
  c.canvasWidth = ifGiven(width);
  c.canvasHeight = ifGiven(height);
  c.zIndex = ifGiven(zIndex);
  c.updatedAt = now();
  return done(IdeaBoardOperations(*db_).updatePin(c));
}

// Writes the full placement of several pins as one transaction, so a layout change is stored as a
// unit. An empty list writes nothing and succeeds.
Result<void, IdeaBoardRepository::DatabaseError> IdeaBoardRepository::batchUpdatePinPositions(
    const std::vector<IdeaBoardPinEntity>& pins) {
  return database::runInTransaction(*db_, [&]() -> Result<void, DatabaseError> {
    for (const auto& pin : pins) {
      database::IdeaBoardPinsCompanion c;
      c.id = pin.id;
      c.boardId = pin.boardId;
      // Unlike updatePinPosition, an empty field here writes null: a pin without canvasX and
      // canvasY becomes unplaced again. Callers must therefore pass complete pins, not just the
      // fields that changed.
      c.canvasX = orNull(pin.canvasX);
      c.canvasY = orNull(pin.canvasY);
      c.canvasWidth = orNull(pin.canvasWidth);
      c.canvasHeight = orNull(pin.canvasHeight);
      c.zIndex = pin.zIndex;
      c.rotation = pin.rotation;
      c.updatedAt = now();
      // Returning the error from the lambda stops at the first pin that cannot be written and
      // tells runInTransaction that the work failed.
      if (auto written = IdeaBoardOperations(*db_).updatePin(c); !written) return fail(written.error());
    }
    return {};
  });
}

Result<void, IdeaBoardRepository::DatabaseError> IdeaBoardRepository::deletePin(const std::string& pinId) {
  return done(IdeaBoardOperations(*db_).deletePin(pinId));
}

// Inserts a pin again from its entity, for instance one kept by PinDeletedAction. Id and createdAt
// stay as they were, so a PinMovedAction that names the pin by id still matches it; updatedAt is
// new because the row changes now. createPin would not do, as it makes a new id and leaves the pin
// unplaced.
Result<void, IdeaBoardRepository::DatabaseError> IdeaBoardRepository::restorePin(
    const IdeaBoardPinEntity& pin, const std::optional<std::string>& projectId) {
  auto c = database::IdeaBoardPinsCompanion::insert(
      pin.id, pin.boardId, pin.createdAt, now(), orNull(projectId), pin.caption, pin.notes, orNull(pin.imagePath),
      orNull(pin.imageBase64), orNull(pin.colorHex), pin.sortOrder, orNull(pin.canvasX), orNull(pin.canvasY),
      orNull(pin.canvasWidth), orNull(pin.canvasHeight), pin.zIndex, pin.rotation);
  return done(IdeaBoardOperations(*db_).insertPin(c));
}

Result<std::int64_t, IdeaBoardRepository::DatabaseError> IdeaBoardRepository::countPins(const std::string& projectId) {
  return IdeaBoardOperations(*db_).countPinsForProject(projectId);
}

// Lists a board's links together with the current name of each linked entity. Names are looked up
// on every call rather than stored with the link, so a renamed character shows its new name.
Result<std::vector<IdeaBoardLinkEntity>, IdeaBoardRepository::DatabaseError> IdeaBoardRepository::getLinksForBoard(
    const std::string& boardId) {
  auto rows = IdeaBoardOperations(*db_).getLinksForBoard(boardId);
  if (!rows) return fail(rows.error());
  std::vector<IdeaBoardLinkEntity> out;
  out.reserve(rows.value().size());
  for (const auto& row : rows.value()) {
    // Maps the link's type to the table that holds the name: "character" reads from characters,
    // "location" from locations. Any other type gives no table, so its link is still listed, but
    // without a name. A new named type needs a branch here.
    const char* table = row.entityType == kCharacterType  ? "characters"
                        : row.entityType == kLocationType ? "locations"
                                                          : nullptr;
    std::optional<std::string> name;
    if (table) {
      auto found = entityName(*db_, table, row.entityId);
      // A failed lookup fails the whole list, whereas an entity that is gone merely leaves its
      // link's name empty.
      if (!found) return fail(found.error());
      name = std::move(found).value();
    }
    out.push_back(IdeaBoardLinkEntity{
        .id = row.id, .entityType = row.entityType, .entityId = row.entityId, .entityName = std::move(name)});
  }
  return out;
}

Result<IdeaBoardLinkEntity, IdeaBoardRepository::DatabaseError> IdeaBoardRepository::createLink(
    const std::string& boardId, const std::string& entityId, const std::string& entityType,
    const std::optional<std::string>& projectId) {
  const std::string id = newId();
  auto c = database::IdeaBoardLinksCompanion::insert(id, boardId, entityType, entityId, now(), orNull(projectId));
  if (auto inserted = IdeaBoardOperations(*db_).insertBoardLink(c); !inserted) return fail(inserted.error());
  // The name is not looked up here, so entityName is left unset; getLinksForBoard fills it in.
  return IdeaBoardLinkEntity{.id = id, .entityType = entityType, .entityId = entityId};
}

Result<void, IdeaBoardRepository::DatabaseError> IdeaBoardRepository::deleteLink(const std::string& linkId) {
  return done(IdeaBoardOperations(*db_).deleteBoardLink(linkId));
}

// Removes a link by what it connects, for callers that know the board and the entity but not the
// link's id.
Result<void, IdeaBoardRepository::DatabaseError> IdeaBoardRepository::deleteLinkByEntity(const std::string& boardId,
                                                                                         const std::string& entityType,
                                                                                         const std::string& entityId) {
  return done(IdeaBoardOperations(*db_).deleteBoardLinkByEntity(boardId, entityType, entityId));
}

Result<std::vector<CanvasDrawingEntity>, IdeaBoardRepository::DatabaseError> IdeaBoardRepository::getDrawingsForBoard(
    const std::string& boardId) {
  auto rows = CanvasDrawingOperations(*db_).getDrawingsForBoard(boardId);
  if (!rows) return fail(rows.error());
  std::vector<CanvasDrawingEntity> out;
  out.reserve(rows.value().size());
  for (const auto& row : rows.value()) out.push_back(toEntity(row));
  return out;
}

// Keeps the id the drawing already has instead of making one, unlike createBoard and createPin. A
// deleted drawing can so be inserted again under its old id, and connectors that refer to it by id
// still match.
Result<CanvasDrawingEntity, IdeaBoardRepository::DatabaseError> IdeaBoardRepository::createDrawing(
    const CanvasDrawingEntity& drawing, const std::optional<std::string>& projectId) {
  const DateTime at = now();
  auto c = drawingColumns(drawing);
  c.projectId = orNull(projectId);
  c.createdAt = at;
  c.updatedAt = at;
  if (auto inserted = CanvasDrawingOperations(*db_).insertDrawing(c); !inserted) return fail(inserted.error());
  // The returned copy carries the stamp that was stored, so callers should keep it in place of the
  // drawing they passed in.
  return drawing.copyWith({.updatedAt = at});
}

// Rewrites each column that drawingColumns fills, not just the changed ones, so `drawing` must be
// complete. createdAt is not set and is left out of the update.
Result<void, IdeaBoardRepository::DatabaseError> IdeaBoardRepository::updateDrawing(
    const CanvasDrawingEntity& drawing, const std::optional<std::string>& projectId) {
  auto c = drawingColumns(drawing);
  // Set only when given: using orNull here, as createDrawing does, would erase the stored project
  // id whenever a caller leaves it out.
  if (projectId) c.projectId = *projectId;
  c.updatedAt = now();
  return done(CanvasDrawingOperations(*db_).updateDrawing(c));
}

Result<void, IdeaBoardRepository::DatabaseError> IdeaBoardRepository::deleteDrawing(const std::string& drawingId) {
  return done(CanvasDrawingOperations(*db_).deleteDrawing(drawingId));
}

}  // namespace tellwick::idea_boards
