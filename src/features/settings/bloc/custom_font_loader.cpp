/*
 * Turns picked font bytes into a stored file and a family name that Qt can resolve. An import
 * cleans the name, tests the bytes, writes the file and then registers it; a reload reads the
 * folder and registers through the same helper. Both paths share one process-wide map from file
 * path to Qt font id, which is what lets a later registration replace an earlier one.
 */
#include "features/settings/bloc/custom_font_loader.h"

#include "platform/log/debug_log.h"
#include "platform/paths/app_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QRawFont>
#include <QSaveFile>

#include <array>

namespace tellwick {

namespace {

const QString kFolderName = QStringLiteral("custom_fonts");

bool hasFontExtension(const QString& name) {
  return name.endsWith(QLatin1String(".ttf"), Qt::CaseInsensitive) ||
         name.endsWith(QLatin1String(".otf"), Qt::CaseInsensitive);
}

// The toolkit's id of the registration made from each file, so that a file
// imported again replaces its earlier registration instead of adding one.
QHash<QString, int>& registrations() {
  static QHash<QString, int> ids;
  return ids;
}

// Registers the bytes; when the font calls itself something else than
// `family`, the family name is made to lead to it.
bool registerFont(const QString& family, const QByteArray& bytes, const QString& file) {
  // The key is absolute and cleaned, so import and reload reach the same entry for one file even
  // when the folder was given as a relative path.
  const QString path = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
  auto& ids = registrations();
  // The old registration goes before the new one is tried, so if the new bytes fail to register,
  // the path is left with none.
  if (const auto it = ids.constFind(path); it != ids.cend()) {
    QFontDatabase::removeApplicationFont(*it);
    ids.erase(it);
  }
  const int id = QFontDatabase::addApplicationFontFromData(bytes);
  if (id < 0) return false;
  ids.insert(path, id);
  const QStringList declared = QFontDatabase::applicationFontFamilies(id);
  // With no declared family there is nothing to lead to, and with a match in any letter case no
  // substitution is needed.
  if (declared.isEmpty() || declared.contains(family, Qt::CaseInsensitive)) return true;
  if (!QFont::substitutes(family).contains(declared.constFirst())) {
    // For a file "MyFont.ttf" whose font declares "Garamond Pro", a QFont asking for "MyFont" is
    // led to "Garamond Pro". Only the first declared family is used.
    QFont::insertSubstitution(family, declared.constFirst());
  }
  return true;
}

}  // namespace

CustomFontLoader::CustomFontLoader(QString folder) : folder_(std::move(folder)) {}

QString CustomFontLoader::defaultFolder() { return QDir(documentsDir()).filePath(kFolderName); }

QString CustomFontLoader::familyFromFileName(const QString& fileName) {
  QString name = fileName;
  // Both accepted extensions are four characters long, dot included.
  if (hasFontExtension(name)) name.chop(4);
  static const std::array<QLatin1String, 10> styles = {
      QLatin1String("Regular"), QLatin1String("Bold"),      QLatin1String("Italic"),
      QLatin1String("BoldItalic"), QLatin1String("Light"),  QLatin1String("Medium"),
      QLatin1String("SemiBold"), QLatin1String("ExtraBold"), QLatin1String("Black"),
      QLatin1String("Thin")};
  for (const QLatin1String& style : styles) {
    // The dash is part of the match, so the order of the styles does not matter: "Foo-BoldItalic"
    // does not end in "-Italic" and loses "-BoldItalic" as a whole.
    const QString suffix = QLatin1Char('-') + style;
    if (name.endsWith(suffix, Qt::CaseSensitive)) {
      name.chop(suffix.size());
      // One style at most is cut: "A-Bold-Italic.ttf" gives "A-Bold".
      break;
    }
  }
  return name;
}

QString CustomFontLoader::safeFileName(const QString& fileName) {
  QString name = fileName;
  name.replace(QLatin1Char('\\'), QLatin1Char('/'));
  // With no slash lastIndexOf gives -1, so mid(0) keeps the whole name; "C:\fonts\A.ttf" becomes
  // "A.ttf".
  name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
  QString clean;
  clean.reserve(name.size());
  for (const QChar c : name) {
    // Control and invisible format characters are dropped, not turned into "_".
    if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) continue;
    clean += QStringLiteral("<>:\"|?*").contains(c) ? QChar(QLatin1Char('_')) : c;
  }
  clean = clean.trimmed();
  // Windows drops trailing dots and spaces, which would change the name.
  while (clean.endsWith(QLatin1Char('.')) || clean.endsWith(QLatin1Char(' '))) clean.chop(1);
  // Checked after the cleaning, since trimming can change the ending. "-Bold.ttf" is refused
  // because its family would be empty.
  if (!hasFontExtension(clean) || familyFromFileName(clean).trimmed().isEmpty()) return {};
  return clean;
}

std::optional<QString> CustomFontLoader::importFont(const QByteArray& bytes, const QString& fileName) const {
  const QString name = safeFileName(fileName);
  if (name.isEmpty() || bytes.isEmpty()) return std::nullopt;
  // Refused before anything is written: the bytes must load as a font.
  if (!QRawFont(bytes, 12).isValid()) return std::nullopt;

  const auto path = safeChildPath(folder_, name);
  if (!path) return std::nullopt;
  if (!QDir().mkpath(folder_)) return std::nullopt;
  QSaveFile file(*path);
  // QSaveFile replaces the target only on commit, so a failed or short write leaves an earlier
  // file of that name as it was.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    logDebug(QStringLiteral("CustomFontLoader"), QStringLiteral("Failed to write font file: ") + file.errorString());
    return std::nullopt;
  }
  const QString family = familyFromFileName(name);
  if (!registerFont(family, bytes, *path)) return std::nullopt;
  return family;
}

QStringList CustomFontLoader::reloadAll() const {
  QDir dir(folder_);
  if (!dir.exists() && !QDir().mkpath(folder_)) return {};
  QStringList families;
  for (const QFileInfo& info : dir.entryInfoList(QDir::Files, QDir::Name)) {
    if (!hasFontExtension(info.fileName())) continue;
    QFile file(info.absoluteFilePath());
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QString family = familyFromFileName(info.fileName());
    if (!registerFont(family, file.readAll(), info.absoluteFilePath())) continue;
    // "A-Bold.ttf" and "A-Regular.ttf" are both registered but give the one family "A", which is
    // listed once.
    if (!families.contains(family)) families << family;
  }
  return families;
}

}  // namespace tellwick
