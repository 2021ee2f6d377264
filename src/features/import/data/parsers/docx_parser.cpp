/*
 * Turns a DOCX archive into an import preview. The parser opens the zip and reads the styles,
 * notes and comments before the body, because each paragraph looks up its heading level and note
 * texts while it is walked. The resulting flat list of paragraphs is then cut into chapters by the
 * first of several detections that finds at least two, and only that plan is built into editor
 * content. Comments travel as marks with text offsets and are anchored when a chapter is built. A
 * limit that is passed refuses the file, while damage costs only the part it hits.
 */
#include "features/import/data/parsers/docx_parser.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <limits>

#include "features/import/data/parsers/editor_json_builder.h"
#include "features/import/data/parsers/import_limits.h"
#include "features/import/data/parsers/import_text.h"
#include "platform/text/ecma_text.h"

namespace tellwick::importing {

namespace {

using exporting::serializer::isJsWhiteSpace;
using exporting::serializer::jsTrim;
using xml::XmlElement;
using xml::XmlElementTree;
using Outcome = Result<std::optional<ImportPreview>, ImportReadError>;

// Elements and attributes are matched by this namespace and not by their prefix, so a file may
// bind any prefix to it.
const QString kDocxW = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString kDocxUntitled = QStringLiteral("Untitled");

std::optional<QString> docxAttribute(const XmlElement& element, QStringView localName) {
  return element.attribute(kDocxW, localName);
}

// The part's text: lenient UTF-8, a byte-order mark and a first U+FEFF after it removed.
QString decodeDocxPart(const QByteArray& bytes) {
  return withoutByteOrderMark(withoutByteOrderMark(decodeUtf8Lenient(bytes)));
}

// ASCII only, unlike QChar::isDigit, which accepts digits of other scripts; the callers subtract
// '0' to get the value.
bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

bool isAsciiLetter(QChar c) {
  return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// A digit run from `at`, saturating rather than overflowing.
qint64 docxDigitRun(QStringView text, qsizetype at) {
  // The cap is applied at each step, so the product stays far inside 64 bits and the result fits
  // an int: "99999999999" gives 2147483647.
  constexpr qint64 cap = std::numeric_limits<qint32>::max();
  qint64 value = 0;
  for (; at < text.size() && isAsciiDigit(text[at]); ++at) value = std::min(cap, value * 10 + (text[at].unicode() - '0'));
  return value;
}

// An integer attribute: optional sign and decimal digits around optional white
// space; none for anything else.
std::optional<qint64> docxInteger(const std::optional<QString>& value) {
  if (!value) return std::nullopt;
  const QString text = jsTrim(*value);
  qsizetype at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == QLatin1Char('-') || text[at] == QLatin1Char('+'))) {
    negative = text[at] == QLatin1Char('-');
    ++at;
  }
  // Empty text or a sign alone is no number. "+3" gives 3 and "-1" gives -1, while "3.0" is
  // refused by the loop below.
  if (at >= text.size()) return std::nullopt;
  for (qsizetype i = at; i < text.size(); ++i) {
    if (!isAsciiDigit(text[i])) return std::nullopt;
  }
  const qint64 magnitude = docxDigitRun(text, at);
  return negative ? -magnitude : magnitude;
}

// The "w:sym" character: a hexadecimal code from 1 to U+10FFFF outside the surrogates.
QString docxSymbol(const std::optional<QString>& code) {
  // Gives empty text for a missing or unusable code, so the caller can append the result
  // unchecked. "41" is 4 * 16 + 1 = 65, the letter A.
  if (!code || code->isEmpty()) return {};
  char32_t value = 0;
  for (const QChar c : *code) {
    int digit = -1;
    if (isAsciiDigit(c)) digit = c.unicode() - '0';
    else if (c >= QLatin1Char('a') && c <= QLatin1Char('f')) digit = c.unicode() - 'a' + 10;
    else if (c >= QLatin1Char('A') && c <= QLatin1Char('F')) digit = c.unicode() - 'A' + 10;
    if (digit < 0) return {};
    // Stops one above the last code point: an overlong code stays recognisably too large and never
    // wraps round to a valid one.
    value = std::min<char32_t>(0x110000, value * 16 + static_cast<char32_t>(digit));
  }
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {};
  return QString::fromUcs4(&value, 1);
}

// "heading\s*(\d+)", its first match anywhere in the name; 0 without one.
qint64 docxHeadingNumber(const QString& name) {
  // The name must be in lower case already. A "heading" without a number does not end the search:
  // "heading one heading 3" gives 3.
  for (qsizetype at = name.indexOf(QLatin1String("heading")); at >= 0;
       at = name.indexOf(QLatin1String("heading"), at + 1)) {
    qsizetype i = at + 7;
    while (i < name.size() && isJsWhiteSpace(name[i])) ++i;
    if (i < name.size() && isAsciiDigit(name[i])) return docxDigitRun(name, i);
  }
  return 0;
}

// "w:outlineLvl" 0–5 as heading levels 1–6; 0 otherwise.
int docxOutlineLevel(const XmlElement& outline) {
  // A missing or malformed value becomes -1 and so falls out of the range, as does 9. A value of 0
  // gives level 1.
  const qint64 v = docxInteger(docxAttribute(outline, u"val")).value_or(-1);
  return v >= 0 && v <= 5 ? static_cast<int>(v) + 1 : 0;
}

// Reads an on/off property: no element means off, an element without a value means on, and "0" or
// "false" switch it off. Underline has a line style as its value, so "single" is on and "none" is
// off.
bool docxFlag(const XmlElement& runProperties, QStringView name, bool underline = false) {
  const XmlElement element = runProperties.firstDescendant(kDocxW, name);
  if (element.isNull()) return false;
  const std::optional<QString> value = docxAttribute(element, u"val");
  if (!value) return true;
  if (*value == QLatin1String("0") || *value == QLatin1String("false")) return false;
  return !(underline && *value == QLatin1String("none"));
}

bool startsWithAsciiWord(QStringView text, QLatin1StringView word) {
  // A prefix test only; what has to follow the word is for the caller to check.
  return text.size() >= word.size() && text.left(word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

// "^(chapter\s+\d+|chapter\s+[a-z]+|part\s+\d+|part\s+[a-z]+|prologue|epilogue|
// introduction|afterword|preface|foreword)", case-insensitive as ECMAScript
// matches it (ASCII letters only).
bool isDocxChapterHeading(const QString& trimmed) {
  // These words are enough by themselves, whatever follows them.
  for (const char* word : {"prologue", "epilogue", "introduction", "afterword", "preface", "foreword"}) {
    if (startsWithAsciiWord(trimmed, QLatin1StringView(word))) return true;
  }
  for (const char* word : {"chapter", "part"}) {
    const QLatin1StringView w(word);
    if (!startsWithAsciiWord(trimmed, w)) continue;
    qsizetype i = w.size();
    while (i < trimmed.size() && isJsWhiteSpace(trimmed[i])) ++i;
    // At least one white space has to follow, so "Chapter 7" and "Part One" match and "Chapters"
    // and "Partly" do not. One letter or digit after it decides, and the rest is not looked at.
    if (i > w.size() && i < trimmed.size() && (isAsciiDigit(trimmed[i]) || isAsciiLetter(trimmed[i]))) return true;
  }
  return false;
}

// Three marks with optional white space between them.
bool isSpacedTriple(QStringView text, QChar mark) {
  qsizetype i = 0;
  for (int k = 0; k < 3; ++k) {
    if (k > 0) {
      while (i < text.size() && isJsWhiteSpace(text[i])) ++i;
    }
    if (i >= text.size() || text[i] != mark) return false;
    ++i;
  }
  // Nothing may follow the third mark, so "* * *" passes and "****" does not.
  return i == text.size();
}

// "^\s*(\*\s*\*\s*\*|---+|###|#\s*#\s*#|\*\s\*\s\*)\s*$" on a trimmed text.
bool isDocxSeparator(const QString& trimmed) {
  // The length is tested first because all_of is also true for an empty text, which would make
  // each blank paragraph a separator.
  if (trimmed.size() >= 3 && std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c == QLatin1Char('-'); })) {
    return true;
  }
  return isSpacedTriple(trimmed, QLatin1Char('*')) || isSpacedTriple(trimmed, QLatin1Char('#'));
}

using DocxGroup = std::vector<const DocxParagraph*>;

// The comments whose marks stand in the group, anchored to the node of the
// paragraph where each starts (or, with no range, where its reference
// stands); a range running on past its paragraph ends with it.
std::vector<ImportedComment> docxChapterComments(const std::vector<std::pair<const DocxParagraph*, int>>& nodes,
                                                 const QHash<QString, DocxComment>& comments) {
  // A range whose end has not been seen yet: the paragraph it started in, the offset there, and
  // that paragraph's length as the end to fall back on.
  struct Open {
    int node = 0;
    int start = 0;
    int length = 0;
  };
  std::vector<ImportedComment> out;
  QHash<QString, Open> open;
  QSet<QString> done;
  // Ids whose end stood here without a start. Their reference usually follows the end, and without
  // this set it would anchor the comment a second time.
  QSet<QString> ranged;
  const auto anchor = [&](const QString& id, int node, int start, int end) {
    const auto found = comments.constFind(id);
    // Drops ids without a comment, ids already anchored and empty ranges. An empty range does not
    // mark the id as done, so its reference can still anchor the whole paragraph.
    if (found == comments.constEnd() || done.contains(id) || end <= start) return;
    done.insert(id);
    out.push_back({QStringLiteral("import_node_%1").arg(node), start, end, found->text, found->author});
  };
  for (const auto& [p, node] : nodes) {
    const int length = static_cast<int>(p->text.size());
    for (const DocxCommentMark& mark : p->commentMarks) {
      switch (mark.kind) {
        case DocxCommentMark::start:
          open.insert(mark.id, {node, mark.offset, length});
          break;
        case DocxCommentMark::end:
          if (const auto it = open.constFind(mark.id); it != open.constEnd()) {
            // A comment is held by one node. A range from offset 4 of a 20-character paragraph
            // that ends in the next paragraph becomes 4 to 20; one that ends in the same paragraph
            // stops at its end mark.
            anchor(mark.id, it->node, it->start, it->node == node ? mark.offset : it->length);
            open.remove(mark.id);
          } else {
            ranged.insert(mark.id);  // its range began in an earlier chapter, which keeps it
          }
          break;
        case DocxCommentMark::reference:
          // Only a comment without any range gets the whole paragraph here; an open range is still
          // waiting for its end, and anchor refuses one that is already placed.
          if (!open.contains(mark.id) && !ranged.contains(mark.id)) anchor(mark.id, node, 0, length);
          break;
      }
    }
  }
  // Ranges that do not end in this group, for instance because they run into the next chapter. The
  // hash has no fixed order, so neither have these comments among themselves.
  for (auto it = open.constBegin(); it != open.constEnd(); ++it) anchor(it.key(), it->node, it->start, it->length);
  return out;
}

// Builds the editor content and, beside it, a plain text that serves only for the word count. Note
// texts go into both, so they count as words of the chapter.
DetectedChapter buildDocxChapter(const DocxGroup& paragraphs, QString id, QString title, DetectedChapterType type,
                                 const QHash<QString, DocxComment>& comments) {
  std::vector<FormattedParagraph> formatted;
  std::vector<FootnoteEntry> notes;
  std::vector<std::pair<const DocxParagraph*, int>> nodes;
  QString plain;
  for (const DocxParagraph* p : paragraphs) {
    // Empty paragraphs are dropped unless they are headings, so node numbers count the kept
    // paragraphs and not those of the file.
    if (p->text.isEmpty() && p->headingLevel == 0) continue;
    FormattedParagraph out;
    // A heading level wins over a quotation style.
    if (p->headingLevel >= 1 && p->headingLevel <= 6) out.blockType = QStringLiteral("header%1").arg(p->headingLevel);
    else if (p->quote) out.blockType = QStringLiteral("blockquote");
    for (const DocxRun& run : p->runs) {
      out.runs.push_back(FormattedRun{run.text, run.bold, run.italic, run.underline, run.strikethrough});
    }
    // A table comes as text without runs; it would vanish from the content if it were not made one
    // plain run here.
    if (p->runs.empty() && !p->text.isEmpty()) out.runs.push_back(FormattedRun{p->text});
    // Taken before the paragraph is added, so the size is the index it is about to get.
    nodes.emplace_back(p, static_cast<int>(formatted.size()));
    formatted.push_back(std::move(out));
    if (formatted.size() > 1) plain += QLatin1Char('\n');
    plain += p->text;
    for (const DocxNote& note : p->notes) {
      notes.push_back({note.number, note.text});
      plain += QLatin1Char('\n') + note.text;
    }
  }
  DetectedChapter chapter;
  chapter.id = std::move(id);
  chapter.title = std::move(title);
  chapter.content = editorJsonFromParagraphs(formatted, notes);
  chapter.type = type;
  // Reads chapter.title because title itself has been moved from.
  chapter.sectionType = importSectionType(chapter.title, type);
  chapter.wordCount = importWordCount(plain);
  chapter.comments = docxChapterComments(nodes, comments);
  return chapter;
}

QString numbered(const char* prefix, int n) { return QString::fromLatin1(prefix) + QString::number(n); }

// A chapter as a detection plans it; only the winning detection's are built.
struct DocxPlannedChapter {
  // The pointers lead into the paragraph list, which must stay alive and unchanged until the plan
  // is built.
  DocxGroup paragraphs;
  QString id;
  QString title;
  DetectedChapterType type = DetectedChapterType::chapter;
};
using DocxPlan = std::vector<DocxPlannedChapter>;

std::vector<DetectedChapter> buildDocxPlan(const DocxPlan& plan, const QHash<QString, DocxComment>& comments) {
  std::vector<DetectedChapter> chapters;
  chapters.reserve(plan.size());
  for (const DocxPlannedChapter& c : plan) {
    chapters.push_back(buildDocxChapter(c.paragraphs, c.id, c.title, c.type, comments));
  }
  return chapters;
}

// Groups split at heading paragraphs (level 1, or chapter-like texts); the
// heading's text titles the group after it.
template <class IsHeading, class TitleOf>
DocxPlan docxChaptersAt(const std::vector<DocxParagraph>& paragraphs, IsHeading isHeading, TitleOf titleOf) {
  // Text before the first heading becomes an "Untitled" chapter. The paragraphs text, heading "A",
  // text, heading "B", text give ch_0 "Untitled", ch_1 "A" and ch_2 "B".
  DocxPlan chapters;
  DocxGroup group;
  QString title = kDocxUntitled;
  int n = 0;
  for (const DocxParagraph& p : paragraphs) {
    if (!isHeading(p)) {
      group.push_back(&p);
      continue;
    }
    // With no text since the last heading there is no chapter to close: of two headings in a row,
    // the second gives the title.
    if (!group.empty()) {
      chapters.push_back({std::move(group), numbered("ch_", n), title});
      ++n;
    }
    title = titleOf(p);
    // Also brings the vector back to a known empty state after the move above.
    group.clear();
  }
  // A heading at the very end still gets its empty chapter if others came before it. A document of
  // headings alone gives no chapter, so the next detection has its turn.
  if (!group.empty() || !chapters.empty()) chapters.push_back({std::move(group), numbered("ch_", n), title});
  return chapters;
}

DocxPlan docxScenesAtSeparators(const std::vector<DocxParagraph>& paragraphs) {
  DocxPlan scenes;
  DocxGroup group;
  auto finish = [&] {
    // Read before the scene is added: ids count from 0 and titles from 1, so the first is sc_0,
    // "Scene 1".
    const int n = static_cast<int>(scenes.size());
    scenes.push_back({std::move(group), numbered("sc_", n), QStringLiteral("Scene %1").arg(n + 1),
                      DetectedChapterType::scene});
    group.clear();
  };
  for (const DocxParagraph& p : paragraphs) {
    if (isDocxSeparator(jsTrim(p.text))) {
      // Separators at the start or in a row make no empty scenes. The separator paragraph itself
      // goes into no scene.
      if (!group.empty()) finish();
    } else {
      group.push_back(&p);
    }
  }
  if (!group.empty()) finish();
  return scenes;
}

std::vector<DetectedChapter> detectDocxChapters(const std::vector<DocxParagraph>& paragraphs,
                                                const QHash<QString, DocxComment>& comments) {
  // An empty document still gives one chapter, so a preview always has something to show.
  if (paragraphs.empty()) {
    DetectedChapter empty;
    empty.id = QStringLiteral("ch_0");
    empty.title = kDocxUntitled;
    empty.sectionType = QStringLiteral("chapter");
    return {empty};
  }
  // Only level 1 divides; deeper headings stay inside their chapter as heading blocks.
  auto byHeadings = docxChaptersAt(
      paragraphs, [](const DocxParagraph& p) { return p.headingLevel == 1; },
      [](const DocxParagraph& p) { return p.text.isEmpty() ? kDocxUntitled : p.text; });
  // Fewer than two chapters means this sign does not divide the document, and the next one is
  // tried. The plans hold pointers only, so a rejected one costs little.
  if (byHeadings.size() >= 2) return buildDocxPlan(byHeadings, comments);
  auto byPatterns = docxChaptersAt(
      paragraphs,
      [](const DocxParagraph& p) {
        const QString t = jsTrim(p.text);
        // The length limit keeps a long paragraph that merely begins with such a word in the text:
        // 79 characters can be a heading, 80 cannot.
        return t.size() < 80 && isDocxChapterHeading(t);
      },
      [](const DocxParagraph& p) { return jsTrim(p.text); });
  if (byPatterns.size() >= 2) return buildDocxPlan(byPatterns, comments);
  const auto bySeparators = docxScenesAtSeparators(paragraphs);
  if (bySeparators.size() >= 2) return buildDocxPlan(bySeparators, comments);
  // Nothing divides the document, so the whole of it, headings included, becomes one chapter.
  DocxGroup all;
  for (const DocxParagraph& p : paragraphs) all.push_back(&p);
  return {buildDocxChapter(all, QStringLiteral("ch_0"), QStringLiteral("Imported Document"), DetectedChapterType::chapter,
                           comments)};
}

ImportMetadata docxMetadata(const XmlElementTree& core) {
  ImportMetadata metadata;
  const XmlElement root = core.root();
  // Looks the element up by its local name alone. A missing element gives none, an empty one gives
  // empty text.
  auto field = [&](QStringView name) -> std::optional<QString> {
    const XmlElement element = root.firstDescendantNamed(name);
    return element.isNull() ? std::nullopt : std::optional<QString>(element.innerText());
  };
  metadata.title = field(u"title");
  metadata.author = field(u"creator");
  metadata.description = field(u"description");
  return metadata;
}

// The elements named `name` that belong to `container` and not to a table
// nested in it (a table's rows, a row's cells), however they are wrapped.
std::vector<XmlElement> docxOwnElements(const XmlElement& container, QStringView name) {
  std::vector<XmlElement> found;
  // Starts behind the container, so a table passed in as the container is not skipped as a nested
  // one.
  XmlElement e = container.nextInDocument();
  while (!e.isNull() && container.contains(e)) {
    if (e.is(kDocxW, u"tbl")) {
      e = e.nextAfterSubtree();
    } else if (e.is(kDocxW, name)) {
      found.push_back(e);
      // Going past the whole subtree keeps elements of the same name inside a found one out of the
      // list.
      e = e.nextAfterSubtree();
    } else {
      e = e.nextInDocument();
    }
  }
  return found;
}

}  // namespace

