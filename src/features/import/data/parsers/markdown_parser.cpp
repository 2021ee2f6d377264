/*
 * Turns the bytes of imported Markdown files into a preview of chapters and scenes. For one file
 * the text is decoded, its flavour detected and its front matter split off; HeadingSplitter then
 * reads the body line by line and cuts it at level 1 and level 2 headings. Several files take a
 * shorter path: they are sorted by name and each becomes one chapter, with its headings left in
 * the text. Both entry points check the bytes before reading, and one refused file ends the import
 * without a preview.
 */
#include "features/import/data/parsers/markdown_parser.h"

#include <algorithm>
#include <optional>

#include "features/import/data/parsers/import_text.h"
#include "features/import/data/parsers/markdown_patterns.h"
#include "platform/text/ecma_text.h"

namespace tellwick::importing {

namespace {

using exporting::serializer::jsTrim;

// Consecutive lines of the text being split, as offsets: the lines of one
// chapter's own part, or of one scene, always follow each other.
struct LineRun {
  // Minus one marks a run without lines, since 0 is a valid offset.
  qsizetype start = -1;
  qsizetype end = -1;

  // Only the first start and the last end are kept, so everything between them, newlines included,
  // belongs to the run. Lines must be added in order.
  void add(qsizetype lineStart, qsizetype lineEnd) {
    if (start < 0) start = lineStart;
    end = lineEnd;
  }
  // The offsets mean something only in the text they were taken from, here the splitter's own
  // text_.
  QString trimmedIn(const QString& text) const { return start < 0 ? QString() : jsTrim(text.mid(start, end - start)); }
};

// A fence opens with ``` or ~~~ (after up to three spaces, as Markdown
// allows) and closes at the next fence line of the same kind.
char16_t fenceKind(QStringView line) {
  // A fourth space is left in place, so the line is then no fence.
  qsizetype i = 0;
  while (i < 3 && i < line.size() && line[i] == QLatin1Char(' ')) ++i;
  const QStringView rest = line.mid(i);
  if (rest.startsWith(u"```")) return u'`';
  if (rest.startsWith(u"~~~")) return u'~';
  // Zero is also the value of openFence_ when no fence is open.
  return 0;
}

DetectedChapter makeItem(QString id, QString title, QString content, DetectedChapterType type, int level) {
  DetectedChapter item;
  item.id = std::move(id);
  item.title = std::move(title);
  // Must come before the move below, which leaves content unspecified. For the same reason the
  // section type is read from item.title and not from title.
  item.wordCount = importWordCount(content);
  item.content = std::move(content);
  item.type = type;
  item.level = level;
  item.sectionType = importSectionType(item.title, type);
  return item;
}

// A single-use state machine over text_. A line goes to the open scene if there is one, otherwise
// to the chapter, and each heading closes what was open before it. The line runs are offsets, so
// text_ must not change after the constructor.
class HeadingSplitter {
 public:
  // The chapter title starts as the file's title, so text before the first "# " heading becomes a
  // chapter named after the file.
  HeadingSplitter(const QString& body, const QString& fileName)
      : text_(body), fileTitle_(titleFromFileName(fileName)), chapterTitle_(fileTitle_) {
    // The pair has to go first; replacing lone returns first would turn each "\r\n" into two
    // newlines.
    text_.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text_.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  }

  std::vector<DetectedChapter> split() {
    qsizetype start = 0;
    while (true) {
      const qsizetype newline = text_.indexOf(QLatin1Char('\n'), start);
      const qsizetype end = newline < 0 ? text_.size() : newline;
      takeLine(start, end);
      if (newline < 0) break;
      start = newline + 1;
    }
    // No heading follows the last chapter, so it is closed here.
    finishChapter();
    if (chapters_.empty()) {
      // Reached only when the body has no heading and nothing but white space. Even an empty file
      // thus gives one chapter.
      chapters_.push_back(makeItem(QStringLiteral("md_0"), fileTitle_, jsTrim(text_), DetectedChapterType::chapter, 0));
    }
    return std::move(chapters_);
  }

