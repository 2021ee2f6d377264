/*
 * Turns a writing project, given as bare XML, a zipped package or a Base64 template, into an
 * import preview. ScrivenerParser::parse picks the route from the first bytes, and the project XML
 * on either route goes through parseScrivxXml, which yields the binder tree and its lookup tables.
 * The zip route also gathers documents, synopses and notes into maps keyed by the item's uuid;
 * ScrivenerPreviewBuilder then joins those maps to the binder items. Input that is not a readable
 * project comes back as a successful result holding an empty optional, while a passed archive
 * limit comes back as an error.
 */
#include "features/import/data/parsers/scrivener_parser.h"

#include <QHash>
#include <QRegularExpression>

#include "features/documents/domain/section_type.h"
#include "features/import/data/parsers/editor_json_builder.h"
#include "features/import/data/parsers/import_limits.h"
#include "features/import/data/parsers/import_text.h"
#include "features/import/data/parsers/rtf_parser.h"
#include "platform/text/ecma_text.h"
#include "platform/xml/xml_element_tree.h"

namespace tellwick::importing {
namespace {

using exporting::serializer::isJsWhiteSpace;
using exporting::serializer::jsTrim;
using xml::XmlElement;

// Insertion order kept; a repeated key replaces its value in place.
class ScrivenerOrderedMap {
 public:
  void set(const QString& key, const QString& value) {
    const auto found = index_.constFind(key);
    if (found != index_.constEnd()) {
      items_[*found].second = value;
      return;
    }
    // The size is read before the append, so it is the index the new pair is about to take. With
    // the two lines swapped, stored positions would be one too high and a later replacement would
    // hit the wrong pair.
    index_.insert(key, items_.size());
    items_.emplace_back(key, value);
  }
  // Call this last: the pairs are moved out while index_ keeps its old positions, so the map must
  // not be used again afterwards.
  OrderedTexts take() { return std::move(items_); }

