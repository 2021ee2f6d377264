/*
 * Carries out the model's tools for timeline events, plotlines, plot points and a document's
 * section type. An update or deletion checks the arguments, confirms that the target belongs to
 * the chat's project, keeps the old state in the session and only then writes. That order is
 * needed because rememberRow reads the row from the database, which still has to hold the old
 * values. Creations have no old state and are recorded by their new id instead. The undo steps
 * registered at the end put rows back, remove created ones and tell whether a row has changed
 * since a given time.
 */
#include "features/ai/data/services/tool_handlers/timeline_tool_handler.h"

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "core/database/tables/plot_points_table.h"
#include "core/database/tables/plotlines_table.h"
#include "core/database/tables/timeline_events_table.h"
#include "features/ai/data/services/ai_tool_executor.h"
#include "features/ai/data/services/tool_handlers/ai_row_snapshot.h"
#include "features/ai/data/services/tool_handlers/ai_tool_arguments.h"
#include "features/ai/data/services/tool_handlers/ai_tool_record.h"
#include "features/ai/data/services/tool_handlers/ai_tool_results.h"
#include "features/ai/data/services/tool_handlers/ai_tool_text.h"
#include "features/ai/data/services/tool_handlers/document_tool_handler.h"
#include "features/ai/data/services/tool_handlers/organization_tool_handler.h"
#include "features/ai/domain/models/ai_tool_session_context.h"
#include "features/documents/domain/document_entity.h"
#include "features/documents/domain/section_type.h"
#include "features/plotting/data/repositories/plot_point_repository.h"
#include "features/plotting/data/repositories/plotline_repository.h"
#include "features/timeline/data/repositories/timeline_repository.h"

