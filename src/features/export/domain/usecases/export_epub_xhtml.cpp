/*
 * Turns export blocks into the XHTML lines of a chapter, appended to a string the caller owns. The
 * dispatcher picks the element by block type, gets the class from a table indexed by that type,
 * and lets one helper write the finished line; structured tabletop blocks go to their own
 * renderers. Inline text is escaped and wrapped span by span first, and only then are its newlines
 * turned into line breaks. A design theme, when given, decides the letter case of headings and the
 * text of scene breaks. Metadata of the wrong kind surfaces as a thrown EpubRenderError.
 */
#include "features/export/domain/usecases/export_epub_xhtml.h"

#include <algorithm>
#include <array>

#include "features/export/domain/usecases/export_style_utils.h"
#include "features/export/domain/usecases/pdf/ttrpg_card_data.h"

namespace tellwick::exporting::epub {

namespace {

using T = ExportBlockType;
using workspace::ChapterTitleCase;
using workspace::SceneBreakOrnament;

// Indexed by the numeric value of ExportBlockType, so the entries must stand in exactly the enum's
// order: a type inserted in the middle of the enum without a string at the same place here shifts
// the class of each later type. Empty strings hold the places of types that have no class.
constexpr std::array<const char*, kExportBlockTypeCount> kEpubBlockClasses = {
    "paragraph", "heading1", "heading2", "heading3", "blank-line", "page-break",
    // screenplay
    "scene-heading", "action", "character-name", "dialogue", "parenthetical", "transition", "shot", "", "",
    "title-page", "note", "centered", "lyric",
    // stage play and television
    "stage-direction", "act-break", "end-of-act", "cold-open", "tag", "show-header", "at-rise", "setting",
    // prose markers
    "scene-break", "epigraph", "time-jump", "pov-marker", "letter-block", "flashback-marker", "", "",
    // tabletop
    "read-aloud", "stat-block", "random-table", "room-entry", "dm-note", "skill-check", "encounter", "item",
    "ability", "quest", "recipe", "affiliation", "npc-dialogue", "spell", "hazard", "feat",
    // reference and academic
    "footnote", "citation", "figure", "equation", "abstract", "appendix",
    // layout
    "callout", "pull-quote", "code-block", "embed", "toc",
    // verse and line placement
    "stanza-break", "centered-line", "right-aligned-line", "indented-line",
    // a compendium entry's own card
    "entry-card"};

// The class with the named-style suffix when the block carries a style id.
QString epubClassWithStyle(const ExportBlock& block) {
  QString cls = epubBlockClass(block.type);
  if (!block.metadata.is_object()) return cls;
  const auto it = block.metadata.find("namedStyleId");
  if (it == block.metadata.end()) return cls;
  // A style id of another JSON kind stops the export instead of silently losing the style.
  if (!it->is_string()) throw EpubRenderError{QStringLiteral("the named style of a block is not a text")};
  // The prefix and the sanitizing are the same as for styled spans in epubAppendSpanPiece, so a
  // block and a span with the same id share one class name. Change both together.
  cls += QStringLiteral(" ns-");
  cls += sanitizeNamedStyleId(QString::fromStdString(it->get<std::string>()));
  return cls;
}

// Each case escapes the piece itself, so callers pass raw text. An annotation leaves no mark in
// the book: its text is written as if it had no span.
void epubAppendSpanPiece(QString& out, QStringView piece, const InlineSpan& span) {
  switch (span.style) {
    case InlineStyle::bold:
      out += QLatin1String("<strong>");
      appendEscapedXml(out, piece);
      out += QLatin1String("</strong>");
      return;
    case InlineStyle::italic:
      out += QLatin1String("<em>");
      appendEscapedXml(out, piece);
      out += QLatin1String("</em>");
      return;
    case InlineStyle::underline:
      out += QLatin1String("<u>");
      appendEscapedXml(out, piece);
      out += QLatin1String("</u>");
      return;
    case InlineStyle::strikethrough:
      out += QLatin1String("<del>");
      appendEscapedXml(out, piece);
      out += QLatin1String("</del>");
      return;
    case InlineStyle::namedStyle:
      out += QLatin1String("<span class=\"ns-");
      if (span.styleId) appendEscapedXml(out, sanitizeNamedStyleId(*span.styleId));
      out += QLatin1String("\">");
      appendEscapedXml(out, piece);
      out += QLatin1String("</span>");
      return;
    case InlineStyle::annotation:
      appendEscapedXml(out, piece);
      return;
  }
}

// One line at the indent: <tag class="cls">content</tag>.
void epubElementLine(QString& out, int indent, QLatin1String tag, const QString& cls, const QString& content) {
  out += QString(indent, QLatin1Char(' '));
  out += QLatin1Char('<');
  out += tag;
  out += QLatin1String(" class=\"");
  // Only the class is escaped here.
  appendEscapedXml(out, cls);
  out += QLatin1String("\">");
  // Content goes in as it stands because it may hold markup such as phrase elements or line
  // breaks; every caller must have escaped its text before.
  out += content;
  out += QLatin1String("</");
  out += tag;
  out += QLatin1String(">\n");
}

// A comment's text must never hold "--" nor end in "-".
QString epubCommentSafe(QString text) {
  while (text.contains(QLatin1String("--"))) text.replace(QLatin1String("--"), QLatin1String("- -"));
  // The replacement above is looped because one pass can leave a pair behind: "---" becomes "- --"
  // and only then "- - -".
  if (text.endsWith(QLatin1Char('-'))) text += QLatin1Char(' ');
  return text;
}

// Compares exactly, so the word must already be in lower case, as applyTitleCaseTransform passes
// it.
bool epubIsSmallWord(const QString& word) {
  static const QStringList small = {"the", "a",  "an", "and", "but", "or", "nor", "for", "yet",
                                    "so",  "in", "on", "at",  "to",  "of", "by",  "is"};
  return small.contains(word);
}

// A line the writer broke by hand (a poem's line) stays a line in the book.
QString epubLineBreaks(QString xhtml) {
  // Has to run after escaping, or the break element would itself be escaped. It replaces every
  // newline in the finished string, so markup built for inline text must not contain newlines of
  // its own.
  if (xhtml.contains(QLatin1Char('\n'))) xhtml.replace(QLatin1Char('\n'), QLatin1String("<br/>"));
  return xhtml;
}

}  // namespace

QString epubBlockClass(ExportBlockType type) {
  const auto index = static_cast<std::size_t>(type);
  // A value beyond the table, such as one cast from a bad number, gives no class instead of
  // reading past the end.
  if (index >= kEpubBlockClasses.size()) return {};
  return QString::fromLatin1(kEpubBlockClasses[index]);
}

// Walks the spans in list order, with p marking the end of what is already written, so they are
// expected sorted by start. For "abcdef" with bold 1 to 3 and italic 2 to 5, it writes "a" plain,
// "bc" bold, "de" italic and "f" plain: the earlier span keeps the overlap and elements do not
// nest.
QString renderTextWithSpans(const ExportBlock& block) {
  const QString& text = block.text;
  if (block.spans.empty()) return epubLineBreaks(escapeXml(text));
  const int length = static_cast<int>(text.size());
  QString out;
  out.reserve(length + 32);
  int p = 0;
  for (const InlineSpan& span : block.spans) {
    // Clamping keeps offsets that lie outside the text, as after an edit, from reading beyond it.
    int s = std::clamp(span.start, 0, length);
    const int e = std::clamp(span.end, 0, length);
    // Passes over a span that ends before it starts or lies wholly in text already written; with
    // bold 0 to 5, an italic 1 to 3 adds nothing.
    if (e < s || p >= e) continue;
    s = std::max(s, p);
    if (p < s) appendEscapedXml(out, QStringView(text).mid(p, s - p));
    epubAppendSpanPiece(out, QStringView(text).mid(s, e - s), span);
    p = e;
  }
  // The text after the last span; with every span passed over, this is the whole text.
  if (p < length) appendEscapedXml(out, QStringView(text).mid(p));
  return epubLineBreaks(std::move(out));
}

QString sceneBreakOrnamentText(SceneBreakOrnament ornament) {
  switch (ornament) {
    case SceneBreakOrnament::threeAsterisks: return QStringLiteral("* * *");
    case SceneBreakOrnament::centeredRule: return QString::fromUtf8("\u2014\u2014\u2014");
    case SceneBreakOrnament::blankLine: return {};
    case SceneBreakOrnament::fleuron: return QString::fromUtf8("\u2767");
    case SceneBreakOrnament::fourDiamond: return QString::fromUtf8("\u25C6");
    case SceneBreakOrnament::asterism: return QString::fromUtf8("\u2042");
    case SceneBreakOrnament::starFour: return QString::fromUtf8("\u2726");
    case SceneBreakOrnament::florette: return QString::fromUtf8("\u273F");
    case SceneBreakOrnament::snowflake: return QString::fromUtf8("\u2756");
    case SceneBreakOrnament::reference: return QString::fromUtf8("\u203B");
    case SceneBreakOrnament::asterisk8: return QString::fromUtf8("\u273D");
    case SceneBreakOrnament::diamondOpen: return QString::fromUtf8("\u25C8");
    // There is no picture in this text form, so a custom image shows the same asterisks as the
    // first ornament.
    case SceneBreakOrnament::customImage: return QStringLiteral("* * *");
  }
  // Reached only by a value that matches none of the enumerators.
  return QStringLiteral("* * *");
}

QString applyTitleCaseTransform(const QString& text, ChapterTitleCase titleCase) {
  switch (titleCase) {
    case ChapterTitleCase::asWritten: return text;
    case ChapterTitleCase::uppercase: return text.toUpper();
    case ChapterTitleCase::lowercase: return text.toLower();
    case ChapterTitleCase::titleCase: break;
  }
  // Splitting at single spaces turns a run of spaces into empty words, which the join puts back,
  // so the spacing survives.
  QStringList words = text.split(QLatin1Char(' '));
  for (qsizetype i = 0; i < words.size(); ++i) {
    QString word = words[i].toLower();
    // The first word is capitalized even when it is a small one: "THE LORD OF the rings" becomes
    // "The Lord of the Rings". The empty test comes first because an empty word has no first
    // letter to raise.
    if (word.isEmpty() || (i > 0 && epubIsSmallWord(word))) {
      words[i] = word;
      continue;
    }
    words[i] = word.left(1).toUpper() + word.mid(1);
  }
  return words.join(QLatin1Char(' '));
}

void renderBlockXhtml(QString& out, const ExportBlock& block, const workspace::DesignTheme* theme) {
  switch (block.type) {
    case T::heading1:
    case T::heading2:
    case T::heading3: {
      const QLatin1String tag(block.type == T::heading1 ? "h1" : block.type == T::heading2 ? "h2" : "h3");
      const QString content =
          theme ? escapeXml(applyTitleCaseTransform(block.text, theme->chapterTitleCase)) : renderTextWithSpans(block);
      epubElementLine(out, 2, tag, epubClassWithStyle(block), content);
      return;
    }
    case T::blankLine:
      // A numeric reference is used because plain XML defines no named entity for the no-break
      // space. The space gives the paragraph a line of content, so it does not collapse.
      epubElementLine(out, 2, QLatin1String("p"), epubClassWithStyle(block), QStringLiteral("&#160;"));
      return;
    case T::pageBreak:
      epubElementLine(out, 2, QLatin1String("div"), epubClassWithStyle(block), {});
      return;
    case T::dualDialogueStart:
    // The markers show nothing themselves; the columns are written by renderDualDialogueXhtml.
    case T::dualDialogueEnd:
      return;
    case T::note:
      out += QLatin1String("  <!-- note: ");
      // The note becomes an XML comment, which readers of the book do not see. A double hyphen
      // inside would make the chapter malformed, so the text is rewritten first.
      out += epubCommentSafe(renderTextWithSpans(block));
      out += QLatin1String(" -->\n");
      return;
    case T::sceneBreak: {
      QString content;
      // A theme's ornament replaces whatever the block's text says, and its blank-line choice
      // gives an empty paragraph on purpose of that setting. Without a theme the block's own text
      // is kept, and asterisks stand in only when it is empty.
      if (theme) {
        content = escapeXml(sceneBreakOrnamentText(theme->sceneBreakOrnament));
      } else {
        content = renderTextWithSpans(block);
        if (content.isEmpty()) content = QStringLiteral("* * *");
      }
      epubElementLine(out, 2, QLatin1String("p"), QStringLiteral("scene-break"), content);
      return;
    }
    case T::readAloudBox:
      epubElementLine(out, 2, QLatin1String("blockquote"), QStringLiteral("read-aloud"), escapeXml(block.text));
      return;
    case T::skillCheck:
      epubElementLine(out, 2, QLatin1String("div"), QStringLiteral("skill-check"), escapeXml(block.text));
      return;
    case T::encounterBlock: {
      // The title with its difficulty, then the description and the lines.
      const export_pdf::TtrpgEncounterText encounter = export_pdf::ttrpgEncounterText(block);
      // An encounter has no box around it: the title, description and rows are sibling lines, tied
      // together only by their classes.
      epubElementLine(out, 2, QLatin1String("h2"), QStringLiteral("encounter"), escapeXml(encounter.title));
      if (!encounter.description.isEmpty()) {
        epubElementLine(out, 2, QLatin1String("p"), QStringLiteral("encounter-description"),
                        escapeXml(encounter.description));
      }
      for (const auto& [label, value] : encounter.rows) {
        epubElementLine(out, 2, QLatin1String("p"), QStringLiteral("encounter-line"),
                        QStringLiteral("<strong>") + escapeXml(label) + QStringLiteral(":</strong> ") + escapeXml(value));
      }
      return;
    }
    case T::statBlock: renderStatBlockXhtml(out, block); return;
    case T::randomTable: renderRandomTableXhtml(out, block); return;
    case T::roomEntry: renderRoomEntryXhtml(out, block); return;
    case T::dmNote: renderDmNoteXhtml(out, block); return;
    case T::npcDialogue: renderNpcDialogueXhtml(out, block); return;
    case T::spellBlock: renderSpellXhtml(out, block); return;
    case T::hazardBlock: renderHazardXhtml(out, block); return;
    case T::featBlock: renderFeatXhtml(out, block); return;
    case T::entryCard: renderEntryCardXhtml(out, block); return;
    default:
      // Types without a case of their own become a div with their table class, so a new block type
      // needs only a table entry unless it wants another element.
      epubElementLine(out, 2, QLatin1String("div"), epubClassWithStyle(block), renderTextWithSpans(block));
      return;
  }
}

void renderListItemXhtml(QString& out, const ExportBlock& block) {
  // The deeper indent places the item inside the list element that the caller opens and must
  // close.
  epubElementLine(out, 4, QLatin1String("li"), epubClassWithStyle(block), renderTextWithSpans(block));
}

void renderDualDialogueXhtml(QString& out, const std::vector<ExportBlock>& left,
                             const std::vector<ExportBlock>& right) {
  // Both column boxes are written even if one side is empty, so the two-column structure stays
  // whole. The class here is the type's alone, without a named-style suffix, while inline spans
  // still apply.
  out += QLatin1String("  <div class=\"dual-dialogue\">\n");
  out += QLatin1String("    <div class=\"dual-dialogue-left\">\n");
  for (const ExportBlock& block : left)
    epubElementLine(out, 6, QLatin1String("div"), epubBlockClass(block.type), renderTextWithSpans(block));
  out += QLatin1String("    </div>\n");
  out += QLatin1String("    <div class=\"dual-dialogue-right\">\n");
  for (const ExportBlock& block : right)
    epubElementLine(out, 6, QLatin1String("div"), epubBlockClass(block.type), renderTextWithSpans(block));
  out += QLatin1String("    </div>\n");
  out += QLatin1String("  </div>\n");
}

}  // namespace tellwick::exporting::epub
