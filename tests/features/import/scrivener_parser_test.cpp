/*
 * Checks how Scrivener projects become import previews, from the project XML alone up to whole
 * packages. The ScrivenerProjectFile tests hand XML to parseScrivxXml and look at the binder items
 * and definitions it gives; the ScrivenerPackage tests pass bytes and a file name to parse and
 * look at chapters, warnings and failures. Several of these start from one fixture folder, which
 * zippedNovel packs afresh so that a test can add entries or damage bytes without touching another
 * test. The helpers keep the three outcomes of parse apart: an error, no value (isNone) and a
 * preview (previewOf).
 */
#include "features/import/data/parsers/scrivener_parser.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>

#include "features/import/data/parsers/editor_json_builder.h"
#include "platform/zip/zip_writer.h"

namespace tellwick::importing {
namespace {

// Takes the full resource path, because the directory walk in zippedNovel yields such paths. A
// file that does not open fails the test without stopping it.
QByteArray fixtureBytes(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  return file.readAll();
}

// The project folder under the fixtures, as a writer would zip it (sorted
// paths, names relative to the folder), with `extra` entries after it.
QByteArray zippedNovel(const std::vector<std::pair<QString, QByteArray>>& extra = {},
                       const std::function<QByteArray(const QString&, QByteArray)>& change = {}) {
  // The closing slash counts in base.size(), so the names cut below start at "Harbour.scriv/" and
  // not with a slash.
  const QString base = QStringLiteral(":/fixtures/scrivener/novel/");
  QStringList paths;
  for (QDirIterator it(base, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) paths << it.next();
  // QDirIterator promises no order; sorting gives the archive the same entry order on each run.
  paths.sort();
  zip::ZipWriter writer;
  for (const QString& path : paths) {
    const QString name = path.mid(base.size());
    QByteArray data = fixtureBytes(path);
    // An empty std::function tests false, so without a callback the bytes go in unchanged. One
    // branch alone runs, so data is moved from once.
    writer.addEntry(name, change ? change(name, std::move(data)) : std::move(data));
  }
  // Entries added here follow the whole project, which the test with two project files relies on
  // when it expects the first to win.
  for (const auto& [name, data] : extra) writer.addEntry(name, data);
  auto archive = writer.finish();
  EXPECT_TRUE(archive.ok());
  // A failed finish gives empty bytes, so the archive is not dereferenced when there is none.
  return archive.ok() ? *archive : QByteArray();
}

QString scrivxOfNovel() {
  return QString::fromUtf8(fixtureBytes(QStringLiteral(":/fixtures/scrivener/novel/Harbour.scriv/Harbour.scrivx")));
}

// Expects a preview, and reports an error and a missing value as separate failures. The first star
// opens the result and the second the optional inside it, so both are checked before the
// dereference. On failure callers get an empty preview, which is why many of them assert the
// chapter count before indexing.
ImportPreview previewOf(const QByteArray& bytes, const QString& name, zip::ZipLimits limits = {}) {
  auto result = ScrivenerParser(limits).parse(bytes, name);
  EXPECT_TRUE(result.ok());
  EXPECT_TRUE(result.ok() && result->has_value()) << name.toStdString();
  return result.ok() && result->has_value() ? **result : ImportPreview();
}

// True just for a successful parse that found no project. An error gives false as well, so a test
// that expects none also rules out an error.
bool isNone(const QByteArray& bytes, zip::ZipLimits limits = {}) {
  auto result = ScrivenerParser(limits).parse(bytes, QStringLiteral("x.zip"));
  return result.ok() && !result->has_value();
}

// Keeps the order of the warnings, so comparing with a list checks their sequence too.
QStringList messagesOf(const ImportPreview& preview) {
  QStringList messages;
  for (const ImportWarning& warning : preview.warnings) messages << warning.message;
  return messages;
}

// For chapters whose content is editor JSON; a chapter that holds plain text is compared by its
// content directly.
QString plainOf(const DetectedChapter& chapter) { return plainTextFromEditorJson(chapter.content); }

TEST(ScrivenerProjectFile, Rules) {
  const auto project = [](const QString& rootAttributes, const QString& body) {
    return ScrivenerParser().parseScrivxXml(QStringLiteral("<ScrivenerProject %1>%2</ScrivenerProject>").arg(rootAttributes, body));
  };
  // Three ways to be no project: another root element, a project without a Binder, and XML that is
  // never closed. An empty Binder, by contrast, is a project with no items.
  EXPECT_FALSE(ScrivenerParser().parseScrivxXml(QStringLiteral("<ScrivenerTemplate><Binder/></ScrivenerTemplate>")));
  EXPECT_FALSE(project({}, QStringLiteral("<LabelSettings/>")));
  EXPECT_FALSE(ScrivenerParser().parseScrivxXml(QStringLiteral("<ScrivenerProject><Binder>")));
  const auto empty = project({}, QStringLiteral("<Binder/>"));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->binderItems.empty());
  EXPECT_EQ(empty->title, QStringLiteral("Untitled"));
  // A Title attribute that is present but empty still wins over the ProjectTitle element: the
  // title is empty here, neither "T" nor "Untitled".
  EXPECT_EQ(project(QStringLiteral("Title=\"\""), QStringLiteral("<ProjectTitle>T</ProjectTitle><Binder/>"))->title, QString());

  // Whatever the attribute says, these rows come out as 1.0 or 2.0, and a missing version counts
  // as 2.0. The size of the number does not decide: "10" gives 1.0 while "3" gives 2.0.
  struct VersionCase {
    const char* attribute;
    const char* expected;
  } versions[] = {{"", "2.0"}, {"Version=\"1.0\"", "1.0"}, {"Version=\"2.0\"", "2.0"}, {"Version=\"10\"", "1.0"},
                  {"Version=\"1.5\"", "1.0"}, {"Version=\"3\"", "2.0"}};
  for (const VersionCase& c : versions) {
    SCOPED_TRACE(c.attribute);
    EXPECT_EQ(project(QString::fromUtf8(c.attribute), QStringLiteral("<Binder/>"))->version, QString::fromUtf8(c.expected));
  }
}

TEST(ScrivenerProjectFile, Items) {
  // Puts the items directly under the Binder, so they are top-level ones. That matters below,
  // where a title can decide the type at the top.
  const auto items = [](const QString& binder) {
    const auto project = ScrivenerParser().parseScrivxXml(
        QStringLiteral("<ScrivenerProject><Binder>%1</Binder></ScrivenerProject>").arg(binder));
    EXPECT_TRUE(project);
    return project ? project->binderItems : std::vector<ScrivenerItem>();
  };
  // Fails unless exactly one item was read, and returns a default item for an empty list so that
  // front() is never called on it.
  const auto one = [&](const QString& item) {
    const auto list = items(item);
    EXPECT_EQ(list.size(), 1u);
    return list.empty() ? ScrivenerItem() : list.front();
  };
  EXPECT_EQ(one(QStringLiteral("<BinderItem/>")).uuid, QString());
  EXPECT_EQ(one(QStringLiteral("<BinderItem/>")).title, QStringLiteral("Untitled"));
  // The ID attribute serves as uuid when there is no UUID; with neither, as above, the uuid stays
  // empty.
  EXPECT_EQ(one(QStringLiteral("<BinderItem ID=\"5\"><Title> A </Title></BinderItem>")).uuid, QStringLiteral("5"));

  // A title turns an item into the draft folder, but Research and Trash as titles change nothing.
  // A writer's own document with such a name must keep its type, or it would be filed as research
  // or dropped with the trash.
  struct TypeCase {
    const char* name;
    const char* item;
    ScrivenerItemType expected;
  } types[] = {
      {"draft by type", R"(<BinderItem Type="DraftFolder"><Title>Book</Title></BinderItem>)", ScrivenerItemType::draftFolder},
      {"manuscript by title at the top", R"(<BinderItem Type="Root"><Title>MANUSCRIPT</Title></BinderItem>)",
       ScrivenerItemType::draftFolder},
      {"a top-level text titled Research stays text", R"(<BinderItem Type="Text"><Title>Research</Title></BinderItem>)",
       ScrivenerItemType::text},
      {"a top-level folder titled Trash stays a folder", R"(<BinderItem Type="Folder"><Title>Trash</Title></BinderItem>)",
       ScrivenerItemType::folder},
      {"trash by type", R"(<BinderItem Type="TrashFolder"><Title>Bin</Title></BinderItem>)", ScrivenerItemType::trashFolder},
      {"image", R"(<BinderItem Type="Image"/>)", ScrivenerItemType::image},
      {"pdf", R"(<BinderItem Type="PDF"/>)", ScrivenerItemType::pdf},
      {"any other type is text", R"(<BinderItem Type="WebArchive"/>)", ScrivenerItemType::text},
  };
  for (const TypeCase& c : types) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(one(QString::fromUtf8(c.item)).type, c.expected);
  }
  // The same two titles one level down also leave the types alone, and the bare item inside the
  // inner folder shows that children are read at each depth.
  const ScrivenerItem nested = one(QStringLiteral(
      R"(<BinderItem Type="Folder"><Children><BinderItem Type="Text"><Title>Research</Title></BinderItem>)"
      R"(<BinderItem Type="Folder"><Title>Trash</Title><Children><BinderItem/></Children></BinderItem></Children></BinderItem>)"));
  ASSERT_EQ(nested.children.size(), 2u);
  EXPECT_EQ(nested.children[0].type, ScrivenerItemType::text);
  EXPECT_EQ(nested.children[1].type, ScrivenerItemType::folder);
  EXPECT_EQ(nested.children[1].children.size(), 1u);