 private:
  OrderedTexts items_;
  QHash<QString, std::size_t> index_;
};

// A linear scan that returns a copy of the first match. None means the key is absent, which
// callers tell apart from a stored empty value.
std::optional<QString> lookUp(const OrderedTexts& map, const QString& key) {
  for (const auto& [k, v] : map) {
    if (k == key) return v;
  }
  return std::nullopt;
}

// Direct children only, compared by exact name.
XmlElement childNamed(const XmlElement& parent, QStringView name) {
  for (const XmlElement child : parent.children()) {
    if (child.localName() == name) return child;
  }
  // The default element tests false, which is how callers notice a missing child. Chained lookups
  // such as the one in readDefinitions pass it on as a parent and rely on it having no children.
  return {};
}

template <typename Fn>
void forEachChildNamed(const XmlElement& parent, QStringView name, Fn fn) {
  for (const XmlElement child : parent.children()) {
    if (child.localName() == name) fn(child);
  }
}

std::optional<QString> scrivxAttribute(const XmlElement& element, QStringView name) {
  return element.attributeByQualifiedName(name);
}

// None means the child element is absent. A child holding nothing but blanks gives an empty string
// when trimmed, so callers that need real text test for both.
std::optional<QString> childText(const XmlElement& parent, QStringView name, bool trimmed) {
  const XmlElement child = childNamed(parent, name);
  if (!child) return std::nullopt;
  return trimmed ? jsTrim(child.innerText()) : child.innerText();
}

// The title rules name special folders only for top-level items whose type
// does not already say text or folder: deeper down, a chapter called
// "Research" keeps its text and a folder called "Trash" its subtree.
ScrivenerItemType itemTypeOf(const QString& typeAttribute, const QString& title, bool topLevel) {
  const QString lower = title.toLower();
  // A type of "Text" or "Folder" switches the title rules off, as does any depth below the top
  // level; the type tests further down still apply.
  const bool titleRules = topLevel && typeAttribute != u"Text" && typeAttribute != u"Folder";
  if (typeAttribute == u"DraftFolder") return ScrivenerItemType::draftFolder;
  if (titleRules && (lower == u"draft" || lower == u"manuscript")) return ScrivenerItemType::draftFolder;
  if (typeAttribute == u"ResearchFolder") return ScrivenerItemType::researchFolder;
  if (titleRules && lower == u"research") return ScrivenerItemType::researchFolder;
  if (typeAttribute == u"TrashFolder") return ScrivenerItemType::trashFolder;
  if (titleRules && lower == u"trash") return ScrivenerItemType::trashFolder;
  if (typeAttribute == u"Folder") return ScrivenerItemType::folder;
  if (typeAttribute == u"Image") return ScrivenerItemType::image;
  if (typeAttribute == u"PDF") return ScrivenerItemType::pdf;
  // Unknown types end here too, so such an item stays in the import, and missingContentCount
  // counts it when the package has no content for it.
  return ScrivenerItemType::text;
}

// The element tree bounds the depth, so items nest at most a few hundred deep.
ScrivenerItem readItem(const XmlElement& element, bool topLevel) {
  ScrivenerItem item;
  // UUID wins, then ID, then an empty string. The value has to equal the name captured from the
  // archive path: in a "1.0" project an item with only ID 12 gets its text from Docs/12.rtf,
  // because fromZip stores that file under "12".
  item.uuid = scrivxAttribute(element, u"UUID").value_or(scrivxAttribute(element, u"ID").value_or(QString()));
  // "Untitled" stands in for a missing Title element; an element that is there but blank gives an
  // empty title.
  item.title = childText(element, u"Title", true).value_or(QStringLiteral("Untitled"));
  if (const XmlElement children = childNamed(element, u"Children")) {
    forEachChildNamed(children, u"BinderItem", [&](const XmlElement& child) { item.children.push_back(readItem(child, false)); });
  }
  if (const XmlElement meta = childNamed(element, u"MetaData")) {
    // A missing element compares unequal to "No" as well, so such an item is compiled. The text is
    // not trimmed, so the exact word is needed to turn compiling off.
    item.includeInCompile = childText(meta, u"IncludeInCompile", false) != QStringLiteral("No");
    item.labelId = childText(meta, u"LabelID", false);
    item.statusId = childText(meta, u"StatusID", false);
    item.sectionTypeId = childText(meta, u"SectionType", true);
    if (const XmlElement assignments = childNamed(meta, u"KeywordAssignments")) {
      forEachChildNamed(assignments, u"Keyword", [&](const XmlElement& keyword) {
        // The ids are resolved to titles later, in convertItem; blank ones are dropped here since
        // they could name no keyword.
        const QString id = jsTrim(keyword.innerText());
        if (!id.isEmpty()) item.keywordIds << id;
      });
    }
    if (const XmlElement custom = childNamed(meta, u"CustomMetaData")) {
      ScrivenerOrderedMap fields;
      forEachChildNamed(custom, u"MetaDataItem", [&](const XmlElement& entry) {
        const std::optional<QString> field = childText(entry, u"FieldID", true);
        const std::optional<QString> value = childText(entry, u"Value", true);
        // Both parts must be present and non-blank. Skipping blank values also means a later blank
        // entry for the same field does not wipe the value already kept.
        if (field && value && !field->isEmpty() && !value->isEmpty()) fields.set(*field, *value);
      });
      item.customMetadata = fields.take();
    }
    if (const XmlElement target = childNamed(meta, u"Target")) {
      const std::optional<QString> kind = scrivxAttribute(target, u"Type");
      // A target without a Type counts as words. Other kinds are skipped, because targetWordCount
      // would present their number as a word count.
      if (!kind || *kind == u"Words") {
        bool ok = false;
        // toInt clears ok for empty text, for a fraction such as "2.5" and for numbers outside the
        // int range; the target then stays unset instead of becoming 0.
        const int words = jsTrim(target.innerText()).toInt(&ok);
        if (ok) item.targetWordCount = words;
      }
    }
  }
  // Runs after the title is read because the title rules need it. A missing Type is taken as
  // "Text", which also keeps the title rules away from that item at the top level.
  item.type = itemTypeOf(scrivxAttribute(element, u"Type").value_or(QStringLiteral("Text")), item.title, topLevel);
  return item;
}

// Depth first, a keyword before the ones nested in it; one without a title
// still has its nested keywords read.
void readKeywords(const XmlElement& parent, ScrivenerOrderedMap& keywords) {
  forEachChildNamed(parent, u"Keyword", [&](const XmlElement& keyword) {
    const std::optional<QString> id = scrivxAttribute(keyword, u"ID");
    const std::optional<QString> title = childText(keyword, u"Title", true);
    // The keyword tree is flattened into one map by id, so an id repeated at another depth keeps
    // its first place and takes the later title.
    if (id && title && !title->isEmpty()) keywords.set(*id, *title);
    readKeywords(keyword, keywords);
  });
}

// `Label` / `Status` / `Type` definitions: an id attribute and the element's trimmed text.
OrderedTexts readDefinitions(const XmlElement& root, QStringView settings, QStringView list, QStringView entry,
                             bool requireNonEmptyId = false) {
  ScrivenerOrderedMap map;
  const XmlElement group = childNamed(childNamed(root, settings), list);
  forEachChildNamed(group, entry, [&](const XmlElement& element) {
    const std::optional<QString> id = scrivxAttribute(element, u"ID");
    const QString title = jsTrim(element.innerText());
    // Labels and statuses may have an empty id; section types may not, as parseScrivxXml passes
    // true for them. That agrees with convertItem, which ignores an empty section type id.
    if (id && !title.isEmpty() && !(requireNonEmptyId && id->isEmpty())) map.set(*id, title);
  });
  return map.take();
}

const QString kScrivenerNoContent = QStringLiteral(
    "Only .scrivx manifest was imported. Content files are not available \u2014 import a .zip of the full .scriv "
    "folder for document content.");

// What a package read collects besides the project file.
struct ScrivenerPackage {
  // Keyed by the item's uuid. A value is editor JSON when it came from RTF and plain text when it
  // came from a .txt file; wordsOfContent tells the two apart.
  QHash<QString, QString> contents;
  QHash<QString, QString> synopses;
  QHash<QString, QString> notes;
  bool hasSnapshots = false;
  bool hasAnnotations = false;
  bool hasComments = false;
  // Summed over the RTF content files that were read; the images themselves are not kept.
  int imageCount = 0;
};

// A section type of the source (its id, "SEC-PART", or its title, "Part
// Heading") as one of ours; none when it names none.
std::optional<QString> scrivenerSectionType(const QString& source) {
  // Brings ids and titles to one spelling before the lookup. "SEC-PART_Heading" becomes
  // "sec-part_heading", loses its first four characters to give "part_heading", then turns into
  // "part heading" and matches "part".
  QString key = jsTrim(source).toLower();
  if (key.startsWith(QLatin1String("sec-")) || key.startsWith(QLatin1String("sec_"))) key = key.mid(4);
  key.replace(QLatin1Char('-'), QLatin1Char(' '));
  key.replace(QLatin1Char('_'), QLatin1Char(' '));
  // Collapses runs of blanks left by the replacements, so "front--matter" still meets the table's
  // "front matter".
  key = key.simplified();
  // The table is consulted before the binder's own suggestion, so a term listed here always gets
  // the type given here. The names must be lower case with single spaces, because the key has that
  // form by now.
  static const std::vector<std::pair<QLatin1String, QLatin1String>> names = {
      {QLatin1String("chapter"), QLatin1String("chapter")},
      {QLatin1String("chapter heading"), QLatin1String("chapter")},
      {QLatin1String("heading"), QLatin1String("chapter")},
      {QLatin1String("scene"), QLatin1String("scene")},
      {QLatin1String("section"), QLatin1String("scene")},
      {QLatin1String("text"), QLatin1String("scene")},
      {QLatin1String("part"), QLatin1String("part")},
      {QLatin1String("part heading"), QLatin1String("part")},
      {QLatin1String("beat"), QLatin1String("beat")},
      {QLatin1String("as is"), QLatin1String("asIs")},
      {QLatin1String("front matter"), QLatin1String("titlePage")},
      {QLatin1String("preface"), QLatin1String("foreword")},
      {QLatin1String("back matter"), QLatin1String("appendix")},
  };
  for (const auto& [name, ours] : names) {
    if (key == name) return QString(ours);
  }
  // Names outside the table get a second chance with the rules the binder applies to titles. None
  // from here lets convertItem try the definition's title or fall back to the item's position.
  if (const auto named = binder::suggestSectionType(key.toStdString())) {
    return QString::fromStdString(binder::sectionTypeName(*named));
  }
  return std::nullopt;
}

int wordsOfContent(const QString& content) {
  // The prefix has to match the opening of the editor JSON character for character. If the JSON
  // builder wrote its keys in another order or with spaces, the markup itself would be counted as
  // words.
  if (content.startsWith(QStringLiteral("{\"version\":"))) return importWordCount(plainTextFromEditorJson(content));
  return importWordCount(content);
}

// Walks the binder tree once and builds the matching chapter tree. It holds references, so the
// project and the package must outlive it, and the numbering and the list of unmatched types carry
// on from call to call, so use a fresh builder for each preview.
class ScrivenerPreviewBuilder {
 public:
  ScrivenerPreviewBuilder(const ScrivenerProject& project, const ScrivenerPackage& package)
      : project_(project), package_(package) {}

