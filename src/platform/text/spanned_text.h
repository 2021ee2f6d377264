#pragma once

// A string with attribution spans and inline placeholders: the text of every
// text node. Offsets are UTF-16 offsets; each inline placeholder takes one
// unit, written as U+FFFC in the text form. A real U+FFFC typed by the writer
// stays a character: only the placeholder table makes a placeholder.
//
// A value with implicit sharing: copies share the data until one of them is
// changed, so copying a paragraph's text on every keystroke costs a pointer.

#include "platform/text/span_set.h"

#include <QSharedDataPointer>
#include <QString>
#include <map>
#include <memory>

namespace tellwick {

// An object that sits in the text as one character (an inline image, a marker).
class InlinePlaceholder {
 public:
  virtual ~InlinePlaceholder() = default;
  virtual bool equals(const InlinePlaceholder& other) const = 0;
  virtual std::size_t hash() const = 0;
  virtual QString toString() const = 0;
};

using PlaceholderPtr = std::shared_ptr<const InlinePlaceholder>;
using PlaceholderMap = std::map<int, PlaceholderPtr>;

class SpannedTextData;

class SpannedText {
 public:
  static constexpr QChar placeholderCharacter = QChar(0xFFFC);

  SpannedText();
  // `text` holds the characters without the placeholders; each placeholder
  // is put in at its offset (in the final text), in offset order.
  explicit SpannedText(const QString& text, SpanSet spans = {}, const PlaceholderMap& placeholders = {});
  SpannedText(const SpannedText& other);
  SpannedText(SpannedText&& other) noexcept;
  SpannedText& operator=(const SpannedText& other);
  SpannedText& operator=(SpannedText&& other) noexcept;
  ~SpannedText();

  int length() const;
  bool isEmpty() const { return length() == 0; }
  bool isNotEmpty() const { return length() > 0; }
  // U+FFFC at a placeholder.
  QChar charAt(int offset) const;
  QChar lastChar() const;
  bool isPlaceholderAt(int offset) const;

  // The text with every placeholder written as U+FFFC.
  const QString& textWithPlaceholders() const;
  // The characters without the placeholders.
  QString plainText() const;
  // Plain characters of start..end-1 (placeholders left out).
  QString substring(int start, int end) const;

  const SpanSet& spans() const;
  const PlaceholderMap& placeholders() const;

  // A copy of start..end-1 with its spans and placeholders.
  SpannedText copyText(int start, int end) const;

  // Inserts `text` at `offset`, every new character carrying exactly
  // `attributions`: a span of the text around that is not in the set does
  // not grow over the new characters; one in the set joins them.
  void insertString(int offset, const QString& text, const AttributionSet& attributions = {});
  // Inserts another spanned text with its own spans and placeholders.
  void insert(int offset, const SpannedText& other);
  void append(const SpannedText& other) { insert(length(), other); }
  // Removes start..end-1.
  void removeRange(int start, int end);

  // Attribution ranges are inclusive.
  void addAttribution(const AttributionPtr& attribution, const CharRange& range, bool overwriteConflictingSpans = false);
  void removeAttribution(const TextAttribution& attribution, const CharRange& range);
  bool hasAttributionAt(int offset, const TextAttribution& attribution) const;
  AttributionSet getAllAttributionsAt(int offset) const;
  std::vector<SpanRun> getAttributionSpansInRange(const std::function<bool(const TextAttribution&)>& filter,
                                                  const CharRange& range, bool resizeToRange = false) const;
  std::optional<CharRange> getAttributedRange(const AttributionSet& attributions, int offset) const;
  // The spans as runs of attribution sets over the whole text.
  std::vector<MergedSpanRun> computeAttributionRuns() const;

  friend bool operator==(const SpannedText& a, const SpannedText& b);
  std::size_t hash() const;
  QString toString() const;

 private:
  void checkRange(int start, int end, const char* what) const;

  QSharedDataPointer<SpannedTextData> d;
};

}  // namespace tellwick