  // Among these texts just the exact "No" takes an item out of the compile; lower case or a
  // leading space leaves it in.
  struct CompileCase {
    const char* text;
    bool included;
  } compile[] = {{"no", true}, {"Yes", true}, {"No", false}, {" No", true}};
  for (const CompileCase& c : compile) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(one(QStringLiteral("<BinderItem><MetaData><IncludeInCompile>%1</IncludeInCompile></MetaData></BinderItem>")
                      .arg(QString::fromUtf8(c.text)))
                  .includeInCompile,
              c.included);
  }
  // A target without a type counts as words, and spaces around the number are ignored. A character
  // target gives no value, since taking it over would turn 500 characters into 500 words.
  struct TargetCase {
    const char* target;
    std::optional<int> expected;
  } targets[] = {{R"(<Target Type="Words"> 500 </Target>)", 500}, {"<Target> 500 </Target>", 500},
                 {R"(<Target Type="Characters">500</Target>)", std::nullopt}, {"<Target>many</Target>", std::nullopt}};
  for (const TargetCase& c : targets) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(one(QStringLiteral("<BinderItem><MetaData>%1</MetaData></BinderItem>").arg(QString::fromUtf8(c.target)))
                  .targetWordCount,
              c.expected);
  }
  const ScrivenerItem meta = one(QStringLiteral(
      "<BinderItem><MetaData><LabelID> 2 </LabelID><KeywordAssignments><Keyword>4</Keyword><Keyword>  </Keyword>"
      "<Keyword>4</Keyword></KeywordAssignments><CustomMetaData>"
      "<MetaDataItem><FieldID>a</FieldID><Value>1</Value></MetaDataItem><MetaDataItem><FieldID>b</FieldID></MetaDataItem>"
      "<MetaDataItem><FieldID>a</FieldID><Value>2</Value></MetaDataItem></CustomMetaData></MetaData></BinderItem>"));
  // Unlike the target number, the label id keeps its spaces.
  EXPECT_EQ(meta.labelId, QStringLiteral(" 2 "));
  // The blank keyword is dropped, but the repeated one stays twice.
  EXPECT_EQ(meta.keywordIds, QStringList({"4", "4"}));
  // Field b has no value and is left out; field a occurs twice and the later value, 2, replaces 1.
  EXPECT_EQ(meta.customMetadata, OrderedTexts({{"a", "2"}}));
}