DocxParser::DocxParser(zip::ZipLimits zipLimits, xml::XmlTreeLimits xmlLimits)
    : zipLimits_(zipLimits), xmlLimits_(xmlLimits) {}

// Has three outcomes: a failure when a size limit is passed, no preview when the bytes are no
// readable document, and a preview otherwise, with warnings for what was lost. The parts are read
// in an order the later ones rely on, so the body has to stay last.
Outcome DocxParser::parse(const QByteArray& bytes, const QString& fileName) {
  const auto none = [] { return Outcome(std::optional<ImportPreview>()); };
  headingStyleLevels_.clear();
  tableCount_ = 0;

  zip::ZipReader archive(zipLimits_);
  if (const auto opened = archive.open(bytes); !opened.ok()) {
    // Only errors that stand for a limit are passed on as a failure; other zip errors mean it is
    // no usable archive.
    if (auto limit = importLimitError(opened.error(), zipLimits_)) return fail(*limit);
    return none();
  }
  const std::optional<std::size_t> documentIndex = archive.indexOf(QStringLiteral("word/document.xml"));
  // An archive with an entry of this name is taken as encrypted and gives no preview, like one
  // without a body.
  if (!documentIndex || archive.indexOf(QStringLiteral("EncryptedPackage"))) return none();

  // A part that cannot be read counts as missing, one past a limit refuses the file.
  std::optional<ImportReadError> refused;
  // A limit is reported through refused and not through the result, so each call must be followed
  // by a check of it. A damaged tree is still returned, and the caller decides whether its first
  // part is of use.
  auto readPart = [&](std::size_t index) -> std::optional<XmlElementTree> {
    auto content = archive.read(index);
    if (!content.ok()) {
      refused = importLimitError(content.error(), zipLimits_);
      return std::nullopt;
    }
    XmlElementTree tree = XmlElementTree::parse(decodeDocxPart(*content), xmlLimits_);
    if (tree.failure()) refused = importLimitError(*tree.failure());
    return tree;
  };

  // Must come before the body: headingLevelOf and readParagraph look their style ids up in what is
  // stored here.
  if (const auto stylesIndex = archive.indexOf(QStringLiteral("word/styles.xml"))) {
    // Damaged styles keep what was read before the damage.
    const auto styles = readPart(*stylesIndex);
    if (refused) return fail(*refused);
    if (styles) readStyles(*styles);
  }

  ImportMetadata metadata;
  if (const auto coreIndex = archive.indexOf(QStringLiteral("docProps/core.xml"))) {
    const auto core = readPart(*coreIndex);
    if (refused) return fail(*refused);
    // Metadata is taken from an undamaged part only, unlike styles and notes.
    if (core && core->ok()) metadata = docxMetadata(*core);
  }

  // Notes and comments the body refers to; a damaged part keeps what was read.
  footnotes_.clear();
  endnotes_.clear();
  comments_.clear();
  // Foot- and endnotes share this counter across the document, so it is reset once here and not
  // for each part.
  noteCounter_ = 0;
  fieldCount_ = 0;
  qsizetype outsideEntities = 0;
  const std::pair<const char*, QHash<QString, QString>*> noteParts[] = {{"word/footnotes.xml", &footnotes_},
                                                                       {"word/endnotes.xml", &endnotes_}};
  for (const auto& [name, into] : noteParts) {
    if (const auto index = archive.indexOf(QString::fromLatin1(name))) {
      const auto part = readPart(*index);
      if (refused) return fail(*refused);
      if (!part) continue;
      // Both parts have the same build and differ only in the element's name, which is chosen by
      // the map being filled.
      readNotes(*part, into == &footnotes_ ? u"footnote" : u"endnote", *into);
      outsideEntities += part->unresolvedEntityCount();
    }
  }
  if (const auto index = archive.indexOf(QStringLiteral("word/comments.xml"))) {
    const auto part = readPart(*index);
    if (refused) return fail(*refused);
    if (part) readComments(*part);
  }

  const auto document = readPart(*documentIndex);
  if (refused) return fail(*refused);
  if (!document) return none();
  const std::vector<DocxParagraph> paragraphs = readBody(*document);
  outsideEntities += document->unresolvedEntityCount();

  ImportPreview preview;
  preview.format = ImportFormat::docx;
  preview.fileName = fileName;
  preview.chapters = detectDocxChapters(paragraphs, comments_);
  preview.metadata = std::move(metadata);
  auto info = [&](const QString& text) { preview.warnings.push_back({ImportWarningLevel::info, text}); };
  // The total is needed for the damage check below.
  int words = 0;
  for (const DetectedChapter& chapter : preview.chapters) words += chapter.wordCount;
  if (outsideEntities > 0) {
    preview.warnings.push_back(
        {ImportWarningLevel::warning,
         QStringLiteral("The document refers to %1 entity reference(s) that point outside the file; they are never "
                        "loaded, so their text is missing.")
             .arg(outsideEntities)});
  }
  // A body that gave no words but refers to outside entities is reported as incomplete too, even
  // if the parser met no failure.
  if (document->failure() || (words == 0 && outsideEntities > 0)) {
    preview.warnings.push_back(
        {ImportWarningLevel::warning,
         QStringLiteral("The document could not be read to its end; only the text before the damage was imported.")});
  }
  int images = 0;
  int headers = 0;
  int footers = 0;
  // Anchored at both ends: "word/header1.xml" counts and "word/_rels/header1.xml.rels" does not.
  static const QRegularExpression headerPart(QStringLiteral(R"(\Aword/header\d*\.xml\z)"));
  static const QRegularExpression footerPart(QStringLiteral(R"(\Aword/footer\d*\.xml\z)"));
  for (const zip::ZipEntry& entry : archive.entries()) {
    if (entry.isDirectory) continue;
    if (entry.name.startsWith(QLatin1String("word/media/"))) ++images;
    if (headerPart.match(entry.name).hasMatch()) ++headers;
    if (footerPart.match(entry.name).hasMatch()) ++footers;
  }
  if (images > 0) info(QStringLiteral("%1 embedded image(s) found (images are not imported)").arg(images));
  if (tableCount_ > 0) info(QStringLiteral("%1 table(s) converted to formatted table(s)").arg(tableCount_));
  if (headers > 0) info(QStringLiteral("%1 page header(s) not imported").arg(headers));
  if (footers > 0) info(QStringLiteral("%1 page footer(s) not imported").arg(footers));
  if (fieldCount_ > 0) {
    info(QStringLiteral("%1 field(s) (page numbers, dates, cross-references) kept as their shown text only").arg(fieldCount_));
  }
  // Counted from the built chapters, since a comment can be read and still find no text. With 5
  // comments read and 3 anchored, the next message reports 2.
  int anchored = 0;
  for (const DetectedChapter& chapter : preview.chapters) anchored += static_cast<int>(chapter.comments.size());
  if (anchored > 0) info(QStringLiteral("%1 comment(s) imported as comments on their text").arg(anchored));
  if (const int unanchored = static_cast<int>(comments_.size()) - anchored; unanchored > 0) {
    info(QStringLiteral("%1 comment(s) not imported: the text they were attached to could not be found").arg(unanchored));
  }
  return std::optional<ImportPreview>(std::move(preview));
}

