#include "features/export/domain/usecases/compile/compile_token_resolver.h"

#include <QRegularExpressionMatch>

namespace tellwick::exporting {

namespace {

// The characters a user's "." does not match.
const QString kTokenLineBreakClass = QStringLiteral("[^\\n\\r\\x{2028}\\x{2029}]");

bool tokenIsHexDigit(QChar c) {
  return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
         (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

struct TokenStep {
  QString find;
  QString replace;
  bool isRegex = false;
};

struct TokenStepResult {
  QString text;
  std::vector<InlineSpan> spans;
};

void tokenApplyLiteral(TokenStepResult& state, const TokenStep& step) {
  if (!state.text.contains(step.find)) return;
  qsizetype from = 0;
  while (true) {
    const qsizetype p = state.text.indexOf(step.find, from);
    if (p < 0) break;
    state.text.replace(p, step.find.size(), step.replace);
    state.spans = adjustInlineSpans(state.spans, static_cast<int>(p), static_cast<int>(step.find.size()),
                                    static_cast<int>(step.replace.size()));
    from = p + step.replace.size();
  }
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
    if (!r.find.isEmpty()) steps.push_back({r.find, r.replace, r.isRegex});
  }
  return steps;
}

}  // namespace

std::optional<QString> translateUserPattern(const QString& pattern, int matchLimit) {
  QString out = QStringLiteral("(*LIMIT_MATCH=%1)").arg(matchLimit);
  out.reserve(pattern.size() * 2 + out.size());
  bool inClass = false;
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    const QChar c = pattern[i];
    if (c == QLatin1Char('\\')) {
      if (i + 1 >= pattern.size()) return std::nullopt;
      const QChar next = pattern[i + 1];
      // \uXXXX and \u{X…} are the user's code-unit escapes.
      if (next == QLatin1Char('u')) {
        if (i + 2 < pattern.size() && pattern[i + 2] == QLatin1Char('{')) {
          const qsizetype close = pattern.indexOf(QLatin1Char('}'), i + 3);
          if (close < 0) return std::nullopt;
          out += QStringLiteral("\\x{") + pattern.mid(i + 3, close - i - 3) + QLatin1Char('}');
          i = close;
          continue;
        }
        if (i + 5 < pattern.size() && tokenIsHexDigit(pattern[i + 2]) && tokenIsHexDigit(pattern[i + 3]) &&
            tokenIsHexDigit(pattern[i + 4]) && tokenIsHexDigit(pattern[i + 5])) {
          out += QStringLiteral("\\x{") + pattern.mid(i + 2, 4) + QLatin1Char('}');
          i += 5;
          continue;
        }
        // Without digits it is the letter itself.
        out += QLatin1Char('u');
        ++i;
        continue;
      }
      out += c;
      out += next;
      ++i;
      continue;
    }
    if (inClass) {
      if (c == QLatin1Char(']')) inClass = false;
      out += c;
      continue;
    }
    if (c == QLatin1Char('[')) {
      // "[]" matches nothing and "[^]" anything.
      if (pattern.mid(i, 2) == QLatin1String("[]")) {
        out += QStringLiteral("(?!)");
        ++i;
        continue;
      }
      if (pattern.mid(i, 3) == QLatin1String("[^]")) {
        out += QStringLiteral("[\\s\\S]");
        i += 2;
        continue;
      }
      inClass = true;
      out += c;
      // A "]" right after "[" or "[^" closes the class for the user.
      continue;
    }
    if (c == QLatin1Char('.')) {
      out += kTokenLineBreakClass;
    } else if (c == QLatin1Char('$')) {
      out += QStringLiteral("\\z");
    } else if (c == QLatin1Char('^')) {
      out += QStringLiteral("\\A");
    } else {
      out += c;
    }
  }
  if (inClass) return std::nullopt;
  return out;
}

std::optional<std::vector<PatternMatch>> findAllMatches(const QRegularExpression& expression, const QString& text) {
  std::vector<PatternMatch> matches;
  qsizetype offset = 0;
  const int groups = expression.captureCount();
  // Checked once here: unchecked, the engine checks the whole text on every
  // call, which made a common word's thousands of matches quadratic.
  const QRegularExpression::MatchOptions options = QStringView(text).isValidUtf16()
                                                       ? QRegularExpression::DontCheckSubjectStringMatchOption
                                                       : QRegularExpression::NoMatchOption;
  while (offset <= text.size()) {
    const QRegularExpressionMatch m = expression.match(text, offset, QRegularExpression::NormalMatch, options);
    if (!m.isValid()) return std::nullopt;
    if (!m.hasMatch()) break;
    PatternMatch found{static_cast<int>(m.capturedStart(0)), static_cast<int>(m.capturedLength(0)), {}};
    for (int g = 0; g <= groups; ++g) found.captures << m.captured(g);
    matches.push_back(std::move(found));
    qsizetype next = m.capturedEnd(0);
    if (m.capturedLength(0) == 0) {
      // An empty match moves on by one character, never inside a surrogate pair.
      next += (next < text.size() && text[next].isHighSurrogate() && next + 1 < text.size()) ? 2 : 1;
    }
    offset = next;
  }
  return matches;
}

QString expandCaptures(const QString& replacement, const PatternMatch& match) {
  if (!replacement.contains(QLatin1Char('$'))) return replacement;
  QString out;
  out.reserve(replacement.size());
  for (qsizetype i = 0; i < replacement.size(); ++i) {
    const QChar c = replacement[i];
    qsizetype j = i + 1;
    while (c == QLatin1Char('$') && j < replacement.size() && replacement[j].isDigit() &&
           replacement[j].unicode() < 128) {
      ++j;
    }
    if (c != QLatin1Char('$') || j == i + 1) {
      out += c;
      continue;
    }
    bool ok = false;
    const int k = replacement.mid(i + 1, j - i - 1).toInt(&ok);
    if (ok && k >= 0 && k < match.captures.size()) {
      out += match.captures[k];
    } else {
      out += QStringView(replacement).mid(i, j - i);
    }
    i = j - 1;
  }
  return out;
}

QString CompileTokenResolver::formatDate(const QDateTime& timestamp) {
  static const char* const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
  const QDate date = timestamp.date();
  return QLatin1String(months[date.month() - 1]) + QLatin1Char(' ') + QString::number(date.day()) +
         QStringLiteral(", ") + QString::number(date.year());
}

QString CompileTokenResolver::formatTime(const QDateTime& timestamp) {
  const QTime time = timestamp.time();
  return QStringLiteral("%1:%2").arg(time.hour(), 2, 10, QLatin1Char('0')).arg(time.minute(), 2, 10, QLatin1Char('0'));
}

std::vector<std::pair<QString, QString>> CompileTokenResolver::buildTokenMap(const CompileTokenContext& context) {
  const QString date = formatDate(context.timestamp);
  const qint64 pages = context.wordCount <= 0 ? 0 : (context.wordCount + 249) / 250;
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
  expressions.reserve(steps.size());
  for (const TokenStep& step : steps) {
    expressions.push_back(step.isRegex ? tokenCompileUserPattern(step.find) : std::nullopt);
  }
  std::vector<ExportBlock> out;
  out.reserve(blocks.size());
  for (const ExportBlock& block : blocks) {
    if (block.text.isEmpty()) {
      out.push_back(block);
      continue;
    }
    TokenStepResult state{block.text, block.spans};
    for (std::size_t i = 0; i < steps.size(); ++i) {
      if (!steps[i].isRegex) {
        tokenApplyLiteral(state, steps[i]);
      } else if (expressions[i]) {
        tokenApplyPattern(state, *expressions[i], steps[i].replace);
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

std::optional<QRegularExpression> compileUserPattern(const QString& pattern) {
  const std::optional<QString> translated = translateUserPattern(pattern);
  if (!translated) return std::nullopt;
  QRegularExpression expression(*translated);
  if (!expression.isValid()) return std::nullopt;
  return expression;
}

}  // namespace tellwick::exporting
