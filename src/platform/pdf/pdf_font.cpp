/*
 * Loads fonts from bytes or files, hands them out as light handles on shared faces, and measures
 * text with them. Loading checks the bytes, registers them with the toolkit's font database and
 * caches the resulting face under a process-wide lock. Measuring and drawing start from a QFont
 * built from that face, and measuring uses one 72 dpi device, so lengths come out in points. The
 * text helpers split text into graphemes, decide whether it can skip shaping, and find characters
 * that no font can draw.
 */
#include "platform/pdf/pdf_font.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QRawFont>
#include <QStringList>
#include <QGlyphRun>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <cmath>
#include <array>
#include <mutex>

#include "platform/fonts/font_registry.h"

namespace tellwick::pdf {

// What is needed to rebuild a QFont by name. Handles share it as const, so a variant such as a
// basic face is made by copying it.
struct PdfFont::Face {
  QString family;
  int weight = QFont::Normal;
  bool italic = false;
  bool basic = false;
};

namespace {

// Measuring happens at this size and is scaled back, so that hinting and
// rounding at small sizes do not creep into the metrics.
constexpr double kPdfFontMeasureSize = 1000;

// Guards the face cache and the registration that fills it. It is not recursive: code holding it
// must not call fromBytes(), nor fromFile() or basic(), which lead there.
std::mutex& pdfFontMutex() {
  static std::mutex m;
  return m;
}

// Registrations live for the process: documents and threads share them, and
// a face handed out must never lose its font. Keyed by the font's bytes
// themselves: the font database holds the same shared bytes, so the key
// copies nothing, and a lookup hashes them far faster than a digest did (the
// digest of the fallback faces took a visible part of a whole book's compile).
QHash<QByteArray, std::shared_ptr<const PdfFont::Face>>& pdfFontFaces() {
  static QHash<QByteArray, std::shared_ptr<const PdfFont::Face>> faces;
  return faces;
}
}  // namespace

PdfFontMetrics PdfFontMetrics::operator*(double f) const {
  return {left * f, top * f, right * f, bottom * f, ascent * f, descent * f, advanceWidth * f, leftBearing * f};
}

PdfFont::PdfFont(std::shared_ptr<const Face> face) : face_(std::move(face)) {}

Result<PdfFont, PdfError> PdfFont::fromBytes(const QByteArray& bytes) {
  if (bytes.isEmpty()) return fail(PdfError{PdfErrorCode::NotAFont, QStringLiteral("no font bytes")});
  // Held from the lookup to the insert, so two threads bringing the same bytes register them once.
  // Failures are not cached; bad bytes are tried again on each call.
  std::lock_guard lock(pdfFontMutex());
  auto& faces = pdfFontFaces();
  if (auto it = faces.constFind(bytes); it != faces.constEnd()) return PdfFont(*it);

  // The raw font serves as a check and as the source of weight and style, which do not depend on
  // the size of 12. The family name has to come from the database, since qfont() asks for the face
  // by that name.
  QRawFont raw;
  raw.loadFromData(bytes, 12, QFont::PreferNoHinting);
  if (!raw.isValid()) {
    return fail(PdfError{PdfErrorCode::NotAFont, QStringLiteral("%1 bytes are no font").arg(bytes.size())});
  }
  const int id = QFontDatabase::addApplicationFontFromData(bytes);
  const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
  if (families.isEmpty()) {
    return fail(PdfError{PdfErrorCode::NotAFont, QStringLiteral("the toolkit rejected a font of %1 bytes").arg(bytes.size())});
  }
  auto face = std::make_shared<Face>();
  face->family = families.first();
  face->weight = raw.weight();
  face->italic = raw.style() != QFont::StyleNormal;
  faces.insert(bytes, face);
  return PdfFont(face);
}

Result<PdfFont, PdfError> PdfFont::fromFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return fail(PdfError{PdfErrorCode::FileMissing, QStringLiteral("cannot read %1").arg(QFileInfo(path).fileName())});
  }
  return fromBytes(file.readAll());
}

PdfFont PdfFont::basic(bool bold, bool italic) {
  // Built once, on the first call, and kept for the process, so a file that could not be loaded
  // then stays replaced by the generic family. The order of names matches the index below: bit 0
  // is bold, bit 1 is italic.
  static const auto faces = [] {
    const char* names[4] = {"Regular", "Bold", "Italic", "BoldItalic"};
    std::array<std::shared_ptr<const Face>, 4> loaded;
    const QDir dir(fonts::defaultFontsDir());
    for (int i = 0; i < 4; ++i) {
      auto font = fromFile(dir.filePath(QStringLiteral("LiberationSans/LiberationSans-%1.ttf").arg(QLatin1String(names[i]))));
      // A fresh copy, because the loaded face sits in the cache and is shared with fonts made from
      // the same bytes, which must not turn basic.
      auto face = std::make_shared<Face>();
      if (font) {
        *face = *font->face_;
      } else {
        face->family = QStringLiteral("Sans Serif");
        face->weight = (i & 1) ? QFont::Bold : QFont::Normal;
        face->italic = i >= 2;
      }
      face->basic = true;
      loaded[i] = face;
    }
    return loaded;
  }();
  // Bold italic gives 1 + 2 = 3, the last of the names.
  return PdfFont(faces[(bold ? 1 : 0) + (italic ? 2 : 0)]);
}

