#include "platform/log/redact.h"

#include <QRegularExpression>
#include <QString>
#include <initializer_list>
#include <utility>
#include <vector>

namespace tellwick {
namespace redact_detail {

const QString kMask = QStringLiteral("[redacted]");

// Replaces the ranges captured by the given groups of every match.
QString maskGroups(const QString& text, const QRegularExpression& re,
                   std::initializer_list<int> groups) {
  std::vector<std::pair<qsizetype, qsizetype>> ranges;  // start, end
  auto it = re.globalMatch(text);
  while (it.hasNext()) {
    const auto m = it.next();
    for (int g : groups) {
      if (m.capturedStart(g) >= 0 && m.capturedLength(g) > 0) {
        ranges.emplace_back(m.capturedStart(g), m.capturedEnd(g));
      }
    }
  }
  if (ranges.empty()) return text;
  QString out;
  out.reserve(text.size());
  qsizetype pos = 0;
  for (const auto& [start, end] : ranges) {
    if (start < pos) continue;
    out += QStringView(text).mid(pos, start - pos);
    out += kMask;
    pos = end;
  }
  out += QStringView(text).mid(pos);
  return out;
}

// Compiled at once, so that lines logged from several threads only read it.
QRegularExpression compiled(const QString& pattern,
                            QRegularExpression::PatternOptions options = {}) {
  QRegularExpression re(pattern, options);
  re.optimize();
  return re;
}

bool isRunChar(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+' ||
         u == '/' || u == '_' || u == '-';
}

bool isAsciiLetter(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

bool isAsciiDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// A part of a path or identifier: a word, a number, or something short.
bool readsAsWord(QStringView part) {
  if (part.size() <= 8) return true;
  bool letters = true;
  bool digits = true;
  for (QChar c : part) {
    letters = letters && isAsciiLetter(c);
    digits = digits && isAsciiDigit(c);
  }
  return letters || digits;
}

bool looksRandom(QStringView piece, bool padded) {
  if (piece.size() < 32) return false;
  bool letter = false;
  bool digit = false;
  bool plus = false;
  for (QChar c : piece) {
    letter = letter || isAsciiLetter(c);
    digit = digit || isAsciiDigit(c);
    plus = plus || c == u'+';
  }
  if (plus || padded) return true;
  if (!letter || !digit) return false;
  qsizetype start = 0;
  for (qsizetype i = 0; i <= piece.size(); ++i) {
    if (i == piece.size() || piece[i] == u'/' || piece[i] == u'_' || piece[i] == u'-') {
      if (!readsAsWord(piece.mid(start, i - start))) return true;
      start = i + 1;
    }
  }
  return false;
}

QString maskRandomRuns(const QString& text) {
  static const QRegularExpression uuid = compiled(QStringLiteral(
      "[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}"));
  QString out;
  out.reserve(text.size());
  qsizetype i = 0;
  while (i < text.size()) {
    if (!isRunChar(text[i])) {
      out += text[i++];
      continue;
    }
    qsizetype end = i;
    while (end < text.size() && isRunChar(text[end])) ++end;
    qsizetype padEnd = end;
    while (padEnd < text.size() && padEnd - end < 2 && text[padEnd] == u'=') ++padEnd;
    const QStringView run = QStringView(text).mid(i, end - i);
    if (run.size() < 32) {
      out += run;
      i = end;
      continue;
    }
    // UUIDs are ids, not secrets: they split the run into pieces judged alone.
    qsizetype pos = 0;
    auto emitPiece = [&](qsizetype from, qsizetype to, bool last) {
      const QStringView piece = run.mid(from, to - from);
      const bool padded = last && padEnd > end;
      if (looksRandom(piece, padded)) {
        out += kMask;
        if (last) end = padEnd;  // the padding goes with the mask
      } else {
        out += piece;
      }
    };
    auto it = uuid.globalMatch(run);
    while (it.hasNext()) {
      const auto m = it.next();
      emitPiece(pos, m.capturedStart(), false);
      out += m.capturedView();
      pos = m.capturedEnd();
    }
    emitPiece(pos, run.size(), true);
    i = end;
  }
  return out;
}

}  // namespace redact_detail

QString redactSecrets(const QString& text) {
  using namespace redact_detail;
  if (text.isEmpty()) return text;
  using O = QRegularExpression::PatternOption;
  static const QRegularExpression jwt =
      compiled(QStringLiteral("(eyJ[A-Za-z0-9_-]{4,}\\.[A-Za-z0-9_-]{4,}\\.[A-Za-z0-9_-]*)"));
  static const QRegularExpression named = compiled(
      QStringLiteral(
          "(?<![A-Za-z0-9_-])[\"']?"
          "(?:[A-Za-z0-9_-]*(?:api[_-]?key|apikey|token|secret|password|passwd|"
          "passphrase|[_-]key)|licen[cs]e[_-]?code|code[_-]verifier|auth[_-]code|authorization)"
          "[\"']?\\s*[:=]\\s*"
          "(?:\"([^\"]+)\"|'([^']+)'|(?>(?:bearer|basic)\\s+|)([^\\s\"'&,;<>()\\[\\]{}]+))"),
      O::CaseInsensitiveOption);
  static const QRegularExpression shortNamed =
      compiled(QStringLiteral("(?<![A-Za-z0-9_-])(?:key|code)=([^\\s\"'&,;<>()\\[\\]{}]+)"
                              "|\"(?:key|code)\"\\s*:\\s*\"([^\"]+)\""),
               O::CaseInsensitiveOption);
  static const QRegularExpression bearer =
      compiled(QStringLiteral("\\bbearer\\s+([A-Za-z0-9._~+/=-]+)"), O::CaseInsensitiveOption);

  // The AI services' key shapes: "sk-…" (also "sk-ant-…", "sk-proj-…") and "AIza…".
  static const QRegularExpression serviceKey =
      compiled(QStringLiteral("(?<![A-Za-z0-9_-])(sk-[A-Za-z0-9_-]{16,}|AIza[A-Za-z0-9_-]{20,})"));

  QString out = maskGroups(text, jwt, {1});
  out = maskGroups(out, serviceKey, {1});
  out = maskGroups(out, named, {1, 2, 3});
  out = maskGroups(out, shortNamed, {1, 2});
  out = maskGroups(out, bearer, {1});
  return maskRandomRuns(out);
}

}  // namespace tellwick