 private:
  void takeLine(qsizetype start, qsizetype end) {
    const QStringView line = QStringView(text_).mid(start, end - start);
    // Inside a fenced code block a "# " line is a comment, not a heading.
    if (openFence_ == 0) {
      // "## A" fails this test, because a "#" and not white space follows the first mark. "### A"
      // fails both tests and stays in the content as ordinary text.
      if (const auto rest = markdown_patterns::headingRest(line, 1)) {
        // Has to run before the fields below are reset, since it builds the finished chapter from
        // them.
        finishChapter();
        // Set only after finishChapter, which otherwise would take an empty preamble for an empty
        // chapter under a heading and keep it.
        sawHeading_ = true;
        chapterTitle_ = jsTrim(rest->toString());
        chapterLines_ = {};
        scenes_.clear();
        // Scene ids start again at "sc_0", so they are unique only within their chapter.
        sceneCounter_ = 0;
        return;
      }
      if (const auto rest = markdown_patterns::headingRest(line, 2)) {
        finishScene();
        sawHeading_ = true;
        sceneTitle_ = jsTrim(rest->toString());
        sceneLines_ = {};
        return;
      }
    }
    // Fence lines are content too and fall through to the add below. A "~~~" inside a "```" block
    // changes nothing, and a fence that is never closed keeps the rest of the text free of
    // headings.
    if (const char16_t kind = fenceKind(line)) {
      if (openFence_ == 0) {
        openFence_ = kind;
      } else if (kind == openFence_) {
        openFence_ = 0;
      }
    }
    (sceneTitle_ ? sceneLines_ : chapterLines_).add(start, end);
  }

  // Does nothing when no scene is open, so callers need not check.
  void finishScene() {
    if (!sceneTitle_) return;
    scenes_.push_back(makeItem(QStringLiteral("sc_%1").arg(sceneCounter_), *sceneTitle_, sceneLines_.trimmedIn(text_),
                               DetectedChapterType::scene, 1));
    ++sceneCounter_;
    sceneTitle_.reset();
  }

  void finishChapter() {
    // The last scene must be in scenes_ before the test for emptiness and the move below.
    // "Intro\n# One\ntext\n## A\nbody" gives md_0 with "Intro", then md_1 titled "One" with "text"
    // and the child sc_0 titled "A".
    finishScene();
    QString content = chapterLines_.trimmedIn(text_);
    // An empty preamble before the first heading makes nothing.
    if (content.isEmpty() && scenes_.empty() && chapters_.empty() && !sawHeading_) return;
    // The chapter counts its own words only: its scenes are items of their own.
    DetectedChapter chapter = makeItem(QStringLiteral("md_%1").arg(chapters_.size()), chapterTitle_, std::move(content),
                                       DetectedChapterType::chapter, 0);
    chapter.children = std::move(scenes_);
    // A moved-from vector has no promised content, and the next chapter must start without scenes.
    scenes_.clear();
    chapters_.push_back(std::move(chapter));
  }

