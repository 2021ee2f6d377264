#include "features/export/domain/usecases/export_markdown.h"

#include <gtest/gtest.h>

#include "features/documents/domain/manuscript_order.h"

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
  return ExportMarkdown(&canonicalCompileOrder, [](const std::string& content) {
    return QStringLiteral("<%1>").arg(QString::fromStdString(content));
  });
}

TEST(ExportMarkdown, EdgeCases) {
  struct Case {
    const char* name;
    std::vector<binder::DocumentEntity> documents;
    QString title;
    QString expected;
  } cases[] = {
      {"no documents", {}, "Tide", "# Tide\n\n"},
      {"empty title", {}, "", "# \n\n"},
      {"one document has no separator", {markdownDoc("a", "One", "x")}, "T", "# T\n\n## One\n\n<x>\n\n"},
      {"empty content writes the heading only", {markdownDoc("a", "One", "")}, "T", "# T\n\n## One\n\n"},
      {"separator only between documents",
       {markdownDoc("a", "One", "x", 0, 0), markdownDoc("b", "Two", "y", 1, 1)}, "T",
       "# T\n\n## One\n\n<x>\n\n\n---\n\n### Two\n\n<y>\n\n"},
      {"depth 5 is level 4 like depth 2",
       {markdownDoc("a", "Deep", "", 5, 0), markdownDoc("b", "Two", "", 2, 1), markdownDoc("c", "Up", "", -1, 2)}, "T",
       "# T\n\n#### Deep\n\n\n---\n\n#### Two\n\n\n---\n\n## Up\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(markdownWriter().exportManuscript(c.documents, c.title), c.expected);
  }
}

TEST(ExportMarkdown, KeepsTickedDocumentsInCompileOrder) {
  binder::DocumentEntity off = markdownDoc("b", "Flag off", "b", 0, 1);
  off.includeInCompile = false;
  binder::DocumentEntity dedication = markdownDoc("d", "Dedication", "d", 0, 5);
  dedication.metadata = Json{{"sectionType", "dedication"}};
  binder::DocumentEntity folder = markdownDoc("f", "Plain folder", "", 0, 2);
  folder.isFolder = true;
  const QString md = markdownWriter().exportManuscript({markdownDoc("a", "First", "a", 0, 0), off, folder, dedication}, "T");
  EXPECT_EQ(md, "# T\n\n## Dedication\n\n<d>\n\n\n---\n\n## First\n\n<a>\n\n\n---\n\n## Flag off\n\n<b>\n\n");
}

}  // namespace
}  // namespace tellwick::exporting