// A quotation style by its name or id, as word processors name theirs.
static bool isDocxQuoteStyleName(const QString& lower) {
  // The comparison is exact and the list is in lower case, so callers pass lower-case text.
  for (const char* name : {"quotations", "quotation", "quote", "intense quote", "block text", "block quote"}) {
    if (lower == QLatin1String(name)) return true;
  }
  return false;
}

// Records which style ids mean a heading or a quotation. The name decides and not the id, so a
// style named "heading 2" gives level 2 under whatever id a localised file uses.
void DocxParser::readStyles(const XmlElementTree& styles) {
  headingStyleLevels_.clear();
  quoteStyles_.clear();
  const XmlElement root = styles.root();
  for (const XmlElement style : root.descendants()) {
    if (!style.is(kDocxW, u"style")) continue;
    const QString id = docxAttribute(style, u"styleId").value_or(QString());
    const std::optional<QString> nameValue = docxAttribute(style.firstDescendant(kDocxW, u"name"), u"val");
    if (!nameValue) continue;
    const QString name = nameValue->toLower();
    if (isDocxQuoteStyleName(name)) quoteStyles_.insert(id);
    if (name.startsWith(QLatin1String("heading"))) {
      const qint64 n = docxHeadingNumber(name);
      // Levels outside 1 to 6 are not stored, which leaves such a style to its outline level
      // below.
      if (n >= 1 && n <= 6) headingStyleLevels_.insert(id, static_cast<int>(n));
    }
    const XmlElement outline = style.firstDescendant(kDocxW, u"pPr").firstDescendant(kDocxW, u"outlineLvl");
    // A level taken from the name is not overwritten by the outline level.
    if (outline.isNull() || headingStyleLevels_.contains(id)) continue;
    if (const int level = docxOutlineLevel(outline)) headingStyleLevels_.insert(id, level);
  }
}

