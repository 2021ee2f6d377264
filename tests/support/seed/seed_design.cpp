#include "support/seed/seed_writers.h"

namespace seedtool {

// The paragraphs of the design project's first prose chapter.
constexpr int kDesignLampParagraphs = 260;

// One prose and one tabletop project, each with chapters to lay out, for the
// design workspace.
// With `longChapters` set the prose book has that many chapters of about
// 2,000 words instead, so its compile lasts long enough to be seen.
int designCommand(bool withLayout, int longChapters) {
  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  struct Book {
    const char* title;
    const char* blurb;
    projects::ProjectType type;
    const char* prefix;
    std::vector<std::pair<const char*, const char*>> chapters;
  };
  const Book books[] = {
      {"Lanterns at Dusk", "A lamplighter's last winter.", projects::ProjectType::novel, "seed-design-prose",
       {{"The Long Street", "The lamps came on one by one along the river, and Wren counted them as she walked."},
        {"Frost on the Glass", "By morning the windows had grown ferns of ice, and the town held its breath."}}},
      {"The Drowned Vault", "A delve beneath the tide.", projects::ProjectType::ttrpgModule, "seed-design-module",
       {{"Adventure Background", "Long ago the vault of the sea-kings sank beneath the bay."},
        {"The Flooded Stair", "Water stands knee-deep on the steps; the walls weep salt."}}},
  };
  QTextStream out(stdout);
  std::vector<std::string> longTitles;
  const std::string longText =
      "The lamps came on one by one along the river, and Wren counted them as she walked home past the "
      "shuttered stalls, the ferry steps and the chandler's window where the brass bells hung in rows.";
  for (int c = 0; c < longChapters; ++c) longTitles.push_back("Chapter " + std::to_string(c + 1));
  for (const Book& book : books) {
    SeedProject project;
    if (auto error = seedNovelProject(library, book.title, book.blurb, project, book.type)) return seedFail(*error);
    int order = 0;
    std::vector<std::pair<const char*, const char*>> chapters = book.chapters;
    if (longChapters > 0 && book.type == projects::ProjectType::novel) {
      chapters.clear();
      for (const std::string& title : longTitles) chapters.emplace_back(title.c_str(), longText.c_str());
    }
    for (const auto& [title, text] : chapters) {
      database::DocumentsTableCompanion row;
      row.id = std::string(book.prefix) + "-chapter" + std::to_string(order + 1);
      row.projectId = project.id;
      row.parentId = project.folders["manuscript"];
      row.title = title;
      Json nodes = Json::array({seedPara("p1", text)});
      if (longChapters > 0 && book.type == projects::ProjectType::novel) {
        for (int p = 2; p <= 60; ++p) nodes.push_back(seedPara(("p" + std::to_string(p)).c_str(), text));
      } else if (!withLayout && order == 0 && book.type == projects::ProjectType::novel) {
        // A chapter of several pages to customize one of: short paragraphs
        // of one line each, numbered, so a page begins with a whole one and
        // a lost line would show.
        for (int n = 2; n <= kDesignLampParagraphs; ++n) {
          const std::string id = "p" + std::to_string(n);
          const std::string line = "Lamp " + std::to_string(n) + " on the Long Street was lit at dusk.";
          nodes.push_back(seedPara(id.c_str(), line.c_str()));
        }
      }
      const std::string content = dumpJson(Json{{"version", 1}, {"nodes", nodes}});
      row.content = content;
      const ContentCounts counts = editing::calculateContentCounts(content, std::nullopt);
      row.wordCount = std::int64_t{counts.words};
      row.characterCount = std::int64_t{counts.characters};
      row.documentType = std::string("chapter");
      row.sortOrder = order++;
      row.depth = std::int64_t{1};
      if (!database::DocumentOperations(*library.db).insertDocument(row))
        return seedFail(QStringLiteral("a chapter could not be stored"));
    }
    out << (book.type == projects::ProjectType::novel ? "prose=" : "module=") << QString::fromStdString(project.id)
        << '\n';
    if (withLayout && book.type == projects::ProjectType::novel) {
      // The first chapter laid out by hand on three pages: a heading frame
      // and a rule on each.
      const QString documentId = QString::fromLatin1(book.prefix) + QStringLiteral("-chapter1");
      page_layout::LayoutRepository layouts(*library.db);
      const DateTime at = DateTime::utc(2031, 3, 5);
      for (int n = 1; n <= 3; ++n) {
        page_layout::LayoutPage page;
        page.id = QStringLiteral("seed-layout-page%1").arg(n);
        page.documentId = documentId;
        page.projectId = QString::fromStdString(project.id);
        page.pageNumber = n;
        page.createdAt = page.updatedAt = at;
        if (!layouts.createPage(page).ok()) return seedFail(QStringLiteral("a layout page could not be stored"));
        for (int k = 0; k < 2; ++k) {
          page_layout::LayoutElement e;
          e.id = QStringLiteral("seed-layout-page%1-e%2").arg(n).arg(k);
          e.pageId = page.id;
          e.projectId = page.projectId;
          e.type = k == 0 ? page_layout::LayoutElementType::textFrame : page_layout::LayoutElementType::ruleLine;
          e.x = 63;
          e.y = k == 0 ? 54 : 120;
          e.width = 315;
          e.height = k == 0 ? 48 : 2;
          e.zIndex = k;
          if (k == 0) e.contentJson = QStringLiteral("{\"text\":\"Page %1\"}").arg(n);
          e.createdAt = e.updatedAt = at;
          if (!layouts.createElement(e).ok()) return seedFail(QStringLiteral("a layout element could not be stored"));
        }
      }
      out << "document=" << documentId << '\n';
    }
  }
  sync::SyncService::resetForTesting();
  return 0;
}

// The layout rows of a document: per page its number, then its elements'
// types, one page a line ("2|textFrame,textFrame"); then the project's custom
// templates' names ("template|<name>").
int layoutRowsCommand(const QString& projectId, const QString& documentId) {
  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  page_layout::LayoutRepository layouts(*library.db);
  auto pages = layouts.getPagesForDocument(documentId);
  if (!pages) return seedFail(QStringLiteral("the layout pages could not be read"));
  QTextStream out(stdout);
  for (const page_layout::LayoutPage& page : pages.value()) {
    auto elements = layouts.getElementsForPage(page.id);
    if (!elements) return seedFail(QStringLiteral("the layout elements could not be read"));
    QStringList types;
    for (const page_layout::LayoutElement& e : elements.value())
      types << page_layout::toString(e.type).section(u'.', -1);
    types.sort();
    out << page.pageNumber << '|' << types.join(u',') << '\n';
  }
  auto templates = layouts.getTemplatesForProject(projectId);
  if (!templates) return seedFail(QStringLiteral("the layout templates could not be read"));
  for (const page_layout::LayoutTemplate& t : templates.value()) {
    if (!t.isBuiltIn) out << "template|" << t.name << '\n';
  }
  sync::SyncService::resetForTesting();
  return 0;
}

// Each laid-out element of the document: page, type, stored content and
// style, one a line in page and stacking order.
int layoutContentCommand(const QString& documentId) {
  SeedLibrary library;
  if (auto error = seedOpen(library)) return seedFail(*error);
  page_layout::LayoutRepository layouts(*library.db);
  auto pages = layouts.getPagesForDocument(documentId);
  if (!pages) return seedFail(QStringLiteral("the layout pages could not be read"));
  QTextStream out(stdout);
  for (const page_layout::LayoutPage& page : pages.value()) {
    auto elements = layouts.getElementsForPage(page.id);
    if (!elements) return seedFail(QStringLiteral("the layout elements could not be read"));
    for (const page_layout::LayoutElement& e : elements.value()) {
      out << page.pageNumber << '|' << page_layout::toString(e.type).section(u'.', -1) << '|'
          << e.contentJson.value_or(QString()) << '|' << e.styleJson.value_or(QString()) << '\n';
    }
  }
  sync::SyncService::resetForTesting();
  return 0;
}

}  // namespace seedtool
