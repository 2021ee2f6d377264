#include "features/import/data/parsers/fountain_parser.h"

#include <algorithm>
#include <array>
#include <utility>

#include "features/import/data/parsers/fountain_patterns.h"
#include "features/import/data/parsers/import_text.h"
#include "features/import/data/parsers/screenplay_scenes.h"
#include "platform/json/json.h"
#include "platform/text/ecma_text.h"

namespace tellwick::importing {

namespace {

using exporting::ExportBlock;
using exporting::ExportBlockType;
using exporting::InlineSpan;
using exporting::InlineStyle;
using exporting::serializer::jsTrim;
using exporting::serializer::jsTrimEnd;

ExportBlock marker(ExportBlockType type) { return ExportBlock(type, QString()); }

// The ASCII letters are there and none is lower-case.
bool lettersAllCapitals(QStringView s) {
  bool anyLetter = false;
  for (const QChar c : s) {
    const char16_t u = c.unicode();
    if (u >= 'a' && u <= 'z') return false;
    if (u >= 'A' && u <= 'Z') anyLetter = true;
  }
  return anyLetter;
}

bool previousAllows(const std::vector<ExportBlock>& blocks) {
  if (blocks.empty()) return true;
  const ExportBlockType last = blocks.back().type;
  return last == ExportBlockType::blankLine || last == ExportBlockType::titlePage ||
         last == ExportBlockType::pageBreak;
}

ExportBlock textBlock(ExportBlockType type, const QString& source, std::optional<QString> characterName = {}) {
  FountainParser::Emphasis emphasis = FountainParser::parseInlineFormatting(source);
  return ExportBlock(type, std::move(emphasis.text), Json::object(), std::move(characterName),
                     std::move(emphasis.spans));
}

// The title page's lines from the first one; returns the index of the first
// body line. A title page without an empty line takes every line.
std::size_t readTitlePage(const QStringList& lines, std::vector<ExportBlock>& blocks) {
  if (lines.isEmpty() || !fountain_patterns::titleKeyColon(lines.front()) ||
      FountainParser::isTransitionLine(jsTrim(lines.front()))) {
    return 0;
  }
  Json metadata = Json::object();
  std::size_t i = 0;
  const auto n = static_cast<std::size_t>(lines.size());
  for (; i < n; ++i) {
    const QString& line = lines[static_cast<qsizetype>(i)];
    if (jsTrim(line).isEmpty()) {
      ++i;
      break;
    }
    if (auto entry = fountain_patterns::titleEntry(line)) {
      metadata[importJsonString(entry->key.toLower())] = importJsonString(entry->value);
    }
  }
  const auto title = metadata.find("title");
  QString text = title == metadata.end() ? QString() : toQString(title->get_ref<const std::string&>());
  blocks.emplace_back(ExportBlockType::titlePage, std::move(text), std::move(metadata));
  return i;
}

// The cue's blocks, then its dialogue up to the next empty line (which is
// left for the classifier). Returns the index of the first line not read.
std::size_t readCue(QString name, const QStringList& lines, std::size_t next, std::vector<ExportBlock>& blocks) {
  const bool dual = name.endsWith(QLatin1Char('^'));
  if (dual) {
    name = jsTrim(name.chopped(1));
    blocks.push_back(marker(ExportBlockType::dualDialogueStart));
  }
  blocks.emplace_back(ExportBlockType::characterName, name);
  const auto n = static_cast<std::size_t>(lines.size());
  for (; next < n; ++next) {
    const QString t = jsTrim(lines[static_cast<qsizetype>(next)]);
    if (t.isEmpty()) {
      if (dual) blocks.push_back(marker(ExportBlockType::dualDialogueEnd));
      break;
    }
    if (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')'))) {
      blocks.emplace_back(ExportBlockType::parenthetical, t, Json::object(), name);
    } else {
      blocks.push_back(textBlock(ExportBlockType::dialogue, t, name));
    }
  }
  return next;
}