std::vector<DocxParagraph> DocxParser::readBody(const XmlElementTree& document) {
  tableCount_ = 0;
  std::vector<DocxParagraph> paragraphs;
  const XmlElement body = document.root().firstDescendant(kDocxW, u"body");
  // Fields are counted over the whole body, tables included. A complex field has several fldChar
  // elements but only one "begin", so it counts once.
  for (const XmlElement e : body.descendants()) {
    if (e.is(kDocxW, u"fldSimple")) ++fieldCount_;
    else if (e.is(kDocxW, u"fldChar") && docxAttribute(e, u"fldCharType") == QStringLiteral("begin")) ++fieldCount_;
  }
  for (const XmlElement child : body.children()) readBodyChild(child, paragraphs);
  return paragraphs;
}

// Appends the paragraphs of one block in document order. Other kinds of blocks, such as section
// properties, add nothing.
void DocxParser::readBodyChild(const XmlElement& child, std::vector<DocxParagraph>& out) {
  if (child.is(kDocxW, u"p")) {
    out.push_back(readParagraph(child));
  } else if (child.is(kDocxW, u"tbl")) {
    if (auto table = readTable(child)) out.push_back(std::move(*table));
  } else if (child.is(kDocxW, u"sdt")) {
    // Content controls nest at most as deep as the tree's depth limit allows.
    for (const XmlElement inner : child.firstDescendant(kDocxW, u"sdtContent").children()) readBodyChild(inner, out);
  }
}

