/*
 * Keeps a text as one shared block of three parts that use the same offsets: the string, the
 * attribution spans and the placeholder table. Methods that insert or remove characters must shift
 * all three alike: they check the range, change the string, let the span set move its spans and
 * then rebuild the table with new keys. The first write through d in a changing method detaches
 * the block from other copies. Text ranges leave out their end, while attribution ranges include
 * it.
 */
#include "platform/text/spanned_text.h"

#include <QHash>
#include <QStringList>
#include <stdexcept>

namespace tellwick {

class SpannedTextData : public QSharedData {
 public:
  QString text;  // placeholders as U+FFFC
  SpanSet spans;
  PlaceholderMap placeholders;
};

namespace {

// The static pointer keeps a reference of its own, so a write through a default-constructed text
// finds the block shared and detaches, and this block stays empty.
const QSharedDataPointer<SpannedTextData>& spannedTextEmptyData() {
  static const QSharedDataPointer<SpannedTextData> empty(new SpannedTextData);
  return empty;
}

bool spannedTextSamePlaceholders(const PlaceholderMap& a, const PlaceholderMap& b) {
  if (a.size() != b.size()) return false;
  // With equal sizes one end test serves both iterators. Two null placeholders match; a null and a
  // set one do not.
  for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
    if (i->first != j->first) return false;
    if (i->second != j->second && !(i->second && j->second && i->second->equals(*j->second))) return false;
  }
  return true;
}

}  // namespace

SpannedText::SpannedText() : d(spannedTextEmptyData()) {}

SpannedText::SpannedText(const QString& text, SpanSet spans, const PlaceholderMap& placeholders)
    : d(new SpannedTextData) {
  d->text = text;
  // Ascending order matters, since each insert pushes later characters on by one: "abc" with
  // placeholders at 1 and 3 becomes a, placeholder, b, placeholder, c.
  for (const auto& [offset, placeholder] : placeholders) {
    // An offset past the end puts the placeholder at the end.
    const int at = std::clamp(offset, 0, static_cast<int>(d->text.size()));
    d->text.insert(at, placeholderCharacter);
    d->placeholders[at] = placeholder;
  }
  d->spans = std::move(spans);
}

SpannedText::SpannedText(const SpannedText& other) = default;
SpannedText::SpannedText(SpannedText&& other) noexcept = default;
SpannedText& SpannedText::operator=(const SpannedText& other) = default;
SpannedText& SpannedText::operator=(SpannedText&& other) noexcept = default;
SpannedText::~SpannedText() = default;

int SpannedText::length() const { return static_cast<int>(d->text.size()); }

// `end` is exclusive here, so an insert at the very end passes as offset..offset, while charAt
// passes offset + 1 and is refused there.
void SpannedText::checkRange(int start, int end, const char* what) const {
  if (start < 0 || end < start || end > length()) {
    throw std::out_of_range(QStringLiteral("%1: range %2..%3 outside a text of length %4")
                                .arg(QLatin1String(what))
                                .arg(start)
                                .arg(end)
                                .arg(length())
                                .toStdString());
  }
}

QChar SpannedText::charAt(int offset) const {
  checkRange(offset, offset + 1, "charAt");
  return d->text.at(offset);
}

QChar SpannedText::lastChar() const {
  if (isEmpty()) throw std::out_of_range("lastChar of an empty text");
  return d->text.back();
}

bool SpannedText::isPlaceholderAt(int offset) const { return d->placeholders.count(offset) > 0; }

const QString& SpannedText::textWithPlaceholders() const { return d->text; }

QString SpannedText::substring(int start, int end) const {
  checkRange(start, end, "substring");
  if (d->placeholders.empty()) return d->text.mid(start, end - start);
  QString out;
  out.reserve(end - start);
  // The table decides what is dropped, not the character, so a typed U+FFFC is kept.
  for (int i = start; i < end; ++i) {
    if (!isPlaceholderAt(i)) out.append(d->text.at(i));
  }
  return out;
}

QString SpannedText::plainText() const { return substring(0, length()); }

const SpanSet& SpannedText::spans() const { return d->spans; }

const PlaceholderMap& SpannedText::placeholders() const { return d->placeholders; }

SpannedText SpannedText::copyText(int start, int end) const {
  checkRange(start, end, "copyText");
  if (start == 0 && end == length()) return *this;
  SpannedText copy;
  // `copy` still points at the shared empty block; this first write detaches it.
  copy.d->text = d->text.mid(start, end - start);
  copy.d->spans = d->spans.copyRange(start, end);
  for (auto it = d->placeholders.lower_bound(start); it != d->placeholders.end() && it->first < end; ++it) {
    copy.d->placeholders[it->first - start] = it->second;
  }
  return copy;
}

