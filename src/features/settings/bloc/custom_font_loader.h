#pragma once

// Imported font files: kept in a folder of the application's own ("custom_fonts"
// in the documents folder) and registered with the toolkit, at import and
// again at every start. A file registers under a family named after the file
// ("Garamond-Bold.ttf" → "Garamond"), which also reaches the family the file
// itself declares.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace tellwick {

class CustomFontLoader {
 public:
  explicit CustomFontLoader(QString folder = defaultFolder());

  // "<documents folder>/custom_fonts".
  static QString defaultFolder();
  const QString& folder() const { return folder_; }

  // Drops a trailing ".ttf" or ".otf" in any letter case, then one trailing
  // "-" + style (Regular, Bold, Italic, BoldItalic, Light, Medium, SemiBold,
  // ExtraBold, Black, Thin), in that letter case only.
  static QString familyFromFileName(const QString& fileName);

  // The name a picked file is kept under: its last path component with the
  // characters a file name cannot carry replaced by "_". Empty when nothing
  // usable is left or the name does not end in ".ttf" or ".otf".
  static QString safeFileName(const QString& fileName);

  // Checks that the bytes are a font the toolkit can load, writes them into
  // the folder (replacing a file of that name) and registers them. The family,
  // or nothing when the bytes are no font, the name is unusable, or writing
  // or registering failed (a file already written stays).
  std::optional<QString> importFont(const QByteArray& bytes, const QString& fileName) const;

  // Registers every .ttf and .otf file directly in the folder (creating the
  // folder when missing); files that cannot be read or registered are
  // skipped. The distinct families, in file-name order.
  QStringList reloadAll() const;

 private:
  QString folder_;
};

}  // namespace tellwick
