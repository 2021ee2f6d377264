/*
 * Turns Markdown text into a list of block nodes whose text is split into nested inline spans.
 * MarkdownParser::parse repairs the UTF-16, splits the text at line feeds and hands the lines to
 * an MdBlockPass, which walks them once, tests each against the block patterns in a fixed order
 * and keeps unfinished paragraphs, lists and code in its fields until something flushes them to
 * nodes. Block text goes back through parseInlineContent to mdParseInline, which calls itself for
 * the content of styled spans. The patterns live in one shared table built on first use, which
 * patternTranslations also exposes. The rest compares spans by value and renders the tree as text.
 */
#include "features/documents/domain/usecases/markdown_parser.h"

#include <QRegularExpression>
#include <array>
#include <functional>
#include <typeinfo>

namespace tellwick::editor::markdown {

namespace {

// The patterns keep their ECMAScript meaning: "\s" is the ECMAScript white
// space set, "." stops only at line terminators, "$" is the end of the line
// (lines hold no line feed), "\w" and "\d" stay ASCII (no Unicode properties).
const QString& mdWhiteSpaceClass() {
  // The body of a character class without its brackets, so that MdPatterns can wrap it both as
  // "[...]" and as "[^...]". The doubled backslashes leave the escapes for the regex engine to
  // read. The set must stay equal to the one in mdIsEcmaSpace, or the patterns and the trimming
  // would disagree on what is blank.
  static const QString ws = QStringLiteral(
      "\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}");
  return ws;
}

// Members are initialised in declaration order and build on each other: ws, nonWs and dot must
// come before the patterns that join them, and entityRef before inlinePatterns, which copies it.
struct MdPatterns {
  QString ws = QLatin1Char('[') + mdWhiteSpaceClass() + QLatin1Char(']');
  QString nonWs = QStringLiteral("[^") + mdWhiteSpaceClass() + QLatin1Char(']');
  QString dot = QStringLiteral("[^\\n\\r\\x{2028}\\x{2029}]");

  // optimize() compiles the pattern now instead of at its first matches. The validity check exists
  // only in builds with assertions; elsewhere an invalid pattern would simply match nothing. The
  // patterns end in "\z" because "$" in PCRE also matches before a final line feed.
  QRegularExpression make(const QString& pattern) const {
    QRegularExpression re(pattern);
    re.optimize();
    Q_ASSERT_X(re.isValid(), "MarkdownParser", qPrintable(re.errorString()));
    return re;
  }

  // "^(#{1,6})\s+(.+)$"
  QRegularExpression heading = make("^(#{1,6})" + ws + "+(" + dot + "+)\\z");
  // "^[-*+]\s+(.+)$"
  QRegularExpression bulletList = make("^[-*+]" + ws + "+(" + dot + "+)\\z");
  // "^\d+\.\s+(.+)$"
  QRegularExpression numberedList = make("^\\d+\\." + ws + "+(" + dot + "+)\\z");
  // "^[-*+]\s+\[([ xX])\]\s+(.+)$"
  QRegularExpression taskList = make("^[-*+]" + ws + "+\\[([ xX])\\]" + ws + "+(" + dot + "+)\\z");
  // "^\|(.+)\|$"
  QRegularExpression tableRow = make("^\\|(" + dot + "+)\\|\\z");
  // "^\|(\s*:?-+:?\s*\|)+\s*$"
  QRegularExpression tableSep = make("^\\|(" + ws + "*:?-+:?" + ws + "*\\|)+" + ws + "*\\z");
  // "^\[\^(\w+)\]:\s+(.+)$"
  QRegularExpression footnoteDef = make("^\\[\\^(\\w+)\\]:" + ws + "+(" + dot + "+)\\z");
  // "^>\s*(.*)$"
  QRegularExpression blockquote = make("^>" + ws + "*(" + dot + "*)\\z");
  // "^(:{3,})\s*(?:\{([^}]+)\}|(\S.*))\s*$"
  QRegularExpression fencedDivOpen = make("^(:{3,})" + ws + "*(?:\\{([^}]+)\\}|(" + nonWs + dot + "*))" + ws + "*\\z");
  // "^(:{3,})\s*$"
  QRegularExpression fencedDivClose = make("^(:{3,})" + ws + "*\\z");
  // "^(    |\t)(.*)$"
  QRegularExpression indentedCode = make("^(    |\\t)(" + dot + "*)\\z");
  // "^```(\w*)$"
  QRegularExpression fencedCodeStart = make(QStringLiteral("^```(\\w*)\\z"));
  // "^```\{([^}]+)\}\s*$"
  QRegularExpression quartoCodeStart = make("^```\\{([^}]+)\\}" + ws + "*\\z");
  // "^```$"
  QRegularExpression fencedCodeEnd = make(QStringLiteral("^```\\z"));
  // "\{@(\w+)\s+([\w.]+)(?:\|([^}]+))?\}"
  QRegularExpression entityRef = make("\\{@(\\w+)" + ws + "+([\\w.]+)(?:\\|([^}]+))?\\}");
  // "^([\w][\w-]*)"
  QRegularExpression divFirstClass = make(QStringLiteral("^([\\w][\\w-]*)"));
  // "\.(\S+)|#(\S+)|(\w[\w-]*)="([^"]*)"|(\w[\w-]*)=(\S+)"
  QRegularExpression divAttribute =
      make("\\.(" + nonWs + "+)|#(" + nonWs + "+)|(\\w[\\w-]*)=\"([^\"]*)\"|(\\w[\\w-]*)=(" + nonWs + "+)");

