/*
 * Prepares stored text for printing, by swapping entity-reference markers for readable text while
 * keeping inline spans aligned and by turning a stored JSON value into a string.
 */
#include "features/export/domain/serializers/serializer_text.h"

#include <QRegularExpression>

#include "features/export/domain/serializers/entity_ref_pattern.h"
#include "platform/json/json.h"

namespace tellwick::exporting::serializer {

QString stripEntityRefs(const QString& text) {
  std::vector<InlineSpan> none;
  QString out = text;
  stripEntityRefs(out, none);
  return out;
}

void stripEntityRefs(QString& text, std::vector<InlineSpan>& spans) {
  // A UTF-16 needle: a Latin-1 one is compared character by character, and this runs for every paragraph.
  if (!QStringView(text).contains(u"{@")) return;
  QString out;
  out.reserve(text.size());
  qsizetype copied = 0;
  int shift = 0;
  auto it = entityRefPattern().globalMatch(text);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    const QString label = m.hasCaptured(3) ? m.captured(3) : m.captured(2);
    out += QStringView(text).mid(copied, m.capturedStart() - copied);
    out += label;
    copied = m.capturedEnd();
    // Matches are found in the original text, but the spans already follow the replacements made
    // so far, so `shift` turns an original offset into a current one. A 20-character marker at 10
    // with a 5-character label makes `shift` -15, and a second marker found at 40 is then adjusted
    // at 25.
    const int at = static_cast<int>(m.capturedStart()) + shift;
    spans = adjustInlineSpans(spans, at, static_cast<int>(m.capturedLength()), static_cast<int>(label.size()));
    shift += static_cast<int>(label.size() - m.capturedLength());
  }
  out += QStringView(text).mid(copied);
  text = std::move(out);
}

QString valueAsText(const Json* value) {
  if (!value || value->is_null()) return QString();
  if (value->is_string()) return toQString(value->get_ref<const std::string&>());
  return toQString(dumpJson(*value));
}

}  // namespace tellwick::exporting::serializer