// Asks three sources in turn: the level stored for the style, a number in the style's id, and the
// paragraph's own outline level. 0 means plain text.
int DocxParser::headingLevelOf(const XmlElement& p) const {
  const XmlElement properties = p.firstDescendant(kDocxW, u"pPr");
  if (properties.isNull()) return 0;
  int level = 0;
  const XmlElement style = properties.firstDescendant(kDocxW, u"pStyle");
  if (!style.isNull()) {
    const QString id = docxAttribute(style, u"val").value_or(QString());
    const auto stored = headingStyleLevels_.constFind(id);
    if (stored != headingStyleLevels_.constEnd()) {
      level = stored.value();
    } else {
      // Helps when the styles part is missing or does not know the id: "Heading2" gives 2,
      // "Titre3" gives 3, and "Heading12" is held at 6.
      const QString lower = id.toLower();
      if (lower.startsWith(QLatin1String("heading")) || lower.startsWith(QLatin1String("titre"))) {
        const auto digit = std::find_if(lower.begin(), lower.end(), isAsciiDigit);
        if (digit != lower.end()) level = static_cast<int>(std::min<qint64>(6, docxDigitRun(lower, digit - lower.begin())));
      }
    }
  }
  if (level == 0) {
    const XmlElement outline = properties.firstDescendant(kDocxW, u"outlineLvl");
    if (!outline.isNull()) level = docxOutlineLevel(outline);
  }
  return level;
}

