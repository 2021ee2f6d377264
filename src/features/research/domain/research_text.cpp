/*
 * Loads the start of a text file, decodes it strictly as UTF-8 and appends a note when the file is
 * longer than the part decoded.
 */
#include "features/research/domain/research_text.h"

#include <QFile>
#include <QStringDecoder>

namespace tellwick::research {

QString researchSizeText(qint64 bytes) {
  if (bytes >= 1024 * 1024) return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
  // Whole KB are rounded down, so 1536 bytes give "1 KB", while 1572864 bytes give "1.5 MB".
  if (bytes >= 1024) return QString::number(bytes / 1024) + QStringLiteral(" KB");
  return QString::number(bytes) + QStringLiteral(" bytes");
}

Result<QString, QString> decodeResearchText(const QByteArray& bytes, qint64 fileSize) {
  QByteArray shown = bytes.left(kMaxShownTextBytes);
  const bool cut = fileSize > shown.size();
  if (cut) {
    // A character the cut fell inside is left out whole.
    const int end = static_cast<int>(shown.size());
    // Steps back over continuation bytes to the last lead byte. With E2 82 at the end, the length
    // is 3 but only 2 bytes are present, so both go; a complete character stays.
    int lead = end - 1;
    while (lead >= 0 && end - lead <= 4 && (static_cast<unsigned char>(shown[lead]) & 0xC0) == 0x80) --lead;
    if (lead >= 0 && end - lead <= 4) {
      const auto byte = static_cast<unsigned char>(shown[lead]);
      const int length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
      if (end - lead < length) shown.truncate(lead);
    }
  }
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(shown);
  // The conversion runs when the result of decode() becomes a QString, so the error flag is
  // meaningful only after that.
  if (decoder.hasError()) return fail(kNotUtf8Text);
  if (cut) {
    text += QStringLiteral("\n\nShowing the first 10 MB of ") + researchSizeText(fileSize) + QLatin1Char('.');
  }
  return text;
}

Result<QString, QString> readResearchTextFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return fail(QStringLiteral("Error reading file: the file cannot be opened"));
  const qint64 size = file.size();
  return decodeResearchText(file.read(kMaxShownTextBytes), size);
}

}  // namespace tellwick::research