  std::vector<DetectedChapter> convert() {
    std::vector<DetectedChapter> chapters;
    for (const ScrivenerItem& item : project_.binderItems) convertItem(item, chapters, 0, false, false);
    return chapters;
  }

  // The source's section types that have no match among ours, by title.
  const QStringList& unmappedSectionTypes() const { return unmapped_; }

 private:
  // Research stays research: one folder kept out of the compile, never manuscript text.
  void convertItem(const ScrivenerItem& item, std::vector<DetectedChapter>& target, int level, bool research,
                   bool inFolder) {
    // Returning before anything is added drops the whole subtree, at whatever depth the trash
    // folder sits.
    if (item.type == ScrivenerItemType::trashFolder) return;
    if (item.type == ScrivenerItemType::draftFolder) {
      // The draft folder itself leaves no chapter: its children move up to its level. Passing
      // false for inFolder makes a text directly in the draft a chapter by default instead of a
      // scene.
      for (const ScrivenerItem& child : item.children) convertItem(child, target, level, research, false);
      return;
    }
    // Just the outermost research folder is handled here. One nested inside research falls through
    // and is converted as an ordinary folder.
    if (item.type == ScrivenerItemType::researchFolder && !research) {
      if (item.children.empty()) return;
      DetectedChapter folder;
      folder.title = item.title;
      folder.type = DetectedChapterType::folder;
      folder.level = level;
      folder.sourceId = item.uuid;
      folder.includeInCompile = false;
      // The research flag travels down the whole subtree; it makes texts research items and forces
      // their compile flag off.
      for (const ScrivenerItem& child : item.children) convertItem(child, folder.children, level + 1, true, true);
      // Numbered after its children, like the items below: as the first folder converted, with two
      // childless texts inside, it gives them scriv_0 and scriv_1 and takes scriv_2 itself.
      folder.id = QStringLiteral("scriv_%1").arg(nextNumber_++);
      target.push_back(std::move(folder));
      return;
    }
    DetectedChapter chapter;
    chapter.title = item.title;
    // An item without a file gets an empty string here and is still imported; missingContentCount
    // reports the texts among them.
    chapter.content = package_.contents.value(item.uuid);
    const bool folder = item.type == ScrivenerItemType::folder || item.type == ScrivenerItemType::researchFolder;
    // Images and PDFs share the branch for texts, so they become chapters, or research items
    // inside the research folder.
    chapter.type = folder ? DetectedChapterType::folder
                          : (research ? DetectedChapterType::research : DetectedChapterType::chapter);
    chapter.level = level;
    if (const auto found = package_.synopses.constFind(item.uuid); found != package_.synopses.constEnd()) {
      chapter.synopsis = *found;
    }
    if (const auto found = package_.notes.constFind(item.uuid); found != package_.notes.constEnd()) {
      chapter.importNotes = *found;
    }
    // An id with no definition leaves the label unset, and the status below works the same way.
    if (item.labelId) chapter.label = lookUp(project_.labels, *item.labelId);
    if (item.statusId) chapter.status = lookUp(project_.statuses, *item.statusId);
    chapter.sourceId = item.uuid;
    for (const QString& id : item.keywordIds) {
      if (const std::optional<QString> title = lookUp(project_.keywords, id)) chapter.keywords << *title;
    }
    if (item.sectionTypeId && !item.sectionTypeId->isEmpty()) {
      // An id without a definition stands in as its own title, so the warning about unmatched
      // types still has something to show.
      const QString title = lookUp(project_.sectionTypes, *item.sectionTypeId).value_or(*item.sectionTypeId);
      // The id is tried before the title. "SEC-PART" settles it at once, while an id that names
      // nothing but is defined as "Part Heading" is matched through that title.
      chapter.sectionType = scrivenerSectionType(*item.sectionTypeId);
      if (!chapter.sectionType) chapter.sectionType = scrivenerSectionType(title);
      // Collected once per title for the preview's warning. The type is still unset at this point,
      // so the rules below choose one, except for research.
      if (!chapter.sectionType && !unmapped_.contains(title)) unmapped_ << title;
    }
    // Without one: a folder of the manuscript is a chapter, a text in a folder a scene.
    if (!chapter.sectionType && !research) {
      // The item's own title is asked first and its position decides if that names nothing.
      // Research items skip this block, so they have a section type just when the source gave one
      // that matched.
      const auto named = binder::suggestSectionType(item.title.toStdString());
      if (named) chapter.sectionType = QString::fromStdString(binder::sectionTypeName(*named));
      else chapter.sectionType = folder || !inFolder ? QStringLiteral("chapter") : QStringLiteral("scene");
    }
    // Field ids are swapped for their titles, and an undefined id is kept as it is. Two fields
    // sharing a title merge into one entry at the first one's place with the later value.
    ScrivenerOrderedMap fields;
    for (const auto& [fieldId, value] : item.customMetadata) {
      fields.set(lookUp(project_.customFieldTitles, fieldId).value_or(fieldId), value);
    }
    chapter.customFields = fields.take();
    chapter.targetWordCount = item.targetWordCount;
    // Only top-level items show in the preview, so only they carry the
    // project's compile choice as their inclusion; every item keeps it for
    // the compile itself.
    chapter.includeInImport = level == 0 ? item.includeInCompile : true;
    // Set apart from includeInImport: an item left out of the compile can still be imported, and
    // below the top level it is marked for import whatever its compile flag says.
    chapter.includeInCompile = research ? false : item.includeInCompile;
    // Passes true for inFolder whatever kind this item is, so a text nested under another text
    // also defaults to a scene.
    for (const ScrivenerItem& child : item.children) convertItem(child, chapter.children, level + 1, research, true);
    // Numbered after the children: ids run in post-order.
    chapter.id = QStringLiteral("scriv_%1").arg(nextNumber_++);
    chapter.wordCount = wordsOfContent(chapter.content);
    target.push_back(std::move(chapter));
  }

