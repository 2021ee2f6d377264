/*
 * Turns compiled blocks into one Fountain text in a single forward pass. exportFromBlocks writes
 * the title page, then works out for a printing block its line and the space wanted above it, and
 * appends both at the foot of the loop. Fountain tells elements apart by capitals, prefixes and
 * empty lines, so the helpers ask how a reader would take a line, and a force mark (".", "!", "@",
 * ">") goes in front when that differs from the block's type. Flags for the last blank line, a
 * pending dual cue and a lyric run carry over from one block to the next.
 */
#include "features/export/domain/usecases/export_fountain.h"

#include <algorithm>

#include "features/export/domain/usecases/pdf/ttrpg_card_data.h"

namespace tellwick::exporting {

namespace {

using T = ExportBlockType;

// The empty line wanted above a block: always adds one even below a blank-line block,
// unlessAfterBlank makes do with the one already there, and no keeps the line directly under the
// one before, as a speech must stand under its cue.
enum class FountainBlank { always, unlessAfterBlank, no };

// The split keeps empty parts, so an empty line inside the value is written as three spaces. A
// truly empty line would end the title page there and push the remaining keys into the script.
void fountainWriteIndented(QString& out, QLatin1String key, const QString& value) {
  out += key;
  out += '\n';
  for (const QStringView line : QStringView(value).split(u'\n')) {
    out += QLatin1String("   ");
    out += line;
    out += '\n';
  }
}

// "Key: value"; a value of several lines in the indented form, so readers
// keep every line in the title page ("Title:" then "   TIDEWATER").
void fountainWriteEntry(QString& out, QLatin1String key, const QString& value) {
  if (value.contains(u'\n')) {
    fountainWriteIndented(out, key, value);
    return;
  }
  out += key;
  out += ' ';
  out += value;
  out += '\n';
}

// The simple form, for when there is no structured data. Title and author get their lines even
// when empty, but the credit needs an author with text. The closing newline leaves the empty line
// that separates the title page from the script.
void fountainWriteTitlePage(QString& out, const QString& title, const std::optional<QString>& author) {
  fountainWriteEntry(out, QLatin1String("Title:"), title);
  if (author) {
    // A script's title page credits its writer.
    if (!author->isEmpty()) out += QLatin1String("Credit: Written by\n");
    fountainWriteEntry(out, QLatin1String("Author:"), *author);
  }
  out += '\n';
}

// Absent and empty count alike here, so a key is not written without a value.
bool fountainHasText(const std::optional<QString>& value) { return value && !value->isEmpty(); }

void fountainWriteStructuredTitlePage(QString& out, const TitlePageData& data, const QString& title,
                                      const std::optional<QString>& author) {
  // A field set in the data wins over the argument even when it is an empty text: the argument is
  // then not used as a fallback, and the line is left out.
  const std::optional<QString> titleUsed = data.title ? data.title : std::optional<QString>(title);
  const std::optional<QString> authorUsed = data.authors ? data.authors : author;
  auto line = [&out](QLatin1String key, const std::optional<QString>& value) {
    if (fountainHasText(value)) fountainWriteEntry(out, key, *value);
  };
  line(QLatin1String("Title:"), titleUsed);
  line(QLatin1String("Credit:"), data.creditLine);
  line(QLatin1String("Author:"), authorUsed);
  line(QLatin1String("Source:"), data.sourceMaterial);
  line(QLatin1String("Draft date:"), data.draftDate);
  // Contact and agent details take the indented form even for a single line, unlike the fields
  // that go through `line`.
  if (fountainHasText(data.contactInfo)) fountainWriteIndented(out, QLatin1String("Contact:"), *data.contactInfo);
  line(QLatin1String("Copyright:"), data.copyrightNotice);
  if (fountainHasText(data.agentInfo)) fountainWriteIndented(out, QLatin1String("Notes:"), *data.agentInfo);
  line(QLatin1String("Revision:"), data.wgaRegistration);
  out += '\n';
}

// The ASCII letters are there and none is lower-case.
bool fountainAllCapitals(QStringView s) {
  // Letters outside a to z are passed over: "ÉTÉ" counts as capitals through its T, while "1984"
  // has no letter to count and does not.
  bool anyLetter = false;
  for (const QChar c : s) {
    const char16_t u = c.unicode();
    if (u >= 'a' && u <= 'z') return false;
    if (u >= 'A' && u <= 'Z') anyLetter = true;
  }
  return anyLetter;
}

// Whether a line opens with a force mark or another element's marker, or a
// scene heading's prefix.
bool fountainMarked(const QString& t) {
  static const QLatin1String marks[] = {QLatin1String("."), QLatin1String("!"), QLatin1String("@"),
                                        QLatin1String("~"), QLatin1String(">"), QLatin1String("[["),
                                        QLatin1String("#"), QLatin1String("="), QLatin1String("/*")};
  for (const QLatin1String mark : marks) {
    if (t.startsWith(mark)) return true;
  }
  // The longest prefix has seven characters, so the opening is enough and a long paragraph is not
  // upper-cased whole. Case is ignored: "int. kitchen" matches too. The space in "INT " keeps
  // "INTO THE DARK" from matching.
  const QString upper = t.left(16).toUpper();
  for (const char* prefix : {"INT.", "INT ", "EXT.", "EXT ", "EST.", "EST ", "INT/EXT", "I/E.", "I/E "}) {
    if (upper.startsWith(QLatin1String(prefix))) return true;
  }
  return false;
}

// Whether a plain line would be read as something else by a Fountain
// reader: capitals alone read as a cue or a transition ("BANG.", "THE DOOR
// SLAMS.").
bool fountainReadsAsOtherElement(const QString& line) {
  // Trimming serves the test only; callers put the force mark before the line as it stands.
  const QString t = line.trimmed();
  return !t.isEmpty() && (fountainMarked(t) || fountainAllCapitals(t));
}

// The writer's own markers in plain text, escaped so they read as text.
QString fountainEscaped(QStringView text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    // "a_b" becomes "a\_b". The backslash has to be escaped as well, or one in the text would be
    // read as escaping the character after it.
    if (c == QLatin1Char('*') || c == QLatin1Char('_') || c == QLatin1Char('\\')) out += QLatin1Char('\\');
    out += c;
  }
  return out;
}

// A transition that reads as one unforced.
bool fountainPlainTransition(const QString& upper) {
  // Capitals are required, then either the ending or the opening is enough: "MATCH CUT TO:" passes
  // by its end, "FADE OUT." by its start. A cue that passes is forced, a transition that fails is
  // forced.
  if (!fountainAllCapitals(upper)) return false;
  if (upper.endsWith(QLatin1String("TO:"))) return true;
  for (const char* prefix : {"CUT TO", "FADE ", "DISSOLVE ", "SMASH CUT", "WIPE ", "IRIS "}) {
    if (upper.startsWith(QLatin1String(prefix))) return true;
  }
  return false;
}

}  // namespace

