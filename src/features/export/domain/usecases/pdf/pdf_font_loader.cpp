/*
 * Finds the font files for PDF export, loads them and builds a text theme from four faces. A
 * requested family goes through the resolver, is looked up in a fixed table and becomes file paths
 * below the fonts folder. loadFontTheme tries that family and then the fallbacks, and records the
 * warning and the flag that hasTtfFonts reports, so it must run before that flag is read. The
 * const loaders leave this state alone. Two process-wide stores, each behind its own mutex,
 * remember which faces passed a trial save and which folders had their glyph fallbacks loaded.
 */
#include "features/export/domain/usecases/pdf/pdf_font_loader.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSet>
#include <algorithm>
#include <array>
#include <memory>

#include "features/documents/domain/font_resolver.h"
#include "platform/fonts/font_registry.h"
#include "platform/log/debug_log.h"
#include "platform/pdf/pdf_document.h"
#include "platform/pdf/pdf_rich_text.h"

namespace tellwick::export_pdf {

namespace {

const QString kFontLoaderLog = QStringLiteral("ExportPdf");
// The order matches PdfFontAsset::faces and the arguments of PdfTextTheme::withFont, since one
// face index serves them all. Changing the order here alone would file the bytes under the wrong
// names in loadFontBytesMap.
const char* const kFontLoaderKeys[4] = {"regular", "bold", "italic", "boldItalic"};

QString fontLoaderQuoted(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

// A file's bytes, or none with `error` set.
std::optional<QByteArray> fontLoaderRead(const QString& path, QString& error) {
  // pdfFontAssetFile returns an empty path when it finds no file, so this case gets a message of
  // its own.
  if (path.isEmpty()) {
    error = QStringLiteral("font file missing");
    return std::nullopt;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
    return std::nullopt;
  }
  return file.readAll();
}

// Whether the four faces of these bytes passed the proof before in this
// process, marking them when `passed`: the same bytes embed the same way every
// time, so a later compile skips the proof's one-page save.
bool fontLoaderProven(const std::array<QByteArray, 4>& faces, bool passed = false) {
  static QMutex mutex;
  static std::vector<std::array<QByteArray, 4>> proven;
  const QMutexLocker lock(&mutex);
  // The comparison covers the full contents of all four faces, so a font file that changed on disk
  // counts as new. The result tells whether the set was known before this call, even when the call
  // itself adds it. The list is never trimmed and keeps the bytes for the life of the process.
  const bool known = std::find(proven.begin(), proven.end(), faces) != proven.end();
  if (passed && !known) proven.push_back(faces);
  return known;
}

}  // namespace

const std::vector<PdfFontAsset>& pdfFontAssetTable() {
  // Families with fewer faces reuse one; EB Garamond ships no bold italic
  // and takes its bold.
  static const std::vector<PdfFontAsset> table = {
      {"Merriweather", "Merriweather", {"Regular", "Bold", "Italic", "BoldItalic"}},
      {"Lora", "Lora", {"Regular", "Bold", "Italic", "BoldItalic"}},
      {"EB Garamond", "EBGaramond", {"Regular", "Bold", "Italic", "Bold"}},
      {"Libre Baskerville", "LibreBaskerville", {"Regular", "Bold", "Italic", "Italic"}},
      {"Crimson Pro", "CrimsonPro", {"Regular", "Bold", "Italic", "BoldItalic"}},
      {"Source Serif 4", "SourceSerif4", {"Regular", "Bold", "Italic", "BoldItalic"}},
      {"Inter", "Inter", {"Regular", "Bold", "Regular", "Bold"}},
      {"Nunito", "Nunito", {"Regular", "Bold", "Italic", "BoldItalic"}},
      {"Open Sans", "OpenSans", {"Regular", "Bold", "Italic", "BoldItalic"}},
      {"Courier Prime", "CourierPrime", {"Regular", "Bold", "Italic", "BoldItalic"}},
      {"JetBrains Mono", "JetBrainsMono", {"Regular", "Bold", "Italic", "BoldItalic"}},
      {"Lexend", "Lexend", {"Regular", "Bold", "Regular", "Bold"}},
      {"Atkinson Hyperlegible", "AtkinsonHyperlegible", {"Regular", "Bold", "Italic", "BoldItalic"}},
      {"Comic Neue", "ComicNeue", {"Regular", "Bold", "Italic", "BoldItalic"}},
      {"Cinzel", "Cinzel", {"Regular", "Bold", "Regular", "Bold"}},
      {"Liberation Serif", "LiberationSerif", {"Regular", "Bold", "Italic", "BoldItalic"}},
  };
  return table;
}

// The name must match the table exactly, including case, so callers resolve aliases first. The
// pointer leads into a static table and stays valid.
const PdfFontAsset* pdfFontAsset(const QString& family) {
  for (const PdfFontAsset& a : pdfFontAssetTable()) {
    if (a.family == family) return &a;
  }
  return nullptr;
}

QString pdfFontAssetFile(const QString& fontsDir, const PdfFontAsset& asset, int face) {
  // The folder name is also the start of the file name: EB Garamond with face 3 looks for
  // EBGaramond/EBGaramond-Bold below fontsDir, first as .ttf, then .otf, then .woff. The face is
  // not checked and must be 0 to 3.
  const QString stem = fontsDir + QLatin1Char('/') + asset.folder + QLatin1Char('/') + asset.folder +
                       QLatin1Char('-') + asset.faces[face];
  for (const char* ext : {".ttf", ".otf", ".woff"}) {
    if (QFile::exists(stem + QLatin1String(ext))) return stem + QLatin1String(ext);
  }
  return {};
}

void registerPdfGlyphFallbacks(const QString& fontsDir) {
  static QMutex mutex;
  static QSet<QString> done;
  const QMutexLocker lock(&mutex);
  if (done.contains(fontsDir)) return;
  // Marked before loading, so a missing folder or a font that fails is logged once and not tried
  // again in this process. The lock is held to the end, which makes a second caller wait until the
  // first has finished loading.
  done.insert(fontsDir);
  for (const QString& folder : kPdfGlyphFallbackFolders) {
    const QDir dir(fontsDir + QLatin1Char('/') + folder);
    // Sorting by name keeps the load order independent of the file system.
    const QStringList files = dir.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files, QDir::Name);
    if (files.isEmpty()) logDebug(kFontLoaderLog, QStringLiteral("glyph fallback %1 is missing").arg(folder));
    for (const QString& file : files) {
      if (auto font = pdf::PdfFont::fromFile(dir.filePath(file)); !font) {
        logDebug(kFontLoaderLog, QStringLiteral("glyph fallback %1 not loaded: %2").arg(folder, font.error().toString()));
      }
    }
  }
}

PdfSingleFontLoader shippedSingleFontLoader(QString fontsDir) {
  // The loader only reads files, so one copy serves every thread.
  auto loader = std::make_shared<const PdfFontLoader>(
      [](const QString& family) { return resolvePdfFontFamily(family); }, std::move(fontsDir));
  // The captured shared pointer keeps the loader alive for as long as any copy of the returned
  // function exists.
  return [loader](const QString& family) { return loader->loadSingleFont(family); };
}

PdfFontLoader::PdfFontLoader(PdfFamilyResolver resolveFamily, QString fontsDir)
    : resolve_(std::move(resolveFamily)), fontsDir_(fontsDir.isEmpty() ? fonts::defaultFontsDir() : fontsDir) {
  // Later calls use resolve_ without testing it, so a loader given no resolver gets one that
  // returns the name unchanged.
  if (!resolve_) resolve_ = [](const QString& f) { return f; };
}

bool PdfFontLoader::hasTtfFonts() const {
  // Throwing keeps "not loaded yet" apart from false, which is the answer after a load that ended
  // without a TTF theme.
  if (!hasTtfFonts_) throw PdfFontLoaderStateError("PdfFontLoader.hasTtfFonts accessed before loadFontTheme() was called");
  return *hasTtfFonts_;
}

std::optional<QHash<QString, QByteArray>> PdfFontLoader::loadFontBytesMap(const QString& family) const {
  const PdfFontAsset* asset = pdfFontAsset(resolve_(family));
  if (!asset) return std::nullopt;
  QHash<QString, QByteArray> out;
  for (int face = 0; face < 4; ++face) {
    QString error;
    auto bytes = fontLoaderRead(pdfFontAssetFile(fontsDir_, *asset, face), error);
    // All four faces or nothing: one unreadable file discards those already read, so a returned
    // map has every key that themeFromBytes asks for.
    if (!bytes) {
      logDebug(kFontLoaderLog, QStringLiteral("failed to preload font bytes %1: %2").arg(fontLoaderQuoted(family), error));
      return std::nullopt;
    }
    out.insert(QLatin1String(kFontLoaderKeys[face]), *bytes);
  }
  return out;
}

// Builds the theme from a map such as loadFontBytesMap returns, without reading files itself and
// without the trial save that tryLoadFont makes. A missing key fails silently, while bytes that do
// not parse are logged.
std::optional<pdf::PdfTextTheme> PdfFontLoader::themeFromBytes(const QHash<QString, QByteArray>& bytes) {
  std::vector<pdf::PdfFont> faces;
  for (const char* key : kFontLoaderKeys) {
    auto it = bytes.find(QLatin1String(key));
    if (it == bytes.end()) return std::nullopt;
    auto font = pdf::PdfFont::fromBytes(*it);
    if (!font) {
      logDebug(kFontLoaderLog, QStringLiteral("themeFromBytes failed: %1").arg(font.error().toString()));
      return std::nullopt;
    }
    faces.push_back(*font);
  }
  return pdf::PdfTextTheme::withFont(faces[0], faces[1], faces[2], faces[3]);
}

std::optional<pdf::PdfTextTheme> PdfFontLoader::tryLoadFont(const QString& family) const {
  // The family is looked up as given, so the caller must have resolved it already.
  const PdfFontAsset* asset = pdfFontAsset(family);
  if (!asset) return std::nullopt;
  auto failed = [&](const QString& error) {
    logDebug(kFontLoaderLog, QStringLiteral("failed to load font %1: %2").arg(fontLoaderQuoted(family), error));
    return std::nullopt;
  };
  std::vector<pdf::PdfFont> faces;
  std::array<QByteArray, 4> files;
  for (int face = 0; face < 4; ++face) {
    QString error;
    auto bytes = fontLoaderRead(pdfFontAssetFile(fontsDir_, *asset, face), error);
    if (!bytes) return failed(error);
    auto font = pdf::PdfFont::fromBytes(*bytes);
    if (!font) return failed(font.error().toString());
    faces.push_back(*font);
    // Moved only after the font was made from them; the bytes then identify this set of faces in
    // the proof store.
    files[face] = std::move(*bytes);
  }
  pdf::PdfTextTheme theme = pdf::PdfTextTheme::withFont(faces[0], faces[1], faces[2], faces[3]);
  if (fontLoaderProven(files)) return theme;
  // A face that cannot be embedded fails here rather than in the export.
  pdf::PdfDocument proof({}, theme);
  pdf::PdfPage page;
  page.content = std::make_shared<pdf::PdfText>(QStringLiteral("AaBb \u2014 test"));
  proof.addPage(std::move(page));
  auto saved = proof.save();
  if (!saved) return failed(saved.error().toString());
  // Recorded only after a successful save, so a set that failed is tried again on the next load.
  fontLoaderProven(files, true);
  return theme;
}

std::optional<QByteArray> PdfFontLoader::loadSingleFontBytes(const QString& family) const {
  const PdfFontAsset* asset = pdfFontAsset(resolve_(family));
  if (!asset) return std::nullopt;
  QString error;
  // Face 0 is the regular one. The other faces are not touched, so a family with a missing bold
  // still loads here.
  auto bytes = fontLoaderRead(pdfFontAssetFile(fontsDir_, *asset, 0), error);
  if (!bytes) {
    logDebug(kFontLoaderLog, QStringLiteral("failed to preload single font %1: %2").arg(fontLoaderQuoted(family), error));
    return std::nullopt;
  }
  return *bytes;
}

std::optional<pdf::PdfFont> PdfFontLoader::loadSingleFont(const QString& family) const {
  const PdfFontAsset* asset = pdfFontAsset(resolve_(family));
  if (!asset) return std::nullopt;
  QString error;
  auto bytes = fontLoaderRead(pdfFontAssetFile(fontsDir_, *asset, 0), error);
  if (bytes) {
    auto font = pdf::PdfFont::fromBytes(*bytes);
    if (font) return *font;
    // Read and parse failures share the log line below: error holds the reader's message unless
    // the bytes were read and then rejected as a font.
    error = font.error().toString();
  }
  logDebug(kFontLoaderLog, QStringLiteral("failed to load single font %1: %2").arg(fontLoaderQuoted(family), error));
  return std::nullopt;
}

std::optional<pdf::PdfTextTheme> PdfFontLoader::loadFontTheme(const std::optional<QString>& family) {
  // Clears the warning of an earlier call, so that a load that now succeeds does not still report
  // a substitution.
  fontWarning_.reset();
  registerPdfGlyphFallbacks(fontsDir_);
  // Asking for no family is not a failure: the result is empty and the flag false, but no warning
  // is set. The glyph fallbacks are registered by then in this case too.
  if (!family || family->isEmpty()) {
    hasTtfFonts_ = false;
    return std::nullopt;
  }
  const QString resolved = resolve_(*family);
  if (auto theme = tryLoadFont(resolved)) {
    hasTtfFonts_ = true;
    return theme;
  }
  logDebug(kFontLoaderLog,
           QStringLiteral("%1 (resolved: %2) failed, trying fallbacks...").arg(fontLoaderQuoted(*family), resolved));
  for (const QString& fallback : kPdfFontFallbacks) {
    // This family has just failed, and trying it again would only repeat the same reads.
    if (fallback == resolved) continue;
    if (auto theme = tryLoadFont(fallback)) {
      // The message names the family that was asked for, not the one it resolved to; the resolved
      // name goes to the log only.
      fontWarning_ = QStringLiteral("Could not load %1. Used %2 as a substitute.")
                         .arg(fontLoaderQuoted(*family), fontLoaderQuoted(fallback));
      logDebug(kFontLoaderLog,
               QStringLiteral("substituted %1 for %2").arg(fontLoaderQuoted(fallback), fontLoaderQuoted(*family)));
      hasTtfFonts_ = true;
      return theme;
    }
  }
  // The return value is the same as for no family at all, so this warning is what tells the two
  // cases apart.
  fontWarning_ = QStringLiteral("Could not load %1 or any fallback font. Using basic PDF fonts (limited Unicode support).")
                     .arg(fontLoaderQuoted(*family));
  hasTtfFonts_ = false;
  return std::nullopt;
}

}  // namespace tellwick::export_pdf
