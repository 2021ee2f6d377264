/*
 * Estimates how a manuscript would fall into pages on a chosen device, using line counts in place
 * of real layout. elements() flattens the settings and the ordered documents into a list of typed
 * text pieces, with extractPlainText and simNodeText turning stored JSON into text. paginate()
 * then gives each piece a cost in lines and packs the pieces into pages. ExportPreviewState keeps
 * the resulting pages with the current page index and rebuilds them when the device changes.
 */
#include "features/export/domain/usecases/preview/page_simulator.h"

#include <algorithm>
#include <cmath>

#include "features/documents/domain/manuscript_order.h"
#include "features/export/domain/usecases/compile/compile_run.h"
#include "platform/json/json.h"

namespace tellwick::exporting {

namespace {

// A non-object node, an absent key and a value that is not a string all read as empty, so callers
// need only one test for blank.
QString simText(const Json& node, const char* key) {
  if (!node.is_object()) return {};
  auto it = node.find(key);
  if (it == node.end() || !it->is_string()) return {};
  return QString::fromStdString(it->get<std::string>());
}

const Json& simFields(const Json& node) {
  // Static, because the function returns a reference that must outlive the call.
  static const Json kEmpty = Json::object();
  auto it = node.find("fields");
  return it != node.end() && it->is_object() ? *it : kEmpty;
}

// Skipping blanks avoids stray separators: dialogue without a speaker comes out as the dialogue
// alone, with no leading colon.
QString simJoinPresent(const QStringList& parts, const QString& separator) {
  QStringList present;
  for (const QString& p : parts) {
    if (!p.isEmpty()) present << p;
  }
  return present.join(separator);
}

QString simJsonValueText(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  return QString::fromStdString(dumpJson(value));
}

QString simNodeText(const Json& node) {
  const QString type = simText(node, "type");
  if (type == QLatin1String("quarto_fenced_div")) return simText(node, "innerContent").trimmed();
  // A block named "Goblin" with the field AC set to "15" becomes "Goblin, AC: 15".
  if (type == QLatin1String("stat_block")) {
    QStringList parts;
    if (const QString name = simText(node, "name"); !name.isEmpty()) parts << name;
    for (const auto& [key, value] : simFields(node).items()) {
      parts << QString::fromStdString(key) + QStringLiteral(": ") + simJsonValueText(value);
    }
    return parts.join(QStringLiteral(", "));
  }
  if (type == QLatin1String("npc_dialogue")) {
    return simJoinPresent({simText(node, "npcName"), simText(node, "dialogueText")}, QStringLiteral(": "));
  }
  if (type == QLatin1String("room_entry")) {
    return simJoinPresent({simText(node, "roomName"), simText(node, "readAloud"), simText(node, "description")},
                          QStringLiteral(" \u2014 "));
  }
  if (type == QLatin1String("dm_note")) return simText(node, "noteText");
  if (type == QLatin1String("random_table")) {
    QString title = simText(node, "title");
    if (title.isEmpty()) title = QStringLiteral("Random Table");
    auto rows = node.find("rows");
    // Missing or malformed rows count as 0, so a table still yields a line such as "Random Table
    // (0 entries)".
    const std::size_t count = rows != node.end() && rows->is_array() ? rows->size() : 0;
    return title + QStringLiteral(" (") + QString::number(count) + QStringLiteral(" entries)");
  }
  if (type == QLatin1String("item") || type == QLatin1String("quest")) {
    const Json& f = simFields(node);
    return simJoinPresent({simText(f, "name"), simText(f, "description")}, QStringLiteral(": "));
  }
  if (type == QLatin1String("ability")) {
    const Json& f = simFields(node);
    return simJoinPresent({simText(f, "name"), simText(f, "effect")}, QStringLiteral(": "));
  }
  if (type == QLatin1String("recipe") || type == QLatin1String("affiliation")) return simText(simFields(node), "name");
  // Types not handled above keep their words one level down, as a "text" object with its own
  // "text" string. A node without that gives an empty string, which extractPlainText drops.
  auto text = node.find("text");
  if (text != node.end() && text->is_object()) return simText(*text, "text");
  return {};
}

// floor(value) within [lo, hi]; a value that is not a number takes `lo`.
int simBounded(double value, int lo, int hi) {
  const double v = std::floor(value);
  // NaN has to be caught first: it fails every comparison, so clamp would pass it through to the
  // int conversion.
  if (std::isnan(v)) return lo;
  // Clamping while still a double keeps the conversion in range, even for the infinity that a zero
  // font size produces.
  return int(std::clamp(v, double(lo), double(hi)));
}

}  // namespace

const DevicePresetInfo& devicePresetInfo(DevicePreset device) {
  // Indexed by the enum's value, so the rows must stay in the order of DevicePreset. Sizes are
  // width then height in points, 72 to the inch: 6×9 gives 432 by 648.
  static const DevicePresetInfo kInfo[] = {{QStringLiteral("Kindle"), 504, 720},
                                           {QStringLiteral("Paperback (6\u00d79)"), 432, 648},
                                           {QStringLiteral("Letter (8.5\u00d711)"), 612, 792},
                                           {QStringLiteral("A4"), 595, 842}};
  return kInfo[static_cast<int>(device)];
}

const std::vector<DevicePreset>& allDevicePresets() {
  static const std::vector<DevicePreset> kAll{DevicePreset::kindle, DevicePreset::paperback, DevicePreset::letter,
                                              DevicePreset::a4};
  return kAll;
}

PageSimulator::PageSimulator(CompileSettings settings, DevicePreset device,
                             std::vector<binder::DocumentEntity> documents)
    : settings_(std::move(settings)), device_(device), documents_(std::move(documents)) {}

// Content that is not a JSON object is returned unchanged as plain text, as is an object whose
// "nodes" is not an array. An object without "nodes" counts as an empty document.
QString PageSimulator::extractPlainText(const std::string& content) {
  if (content.empty()) return {};
  const QString asText = QString::fromStdString(content);
  auto decoded = parseJson(std::string_view(content));
  if (!decoded || !decoded->is_object()) return asText;
  auto nodes = decoded->find("nodes");
  if (nodes == decoded->end()) return {};
  if (!nodes->is_array()) return asText;
  QStringList texts;
  for (const Json& node : *nodes) {
    if (!node.is_object()) continue;
    if (const QString t = simNodeText(node); !t.isEmpty()) texts << t;
  }
  return texts.join(QLatin1Char('\n'));
}

// On Letter with 72-point top and bottom margins, 12-point type and a line height of 1.5, 648 / 18
// gives 36 lines.
int PageSimulator::linesPerPage() const {
  const DevicePresetInfo& d = devicePresetInfo(device_);
  const double usable = d.height - settings_.margins.top - settings_.margins.bottom;
  return simBounded(usable / (settings_.fontSize * settings_.lineHeight), 10, 80);
}

// Takes the average character as half the font size wide: 468 usable points at 12-point type give
// 78 characters.
int PageSimulator::charactersPerLine() const {
  const DevicePresetInfo& d = devicePresetInfo(device_);
  const double usable = d.width - settings_.margins.left - settings_.margins.right;
  return simBounded(usable / (0.5 * settings_.fontSize), 20, 120);
}

std::vector<SimulatedElement> PageSimulator::elements() const {
  using T = SimulatedElementType;
  // The export run's order: the binder tree with front and back matter; no folders here.
  std::vector<binder::DocumentEntity> included;
  for (binder::DocumentEntity& d : orderIncludedDocuments(
           documents_, settings_.includedDocumentIds, [](const auto& items) { return canonicalCompileOrder(items); },
           settings_.format)) {
    // A title-page document feeds the title page, as in the compile.
    if (!d.isFolder && !isTitlePageDocument(d)) included.push_back(std::move(d));
  }
  std::vector<SimulatedElement> out;
  if (settings_.includeTitlePage) {
    out.push_back({settings_.customTitle.value_or(QStringLiteral("Untitled")), T::title});
    if (settings_.authorName && !settings_.authorName->isEmpty()) {
      out.push_back({QStringLiteral("by ") + *settings_.authorName, T::body});
    }
  }
  // Only a format that writes a contents page shows one.
  if (compileTypography(settings_, false).tableOfContents) {
    out.push_back({QStringLiteral("Table of Contents"), T::chapterHeading});
    for (const auto& d : included) out.push_back({QString::fromStdString(d.title), T::tocEntry});
  }
  for (std::size_t i = 0; i < included.size(); ++i) {
    out.push_back({QString::fromStdString(included[i].title), T::chapterHeading});
    // Each line that is not blank becomes its own body element, so empty lines take no room on the
    // simulated page.
    for (const QString& line : extractPlainText(included[i].content).split(QLatin1Char('\n'))) {
      const QString trimmed = line.trimmed();
      if (!trimmed.isEmpty()) out.push_back({trimmed, T::body});
    }
    // Breaks go between documents only, hence none after the last.
    if (settings_.sceneBreaks && i + 1 < included.size()) out.push_back({settings_.sceneBreakMarker, T::sceneBreak});
  }
  return out;
}

std::vector<SimulatedPage> PageSimulator::paginate() const {
  using T = SimulatedElementType;
  const int capacity = linesPerPage();
  const int perLine = charactersPerLine();
  std::vector<SimulatedPage> pages;
  SimulatedPage current;
  int used = 0;
  // Closing an empty page does nothing, so callers may call this freely without creating blank
  // pages. It also resets the line count, which must always match the elements in current.
  auto finish = [&] {
    if (current.elements.empty()) return;
    current.pageNumber = int(pages.size()) + 1;
    pages.push_back(std::move(current));
    current = SimulatedPage{};
    used = 0;
  };
  for (SimulatedElement& e : elements()) {
    // The title sits alone: whatever came before is closed first, then its own page at once.
    if (e.type == T::title) {
      finish();
      current.elements.push_back(std::move(e));
      finish();
      continue;
    }
    int cost = 1;
    switch (e.type) {
      case T::chapterHeading: cost = 3; break;
      case T::sceneBreak: cost = 2; break;
      case T::tocEntry: cost = 1; break;
      default:
        // 200 characters at 78 per line cost 3 lines. An element is never split across pages, so
        // its cost is capped at one full page.
        cost = std::clamp(int(std::ceil(double(e.text.size()) / perLine)), 1, capacity);
        break;
    }
    if (e.type == T::chapterHeading && settings_.chapterPageBreaks) finish();
    // With 35 of 36 lines used, a heading costing 3 starts a new page.
    if (!current.elements.empty() && used + cost > capacity) finish();
    current.elements.push_back(std::move(e));
    used += cost;
  }
  finish();
  // There is always at least one page, even with nothing to show. ExportPreviewState depends on
  // this, since its index limits are computed from size - 1.
  if (pages.empty()) pages.push_back(SimulatedPage{});
  return pages;
}

ExportPreviewState::ExportPreviewState(CompileSettings settings, std::vector<binder::DocumentEntity> documents)
    : settings_(std::move(settings)), documents_(std::move(documents)) {
  paginate();
}

void ExportPreviewState::paginate() {
  pages_ = PageSimulator(settings_, device_, documents_).paginate();
  // A rebuild can yield fewer pages, so an index past the end moves back to the last page.
  if (currentPage_ >= int(pages_.size())) currentPage_ = int(pages_.size()) - 1;
}

void ExportPreviewState::selectDevice(DevicePreset device) {
  // The device must be set before paginate(), which reads it. The index returns to the start
  // because page numbers do not carry over between page sizes.
  device_ = device;
  currentPage_ = 0;
  paginate();
}

void ExportPreviewState::setCurrentPage(int index) {
  // Out-of-range requests land on the nearest end. The constructor has already paginated, so the
  // upper bound is never below 0.
  currentPage_ = std::clamp(index, 0, int(pages_.size()) - 1);
}

}  // namespace tellwick::exporting
