#include "features/export/domain/usecases/export_fountain.h"

#include <algorithm>

namespace tellwick::exporting {

namespace {

using T = ExportBlockType;

enum class FountainBlank { always, unlessAfterBlank, no };

void fountainWriteTitlePage(QString& out, const QString& title, const std::optional<QString>& author) {
  out += QLatin1String("Title: ");
  out += title;
  out += '\n';
  if (author) {
    // A script's title page credits its writer.
    if (!author->isEmpty()) out += QLatin1String("Credit: Written by\n");
    out += QLatin1String("Author: ");
    out += *author;
    out += '\n';
  }
  out += '\n';
}

bool fountainHasText(const std::optional<QString>& value) { return value && !value->isEmpty(); }

void fountainWriteIndented(QString& out, QLatin1String key, const QString& value) {
  out += key;
  out += '\n';
  for (const QStringView line : QStringView(value).split(u'\n')) {
    out += QLatin1String("   ");
    out += line;
    out += '\n';
  }
}

void fountainWriteStructuredTitlePage(QString& out, const TitlePageData& data, const QString& title,
                                      const std::optional<QString>& author) {
  const std::optional<QString> titleUsed = data.title ? data.title : std::optional<QString>(title);
  const std::optional<QString> authorUsed = data.authors ? data.authors : author;
  auto line = [&out](QLatin1String key, const std::optional<QString>& value) {
    if (!fountainHasText(value)) return;
    out += key;
    out += *value;
    out += '\n';
  };
  line(QLatin1String("Title: "), titleUsed);
  line(QLatin1String("Credit: "), data.creditLine);
  line(QLatin1String("Author: "), authorUsed);
  line(QLatin1String("Source: "), data.sourceMaterial);
  line(QLatin1String("Draft date: "), data.draftDate);
  if (fountainHasText(data.contactInfo)) fountainWriteIndented(out, QLatin1String("Contact:"), *data.contactInfo);
  line(QLatin1String("Copyright: "), data.copyrightNotice);
  if (fountainHasText(data.agentInfo)) fountainWriteIndented(out, QLatin1String("Notes:"), *data.agentInfo);
  line(QLatin1String("Revision: "), data.wgaRegistration);
  out += '\n';
}

}  // namespace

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
  if (block.spans.empty()) return block.text;
  std::vector<InlineSpan> spans = block.spans;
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
      default: return QLatin1String("");
    }
  };
  int cursor = 0;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const InlineSpan& span = spans[i];
    int start = std::clamp(span.start, 0, length);
    const int end = std::clamp(span.end, 0, length);
    start = std::max(start, cursor);
    if (end <= start) continue;
    if (cursor < start) out += QStringView(text).mid(cursor, start - cursor);
    // Styles over the very same text nest ("**_both_**"), so bold and
    // underline together keep both.
    QString open = markerOf(span.style);
    QString close = open;
    std::vector<InlineStyle> used{span.style};
    while (i + 1 < spans.size() && spans[i + 1].start == span.start && spans[i + 1].end == span.end) {
      const InlineStyle style = spans[++i].style;
      if (std::find(used.begin(), used.end(), style) != used.end()) continue;
      used.push_back(style);
      open += markerOf(style);
      close.prepend(markerOf(style));
    }
    out += open;
    out += QStringView(text).mid(start, end - start);
    out += close;
    cursor = end;
  }
  if (cursor < length) out += QStringView(text).mid(cursor);
  return out;
}

QString ExportFountain::exportFromBlocks(const std::vector<ExportBlock>& blocks, const QString& title,
                                         const std::optional<QString>& author,
                                         const std::optional<TitlePageData>& titlePage) const {
  qsizetype estimate = 256;
  for (const ExportBlock& b : blocks) estimate += b.text.size() + 8;
  QString out;
  out.reserve(estimate);

  if (!titlePage || titlePage->isEmpty()) {
    fountainWriteTitlePage(out, title, author);
  } else {
    fountainWriteStructuredTitlePage(out, *titlePage, title, author);
  }

  bool afterBlank = false;
  bool dualCue = false;
  for (const ExportBlock& block : blocks) {
    FountainBlank blank = FountainBlank::unlessAfterBlank;
    QString line;
    switch (block.type) {
      case T::blankLine:
        out += '\n';
        afterBlank = true;
        continue;
      case T::dualDialogueStart:
        dualCue = true;
        continue;
      case T::dualDialogueEnd:
        dualCue = false;
        continue;
      case T::titlePage:
      case T::inlineNote:
      case T::todoMarker:
      case T::tocMarker:
      case T::stanzaBreak:
        continue;
      case T::heading1:
      case T::heading2:
      case T::heading3:
        blank = FountainBlank::always;
        line = block.text;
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
        break;
      case T::characterName:
        blank = FountainBlank::always;
        line = block.text.toUpper();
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
      case T::transition:
        blank = FountainBlank::always;
        line = block.text.toUpper();
        if (!line.endsWith(QLatin1String("TO:")) && !line.endsWith(QLatin1String("OUT."))) line.prepend('>');
        break;
      case T::shot:
        blank = FountainBlank::always;
        line = QLatin1Char('.') + block.text.toUpper();
        break;
      case T::note:
        blank = FountainBlank::no;
        line = QLatin1String("[[") + block.text + QLatin1String("]]");
        break;
      case T::centered:
        blank = FountainBlank::always;
        line = QLatin1Char('>') + block.text + QLatin1Char('<');
        break;
      case T::lyric:
        blank = FountainBlank::no;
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
      default:  // paragraph, stage direction, act markers and every other kind: the plain text
        line = block.text;
        break;
    }
    if (blank == FountainBlank::always || (blank == FountainBlank::unlessAfterBlank && !afterBlank)) out += '\n';
    out += line;
    out += '\n';
    afterBlank = false;
  }
  return out;
}

}  // namespace tellwick::exporting
