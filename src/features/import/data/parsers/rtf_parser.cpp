/*
 * Reads RTF in one pass from left to right and gives either trimmed plain text or formatted
 * paragraphs with footnotes and counts of images and tables. RtfScanner's run sends braces to
 * openGroup and closeGroup and escapes to readBackslash, from where control words go on to act and
 * formatWord. All text passes through output, which picks its buffer by the current state: style
 * name, footnote, table cell or run. Escaped bytes and half surrogate pairs are held back until
 * what follows settles them, so they must be flushed before that state changes. If a formatted
 * scan throws, the editor JSON is built from plain text instead.
 */
#include "features/import/data/parsers/rtf_parser.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "features/import/data/parsers/import_text.h"
#include "platform/text/ecma_text.h"

namespace tellwick::importing {
namespace {

using exporting::serializer::jsTrim;

// Deeper groups share the innermost state, so deep nesting costs nothing.
constexpr std::size_t kRtfMaxStateDepth = 1024;
// Destination names are compared within this many characters after the brace. A name added to
// openGroup must fit, along with the character after it that startsWithWord inspects.
constexpr qsizetype kRtfDestinationLookAhead = 30;

// Windows-1252 at 0x80-0x9F; the five unassigned bytes stay Latin-1.
constexpr char16_t kRtfCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Equality is what output uses to tell whether text continues the current run or starts a new one.
struct RtfFormatState {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikethrough = false;