  const ScrivenerProject& project_;
  const ScrivenerPackage& package_;
  // Shared by the whole walk, which keeps the ids unique within one preview.
  int nextNumber_ = 0;
  QStringList unmapped_;
};

// Counts texts outside the trash that have no entry in the package. Folders, images and PDFs are
// not counted themselves, but their children are still visited. A content file that exists and is
// empty counts as present, because the test is on the key.
int missingContentCount(const ScrivenerProject& project, const ScrivenerPackage& package) {
  int missing = 0;
  std::vector<const ScrivenerItem*> stack;
  for (auto it = project.binderItems.rbegin(); it != project.binderItems.rend(); ++it) stack.push_back(&*it);
  while (!stack.empty()) {
    const ScrivenerItem* item = stack.back();
    stack.pop_back();
    if (item->type == ScrivenerItemType::trashFolder) continue;
    if (item->type == ScrivenerItemType::text && !package.contents.contains(item->uuid)) ++missing;
    for (auto it = item->children.rbegin(); it != item->children.rend(); ++it) stack.push_back(&*it);
  }
  return missing;
}

ImportPreview buildScrivenerPreview(const ScrivenerProject& project, const ScrivenerPackage& package,
                                    const QString& fileName, bool addNoContentWarning) {
  ImportPreview preview;
  preview.format = ImportFormat::scrivener;
  preview.fileName = fileName;
  ScrivenerPreviewBuilder builder(project, package);
  // Must come before the section type warning further down, as the list of unmatched types is
  // filled during the conversion.
  preview.chapters = builder.convert();
  preview.metadata.title = project.title;
  auto info = [&](const QString& text) { preview.warnings.push_back({ImportWarningLevel::info, text}); };
  // With the project file alone there are no contents at all, so one general warning replaces a
  // count that would cover every text outside the trash.
  if (addNoContentWarning) {
    preview.warnings.push_back({ImportWarningLevel::warning, kScrivenerNoContent});
  } else if (const int missing = missingContentCount(project, package); missing > 0) {
    info(QStringLiteral("%1 document(s) had no content file (they may be empty in the original project).").arg(missing));
  }
  if (package.hasSnapshots) {
    info(QStringLiteral("Scrivener snapshots were detected but cannot be imported. Use Tellwick's snapshot feature to "
                        "create new snapshots."));
  }
  if (package.hasAnnotations) {
    info(QStringLiteral("Inline annotations were detected in some documents. Annotation text has been included in the "
                        "imported content as regular text."));
  }
  if (package.imageCount > 0) {
    info(QStringLiteral("%1 embedded image(s) found in RTF content (images are not imported).").arg(package.imageCount));
  }
  if (package.hasComments) {
    info(QStringLiteral("Linked comments were detected in some documents. Comment text is not preserved during import."));
  }
  if (project.hasCollections) info(QStringLiteral("Scrivener collections were detected but cannot be imported."));
  if (project.hasBookmarks) info(QStringLiteral("Project bookmarks were detected but cannot be imported."));
  // The exact comparison works because parseScrivxXml reduces the version to "1.0" or "2.0".
  if (project.version == u"1.0") {
    info(QStringLiteral("This is a Scrivener 2 project. Some metadata features (section types, named styles) are only "
                        "available in Scrivener 3."));
  }
  if (!builder.unmappedSectionTypes().isEmpty()) {
    info(QStringLiteral("Section types with no match here, the binder's own used instead: %1")
             .arg(builder.unmappedSectionTypes().join(QStringLiteral(", "))));
  }
  // Left unset when there are no fields, which makes writeImport skip creating field definitions.
  if (!project.customFieldTitles.empty()) preview.customFieldDefinitions = project.customFieldTitles;
  return preview;
}

// Removes the byte order mark so that it does not end up as the first character of a synopsis, a
// document or the project XML.
QString decodedEntryText(const QByteArray& bytes) { return withoutByteOrderMark(decodeUtf8Lenient(bytes)); }

using ScrivenerResult = Result<std::optional<ImportPreview>, ImportReadError>;

}  // namespace

ScrivenerParser::ScrivenerParser(zip::ZipLimits zipLimits) : zipLimits_(zipLimits) {}

std::optional<ScrivenerProject> ScrivenerParser::parseScrivxXml(const QString& text) const {
  const xml::XmlElementTree tree = xml::XmlElementTree::parse(text);
  const XmlElement root = tree.root();
  // Malformed XML, a missing root and a root of another name all give the same answer: not a
  // project.
  if (!tree.ok() || !root || root.localName() != u"ScrivenerProject") return std::nullopt;
  ScrivenerProject project;
  // The attribute wins whenever it is present, and is taken untrimmed. The ProjectTitle element is
  // the second choice, and "Untitled" is used when both are missing.
  if (const std::optional<QString> title = scrivxAttribute(root, u"Title")) {
    project.title = *title;
  } else {
    project.title = childText(root, u"ProjectTitle", true).value_or(QStringLiteral("Untitled"));
  }
  const QString version = scrivxAttribute(root, u"Version").value_or(QStringLiteral("2.0"));
  // Reduced to two values by the first character: "1.2" becomes "1.0", while "3.0" or a missing
  // version becomes "2.0". The result decides whether fromZip accepts the Docs/ paths and whether
  // the Scrivener 2 notice appears.
  project.version = version.startsWith(u'1') ? QStringLiteral("1.0") : QStringLiteral("2.0");
  project.labels = readDefinitions(root, u"LabelSettings", u"Labels", u"Label");
  project.statuses = readDefinitions(root, u"StatusSettings", u"StatusItems", u"Status");
  project.sectionTypes = readDefinitions(root, u"SectionTypes", u"TypeDefinitions", u"Type", true);
  ScrivenerOrderedMap keywords;
  readKeywords(childNamed(root, u"Keywords"), keywords);
  project.keywords = keywords.take();
  ScrivenerOrderedMap fieldTitles;
  forEachChildNamed(childNamed(root, u"CustomMetaDataSettings"), u"MetaDataField", [&](const XmlElement& field) {
    const std::optional<QString> id = childText(field, u"ID", true);
    const std::optional<QString> title = childText(field, u"Title", true);
    // A field lacking a title is left out here; values that refer to it then appear under the bare
    // id, through the fallback in convertItem.
    if (id && title && !id->isEmpty() && !title->isEmpty()) fieldTitles.set(*id, *title);
  });
  project.customFieldTitles = fieldTitles.take();
  project.hasCollections = bool(childNamed(root, u"Collections"));
  project.hasBookmarks = bool(childNamed(root, u"ProjectBookmarks")) || bool(childNamed(root, u"BookmarksFolderUUID"));
  const XmlElement binder = childNamed(root, u"Binder");
  // A project needs a Binder element. An empty one is accepted and leads to a preview without
  // chapters.
  if (!binder) return std::nullopt;
  forEachChildNamed(binder, u"BinderItem", [&](const XmlElement& item) { project.binderItems.push_back(readItem(item, true)); });
  return project;
}

namespace {

// Carries one parse call from raw bytes to the result. fromXml can lead into fromZip by way of a
// template, so the zip route serves both packages and templates.
class ScrivenerPackageReader {
 public:
  ScrivenerPackageReader(const ScrivenerParser& parser, zip::ZipLimits limits, const QString& fileName)
      : parser_(parser), limits_(limits), fileName_(fileName) {}

