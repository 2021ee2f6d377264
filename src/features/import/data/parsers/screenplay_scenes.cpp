#include "features/import/data/parsers/screenplay_scenes.h"

#include <algorithm>

#include "features/import/data/parsers/import_text.h"
#include "platform/json/json.h"

namespace tellwick::importing {

namespace {

using exporting::ExportBlock;
using exporting::ExportBlockType;
using exporting::InlineSpan;

bool givesNoNode(ExportBlockType type) {
  return type == ExportBlockType::blankLine || type == ExportBlockType::dualDialogueStart ||
         type == ExportBlockType::dualDialogueEnd;
}

Json nodeOf(const ExportBlock& block) {
  Json node = Json::object();
  node["type"] = "paragraph";
  Json metadata = Json::object();
  metadata["exportBlockType"] = exporting::exportBlockTypeName(block.type).toStdString();
  if (block.characterName) metadata["characterName"] = importJsonString(*block.characterName);
  node["metadata"] = std::move(metadata);
  if (block.spans.empty()) {
    node["text"] = importJsonString(block.text);
    return node;
  }
  Json spans = Json::array();
  for (const InlineSpan& span : block.spans) {
    Json one = Json::object();
    one["start"] = span.start;
    one["end"] = span.end - 1;  // the last character it covers
    one["attribution"] = Json{{"type", exporting::inlineStyleName(span.style).toStdString()}};
    spans.push_back(std::move(one));
  }
  Json text = Json::object();
  text["text"] = importJsonString(block.text);
  text["spans"] = std::move(spans);
  node["text"] = std::move(text);
  return node;
}

int sceneWordCount(const std::vector<ExportBlock>& blocks) {
  QString joined;
  bool first = true;
  for (const ExportBlock& block : blocks) {
    if (block.type == ExportBlockType::blankLine || block.type == ExportBlockType::pageBreak) continue;
    if (!first) joined += QLatin1Char('\n');
    joined += block.text;
    first = false;
  }
  return importWordCount(joined);
}

std::optional<QString> metadataText(const Json& metadata, const char* key) {
  const auto it = metadata.find(key);
  if (it == metadata.end() || !it->is_string()) return std::nullopt;
  return toQString(it->get_ref<const std::string&>());
}

}  // namespace

QString noSceneHeadingsWarning() {
  return QStringLiteral("No scene headings detected \u2014 entire file imported as one scene.");
}

QString screenplaySceneJson(const std::vector<ExportBlock>& blocks) {
  Json nodes = Json::array();
  for (const ExportBlock& block : blocks) {
    if (!givesNoNode(block.type)) nodes.push_back(nodeOf(block));
  }
  Json document = Json::object();
  document["version"] = 1;
  document["nodes"] = std::move(nodes);
  return dumpJsonString(document);
}

std::vector<DetectedChapter> screenplayScenes(const std::vector<ExportBlock>& blocks, const SceneCutOptions& options) {
  std::vector<DetectedChapter> chapters;
  QString pendingTitle;
  std::vector<ExportBlock> group;
  const auto close = [&] {
    if (pendingTitle.isEmpty() && group.empty()) return;
    DetectedChapter chapter;
    const int n = static_cast<int>(chapters.size());
    chapter.id = options.idPrefix + QString::number(n);
    chapter.title = pendingTitle.isEmpty() ? QStringLiteral("Scene %1").arg(n + 1) : pendingTitle;
    chapter.content = screenplaySceneJson(group);
    chapter.type = DetectedChapterType::scene;
    chapter.wordCount = sceneWordCount(group);
    chapters.push_back(std::move(chapter));
  };
  for (const ExportBlock& block : blocks) {
    if (block.type == ExportBlockType::titlePage) continue;
    if (block.type == ExportBlockType::blankLine && group.empty()) continue;
    if (block.type != ExportBlockType::sceneHeading) {
      group.push_back(block);
      continue;
    }
    close();
    pendingTitle = block.text;
    if (options.sceneNumberInTitle) {
      if (const auto number = metadataText(block.metadata, "sceneNumber"); number && !number->isEmpty()) {
        pendingTitle = *number + QStringLiteral(". ") + pendingTitle;
      }
    }
    group.clear();
  }
  close();
  return chapters;
}

ImportMetadata screenplayTitlePage(const std::vector<ExportBlock>& blocks) {
  ImportMetadata metadata;
  const auto page = std::find_if(blocks.begin(), blocks.end(),
                                 [](const ExportBlock& b) { return b.type == ExportBlockType::titlePage; });
  if (page == blocks.end()) return metadata;
  metadata.title = metadataText(page->metadata, "title");
  metadata.author = metadataText(page->metadata, "author");
  return metadata;
}

bool hasSceneHeading(const std::vector<ExportBlock>& blocks) {
  return std::any_of(blocks.begin(), blocks.end(),
                     [](const ExportBlock& b) { return b.type == ExportBlockType::sceneHeading; });
}

DetectedChapter wholeScriptScene(const QString& id, const QString& fileName, QString content) {
  DetectedChapter whole;
  whole.id = id;
  whole.title = titleFromFileName(fileName);
  whole.wordCount = importWordCount(content);
  whole.content = std::move(content);
  whole.type = DetectedChapterType::scene;
  return whole;
}

}  // namespace tellwick::importing
