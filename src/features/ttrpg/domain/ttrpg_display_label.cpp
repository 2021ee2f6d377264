/*
 * Makes a caption in two passes, first spacing the key out and then capitalizing each word, so
 * "triggerType" becomes "trigger Type" and then "Trigger Type".
 */
#include "features/ttrpg/domain/ttrpg_display_label.h"

#include <QStringList>

namespace tellwick::ttrpg {

QString ttrpgDisplayLabel(const QString& key) {
  if (key.isEmpty()) return key;
  QString spaced;
  spaced.reserve(key.size() * 2);
  const auto lower = [](QChar c) { return c >= u'a' && c <= u'z'; };
  const auto upper = [](QChar c) { return c >= u'A' && c <= u'Z'; };
  for (qsizetype i = 0; i < key.size(); ++i) {
    const QChar c = key[i];
    if (lower(c) && i + 1 < key.size() && upper(key[i + 1])) {
      // The pair is taken whole, so its capital starts no new pair.
      spaced += c;
      spaced += u' ';
      spaced += key[++i];
      continue;
    }
    spaced += (c == u'_' || c == u'-') ? QChar(u' ') : c;
  }
  QStringList words = spaced.split(u' ');
  for (QString& word : words) {
    // Splitting keeps empty parts for doubled spaces; they have no first character to change, and
    // joining restores the spaces.
    if (!word.isEmpty()) word[0] = word[0].toUpper();
  }
  return words.join(u' ');
}

}  // namespace tellwick::ttrpg