  ScrivenerResult fromZip(QByteArray bytes) {
    zip::ZipReader zip(limits_);
    if (auto opened = zip.open(std::move(bytes)); !opened) return failed(opened.error());
    const std::vector<zip::ZipEntry>& entries = zip.entries();
    std::optional<std::size_t> projectEntry;
    // The first file in archive order ending in .scrivx is the project; the loop condition stops
    // the search there, and the comparison is case-sensitive.
    for (std::size_t i = 0; i < entries.size() && !projectEntry; ++i) {
      if (!entries[i].isDirectory && entries[i].name.endsWith(QStringLiteral(".scrivx"))) projectEntry = i;
    }
    if (!projectEntry) return ScrivenerResult(std::optional<ImportPreview>());
    // The project file is read ahead of the other entries because its version decides which
    // content paths are valid.
    auto projectBytes = zip.read(*projectEntry);
    if (!projectBytes) return failed(projectBytes.error());
    const std::optional<ScrivenerProject> project = parser_.parseScrivxXml(decodedEntryText(*projectBytes));
    if (!project) return ScrivenerResult(std::optional<ImportPreview>());

    // Anchored at the end and open at the start, so any leading folders are allowed:
    // "Novel.scriv/Files/Data/ABC/content.rtf" captures "ABC" as the uuid and "rtf" as the kind.
    static const QRegularExpression content(QStringLiteral(R"(Data/([^/]+)/content\.(rtf|txt)\z)"));
    static const QRegularExpression oldContent(QStringLiteral(R"(Docs/(\d+)\.(rtf|txt)\z)"));
    static const QRegularExpression synopsis(QStringLiteral(R"(Data/([^/]+)/synopsis\.txt\z)"));
    static const QRegularExpression notes(QStringLiteral(R"(Data/([^/]+)/notes\.rtf\z)"));
    ScrivenerPackage package;
    const RtfParser rtf;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const zip::ZipEntry& entry = entries[i];
      if (entry.isDirectory) continue;
      // Tested before the content rules, so that a file under a snapshot folder can never replace
      // a document's current text.
      if (entry.name.contains(QStringLiteral("Snapshots/"))) {
        package.hasSnapshots = true;
        continue;
      }
      QRegularExpressionMatch match = content.match(entry.name);
      // The numbered Docs/ layout is tried for "1.0" projects alone; elsewhere such a path is
      // passed over like other unmatched entries.
      if (!match.hasMatch() && project->version == u"1.0") match = oldContent.match(entry.name);
      if (match.hasMatch()) {
        auto data = zip.read(i);
        // One unreadable entry ends the whole import through failed, so no preview appears with a
        // document silently missing.
        if (!data) return failed(data.error());
        const bool isRtf = match.captured(2) == u"rtf";
        // RTF bytes go to the RTF parser's own decoder, while .txt files are read as UTF-8.
        const QString text = isRtf ? RtfParser::decodeBytes(*data) : decodedEntryText(*data);
        if (isRtf) {
          const auto [images, json] = rtf.rtfToEditorJson(text);
          package.contents.insert(match.captured(1), json);
          package.imageCount += images;
          // The markers are looked for in the RTF source, since the editor JSON is a converted
          // form; the flags lead to warnings and change no content.
          if (text.contains(QStringLiteral("Scrv_annot")) || text.contains(QStringLiteral("Scrv_inline_note"))) {
            package.hasAnnotations = true;
          }
          if (text.contains(QStringLiteral("\\annotation"))) package.hasComments = true;
        } else {
          package.contents.insert(match.captured(1), text);
        }
        continue;
      }
      const QRegularExpressionMatch synopsisMatch = synopsis.match(entry.name);
      const QRegularExpressionMatch notesMatch =
          synopsisMatch.hasMatch() ? QRegularExpressionMatch() : notes.match(entry.name);
      // Entries matching no rule leave here, ahead of the read, so media files cost no
      // decompression.
      if (!synopsisMatch.hasMatch() && !notesMatch.hasMatch()) continue;
      auto data = zip.read(i);
      if (!data) return failed(data.error());
      if (synopsisMatch.hasMatch()) {
        package.synopses.insert(synopsisMatch.captured(1), decodedEntryText(*data));
      } else {
        package.notes.insert(notesMatch.captured(1), rtf.rtfToPlainText(RtfParser::decodeBytes(*data)));
      }
    }
    return ScrivenerResult(std::optional<ImportPreview>(buildScrivenerPreview(*project, package, fileName_, false)));
  }

