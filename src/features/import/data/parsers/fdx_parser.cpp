#include "features/import/data/parsers/fdx_parser.h"

#include <algorithm>

#include "features/import/data/parsers/import_text.h"
#include "features/import/data/parsers/screenplay_scenes.h"
#include "platform/json/json.h"
#include "platform/text/ecma_text.h"
#include "platform/xml/xml_element_tree.h"

namespace tellwick::importing {

namespace {

using exporting::ExportBlock;
using exporting::ExportBlockType;
using exporting::InlineSpan;
using exporting::InlineStyle;
using exporting::serializer::jsTrim;
using xml::XmlElement;

std::optional<QString> fdxAttribute(const XmlElement& element, const char16_t* name) {
  return element.attribute(QStringView(), QStringView(name));
}

ExportBlockType paragraphType(const QString& kind) {
  static const std::vector<std::pair<QLatin1String, ExportBlockType>> kinds = {
      {QLatin1String("scene heading"), ExportBlockType::sceneHeading},
      {QLatin1String("action"), ExportBlockType::action},
      {QLatin1String("character"), ExportBlockType::characterName},
      {QLatin1String("dialogue"), ExportBlockType::dialogue},
      {QLatin1String("parenthetical"), ExportBlockType::parenthetical},
      {QLatin1String("transition"), ExportBlockType::transition},
      {QLatin1String("shot"), ExportBlockType::shot},
      {QLatin1String("general"), ExportBlockType::paragraph},
      {QLatin1String("new act"), ExportBlockType::actBreak},
      {QLatin1String("act break"), ExportBlockType::actBreak},
      {QLatin1String("end of act"), ExportBlockType::endOfAct},
      {QLatin1String("centered"), ExportBlockType::centered},
      {QLatin1String("center"), ExportBlockType::centered},
      {QLatin1String("lyrics"), ExportBlockType::lyric},
      {QLatin1String("lyric"), ExportBlockType::lyric},
      {QLatin1String("note"), ExportBlockType::note},
  };
  const QString key = jsTrim(kind).toLower();
  for (const auto& [name, type] : kinds) {
    if (key == name) return type;
  }
  return ExportBlockType::paragraph;
}

std::optional<InlineStyle> inlineStyle(const QString& part) {
  const QString key = jsTrim(part).toLower();
  if (key == QLatin1String("bold")) return InlineStyle::bold;
  if (key == QLatin1String("italic")) return InlineStyle::italic;
  if (key == QLatin1String("underline")) return InlineStyle::underline;
  if (key == QLatin1String("strikeout") || key == QLatin1String("strikethrough")) return InlineStyle::strikethrough;
  return std::nullopt;
}

std::vector<XmlElement> childrenNamed(const XmlElement& element, QStringView localName) {
  std::vector<XmlElement> out;
  for (const XmlElement child : element.children()) {
    if (child.localName() == localName) out.push_back(child);
  }
  return out;
}

// The blocks so far, with the speaker a dialogue or parenthetical appended
// now would carry: the cue before it, across the speech that follows a cue
// (dialogue, parentheticals, a dual start); any other block ends it. Kept
// as blocks are added, so a long run of speech is not walked again each time.
class ScriptBlocks {
 public:
  explicit ScriptBlocks(std::vector<ExportBlock>& blocks) : blocks_(blocks) {
    for (const ExportBlock& block : blocks_) follow(block);
  }
  const std::optional<QString>& speaker() const { return speaker_; }
  void add(ExportBlock block) {
    follow(block);
    blocks_.push_back(std::move(block));
  }

 private:
  void follow(const ExportBlock& block) {
    switch (block.type) {
      case ExportBlockType::characterName:
        speaker_ = block.text;
        break;
      case ExportBlockType::dialogue:
      case ExportBlockType::parenthetical:
      case ExportBlockType::dualDialogueStart:
        break;
      default:
        speaker_.reset();
    }
  }