// The units a pass removes: sorted, disjoint [start, end) ranges with the
// count removed before each, so R(x) (the removed units before x) is one
// binary search and a line with many marked runs stays linear.
class RemovedRanges {
 public:
  void add(int start, int end) {
    before_.push_back(before_.empty() ? 0 : before_.back() + (ends_.back() - starts_.back()));
    starts_.push_back(start);
    ends_.push_back(end);
  }
  int before(int x) const {
    const auto k = std::lower_bound(starts_.begin(), starts_.end(), x) - starts_.begin();
    if (k == 0) return 0;
    const auto i = static_cast<std::size_t>(k - 1);
    return before_[i] + std::min(ends_[i], x) - starts_[i];
  }

 private:
  std::vector<int> starts_, ends_, before_;
};

}  // namespace

bool FountainParser::isSceneHeadingLine(const QString& trimmed) {
  // Upper-casing can only lengthen a text, so 16 units cover the longest prefix.
  const QString upper = trimmed.left(16).toUpper();
  static const std::array<QLatin1String, 6> prefixes = {QLatin1String("INT."), QLatin1String("INT "),
                                                       QLatin1String("EXT."), QLatin1String("EXT "),
                                                       QLatin1String("INT/EXT."), QLatin1String("I/E.")};
  return std::any_of(prefixes.begin(), prefixes.end(), [&](QLatin1String p) { return upper.startsWith(p); });
}

bool FountainParser::isTransitionLine(const QString& trimmed) {
  if (trimmed.isEmpty() || !lettersAllCapitals(trimmed)) return false;
  if (trimmed.endsWith(QLatin1String("TO:"))) return true;
  static const std::array<QLatin1String, 6> prefixes = {QLatin1String("CUT TO"),    QLatin1String("FADE "),
                                                       QLatin1String("DISSOLVE "), QLatin1String("SMASH CUT"),
                                                       QLatin1String("WIPE "),     QLatin1String("IRIS ")};
  return std::any_of(prefixes.begin(), prefixes.end(), [&](QLatin1String p) { return trimmed.startsWith(p); });
}

bool FountainParser::isCharacterLine(const QString& trimmed) {
  if (trimmed.isEmpty()) return false;
  QString name = trimmed;
  if (name.endsWith(QLatin1Char('^'))) name = jsTrim(name.chopped(1));
  name = jsTrim(fountain_patterns::withoutParenthesisedGroups(name));
  if (name.isEmpty() || name.size() > 50 || !lettersAllCapitals(name)) return false;
  return !isTransitionLine(trimmed) && !isSceneHeadingLine(trimmed);
}

FountainParser::Emphasis FountainParser::parseInlineFormatting(const QString& source) {
  static const std::array<std::pair<QStringView, InlineStyle>, 4> markers = {{{u"***", InlineStyle::bold},
                                                                             {u"**", InlineStyle::bold},
                                                                             {u"*", InlineStyle::italic},
                                                                             {u"_", InlineStyle::underline}}};
  Emphasis out{source, {}};
  for (const auto& [mark, style] : markers) {
    const auto runs = fountain_patterns::delimitedRuns(out.text, mark, mark, 1);
    if (runs.empty()) continue;
    const int width = static_cast<int>(mark.size());
    RemovedRanges removed;
    QString stripped;
    stripped.reserve(out.text.size());
    int from = 0;
    for (const exporting::PatternMatch& run : runs) {
      const int end = run.start + run.length;
      removed.add(run.start, run.start + width);
      removed.add(end - width, end);
      stripped += QStringView(out.text).mid(from, run.start - from);
      stripped += QStringView(out.text).mid(run.start + width, run.length - 2 * width);
      from = end;
    }
    stripped += QStringView(out.text).mid(from);
    // Earlier spans follow their characters; a marker inside one shortens it.
    for (InlineSpan& span : out.spans) {
      span.start -= removed.before(span.start);
      span.end -= removed.before(span.end);
    }
    for (std::size_t k = 0; k < runs.size(); ++k) {
      const int start = runs[k].start - static_cast<int>(2 * k + 1) * width + width;
      out.spans.emplace_back(start, start + runs[k].length - 2 * width, style);
    }
    out.text = std::move(stripped);
  }
  std::erase_if(out.spans, [](const InlineSpan& s) { return s.end <= s.start; });
  return out;
}

