/*
 * Turns manuscript text, style ids and metadata values into the strings exporters write. Escaping
 * is one pass over UTF-16 units that appends to the caller's string; the returning form wraps it,
 * and no function keeps state between calls.
 */
#include "features/export/domain/usecases/export_style_utils.h"

#include "features/ttrpg/domain/ttrpg_display_label.h"
#include "platform/json/json.h"
#include "platform/text/field_labels.h"

namespace tellwick::exporting {

void appendEscapedXml(QString& out, QStringView text) {
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    const char16_t u = c.unicode();
    switch (u) {
      // Here continue moves the loop on, so the checks below see only characters without an
      // entity.
      case '&': out += QLatin1String("&amp;"); continue;
      case '<': out += QLatin1String("&lt;"); continue;
      case '>': out += QLatin1String("&gt;"); continue;
      case '"': out += QLatin1String("&quot;"); continue;
      case '\'': out += QLatin1String("&apos;"); continue;
      default: break;
    }
    if (u < 0x20) {
      if (u == '\t' || u == '\n' || u == '\r') out += c;
      continue;
    }
    // A pair is copied whole and its low half skipped. After a lone high half, the next unit still
    // gets its own turn.
    if (c.isHighSurrogate()) {
      if (i + 1 < n && text[i + 1].isLowSurrogate()) {
        out += c;
        out += text[i + 1];
        ++i;
      }
      continue;
    }
    // Paired low halves were consumed above, so one seen here is unpaired.
    if (c.isLowSurrogate() || u == 0xFFFE || u == 0xFFFF) continue;
    out += c;
  }
}

QString escapeXml(QStringView text) {
  QString out;
  out.reserve(text.size() + text.size() / 8);
  appendEscapedXml(out, text);
  return out;
}

QString sanitizeNamedStyleId(QStringView id) {
  QString out = id.toString();
  out.remove(QLatin1Char('-'));
  return out;
}

std::optional<QString> metadataValueText(const Json& value) {
  if (value.is_null()) return std::nullopt;
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_number_integer()) return QString::number(value.get<long long>());
  if (value.is_number_unsigned()) return QString::number(value.get<unsigned long long>());
  if (value.is_number_float()) {
    const double d = value.get<double>();
    // A float without a fraction loses its point: 3.0 gives "3", while 2.5 goes on to the next
    // line.
    if (d == static_cast<double>(static_cast<long long>(d))) return QString::number(static_cast<long long>(d));
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 prints as "0.3".
    return QString::number(d, 'g', 15);
  }
  if (value.is_boolean()) return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  // Arrays and objects end up here.
  return QString::fromStdString(value.dump());
}

QString statBlockFieldLabel(const QString& key) {
  if (auto term = fieldAbbreviation(key)) return *term;
  return ttrpg::ttrpgDisplayLabel(key);
}

}  // namespace tellwick::exporting