namespace tellwick::ai {

using plotting::PlotlineEntity;
using plotting::PlotlineType;
using timeline::TimelineEventEntity;

namespace {

// Limits the year in both directions, so negative years are accepted too.
constexpr std::int64_t kYearBound = 1000000000;
// Used only when a plotline is created without a colour; an update without one keeps the colour it
// has.
constexpr char kDefaultPlotlineColor[] = "#4CAF50";

// The numbers of a dated event: finite and in range before they are cut.
struct EventDate {
  // Each part may be missing on its own. A month without a year is accepted, as nothing checks the
  // three against each other.
  std::optional<std::int64_t> year, month, day;
};

// Reads the parts in order and returns the first error. The ranges are wider than the ordinary
// calendar: month 13 and day 400 pass, while day 0 does not.
Result<EventDate, std::string> eventDate(const AiToolArguments& args) {
  auto year = args.integer("year", -kYearBound, kYearBound);
  if (!year) return fail(year.error());
  auto month = args.integer("month", 0, 99);
  if (!month) return fail(month.error());
  auto day = args.integer("day", 1, 999);
  if (!day) return fail(day.error());
  return EventDate{year.value(), month.value(), day.value()};
}

// Each id in its text form (7 gives "7"), each a character or location of the project.
Result<std::optional<std::vector<std::string>>, std::string> entityIds(const AiToolCall& call, const char* key,
                                                                       AiScopedKind kind, const char* thing,
                                                                       const AiToolScope& scope, bool nullFails) {
  // Three outcomes must stay distinct: no value when the key is absent, an empty list when [] is
  // given, and a filled list. updateTimelineEvent relies on this, since no value leaves the stored
  // ids alone and an empty list clears them.
  const Json& arguments = call.arguments;
  auto found = arguments.is_object() ? arguments.find(key) : arguments.end();
  if (!arguments.is_object() || found == arguments.end()) return std::optional<std::vector<std::string>>();
  // For a creation null means the same as absent. For an update it falls through to the array test
  // below and is refused there.
  if (found->is_null() && !nullFails) return std::optional<std::vector<std::string>>();
  if (!found->is_array()) {
    // A value of the wrong type is thrown as an argument error, while a list that is too long or
    // has a bad element is returned as a failure.
    throw AiToolArgumentError(std::string(key) + " must be a list, not " +
                              (found->is_null() ? std::string("null") : quotedValue(found->dump())));
  }
  // Tested before the loop because each element costs a scope lookup. A list of exactly the limit
  // is still accepted.
  if (found->size() > kToolListLimit) {
    return fail("Invalid " + std::string(key) + ": more than " + std::to_string(kToolListLimit) + " elements");
  }
  std::vector<std::string> ids;
  for (const Json& element : *found) {
    if (!element.is_string() && !element.is_number()) {
      return fail("Invalid " + std::string(key) + ": every element must be an id, not " + quotedValue(element.dump()));
    }
    // dump() gives a number's JSON text, so 7 becomes "7" but 7.0 becomes "7.0", which is a
    // different id.
    std::string id = element.is_string() ? element.get<std::string>() : element.dump();
    // One unknown id refuses the whole list. Repeated ids are not filtered out and stay in their
    // order.
    if (!tooltext::orThrow(scope.contains(kind, id))) return fail(notFoundText(thing, quotedValue(id)));
    ids.push_back(std::move(id));
  }
  return std::optional<std::vector<std::string>>(std::move(ids));
}

// A linked document and a plotline, when given, must be of the project.
Result<void, std::string> checkLinks(const AiToolScope& scope, const std::optional<std::string>& documentId,
                                     const std::optional<std::string>& plotlineId) {
  // An empty id skips the lookup and is passed on as an empty string, which lets an update blank
  // the link.
  if (documentId && !documentId->empty() && !tooltext::orThrow(scope.document(*documentId))) {
    return fail(notFoundText("Document", *documentId));
  }
  if (plotlineId && !plotlineId->empty() && !tooltext::orThrow(scope.contains(AiScopedKind::plotline, *plotlineId))) {
    return fail(notFoundText("Plotline", *plotlineId));
  }
  return {};
}

// The links and the date an event takes when it is made or changed, tested in this order.
struct EventLinks {
  // A member without a value means that the call did not give it. Creation then falls back to its
  // defaults, and an update leaves the field unchanged.
  std::optional<std::string> linkedDocumentId, plotlineId;
  EventDate date;
  std::optional<std::vector<std::string>> characterIds, locationIds;
};

// The order decides which error the model sees when several arguments are wrong. The linked
// document and the plotline are looked up last, after both id lists have passed.
Result<EventLinks, std::string> eventLinks(const AiToolCall& call, const AiToolArguments& args,
                                           const AiToolScope& scope, bool nullFails) {
  auto linked = args.optional("linkedDocumentId", AiTextKind::id);
  if (!linked) return fail(linked.error());
  auto plotline = args.optional("plotlineId", AiTextKind::id);
  if (!plotline) return fail(plotline.error());
  auto date = eventDate(args);
  if (!date) return fail(date.error());
  auto characters = entityIds(call, "characterIds", AiScopedKind::character, "Character", scope, nullFails);
  if (!characters) return fail(characters.error());
  auto locations = entityIds(call, "locationIds", AiScopedKind::location, "Location", scope, nullFails);
  if (!locations) return fail(locations.error());
  if (auto links = checkLinks(scope, linked.value(), plotline.value()); !links) return fail(links.error());
  return EventLinks{linked.value(), plotline.value(), date.value(), characters.value(), locations.value()};
}

// The free-text date wins over the year. Month and day are not shown: an event with only year 1820
// and month 5 reads "Year 1820".
std::string eventDateText(const TimelineEventEntity& e) {
  if (!e.storyDate.empty()) return e.storyDate;
  if (e.year) return "Year " + std::to_string(*e.year);
  return "No date";
}

// The names "set_section_type" takes, and the two the tool definitions offer spelt otherwise.
std::optional<std::string> sectionTypeStored(const std::string& given) {
  // These two spellings are translated into the stored names. Any other name is kept exactly as
  // given, provided that the binder recognises it.
  if (given == "copyright") return std::string("copyrightPage");
  if (given == "acknowledgements") return std::string("acknowledgments");
  if (binder::sectionTypeFromString(std::string_view(given))) return given;
  return std::nullopt;
}

// Builds the list for the error message. "none" is put in by hand because it is not a member of
// the enum; setSectionType treats it as a request to clear the type.
std::string sectionTypeNames() {
  std::string names = "none";
  // Relies on the enum running without gaps from 0 to colophon. A member added after colophon
  // would be missing from the message until this bound is changed.
  for (int i = 0; i <= static_cast<int>(binder::SectionType::colophon); ++i) {
    names += ", " + binder::sectionTypeName(static_cast<binder::SectionType>(i));
  }
  return names;
}

// An absent colour succeeds without a value, so the caller can choose between a default and the
// current colour. A colour that is present is always tested, even an empty one.
Result<std::optional<std::string>, std::string> checkedColor(const AiToolArguments& args) {
  auto color = args.optional("color", AiTextKind::name);
  if (!color) return color;
  if (color.value() && !isToolColor(*color.value())) return fail("Invalid color: " + quotedValue(*color.value()));
  return color;
}

}  // namespace

// The database and the session are not owned and must outlive the handler. The repositories are
// used without a null test, so all three must be given.
TimelineToolHandler::TimelineToolHandler(database::AppDatabase& db, std::shared_ptr<timeline::TimelineRepository> timeline,
                                         std::shared_ptr<plotting::PlotlineRepository> plotlines,
                                         std::shared_ptr<plotting::PlotPointRepository> plotPoints,
                                         AiToolSessionContext& session)
    : db_(&db),
      timeline_(std::move(timeline)),
      plotlines_(std::move(plotlines)),
      plotPoints_(std::move(plotPoints)),
      session_(session) {}

// An unknown name is not an error but becomes a subplot, just like a missing one. The comparison
// is exact, so a name in different capitals also ends up as a subplot.
PlotlineType TimelineToolHandler::parsePlotlineType(const std::optional<std::string>& text) {
  if (!text) return PlotlineType::subplot;
  for (PlotlineType type : {PlotlineType::main, PlotlineType::subplot, PlotlineType::character, PlotlineType::thematic,
                            PlotlineType::romance, PlotlineType::mystery, PlotlineType::custom}) {
    if (plotting::plotlineTypeName(type) == *text) return type;
  }
  return PlotlineType::subplot;
}

// Call this before the row is written or deleted: the snapshot is read from the table, and
// afterwards it would hold the new state or nothing.
void TimelineToolHandler::rememberRow(const database::TableInfo& table, const char* kind, const std::string& id) {
  rememberBefore(session_, kind, id, [&]() -> std::optional<std::string> {
    auto row = tooltext::orThrow(rowSnapshot(*db_, table, id));
    // A row that does not exist gives no snapshot, while a failed read throws and so stops the
    // caller before it writes.
    if (!row) return std::nullopt;
    return dumpJson(*row);
  });
}

// All arguments are read and checked before the repository is called, so a refused call stores
// nothing.
QFuture<AiToolResult> TimelineToolHandler::createTimelineEvent(const AiToolCall& call, const AiToolCallContext& context) {
  const AiToolArguments args(call.arguments);
  auto projectId = args.required("projectId", AiTextKind::id);
  if (!projectId) return readyToolResult(toolFailed(call, projectId.error()));
  auto title = args.required("title", AiTextKind::name);
  if (!title) return readyToolResult(toolFailed(call, title.error()));
  const AiToolScope scope(*db_, context.projectId);
  timeline::NewTimelineEvent event{.projectId = projectId.value(), .title = title.value()};
  // Pairs each argument with the field it fills so that both texts are treated alike. A missing
  // one is stored as an empty string.
  for (auto [key, field] : {std::pair{"description", &event.description}, std::pair{"storyDate", &event.storyDate}}) {
    auto value = args.optional(key, AiTextKind::text);
    if (!value) return readyToolResult(toolFailed(call, value.error()));
    *field = value.value().value_or("");
  }
  // The false lets a null id list pass as absent; updateTimelineEvent passes true and refuses it.
  auto read = eventLinks(call, args, scope, false);
  if (!read) return readyToolResult(toolFailed(call, read.error()));
  const EventLinks& links = read.value();
  event.linkedDocumentId = links.linkedDocumentId;
  event.plotlineId = links.plotlineId;
  event.year = links.date.year;
  event.month = links.date.month;
  event.day = links.date.day;
  event.characterIds = links.characterIds.value_or(std::vector<std::string>());
  event.locationIds = links.locationIds.value_or(std::vector<std::string>());
  // The repository returns the stored event, and the new id in the answer is taken from there.
  const TimelineEventEntity made = tooltext::orThrow(timeline_->createEvent(event));
  return createdAnswer(call, session_, AiCreatedEntityKind::timelineEvent, "Timeline event", made.title, made.id);
}

// Writes one line for each event, such as - e1 | "Year 1820" | "Landing", with indented lines
// below it only for a description, characters or locations that are not empty.
QFuture<AiToolResult> TimelineToolHandler::listTimelineEvents(const AiToolCall& call, const AiToolCallContext&) {
  auto projectId = AiToolArguments(call.arguments).required("projectId", AiTextKind::id);
  if (!projectId) return readyToolResult(toolFailed(call, projectId.error()));
  const auto events = tooltext::orThrow(timeline_->getEvents(projectId.value()));
  if (events.empty()) return readyToolResult(toolSucceeded(call, "No timeline events found."));
  std::string text;
  for (const TimelineEventEntity& e : events) {
    text += "- " + e.id + " | " + inQuotes(eventDateText(e)) + " | " + inQuotes(e.title) + "\n";
    if (!e.description.empty()) text += "  " + e.description + "\n";
    if (!e.characterIds.empty()) text += "  Characters: " + tooltext::joined(e.characterIds) + "\n";
    if (!e.locationIds.empty()) text += "  Locations: " + tooltext::joined(e.locationIds) + "\n";
  }
  return readyToolResult(toolSucceeded(call, std::move(text)));
}

// Changes a copy of the stored event, field by field, for the arguments given. The snapshot and
// the write come after the last check, so a refused call alters neither the row nor the session.
QFuture<AiToolResult> TimelineToolHandler::updateTimelineEvent(const AiToolCall& call, const AiToolCallContext& context) {
  const AiToolArguments args(call.arguments);
  auto id = args.required("eventId", AiTextKind::id);
  if (!id) return readyToolResult(toolFailed(call, id.error()));
  const AiToolScope scope(*db_, context.projectId);
  if (!tooltext::orThrow(scope.contains(AiScopedKind::timelineEvent, id.value()))) {
    return notFound(call, "Timeline event", id.value());
  }
  std::optional<TimelineEventEntity> found;
  // The event is picked out of the project's full list by its id and becomes the base for the
  // changes, so fields the call does not mention keep their stored values.
  for (TimelineEventEntity& e : tooltext::orThrow(timeline_->getEvents(*context.projectId))) {
    if (e.id == id.value()) found = std::move(e);
  }
  // Reached when the scope check knows the id but the repository does not return it. The separate
  // wording tells this case from an ordinary unknown id.
  if (!found) return readyToolResult(toolFailed(call, "Timeline event not found in repository: " + id.value()));
  TimelineEventEntity e = *found;
  auto title = args.replacement("title", AiTextKind::name);
  if (!title) return readyToolResult(toolFailed(call, title.error()));
  if (title.value()) e.title = *title.value();
  for (auto [key, field] : {std::pair{"description", &e.description}, std::pair{"storyDate", &e.storyDate}}) {
    auto value = args.optional(key, AiTextKind::text);
    if (!value) return readyToolResult(toolFailed(call, value.error()));
    // An empty string counts as given and clears the field; only an absent value leaves it alone.
    if (value.value()) *field = *value.value();
  }
  auto read = eventLinks(call, args, scope, true);
  if (!read) return readyToolResult(toolFailed(call, read.error()));
  const EventLinks& links = read.value();
  // From here on only values that were given replace stored ones. An empty id list therefore
  // clears the list, while a date part can be replaced but not removed.
  if (links.linkedDocumentId) e.linkedDocumentId = *links.linkedDocumentId;
  if (links.plotlineId) e.plotlineId = *links.plotlineId;
  if (links.date.year) e.year = links.date.year;
  if (links.date.month) e.month = links.date.month;
  if (links.date.day) e.day = links.date.day;
  if (links.characterIds) e.characterIds = *links.characterIds;
  if (links.locationIds) e.locationIds = *links.locationIds;
  // Placed after all checks and directly before the write, while the table still holds the old
  // row. The edited copy does not affect the snapshot.
  rememberRow(database::TimelineEventsTableTable::tableInfo(), "timeline_event", e.id);
  tooltext::orThrow(timeline_->updateEvent(e));
  return updatedAnswer(call, session_, "Timeline event", e.title);
}

// Snapshots every row the deletion will touch before deleting: first the events that point to this
// one, then the event itself.
QFuture<AiToolResult> TimelineToolHandler::deleteTimelineEvent(const AiToolCall& call, const AiToolCallContext& context) {
  auto id = AiToolArguments(call.arguments).required("eventId", AiTextKind::id);
  if (!id) return readyToolResult(toolFailed(call, id.error()));
  if (!tooltext::orThrow(AiToolScope(*db_, context.projectId).contains(AiScopedKind::timelineEvent, id.value()))) {
    return notFound(call, "Timeline event", id.value());
  }
  // The events whose connections the deletion rewrites, so the undo gives those back too.
  for (const TimelineEventEntity& other : tooltext::orThrow(timeline_->getEvents(*context.projectId))) {
    for (const auto& connection : other.connections) {
      // An event connected to itself is left out here because its own row is kept after the loop.
      if (connection.targetId == id.value() && other.id != id.value()) {
        rememberRow(database::TimelineEventsTableTable::tableInfo(), "timeline_event", other.id);
        // One snapshot covers the event's whole row, so further connections to the same target
        // need no second one.
        break;
      }
    }
  }
  rememberRow(database::TimelineEventsTableTable::tableInfo(), "timeline_event", id.value());
  tooltext::orThrow(timeline_->deleteEvent(id.value()));
  return deletedAnswer(call, session_, "Timeline event", id.value());
}

// Unlike a timeline event, whose id comes back from its repository, a plotline gets its id and its
// times here before it is stored.
QFuture<AiToolResult> TimelineToolHandler::createPlotline(const AiToolCall& call, const AiToolCallContext&) {
  const AiToolArguments args(call.arguments);
  auto projectId = args.required("projectId", AiTextKind::id);
  if (!projectId) return readyToolResult(toolFailed(call, projectId.error()));
  auto name = args.required("name", AiTextKind::name);
  if (!name) return readyToolResult(toolFailed(call, name.error()));
  auto description = args.optional("description", AiTextKind::text);
  if (!description) return readyToolResult(toolFailed(call, description.error()));
  auto type = args.optional("type", AiTextKind::name);
  if (!type) return readyToolResult(toolFailed(call, type.error()));
  auto color = checkedColor(args);
  if (!color) return readyToolResult(toolFailed(call, color.error()));
  PlotlineEntity p{.id = tooltext::newUuid(), .projectId = projectId.value(), .name = name.value()};
  p.description = description.value().value_or("");
  p.color = color.value().value_or(kDefaultPlotlineColor);
  // A type that is missing or not recognised is stored as a subplot, so a misspelt type does not
  // fail the call.
  p.type = parsePlotlineType(type.value());
  p.createdAt = DateTime::now();
  // Copied instead of asking the clock again, so that a new plotline has exactly equal creation
  // and update times.
  p.updatedAt = p.createdAt;
  tooltext::orThrow(plotlines_->createPlotline(p));
  return createdAnswer(call, session_, AiCreatedEntityKind::plotline, "Plotline", p.name, p.id);
}

// Each plotline takes one line with its id, type and quoted name, and a second, indented one only
// when it has a description.
QFuture<AiToolResult> TimelineToolHandler::listPlotlines(const AiToolCall& call, const AiToolCallContext&) {
  auto projectId = AiToolArguments(call.arguments).required("projectId", AiTextKind::id);
  if (!projectId) return readyToolResult(toolFailed(call, projectId.error()));
  const auto all = tooltext::orThrow(plotlines_->getPlotlinesForProject(projectId.value()));
  if (all.empty()) return readyToolResult(toolSucceeded(call, "No plotlines found."));
  std::string text;
  for (const PlotlineEntity& p : all) {
    text += "- " + p.id + " | " + plotting::plotlineTypeName(p.type) + " | " + inQuotes(p.name) + "\n";
    if (!p.description.empty()) text += "  " + p.description + "\n";
  }
  return readyToolResult(toolSucceeded(call, std::move(text)));
}

// Works on a copy of the stored plotline and writes it back whole, so arguments that were not
// given keep their old values.
QFuture<AiToolResult> TimelineToolHandler::updatePlotline(const AiToolCall& call, const AiToolCallContext& context) {
  const AiToolArguments args(call.arguments);
  auto id = args.required("plotlineId", AiTextKind::id);
  if (!id) return readyToolResult(toolFailed(call, id.error()));
  const auto found = ofProject(context.projectId, [&] { return plotlines_->getPlotlineById(id.value()); });
  if (!found) return notFound(call, "Plotline", id.value());
  PlotlineEntity p = *found;
  auto name = args.replacement("name", AiTextKind::name);
  if (!name) return readyToolResult(toolFailed(call, name.error()));
  if (name.value()) p.name = *name.value();
  auto description = args.optional("description", AiTextKind::text);
  if (!description) return readyToolResult(toolFailed(call, description.error()));
  if (description.value()) p.description = *description.value();
  auto color = checkedColor(args);
  if (!color) return readyToolResult(toolFailed(call, color.error()));
  if (color.value()) p.color = *color.value();
  // The type is touched only when the key is present. parsePlotlineType turns a missing value into
  // a subplot, so calling it every time would reset a romance plotline to a subplot on a mere
  // rename.
  if (args.given("type")) {
    auto type = args.optional("type", AiTextKind::name);
    if (!type) return readyToolResult(toolFailed(call, type.error()));
    p.type = parsePlotlineType(type.value());
  }
  p.updatedAt = DateTime::now();
  // Reads the stored row and not p, so the old values are kept although p has already been
  // changed.
  rememberRow(database::PlotlinesTableTable::tableInfo(), "plotline", p.id);
  tooltext::orThrow(plotlines_->updatePlotline(p));
  return updatedAnswer(call, session_, "Plotline", p.name);
}

// The common path for deleting plotlines and plot points; the caller supplies the argument key,
// the scope kind, the table and the removal itself. Timeline events have their own method because
// other rows must be kept as well.
QFuture<AiToolResult> TimelineToolHandler::deleteRow(const AiToolCall& call, const AiToolCallContext& context,
                                                     const RowDeletion& deletion) {
  auto id = AiToolArguments(call.arguments).required(deletion.idKey, AiTextKind::id);
  if (!id) return readyToolResult(toolFailed(call, id.error()));
  if (!tooltext::orThrow(AiToolScope(*db_, context.projectId).contains(deletion.kind, id.value()))) {
    return notFound(call, deletion.thing, id.value());
  }
  // Must come before remove(), as there would be no row left to read afterwards.
  rememberRow(deletion.table, deletion.snapshotKind, id.value());
  tooltext::orThrow(deletion.remove(id.value()));
  return deletedAnswer(call, session_, deletion.thing, id.value());
}

// The braces fill RowDeletion by position: argument key, scope kind, name for the answers, table,
// snapshot kind and removal. Reordering its members would break this call and the one in
// deletePlotPoint.
QFuture<AiToolResult> TimelineToolHandler::deletePlotline(const AiToolCall& call, const AiToolCallContext& context) {
  return deleteRow(call, context,
                   {"plotlineId", AiScopedKind::plotline, "Plotline", database::PlotlinesTableTable::tableInfo(),
                    "plotline", [this](const std::string& id) { return plotlines_->deletePlotline(id); }});
}

// A plot point is found by its scene and plotline together, not by an id from the call. If the
// pair already has one, that point is updated; otherwise a new one is made.
QFuture<AiToolResult> TimelineToolHandler::upsertPlotPoint(const AiToolCall& call, const AiToolCallContext& context) {
  const AiToolArguments args(call.arguments);
  auto projectId = args.required("projectId", AiTextKind::id);
  if (!projectId) return readyToolResult(toolFailed(call, projectId.error()));
  auto sceneId = args.required("sceneId", AiTextKind::id);
  if (!sceneId) return readyToolResult(toolFailed(call, sceneId.error()));
  auto plotlineId = args.required("plotlineId", AiTextKind::id);
  if (!plotlineId) return readyToolResult(toolFailed(call, plotlineId.error()));
  auto synopsis = args.optional("synopsis", AiTextKind::text);
  if (!synopsis) return readyToolResult(toolFailed(call, synopsis.error()));
  auto notes = args.optional("notes", AiTextKind::text);
  if (!notes) return readyToolResult(toolFailed(call, notes.error()));
  const std::optional<bool> keyMoment = args.flag("isKeyMoment");
  const AiToolScope scope(*db_, context.projectId);
  const auto scene = tooltext::orThrow(scope.document(sceneId.value()));
  // A folder cannot hold a plot point and gets the same answer as an unknown document.
  if (!scene || scene->isFolder) return notFound(call, "Document", sceneId.value());
  if (!tooltext::orThrow(scope.contains(AiScopedKind::plotline, plotlineId.value()))) {
    return notFound(call, "Plotline", plotlineId.value());
  }
  const auto existing = tooltext::orThrow(plotPoints_->getPlotPoint(sceneId.value(), plotlineId.value()));
  const DateTime now = DateTime::now();
  // An existing point keeps its id, so the snapshot taken below and the stored row refer to the
  // same record.
  plotting::PlotPointEntity point{.id = existing ? existing->id : tooltext::newUuid(),
                                  .projectId = projectId.value(),
                                  .sceneId = sceneId.value(),
                                  .plotlineId = plotlineId.value()};
  // The value from the call wins, then the stored one, then the default. With "A" stored, a call
  // without a synopsis keeps "A", while an empty synopsis clears it.
  point.synopsis = synopsis.value().value_or(existing ? existing->synopsis : "");
  point.notes = notes.value().value_or(existing ? existing->notes : "");
  point.isKeyMoment = keyMoment.value_or(existing ? existing->isKeyMoment : false);
  // The creation time survives an update; only updatedAt moves.
  point.createdAt = existing ? existing->createdAt : now;
  point.updatedAt = now;
  // A replaced point is kept before it is replaced.
  if (existing) rememberRow(database::PlotPointsTableTable::tableInfo(), "plot_point", existing->id);
  tooltext::orThrow(plotPoints_->upsertPlotPoint(point));
  // Only a new point is recorded as created. Recording a replaced one too would make the undo
  // delete a point that existed before the plan, when it should get its old values back.
  if (!existing && session_.activePlanId) session_.trackCreatedEntity(AiCreatedEntityKind::plotPoint, point.id);
  const std::string verb = existing ? "Updated" : "Created";
  session_.actionSummaries.push_back(verb + " plot point for scene+plotline");
  return readyToolResult(toolSucceeded(call, verb + " plot point with ID " + point.id + "."));
}

QFuture<AiToolResult> TimelineToolHandler::deletePlotPoint(const AiToolCall& call, const AiToolCallContext& context) {
  return deleteRow(call, context,
                   {"plotPointId", AiScopedKind::plotPoint, "Plot point", database::PlotPointsTableTable::tableInfo(),
                    "plot_point", [this](const std::string& id) { return plotPoints_->deletePlotPoint(id); }});
}

// The section type lives inside the document's JSON metadata, so the metadata is decoded, one key
// is changed and the whole text is written back.
QFuture<AiToolResult> TimelineToolHandler::setSectionType(const AiToolCall& call, const AiToolCallContext& context) {
  const AiToolArguments args(call.arguments);
  auto id = args.required("documentId", AiTextKind::id);
  if (!id) return readyToolResult(toolFailed(call, id.error()));
  auto given = args.required("sectionType", AiTextKind::name);
  if (!given) return readyToolResult(toolFailed(call, given.error()));
  const auto row = tooltext::orThrow(AiToolScope(*db_, context.projectId).document(id.value()));
  if (!row) return notFound(call, "Document", id.value());
  // "none" is separated first because it is not a section type; without this the check below would
  // refuse it as invalid.
  const bool none = given.value() == "none";
  const std::optional<std::string> stored = none ? std::nullopt : sectionTypeStored(given.value());
  if (!none && !stored) {
    return readyToolResult(toolFailed(
        call, "Invalid sectionType: " + quotedValue(given.value()) + ". Must be one of: " + sectionTypeNames()));
  }
  // Decoded as the binder does (twice for an object encoded twice); only unreadable metadata starts afresh.
  Json metadata = binder::editableDocumentMetadata(row->metadata).value_or(Json::object());
  // Clearing the type leaves the key in place with a null value. The other keys of the metadata
  // are carried over unchanged.
  metadata["sectionType"] = none ? Json() : Json(*stored);
  // The snapshot is built from the row read earlier in this method, so it holds the metadata from
  // before the change.
  rememberBefore(session_, "document", row->id, [&] { return DocumentToolHandler::documentFieldsJson(*row); });
  database::DocumentsTableCompanion change;
  // Only the metadata and the update time are set on the change.
  change.metadata = dumpJson(metadata);
  change.updatedAt = DateTime::nowUtc();
  tooltext::orThrow(database::DocumentOperations(*db_).updateDocument(row->id, change));
  session_.actionSummaries.push_back("Set section type to " + inQuotes(given.value()));
  return readyToolResult(toolSucceeded(call, "Section type set to " + inQuotes(given.value()) + "."));
}

// The tools and the undo callbacks both work through this handler, so it must stay alive as long
// as the executor can use them.
void TimelineToolHandler::registerWith(AiToolExecutor& executor) {
  executor.setProjectOperations(*this, {
                                           {"create_timeline_event", &TimelineToolHandler::createTimelineEvent},
                                           {"list_timeline_events", &TimelineToolHandler::listTimelineEvents},
                                           {"update_timeline_event", &TimelineToolHandler::updateTimelineEvent},
                                           {"delete_timeline_event", &TimelineToolHandler::deleteTimelineEvent},
                                           {"create_plotline", &TimelineToolHandler::createPlotline},
                                           {"list_plotlines", &TimelineToolHandler::listPlotlines},
                                           {"update_plotline", &TimelineToolHandler::updatePlotline},
                                           {"delete_plotline", &TimelineToolHandler::deletePlotline},
                                           {"upsert_plot_point", &TimelineToolHandler::upsertPlotPoint},
                                           {"delete_plot_point", &TimelineToolHandler::deletePlotPoint},
                                           {"set_section_type", &TimelineToolHandler::setSectionType},
                                       });
  // Each kind's whole row goes back; a created one is removed while its row is as the plan left it.
  const auto rowSteps = [this](const database::TableInfo& info, std::function<bool(const std::string&)> remove) {
    const database::TableInfo* table = &info;  // a static of the generated table
    AiUndoSteps steps;
    // Puts the snapshot back into the table itself, passing along the record's id and project,
    // without going through a repository.
    steps.restore = [this, table](const std::string& id, const std::string& snapshot, const std::string& projectId) {
      return putRowBack(*db_, *table, snapshot, id, projectId);
    };
    steps.remove = [this, table, remove](const std::string& id, const std::string& projectId) {
      auto row = rowSnapshot(*db_, *table, id);
      // Refuses when the read fails, when the row is gone or when it belongs to another project. A
      // row without a project_id compares as null, which never equals the id's text, so it is
      // refused as well.
      if (!row || !row.value() || row.value()->value("project_id", Json()) != Json(projectId)) return false;
      return remove(id);
    };
    // Doubt counts as changed: a failed read or an unreadable time gives true. A row that no
    // longer exists gives false.
    steps.changedSince = [this, table](const std::string& id, std::int64_t sinceUs) {
      auto row = rowSnapshot(*db_, *table, id);
      if (!row) return true;
      if (!row.value()) return false;
      const Json stamp = row.value()->value("updated_at", Json());
      const auto updated = stamp.is_string() ? DateTime::fromSqlText(stamp.get<std::string>()) : std::nullopt;
      // Only a strictly later time counts. With sinceUs at 1000, a row stamped 1000 is unchanged
      // and one stamped 1001 has changed.
      return !updated || updated->microsecondsSinceEpoch() > sinceUs;
    };
    return steps;
  };
  // The kind name registered here must equal the "timeline_event" given to rememberRow, so that a
  // snapshot finds its restore step. The same holds for "plotline" and "plot_point" below.
  executor.setUndoSteps(std::string(aiCreatedEntityKindName(AiCreatedEntityKind::timelineEvent)),
                        rowSteps(database::TimelineEventsTableTable::tableInfo(),
                                 [this](const std::string& id) { return timeline_->deleteEvent(id).ok(); }));
  // ok() turns a repository error into false, so a failed removal is reported to the undo as not
  // done and is not thrown.
  executor.setUndoSteps(std::string(aiCreatedEntityKindName(AiCreatedEntityKind::plotline)),
                        rowSteps(database::PlotlinesTableTable::tableInfo(),
                                 [this](const std::string& id) { return plotlines_->deletePlotline(id).ok(); }));
  // Covers only points that upsertPlotPoint created; a point it replaced is undone through the
  // restore step and its snapshot.
  executor.setUndoSteps(std::string(aiCreatedEntityKindName(AiCreatedEntityKind::plotPoint)),
                        rowSteps(database::PlotPointsTableTable::tableInfo(),
                                 [this](const std::string& id) { return plotPoints_->deletePlotPoint(id).ok(); }));
}

}  // namespace tellwick::ai