QString PdfFont::family() const { return face_->family; }
bool PdfFont::bold() const { return face_->weight >= QFont::DemiBold; }
bool PdfFont::italic() const { return face_->italic; }
bool PdfFont::isBasic() const { return face_->basic; }

QFont PdfFont::qfont(double size) const {
  QFont font;
  font.setFamilies({face_->family});
  font.setWeight(QFont::Weight(face_->weight));
  font.setStyle(face_->italic ? QFont::StyleItalic : QFont::StyleNormal);
  // QFont refuses a point size of zero or less, so such sizes, and those that are not finite,
  // become a tiny valid one.
  font.setPointSizeF(size > 0 && std::isfinite(size) ? size : 0.01);
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setStyleStrategy(QFont::PreferOutline);
  return font;
}

QFont PdfFont::qfontFor(double size, const QString& text) const {
  QFont font = qfont(size);
  // Setting a strategy replaces the earlier one, so PreferOutline is repeated here.
  if (pdfTextReadsUnshaped(text)) font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::PreferNoShaping));
  return font;
}

// Expresses the spacing as a percentage of the text's natural width, so the font fits this text
// and size only. Here letterSpacing is a length in points per grapheme: 10 graphemes 50 wide with
// a spacing of 1 give 100 * (50 + 10) / 50 = 120 percent.
QFont PdfFont::qfontSpaced(double size, double letterSpacing, const QString& text) const {
  QFont font = qfontFor(size, text);
  // Counting graphemes is the dear part: only spaced text needs it.
  if (letterSpacing == 0 || !std::isfinite(letterSpacing)) return font;
  const int count = pdfFontCharacterCount(text);
  if (count == 0) return font;
  const double natural = QFontMetricsF(font, pdfMeasureDevice()).horizontalAdvance(text);
  if (natural <= 0) return font;
  font.setLetterSpacing(QFont::PercentageSpacing, 100.0 * (natural + letterSpacing * count) / natural);
  return font;
}

// Results are fractions of the font size: an advance of 2500 at the measuring size returns as 2.5,
// which is 30 points at size 12. Here letterSpacing is such a fraction too, unlike in
// qfontSpaced(). Empty text gets only the ascent and descent.
PdfFontMetrics PdfFont::stringMetrics(const QString& text, double letterSpacing) const {
  const QFont font = qfontFor(kPdfFontMeasureSize, text);
  const QFontMetricsF fm(font, pdfMeasureDevice());
  PdfFontMetrics m;
  m.ascent = fm.ascent();
  // Qt's y axis points down and these metrics count upwards from the baseline, hence the changed
  // signs here and for the ink box.
  m.descent = -fm.descent();
  if (!text.isEmpty()) {
    const QRectF ink = fm.tightBoundingRect(text);
    m.left = ink.left();
    m.top = -ink.top();
    m.bottom = -ink.bottom();
    m.leftBearing = ink.left();
    if (letterSpacing != 0 && std::isfinite(letterSpacing)) {
      const std::vector<QString> pieces = pdfFontGraphemes(text);
      double x = 0;
      // Graphemes are measured one by one, which leaves out kerning between them. Three of 600
      // with a spacing of 0.1 give 1800 + 300 = 2100, a gap after the last one included; the right
      // edge then moves by the difference from the unspaced advance.
      for (const QString& piece : pieces) x += fm.horizontalAdvance(piece);
      m.advanceWidth = x + letterSpacing * kPdfFontMeasureSize * double(pieces.size());
      m.right = ink.right() + m.advanceWidth - fm.horizontalAdvance(text);
    } else {
      m.advanceWidth = fm.horizontalAdvance(text);
      m.right = ink.right();
    }
  }
  return m * (1.0 / kPdfFontMeasureSize);
}

std::vector<char32_t> pdfMissingCharacters(const PdfFont& font, const QString& text) {
  std::vector<char32_t> distinct;
  for (const char32_t c : text.toUcs4()) {
    // Spaces and format characters have no outline and would otherwise count as missing.
    // Characters below 0x250 are taken as present without a test.
    if (c < 0x250 || QChar::isSpace(c) || QChar::category(c) == QChar::Other_Format) continue;
    if (std::find(distinct.begin(), distinct.end(), c) == distinct.end()) distinct.push_back(c);
  }
  std::vector<char32_t> missing;
  if (distinct.empty()) return missing;
  // Each character laid out alone, as the page would with glyph fallback; a
  // glyph 0 is the empty box, and a glyph without an outline (a colour
  // emoji face's picture) prints as nothing on the page.
  for (const char32_t c : distinct) {
    const QString one = QString::fromUcs4(&c, 1);
    QTextLayout layout(one, font.qfont(12), pdfMeasureDevice());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    bool drawn = false;
    for (const QGlyphRun& run : layout.glyphRuns()) {
      const QRawFont face = run.rawFont();
      for (const quint32 glyph : run.glyphIndexes()) {
        drawn = drawn || (glyph != 0 && !face.pathForGlyph(glyph).isEmpty());
      }
    }
    if (!drawn) missing.push_back(c);
  }
  return missing;
}