DocxParagraph DocxParser::readParagraph(const XmlElement& p) {
  DocxParagraph paragraph;
  paragraph.headingLevel = headingLevelOf(p);
  const XmlElement style = p.firstDescendant(kDocxW, u"pPr").firstDescendant(kDocxW, u"pStyle");
  if (!style.isNull()) {
    const QString id = docxAttribute(style, u"val").value_or(QString());
    paragraph.quote = quoteStyles_.contains(id) || isDocxQuoteStyleName(id.toLower());
  }
  const auto mark = [&](const XmlElement& e, DocxCommentMark::Kind kind) {
    if (const auto id = docxAttribute(e, u"id")) {
      // The offset is the text gathered before the current run, which fits range marks because
      // they stand between runs.
      paragraph.commentMarks.push_back({*id, kind, static_cast<int>(paragraph.text.size())});
    }
  };
  // Walks all descendants, so runs wrapped in links or insertions are found too, and in document
  // order, which the comment offsets depend on.
  for (const XmlElement run : p.descendants()) {
    if (run.is(kDocxW, u"commentRangeStart")) mark(run, DocxCommentMark::start);
    if (run.is(kDocxW, u"commentRangeEnd")) mark(run, DocxCommentMark::end);
    if (!run.is(kDocxW, u"r")) continue;
    QString text;
    // Direct children only: a run nested deeper comes up in the outer loop itself, and its text
    // would otherwise be added twice. Names not listed here add nothing, among them delText, the
    // text of tracked deletions.
    for (const XmlElement part : run.children()) {
      if (part.namespaceUri() != kDocxW) continue;
      const QString& name = part.localName();
      if (name == QLatin1String("t")) text += part.innerText();
      else if (name == QLatin1String("br")) text += QLatin1Char('\n');
      else if (name == QLatin1String("tab")) text += QLatin1Char('\t');
      else if (name == QLatin1String("sym")) text += docxSymbol(docxAttribute(part, u"char"));
      else if (name == QLatin1String("softHyphen")) text += QChar(0x00AD);
      else if (name == QLatin1String("noBreakHyphen")) text += QChar(0x2011);
      else if (name == QLatin1String("commentReference")) mark(part, DocxCommentMark::reference);
      else if (name == QLatin1String("footnoteReference") || name == QLatin1String("endnoteReference")) {
        // As the RTF reader writes them: "[n]" where the mark stood, the body as a definition.
        const QHash<QString, QString>& notes = name == QLatin1String("footnoteReference") ? footnotes_ : endnotes_;
        const auto body = notes.constFind(docxAttribute(part, u"id").value_or(QString()));
        // A reference without a note body takes no number, so the numbering has no gaps.
        if (body == notes.constEnd()) continue;
        // The number is raised first, so notes count from 1, and the mark added to the text below
        // shows the same number. A note referred to twice is listed twice, under two numbers.
        paragraph.notes.push_back({++noteCounter_, *body});
        text += QStringLiteral("[%1]").arg(noteCounter_);
      }
    }
    // Checked after the children are read: a run that holds only a comment reference has left its
    // mark by now.
    if (text.isEmpty()) continue;
    DocxRun out{text};
    const XmlElement properties = run.firstDescendant(kDocxW, u"rPr");
    if (!properties.isNull()) {
      out.bold = docxFlag(properties, u"b");
      out.italic = docxFlag(properties, u"i");
      out.underline = docxFlag(properties, u"u", true);
      out.strikethrough = docxFlag(properties, u"strike");
    }
    // Text and runs grow together, so the runs joined give exactly the text that the offsets count
    // in.
    paragraph.text += text;
    paragraph.runs.push_back(std::move(out));
  }
  return paragraph;
}