  ScrivenerResult fromXml(const QByteArray& bytes) {
    const QString text = decodedEntryText(bytes);
    const xml::XmlElementTree tree = xml::XmlElementTree::parse(text);
    // A template is recognised by its root element and has to be tested first, because
    // parseScrivxXml rejects any root other than ScrivenerProject.
    if (tree.ok() && tree.root() && tree.root().localName() == u"ScrivenerTemplate") return fromTemplate(tree.root());
    const std::optional<ScrivenerProject> project = parser_.parseScrivxXml(text);
    if (!project) return ScrivenerResult(std::optional<ImportPreview>());
    // The empty package leaves content, synopses and notes unset, and true asks for the warning
    // that explains why.
    return ScrivenerResult(std::optional<ImportPreview>(buildScrivenerPreview(*project, {}, fileName_, true)));
  }

 private:
  ScrivenerResult fromTemplate(const XmlElement& root) {
    const XmlElement data = childNamed(root, u"ProjectZipData");
    if (!data) return ScrivenerResult(std::optional<ImportPreview>());
    QString base64 = data.innerText();
    // Base64 in XML is often wrapped over lines, and the strict decoding below would stop at the
    // first line break.
    base64.removeIf([](QChar c) { return isJsWhiteSpace(c); });
    if (base64.isEmpty()) return ScrivenerResult(std::optional<ImportPreview>());
    // Aborting on a bad character gives no project, where lenient decoding would skip it and hand
    // a damaged archive to the zip reader.
    auto decoded = QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return ScrivenerResult(std::optional<ImportPreview>());
    return fromZip(std::move(*decoded));
  }

  // A limit is the reader's error; any other archive failure means no project.
  ScrivenerResult failed(const zip::ZipReadFailure& failure) const {
    if (std::optional<ImportReadError> limit = importLimitError(failure, limits_)) return fail(*limit);
    return ScrivenerResult(std::optional<ImportPreview>());
  }

  const ScrivenerParser& parser_;
  zip::ZipLimits limits_;
  QString fileName_;
};

}  // namespace

ScrivenerResult ScrivenerParser::parse(const QByteArray& bytes, const QString& fileName) const {
  ScrivenerPackageReader reader(*this, zipLimits_, fileName);
  // ZIP archives begin with the letters PK. Everything else is tried as XML, including empty
  // input, which then fails to parse and gives no project.
  if (bytes.size() > 4 && bytes.startsWith("PK")) return reader.fromZip(bytes);
  return reader.fromXml(bytes);
}

}  // namespace tellwick::importing