TEST(ScrivenerProjectFile, Definitions) {
  const auto project = ScrivenerParser().parseScrivxXml(scrivxOfNovel());
  ASSERT_TRUE(project);
  EXPECT_EQ(project->title, QStringLiteral("The Harbour at Night"));
  EXPECT_EQ(project->labels, OrderedTexts({{"-1", "No Label"}, {"1", "Blue Thread"}}));
  EXPECT_EQ(project->statuses, OrderedTexts({{"-1", "No Status"}, {"3", "Final Draft"}}));
  EXPECT_EQ(project->keywords, OrderedTexts({{"10", "sea"}, {"11", "storm"}, {"12", "night"}}));
  EXPECT_EQ(project->customFieldTitles, OrderedTexts({{"pov", "Point of View"}, {"setting", "Setting"}}));
  // The project's own wording is kept at this stage. It becomes one of our section types later,
  // when the preview is built.
  EXPECT_EQ(project->sectionTypes, OrderedTexts({{"st1", "Chapter Heading"}}));
  EXPECT_TRUE(project->hasCollections);
  EXPECT_FALSE(project->hasBookmarks);
}

TEST(ScrivenerPackage, TheNovel) {
  const ImportPreview preview = previewOf(zippedNovel(), QStringLiteral("Harbour.zip"));
  EXPECT_EQ(preview.format, ImportFormat::scrivener);
  EXPECT_EQ(preview.metadata.title, QStringLiteral("The Harbour at Night"));
  // The draft folder flattened, research kept as one folder, the trash dropped.
  ASSERT_EQ(preview.chapters.size(), 4u);
  QStringList titles, ids;
  for (const DetectedChapter& chapter : preview.chapters) titles << chapter.title, ids << chapter.id;
  EXPECT_EQ(titles, QStringList({"Part One", "Epilogue", "Missing Pages", "Research"}));
  // Ids are given to children before their parent. The two texts in Part One take 0 and 1, so the
  // folder itself is scriv_2; the two notes in Research take 5 and 6, so that folder jumps from 4
  // to 7.
  EXPECT_EQ(ids, QStringList({"scriv_2", "scriv_3", "scriv_4", "scriv_7"}));

  const DetectedChapter& part = preview.chapters[0];
  EXPECT_EQ(part.type, DetectedChapterType::folder);
  EXPECT_EQ(part.label, QStringLiteral("Blue Thread"));
  EXPECT_EQ(part.status, QStringLiteral("Final Draft"));
  EXPECT_EQ(part.sectionType, QStringLiteral("chapter"));  // "Chapter Heading" in the project
  ASSERT_EQ(part.children.size(), 2u);
  const DetectedChapter& harbour = part.children[0];
  EXPECT_EQ(harbour.id, QStringLiteral("scriv_0"));
  EXPECT_EQ(harbour.level, 1);
  EXPECT_EQ(plainOf(harbour), QString::fromUtf8("The tide came in fast that night, and the lamp[1] went dark.\n"
                                                "Mara counted the boats.\n\n"
                                                "Caf\u00e9 lights, \u201cquoted\u201d words.\n"
                                                "The lamp had burned since 1871."));
  // The lines hold 12, 4, 4 and 6 words. "lamp[1]" counts as one word, and the last line is
  // counted with the rest.
  EXPECT_EQ(harbour.wordCount, 26);
  // The synopsis keeps its final newline.
  EXPECT_EQ(harbour.synopsis, QStringLiteral("Mara watches the harbour as the storm comes in.\n"));
  EXPECT_EQ(harbour.importNotes, QStringLiteral("Check the tide tables.\nAsk about the keeper."));
  // Keyword ids are replaced by the project's titles, where 10 is "sea" and 12 is "night".
  EXPECT_EQ(harbour.keywords, QStringList({"sea", "night"}));
  EXPECT_EQ(harbour.sectionType, QStringLiteral("scene"));  // its own is unknown: a text in a folder
  // A field the project defines is shown by its title, so pov becomes "Point of View"; mood has no
  // definition and keeps its id as the name.
  EXPECT_EQ(harbour.customFields, OrderedTexts({{"Point of View", "Mara"}, {"mood", "uneasy"}}));
  EXPECT_EQ(harbour.targetWordCount, 500);
  EXPECT_EQ(harbour.sourceId, QStringLiteral("T1-HARBOUR"));

  const DetectedChapter& storm = part.children[1];
  // This text is kept as it stands, CRLF line ends included, and not as editor JSON. Its lines
  // hold 4 and 6 words.
  EXPECT_EQ(storm.content, QStringLiteral("Rain on the windows.\r\nThunder over the bay, three times.\r\n"));
  EXPECT_EQ(storm.wordCount, 10);
  EXPECT_TRUE(storm.includeInImport);  // nested: always offered
  EXPECT_EQ(storm.includeInCompile, false);
  EXPECT_EQ(preview.chapters[1].label, std::nullopt);  // label 2 has no title, status 404 is undefined
  EXPECT_EQ(preview.chapters[1].status, std::nullopt);
  // A document without a content file still gives a chapter, so the binder's structure survives;
  // it is the one document counted in the first warning below.
  EXPECT_EQ(preview.chapters[2].content, QString());
  EXPECT_EQ(preview.chapters[2].wordCount, 0);
  EXPECT_EQ(preview.chapters[1].sectionType, QStringLiteral("epilogue"));
  // Research is never manuscript: kept out of the compile, below its folder.
  const DetectedChapter& research = preview.chapters[3];
  EXPECT_EQ(research.type, DetectedChapterType::folder);
  EXPECT_EQ(research.includeInCompile, false);
  ASSERT_EQ(research.children.size(), 2u);
  for (const DetectedChapter& note : research.children) {
    EXPECT_EQ(note.type, DetectedChapterType::research);
    EXPECT_EQ(note.includeInCompile, false);
    EXPECT_EQ(note.sectionType, std::nullopt);
  }
  EXPECT_EQ(research.children[0].title, QStringLiteral("Lighthouse Notes"));
  // The definitions are keyed by field id, whereas a chapter's values are keyed by title. The
  // undefined mood is not listed.
  EXPECT_EQ(preview.customFieldDefinitions, OrderedTexts({{"pov", "Point of View"}, {"setting", "Setting"}}));

  // Comparing the whole list fixes the order of the warnings and also shows that nothing else was
  // reported.
  EXPECT_EQ(messagesOf(preview),
            QStringList({
                "1 document(s) had no content file (they may be empty in the original project).",
                "Scrivener snapshots were detected but cannot be imported. Use Tellwick's snapshot feature to create "
                "new snapshots.",
                "Inline annotations were detected in some documents. Annotation text has been included in the "
                "imported content as regular text.",
                "2 embedded image(s) found in RTF content (images are not imported).",
                "Linked comments were detected in some documents. Comment text is not preserved during import.",
                "Scrivener collections were detected but cannot be imported.",
                "Section types with no match here, the binder's own used instead: unknown-type",
            }));
}

