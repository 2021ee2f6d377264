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
  auto it = blocks.rbegin();
  while (it != blocks.rend() && it->type == ExportBlockType::inlineNote) ++it;
  if (it == blocks.rend()) return true;
  const ExportBlockType last = it->type;
  return last == ExportBlockType::blankLine || last == ExportBlockType::titlePage ||
         last == ExportBlockType::pageBreak;
}

ExportBlock textBlock(ExportBlockType type, const QString& source, std::optional<QString> characterName = {}) {
  FountainParser::Emphasis emphasis = FountainParser::parseInlineFormatting(source);
  return ExportBlock(type, std::move(emphasis.text), Json::object(), std::move(characterName),
                     std::move(emphasis.spans));
}

// The title page's lines from the first one; returns the index of the first
// body line. A title page without an empty line takes every line. A key's
// value goes on over the indented lines below it (or starts there when the
// key's own line holds none), joined with line breaks.
std::size_t readTitlePage(const QStringList& lines, std::vector<ExportBlock>& blocks) {
  if (lines.isEmpty() || !fountain_patterns::titleKeyColon(lines.front()) ||
      FountainParser::isTransitionLine(jsTrim(lines.front()))) {
    return 0;
  }
  std::vector<std::pair<QString, QString>> entries;
  // A flush line without a key continues the value above it, until one reads
  // as a scene heading: from there the page has swallowed the script.
  bool swallowed = false;
  std::size_t i = 0;
  const auto n = static_cast<std::size_t>(lines.size());
  for (; i < n; ++i) {
    const QString& line = lines[static_cast<qsizetype>(i)];
    const QString trimmed = jsTrim(line);
    if (trimmed.isEmpty()) {
      ++i;
      break;
    }
    const bool indented = line.startsWith(QLatin1Char(' ')) || line.startsWith(QLatin1Char('\t'));
    if (!indented) {
      if (auto entry = fountain_patterns::titleEntry(line)) {
        entries.emplace_back(entry->key, jsTrim(entry->value));
        continue;
      }
      swallowed = swallowed || FountainParser::isSceneHeadingLine(trimmed);
      if (swallowed) continue;
    }
    // A line under a key (indented, or written flush by another writer)
    // goes on its value.
    if (entries.empty()) continue;
    QString& value = entries.back().second;
    if (!value.isEmpty()) value += QLatin1Char('\n');
    value += trimmed;
  }
  // Emphasis marks ("_**BRICK & STEEL**_") style a value; the title page
  // keeps its words.
  for (auto& entry : entries) {
    QStringList lines = entry.second.split(QLatin1Char('\n'));
    for (QString& l : lines) l = FountainParser::parseInlineFormatting(l).text;
    entry.second = lines.join(QLatin1Char('\n'));
  }
  Json metadata = Json::object();
  Json list = Json::array();
  for (const auto& [key, value] : entries) {
    const std::string lower = importJsonString(key.toLower());
    if (lower == "title" || lower == "author" || lower == "authors") {
      metadata[lower == "title" ? "title" : "author"] = importJsonString(value);
    }
    list.push_back(Json::array({importJsonString(key), importJsonString(value)}));
  }
  metadata["entries"] = std::move(list);
  const auto title = metadata.find("title");
  QString text = title == metadata.end() ? QString() : toQString(title->get_ref<const std::string&>());
  blocks.emplace_back(ExportBlockType::titlePage, std::move(text), std::move(metadata));
  return i;
}

// A forced line (".CLOSE ON THE LAMP") naming a camera direction is a shot,
// not a new scene.
bool isShotText(const QString& text) {
  static const std::array<QLatin1String, 13> shots = {
      QLatin1String("CLOSE ON"),  QLatin1String("CLOSE UP"),      QLatin1String("CLOSEUP"),
      QLatin1String("EXTREME CLOSE"), QLatin1String("ECU"),       QLatin1String("ANGLE ON"),
      QLatin1String("WIDE ON"),   QLatin1String("WIDE SHOT"),     QLatin1String("INSERT"),
      QLatin1String("POV"),       QLatin1String("REVERSE ANGLE"), QLatin1String("TRACKING SHOT"),
      QLatin1String("OVERHEAD SHOT")};
  const QString upper = text.left(16).toUpper();
  return std::any_of(shots.begin(), shots.end(), [&](QLatin1String shot) {
    return upper.startsWith(shot) && (upper.size() == shot.size() || !upper[shot.size()].isLetterOrNumber());
  });
}