void DocxParser::readNotes(const XmlElementTree& part, QStringView element, QHash<QString, QString>& into) const {
  for (const XmlElement note : part.root().children()) {
    if (!note.is(kDocxW, element)) continue;
    // The separator lines Word keeps among the notes are no notes.
    const QString type = docxAttribute(note, u"type").value_or(QString());
    if (type == QLatin1String("separator") || type == QLatin1String("continuationSeparator") ||
        type == QLatin1String("continuationNotice")) {
      continue;
    }
    // Each paragraph that is not blank becomes a line. A note without any text is stored all the
    // same, so its reference still gets a number.
    QStringList lines;
    for (const XmlElement p : note.descendants()) {
      if (!p.is(kDocxW, u"p")) continue;
      QString line;
      for (const XmlElement t : p.descendants()) {
        if (t.is(kDocxW, u"t")) line += t.innerText();
        else if (t.is(kDocxW, u"tab")) line += QLatin1Char(' ');
      }
      if (!jsTrim(line).isEmpty()) lines << jsTrim(line);
    }
    into.insert(docxAttribute(note, u"id").value_or(QString()), lines.join(QLatin1Char('\n')));
  }
}

void DocxParser::readComments(const XmlElementTree& part) {
  for (const XmlElement comment : part.root().children()) {
    if (!comment.is(kDocxW, u"comment")) continue;
    QStringList lines;
    for (const XmlElement p : comment.descendants()) {
      if (!p.is(kDocxW, u"p")) continue;
      QString line;
      for (const XmlElement t : p.descendants()) {
        if (t.is(kDocxW, u"t")) line += t.innerText();
      }
      if (!jsTrim(line).isEmpty()) lines << jsTrim(line);
    }
    const QString author = jsTrim(docxAttribute(comment, u"author").value_or(QString()));
    // Stored even when the text is empty, so it counts among the comments that parse reports as
    // imported or not.
    comments_.insert(docxAttribute(comment, u"id").value_or(QString()),
                     {author.isEmpty() ? QStringLiteral("Imported comment") : author, lines.join(QLatin1Char('\n'))});
  }
}