  QString text_;
  // Declared before chapterTitle_, which is initialised from it; members are initialised in order
  // of declaration.
  const QString fileTitle_;
  std::vector<DetectedChapter> chapters_;
  QString chapterTitle_;
  LineRun chapterLines_;
  std::vector<DetectedChapter> scenes_;
  int sceneCounter_ = 0;
  // Holding a value means that a scene is open.
  std::optional<QString> sceneTitle_;
  LineRun sceneLines_;
  bool sawHeading_ = false;
  char16_t openFence_ = 0;
};

bool nameIsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// "007" becomes "7", and "000" becomes empty, which sorts below any other number.
QStringView withoutLeadingZeros(QStringView digits) {
  qsizetype i = 0;
  while (i < digits.size() && digits[i] == QLatin1Char('0')) ++i;
  return digits.mid(i);
}

bool fitsInt64(QStringView digits) {
  const QStringView significant = withoutLeadingZeros(digits);
  if (significant.size() != 19) return significant.size() < 19;
  // With equal lengths, comparing digit by digit gives the numeric order, so nothing has to be
  // converted.
  return significant.compare(u"9223372036854775807") <= 0;
}

int orderSign(qsizetype value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

int compareTokens(QStringView a, QStringView b, bool digitsA, bool digitsB) {
  if (digitsA && digitsB && fitsInt64(a) && fitsInt64(b)) {
    const QStringView x = withoutLeadingZeros(a), y = withoutLeadingZeros(b);
    // Without leading zeros, the number with fewer digits is the smaller one: 2 comes before 10.
    if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    return orderSign(x.compare(y));
  }
  return orderSign(a.toString().toLower().compare(b.toString().toLower()));
}

}  // namespace

// Walks both names in step, one run of digits or non-digits at a time. For "ch2.md" and "ch10.md"
// the runs "ch" are equal, then 2 against 10 decides.
int MarkdownParser::naturalCompare(const QString& a, const QString& b) {
  qsizetype i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const bool digitsA = nameIsDigit(a[i]), digitsB = nameIsDigit(b[j]);
    qsizetype endA = i, endB = j;
    while (endA < a.size() && nameIsDigit(a[endA]) == digitsA) ++endA;
    while (endB < b.size() && nameIsDigit(b[endB]) == digitsB) ++endB;
    const int order = compareTokens(QStringView(a).mid(i, endA - i), QStringView(b).mid(j, endB - j), digitsA, digitsB);
    if (order != 0) return order;
    i = endA;
    j = endB;
  }
  // Compares the full lengths, which also settles names that differ only in leading zeros: "1"
  // comes before "01".
  return orderSign(a.size() - b.size());
}

ImportRead MarkdownParser::parse(const QByteArray& bytes, const QString& fileName) const {
  if (auto refused = importNotTextError(bytes)) return fail(*refused);
  return std::optional(previewOf(bytes, fileName));
}

ImportRead MarkdownParser::parseMultiple(const std::vector<ImportFile>& files) const {
  // All files are checked before any is read. The first refused one, in the order given, supplies
  // the error.
  for (const ImportFile& file : files) {
    if (auto refused = importNotTextError(file.bytes, file.name)) return fail(*refused);
  }
  return std::optional(previewOfFiles(files));
}

ImportPreview MarkdownParser::previewOf(const QByteArray& bytes, const QString& fileName) const {
  const DecodedImportText decoded = decodeImportTextWithFallback(bytes);
  const QString& text = decoded.text;
  // Looks at the whole text, because a "format:" entry usually sits in the front matter that the
  // next step removes.
  const exporting::MarkdownFlavor flavor = codec_.detectFlavor(fileName, text);
  const FrontMatterSplit split = codec_.extractFrontMatter(text);

  ImportPreview preview;
  preview.format = ImportFormat::markdown;
  preview.fileName = fileName;
  preview.chapters = HeadingSplitter(split.body, fileName).split();
  if (decoded.fallback) preview.warnings.push_back(windows1252Warning());
  const QString fileTitle = titleFromFileName(fileName);
  if (preview.chapters.size() == 1 && preview.chapters.front().title == fileTitle) {
    preview.warnings.push_back(
        {ImportWarningLevel::info, QStringLiteral("No headings detected — entire file imported as a single chapter.")});
  }
  const std::optional<FrontMatter>& frontMatter = split.frontMatter;
  // The file's title stands in when there is no front matter or its title is not a text.
  preview.metadata.title = frontMatter && frontMatter->title ? *frontMatter->title : fileTitle;
  if (frontMatter) {
    preview.metadata.author = frontMatter->author;
    preview.frontMatter = MarkdownCodec::displayTexts(*frontMatter);
    preview.frontMatterJson = MarkdownCodec::toJson(*frontMatter);
  }
  const bool quarto = flavor == exporting::MarkdownFlavor::quarto;
  if (quarto) {
    const QString summary = codec_.quartoElementSummary(split.body);
    // A ".qmd" file may hold none of the counted elements; then no warning is added.
    if (!summary.isEmpty()) {
      preview.warnings.push_back({ImportWarningLevel::info, QStringLiteral("Quarto elements detected: ") + summary});
    }
  }
  preview.flavorLabel = quarto ? QStringLiteral("Quarto") : QStringLiteral("Markdown");
  return preview;
}

ImportPreview MarkdownParser::previewOfFiles(const std::vector<ImportFile>& files) const {
  // Pointers spare copying the files' bytes while sorting; they stay valid because the list
  // outlives this call.
  std::vector<const ImportFile*> sorted;
  sorted.reserve(files.size());
  for (const ImportFile& file : files) sorted.push_back(&file);
  // Names that compare equal, such as two differing only in case, keep the order they were given
  // in.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const ImportFile* a, const ImportFile* b) { return naturalCompare(a->name, b->name) < 0; });

  ImportPreview preview;
  preview.format = ImportFormat::markdown;
  preview.fileName = QStringLiteral("%1 files").arg(files.size());
  bool quarto = false;
  QStringList legacy;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    const ImportFile& file = *sorted[i];
    // One ".qmd" name labels the whole set. The texts themselves are not searched for Quarto
    // elements here.
    quarto = quarto || file.name.endsWith(QLatin1String(".qmd"));
    // The front matter is dropped; line ends stay as the file has them.
    const DecodedImportText decoded = decodeImportTextWithFallback(file.bytes);
    if (decoded.fallback) legacy << file.name;
    QString body = jsTrim(codec_.extractFrontMatter(decoded.text).body);
    // The number follows the sorted order, so md_0 is the first file by name.
    preview.chapters.push_back(makeItem(QStringLiteral("md_%1").arg(i), titleFromFileName(file.name), std::move(body),
                                        DetectedChapterType::chapter, 0));
  }
  preview.warnings.push_back(
      {ImportWarningLevel::info,
       QStringLiteral("%1 file(s) imported as separate chapters, sorted by filename.").arg(files.size())});
  if (!legacy.isEmpty()) {
    preview.warnings.push_back({ImportWarningLevel::info,
                                QStringLiteral("Not valid UTF-8 and without a byte-order mark, read as Windows-1252: %1")
                                    .arg(legacy.join(QStringLiteral(", ")))});
  }
  preview.flavorLabel = quarto ? QStringLiteral("Quarto") : QStringLiteral("Markdown");
  return preview;
}

}  // namespace tellwick::importing