  std::vector<ExportBlock>& blocks_;
  std::optional<QString> speaker_;
};

void parseParagraph(const XmlElement& paragraph, ScriptBlocks& blocks) {
  const QString kind = fdxAttribute(paragraph, u"Type").value_or(QStringLiteral("General"));
  const std::optional<QString> number = fdxAttribute(paragraph, u"Number");
  const std::vector<XmlElement> texts = childrenNamed(paragraph, u"Text");
  if (texts.empty()) return;
  const ExportBlockType type = paragraphType(kind);
  QString text;
  std::vector<InlineSpan> spans;
  for (const XmlElement& piece : texts) {
    const QString inner = piece.innerText();
    if (inner.isEmpty()) continue;
    const int start = static_cast<int>(text.size());
    text += inner;
    const int end = static_cast<int>(text.size());
    const std::optional<QString> style = fdxAttribute(piece, u"Style");
    if (!style || style->isEmpty()) continue;
    for (const QString& part : style->split(QLatin1Char('+'))) {
      if (const auto mapped = inlineStyle(part)) spans.emplace_back(start, end, *mapped);
    }
  }
  if (text.isEmpty()) return;
  std::optional<QString> speaker;
  if (type == ExportBlockType::dialogue || type == ExportBlockType::parenthetical) {
    speaker = blocks.speaker();
  }
  Json metadata = Json::object();
  if (number && !number->isEmpty()) metadata["sceneNumber"] = importJsonString(*number);
  blocks.add(ExportBlock(type, std::move(text), std::move(metadata), std::move(speaker), std::move(spans)));
}

// The first speaker's blocks stand before the start marker, the second's
// (and any after it) between the markers.
void parseDualDialogue(const XmlElement& dual, ScriptBlocks& blocks) {
  const std::vector<XmlElement> paragraphs = childrenNamed(dual, u"Paragraph");
  std::vector<std::size_t> cues;
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    if (paragraphType(fdxAttribute(paragraphs[i], u"Type").value_or(QString())) == ExportBlockType::characterName) {
      cues.push_back(i);
    }
  }
  if (cues.size() < 2) {
    for (const XmlElement& p : paragraphs) parseParagraph(p, blocks);
    return;
  }
  const std::size_t second = cues[1];
  for (std::size_t i = 0; i < second; ++i) parseParagraph(paragraphs[i], blocks);
  blocks.add(ExportBlock(ExportBlockType::dualDialogueStart, QString()));
  for (std::size_t i = second; i < paragraphs.size(); ++i) parseParagraph(paragraphs[i], blocks);
  blocks.add(ExportBlock(ExportBlockType::dualDialogueEnd, QString()));
}

// The credit lines a title page laid out by hand puts before its author.
const QLatin1String kFdxCredits[] = {QLatin1String("written by"), QLatin1String("by"),
                                     QLatin1String("screenplay by"), QLatin1String("teleplay by"),
                                     QLatin1String("story by")};

// Typed paragraphs name their entry ("Title", "Credit", "Author", "Draft",
// "Contact", ...). A title page laid out by hand has paragraphs of no
// title-page type ("", General, Action, Text): its first line is the title,
// a credit line ("Written by") goes before the author's line (or holds it),
// and the lines after them are the contact block.
// A paragraph type that names no title-page field but a look of its own.
bool fdxHandLaid(const QString& kind) {
  const QString key = kind.toLower();
  for (const char* look : {"", "general", "action", "text", "normal", "centered"}) {
    if (key == QLatin1String(look)) return true;
  }
  return false;
}

void parseTitlePage(const XmlElement& root, std::vector<ExportBlock>& blocks) {
  const XmlElement content = root.firstDescendantNamed(u"TitlePage").firstDescendantNamed(u"Content");
  if (!content) return;
  std::optional<QString> title, author;
  std::vector<std::pair<QString, QString>> entries;
  QStringList contact;
  bool authorNext = false;
  for (const XmlElement paragraph : content.descendants()) {
    if (paragraph.localName() != QLatin1String("Paragraph")) continue;
    const QString kind = jsTrim(fdxAttribute(paragraph, u"Type").value_or(QString()));
    QString text;
    for (const XmlElement inner : paragraph.descendants()) {
      if (inner.localName() == QLatin1String("Text")) text += inner.innerText();
    }
    text = jsTrim(text);
    if (text.isEmpty()) continue;
    QString entry = kind;
    // A paragraph of a look, not a field ("", General, Action, Text) was laid
    // out by hand: its place and words tell what it is.
    if (fdxHandLaid(kind)) {
      const QString lower = text.toLower();
      const auto credit = std::find_if(std::begin(kFdxCredits), std::end(kFdxCredits),
                                       [&](QLatin1String c) { return lower == c; });
      const auto creditBefore = std::find_if(std::begin(kFdxCredits), std::end(kFdxCredits), [&](QLatin1String c) {
        return lower.size() > c.size() + 1 && lower.startsWith(c) && lower[c.size()] == u' ';
      });
      if (!title && entries.empty()) {
        entry = QStringLiteral("Title");
      } else if (credit != std::end(kFdxCredits)) {
        entry = QStringLiteral("Credit");
        authorNext = true;
      } else if (!author && creditBefore != std::end(kFdxCredits)) {
        // "Written by Ana Ruiz" on one line: the credit, then the author.
        entries.emplace_back(QStringLiteral("Credit"), text.left(creditBefore->size()));
        entry = QStringLiteral("Author");
        text = jsTrim(text.mid(creditBefore->size()));
      } else if (authorNext) {
        entry = QStringLiteral("Author");
        authorNext = false;
      } else {
        contact << text;
        continue;
      }
    }
    const QString lowerEntry = entry.toLower();
    if (lowerEntry == QLatin1String("title")) title = text;
    if (lowerEntry == QLatin1String("author") || lowerEntry == QLatin1String("written by")) author = text;
    entries.emplace_back(entry, text);
  }
  if (!contact.isEmpty()) entries.emplace_back(QStringLiteral("Contact"), contact.join(QLatin1Char('\n')));
  if (entries.empty()) return;
  Json metadata = Json::object();
  if (title) metadata["title"] = importJsonString(*title);
  if (author) metadata["author"] = importJsonString(*author);
  Json list = Json::array();
  for (const auto& [key, value] : entries) list.push_back(Json::array({importJsonString(key), importJsonString(value)}));
  metadata["entries"] = std::move(list);
  blocks.emplace_back(ExportBlockType::titlePage, title.value_or(QString()), std::move(metadata));
}

// The root's first Content child; else the first Content below it outside
// any title page. A root that is itself a title page has none.
XmlElement mainContent(const XmlElement& root) {
  if (root.localName() == QLatin1String("TitlePage")) return {};
  if (const XmlElement direct = root.firstChildNamed(u"Content")) return direct;
  XmlElement e = root.nextInDocument();
  while (e && root.contains(e)) {
    if (e.localName() == QLatin1String("TitlePage")) {
      e = e.nextAfterSubtree();
    } else if (e.localName() == QLatin1String("Content")) {
      return e;
    } else {
      e = e.nextInDocument();
    }
  }
  return {};
}

// UTF-16 after its mark, then strict UTF-8, then one character per byte.
QString decodeFdx(const QByteArray& bytes) {
  if (std::optional<QString> wide = decodeUtf16AfterByteOrderMark(bytes)) return std::move(*wide);
  QByteArrayView rest(bytes);
  if (rest.startsWith("\xEF\xBB\xBF")) rest = rest.sliced(3);
  if (std::optional<QString> text = decodeUtf8Strict(rest)) return std::move(*text);
  return decodeLatin1(rest);
}

}  // namespace