QString pdfScriptName(char32_t c) {
  switch (QChar::script(c)) {
    case QChar::Script_Arabic: return QStringLiteral("Arabic");
    case QChar::Script_Hebrew: return QStringLiteral("Hebrew");
    case QChar::Script_Devanagari: return QStringLiteral("Devanagari");
    case QChar::Script_Bengali: return QStringLiteral("Bengali");
    case QChar::Script_Gurmukhi: return QStringLiteral("Gurmukhi");
    case QChar::Script_Gujarati: return QStringLiteral("Gujarati");
    case QChar::Script_Tamil: return QStringLiteral("Tamil");
    case QChar::Script_Telugu: return QStringLiteral("Telugu");
    case QChar::Script_Kannada: return QStringLiteral("Kannada");
    case QChar::Script_Malayalam: return QStringLiteral("Malayalam");
    case QChar::Script_Sinhala: return QStringLiteral("Sinhala");
    case QChar::Script_Thai: return QStringLiteral("Thai");
    case QChar::Script_Lao: return QStringLiteral("Lao");
    case QChar::Script_Tibetan: return QStringLiteral("Tibetan");
    case QChar::Script_Myanmar: return QStringLiteral("Myanmar");
    case QChar::Script_Khmer: return QStringLiteral("Khmer");
    case QChar::Script_Georgian: return QStringLiteral("Georgian");
    case QChar::Script_Armenian: return QStringLiteral("Armenian");
    case QChar::Script_Ethiopic: return QStringLiteral("Ethiopic");
    case QChar::Script_Greek: return QStringLiteral("Greek");
    case QChar::Script_Cyrillic: return QStringLiteral("Cyrillic");
    case QChar::Script_Han: return QStringLiteral("Chinese characters (Han)");
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana: return QStringLiteral("Japanese kana");
    case QChar::Script_Hangul: return QStringLiteral("Korean (Hangul)");
    // Common holds both: U+1F600 is named emoji, U+2192 symbols.
    case QChar::Script_Common: return c >= 0x1F000 ? QStringLiteral("emoji") : QStringLiteral("symbols");
    default: return QStringLiteral("an uncommon script");
  }
}

// True only when every character belongs to a script listed below; one Arabic letter makes it
// false for the whole text. Empty text gives true.
bool pdfTextReadsUnshaped(const QString& text) {
  const QChar* units = text.constData();
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t u = units[i].unicode();
    // Basic Latin to Latin Extended-B are all Common or Latin: most of a
    // book's letters, each without a look-up.
    if (u < 0x250) continue;
    char32_t c = u;
    if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(units[i + 1].unicode())) {
      c = QChar::surrogateToUcs4(u, units[i + 1].unicode());
      // The pair was one character, so its second half is skipped.
      ++i;
    } else if (QChar::isSurrogate(u)) {
      continue;  // a lone half reads as the replacement character, which is Common
    }
    switch (QChar::script(c)) {
      case QChar::Script_Common:
      case QChar::Script_Latin:
      case QChar::Script_Greek:
      case QChar::Script_Cyrillic:
      case QChar::Script_Armenian:
      case QChar::Script_Georgian:
      case QChar::Script_Han:
      case QChar::Script_Hiragana:
      case QChar::Script_Katakana:
      case QChar::Script_Hangul:
      case QChar::Script_Bopomofo: continue;
      // Combining marks such as U+0301 have the script Inherited and end up here, so text with
      // decomposed accents keeps its shaping.
      default: return false;
    }
  }
  return true;
}

std::vector<QString> pdfFontGraphemes(const QString& text) {
  std::vector<QString> out;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype start = 0;
  // The finder returns -1 past the end, which also gives empty text no pieces. A letter followed
  // by its combining accent stays one piece.
  while (finder.toNextBoundary() > 0) {
    const qsizetype end = finder.position();
    out.push_back(text.mid(start, end - start));
    start = end;
  }
  return out;
}

int pdfFontCharacterCount(const QString& text) { return int(pdfFontGraphemes(text).size()); }

bool PdfFont::operator==(const PdfFont& other) const {
  // The basic flag is left out: a basic face equals the same font loaded from its bytes.
  return face_ == other.face_ ||
         (face_->family == other.face_->family && face_->weight == other.face_->weight &&
          face_->italic == other.face_->italic);
}

QPaintDevice* pdfMeasureDevice() {
  static QImage device = [] {
    QImage image(1, 1, QImage::Format_ARGB32);
    // 72 dots per inch make a pixel one point. The image stores whole dots per metre: 72 / 0.0254
    // rounds to 2835, which reads back as 72 dpi.
    const int dotsPerMeter = qRound(72 / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    return image;
  }();
  return &device;
}

}  // namespace tellwick::pdf
