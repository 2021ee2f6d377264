/*
 * Answers four project questions for the model: a text search, a project summary, the goal list
 * and a word count. Each tool checks its arguments first and answers a bad one with a failed
 * result, while a missing repository or a database error is thrown instead. Search and the project
 * summary finish later, in continuations bound to context_; the goal list and word count are ready
 * on return. The free functions above the class format the text and, for search, keep it within
 * the result bound.
 */
#include "features/ai/data/services/tool_handlers/search_tool_handler.h"

#include <cstdio>
#include <stdexcept>

#include "core/database/app_database.h"
#include "core/database/operations/project_operations.h"
#include "features/ai/data/services/ai_tool_executor.h"
#include "features/ai/data/services/tool_handlers/ai_tool_arguments.h"
#include "features/ai/data/services/tool_handlers/ai_tool_results.h"
#include "features/ai/data/services/tool_handlers/project_rows.h"
#include "features/find_replace/domain/repositories/document_search_repository.h"
#include "features/goals/data/repositories/goal_repository.h"
#include "platform/sql/database.h"
#include "platform/state/continue_in.h"

namespace tellwick::ai {

namespace {

// An untitled goal takes the name of its type followed by " goal". A title that is present but
// empty is still used as it is.
std::string goalTitle(const goals::GoalEntity& goal) {
  return goal.title ? *goal.title : std::string(goals::goalTypeName(goal.type)) + " goal";
}

// Gives one decimal and no percent sign, which listGoals adds. 250 of 1000 words gives "25.0" and
// 1500 of 1000 gives "150.0", since nothing caps the value.
std::string percentText(const goals::GoalEntity& goal) {
  // Keeps a zero or negative target out of the division below.
  if (goal.targetWords < 1) return "0.0";
  char text[64];
  std::snprintf(text, sizeof text, "%.1f",
                static_cast<double>(goal.currentWords) / static_cast<double>(goal.targetWords) * 100.0);
  return text;
}

// The table name is joined into the SQL because a placeholder can bind only a value. It must
// therefore stay a constant in the code, while the project id is bound.
std::int64_t countOf(database::AppDatabase& db, const char* table, const std::string& projectId) {
  // Table names are our own constants.
  auto row = db.connection().selectOne(std::string("SELECT COUNT(*) AS n FROM ") + table + " WHERE project_id = ?",
                                       {projectId});
  // A failed query throws, so that an error is not reported to the model as a count of 0.
  if (!row) throwDatabaseError(database::DatabaseError(row.error()));
  return row.value() ? (*row.value())["n"].asInt() : 0;
}

// The search's answer within the result bound: lines of whole documents
// while they fit, then the tail, whose count covers every match of the
// documents taken (as the model is told).
std::string searchText(const std::string& query, const find_replace::LimitedSearchResults& found) {
  if (found.results.empty()) return "No matches found for " + inQuotes(query) + ".";
  // The document count comes from the search itself, not from the headings written here, so it can
  // be larger than the number of documents shown.
  const auto totalLine = [&found](std::size_t matches) {
    return QStringLiteral("\nTotal: %1 matches across %2 documents.").arg(matches).arg(found.documentsWithMatches);
  };
  // This sum serves only to size the tail. The count finally printed cannot exceed it, so it
  // cannot have more digits than were reserved.
  std::size_t total = 0;
  for (const auto& document : found.results) total += document.results.size();
  // Room for the lines: the bound less the longest tail (its count is at most every match found).
  const QString longestTail = QString::fromLatin1(kToolResultTruncation) + QLatin1Char('\n') +
                              QString::fromUtf8(kSearchTruncation) + QLatin1Char('\n') + totalLine(total);
  // Both sizes are in UTF-16 units, as QString counts them. Both truncation notes are reserved
  // even though often neither is written.
  const qsizetype room = static_cast<qsizetype>(kToolResultLimit) - longestTail.size();
  QString text;
  bool cut = false;
  // The two flags are independent: cut means that the room ran out, limited that enough matches
  // were taken. Both can be set, and then both notes appear.
  bool limited = false;
  std::size_t count = 0;
  // After the first line that does not fit, every later one is dropped too, even a short one, so
  // the text never has a gap in the middle. The 1 is for the newline: with room for 1000 and 990
  // written, a line of 9 fits and a line of 10 does not.
  const auto add = [&text, &cut, room](const QString& line) {
    if (cut) return;
    if (text.size() + line.size() + 1 > room) {
      cut = true;
      return;
    }
    text += line;
    text += QLatin1Char('\n');
  };
  for (const auto& document : found.results) {
    // The heading takes its title from the first match, so a document without matches has to be
    // passed over before front() is called.
    if (document.results.empty()) continue;
    add(QStringLiteral("## \"%1\" (%2)")
            .arg(document.results.front().documentTitle(), QString::fromStdString(document.documentId)));
    for (const find_replace::SearchResult& match : document.results) {
      // A regular expression can match an empty string, which would leave only four asterisks; the
      // placeholder shows that something matched.
      const QString matched = match.matchedText();
      add(QStringLiteral("  - ...") + match.contextBefore() + QStringLiteral("**") +
          (matched.isEmpty() ? QStringLiteral("(match)") : matched) + QStringLiteral("**") + match.contextAfter() +
          QStringLiteral("..."));
      // Counted even when add() dropped the line, so the total covers the documents taken and not
      // just the lines written.
      ++count;
    }
    // Tested only after a whole document, and exactly 100 is not over the limit. Documents with 60
    // and 40 matches let the loop go on; a third with 5 brings the count to 105 and ends it.
    if (count > kSearchMatchLimit) {
      limited = true;
      break;
    }
  }
  if (cut) text += QString::fromLatin1(kToolResultTruncation) + QLatin1Char('\n');
  if (limited) text += QString::fromUtf8(kSearchTruncation) + QLatin1Char('\n');
  text += totalLine(count);
  return text.toStdString();
}

}  // namespace

// The database is held as a plain pointer and must outlive the handler. A null search or goal
// repository is accepted here and is reported only when a tool needs it.
SearchToolHandler::SearchToolHandler(database::AppDatabase& db,
                                     std::shared_ptr<find_replace::DocumentSearchRepository> search,
                                     std::shared_ptr<goals::GoalRepository> goals)
    : db_(&db), search_(std::move(search)), goals_(std::move(goals)), context_(std::make_unique<QObject>()) {}

SearchToolHandler::~SearchToolHandler() = default;

// The handler cannot be copied, so the executor works with this very object, which must live as
// long as its tools can be called.
void SearchToolHandler::registerWith(AiToolExecutor& executor) {
  const auto tool = [this, &executor](const char* name, auto operation) {
    executor.setProjectTool(name, *this, operation);
  };
  tool("search_project", &SearchToolHandler::searchProject);
  tool("get_project_info", &SearchToolHandler::getProjectInfo);
  tool("list_goals", &SearchToolHandler::listGoals);
  tool("get_project_word_count", &SearchToolHandler::getProjectWordCount);
}

QFuture<AiToolResult> SearchToolHandler::searchProject(const AiToolCall& call, const AiToolCallContext&) {
  const AiToolArguments args(call.arguments);
  auto projectId = args.required("projectId", AiTextKind::id);
  if (!projectId) return readyToolResult(toolFailed(call, projectId.error()));
  auto query = args.required("query", AiTextKind::query);
  if (!query) return readyToolResult(toolFailed(call, query.error()));
  find_replace::SearchOptions options;
  options.caseSensitive = args.flag("caseSensitive").value_or(false);
  options.wholeWord = args.flag("wholeWord").value_or(false);
  options.useRegex = args.flag("useRegex").value_or(false);
  // Tested after the arguments, so a bad argument still gets its own answer when there is no
  // search repository.
  if (!search_) throw std::runtime_error("no project search");
  // Only the documents the answer can show are matched in full; the rest are counted.
  auto running =
      search_->searchProjectUpTo(projectId.value(), QString::fromStdString(query.value()), options, static_cast<std::size_t>(kSearchMatchLimit));
  using Found = Result<find_replace::LimitedSearchResults, find_replace::DocumentSearchError>;
  // The call and the query are captured by value because the continuation can run after this
  // method has returned and its parameters are gone.
  return continueIn(context_.get(), std::move(running), [call, query = query.value()](QFuture<Found> finished) {
    finished.waitForFinished();  // rethrows a failure
    // A cancelled future can finish without a result, and taking one from it would be invalid.
    if (finished.resultCount() == 0) throw std::runtime_error("the search was cut short");
    // Moved out: one document can bring tens of thousands of matches.
    const Found found = finished.takeResult();
    if (!found) throw std::runtime_error(found.error().message);
    return toolSucceeded(call, searchText(query, found.value()));
  });
}

// Works in two stages: the rows are read and split into folders and documents, then the words are
// estimated and the text is built. The second stage is itself a future, so unwrap() flattens the
// nested pair into the one result returned.
QFuture<AiToolResult> SearchToolHandler::getProjectInfo(const AiToolCall& call, const AiToolCallContext&) {
  auto projectId = AiToolArguments(call.arguments).required("projectId", AiTextKind::id);
  if (!projectId) return readyToolResult(toolFailed(call, projectId.error()));
  QObject* context = context_.get();
  QFuture<sql::Rows> read = readProjectRowsInSlices(*db_, projectId.value(), "is_folder, content", context);
  return continueIn(context, std::move(read), [this, call, context, id = projectId.value()](QFuture<sql::Rows> finished) {
    sql::Rows rows = takeRows(finished);
    auto folders = std::make_shared<int>(0);
    sql::Rows contents;
    for (sql::Row& row : rows) {
      if (row["is_folder"].asInt() != 0) {
        ++*folders;
      } else {
        contents.push_back(std::move(row));
      }
    }
    // Taken before the next statement moves the rows away, after which their number could no
    // longer be relied on.
    const int documents = static_cast<int>(contents.size());
    return continueIn(context, estimateWords(std::move(contents)),
                      [this, call, id, folders, documents](QFuture<int> counted) {
                        // The partial counts are added in 64 bits, so their sum can go past the
                        // range of the int each one has.
                        std::int64_t words = 0;
                        for (int n : counted.results()) words += n;
                        // A failed lookup throws, but a project that is simply not there yields
                        // "Unknown" and "unknown" and the summary goes on.
                        auto project = database::ProjectOperations(*db_).getProjectById(id);
                        if (!project) throwDatabaseError(project.error());
                        std::string text = "# " + (project.value() ? project.value()->title : std::string("Unknown")) + "\n";
                        text += "**Type:** " + (project.value() ? project.value()->projectType : std::string("unknown")) + "\n";
                        text += "**Total word count:** " + std::to_string(words) + "\n";
                        text += "**Documents:** " + std::to_string(documents) + " (+ " + std::to_string(*folders) +
                                " folders)\n";
                        text += "**Characters:** " + std::to_string(countOf(*db_, "characters", id)) + "\n";
                        text += "**Locations:** " + std::to_string(countOf(*db_, "locations", id)) + "\n";
                        // A missing goal store discards the whole answer, including the counts
                        // already made, rather than returning a summary without goals.
                        if (!goals_) throw std::runtime_error("no goal store");
                        auto active = goals_->getActiveGoals(id);
                        if (!active) throwDatabaseError(active.error());
                        if (!active.value().empty()) {
                          text += "\n## Active Goals\n";
                          for (const goals::GoalEntity& goal : active.value()) {
                            text += "- " + goalTitle(goal) + ": " + std::to_string(goal.currentWords) + "/" +
                                    std::to_string(goal.targetWords) + " words\n";
                          }
                        }
                        return toolSucceeded(call, std::move(text));
                      });
  }).unwrap();
}

// Lists goals of whatever status the repository returns, unlike getProjectInfo, which asks for the
// active ones.
QFuture<AiToolResult> SearchToolHandler::listGoals(const AiToolCall& call, const AiToolCallContext&) {
  auto projectId = AiToolArguments(call.arguments).required("projectId", AiTextKind::id);
  if (!projectId) return readyToolResult(toolFailed(call, projectId.error()));
  if (!goals_) throw std::runtime_error("no goal store");
  auto goals = goals_->getGoals(projectId.value());
  if (!goals) throwDatabaseError(goals.error());
  if (goals.value().empty()) return readyToolResult(toolSucceeded(call, "No goals found for this project."));
  std::string text;
  for (const goals::GoalEntity& goal : goals.value()) {
    text += "- " + goal.id + " | " + std::string(goals::goalStatusName(goal.status)) + " | " + inQuotes(goalTitle(goal)) +
            " | " + std::to_string(goal.currentWords) + "/" + std::to_string(goal.targetWords) + " words (" +
            percentText(goal) + "%)\n";
    if (goal.endDate) {
      // The deadline is converted to local time before the time part is cut off, so the day shown
      // is the local one. "2030-03-01T00:00:00" becomes "2030-03-01"; a text without a 'T' would
      // be kept whole.
      const std::string iso = goal.endDate->toLocal().toIso8601();
      text += "  Deadline: " + iso.substr(0, iso.find('T')) + "\n";
    }
  }
  return readyToolResult(toolSucceeded(call, std::move(text)));
}

// This total is read from the goal repository, whereas getProjectInfo estimates from the
// documents' content, so the two figures can differ.
QFuture<AiToolResult> SearchToolHandler::getProjectWordCount(const AiToolCall& call, const AiToolCallContext&) {
  auto projectId = AiToolArguments(call.arguments).required("projectId", AiTextKind::id);
  if (!projectId) return readyToolResult(toolFailed(call, projectId.error()));
  if (!goals_) throw std::runtime_error("no goal store");
  auto words = goals_->getProjectWordCount(projectId.value());
  if (!words) throwDatabaseError(words.error());
  return readyToolResult(toolSucceeded(call, "Total project word count: " + std::to_string(words.value())));
}

}  // namespace tellwick::ai