// The project's own section types, by id or by title, become ours; one with
// no match is named, and its item takes the binder's own choice.
TEST(ScrivenerPackage, SectionTypesBecomeOurs) {
  const QByteArray project =
      "<ScrivenerProject><Binder><BinderItem UUID=\"D\" Type=\"DraftFolder\"><Title>Draft</Title><Children>"
      "<BinderItem UUID=\"P\" Type=\"Folder\"><Title>Book One</Title><MetaData><SectionType>SEC-PART</SectionType>"
      "</MetaData><Children>"
      "<BinderItem UUID=\"A\" Type=\"Text\"><Title>Arrival</Title><MetaData><SectionType>t1</SectionType></MetaData>"
      "</BinderItem>"
      "<BinderItem UUID=\"B\" Type=\"Text\"><Title>Aside</Title><MetaData><SectionType>t2</SectionType></MetaData>"
      "</BinderItem>"
      "<BinderItem UUID=\"C\" Type=\"Text\"><Title>Afterword</Title></BinderItem></Children></BinderItem>"
      "<BinderItem UUID=\"E\" Type=\"Text\"><Title>Epilogue</Title></BinderItem></Children></BinderItem></Binder>"
      "<SectionTypes><TypeDefinitions><Type ID=\"t1\">Chapter Heading</Type><Type ID=\"t2\">Marginalia</Type>"
      "</TypeDefinitions></SectionTypes></ScrivenerProject>";
  const ImportPreview preview = previewOf(project, QStringLiteral("Book.scrivx"));
  // Book One and Epilogue: the draft folder gives no chapter of its own, and its children move up.
  ASSERT_EQ(preview.chapters.size(), 2u);
  const DetectedChapter& part = preview.chapters[0];
  // SEC-PART has no entry among the definitions, so the id itself has to lead to "part"; t1
  // reaches "chapter" through its title.
  EXPECT_EQ(part.sectionType, QStringLiteral("part"));
  ASSERT_EQ(part.children.size(), 3u);
  EXPECT_EQ(part.children[0].sectionType, QStringLiteral("chapter"));
  EXPECT_EQ(part.children[1].sectionType, QStringLiteral("scene"));  // unmatched: a text in a folder
  EXPECT_EQ(part.children[2].sectionType, QStringLiteral("scene"));  // "Afterword" names none of ours
  EXPECT_EQ(preview.chapters[1].sectionType, QStringLiteral("epilogue"));
  // QStringList::contains compares whole entries, so Marginalia must be the one name listed.
  // SEC-PART found a match, and Afterword, which has no section type at all, is not reported
  // either.
  EXPECT_TRUE(messagesOf(preview).contains(QStringLiteral("Section types with no match here, the binder's own used instead: Marginalia")));
}

