/*
 * Derives a hit's context, the parts around it and its matched characters on demand from the text
 * its document's results share. A result holds only a pointer and two offsets, so each context
 * call works the line window out again. Without a source the accessors give empty values. Labels
 * for title matches and the replacement total stand beside this.
 */
#include "features/find_replace/domain/entities/search_result.h"

#include <algorithm>

namespace tellwick::find_replace {

namespace {

struct ContextWindow {
  qsizetype start = 0;   // in the text
  qsizetype before = 0;  // characters before the match
  qsizetype length = 0;
};

// Only the 60 characters on each side are looked at for the line's ends.
ContextWindow contextWindowOf(const QString& text, int matchStart, int matchLength) {
  const qsizetype size = text.size();
  const qsizetype start = std::clamp<qsizetype>(matchStart, 0, size);
  const qsizetype end = std::clamp<qsizetype>(start + std::max(matchLength, 0), start, size);
  const QStringView whole(text);
  qsizetype from = std::max<qsizetype>(start - kSearchContextLength, 0);
  const qsizetype breakBefore = whole.mid(from, start - from).lastIndexOf(QLatin1Char('\n'));
  if (breakBefore >= 0) from += breakBefore + 1;
  qsizetype to = std::min<qsizetype>(end + kSearchContextLength, size);
  const qsizetype breakAfter = whole.mid(end, to - end).indexOf(QLatin1Char('\n'));
  if (breakAfter >= 0) to = end + breakAfter;
  return {from, start - from, to - from};
}

// The accessors return references, so a result without a source needs an empty value that outlives
// the call.
const std::string& noDocumentId() {
  static const std::string none;
  return none;
}

const QString& noText() {
  static const QString none;
  return none;
}

}  // namespace

SearchResult SearchResult::over(std::string documentId, QString title, QString text, int matchStart, int matchLength) {
  return {std::make_shared<const SearchedText>(SearchedText{std::move(documentId), std::move(title), std::move(text)}),
          matchStart, matchLength};
}

const std::string& SearchResult::documentId() const { return source_ ? source_->documentId : noDocumentId(); }

const QString& SearchResult::documentTitle() const { return source_ ? source_->title : noText(); }

// The view points into the shared text and holds only while something still owns that text.
QStringView SearchResult::contextView() const {
  if (!source_) return {};
  const ContextWindow w = contextWindowOf(source_->text, matchStart_, matchLength_);
  return QStringView(source_->text).mid(w.start, w.length);
}

qsizetype SearchResult::contextBeforeLength() const {
  return source_ ? contextWindowOf(source_->text, matchStart_, matchLength_).before : 0;
}

QString SearchResult::contextBefore() const { return contextView().first(contextBeforeLength()).toString(); }

QString SearchResult::contextAfter() const {
  const QStringView whole = contextView();
  // A match running past the text's end makes the window shorter than the match, so the cut is
  // held to the window's size.
  const qsizetype from = std::min<qsizetype>(contextBeforeLength() + std::max(matchLength_, 0), whole.size());
  return whole.mid(from).toString();
}

QString SearchResult::matchedText() const {
  // Unlike the context, a range that does not fit gives an empty string instead of a shortened
  // one.
  if (!source_ || matchStart_ < 0 || matchLength_ < 0 || matchStart_ + matchLength_ > source_->text.size()) return {};
  return QStringView(source_->text).mid(matchStart_, matchLength_).toString();
}

QString titleMatchKindLabel(TitleMatch::Kind kind) {
  switch (kind) {
    case TitleMatch::Kind::document: return QStringLiteral("Document");
    case TitleMatch::Kind::character: return QStringLiteral("Character");
    case TitleMatch::Kind::location: return QStringLiteral("Location");
    case TitleMatch::Kind::organization: return QStringLiteral("Organization");
    case TitleMatch::Kind::event: return QStringLiteral("Event");
  }
  // Reached only by a value outside the enumeration.
  return {};
}

int ReplaceAllOutcome::totalReplacements() const {
  int total = 0;
  for (const DocumentReplacementCount& c : counts) total += c.count;
  return total;
}

}  // namespace tellwick::find_replace