// Turns a table into one paragraph of pipe-separated lines, the first row as the header. It is
// called for tables outside other tables only, so a nested one is not counted and its text goes
// into the cell around it.
std::optional<DocxParagraph> DocxParser::readTable(const XmlElement& table) {
  ++tableCount_;
  std::vector<DocxNote> cellNotes;
  std::vector<QStringList> rows;
  qsizetype columns = 0;
  for (const XmlElement row : docxOwnElements(table, u"tr")) {
    QStringList cells;
    for (const XmlElement cell : docxOwnElements(row, u"tc")) {
      // A nested table's text stays part of the cell that holds it.
      QString text;
      for (const XmlElement p : cell.descendants()) {
        if (!p.is(kDocxW, u"p")) continue;
        DocxParagraph read = readParagraph(p);
        // The notes move to the table's paragraph. Comment marks in cells are not taken along, so
        // those comments end up among the ones reported as not imported.
        for (DocxNote& note : read.notes) cellNotes.push_back(std::move(note));
        const QString paragraphText = read.text;
        // Paragraphs of a cell are joined by one space, and empty ones add none.
        if (!text.isEmpty() && !paragraphText.isEmpty()) text += QLatin1Char(' ');
        text += paragraphText;
      }
      // An unescaped bar in the text would begin a new cell.
      cells << text.replace(QLatin1Char('|'), QLatin1String("\\|"));
    }
    // The widest row sets the width and line() fills up the others: rows of 2 and 1 cells both
    // come out with 2.
    columns = std::max(columns, cells.size());
    rows.push_back(std::move(cells));
  }
  // A table without rows gives no paragraph, and line() below can rely on a first row.
  if (rows.empty()) return std::nullopt;
  auto line = [&](QStringList cells) {
    while (cells.size() < columns) cells << QString();
    return QStringLiteral("| ") + cells.join(QLatin1String(" | ")) + QStringLiteral(" |");
  };
  QStringList lines{line(rows.front())};
  QStringList rule;
  for (qsizetype i = 0; i < columns; ++i) rule << QStringLiteral("---");
  // The rule stands directly under the first row, which makes that row the header.
  lines << line(rule);
  for (std::size_t i = 1; i < rows.size(); ++i) lines << line(rows[i]);
  DocxParagraph paragraph;
  // No runs are set; buildDocxChapter makes one plain run of the whole text, so bold or italic
  // inside cells is not kept.
  paragraph.text = lines.join(QLatin1Char('\n'));
  paragraph.notes = std::move(cellNotes);
  return paragraph;
}

}  // namespace tellwick::importing
