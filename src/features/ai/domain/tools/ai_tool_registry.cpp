/*
 * Loads the assistant's tool catalogue from a Qt resource, checks it and answers the registry's
 * questions from it. The first call of aiToolCatalogue runs loadCatalogue, which passes the
 * resource text to parseAiToolCatalogue, and that checks each entry with toolFromJson. The outcome
 * is kept for the life of the process, so allTools and riskForTool see the same list. One bad
 * entry rejects the whole catalogue. formatBinderContext stands apart and works only on its
 * argument.
 */
#include "features/ai/domain/tools/ai_tool_registry.h"

#include <QFile>
#include <QtGlobal>

#include <set>

#include "features/ai/domain/models/ai_text_cut.h"
#include "features/ai/domain/models/enum_names.h"
#include "platform/log/debug_log.h"

// Outside any namespace, as the resource system's initialiser requires.
static void tellwickInitAiToolResources() { Q_INIT_RESOURCE(ai_tools); }

namespace tellwick::ai {

namespace {


Result<AiToolDefinition, std::string> toolFromJson(const Json& entry, std::size_t position) {
  // Positions count from 0 but the message counts from 1, so the first entry is "tool 1". Once the
  // name is known, errors use it instead.
  const std::string where = "tool " + std::to_string(position + 1);
  if (!entry.is_object()) return fail(where + " is not an object");
  const Json* name = jsonFind(entry, "name");
  const Json* description = jsonFind(entry, "description");
  const Json* parameters = jsonFind(entry, "parameters");
  const Json* risk = jsonFind(entry, "risk");
  if (!name || !name->is_string() || name->get_ref<const std::string&>().empty()) return fail(where + " has no name");
  const std::string& toolName = name->get_ref<const std::string&>();
  if (!description || !description->is_string()) return fail(toolName + " has no description");
  if (!risk || !risk->is_string()) return fail(toolName + " has no risk");
  const auto level = aiToolRiskFromName(risk->get_ref<const std::string&>());
  if (!level) return fail(toolName + " has an unknown risk");
  if (!parameters || !parameters->is_object()) return fail(toolName + " has no parameters");
  const Json* properties = jsonFind(*parameters, "properties");
  const Json* required = jsonFind(*parameters, "required");
  if (!properties || !properties->is_object()) return fail(toolName + " has no \"properties\"");
  if (!required || !required->is_array()) return fail(toolName + " has no \"required\" list");
  // Each required argument must also be a key of "properties"; otherwise the model would be asked
  // for something the schema never describes.
  for (const Json& argument : *required) {
    if (!argument.is_string() || !properties->contains(argument.get_ref<const std::string&>())) {
      return fail(toolName + " requires an argument it does not declare");
    }
  }
  return AiToolDefinition{toolName, description->get<std::string>(), *parameters, *level};
}

std::vector<AiToolDefinition> loadCatalogue() {
  // This must run before the file is opened: a resource linked in from a static library may
  // otherwise not be registered, and the open would fail.
  tellwickInitAiToolResources();
  QFile resource(QStringLiteral(":/ai/ai_tools.json"));
  if (!resource.open(QIODevice::ReadOnly)) {
    // The assert stops a debug build only. A release build goes on to log the problem and run with
    // no tools.
    Q_ASSERT_X(false, "aiToolCatalogue", "the tool catalogue resource is missing");
    logDebug(QStringLiteral("The assistant's tool catalogue is missing"));
    return {};
  }
  const QByteArray text = resource.readAll();
  // The view points into `text`, which therefore has to outlive the parse.
  auto parsed = parseAiToolCatalogue(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
  if (!parsed) {
    Q_ASSERT_X(false, "aiToolCatalogue", parsed.error().c_str());
    logDebug(QStringLiteral("The assistant's tool catalogue is broken: ") + QString::fromStdString(parsed.error()));
    return {};
  }
  return std::move(parsed).value();
}

}  // namespace

Result<std::vector<AiToolDefinition>, std::string> parseAiToolCatalogue(std::string_view text) {
  auto parsed = parseJson(text);
  if (!parsed) return fail("the catalogue is not JSON: " + parsed.error().message.toStdString());
  const Json& list = parsed.value();
  if (!list.is_array()) return fail(std::string("the catalogue is not a list"));
  // Adding or removing a tool in the resource means changing kAiToolCount as well, or the whole
  // catalogue is refused.
  if (list.size() != kAiToolCount) {
    return fail("the catalogue holds " + std::to_string(list.size()) + " tools, not " + std::to_string(kAiToolCount));
  }
  std::vector<AiToolDefinition> tools;
  std::set<std::string> names;
  for (std::size_t i = 0; i < list.size(); ++i) {
    auto tool = toolFromJson(list[i], i);
    if (!tool) return fail(tool.error());
    // insert reports false in `second` when the name is already in the set, so a duplicate is
    // caught before it joins the list.
    if (!names.insert(tool.value().name).second) return fail(tool.value().name + " is listed twice");
    tools.push_back(std::move(tool).value());
  }
  return tools;
}

const std::vector<AiToolDefinition>& aiToolCatalogue() {
  // Initialised once, even if several threads arrive together. A failed load is kept as an empty
  // list and not tried again.
  static const std::vector<AiToolDefinition> catalogue = loadCatalogue();
  return catalogue;
}

std::vector<AiToolDefinition> AiToolRegistry::allTools() const { return aiToolCatalogue(); }

AiToolRisk AiToolRegistry::riskForTool(std::string_view name) const {
  for (const AiToolDefinition& tool : aiToolCatalogue()) {
    if (tool.name == name) return tool.risk;
  }
  return AiToolRisk::safe;
}

std::string AiToolRegistry::formatBinderContext(const std::vector<AiBinderDocument>& documents) {
  std::string text;
  std::size_t length = 0;  // of `text`, in UTF-16 units
  for (std::size_t i = 0; i < documents.size(); ++i) {
    const AiBinderDocument& document = documents[i];
    std::string line = "- " + document.id + " | " + document.type + " | \"" + document.title + "\"\n";
    const std::size_t lineLength = utf16Length(line);
    // A line that fills the budget exactly still fits. The first one that does not ends the list,
    // even if a later one is shorter, and the closing line comes on top of the budget.
    if (length + lineLength > kBinderContextBudget) {
      // The count includes the document that did not fit: with 10 documents and a stop at i = 7,
      // it says 3 more.
      return text + "... and " + std::to_string(documents.size() - i) + " more documents\n";
    }
    text += line;
    length += lineLength;
  }
  return text;
}

}  // namespace tellwick::ai