  // Inline patterns, in precedence order.
  std::array<QRegularExpression, 9> inlinePatterns{
      make(QStringLiteral("`([^`]+)`")),                            // code
      make(QStringLiteral("\\[([^\\]]+)\\]\\(([^)]+)\\)")),         // link
      make("\\*\\*(" + dot + "+?)\\*\\*"),                          // bold
      make("__(" + dot + "+?)__"),                                  // bold
      make("~~(" + dot + "+?)~~"),                                  // strikethrough
      make(QStringLiteral("\\[\\^(\\w+)\\]")),                      // footnote reference
      entityRef,                                                    // entity reference
      make("(?<!\\*)\\*(?!\\*)(" + dot + "+?)(?<!\\*)\\*(?!\\*)"),  // italic
      make("(?<!_)_(?!_)(" + dot + "+?)(?<!_)_(?!_)"),              // italic
  };
};

// The static is constructed once, at the first call, even if several threads arrive together.
// References and pointers into it stay valid until program exit, which patternTranslations relies
// on.
const MdPatterns& mdPatterns() {
  static const MdPatterns patterns;
  return patterns;
}

// Not the same as QChar::isSpace, which accepts U+0085 and rejects U+FEFF. Change it only together
// with mdWhiteSpaceClass.
bool mdIsEcmaSpace(QChar c) {
  const char16_t u = c.unicode();
  return u == 0x09 || u == 0x0A || u == 0x0B || u == 0x0C || u == 0x0D || u == 0x20 || u == 0xA0 || u == 0x1680 ||
         (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 || u == 0x202F || u == 0x205F || u == 0x3000 ||
         u == 0xFEFF;
}

// Trims the ECMAScript white space set, as the reader's rules are written for it.
QString mdTrim(QStringView text) {
  // start and end bound a half-open range. For text that is all white space, start runs up to end,
  // the second loop does not move and the result is empty.
  qsizetype start = 0;
  qsizetype end = text.size();
  while (start < end && mdIsEcmaSpace(text[start])) ++start;
  while (end > start && mdIsEcmaSpace(text[end - 1])) --end;
  return text.mid(start, end - start).toString();
}

// Empty text counts as blank, so an empty line ends a paragraph just as a line of spaces does.
bool mdIsBlank(QStringView text) {
  for (const QChar c : text) {
    if (!mdIsEcmaSpace(c)) return false;
  }
  return true;
}

// Example: "| a | b |" loses one pipe on each side, " a | b " is split at the remaining pipe, and
// the cells are "a" and "b". Only one pipe is taken per side and empty parts are kept, so "||a|"
// gives an empty cell and then "a". The separator row goes through here too.
QStringList mdParseTableRow(const QString& line) {
  QString t = mdTrim(line);
  if (t.startsWith(u'|')) t.remove(0, 1);
  if (t.endsWith(u'|')) t.chop(1);
  QStringList cells;
  for (const QStringView cell : QStringView(t).split(u'|')) cells << mdTrim(cell);
  return cells;
}

QString mdJoinSpans(const InlineSpans& spans) { return spansToString(spans); }

template <class T>
const T* mdAs(const InlineSpan& span) {
  // Compares the exact dynamic type, so the cast is made only when the object really is a T; a
  // class derived from T would give null.
  return typeid(span) == typeid(T) ? static_cast<const T*>(&span) : nullptr;
}

// Lone surrogates become U+FFFD, so the patterns may skip PCRE2's UTF check.
QString mdValidUtf16(const QString& text) {
  // One code unit is replaced by one code unit, so the length and the position of all other
  // characters stay the same.
  QString out = text;
  for (qsizetype i = 0; i < out.size(); ++i) {
    const QChar c = out[i];
    // A proper pair is stepped over as a whole: this increment passes the high half and the loop's
    // own passes the low half, which would otherwise look like a lone surrogate.
    if (c.isHighSurrogate() && i + 1 < out.size() && out[i + 1].isLowSurrogate()) {
      ++i;
    } else if (c.isSurrogate()) {
      // Reached by a low half with no high half before it, and by a high half that ends the text
      // or has no low half after it.
      out[i] = QChar::ReplacementCharacter;
    }
  }
  return out;
}

// Takes the earliest match of the patterns, emits the plain text before it, then the span, and
// goes on behind it. "a **b** c" gives Text "a ", Bold with Text "b" inside, and Text " c". The
// text must already be valid UTF-16, since the searches switch off the engine's own check. Empty
// text gives no spans.
InlineSpans mdParseInline(const QString& text) {
  const auto& patterns = mdPatterns().inlinePatterns;
  constexpr std::size_t kCount = 9;
  constexpr qsizetype kNone = -1;
  // The next match of each pattern at or after the cursor. Searching is over
  // the remaining text (a view, so look-behinds never see consumed text); a
  // pattern is searched again only when its match fell behind the cursor, so
  // the whole line costs about one pass per pattern.
  struct Next {
    bool searched = false;
    // Position in the whole text, not in the view that was searched; kNone after a search means
    // that nothing was found.
    qsizetype start = kNone;
    QRegularExpressionMatch match;
    qsizetype base = 0;  // where the view of `match` began
  };
  std::array<Next, kCount> next;
  const QStringView all(text);
  InlineSpans out;
  qsizetype cursor = 0;
  // Every pattern needs its marker character; one without it in the text
  // can never match, so it is never searched.
  static constexpr char16_t kMarkers[kCount] = {u'`', u'[', u'*', u'_', u'~', u'[', u'{', u'*', u'_'};
  bool anyMarker = false;
  for (std::size_t k = 0; k < kCount; ++k) {
    if (!all.contains(QChar(kMarkers[k]))) {
      // Marked as searched with no match. The base of -1 also keeps the two italic patterns out of
      // the retry below, which asks for a base of 0 or more.
      next[k].searched = true;
      next[k].base = -1;
    } else {
      anyMarker = true;
    }
  }
  // Plain text is the short way out: one TextSpan and no regex run at all.
  if (!anyMarker) {
    if (!text.isEmpty()) out.push_back(std::make_shared<TextSpan>(text));
    return out;
  }
  const auto search = [&](std::size_t k, QRegularExpression::MatchOptions options) {
    Next& n = next[k];
    // The text is valid UTF-16 (see mdValidUtf16); without the check PCRE2
    // does not scan the whole remaining text again at every search.
    n.match = patterns[k].match(all.mid(cursor), 0, QRegularExpression::NormalMatch,
                                options | QRegularExpression::DontCheckSubjectStringMatchOption);
    // Capture positions count from the start of the view, so the base must be kept to turn them
    // into positions in the whole text. With the cursor at 7, a match found at 3 starts at 10.
    n.base = cursor;
    n.searched = true;
    n.start = n.match.hasMatch() ? cursor + n.match.capturedStart(0) : kNone;
  };
  while (cursor < all.size()) {
    for (std::size_t k = 0; k < kCount; ++k) {
      Next& n = next[k];
      // A match that still starts at or after the cursor remains the earliest one for its pattern,
      // so it is kept. A pattern that found nothing is not searched again either, because the
      // remaining text is only a tail of what it has already seen; the look-behinds of the italic
      // patterns are the exception handled next.
      if (!n.searched || (n.start != kNone && n.start < cursor)) {
        // Example: in "**a***b*" the first italic search finds nothing, because the star at 5
        // follows the star at 4. Bold then consumes 0 to 4 and the cursor is 5. In a view that
        // starts there the look-behind sees nothing before the star, so "*b*" matches as italic.
        search(k, QRegularExpression::NoMatchOption);
      } else if (k >= 7 && n.base >= 0 && n.base != cursor && cursor > 0 && all[cursor - 1] == kMarkers[k]) {
        // The italic look-behind sees the consumed marker in the older view;
        // in the remaining text a match may start right at the cursor.
        Next saved = n;
        // Anchored, because only a match exactly at the cursor can be new; further on, the
        // look-behind sees the same character in both views.
        search(k, QRegularExpression::AnchorAtOffsetMatchOption);
        // The failed retry has overwritten the entry, so the later match found earlier must be put
        // back or it would be lost.
        if (n.start == kNone) n = saved;
      }
    }
    std::size_t best = kCount;
    for (std::size_t k = 0; k < kCount; ++k) {
      // The strict comparison leaves a tie to the lower index, which makes the array order the
      // precedence. In "[^1](u)" the link (1) and the footnote reference (5) both start at 0, and
      // the link wins.
      if (next[k].start != kNone && (best == kCount || next[k].start < next[best].start)) best = k;
    }
    if (best == kCount) {
      out.push_back(std::make_shared<TextSpan>(all.mid(cursor).toString()));
      break;
    }
    const Next& n = next[best];
    const QRegularExpressionMatch& m = n.match;
    if (n.start > cursor) out.push_back(std::make_shared<TextSpan>(all.mid(cursor, n.start - cursor).toString()));
    switch (best) {
      case 0:
        // The content of a code span is taken as it stands; markers inside it are not parsed. The
        // same goes for the label and address of a link.
        out.push_back(std::make_shared<CodeSpan>(m.captured(1)));
        break;
      case 1:
        out.push_back(std::make_shared<LinkSpan>(m.captured(1), m.captured(2)));
        break;
      case 2:
      case 3:
        // The nested call gets the text without its markers, so it is shorter at each level and
        // the recursion ends. It has its own match table, so n and m stay valid here.
        out.push_back(std::make_shared<BoldSpan>(mdParseInline(m.captured(1))));
        break;
      case 4:
        out.push_back(std::make_shared<StrikethroughSpan>(mdParseInline(m.captured(1))));
        break;
      case 5:
        out.push_back(std::make_shared<FootnoteRefSpan>(m.captured(1)));
        break;
      case 6:
        // Without a "|" part the id is shown: "{@item a.1|Label}" displays "Label", "{@item a.1}"
        // displays "a.1".
        out.push_back(std::make_shared<EntityRefSpan>(m.captured(1), m.captured(2),
                                                      m.hasCaptured(3) ? m.captured(3) : m.captured(2)));
        break;
      default:
        out.push_back(std::make_shared<ItalicSpan>(mdParseInline(m.captured(1))));
        break;
    }
    // Uses the base of this match and not the cursor, since the match may come from an earlier,
    // longer view. Every pattern consumes at least three characters, so the loop always advances.
    cursor = n.base + m.capturedEnd(0);
  }
  return out;
}

// One block pass over the lines, with the pending state of the rules.
class MdBlockPass {
 public:
  // The parser is held by reference and must outlive the pass.
  MdBlockPass(const MarkdownParser& parser, QStringList lines) : parser_(parser), lines_(std::move(lines)) {}

  // Meant for one call per object, since it moves the nodes out at the end. The first test that
  // accepts a line wins, so the order of the tests is part of the grammar.
  ParsedDocument run() {
    const MdPatterns& p = mdPatterns();
    const qsizetype n = lines_.size();
    // The read... methods return the index of the last line they consumed; the loop's increment
    // then moves to the line after it.
    for (qsizetype i = 0; i < n; ++i) {
      const QString& line = lines_[i];
      // Must stay the first test: inside a fence, lines that look like headings, lists or divs are
      // code. Only a line of exactly three backticks closes it, so one with a trailing space is
      // still code.
      if (fenceOpen_) {
        if (p.fencedCodeEnd.match(line).hasMatch()) {
          flushCodeBlock();
          fenceOpen_ = false;
        } else {
          codeLines_ << line;
        }
        continue;
      }
      if (const auto m = p.quartoCodeStart.match(line); m.hasMatch()) {
        flushAll();
        i = readQuartoCodeBlock(i, m.captured(1));
        continue;
      }
      if (const auto m = p.fencedCodeStart.match(line); m.hasMatch()) {
        flushAll();
        const QString language = m.captured(1);
        // A bare fence stores no value rather than an empty string, so "no language" remains
        // distinguishable in the node.
        codeLanguage_ = language.isEmpty() ? std::nullopt : std::optional<QString>(language);
        fenceOpen_ = true;
        continue;
      }
      // Indentation means code only when no paragraph or list is pending. After paragraph text, an
      // indented line that fits no other test joins the paragraph; after a list item it ends the
      // list and starts a paragraph.
      if (paragraphLines_.isEmpty() && listItems_.empty()) {
        if (const auto m = p.indentedCode.match(line); m.hasMatch()) {
          flushTasks();
          i = readIndentedCode(i, m.captured(2));
          continue;
        }
      }
      if (const auto m = p.fencedDivOpen.match(line); m.hasMatch()) {
        flushAll();
        i = readFencedDiv(i, m);
        continue;
      }
      if (const auto m = p.heading.match(line); m.hasMatch()) {
        flushAll();
        auto node = std::make_shared<HeadingNode>();
        // The number of "#" signs, 1 to 6. Seven do not match, as white space must follow the
        // counted run.
        node->level = static_cast<int>(m.capturedLength(1));
        node->content = parser_.parseInlineContent(m.captured(2));
        nodes_.push_back(std::move(node));
        continue;
      }
      // Each quoted line becomes a node of its own; neighbouring ones are not merged.
      if (const auto m = p.blockquote.match(line); m.hasMatch()) {
        flushAll();
        auto node = std::make_shared<BlockquoteNode>();
        node->content = parser_.parseInlineContent(m.captured(1));
        nodes_.push_back(std::move(node));
        continue;
      }
      if (const auto m = p.footnoteDef.match(line); m.hasMatch()) {
        flushAll();
        auto node = std::make_shared<FootnoteDefNode>();
        node->footnoteId = m.captured(1);
        // Kept as raw text, unlike the content of headings and quotes, which is parsed into spans
        // here.
        node->content = m.captured(2);
        nodes_.push_back(std::move(node));
        continue;
      }
      // A row of pipes is a table only if a separator row follows; otherwise it falls through to
      // the paragraph. The index check must come first, as the last line has no successor.
      if (i + 1 < n && p.tableRow.match(line).hasMatch() && p.tableSep.match(lines_[i + 1]).hasMatch()) {
        flushAll();
        i = readTable(i);
        continue;
      }
      // Tested before the bullet pattern, which would also accept "- [x] a" and keep "[x] a" as
      // the item's text.
      if (const auto m = p.taskList.match(line); m.hasMatch()) {
        flushParagraph();
        flushList();
        const QString mark = m.captured(1);
        tasks_.push_back({parser_.parseInlineContent(m.captured(2)), mark == u"x" || mark == u"X"});
        continue;
      }
      const auto bullet = p.bulletList.match(line);
      // A default match object reports no match, so the second pattern runs only if the first
      // failed.
      const auto numbered = bullet.hasMatch() ? QRegularExpressionMatch() : p.numberedList.match(line);
      if (bullet.hasMatch() || numbered.hasMatch()) {
        const ListKind kind = bullet.hasMatch() ? ListKind::bullet : ListKind::numbered;
        flushParagraph();
        flushTasks();
        // A change of kind ends the list: "- a" followed by "1. b" gives two ListNodes. The
        // written number itself is dropped.
        if (listKind_ != ListKind::none && listKind_ != kind) flushList();
        listKind_ = kind;
        listItems_.push_back({parser_.parseInlineContent((bullet.hasMatch() ? bullet : numbered).captured(1))});
        continue;
      }
      if (mdIsBlank(line)) {
        flushAll();
      } else {
        // Plain text ends a list or task list but not the paragraph, which goes on collecting
        // lines.
        flushList();
        flushTasks();
        paragraphLines_ << line;
      }
    }
    // The text ended inside a fence. The opening line is rebuilt so that nothing typed is lost:
    // "```cpp" and "int x;" become one raw text of two lines. If no line followed the fence, no
    // node is made.
    if (fenceOpen_ && !codeLines_.isEmpty()) {
      auto raw = std::make_shared<RawNode>();
      raw->text = QStringLiteral("```") + codeLanguage_.value_or(QString()) + u'\n' + codeLines_.join(u'\n');
      nodes_.push_back(std::move(raw));
    }
    // Without this, a paragraph or list that runs up to the end of the text would be dropped.
    flushAll();
    return ParsedDocument{std::move(nodes_)};
  }

 private:
  enum class ListKind { none, bullet, numbered };

  void flushParagraph() {
    if (paragraphLines_.isEmpty()) return;
    // A line break inside a paragraph becomes a single space: "a" and "b" on two lines are parsed
    // as "a b", so a styled span may cross the break.
    const QString text = mdTrim(paragraphLines_.join(u' '));
    paragraphLines_.clear();
    if (text.isEmpty()) return;
    auto node = std::make_shared<ParagraphNode>();
    node->content = parser_.parseInlineContent(text);
    nodes_.push_back(std::move(node));
  }
  void flushList() {
    if (listItems_.empty()) return;
    auto node = std::make_shared<ListNode>();
    node->ordered = listKind_ == ListKind::numbered;
    node->items = std::move(listItems_);
    nodes_.push_back(std::move(node));
    // A moved-from vector has no guaranteed content, so it is cleared before reuse. The kind is
    // reset too, or the next list would be compared with a finished one.
    listItems_.clear();
    listKind_ = ListKind::none;
  }
  void flushTasks() {
    if (tasks_.empty()) return;
    auto node = std::make_shared<TaskListNode>();
    node->items = std::move(tasks_);
    nodes_.push_back(std::move(node));
    tasks_.clear();
  }
  // Shared by closed fences and indented code. With no lines collected it does nothing, so an
  // empty fence leaves no node and its language stays set until the next block overwrites or
  // resets it.
  void flushCodeBlock() {
    if (codeLines_.isEmpty()) return;
    auto node = std::make_shared<CodeBlockNode>();
    node->code = codeLines_.join(u'\n');
    node->language = codeLanguage_;
    nodes_.push_back(std::move(node));
    codeLines_.clear();
    codeLanguage_.reset();
  }
  // At most one of the three is pending at a time, because each branch that adds to one first
  // flushes the others. A new kind of pending block must keep to this, or nodes would come out in
  // the wrong order.
  void flushAll() {
    flushParagraph();
    flushList();
    flushTasks();
  }

  qsizetype readIndentedCode(qsizetype first, const QString& firstCode) {
    const QRegularExpression& indented = mdPatterns().indentedCode;
    codeLines_ << firstCode;
    qsizetype last = first;
    for (qsizetype j = first + 1; j < lines_.size(); ++j) {
      if (const auto m = indented.match(lines_[j]); m.hasMatch()) {
        codeLines_ << m.captured(2);
        // A blank line belongs to the code only if the very next line is indented: "    a", "" and
        // "    b" give "a", an empty line and "b", while two empty lines in a row end the block.
        last = j;
      } else if (mdIsBlank(lines_[j]) && j + 1 < lines_.size() && indented.match(lines_[j + 1]).hasMatch()) {
        codeLines_ << QString();
        last = j;
      } else {
        break;
      }
    }
    // An empty fence earlier in the text may have left its language behind; indented code has
    // none.
    codeLanguage_.reset();
    flushCodeBlock();
    return last;
  }

  // Expects the caller to have checked the header line and the separator line after it. The
  // separator gives only the alignments: ":-:" is center, "--:" right, ":--" left and "---" none.
  // Rows are not padded or cut, so a row may have more or fewer cells than there are alignments.
  qsizetype readTable(qsizetype first) {
    const MdPatterns& p = mdPatterns();
    auto table = std::make_shared<TableNode>();
    table->rows.push_back({mdParseTableRow(lines_[first]), true});
    for (const QString& cell : mdParseTableRow(lines_[first + 1])) {
      const bool starts = cell.startsWith(u':');
      const bool ends = cell.endsWith(u':');
      table->alignments.push_back(starts && ends ? TableColumnAlignment::center
                                  : ends         ? TableColumnAlignment::right
                                  : starts       ? TableColumnAlignment::left
                                                 : TableColumnAlignment::none);
    }
    // Already past the separator, so a table without data rows still consumes two lines.
    qsizetype last = first + 1;
    for (qsizetype j = first + 2; j < lines_.size() && p.tableRow.match(lines_[j]).hasMatch(); ++j) {
      table->rows.push_back({mdParseTableRow(lines_[j]), false});
      last = j;
    }
    table->hasHeader = true;
    nodes_.push_back(std::move(table));
    return last;
  }

  qsizetype readFencedDiv(qsizetype first, const QRegularExpressionMatch& open) {
    const MdPatterns& p = mdPatterns();
    auto div = std::make_shared<FencedDivNode>();
    div->colonCount = static_cast<int>(open.capturedLength(1));
    // Only one alternative of the pattern takes part: "::: {.note}" fills group 2 with ".note",
    // and "::: note" fills group 3 with "note".
    const QString attributes = open.hasCaptured(2)   ? open.captured(2)
                               : open.hasCaptured(3) ? open.captured(3)
                                                     : QString();
    std::tie(div->classes, div->attributes) = parser_.parseDivAttributes(attributes);
    int depth = 1;
    QStringList inner;
    // The value for a div that is never closed: it takes all remaining lines and the block pass
    // ends.
    qsizetype last = lines_.size() - 1;
    for (qsizetype j = first + 1; j < lines_.size(); ++j) {
      const QString& line = lines_[j];
      const auto close = p.fencedDivClose.match(line);
      // Closing is tested before opening, because "::::" also fits the opening pattern with its
      // fourth colon as text. With "::: a", "::: b", ":::" and ":::" the depth goes 1, 2, 1, 0,
      // and the inner pair of fences stays in the content.
      if (close.hasMatch() && close.capturedLength(1) >= div->colonCount) {
        if (--depth == 0) {
          last = j;
          break;
        }
      } else if (p.fencedDivOpen.match(line).hasMatch()) {
        ++depth;
      }
      inner << line;
    }
    // The content remains text; no nodes are built from it here.
    div->innerContent = mdTrim(inner.join(u'\n'));
    nodes_.push_back(std::move(div));
    return last;
  }

  qsizetype readQuartoCodeBlock(qsizetype first, const QString& infoString) {
    const MdPatterns& p = mdPatterns();
    auto block = std::make_shared<QuartoCodeBlockNode>();
    block->infoString = infoString;
    // The language ends at the first comma or white space: "python, echo=false" gives "python",
    // while infoString keeps the whole text.
    qsizetype cut = 0;
    while (cut < infoString.size() && infoString[cut] != u',' && !mdIsEcmaSpace(infoString[cut])) ++cut;
    block->language = mdTrim(QStringView(infoString).left(cut));
    QStringList body;
    qsizetype last = lines_.size() - 1;
    for (qsizetype j = first + 1; j < lines_.size(); ++j) {
      if (p.fencedCodeEnd.match(lines_[j]).hasMatch()) {
        last = j;
        break;
      }
      body << lines_[j];
    }
    qsizetype codeStart = 0;
    // Options are read only from the unbroken run of "#|" lines at the top; a later one is code.
    for (; codeStart < body.size() && body[codeStart].startsWith(QLatin1String("#|")); ++codeStart) {
      const QString option = mdTrim(QStringView(body[codeStart]).mid(2));
      const qsizetype colon = option.indexOf(u':');
      // Covers both a missing colon (-1) and an empty key (0). The line is skipped as an option
      // but is still not part of the code.
      if (colon <= 0) continue;
      const QString key = mdTrim(QStringView(option).left(colon));
      QString value = mdTrim(QStringView(option).mid(colon + 1));
      // The length check keeps a lone quote character from counting as both the opening and the
      // closing one. Only the first colon separates, so "cap: a: b" has the value "a: b".
      if (value.size() >= 2 &&
          ((value.startsWith(u'"') && value.endsWith(u'"')) || (value.startsWith(u'\'') && value.endsWith(u'\'')))) {
        value = value.mid(1, value.size() - 2);
      }
      block->options.set(key, value);
    }
    // Blank lines are cut at both ends and kept in between. If all lines are blank, the two
    // indexes meet and the code is empty.
    qsizetype codeEnd = body.size();
    while (codeStart < codeEnd && mdIsBlank(body[codeStart])) ++codeStart;
    while (codeEnd > codeStart && mdIsBlank(body[codeEnd - 1])) --codeEnd;
    block->code = body.mid(codeStart, codeEnd - codeStart).join(u'\n');
    nodes_.push_back(std::move(block));
    return last;
  }

  const MarkdownParser& parser_;
  QStringList lines_;
  std::vector<DocumentNodePtr> nodes_;
  QStringList paragraphLines_;
  std::vector<ListItemNode> listItems_;
  ListKind listKind_ = ListKind::none;
  std::vector<TaskListItemData> tasks_;
  // Used by open fences and by readIndentedCode. flushAll does not touch it; only flushCodeBlock
  // empties it.
  QStringList codeLines_;
  std::optional<QString> codeLanguage_;
  bool fenceOpen_ = false;
};

}  // namespace

// The pointers refer to the shared table, so the caller must not delete them. The indexes into the
// inline patterns must follow their order there; index 6 is left out because it is a copy of
// entityRef, which is listed by itself.
std::vector<PatternTranslation> patternTranslations() {
  const MdPatterns& p = mdPatterns();
  const auto& i = p.inlinePatterns;
  return {
      {"heading", R"re(^(#{1,6})\s+(.+)$)re", &p.heading},
      {"bulletList", R"re(^[-*+]\s+(.+)$)re", &p.bulletList},
      {"numberedList", R"re(^\d+\.\s+(.+)$)re", &p.numberedList},
      {"taskList", R"re(^[-*+]\s+\[([ xX])\]\s+(.+)$)re", &p.taskList},
      {"tableRow", R"re(^\|(.+)\|$)re", &p.tableRow},
      {"tableSep", R"re(^\|(\s*:?-+:?\s*\|)+\s*$)re", &p.tableSep},
      {"footnoteDef", R"re(^\[\^(\w+)\]:\s+(.+)$)re", &p.footnoteDef},
      {"blockquote", R"re(^>\s*(.*)$)re", &p.blockquote},
      {"fencedDivOpen", R"re(^(:{3,})\s*(?:\{([^}]+)\}|(\S.*))\s*$)re", &p.fencedDivOpen},
      {"fencedDivClose", R"re(^(:{3,})\s*$)re", &p.fencedDivClose},
      {"indentedCode", "^(    |\\t)(.*)$", &p.indentedCode},
      {"fencedCodeStart", R"re(^```(\w*)$)re", &p.fencedCodeStart},
      {"quartoCodeStart", R"re(^```\{([^}]+)\}\s*$)re", &p.quartoCodeStart},
      {"fencedCodeEnd", R"re(^```$)re", &p.fencedCodeEnd},
      {"entityRef", R"re(\{@(\w+)\s+([\w.]+)(?:\|([^}]+))?\})re", &p.entityRef},
      {"divFirstClass", R"re(^([\w][\w-]*))re", &p.divFirstClass},
      {"divAttribute", R"re(\.(\S+)|#(\S+)|(\w[\w-]*)="([^"]*)"|(\w[\w-]*)=(\S+))re", &p.divAttribute},
      {"code", R"re(`([^`]+)`)re", &i[0]},
      {"link", R"re(\[([^\]]+)\]\(([^)]+)\))re", &i[1]},
      {"boldStars", R"re(\*\*(.+?)\*\*)re", &i[2]},
      {"boldUnderscores", R"re(__(.+?)__)re", &i[3]},
      {"strikethrough", R"re(~~(.+?)~~)re", &i[4]},
      {"footnoteRef", R"re(\[\^(\w+)\])re", &i[5]},
      {"italicStar", R"re((?<!\*)\*(?!\*)(.+?)(?<!\*)\*(?!\*))re", &i[7]},
      {"italicUnderscore", R"re((?<!_)_(?!_)(.+?)(?<!_)_(?!_))re", &i[8]},
  };
}

// --- values

bool sameSpans(const InlineSpans& a, const InlineSpans& b) {
  // Equal sizes make the index valid for both lists. Spans are compared by content, not by
  // pointer, and order counts; the pointers must not be null.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!a[i]->equals(*b[i])) return false;
  }
  return true;
}

// Gives, for example, "[Text(a), Bold[Text(b)]]", and "[]" for no spans. Text is not escaped, so
// different trees can give the same string; sameSpans is the real comparison.
QString spansToString(const InlineSpans& spans) {
  QStringList parts;
  for (const auto& s : spans) parts << s->toString();
  return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

bool TextSpan::equals(const InlineSpan& other) const {
  const auto* o = mdAs<TextSpan>(other);
  return o && o->text == text;
}
QString TextSpan::toString() const { return QStringLiteral("Text(%1)").arg(text); }

bool StyledSpan::equals(const InlineSpan& other) const {
  // Compares the two dynamic types, so bold and italic with the same children differ. mdAs cannot
  // serve here, because StyledSpan is abstract and no object has it as its exact type. Through
  // sameSpans the comparison descends into the children.
  return typeid(other) == typeid(*this) && sameSpans(static_cast<const StyledSpan&>(other).children, children);
}
QString BoldSpan::toString() const { return QStringLiteral("Bold") + mdJoinSpans(children); }
QString ItalicSpan::toString() const { return QStringLiteral("Italic") + mdJoinSpans(children); }
QString StrikethroughSpan::toString() const { return QStringLiteral("Strikethrough") + mdJoinSpans(children); }

bool CodeSpan::equals(const InlineSpan& other) const {
  const auto* o = mdAs<CodeSpan>(other);
  return o && o->code == code;
}
QString CodeSpan::toString() const { return QStringLiteral("Code(%1)").arg(code); }

bool LinkSpan::equals(const InlineSpan& other) const {
  const auto* o = mdAs<LinkSpan>(other);
  return o && o->text == text && o->url == url;
}
// Both values go into one arg call, so a "%2" within the link text is not taken for a placeholder.
QString LinkSpan::toString() const { return QStringLiteral("Link(%1, %2)").arg(text, url); }

bool EntityRefSpan::equals(const InlineSpan& other) const {
  const auto* o = mdAs<EntityRefSpan>(other);
  return o && o->entityType == entityType && o->entityId == entityId && o->displayText == displayText;
}
QString EntityRefSpan::toString() const {
  return QStringLiteral("EntityRef(%1, %2, %3)").arg(entityType, entityId, displayText);
}

bool FootnoteRefSpan::equals(const InlineSpan& other) const {
  const auto* o = mdAs<FootnoteRefSpan>(other);
  return o && o->footnoteId == footnoteId;
}
QString FootnoteRefSpan::toString() const { return QStringLiteral("FootnoteRef(%1)").arg(footnoteId); }

QString toString(TableColumnAlignment alignment) {
  switch (alignment) {
    case TableColumnAlignment::left:
      return QStringLiteral("left");
    case TableColumnAlignment::center:
      return QStringLiteral("center");
    case TableColumnAlignment::right:
      return QStringLiteral("right");
    case TableColumnAlignment::none:
      // Leaves the switch for the shared return, which also answers for a value outside the
      // enumerators.
      break;
  }
  return QStringLiteral("none");
}

// A linear search keeps the keys unique; a repeated key takes the later value.
void OrderedTextMap::set(const QString& key, const QString& value) {
  for (auto& entry : entries_) {
    if (entry.first == key) {
      entry.second = value;
      return;
    }
  }
  entries_.emplace_back(key, value);
}

// No value means that the key is absent, which differs from a key set to an empty string.
std::optional<QString> OrderedTextMap::value(const QString& key) const {
  for (const auto& entry : entries_) {
    if (entry.first == key) return entry.second;
  }
  return std::nullopt;
}

QString ParagraphNode::toString() const { return QStringLiteral("Paragraph") + mdJoinSpans(content); }
QString HeadingNode::toString() const { return QStringLiteral("Heading%1").arg(level) + mdJoinSpans(content); }
QString ListNode::toString() const {
  QStringList parts;
  for (const auto& item : items) parts << mdJoinSpans(item.content);
  return (ordered ? QStringLiteral("OrderedList(") : QStringLiteral("BulletList(")) + parts.join(QStringLiteral(", ")) +
         u')';
}
QString TaskListNode::toString() const {
  QStringList parts;
  for (const auto& item : items)
    parts << (item.checked ? QStringLiteral("x") : QStringLiteral(" ")) + mdJoinSpans(item.content);
  return QStringLiteral("TaskList(") + parts.join(QStringLiteral(", ")) + u')';
}
// Header rows carry an "H" in front: "Table(Ha|b; 1|2)". The alignments do not appear.
QString TableNode::toString() const {
  QStringList parts;
  for (const auto& row : rows) parts << (row.isHeader ? QStringLiteral("H") : QString()) + row.cells.join(u'|');
  return QStringLiteral("Table(") + parts.join(QStringLiteral("; ")) + u')';
}
QString BlockquoteNode::toString() const { return QStringLiteral("Blockquote") + mdJoinSpans(content); }
QString CodeBlockNode::toString() const {
  return QStringLiteral("CodeBlock(%1, %2)").arg(language.value_or(QStringLiteral("-")), code);
}
// Shows only the number of options, so blocks that differ in option values alone print the same.
QString QuartoCodeBlockNode::toString() const {
  return QStringLiteral("QuartoCodeBlock(%1, %2, %3 options, %4)")
      .arg(language, infoString)
      .arg(options.entries().size())
      .arg(code);
}
QString FencedDivNode::toString() const {
  return QStringLiteral("FencedDiv(%1, %2 attributes, %3, %4)")
      .arg(classes.join(u' '))
      .arg(attributes.entries().size())
      .arg(colonCount)
      .arg(innerContent);
}
QString FootnoteDefNode::toString() const { return QStringLiteral("FootnoteDef(%1, %2)").arg(footnoteId, content); }
QString RawNode::toString() const { return QStringLiteral("Raw(%1)").arg(text); }

// --- parser

ParsedDocument MarkdownParser::parse(const QString& markdown) const {
  // The repair runs once, before the split, so all lines are valid for the searches. Splitting
  // empty text still gives one empty line, which counts as blank and leaves no nodes.
  return MdBlockPass(*this, mdValidUtf16(markdown).split(u'\n')).run();
}

std::pair<QStringList, OrderedTextMap> MarkdownParser::parseDivAttributes(const QString& text) const {
  const MdPatterns& p = mdPatterns();
  QStringList classes;
  OrderedTextMap attributes;
  QString rest = mdTrim(text);
  if (rest.isEmpty()) return {classes, attributes};
  // A leading bare word is a class, and braces after it are opened: "note {.wide #n1 k=v}" gives
  // the classes "note" and "wide" and the attributes id "n1" and k "v".
  if (!rest.startsWith(u'.') && !rest.startsWith(u'#') && !rest.startsWith(u'{')) {
    if (const auto m = p.divFirstClass.match(rest); m.hasMatch()) {
      classes << m.captured(1);
      rest = mdTrim(QStringView(rest).mid(m.capturedLength(1)));
      if (rest.startsWith(u'{') && rest.endsWith(u'}')) rest = mdTrim(QStringView(rest).mid(1, rest.size() - 2));
    }
  }
  // Walks the matches from left to right; text between them that fits no alternative is ignored.
  auto it = p.divAttribute.globalMatch(rest);
  while (it.hasNext()) {
    const auto m = it.next();
    // Asks which group took part rather than whether it is empty, so k="" still sets k to an empty
    // value. The quoted form comes first in the pattern, which lets k="a b" keep its space.
    if (m.hasCaptured(1))
      classes << m.captured(1);
    else if (m.hasCaptured(2))
      attributes.set(QStringLiteral("id"), m.captured(2));
    else if (m.hasCaptured(3))
      attributes.set(m.captured(3), m.captured(4));
    else if (m.hasCaptured(5))
      attributes.set(m.captured(5), m.captured(6));
  }
  return {classes, attributes};
}

// Callers may pass any string, so it is repaired here as well; for lines from parse this changes
// nothing. Nested spans call mdParseInline directly and avoid the extra scan.
InlineSpans MarkdownParser::parseInlineContent(const QString& text) const { return mdParseInline(mdValidUtf16(text)); }

}  // namespace tellwick::editor::markdown