void SpannedText::insertString(int offset, const QString& text, const AttributionSet& attributions) {
  checkRange(offset, offset, "insertString");
  if (text.isEmpty()) return;
  const int n = static_cast<int>(text.size());
  d->text.insert(offset, text);
  // The gap must come before the attributions: it splits spans across the offset, so the new
  // characters start bare, and the adds then join the wanted spans with their neighbours.
  // Overwriting is on, so of two conflicting attributions the later wins.
  d->spans.insertGap(offset, n);
  for (const auto& attribution : attributions) d->spans.addAttribution(attribution, offset, offset + n - 1, true);
  if (!d->placeholders.empty()) {
    PlaceholderMap moved;
    // A placeholder exactly at the offset moves too, as the new text goes in front of it: 3
    // characters put in at 5 turn keys 4 and 5 into 4 and 8.
    for (const auto& [at, p] : d->placeholders) moved[at >= offset ? at + n : at] = p;
    d->placeholders = std::move(moved);
  }
}

void SpannedText::insert(int offset, const SpannedText& other) {
  checkRange(offset, offset, "insert");
  if (other.isEmpty()) return;
  if (isEmpty()) {
    *this = other;
    return;
  }
  const int n = other.length();
  d->text.insert(offset, other.d->text);
  d->spans.insertGap(offset, n);
  // Needs the gap to be open already; spans moved into it can then merge with those touching on
  // either side.
  d->spans.addShifted(other.d->spans, offset);
  if (!d->placeholders.empty() || !other.d->placeholders.empty()) {
    PlaceholderMap moved;
    for (const auto& [at, p] : d->placeholders) moved[at >= offset ? at + n : at] = p;
    // These keys fall in offset..offset + n - 1, which the loop above has left free.
    for (const auto& [at, p] : other.d->placeholders) moved[at + offset] = p;
    d->placeholders = std::move(moved);
  }
}

void SpannedText::removeRange(int start, int end) {
  checkRange(start, end, "removeRange");
  if (start == end) return;
  const int n = end - start;
  d->text.remove(start, n);
  d->spans.removeRegion(start, end);
  if (!d->placeholders.empty()) {
    PlaceholderMap moved;
    // Placeholders inside the range match neither branch and go with their characters. Removing
    // 2..5 moves key 7 to 4.
    for (const auto& [at, p] : d->placeholders) {
      if (at < start) moved[at] = p;
      else if (at >= end) moved[at - n] = p;
    }
    d->placeholders = std::move(moved);
  }
}

void SpannedText::addAttribution(const AttributionPtr& attribution, const CharRange& range,
                                 bool overwriteConflictingSpans) {
  // Only a start past the end counts as empty. A default CharRange, -1..-1, goes on to checkRange
  // and throws.
  if (range.start > range.end) return;
  checkRange(range.start, range.end + 1, "addAttribution");
  d->spans.addAttribution(attribution, range.start, range.end, overwriteConflictingSpans);
}

void SpannedText::removeAttribution(const TextAttribution& attribution, const CharRange& range) {
  if (range.start > range.end) return;
  d->spans.removeAttribution(attribution, range.start, range.end);
}

bool SpannedText::hasAttributionAt(int offset, const TextAttribution& attribution) const {
  return d->spans.hasAttributionAt(offset, attribution);
}

AttributionSet SpannedText::getAllAttributionsAt(int offset) const { return d->spans.getAllAttributionsAt(offset); }

std::vector<SpanRun> SpannedText::getAttributionSpansInRange(
    const std::function<bool(const TextAttribution&)>& filter, const CharRange& range, bool resizeToRange) const {
  return d->spans.getAttributionSpansInRange(filter, range.start, range.end, resizeToRange);
}

std::optional<CharRange> SpannedText::getAttributedRange(const AttributionSet& attributions, int offset) const {
  return d->spans.getAttributedRange(attributions, offset);
}

std::vector<MergedSpanRun> SpannedText::computeAttributionRuns() const { return d->spans.collapseSpans(length()); }

bool operator==(const SpannedText& a, const SpannedText& b) {
  if (a.d == b.d) return true;
  return a.d->text == b.d->text && spannedTextSamePlaceholders(a.d->placeholders, b.d->placeholders) &&
         a.d->spans == b.d->spans;
}

std::size_t SpannedText::hash() const {
  std::size_t h = qHash(d->text, 0x5354u);
  h ^= d->spans.hash() + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  // Equal texts get equal hashes only if placeholders that are equal also hash alike; a null one
  // adds 0.
  for (const auto& [at, p] : d->placeholders) h = h * 31 + static_cast<std::size_t>(at) + (p ? p->hash() : 0);
  return h;
}

QString SpannedText::toString() const {
  QString out = QStringLiteral("[SpannedText] - '") + d->text + QStringLiteral("'");
  if (!d->spans.isEmpty()) out += QStringLiteral(", ") + d->spans.toString();
  if (!d->placeholders.empty()) {
    QStringList parts;
    for (const auto& [at, p] : d->placeholders) parts << QStringLiteral("%1: %2").arg(at).arg(p ? p->toString() : QString());
    out += QStringLiteral(", placeholders: {") + parts.join(QStringLiteral(", ")) + QStringLiteral("}");
  }
  return out;
}

}  // namespace tellwick