  bool operator==(const RtfFormatState&) const = default;
};

bool isRtfLetter(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

bool isRtfDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// Characters that end a stretch of plain text.
bool isRtfSpecial(QChar c) { return c == u'{' || c == u'}' || c == u'\\' || c == u'\r' || c == u'\n'; }

// Gives -1 for anything that is no hexadecimal digit; callers test for that before combining two
// values.
int rtfHexValue(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

struct RtfControlWord {
  // A view into the scanned text, valid only as long as that text.
  QStringView name;
  // Empty when no number was written, which keeps "\b" apart from "\b0".
  std::optional<long long> parameter;
  qsizetype end = 0;  // where scanning goes on
};

// At a backslash: the letters, an optional signed number (saturating) and
// one delimiting space.
RtfControlWord readRtfControlWord(QStringView in, qsizetype backslash) {
  RtfControlWord word;
  qsizetype j = backslash + 1;
  while (j < in.size() && isRtfLetter(in[j])) ++j;
  word.name = in.sliced(backslash + 1, j - backslash - 1);
  if (j < in.size() && (in[j] == u'-' || isRtfDigit(in[j]))) {
    const bool negative = in[j] == u'-';
    if (negative) ++j;
    const qsizetype digits = j;
    long long value = 0;
    while (j < in.size() && isRtfDigit(in[j])) {
      // Once past the limit the value stops growing but the digits are still consumed. It stays
      // near ten times the limit at most, so long long cannot overflow.
      value = value > 1'000'000'000'000LL ? value : value * 10 + (in[j].unicode() - '0');
      ++j;
    }
    // A minus sign without digits is consumed but gives no parameter.
    if (j > digits) word.parameter = negative ? -value : value;
  }
  if (j == backslash + 1) {
    // A control symbol: "\*" marks a destination and writes nothing; any
    // other symbol is read as an ordinary character.
    word.end = (j < in.size() && in[j] == u'*') ? j + 1 : j;
    return word;
  }
  // The one space belongs to the control word. A second space is text.
  if (j < in.size() && in[j] == u' ') ++j;
  word.end = j;
  return word;
}

// "\b" and "\b1" switch on, "\b0" switches off.
bool rtfFlagOn(const RtfControlWord& word) { return !word.parameter || *word.parameter != 0; }

// The group opens with this control word itself, not a longer one ("\\footnote", not "\\footnotes").
bool startsWithWord(QStringView head, QStringView word) {
  return head.startsWith(word) && (head.size() == word.size() || !isRtfLetter(head[word.size()]));
}

// Meant for one run, followed by takePlain or takeContent according to the mode. It keeps only a
// view of the input, which must outlive it.
class RtfScanner {
 public:
  RtfScanner(QStringView in, bool formatted) : in_(in), formatted_(formatted) {}

  void run() {
    qsizetype i = 0;
    while (i < in_.size()) {
      const QChar c = in_[i];
      // Tested before the braces, so that "\}" inside a skipped group does not close it.
      if (skipping() && c == u'\\') {
        i = skipEscapeInSkippedGroup(i);
      } else if (c == u'{') {
        openGroup(i);
        ++i;
      } else if (c == u'}') {
        closeGroup();
        ++i;
      } else if (skipping()) {
        ++i;
      } else if (c == u'\\') {
        i = readBackslash(i);
      } else if (c == u'\r' || c == u'\n') {
        // Line ends in the source are RTF's own layout, not text.
        ++i;
      } else {
        qsizetype end = i + 1;
        while (end < in_.size() && !isRtfSpecial(in_[end])) ++end;
        // Bytes read earlier have to be written first, or they would land behind this text.
        flushBytes();
        write(in_.sliced(i, end - i));
        i = end;
      }
    }
    flushBytes();
    settleSurrogate();
    if (formatted_) {
      // A table that runs to the end of the input is still open here. Text without a final "\par"
      // becomes the last paragraph below, while a final "\par" leaves no runs and adds nothing.
      if (inTable_) finishTable();
      flushRun();
      if (!runs_.empty()) endParagraph();
    }
  }

  QString takePlain() { return jsTrim(plain_); }
  RtfContent takeContent() {
    content_.paragraphs = std::move(paragraphs_);
    return std::move(content_);
  }

 private:
  // skip_ holds the depths of skipped groups in ascending order, so its first entry is the
  // outermost. With 2 in the set, a group at depth 3 is skipped as well.
  bool skipping() const { return !skip_.empty() && *skip_.begin() <= depth_; }

  RtfFormatState& top() { return states_.back(); }

  // Inside a skipped group an escape never opens or closes a group; binary
  // data is passed over whole, so braces inside it change nothing.
  qsizetype skipEscapeInSkippedGroup(qsizetype backslash) {
    if (in_.sliced(backslash + 1).startsWith(u"bin")) {
      const RtfControlWord word = readRtfControlWord(in_, backslash);
      // The full name is compared, since a longer control word may also begin with "bin".
      if (word.name == u"bin") return skipBinary(word);
    }
    // May point one past the end after a trailing backslash; the loop in run stops there all the
    // same.
    return backslash + 2;
  }

  qsizetype skipBinary(const RtfControlWord& word) {
    const long long length = word.parameter && *word.parameter > 0 ? *word.parameter : 0;
    // The length is cut to what is left of the input. A missing or negative one counts as 0.
    return word.end + static_cast<qsizetype>(std::min<long long>(length, in_.size() - word.end));
  }

  void openGroup(qsizetype brace) {
    // Pending text belongs to the outer group and must be written before the depth and the state
    // change.
    flushBytes();
    settleSurrogate();
    ++depth_;
    if (formatted_) {
      if (states_.size() < kRtfMaxStateDepth) {
        // The copy lets the inner group inherit the formatting and lose its own changes when it
        // closes.
        states_.push_back(states_.back());
      } else {
        // Groups past the limit are only counted. closeGroup uses up this count before it pops a
        // real state, which keeps both in step.
        ++sharedStates_;
      }
    }
    // A destination is named directly after the brace; any other group is ordinary text.
    if (brace + 1 >= in_.size() || in_[brace + 1] != u'\\') return;
    const QStringView head = in_.sliced(brace + 1).left(kRtfDestinationLookAhead);
    // A footnote, marked as a destination or not (both forms are written).
    if (formatted_ && !skipping() && !footnoteDepth_ &&
        (startsWithWord(head, u"\\*\\footnote") || startsWithWord(head, u"\\footnote"))) {
      footnoteDepth_ = depth_;
      footnoteBuffer_.clear();
      skip_.erase(depth_);
      return;
    }
    // The style sheet is read for the names of heading styles only.
    if (formatted_ && !skipping() && startsWithWord(head, u"\\stylesheet")) {
      stylesheetDepth_ = depth_;
      // Returns before the list of skipped destinations, which also names the style sheet and so
      // drops it in plain mode.
      return;
    }
    // A group directly inside the style sheet describes one style; number and name start afresh
    // for it.
    if (stylesheetDepth_ && depth_ == *stylesheetDepth_ + 1) {
      styleNumber_ = 0;
      styleName_.clear();
    }
    // Numbering written before a list or heading paragraph ("1.\tab"): the
    // reader's own text, not the writer's.
    if (startsWithWord(head, u"\\listtext") || startsWithWord(head, u"\\pntext")) {
      skip_.insert(depth_);
      return;
    }
    // The last entry matches every group marked "\*" before a control word, so destinations
    // unknown to this reader write nothing.
    for (const char16_t* destination : {u"\\fonttbl", u"\\colortbl", u"\\stylesheet", u"\\info", u"\\*\\"}) {
      if (head.startsWith(QStringView(destination))) {
        skip_.insert(depth_);
        return;
      }
    }
    if (head.startsWith(u"\\pict")) {
      // Also reached inside a group that is already skipped, so a picture wrapped in a "\*"
      // destination is counted.
      if (formatted_) ++content_.imageCount;
      skip_.insert(depth_);
    }
  }

  void closeGroup() {
    // Held-back text has to be written while the depth, the state and the buffers are still those
    // of the closing group.
    flushBytes();
    settleSurrogate();
    if (stylesheetDepth_) {
      if (depth_ == *stylesheetDepth_) {
        stylesheetDepth_.reset();
      } else if (depth_ == *stylesheetDepth_ + 1) {
        // "{\s1 Heading 1;}" arrives here as "Heading 1;" with style number 1. Lower-cased and
        // without the semicolon it matches, and style 1 is stored as heading level 1.
        QString name = jsTrim(styleName_).toLower();
        if (name.endsWith(QLatin1Char(';'))) name.chop(1);
        static const QRegularExpression heading(QStringLiteral(R"(\Aheading\s*([1-6])\z)"));
        if (const QRegularExpressionMatch m = heading.match(jsTrim(name)); m.hasMatch()) {
          headingStyles_[styleNumber_] = m.captured(1).toInt();
        }
      }
    }
    if (formatted_ && footnoteDepth_ && *footnoteDepth_ == depth_) {
      ++footnoteCounter_;
      content_.footnotes.push_back({footnoteCounter_, jsTrim(footnoteBuffer_)});
      // Reset before the marker is written, so that "[1]" goes to the surrounding text and not
      // into the note.
      footnoteDepth_.reset();
      footnoteBuffer_.clear();
      // Written before the group's state goes, so it carries the note's flags.
      write(QStringLiteral("[%1]").arg(footnoteCounter_));
    }
    skip_.erase(depth_);
    if (formatted_) {
      // The last state is never popped, so top() stays valid even when the input has more closing
      // braces than opening ones.
      if (sharedStates_ > 0) {
        --sharedStates_;
      } else if (states_.size() > 1) {
        states_.pop_back();
      }
    }
    --depth_;
  }

  qsizetype readBackslash(qsizetype backslash) {
    // A backslash at the very end has nothing to escape and ends the scan.
    if (backslash + 1 >= in_.size()) return in_.size();
    const QChar next = in_[backslash + 1];
    if (next == u'\\' || next == u'{' || next == u'}') {
      flushBytes();
      write(QStringView(&next, 1));
      return backslash + 2;
    }
    if (next == u'\'' && backslash + 3 < in_.size()) {
      const int high = rtfHexValue(in_[backslash + 2]);
      const int low = rtfHexValue(in_[backslash + 3]);
      // Only collected, so that "\'c3\'a9" can decode as one character. A pair that is not
      // hexadecimal writes nothing, but its four characters are consumed all the same.
      if (high >= 0 && low >= 0) pendingBytes_.append(static_cast<char>(high * 16 + low));
      return backslash + 4;
    }
    // Any other escape ends the row of bytes. Line ends in the source do not, so a row may
    // continue on the next line.
    flushBytes();
    if (next == u'\r' || next == u'\n') {
      // A line end after a backslash ends the paragraph; CR LF is one line end.
      qsizetype end = backslash + 2;
      if (next == u'\r' && end < in_.size() && in_[end] == u'\n') ++end;
      paragraphBreak();
      return end;
    }
    const RtfControlWord word = readRtfControlWord(in_, backslash);
    return act(word);
  }

  qsizetype act(const RtfControlWord& word) {
    const QStringView name = word.name;
    if (name == u"par" || name == u"line") {
      paragraphBreak();
    } else if (name == u"tab") {
      write(u"\t");
    } else if (name == u"lquote") {
      write(u"\u2018");
    } else if (name == u"rquote") {
      write(u"\u2019");
    } else if (name == u"ldblquote") {
      write(u"\u201C");
    } else if (name == u"rdblquote") {
      write(u"\u201D");
    } else if (name == u"emdash") {
      write(u"\u2014");
    } else if (name == u"endash") {
      write(u"\u2013");
    } else if (name == u"bullet") {
      write(u"\u2022");
    } else if (name == u"u") {
      return unicodeCharacter(word);
    } else if (name == u"bin") {
      return skipBinary(word);
    } else if (name == u"ansicpg") {
      // Affects bytes flushed from here on; any other page number switches the mapping off.
      windows1252_ = word.parameter && *word.parameter == 1252;
    } else if (formatted_) {
      formatWord(word);
    }
    return word.end;
  }

  void formatWord(const RtfControlWord& word) {
    const QStringView name = word.name;
    if (name == u"b") {
      // Changes only the state of the current group, so closing the group undoes it.
      top().bold = rtfFlagOn(word);
    } else if (name == u"i") {
      top().italic = rtfFlagOn(word);
    } else if (name == u"ul") {
      top().underline = rtfFlagOn(word);
    } else if (name == u"ulnone") {
      top().underline = false;
    } else if (name == u"strike") {
      top().strikethrough = rtfFlagOn(word);
    } else if (name == u"plain") {
      top() = RtfFormatState{};
    } else if (name == u"pict") {
      // Reached only when the word does not open its group; otherwise openGroup has counted the
      // picture and the group is skipped.
      ++content_.imageCount;
    } else if (name == u"s") {
      // The same word numbers a style inside the style sheet and picks the paragraph's style
      // outside it.
      if (stylesheetDepth_) styleNumber_ = word.parameter.value_or(0);
      else paragraphStyle_ = word.parameter.value_or(0);
    } else if (name == u"outlinelevel") {
      outlineLevel_ = static_cast<int>(word.parameter.value_or(-1));
    } else if (name == u"pard") {
      paragraphStyle_ = 0;
      outlineLevel_ = -1;
      // The table is not closed yet, because "\pard\intbl" is a usual start for the next cell. The
      // next text or paragraph break decides.
      if (inTable_) tableEnding_ = true;
    } else if (name == u"intbl" || name == u"trowd") {
      if (!inTable_) {
        // Text written before the table stays a paragraph of its own.
        flushRun();
        if (!runs_.empty()) endParagraph();
      }
      // Also cancels an end announced by "\pard".
      inTable_ = true;
      tableEnding_ = false;
    } else if (name == u"cell" && inTable_) {
      endCell();
    } else if (name == u"row" && inTable_) {
      endRow();
    }
  }

  // One fallback character follows: a plain character or one escaped byte
  // (the usual "\u233\'e9"), never a control word or a brace.
  qsizetype unicodeCharacter(const RtfControlWord& word) {
    if (word.parameter) {
      long long value = *word.parameter;
      // RTF writes values above 32767 as negative 16-bit numbers: -10179 becomes 55357, which is
      // 0xD83D.
      if (value < 0) value += 65536;
      if (value >= 1 && value <= 0x10FFFF) writeCodePoint(static_cast<char32_t>(value));
    }
    const qsizetype end = word.end;
    // No fallback character is written before a brace, and consuming the brace would upset the
    // group depth.
    if (end >= in_.size() || in_[end] == u'{' || in_[end] == u'}') return end;
    if (in_[end] != u'\\') return end + 1;
    const bool escapedByte = end + 3 < in_.size() && in_[end + 1] == u'\'' && rtfHexValue(in_[end + 2]) >= 0 &&
                             rtfHexValue(in_[end + 3]) >= 0;
    return escapedByte ? end + 4 : end;
  }

  // Two \u words spelling a surrogate pair give one character; a lone half
  // becomes U+FFFD, so no unpaired surrogate reaches the document.
  void writeCodePoint(char32_t code) {
    if (code >= 0xD800 && code <= 0xDBFF) {
      settleSurrogate();
      pendingHigh_ = static_cast<char16_t>(code);
      return;
    }
    if (code >= 0xDC00 && code <= 0xDFFF) {
      if (pendingHigh_ != 0) {
        const char16_t pair[2] = {pendingHigh_, static_cast<char16_t>(code)};
        pendingHigh_ = 0;
        // Calls output directly: write is the path for text that ends the wait for a second half.
        output(QStringView(pair, 2));
      } else {
        write(u"\uFFFD");
      }
      return;
    }
    write(QString::fromUcs4(&code, 1));
  }

  void settleSurrogate() {
    if (pendingHigh_ == 0) return;
    // Cleared before the output, so the half is replaced only once.
    pendingHigh_ = 0;
    output(u"\uFFFD");
  }

  void write(QStringView text) {
    settleSurrogate();
    output(text);
  }

  // The order of the tests is the order of precedence: a style name or a footnote takes the text
  // even when a table is open.
  void output(QStringView text) {
    if (!formatted_) {
      plain_ += text;
    } else if (stylesheetDepth_) {
      styleName_ += text;
    } else if (footnoteDepth_) {
      footnoteBuffer_ += text;
    } else if (inTable_ && !tableEnding_) {
      cellText_ += text;
    } else {
      // Text after "\pard" without "\intbl" shows that the table is over, and the table must be
      // stored before this text.
      if (inTable_) finishTable();
      // Compared only when text arrives, so switching a flag on and off with nothing between makes
      // no run.
      if (!(runState_ == top())) {
        flushRun();
        runState_ = top();
      }
      runBuffer_ += text;
    }
  }

  void paragraphBreak() {
    // Plain text and footnotes have no paragraphs of their own, so a break is just a newline in
    // their buffer.
    if (!formatted_ || footnoteDepth_) {
      write(u"\n");
      return;
    }
    settleSurrogate();
    if (inTable_ && !tableEnding_) {
      // A cell of several paragraphs keeps them on one line.
      if (!cellText_.isEmpty()) cellText_ += QLatin1Char(' ');
      return;
    }
    if (inTable_) finishTable();
    flushRun();
    // Called even without runs, so an empty line in the source stays as an empty paragraph. The
    // other callers check for runs first.
    endParagraph();
  }

  // Callers flush the run buffer first, or its text would end up in the next paragraph. Style and
  // outline level are left alone, as they hold until the next "\pard".
  void endParagraph() {
    const auto style = headingStyles_.find(paragraphStyle_);
    int level = style != headingStyles_.end() ? style->second : 0;
    // The style's level wins over the outline level, which counts from 0: "\outlinelevel1" gives
    // "header2".
    if (level == 0 && outlineLevel_ >= 0 && outlineLevel_ <= 5) level = outlineLevel_ + 1;
    if (level > 0) {
      // A heading is bold by its style; the bold the writer set on its runs goes with it.
      for (FormattedRun& run : runs_) run.bold = false;
      paragraphs_.push_back({std::move(runs_), QStringLiteral("header%1").arg(level)});
    } else {
      paragraphs_.push_back({std::move(runs_), QStringLiteral("paragraph")});
    }
    runs_.clear();
  }

  // Cells written out as a pipe table, the way the Word reader keeps tables.
  void endCell() {
    QString cell = jsTrim(cellText_);
    // A bare pipe inside a cell would read as a column border.
    cell.replace(QLatin1Char('|'), QLatin1String("\\|"));
    cellText_.clear();
    row_ << cell;
  }

  void endRow() {
    // Text after the last "\cell" still becomes a cell, but white space alone does not.
    if (!cellText_.trimmed().isEmpty()) endCell();
    cellText_.clear();
    if (!row_.isEmpty()) rows_.push_back(std::exchange(row_, {}));
  }

  void finishTable() {
    // A row left without its "\row" is kept as well.
    endRow();
    inTable_ = false;
    tableEnding_ = false;
    if (rows_.empty()) return;
    qsizetype columns = 0;
    // The widest row sets the column count and shorter ones are padded. Rows of "a", "b" and of
    // "c" alone give two columns, with the second cell of the last row empty.
    for (const QStringList& r : rows_) columns = std::max(columns, r.size());
    const auto line = [&](QStringList cells) {
      while (cells.size() < columns) cells << QString();
      return QStringLiteral("| ") + cells.join(QLatin1String(" | ")) + QStringLiteral(" |");
    };
    QStringList lines{line(rows_.front())};
    QStringList rule;
    for (qsizetype i = 0; i < columns; ++i) rule << QStringLiteral("---");
    // The rule goes under the first row, which makes that row the header.
    lines << line(rule);
    for (std::size_t i = 1; i < rows_.size(); ++i) lines << line(rows_[i]);
    rows_.clear();
    ++content_.tableCount;
    // Text collected before the table must become a paragraph ahead of it.
    flushRun();
    if (!runs_.empty()) endParagraph();
    paragraphs_.push_back({{FormattedRun{lines.join(QLatin1Char('\n'))}}, QStringLiteral("paragraph")});
  }

  void flushRun() {
    if (runBuffer_.isEmpty()) return;
    // Uses the flags the text was written with; top() may have changed since.
    runs_.push_back({runBuffer_, runState_.bold, runState_.italic, runState_.underline, runState_.strikethrough});
    runBuffer_.clear();
  }

  // Escaped bytes in a row decode together: UTF-8 when they form it, else
  // one character per byte (Windows-1252 when the document declares it).
  void flushBytes() {
    if (pendingBytes_.isEmpty()) return;
    // Emptied before decoding, so the bytes cannot be written twice.
    const QByteArray bytes = std::exchange(pendingBytes_, {});
    // C3 A9 is valid UTF-8 and gives one "é". E9 alone is not and gives U+00E9 from its value, and
    // 93 gives U+201C once page 1252 is declared.
    if (const std::optional<QString> utf8 = decodeUtf8Strict(bytes)) {
      write(*utf8);
      return;
    }
    QString text;
    text.reserve(bytes.size());
    for (const char b : bytes) {
      const auto byte = static_cast<unsigned char>(b);
      const bool mapped = windows1252_ && byte >= 0x80 && byte <= 0x9F;
      text.append(QChar(mapped ? kRtfCp1252High[byte - 0x80] : char16_t(byte)));
    }
    write(text);
  }

  QStringView in_;
  bool formatted_;
  int depth_ = 0;
  std::set<int> skip_;
  QByteArray pendingBytes_;
  bool windows1252_ = false;
  char16_t pendingHigh_ = 0;
  QString plain_;

  // Starts with one entry, the state of text outside any group.
  std::vector<RtfFormatState> states_{RtfFormatState{}};
  int sharedStates_ = 0;
  RtfFormatState runState_;
  QString runBuffer_;
  std::vector<FormattedRun> runs_;
  std::vector<FormattedParagraph> paragraphs_;
  std::optional<int> footnoteDepth_;
  QString footnoteBuffer_;
  int footnoteCounter_ = 0;
  std::optional<int> stylesheetDepth_;
  long long styleNumber_ = 0;
  QString styleName_;
  std::map<long long, int> headingStyles_;  // style number to heading level
  long long paragraphStyle_ = 0;
  // Minus one stands for body text, as 0 is already the first heading level.
  int outlineLevel_ = -1;
  bool inTable_ = false;
  bool tableEnding_ = false;  // a \pard in a table: the table ends unless \intbl follows
  QString cellText_;
  QStringList row_;
  std::vector<QStringList> rows_;
  RtfContent content_;
};

// The last resort when a scan fails: escapes and control words removed by pattern.
QString strippedRtf(QStringView rtf) {
  static const QRegularExpression escapedChar(QStringLiteral(R"(\\[\\{}])"));
  static const QRegularExpression hexByte(QStringLiteral(R"(\\'..)"),
                                          QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression controlWord(QStringLiteral(R"(\\[a-z]+-?\d*\s?)"));
  static const QRegularExpression braces(QStringLiteral("[{}]"));
  static const QRegularExpression whiteSpace(QStringLiteral(R"(\s+)"));
  QString text = rtf.toString();
  // Escaped backslashes and braces go first, or their backslash could be taken for the start of a
  // control word.
  text.remove(escapedChar);
  text.remove(hexByte);
  // Replaced by a space and not removed, so the words on either side do not run together. The last
  // step folds the extra spaces.
  text.replace(controlWord, QStringLiteral(" "));
  text.remove(braces);
  text.replace(whiteSpace, QStringLiteral(" "));
  return jsTrim(text);
}

}  // namespace

QString RtfParser::decodeBytes(QByteArrayView bytes) {
  // A file of pure ASCII is valid UTF-8 and returns here; its escapes are left for the scanner.
  if (std::optional<QString> utf8 = decodeUtf8Strict(bytes)) return withoutByteOrderMark(std::move(*utf8));
  // The declaration sits in the header, before any text.
  static const QRegularExpression declared(QStringLiteral(R"(\\ansicpg(\d{1,5}))"));
  const QByteArrayView head = bytes.first(std::min<qsizetype>(bytes.size(), 4096));
  // Latin-1 gives every byte a character, so the search works before the encoding is known.
  const QRegularExpressionMatch match = declared.match(QString::fromLatin1(head));
  // Without a declaration the page is taken as 1252, which goes straight to the table below.
  const int page = match.hasMatch() ? match.captured(1).toInt() : 1252;
  if (page != 1252) {
    QStringDecoder decoder(QByteArray("windows-") + QByteArray::number(page));
    // An unavailable page, or bytes that do not fit it, falls through to Windows-1252, which gives
    // a character for every byte.
    if (decoder.isValid()) {
      QString text = decoder.decode(bytes);
      if (!decoder.hasError()) return text;
    }
  }
  QString text;
  text.reserve(bytes.size());
  for (const char b : bytes) {
    const auto byte = static_cast<unsigned char>(b);
    text.append(QChar(byte >= 0x80 && byte <= 0x9F ? kRtfCp1252High[byte - 0x80] : char16_t(byte)));
  }
  return text;
}

RtfContent RtfParser::parseFormatted(QStringView rtf) const {
  // Exceptions are not caught here; rtfToEditorJson handles them for its own calls.
  RtfScanner scanner(rtf, true);
  scanner.run();
  return scanner.takeContent();
}

std::pair<int, QString> RtfParser::rtfToEditorJson(QStringView rtf) const {
  try {
    RtfContent content = parseFormatted(rtf);
    return {content.imageCount, editorJsonFromParagraphs(content.paragraphs, content.footnotes)};
  } catch (const std::exception&) {
    // The fallback keeps the words only: one paragraph without formatting, no footnotes and an
    // image count of 0.
    FormattedParagraph paragraph;
    paragraph.runs.push_back({rtfToPlainText(rtf)});
    return {0, editorJsonFromParagraphs({paragraph})};
  }
}

QString RtfParser::rtfToPlainText(QStringView rtf) const {
  try {
    RtfScanner scanner(rtf, false);
    scanner.run();
    return scanner.takePlain();
  } catch (const std::exception&) {
    // Works by pattern without tracking groups, so text inside font tables and other destinations
    // stays in the result.
    return strippedRtf(rtf);
  }
}

}  // namespace tellwick::importing