std::vector<ExportBlock> FountainParser::parseToBlocks(const QString& text) {
  std::vector<ExportBlock> blocks;
  if (jsTrim(text).isEmpty()) return blocks;
  QString normalized = text;
  normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  const QStringList lines = normalized.split(QLatin1Char('\n'));
  const auto n = static_cast<std::size_t>(lines.size());

  std::size_t i = readTitlePage(lines, blocks);
  while (i < n) {
    const QString& line = lines[static_cast<qsizetype>(i)];
    const QString t = jsTrim(line);
    const bool allows = previousAllows(blocks);
    ++i;
    if (t == QLatin1String("===")) {
      blocks.push_back(marker(ExportBlockType::pageBreak));
    } else if (t.isEmpty()) {
      blocks.push_back(marker(ExportBlockType::blankLine));
    } else if (t.startsWith(QLatin1String("[[")) && t.endsWith(QLatin1String("]]"))) {
      blocks.emplace_back(ExportBlockType::note, jsTrim(t.mid(2, t.size() - 4)));
    } else if (t.startsWith(QLatin1Char('>')) && t.endsWith(QLatin1Char('<'))) {
      blocks.emplace_back(ExportBlockType::centered, jsTrim(t.mid(1, t.size() - 2)));
    } else if (t.startsWith(QLatin1Char('~'))) {
      blocks.emplace_back(ExportBlockType::lyric, jsTrim(t.mid(1)));
    } else if (t.startsWith(QLatin1Char('.')) && !t.startsWith(QLatin1String("..")) && t.size() >= 2) {
      blocks.emplace_back(ExportBlockType::sceneHeading, jsTrim(t.mid(1)));
    } else if (t.startsWith(QLatin1Char('!'))) {
      blocks.push_back(textBlock(ExportBlockType::action, t.mid(1)));
    } else if (allows && isSceneHeadingLine(t)) {
      blocks.emplace_back(ExportBlockType::sceneHeading, t);
    } else if (t.startsWith(QLatin1Char('>'))) {
      blocks.emplace_back(ExportBlockType::transition, jsTrim(t.mid(1)));
    } else if (allows && isTransitionLine(t)) {
      blocks.emplace_back(ExportBlockType::transition, t);
    } else if (t.startsWith(QLatin1Char('@'))) {
      i = readCue(jsTrim(t.mid(1)), lines, i, blocks);
    } else if (allows && isCharacterLine(t)) {
      i = readCue(t, lines, i, blocks);
    } else {
      blocks.push_back(textBlock(ExportBlockType::action, jsTrimEnd(line)));
    }
  }
  return blocks;
}

ImportPreview FountainParser::parse(const QByteArray& bytes, const QString& fileName) const {
  return parseString(decodeImportText(bytes), fileName);
}

ImportPreview FountainParser::parseString(const QString& text, const QString& fileName) const {
  ImportPreview preview;
  preview.format = ImportFormat::fountain;
  preview.fileName = fileName;
  const std::vector<ExportBlock> blocks = parseToBlocks(text);
  preview.metadata = screenplayTitlePage(blocks);
  if (hasSceneHeading(blocks)) {
    preview.chapters = screenplayScenes(blocks, {QStringLiteral("fountain_"), false});
    return preview;
  }
  preview.warnings.push_back({ImportWarningLevel::info, noSceneHeadingsWarning()});
  // The source itself, title page and markup included.
  preview.chapters.push_back(wholeScriptScene(QStringLiteral("fountain_0"), fileName, jsTrim(text)));
  return preview;
}

}  // namespace tellwick::importing