TEST(ScrivenerPackage, BareProjectFile) {
  // The byte order mark in front must not keep the file from being recognised as XML.
  const ImportPreview preview = previewOf(scrivxOfNovel().toUtf8().prepend("\xEF\xBB\xBF"), QStringLiteral("Harbour.scrivx"));
  ASSERT_EQ(preview.chapters.size(), 4u);
  // The chapters come from the binder alone; with no content files beside it there are no words to
  // count.
  EXPECT_EQ(preview.totalWordCount(), 0);
  ASSERT_FALSE(preview.warnings.empty());
  EXPECT_EQ(preview.warnings[0].level, ImportWarningLevel::warning);
  EXPECT_TRUE(preview.warnings[0].message.startsWith(QStringLiteral("Only .scrivx manifest was imported.")));
  // One warning stands for the whole file. Without this rule the count of documents lacking
  // content would be reported on top of it.
  EXPECT_FALSE(messagesOf(preview).join(u'\n').contains(QStringLiteral("no content file")));
  // Four bytes starting with PK are read as XML, and are no project.
  EXPECT_TRUE(isNone("PK\x03\x04"));
}

TEST(ScrivenerPackage, OlderProjects) {
  const QByteArray old = fixtureBytes(QStringLiteral(":/fixtures/scrivener/old_project.zip"));
  const ImportPreview preview = previewOf(old, QStringLiteral("Old.zip"));
  ASSERT_EQ(preview.chapters.size(), 1u);
  EXPECT_EQ(preview.chapters[0].sourceId, QStringLiteral("7"));
  EXPECT_EQ(plainOf(preview.chapters[0]), QStringLiteral("Words from an older project."));
  EXPECT_TRUE(messagesOf(preview).contains(QStringLiteral(
      "This is a Scrivener 2 project. Some metadata features (section types, named styles) are only available in "
      "Scrivener 3.")));

  // The same package as a newer project: the Docs/ entry is not its content.
  zip::ZipReader reader;
  ASSERT_TRUE(reader.open(old).ok());
  zip::ZipWriter newer;
  for (std::size_t i = 0; i < reader.entries().size(); ++i) {
    // A directory entry has no data to copy.
    if (reader.entries()[i].isDirectory) continue;
    QByteArray data = *reader.read(i);
    // The replacement runs on each entry and leaves data without that attribute unchanged. Names
    // stay as they were, so the version is what separates this package from the old one.
    newer.addEntry(reader.entries()[i].name, data.replace("Version=\"1.0\"", "Version=\"2.0\""));
  }
  const ImportPreview second = previewOf(*newer.finish(), QStringLiteral("Old.zip"));
  EXPECT_EQ(second.chapters[0].content, QString());
  // The exact list also shows that the Scrivener 2 notice is gone once the version says 2.0.
  EXPECT_EQ(messagesOf(second), QStringList({"1 document(s) had no content file (they may be empty in the original project)."}));
}

