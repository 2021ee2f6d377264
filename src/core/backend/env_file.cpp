#include "core/backend/env_file.h"

#include <QStringList>
#include <optional>

namespace tellwick {

namespace {

bool isQuote(QChar c) { return c == u'\'' || c == u'"'; }

// A "#" with no quote anywhere after it starts a comment; one followed by a
// quote may sit inside a quoted value.
QString withoutTrailingComment(const QString& line) {
  qsizetype lastQuote = -1;
  for (qsizetype i = 0; i < line.size(); ++i) {
    if (isQuote(line[i])) lastQuote = i;
  }
  const qsizetype hash = line.indexOf(u'#', lastQuote + 1);
  return (hash < 0 ? line : line.left(hash)).trimmed();
}

// Drops a leading " *export ?".
QString withoutExport(const QString& key) {
  qsizetype i = 0;
  while (i < key.size() && key[i] == u' ') ++i;
  if (key.mid(i, 6) != QLatin1String("export")) return key;
  i += 6;
  if (i < key.size() && key[i] == u' ') ++i;
  return key.mid(i);
}

// The text between `quote` at the start and the nearest later `quote` that
// does not follow a backslash, at least one character long.
std::optional<QString> quotedBody(const QString& raw) {
  if (raw.isEmpty() || !isQuote(raw[0])) return std::nullopt;
  const QChar quote = raw[0];
  for (qsizetype end = 2; end < raw.size(); ++end) {
    if (raw[end] == quote && raw[end - 1] != u'\\') return raw.mid(1, end - 1);
  }
  return std::nullopt;
}

bool isNameStart(QChar c) { return c == u'_' || (c.isLetter() && c.unicode() < 128); }
bool isNameChar(QChar c) { return isNameStart(c) || (c.isDigit() && c.unicode() < 128); }

qsizetype nameEnd(const QString& text, qsizetype from) {
  if (from >= text.size() || !isNameStart(text[from])) return from;
  qsizetype end = from + 1;
  while (end < text.size() && isNameChar(text[end])) ++end;
  return end;
}

// Replaces $NAME and ${NAME} by earlier values (empty when unknown); an
// escaped "\$" stays a literal dollar sign.
QString expandReferences(const QString& value, const EnvValues& earlier) {
  QString out;
  qsizetype i = 0;
  while (i < value.size()) {
    const QChar c = value[i];
    if (c == u'\\' && i + 1 < value.size() && value[i + 1] == u'$') {
      out += QLatin1String("\\$");
      i += 2;
      continue;
    }
    if (c == u'$') {
      const bool braced = i + 1 < value.size() && value[i + 1] == u'{';
      const qsizetype start = i + (braced ? 2 : 1);
      const qsizetype end = nameEnd(value, start);
      const bool closed = !braced || (end < value.size() && value[end] == u'}');
      if (end > start && closed) {
        out += earlier.value(value.mid(start, end - start));
        i = braced ? end + 1 : end;
        continue;
      }
    }
    out += c;
    ++i;
  }
  out.replace(QLatin1String("\\$"), QLatin1String("$"));
  return out;
}

}  // namespace

EnvValues parseEnvFile(const QString& text) {
  EnvValues values;
  const QStringList lines = text.split(u'\n');
  for (const QString& rawLine : lines) {
    const QString line = withoutTrailingComment(rawLine);
    const qsizetype equals = line.indexOf(u'=');
    if (line.isEmpty() || equals < 0) continue;
    const QString key = withoutExport(line.left(equals)).trimmed();
    if (key.isEmpty()) continue;

    const QString raw = line.mid(equals + 1).trimmed();
    QString value;
    if (const auto body = quotedBody(raw)) {
      value = *body;
      if (raw[0] == u'\'') {
        value.replace(QLatin1String("\\'"), QLatin1String("'"));
      } else {
        value.replace(QLatin1String("\\\""), QLatin1String("\""));
        value.replace(QLatin1String("\\n"), QLatin1String("\n"));
        value = expandReferences(value, values);
      }
    } else {
      const qsizetype hash = raw.indexOf(u'#');
      value = expandReferences((hash < 0 ? raw : raw.left(hash)).trimmed(), values);
    }
    if (!values.contains(key)) values.insert(key, value);
  }
  return values;
}

}  // namespace tellwick
