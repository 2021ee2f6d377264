#include "features/find_replace/domain/entities/search_result.h"

#include <algorithm>

namespace tellwick::find_replace {

namespace {

struct ContextWindow {
  qsizetype start = 0;   // in the pending text
  qsizetype before = 0;  // characters before the match
  qsizetype length = 0;
};

ContextWindow contextWindowOf(const SearchResult& r) {
  const int lineLength = r.lineEnd - r.lineStart;
  const int s = r.matchStart - r.lineStart;
  const int e = s + r.matchLength;
  const int from = s > kSearchContextLength ? s - kSearchContextLength : 0;
  const int to = std::min(e + kSearchContextLength, lineLength);
  return {r.lineStart + from, s - from, std::max(0, to - from)};
}

}  // namespace

void SearchResult::makeContext() {
  if (hasContext()) return;
  const ContextWindow w = contextWindowOf(*this);
  const QStringView whole = QStringView(pendingText).mid(w.start, w.length);
  context = whole.toString();
  contextBefore = whole.first(std::min(w.before, whole.size())).toString();
  const qsizetype afterFrom = std::min<qsizetype>(w.before + matchLength, whole.size());
  contextAfter = whole.mid(afterFrom).toString();
  pendingText = QString();
}

QStringView SearchResult::contextView() const {
  if (hasContext()) return context;
  const ContextWindow w = contextWindowOf(*this);
  return QStringView(pendingText).mid(w.start, w.length);
}

qsizetype SearchResult::contextBeforeLength() const {
  return hasContext() ? contextBefore.size() : contextWindowOf(*this).before;
}

QString SearchResult::matchedText() const {
  const QStringView whole = contextView();
  const qsizetype from = contextBeforeLength();
  if (matchLength < 0 || from + matchLength > whole.size()) return {};
  return whole.mid(from, matchLength).toString();
}

QString titleMatchKindLabel(TitleMatch::Kind kind) {
  switch (kind) {
    case TitleMatch::Kind::document: return QStringLiteral("Document");
    case TitleMatch::Kind::character: return QStringLiteral("Character");
    case TitleMatch::Kind::location: return QStringLiteral("Location");
    case TitleMatch::Kind::organization: return QStringLiteral("Organization");
    case TitleMatch::Kind::event: return QStringLiteral("Event");
  }
  return {};
}

int ReplaceAllOutcome::totalReplacements() const {
  int total = 0;
  for (const DocumentReplacementCount& c : counts) total += c.count;
  return total;
}

}  // namespace tellwick::find_replace