TEST(ScrivenerPackage, Templates) {
  const QByteArray archive = zippedNovel();
  QByteArray base64 = archive.toBase64();
  QByteArray broken;
  // Splits the base64 into indented lines of 64 characters, the last one possibly shorter, so the
  // reader has to skip whitespace inside the data.
  for (qsizetype i = 0; i < base64.size(); i += 64) broken += "\n    " + base64.mid(i, 64);
  const auto wrapped = [](const QByteArray& data) {
    return "<?xml version=\"1.0\"?>\n<ScrivenerTemplate><Title>T</Title><ProjectZipData>" + data +
           "\n</ProjectZipData></ScrivenerTemplate>";
  };
  const ImportPreview fromTemplate = previewOf(wrapped(broken), QStringLiteral("Novel.scrivtemplate"));
  // The same name goes in with plain zip bytes. The content and not the extension must decide how
  // it is read, and a name kept in the preview cannot make the two differ.
  ImportPreview fromZip = previewOf(archive, QStringLiteral("Novel.scrivtemplate"));
  EXPECT_EQ(fromTemplate, fromZip);
  // Data that is not base64 and data that is empty both count as no project, not as an error.
  EXPECT_TRUE(isNone(wrapped("not*base64!")));
  EXPECT_TRUE(isNone(wrapped("")));
}

