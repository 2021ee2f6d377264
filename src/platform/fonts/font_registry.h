#pragma once

// The font families that ship with the application, registered with the
// toolkit at start-up and known by name afterwards.

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace tellwick::fonts {

// Registers every font file under a folder for as long as it lives; the
// composition root keeps one for the whole process.
//
// Each family is also reachable under its name without spaces ("EB Garamond"
// as "EBGaramond"), the form in which themes and styles name the shipped
// families.
class FontRegistry {
 public:
  // Registers the .ttf, .otf, .ttc, .woff and .woff2 files in `fontsDir` and
  // its subfolders; a NAME.woff beside a NAME.ttf or NAME.otf (its unpacked
  // form) is left to that file. A missing folder gives an empty registry; a
  // file the toolkit rejects is skipped and listed in rejectedFiles().
  explicit FontRegistry(const QString& fontsDir);
  ~FontRegistry();
  FontRegistry(const FontRegistry&) = delete;
  FontRegistry& operator=(const FontRegistry&) = delete;

  // True when `family` (or its spaceless form) is one of ours. Letter case is
  // ignored, as the toolkit's own lookup ignores it.
  bool isFamilyAvailable(const QString& family) const;
  // The registered family names, sorted.
  QStringList families() const;
  // The files that registered `family`, sorted; empty for a family not ours.
  QStringList filesOf(const QString& family) const;
  // The toolkit's ids of the registered files.
  const std::vector<int>& fontIds() const { return ids_; }
  const QStringList& rejectedFiles() const { return rejected_; }

 private:
  QString canonicalFamily(const QString& name) const;

  std::vector<int> ids_;
  QHash<QString, QStringList> files_;   // family -> files
  QHash<QString, QString> byFoldedName_;  // case-folded family or alias -> family
  QStringList aliases_;
  QStringList rejected_;
};

// The first of `assetsDirs` that has a "fonts" folder, as that folder's path;
// empty when none has.
QString findFontsDir(const QStringList& assetsDirs);

// The shipped fonts folder: under `<exe dir>/assets`, else `<exe dir>/../assets`,
// else the source tree's assets folder (for builds run in place).
QString defaultFontsDir();

// The assets folder of the source tree this build came from.
QString sourceAssetsDir();

}  // namespace tellwick::fonts