// Expects upper-cased text; "int. house" gives false. The prefixes are stricter than those of
// fountainMarked: "INT HOUSE" has no dot, so exportFromBlocks writes it as ".INT HOUSE".
bool ExportFountain::isImplicitSceneHeading(const QString& upperText) {
  qsizetype i = 0;
  while (i < upperText.size() && upperText[i].isSpace()) ++i;
  const QStringView rest = QStringView(upperText).mid(i);
  for (const char* prefix : {"INT.", "EXT.", "INT./EXT.", "INT/EXT.", "I/E."}) {
    if (rest.startsWith(QLatin1String(prefix))) return true;
  }
  return false;
}

QString ExportFountain::applyInlineFormatting(const ExportBlock& block) {
  if (block.spans.empty()) return fountainEscaped(block.text);
  std::vector<InlineSpan> spans = block.spans;
  // Works on a sorted copy, since the cursor below only moves forward. The stable sort keeps spans
  // with the same start in the block's order, which settles how their markers nest.
  std::stable_sort(spans.begin(), spans.end(),
                   [](const InlineSpan& a, const InlineSpan& b) { return a.start < b.start; });
  const QString& text = block.text;
  const int length = static_cast<int>(text.size());
  QString out;
  out.reserve(text.size() + 4 * static_cast<qsizetype>(spans.size()));
  const auto markerOf = [](InlineStyle style) {
    switch (style) {
      case InlineStyle::bold: return QLatin1String("**");
      case InlineStyle::italic: return QLatin1String("*");
      case InlineStyle::underline: return QLatin1String("_");
      // A style without a marker here still has its text written, only bare, and still moves the
      // cursor.
      default: return QLatin1String("");
    }
  };
  int cursor = 0;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const InlineSpan& span = spans[i];
    int start = std::clamp(span.start, 0, length);
    const int end = std::clamp(span.end, 0, length);
    // Text already written is not written again. With bold over 0 to 6 and italic over 4 to 8, the
    // italic starts at 6 and covers two characters; a span that ends at or before the cursor is
    // skipped.
    start = std::max(start, cursor);
    if (end <= start) continue;
    if (cursor < start) out += fountainEscaped(QStringView(text).mid(cursor, start - cursor));
    // Styles over the very same text nest ("**_both_**"), so bold and
    // underline together keep both.
    QString open = markerOf(span.style);
    // Closing markers are prepended so that they mirror the opening ones: bold then underline
    // opens with "**_" and closes with "_**".
    QString close = open;
    std::vector<InlineStyle> used{span.style};
    // Only neighbours in the sorted list are compared, by their edges before clamping. Moving `i`
    // here uses those spans up, so the outer loop does not meet them again.
    while (i + 1 < spans.size() && spans[i + 1].start == span.start && spans[i + 1].end == span.end) {
      const InlineStyle style = spans[++i].style;
      // A repeated style must not add its marker twice: two italics would give "**", which reads
      // as bold.
      if (std::find(used.begin(), used.end(), style) != used.end()) continue;
      used.push_back(style);
      open += markerOf(style);
      close.prepend(markerOf(style));
    }
    out += open;
    out += fountainEscaped(QStringView(text).mid(start, end - start));
    out += close;
    cursor = end;
  }
  if (cursor < length) out += fountainEscaped(QStringView(text).mid(cursor));
  return out;
}

