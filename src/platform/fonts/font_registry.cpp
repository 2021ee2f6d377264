#include "platform/fonts/font_registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QSet>

namespace tellwick::fonts {

namespace {

QString folded(const QString& name) { return name.toCaseFolded(); }

}  // namespace

FontRegistry::FontRegistry(const QString& fontsDir) {
  QStringList paths;
  if (!fontsDir.isEmpty()) {
    QDirIterator it(fontsDir, {"*.ttf", "*.otf", "*.ttc", "*.woff", "*.woff2"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) paths << it.next();
  }
  // A fixed order keeps which file wins a clash between two files the same.
  paths.sort();
  // A .woff with its plain form beside it (the same tables, which font setup
  // writes) registers through that one: the toolkit inflates every table of a
  // .woff at each start, which cost a start a third of its font time.
  const QSet<QString> all(paths.cbegin(), paths.cend());
  paths.removeIf([&all](const QString& path) {
    if (!path.endsWith(QLatin1String(".woff"), Qt::CaseInsensitive)) return false;
    const QString stem = path.chopped(5);
    return all.contains(stem + QLatin1String(".ttf")) || all.contains(stem + QLatin1String(".otf"));
  });

  for (const QString& path : paths) {
    const int id = QFontDatabase::addApplicationFont(path);
    if (id < 0) {
      rejected_ << path;
      continue;
    }
    ids_.push_back(id);
    for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
      files_[family] << path;
      byFoldedName_.insert(folded(family), family);
    }
  }

  for (auto it = files_.cbegin(); it != files_.cend(); ++it) {
    QString compact = it.key();
    compact.remove(QLatin1Char(' '));
    // Leave real families and substitutions made by someone else alone.
    if (compact == it.key() || byFoldedName_.contains(folded(compact)) ||
        !QFont::substitutes(compact).isEmpty()) {
      continue;
    }
    QFont::insertSubstitution(compact, it.key());
    aliases_ << compact;
    byFoldedName_.insert(folded(compact), it.key());
  }
}

FontRegistry::~FontRegistry() {
  for (const QString& alias : aliases_) QFont::removeSubstitutions(alias);
  for (int id : ids_) QFontDatabase::removeApplicationFont(id);
}

QString FontRegistry::canonicalFamily(const QString& name) const {
  return byFoldedName_.value(folded(name));
}

bool FontRegistry::isFamilyAvailable(const QString& family) const {
  return !family.isEmpty() && !canonicalFamily(family).isEmpty();
}

QStringList FontRegistry::families() const {
  QStringList names = files_.keys();
  names.sort();
  return names;
}

QStringList FontRegistry::filesOf(const QString& family) const {
  QStringList files = files_.value(canonicalFamily(family));
  files.sort();
  return files;
}

QString findFontsDir(const QStringList& assetsDirs) {
  for (const QString& assets : assetsDirs) {
    if (assets.isEmpty()) continue;
    const QFileInfo fonts(QDir(assets).filePath(QStringLiteral("fonts")));
    if (fonts.isDir()) return fonts.absoluteFilePath();
  }
  return {};
}

QString defaultFontsDir() {
  const QDir exe(QCoreApplication::applicationDirPath());
  return findFontsDir({
      exe.filePath(QStringLiteral("assets")),
      exe.filePath(QStringLiteral("../assets")),
      sourceAssetsDir(),
  });
}

}  // namespace tellwick::fonts