TEST(ScrivenerPackage, DamagedAndHostile) {
  // No project file at all, or two of them (the first wins).
  zip::ZipWriter noProject;
  // Content without any .scrivx file beside it.
  noProject.addEntry(QStringLiteral("a/Files/Data/X/content.rtf"), "{\\rtf1 x}");
  EXPECT_TRUE(isNone(*noProject.finish()));
  const QByteArray two = zippedNovel({{QStringLiteral("zzz/Other.scrivx"), "<ScrivenerProject><Binder/></ScrivenerProject>"}});
  // The other project has an empty binder, so choosing it would give no chapters instead of four.
  EXPECT_EQ(previewOf(two, QStringLiteral("two.zip")).chapters.size(), 4u);

  // A content entry that cannot be inflated spoils the whole package.
  QByteArray damaged = zippedNovel();
  const QByteArray name = "Harbour.scriv/Files/Data/T3-EPILOGUE/content.rtf";
  // The first occurrence of the name is in the entry's local header, ahead of the central
  // directory at the end of the archive.
  const qsizetype at = damaged.indexOf(name);
  // Stops here if the name was not found, since -1 would put the damage in the wrong place.
  ASSERT_GT(at, 0);
  // The sizes and the checksum stand before the name in a local header, so changing the 12 bytes
  // after it leaves them whole and hits what follows.
  for (qsizetype i = at + name.size(); i < at + name.size() + 12; ++i) damaged[i] = char(damaged[i] ^ 0x5A);
  EXPECT_TRUE(isNone(damaged));

  // An entry that inflates past the reader's limit is a limit error.
  zip::ZipLimits small;
  // The zeros pack into very few bytes, so it is the inflated size, 100000 against 16384, that
  // goes over the limit.
  small.maxEntryBytes = 16384;
  const QByteArray bomb = zippedNovel({{QStringLiteral("Harbour.scriv/Files/Data/T4-MISSING/content.txt"), QByteArray(100000, '0')}});
  // Calls the parser directly because an error is expected: previewOf would fail the test, and
  // isNone would just say false.
  auto result = ScrivenerParser(small).parse(bomb, QStringLiteral("bomb.zip"));
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(result.error().message.contains(QStringLiteral("MB"))) << result.error().message.toStdString();

  // Nested entity definitions in the project file give none, at once.
  QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE ScrivenerProject [<!ENTITY a \"aaaaaaaaaa\">";
  // Defines b to j, each as ten times the entity before it. With a at 10 characters, j would
  // expand to 10 to the power of 10 characters, so the parser has to give up before expanding it.
  for (int i = 1; i < 10; ++i) {
    laughs += QStringLiteral("<!ENTITY %1 \"&%2;&%2;&%2;&%2;&%2;&%2;&%2;&%2;&%2;&%2;\">")
                  .arg(QChar(u'a' + i))
                  .arg(QChar(u'a' + i - 1))
                  .toUtf8();
  }
  laughs += "]><ScrivenerProject><ProjectTitle>&j;</ProjectTitle><Binder/></ScrivenerProject>";
  EXPECT_TRUE(isNone(laughs));
  // Items nested far past the tree's depth limit give none, without recursion.
  QByteArray deep = "<ScrivenerProject><Binder>";
  // Each round opens two elements, so the tree would be 20000 levels deep below the Binder. The
  // closing tags match, which leaves depth as the reason for refusing it and not broken XML.
  for (int i = 0; i < 10000; ++i) deep += "<BinderItem><Children>";
  for (int i = 0; i < 10000; ++i) deep += "</Children></BinderItem>";
  deep += "</Binder></ScrivenerProject>";
  EXPECT_TRUE(isNone(deep));
}

}  // namespace
}  // namespace tellwick::importing