std::vector<ExportBlock> FdxParser::parseToBlocks(const XmlElement& root, std::vector<ImportWarning>& warnings) {
  std::vector<ExportBlock> blocks;
  if (!root) return blocks;
  parseTitlePage(root, blocks);
  const XmlElement content = mainContent(root);
  if (!content) {
    warnings.push_back({ImportWarningLevel::warning, QStringLiteral("No Content element found in FDX file.")});
    return blocks;
  }
  ScriptBlocks script(blocks);
  for (const XmlElement child : content.children()) {
    if (child.localName() == QLatin1String("Paragraph")) {
      // Final Draft (and our own writer) wraps a dual exchange in a
      // paragraph of its own; read alone, that paragraph has no text and
      // the whole exchange would be lost.
      const XmlElement dual = child.firstChildNamed(u"DualDialogue");
      if (dual && !child.firstChildNamed(u"Text")) {
        parseDualDialogue(dual, script);
      } else {
        parseParagraph(child, script);
      }
    } else if (child.localName() == QLatin1String("DualDialogue")) {
      parseDualDialogue(child, script);
    }
  }
  return blocks;
}

ImportRead FdxParser::parse(const QByteArray& bytes, const QString& fileName) const {
  return std::optional(previewOf(bytes, fileName));
}

ImportRead FdxParser::parseString(const QString& text, const QString& fileName) const {
  return std::optional(previewOfText(text, fileName));
}

ImportPreview FdxParser::previewOf(const QByteArray& bytes, const QString& fileName) const {
  return previewOfText(decodeFdx(bytes), fileName);
}

ImportPreview FdxParser::previewOfText(const QString& text, const QString& fileName) const {
  ImportPreview preview;
  preview.format = ImportFormat::fdx;
  preview.fileName = fileName;
  const QString source = withoutByteOrderMark(text);
  const xml::XmlElementTree tree = xml::XmlElementTree::parse(source);
  if (!tree.ok() || !tree.root()) {
    // An empty file is told in the writer's words, not the XML reader's.
    const QString reason = jsTrim(source).isEmpty() ? QStringLiteral("The file is empty.")
                           : tree.failure()         ? tree.failure()->firstLine()
                                                    : QStringLiteral("no root element");
    preview.warnings.push_back({ImportWarningLevel::error, QStringLiteral("Failed to parse FDX XML: ") + reason});
    return preview;
  }
  const std::vector<ExportBlock> blocks = parseToBlocks(tree.root(), preview.warnings);
  applyTitlePage(blocks, preview);
  // Notes kept beside the script's paragraphs are not read; the preview says how many.
  int scriptNotes = 0;
  for (const XmlElement e : tree.root().descendants()) scriptNotes += e.localName() == QLatin1String("ScriptNote") ? 1 : 0;
  if (scriptNotes > 0) {
    preview.warnings.push_back(
        {ImportWarningLevel::info, QStringLiteral("%1 script note(s) not imported").arg(scriptNotes)});
  }
  if (hasSceneHeading(blocks)) {
    preview.chapters = screenplayScenes(blocks, {QStringLiteral("fdx_"), true});
    return preview;
  }
  preview.warnings.push_back({ImportWarningLevel::info, noSceneHeadingsWarning()});
  QStringList texts;
  for (const ExportBlock& block : blocks) {
    if (block.type != ExportBlockType::titlePage) texts << block.text;
  }
  if (texts.isEmpty()) return preview;
  preview.chapters.push_back(wholeScriptScene(QStringLiteral("fdx_0"), fileName, jsTrim(texts.join(QLatin1Char('\n')))));
  preview.chapters.back().sectionType = QStringLiteral("scene");
  return preview;
}

}  // namespace tellwick::importing