QString ExportFountain::exportFromBlocks(const std::vector<ExportBlock>& blocks, const QString& title,
                                         const std::optional<QString>& author,
                                         const std::optional<TitlePageData>& titlePage) const {
  qsizetype estimate = 256;
  for (const ExportBlock& b : blocks) estimate += b.text.size() + 8;
  QString out;
  out.reserve(estimate);

  // Structured data with nothing in it counts as none, so the title and author passed in still
  // appear.
  if (!titlePage || titlePage->isEmpty()) {
    fountainWriteTitlePage(out, title, author);
  } else {
    fountainWriteStructuredTitlePage(out, *titlePage, title, author);
  }

  bool afterBlank = false;
  bool dualCue = false;
  bool afterLyric = false;  // a run of lyric lines stays together
  // Whether the cue at `at` has lines of its own below it.
  const auto cueSpeaks = [&blocks](std::size_t at) {
    // Dual-dialogue markers print nothing, so the search looks past them. Any other block decides
    // at once: a blank line after the cue means it does not speak.
    for (std::size_t k = at + 1; k < blocks.size(); ++k) {
      const T type = blocks[k].type;
      if (type == T::dualDialogueStart || type == T::dualDialogueEnd) continue;
      return type == T::dialogue || type == T::parenthetical;
    }
    return false;
  };
  for (std::size_t at = 0; at < blocks.size(); ++at) {
    const ExportBlock& block = blocks[at];
    bool plain = false;  // a line a reader must take as action
    FountainBlank blank = FountainBlank::unlessAfterBlank;
    QString line;
    switch (block.type) {
      case T::blankLine:
        out += '\n';
        afterBlank = true;
        afterLyric = false;
        continue;
      case T::dualDialogueStart:
        dualCue = true;
        continue;
      case T::dualDialogueEnd:
        dualCue = false;
        continue;
      // These print nothing and leave the flags as they are, so an inline note between two lyric
      // lines does not split the run.
      case T::titlePage:
      case T::inlineNote:
      case T::todoMarker:
      case T::tocMarker:
      case T::stanzaBreak:
        continue;
      // Written as action text, with the mark where needed: "CHAPTER ONE" becomes "!CHAPTER ONE",
      // or it would read as a cue.
      case T::heading1:
      case T::heading2:
      case T::heading3:
        blank = FountainBlank::always;
        line = fountainEscaped(block.text);
        plain = true;
        break;
      case T::pageBreak:
        blank = FountainBlank::always;
        line = QStringLiteral("===");
        break;
      case T::sceneHeading:
        blank = FountainBlank::always;
        line = block.text.toUpper();
        if (!isImplicitSceneHeading(line)) line.prepend('.');
        break;
      case T::action:
        line = applyInlineFormatting(block);
        plain = true;
        break;
      case T::characterName:
        blank = FountainBlank::always;
        line = block.text.toUpper();
        // A cue with nothing to say, or one that reads as another element,
        // is forced.
        if (const QString t = line.trimmed(); !cueSpeaks(at) || t.size() > 50 || !fountainAllCapitals(t) ||
                                               fountainMarked(t) || fountainPlainTransition(t)) {
          line.prepend('@');
        }
        if (dualCue) line += QLatin1String(" ^");
        dualCue = false;
        break;
      case T::dialogue:
        blank = FountainBlank::no;
        line = applyInlineFormatting(block);
        break;
      case T::parenthetical:
        blank = FountainBlank::no;
        line = block.text.startsWith('(') ? block.text : QLatin1Char('(') + block.text + QLatin1Char(')');
        break;
      // "CUT TO:" and "FADE OUT." stay as they are. "FADE IN:" has neither ending and becomes
      // ">FADE IN:"; "BLACK OUT." has the ending but no known opening and is forced too.
      case T::transition:
        blank = FountainBlank::always;
        line = block.text.toUpper();
        // Forced unless every reader takes it for a transition as it stands.
        if (!(line.endsWith(QLatin1String("TO:")) || line.endsWith(QLatin1String("OUT."))) ||
            !fountainPlainTransition(line)) {
          line.prepend('>');
        }
        break;
      case T::shot:
        blank = FountainBlank::always;
        // Forced action: a forced heading would open a scene elsewhere.
        line = QLatin1Char('!') + block.text.toUpper();
        break;
      case T::note:
        // On its own, or a reader folds it into the line above.
        line = QLatin1String("[[") + block.text + QLatin1String("]]");
        break;
      case T::centered:
        blank = FountainBlank::always;
        line = QLatin1Char('>') + block.text + QLatin1Char('<');
        break;
      // Only the first lyric line of a run asks for space above; the rest follow directly.
      case T::lyric:
        blank = afterLyric ? FountainBlank::no : FountainBlank::unlessAfterBlank;
        line = QLatin1Char('~') + block.text;
        break;
      case T::coldOpen:
      case T::tag:
      case T::showHeader:
        blank = FountainBlank::always;
        line = QLatin1Char('>') + block.text.toUpper() + QLatin1Char('<');
        break;
      case T::atRise:
        line = QLatin1String("AT RISE: ") + block.text;
        break;
      case T::setting:
        line = QLatin1String("SETTING: ") + block.text;
        break;
      case T::sceneBreak:
        blank = FountainBlank::always;
        line = QStringLiteral("***");
        break;
      case T::encounterBlock: {
        // The title, then each filled line as action of its own.
        const export_pdf::TtrpgEncounterText encounter = export_pdf::ttrpgEncounterText(block);
        QStringList lines{encounter.title};
        if (!encounter.description.isEmpty()) lines << encounter.description;
        for (const auto& [label, value] : encounter.rows) lines << label + QStringLiteral(": ") + value;
        // Each line is checked here because `plain` stays false for this block: the check after
        // the switch could put a mark only before the first of the joined lines.
        for (QString& l : lines) {
          l = fountainEscaped(l);
          if (fountainReadsAsOtherElement(l)) l.prepend('!');
        }
        blank = FountainBlank::always;
        line = lines.join(QStringLiteral("\n\n"));
        break;
      }
      default:  // paragraph, stage direction, act markers and every other kind: the plain text
        line = fountainEscaped(block.text);
        plain = true;
        break;
    }
    // Comes after escaping and formatting, so the mark stands first on the line, ahead of any
    // "**". Both add no letters, which leaves the capitals test unaffected.
    if (plain && fountainReadsAsOtherElement(line)) line.prepend('!');
    afterLyric = block.type == T::lyric;
    if (blank == FountainBlank::always || (blank == FountainBlank::unlessAfterBlank && !afterBlank)) out += '\n';
    out += line;
    out += '\n';
    afterBlank = false;
  }
  return out;
}

}  // namespace tellwick::exporting
