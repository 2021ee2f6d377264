/*
 * Checks the Markdown writer on lists of documents built from plain values, comparing the whole
 * manuscript or, for footnotes, the order of its parts. Helpers that add a type, a parent or the
 * folder flag take a document by value and return it, so they can be nested. Stored content is
 * converted by a function handed to the writer: one version wraps it in angle brackets to show
 * where it lands, the other passes it through so that note markers reach the writer.
 */
#include "features/export/domain/usecases/export_markdown.h"

#include <gtest/gtest.h>


namespace tellwick::exporting {
namespace {

binder::DocumentEntity markdownDoc(const std::string& id, const std::string& title, const std::string& content,
                                   std::int64_t depth = 0, std::int64_t sortOrder = 0) {
  binder::DocumentEntity d;
  d.id = id;
  d.title = title;
  d.content = content;
  d.depth = depth;
  d.sortOrder = sortOrder;
  return d;
}

// Stands in for the stored-content conversion: shows what it was given.
ExportMarkdown markdownWriter() {
  return ExportMarkdown([](const std::string& content) {
    return QStringLiteral("<%1>").arg(QString::fromStdString(content));
  });
}

binder::DocumentEntity typed(binder::DocumentEntity d, const char* sectionType) {
  d.metadata = Json{{"sectionType", sectionType}};
  return d;
}

binder::DocumentEntity under(binder::DocumentEntity d, const std::string& parent) {
  d.parentId = parent;
  return d;
}

binder::DocumentEntity folder(binder::DocumentEntity d) {
  d.isFolder = true;
  return d;
}

TEST(ExportMarkdown, EdgeCases) {
  struct Case {
    const char* name;
    // Levels come from type and parent: the untyped folder below a part is ##, the untyped
    // document in it ###, the beat ####, while the epilogue at depth 5 is back at ##.
    std::vector<binder::DocumentEntity> documents;
    QString title;
    // Sections end in two line breaks and the separator adds one more in front, hence the three
    // before ---.
    QString expected;
  } cases[] = {
      {"no documents", {}, "Tide", "# Tide\n\n"},
      {"empty title", {}, "", "# \n\n"},
      {"one document has no separator", {markdownDoc("a", "One", "x")}, "T", "# T\n\n## One\n\n<x>\n\n"},
      {"empty content writes the heading only", {markdownDoc("a", "One", "")}, "T", "# T\n\n## One\n\n"},
      {"separator only between documents",
       {markdownDoc("a", "One", "x", 0, 0), markdownDoc("b", "Two", "y", 0, 1)}, "T",
       "# T\n\n## One\n\n<x>\n\n\n---\n\n## Two\n\n<y>\n\n"},
      // The level is the section's, whatever the binder depth: a chapter deep
      // in the book folder is still "##".
      {"levels follow the section types",
       {typed(markdownDoc("p", "Rising", "", 1, 0), "part"), under(folder(markdownDoc("f", "Quay", "", 2, 0)), "p"),
        under(markdownDoc("s", "Gull", "", 3, 0), "f"), under(typed(markdownDoc("b", "Turn", "", 3, 1), "beat"), "f"),
        typed(markdownDoc("e", "After", "", 5, 1), "epilogue")},
       "T",
       "# T\n\n# Rising\n\n\n---\n\n## Quay\n\n\n---\n\n### Gull\n\n\n---\n\n#### Turn\n\n\n---\n\n"
       "## After\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(markdownWriter().exportManuscript(c.documents, c.title), c.expected);
  }
}

TEST(ExportMarkdown, WritesWhatItIsGivenInTheOrderGiven) {
  binder::DocumentEntity off = markdownDoc("b", "Flag off", "b", 0, 1);
  // The writer does not filter on this flag: the document is still written, so choosing documents
  // has to happen before the call.
  off.includeInCompile = false;
  // A sort order of 5 would put this one last, yet it is expected first; the order of the list
  // decides.
  binder::DocumentEntity dedication = typed(markdownDoc("d", "Dedication", "d", 0, 5), "dedication");
  // The scene of a folder the compile left out stays where the compile put it.
  const QString md =
      markdownWriter().exportManuscript({dedication, markdownDoc("a", "First", "a", 0, 0),
                                         under(markdownDoc("s", "Scene", "s", 1, 0), "gone"), off},
                                        "T");
  // The scene's parent is not in the list, so it gets ## and not the ### of a scene whose folder
  // is present.
  EXPECT_EQ(md, "# T\n\n## Dedication\n\n<d>\n\n\n---\n\n## First\n\n<a>\n\n\n---\n\n## Scene\n\n<s>\n\n"
                "\n---\n\n## Flag off\n\n<b>\n\n");
}

// Stored content passed through as Markdown, so the note markers are what a
// document's conversion gives.
ExportMarkdown passThrough() {
  return ExportMarkdown([](const std::string& content) { return QString::fromStdString(content); });
}

TEST(ExportMarkdown, PlainNoteMarkersWithADefinitionLinkAndNumberAcrossTheBook) {
  // The first document of the second case uses 1 and 2, so [1] in the next one becomes [^3]
  // together with its definition. A number in brackets counts as a marker only when its definition
  // exists, which is why [3] stays as it is; [1] as the text of a link stays too, even with a
  // definition.
  struct Case {
    const char* name;
    std::vector<std::string> contents;
    QStringList expected;  // the documents' texts as written
  } cases[] = {
      {"a plain marker with its definition", {"Lamp[1] lit.\n\n[^1]: Oil."}, {"Lamp[^1] lit.\n\n[^1]: Oil."}},
      {"numbers run on through the next document",
       {"A[1] b[2].\n\n[^1]: One.\n[^2]: Two.", "C[1].\n\n[^1]: Three."},
       {"A[^1] b[^2].\n\n[^1]: One.\n[^2]: Two.", "C[^3].\n\n[^3]: Three."}},
      {"named and plain markers together", {"X[^lamp] y[2].\n\n[^lamp]: L.\n[^2]: M."},
       {"X[^1] y[^2].\n\n[^1]: L.\n[^2]: M."}},
      {"brackets without a definition stay text", {"See [3] and [1].\n\n[^1]: One."},
       {"See [3] and [^1].\n\n[^1]: One."}},
      {"a link's text is no marker", {"[1](https://example.org) and [1][ref].\n\n[^1]: One."},
       {"[1](https://example.org) and [1][ref].\n\n[^1]: One."}},
      {"no definition anywhere", {"Year [1]."}, {"Year [1]."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<binder::DocumentEntity> documents;
    for (std::size_t i = 0; i < c.contents.size(); ++i) {
      documents.push_back(markdownDoc("d" + std::to_string(i), "D" + std::to_string(i), c.contents[i], 0,
                                      static_cast<std::int64_t>(i)));
    }
    const QString md = passThrough().exportManuscript(documents, "T");
    // Each search starts where the last match ended, so the texts must appear in the order of the
    // documents. After a miss the position stays, and later texts are still looked for.
    qsizetype at = 0;
    for (const QString& text : c.expected) {
      const qsizetype found = md.indexOf(text, at);
      EXPECT_GE(found, 0) << text.toStdString() << "\nin\n" << md.toStdString();
      if (found >= 0) at = found + text.size();
    }
  }
}

}  // namespace
}  // namespace tellwick::exporting