// The text with every boneyard ("/* ... */", also across lines) taken out, and
// what each held, by the line of the text left where it stood. Lines the cut
// filled whole go with it; an opening without a close stays text.
struct Boneyard {
  QString text;
  std::vector<std::pair<qsizetype, QString>> cuts;  // line index in `text`, cut text
};

Boneyard withoutBoneyard(const QString& source) {
  Boneyard out;
  qsizetype from = 0;
  qsizetype line = 0;
  for (;;) {
    const qsizetype open = source.indexOf(QLatin1String("/*"), from);
    const qsizetype close = open < 0 ? -1 : source.indexOf(QLatin1String("*/"), open + 2);
    if (close < 0) break;
    qsizetype cutStart = open;
    qsizetype cutEnd = close + 2;
    // Whole lines: from the line's start to its line break after the close.
    // (A start of -1 would search from the end.)
    const qsizetype lineStart = open == 0 ? 0 : source.lastIndexOf(QLatin1Char('\n'), open - 1) + 1;
    qsizetype lineEnd = source.indexOf(QLatin1Char('\n'), cutEnd);
    if (lineEnd < 0) lineEnd = source.size();
    const bool aloneBefore = lineStart >= from && jsTrim(source.mid(lineStart, open - lineStart)).isEmpty();
    const bool aloneAfter = jsTrim(source.mid(cutEnd, lineEnd - cutEnd)).isEmpty();
    if (aloneBefore && aloneAfter) {
      cutStart = lineStart;
      cutEnd = lineEnd < source.size() ? lineEnd + 1 : lineEnd;
    }
    const QStringView kept = QStringView(source).mid(from, cutStart - from);
    out.text += kept;
    line += kept.count(QLatin1Char('\n'));
    out.cuts.emplace_back(line, jsTrim(source.mid(open + 2, close - open - 2)));
    from = cutEnd;
  }
  out.text += QStringView(source).mid(from);
  return out;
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

// "===" or a longer run of "=" alone.
bool isPageBreakLine(const QString& t) {
  return t.size() >= 3 && std::all_of(t.begin(), t.end(), [](QChar c) { return c == QLatin1Char('='); });
}

// A heading's closing "#1A#" is its scene number, not its text.
ExportBlock sceneHeadingBlock(QString text) {
  Json metadata = Json::object();
  if (text.endsWith(QLatin1Char('#'))) {
    const qsizetype open = text.lastIndexOf(QLatin1Char('#'), text.size() - 2);
    if (open > 0) {
      const QString number = jsTrim(text.mid(open + 1, text.size() - open - 2));
      if (!number.isEmpty() && !number.contains(QLatin1Char('#'))) {
        metadata["sceneNumber"] = importJsonString(number);
        text = jsTrim(text.left(open));
      }
    }
  }
  return ExportBlock(ExportBlockType::sceneHeading, std::move(text), std::move(metadata));
}

// A note opened on one line and closed on a later one, with no empty line
// between: the index of its last line, or none.
std::optional<std::size_t> noteEnd(const QStringList& lines, std::size_t from) {
  for (std::size_t k = from; k < static_cast<std::size_t>(lines.size()); ++k) {
    const QString t = jsTrim(lines[static_cast<qsizetype>(k)]);
    if (t.isEmpty() || t.contains(QLatin1String("[["))) return std::nullopt;
    if (t.contains(QLatin1String("]]"))) {
      if (t.endsWith(QLatin1String("]]")) && t.indexOf(QLatin1String("]]")) == t.size() - 2) return k;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

bool nextLineHasText(const QStringList& lines, std::size_t next) {
  return next < static_cast<std::size_t>(lines.size()) && !jsTrim(lines[static_cast<qsizetype>(next)]).isEmpty();
}

}  // namespace

bool FountainParser::isSceneHeadingLine(const QString& trimmed) {
  // Upper-casing can only lengthen a text, so 16 units cover the longest prefix.
  const QString upper = trimmed.left(16).toUpper();
  static const std::array<QLatin1String, 10> prefixes = {
      QLatin1String("INT."), QLatin1String("INT "),     QLatin1String("EXT."),     QLatin1String("EXT "),
      QLatin1String("EST."), QLatin1String("EST "),     QLatin1String("INT/EXT."), QLatin1String("INT/EXT "),
      QLatin1String("I/E."), QLatin1String("I/E ")};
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
  // A backslash before "*", "_" or another backslash makes it the character
  // itself: each stands in as a private-use character while markers are read.
  static constexpr char16_t kEscaped[] = {0xE000, 0xE001, 0xE002};
  QString unescaped;
  bool escapes = false;
  unescaped.reserve(source.size());
  for (qsizetype k = 0; k < source.size(); ++k) {
    const QChar c = source[k];
    if (c == QLatin1Char('\\') && k + 1 < source.size()) {
      const QChar next = source[k + 1];
      const int which = next == QLatin1Char('*') ? 0 : next == QLatin1Char('_') ? 1 : next == QLatin1Char('\\') ? 2 : -1;
      if (which >= 0) {
        unescaped += QChar(kEscaped[which]);
        escapes = true;
        ++k;
        continue;
      }
    }
    unescaped += c;
  }
  Emphasis out{escapes ? unescaped : source, {}};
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
  if (escapes) {
    out.text.replace(QChar(kEscaped[0]), QLatin1Char('*'));
    out.text.replace(QChar(kEscaped[1]), QLatin1Char('_'));
    out.text.replace(QChar(kEscaped[2]), QLatin1Char('\\'));
  }
  return out;
}

std::vector<ExportBlock> FountainParser::parseToBlocks(const QString& text) {
  std::vector<ExportBlock> blocks;
  if (jsTrim(text).isEmpty()) return blocks;
  QString normalized = text;
  normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  const Boneyard boneyard = withoutBoneyard(normalized);
  const QStringList lines = boneyard.text.split(QLatin1Char('\n'));
  const auto n = static_cast<std::size_t>(lines.size());

  std::size_t i = readTitlePage(lines, blocks);
  std::size_t nextCut = 0;
  const auto cutsUpTo = [&](std::size_t lineIndex) {
    for (; nextCut < boneyard.cuts.size() && static_cast<std::size_t>(boneyard.cuts[nextCut].first) <= lineIndex; ++nextCut) {
      blocks.emplace_back(ExportBlockType::inlineNote, boneyard.cuts[nextCut].second);
    }
  };
  while (i < n) {
    cutsUpTo(i);
    const QString& line = lines[static_cast<qsizetype>(i)];
    const QString t = jsTrim(line);
    const bool allows = previousAllows(blocks);
    ++i;
    if (isPageBreakLine(t)) {
      blocks.push_back(marker(ExportBlockType::pageBreak));
    } else if (t.isEmpty()) {
      blocks.push_back(marker(ExportBlockType::blankLine));
    } else if (t.startsWith(QLatin1String("[[")) && t.endsWith(QLatin1String("]]"))) {
      blocks.emplace_back(ExportBlockType::note, jsTrim(t.mid(2, t.size() - 4)));
    } else if (const auto last = t.startsWith(QLatin1String("[[")) && !t.contains(QLatin1String("]]"))
                                     ? noteEnd(lines, i)
                                     : std::nullopt) {
      QStringList parts{jsTrim(t.mid(2))};
      for (; i <= *last; ++i) parts << jsTrim(lines[static_cast<qsizetype>(i)]);
      parts.back().chop(2);
      blocks.emplace_back(ExportBlockType::note, jsTrim(parts.join(QLatin1Char('\n'))));
    } else if (t.startsWith(QLatin1Char('#'))) {
      // A section: its depth is the count of "#"; it never prints.
      qsizetype depth = 0;
      while (depth < t.size() && t[depth] == QLatin1Char('#')) ++depth;
      Json metadata = Json::object();
      metadata["sectionDepth"] = static_cast<int>(depth);
      blocks.emplace_back(ExportBlockType::tocMarker, jsTrim(t.mid(depth)), std::move(metadata));
    } else if (t.startsWith(QLatin1Char('='))) {
      // A synopsis: the scene's summary, never printed.
      blocks.emplace_back(ExportBlockType::inlineNote, jsTrim(t.mid(1)), Json{{"synopsis", true}});
    } else if (t.startsWith(QLatin1Char('>')) && t.endsWith(QLatin1Char('<'))) {
      blocks.emplace_back(ExportBlockType::centered, jsTrim(t.mid(1, t.size() - 2)));
    } else if (t.startsWith(QLatin1Char('~'))) {
      blocks.emplace_back(ExportBlockType::lyric, jsTrim(t.mid(1)));
    } else if (t.startsWith(QLatin1Char('.')) && !t.startsWith(QLatin1String("..")) && t.size() >= 2) {
      const QString forced = jsTrim(t.mid(1));
      if (isShotText(forced)) {
        blocks.emplace_back(ExportBlockType::shot, forced);
      } else {
        blocks.push_back(sceneHeadingBlock(forced));
      }
    } else if (t.startsWith(QLatin1Char('!'))) {
      // A camera direction in capitals, forced as action, is a shot.
      const QString forced = jsTrim(t.mid(1));
      if (isShotText(forced) && lettersAllCapitals(forced) && !forced.contains(QLatin1Char('\\'))) {
        blocks.emplace_back(ExportBlockType::shot, forced);
      } else {
        blocks.push_back(textBlock(ExportBlockType::action, t.mid(1)));
      }
    } else if (allows && isSceneHeadingLine(t)) {
      blocks.push_back(sceneHeadingBlock(t));
    } else if (t.startsWith(QLatin1Char('>'))) {
      blocks.emplace_back(ExportBlockType::transition, jsTrim(t.mid(1)));
    } else if (allows && isTransitionLine(t)) {
      blocks.emplace_back(ExportBlockType::transition, t);
    } else if (t.startsWith(QLatin1Char('@'))) {
      i = readCue(jsTrim(t.mid(1)), lines, i, blocks);
    } else if (allows && isCharacterLine(t) && nextLineHasText(lines, i)) {
      i = readCue(t, lines, i, blocks);
    } else {
      blocks.push_back(textBlock(ExportBlockType::action, jsTrimEnd(line)));
    }
  }
  cutsUpTo(n);
  return blocks;
}

ImportRead FountainParser::parse(const QByteArray& bytes, const QString& fileName) const {
  if (auto refused = importNotTextError(bytes)) return fail(*refused);
  return std::optional(previewOf(bytes, fileName));
}

ImportRead FountainParser::parseString(const QString& text, const QString& fileName) const {
  return std::optional(previewOfText(text, fileName));
}

ImportPreview FountainParser::previewOf(const QByteArray& bytes, const QString& fileName) const {
  const DecodedImportText decoded = decodeImportTextWithFallback(bytes);
  ImportPreview preview = previewOfText(decoded.text, fileName);
  if (decoded.fallback) preview.warnings.insert(preview.warnings.begin(), windows1252Warning());
  return preview;
}

ImportPreview FountainParser::previewOfText(const QString& text, const QString& fileName) const {
  ImportPreview preview;
  preview.format = ImportFormat::fountain;
  preview.fileName = fileName;
  const std::vector<ExportBlock> blocks = parseToBlocks(text);
  applyTitlePage(blocks, preview);
  if (hasSceneHeading(blocks)) {
    preview.chapters = screenplayScenes(blocks, {QStringLiteral("fountain_"), true});
    return preview;
  }
  preview.warnings.push_back({ImportWarningLevel::info, noSceneHeadingsWarning()});
  // The source itself, title page and markup included.
  preview.chapters.push_back(wholeScriptScene(QStringLiteral("fountain_0"), fileName, jsTrim(text)));
  preview.chapters.back().sectionType = QStringLiteral("scene");
  return preview;
}

}  // namespace tellwick::importing
