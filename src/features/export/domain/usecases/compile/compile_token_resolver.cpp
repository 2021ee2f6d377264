/*
 * Turns the context into one ordered list of replacement steps, the built-in tokens first and the
 * user's rules after them, and runs each step on the text the step before it left. So a user rule
 * can match a value that a token has just put in. resolveBlocks keeps the text and its spans in
 * one state that both kinds of step edit together, while resolveText runs the same steps on a bare
 * string with no spans. A step that finds nothing, or whose pattern cannot be used, leaves the
 * state as it was.
 */
#include "features/export/domain/usecases/compile/compile_token_resolver.h"

#include <QRegularExpression>

#include "platform/text/ecma_pattern.h"

namespace tellwick::exporting {

namespace {

struct TokenStep {
  QString find;
  QString replace;
  bool isRegex = false;
};

// Span offsets count into this text, so an edit to one without the other would leave the styling
// on the wrong characters.
struct TokenStepResult {
  QString text;
  std::vector<InlineSpan> spans;
};

// True when it replaced something.
bool tokenApplyLiteral(TokenStepResult& state, const TokenStep& step) {
  if (!state.text.contains(step.find)) return false;
  qsizetype from = 0;
  while (true) {
    const qsizetype p = state.text.indexOf(step.find, from);
    if (p < 0) break;
    state.text.replace(p, step.find.size(), step.replace);
    state.spans = adjustInlineSpans(state.spans, static_cast<int>(p), static_cast<int>(step.find.size()),
                                    static_cast<int>(step.replace.size()));
    // Going on behind the inserted text keeps a value that contains its own find text, such as "a"
    // replaced by "aa", from being matched again without end.
    from = p + step.replace.size();
  }
  return true;
}

std::optional<QRegularExpression> tokenCompileUserPattern(const QString& find) { return compileUserPattern(find); }

// False when the pattern is invalid or its search gave up; the state is then untouched.
bool tokenApplyPattern(TokenStepResult& state, const QRegularExpression& expression, const QString& replace) {
  const std::optional<std::vector<PatternMatch>> matches = findAllMatches(expression, state.text);
  if (!matches) return false;
  if (matches->empty()) return true;
  QString text;
  text.reserve(state.text.size());
  std::vector<InlineSpan> spans = state.spans;
  // Matches are positions in the old text, but the spans have already moved with the earlier
  // replacements. With "ab" replaced by "xyz" in "ab--ab", the first match makes shift 1, so the
  // second, found at 4, is adjusted at 5.
  int shift = 0;
  int copied = 0;
  for (const PatternMatch& match : *matches) {
    const QString piece = expandCaptures(replace, match);
    text += QStringView(state.text).mid(copied, match.start - copied);
    text += piece;
    copied = match.start + match.length;
    spans = adjustInlineSpans(spans, match.start + shift, match.length, static_cast<int>(piece.size()));
    shift += static_cast<int>(piece.size()) - match.length;
  }
  text += QStringView(state.text).mid(copied);
  state.text = std::move(text);
  state.spans = std::move(spans);
  return true;
}

std::vector<TokenStep> tokenSteps(const CompileTokenContext& context) {
  std::vector<TokenStep> steps;
  for (auto& [token, value] : CompileTokenResolver::buildTokenMap(context)) steps.push_back({token, value, false});
  for (const UserReplacement& r : context.replacements) {
    // An empty find text would match at the same place again and again, and the literal loop would
    // not end.
    if (!r.find.isEmpty()) steps.push_back({r.find, r.replace, r.isRegex});
  }
  return steps;
}

}  // namespace

QString CompileTokenResolver::formatDate(const QDateTime& timestamp) {
  static const char* const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
  const QDate date = timestamp.date();
  // The timestamp must hold a valid date, since the month picks the array entry. The names are
  // English whatever the system's locale.
  return QLatin1String(months[date.month() - 1]) + QLatin1Char(' ') + QString::number(date.day()) +
         QStringLiteral(", ") + QString::number(date.year());
}

QString CompileTokenResolver::formatTime(const QDateTime& timestamp) {
  const QTime time = timestamp.time();
  return QStringLiteral("%1:%2").arg(time.hour(), 2, 10, QLatin1Char('0')).arg(time.minute(), 2, 10, QLatin1Char('0'));
}

std::vector<std::pair<QString, QString>> CompileTokenResolver::buildTokenMap(const CompileTokenContext& context) {
  const QString date = formatDate(context.timestamp);
  // Rounds up at 250 words a page: 250 words give 1 page, 251 give 2, and none give 0.
  const qint64 pages = context.wordCount <= 0 ? 0 : (context.wordCount + 249) / 250;
  // The document title is not known here, so its token is replaced by nothing. A missing draft
  // date falls back to the date of the timestamp.
  return {
      {QStringLiteral("<$title>"), context.title},
      {QStringLiteral("<$author>"), context.author.value_or(QString())},
      {QStringLiteral("<$date>"), date},
      {QStringLiteral("<$time>"), formatTime(context.timestamp)},
      {QStringLiteral("<$projectTitle>"), context.projectTitle},
      {QStringLiteral("<$documentTitle>"), QString()},
      {QStringLiteral("<$wordcount>"), QString::number(context.wordCount)},
      {QStringLiteral("<$pagecount>"), QString::number(pages)},
      {QStringLiteral("<$draftDate>"), context.draftDate.value_or(date)},
  };
}

QString CompileTokenResolver::resolveText(const QString& text, const CompileTokenContext& context) const {
  if (text.isEmpty()) return text;
  TokenStepResult state{text, {}};
  for (const TokenStep& step : tokenSteps(context)) {
    if (!step.isRegex) {
      tokenApplyLiteral(state, step);
    } else if (const auto expression = tokenCompileUserPattern(step.find)) {
      tokenApplyPattern(state, *expression, step.replace);
    }
  }
  return state.text;
}

std::vector<ExportBlock> CompileTokenResolver::resolveBlocks(const std::vector<ExportBlock>& blocks,
                                                             const CompileTokenContext& context) const {
  const std::vector<TokenStep> steps = tokenSteps(context);
  // Each pattern is translated and compiled once per call, not once per block.
  std::vector<std::optional<QRegularExpression>> expressions;
  // Runs parallel to steps, index for index. An entry is empty for a literal step and for a
  // pattern that did not compile, and the loop below passes over the latter.
  expressions.reserve(steps.size());
  for (const TokenStep& step : steps) {
    expressions.push_back(step.isRegex ? tokenCompileUserPattern(step.find) : std::nullopt);
  }
  std::vector<ExportBlock> out;
  out.reserve(blocks.size());
  for (const ExportBlock& block : blocks) {
    // A block without text skips the user's patterns too, so one that matches the empty string
    // cannot put text into a blank block.
    if (block.text.isEmpty()) {
      out.push_back(block);
      continue;
    }
    TokenStepResult state{block.text, block.spans};
    // Nearly no block holds a token: one look for the tokens' mark spares a
    // search per token (looked for again once a step changed the text).
    static const QString kTokenMark = QStringLiteral("<$");
    // Unset means not looked for since the last change. A value just put in may bring a new mark
    // with it, or the last mark may be gone, so an old answer cannot be kept.
    std::optional<bool> marked;
    for (std::size_t i = 0; i < steps.size(); ++i) {
      if (!steps[i].isRegex) {
        if (steps[i].find.startsWith(kTokenMark)) {
          if (!marked) marked = state.text.contains(kTokenMark);
          if (!*marked) continue;
        }
        if (tokenApplyLiteral(state, steps[i])) marked.reset();
      } else if (expressions[i]) {
        tokenApplyPattern(state, *expressions[i], steps[i].replace);
        marked.reset();
      }
    }
    if (state.text == block.text && state.spans == block.spans) {
      out.push_back(block);
    } else {
      out.push_back(block.copyWith({.text = std::move(state.text), .spans = std::move(state.spans)}));
    }
  }
  return out;
}

}  // namespace tellwick::exporting
