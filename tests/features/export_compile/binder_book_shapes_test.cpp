// Books of every usual shape made through the binder's own actions (add
// folder, add document, move, type), loaded and ticked as the compile studio
// does, then compiled into every format and read back: each folder prints as
// a chapter with its scenes under it, in the binder's order.

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include "core/database/operations/document_operations.h"
#include "core/database/table_test_support.h"
#include "core/sync/worldbuilding_sync_service.h"
#include "features/binder/bloc/binder_bloc.h"
#include "features/binder/data/binder_history.h"
#include "features/documents/domain/manuscript_order.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/export/bloc/compile_studio_loading.h"
#include "features/export/domain/usecases/compile/compile_run.h"
#include "features/export/domain/usecases/export_manuscript_writers.h"
#include "features/projects/data/repositories/project_repository.h"
#include "support/outside_programs.h"

namespace tellwick::exporting {
namespace {

using binder::CreateDocumentEvent;
using binder::DocumentEntity;
using binder::DocumentType;

// One binder action. Documents hold one paragraph, "<title> text.", and a
// note when `note` is given; `type` sets a section type through the binder.
struct Step {
  // A move, type or leaveOut step names an item that an earlier step made, and a parent has to
  // come before its children, because build() looks both up among the ids it has collected.
  enum Kind { folder, document, move, type, leaveOut } kind;
  std::string id;
  std::string parent;  // an id of the shape, "book" (the manuscript's root) or "" (the top level)
  std::string text;    // the title; the section type for `type`; the sort order for `move`
  std::string note;
};

// The id doubles as the title, so the names in a shape are also the titles to look for in the
// output.
Step folder(std::string id, std::string parent) { return {Step::folder, id, std::move(parent), id, {}}; }
Step doc(std::string id, std::string parent, std::string note = {}) {
  return {Step::document, id, std::move(parent), id, std::move(note)};
}
Step typed(std::string id, std::string sectionType) { return {Step::type, std::move(id), {}, std::move(sectionType), {}}; }
Step leftOut(std::string id) { return {Step::leaveOut, std::move(id), {}, {}, {}}; }
// The sort order travels as text because a Step has a single text field; build() turns it back
// into a number.
Step moved(std::string id, std::string parent, int sortOrder) {
  return {Step::move, std::move(id), std::move(parent), std::to_string(sortOrder), {}};
}

// Used for the stored paragraph and again for the search in the output, so the two can't drift
// apart.
QString bodyOf(const std::string& title) { return QString::fromStdString(title) + QStringLiteral(" text."); }

// The marker goes before the full stop: with a note, "Gull text." is stored as "Gull text[1]." and
// the note follows as a node of its own. Each document numbers its note 1, so a book with several
// notes holds the same marker more than once.
std::string contentOf(const std::string& title, const std::string& note) {
  Json nodes = Json::array();
  const QString marker = note.empty() ? QString() : QStringLiteral("[1]");
  nodes.push_back(Json{{"type", "paragraph"},
                       {"text", {{"text", (bodyOf(title).chopped(1) + marker + '.').toStdString()}, {"spans", Json::array()}}}});
  // As the footnote insert leaves it: the marker as plain text, the note at the end.
  if (!note.empty()) nodes.push_back(Json{{"type", "footnote_def"}, {"footnoteNumber", 1}, {"bodyText", note}});
  return Json{{"version", 1}, {"nodes", std::move(nodes)}}.dump();
}

// Shapes go in through build(), which sends each step to the binder, and come out through
// compile(), which loads the project again from the database. The two share only the project id
// and the stored rows, so the compile sees what the binder really saved.
class BinderBookShapesTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().projectsTable());
    createTable(db().documentsTable());
    createTable(db().characters());
    createTable(db().locations());
    createTable(db().organizations());
    bloc_ = std::make_unique<binder::BinderBloc>(std::make_shared<binder::BinderDocumentQueries>(db()),
                                                 std::make_shared<binder::BinderHistory>(),
                                                 std::make_shared<WorldbuildingSyncService>(db()));
  }
  void TearDown() override {
    // The bloc's helpers were built on db(), so it is released before the base class takes the
    // database down.
    bloc_.reset();
    DatabaseTest::TearDown();
  }

  // A new novel with the binder's root folders, then the steps; the ids of
  // the shape name its items.
  void build(const std::vector<Step>& steps) {
    projects::ProjectRepository repository(db());
    auto project = repository.createProject("Sea Book", std::nullopt, projects::ProjectType::novel);
    ASSERT_TRUE(project.ok()) << project.error().message();
    projectId_ = project.value().id;
    ASSERT_TRUE(repository.ensureDefaultBinderStructure(projectId_, "novel").ok());
    auto roots = database::DocumentOperations(db()).getRootDocuments(projectId_);
    ASSERT_TRUE(roots.ok());
    // One fixture builds all shapes in turn, and they reuse names such as "Quayside"; an id kept
    // from the last shape would point into another project.
    ids_.clear();
    for (const auto& root : roots.value()) {
      // The root is found by its folder type, so its title doesn't matter.
      if (root.folderType == std::optional<std::string>("manuscript")) ids_["book"] = root.id;
    }
    ASSERT_TRUE(ids_.contains("book"));
    for (const Step& step : steps) {
      // An empty parent means the top level of the binder, outside the manuscript. Typing and
      // leaving out carry no parent and don't use this value.
      const std::optional<std::string> parent =
          step.parent.empty() ? std::nullopt : std::optional<std::string>(ids_.at(step.parent));
      switch (step.kind) {
        case Step::folder:
        case Step::document: {
          CreateDocumentEvent e;
          e.projectId = projectId_;
          e.parentId = parent;
          e.title = step.text;
          e.isFolder = step.kind == Step::folder;
          e.documentType = e.isFolder ? DocumentType::folder : DocumentType::scene;
          if (!e.isFolder) e.content = contentOf(step.text, step.note);
          // The project id in front keeps document ids apart in the shared database, where several
          // shapes have a "Gull".
          e.id = projectId_ + "-" + step.id;
          ids_[step.id] = *e.id;
          bloc_->add(e);
          break;
        }
        case Step::move:
          bloc_->add(binder::MoveDocumentEvent(ids_.at(step.id), parent, std::stoi(step.text)));
          break;
        case Step::type:
          bloc_->add(binder::UpdateSectionTypeEvent(ids_.at(step.id), step.text));
          break;
        case Step::leaveOut:
          bloc_->add(binder::ToggleIncludeInCompileEvent(ids_.at(step.id)));
          break;
      }
      // Checked after every step, so a refused action is reported under its own id and not as a
      // puzzling book later. The assertion only leaves build(), which is why callers ask
      // HasFatalFailure() before they go on.
      ASSERT_FALSE(std::holds_alternative<binder::BinderError>(bloc_->state())) << step.id;
    }
  }

  // The studio's own loading and first ticks, then the run into `format`.
  QString compile(ExportFormat format) {
    auto data = loadCompileStudioData({&db()}, QString::fromStdString(projectId_));
    EXPECT_TRUE(data.ok());
    // The empty path makes the caller's assertion end the test, so the data isn't touched after a
    // failed load.
    if (!data.ok()) return {};
    CompileSettings settings = initialCompileSettings(data->projectTitle, data->projectType, data->documents);
    // The format is set after the first ticks are worked out, and is passed again to the ordering
    // of the documents below.
    settings.format = format;
    const auto order = [](const std::vector<DocumentEntity>& items) { return canonicalCompileOrder(items); };
    CompileJob job;
    job.settings = settings;
    job.documents = orderIncludedDocuments(data->documents, settings.includedDocumentIds, order, format);
    job.projectTitle = data->projectTitle;
    job.projectType = data->projectType;
    // The date and time are fixed, so tokens that print them give the same text on each run.
    job.tokens = buildTokenContext(settings, job.projectTitle, job.documents, QDateTime(QDate(2026, 3, 5), QTime(9, 5)));
    TextManuscriptWriters writers([](const std::string& c) { return editor::DocumentSerializer::toMarkdown(c, true); });
    // Each run saves into a folder of its own, out1, out2 and so on. The books share one title,
    // and a file from an earlier format or shape must not be read in place of the new one.
    IOFileSaver saver(path(QStringLiteral("out%1").arg(++runs_)));
    const CompileOutcome outcome = runCompile(job, writers, saver, [](const QString&, double) {});
    EXPECT_FALSE(outcome.error) << outcome.error.value_or(QString()).toStdString();
    return outcome.saved && outcome.saved->filePath ? *outcome.saved->filePath : QString();
  }

  std::unique_ptr<binder::BinderBloc> bloc_;
  std::string projectId_;
  std::map<std::string, std::string> ids_;
  int runs_ = 0;
};

// With -p unzip writes the bare contents of the entries to its output, without names. It
// understands wildcards itself, so "OEBPS/chapter*.xhtml" gives the chapters one after another. If
// the program couldn't be run, the text is empty.
QString unzipped(const QString& archive, const QString& entries) {
  const auto run = tellwick::testing::runOutsideProgram(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, entries},
                                                       QStringLiteral("unzip"));
  return run ? QString::fromUtf8(run->output) : QString();
}

QString withoutTags(QString xml) {
  // Block ends become line breaks before the other tags are dropped; otherwise a title and the
  // text after it would run together as "QuaysideGull text.". Inline tags go without a space, so a
  // sentence split into several runs stays whole.
  xml.replace(QRegularExpression(QStringLiteral("</(w:p|p|div|h[1-6]|li)>")), QStringLiteral("\n"));
  return xml.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
}

// The output's text as a reader of the format gets it, in order.
QString readBack(const QString& file, ExportFormat format) {
  switch (format) {
    case ExportFormat::pdf: return tellwick::testing::pdfText(file);
    case ExportFormat::docx: return withoutTags(unzipped(file, QStringLiteral("word/document.xml")));
    case ExportFormat::epub: return withoutTags(unzipped(file, QStringLiteral("OEBPS/chapter*.xhtml")));
    // The remaining formats, RTF, Final Draft, Fountain, Markdown and plain text, are read as they
    // stand, markup included.
    default: break;
  }
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST_F(BinderBookShapesTest, EveryShapePrintsItsFoldersAsChaptersInTheBindersOrderInEveryFormat) {
  struct Shape {
    const char* name;
    std::vector<Step> steps;
    // The book as it reads: a part or chapter title (marked with '#') or a
    // scene's text, in the binder's order.
    std::vector<std::string> reading;
  };
  // In the shape with moves, both scenes exist before their folders and Quayside is made after
  // Lanterns. The last move puts Quayside at position 0, so it reads first, which neither the
  // order of creation nor that of the ids would give.
  const Shape shapes[] = {
      {"untyped folders of scenes",
       {folder("Quayside", "book"), doc("Gull", "Quayside"), doc("Tide", "Quayside"), folder("Lanterns", "book"),
        doc("Wick", "Lanterns")},
       {"#Quayside", "Gull", "Tide", "#Lanterns", "Wick"}},
      {"a part of folders, typed and untyped children",
       {folder("Rising", "book"), typed("Rising", "part"), folder("Quayside", "Rising"), doc("Gull", "Quayside"),
        typed("Gull", "scene"), doc("Tide", "Quayside"), folder("Lanterns", "Rising"), typed("Lanterns", "chapter"),
        doc("Wick", "Lanterns")},
       {"#Rising", "#Quayside", "Gull", "Tide", "#Lanterns", "Wick"}},
      {"top-level documents around a folder, one typed a chapter",
       {doc("Prelude", "book"), folder("Quayside", "book"), doc("Gull", "Quayside"), doc("Coda", "book"),
        typed("Coda", "chapter")},
       {"#Prelude", "#Quayside", "Gull", "#Coda"}},
      {"a folder in a folder",
       {folder("Quayside", "book"), doc("Gull", "Quayside"), folder("Cellars", "Quayside"), doc("Cask", "Cellars"),
        doc("Tide", "Quayside")},
       {"#Quayside", "Gull", "#Cellars", "Cask", "Tide"}},
      {"scenes moved into folders made after them",
       {doc("Wick", ""), doc("Gull", "book"), folder("Lanterns", "book"), folder("Quayside", "book"),
        moved("Gull", "Quayside", 0), moved("Wick", "Lanterns", 0), moved("Quayside", "book", 0)},
       {"#Quayside", "Gull", "#Lanterns", "Wick"}},
      {"a part of documents and a folder, beside a book without parts",
       {folder("Rising", "book"), typed("Rising", "part"), doc("Prelude", "Rising"), folder("Quayside", "Rising"),
        doc("Gull", "Quayside"), folder("Lanterns", "book"), doc("Wick", "Lanterns")},
       {"#Rising", "#Prelude", "#Quayside", "Gull", "#Lanterns", "Wick"}},
      // Its documents are chapters then, each where the binder has it.
      {"a folder the writer left out",
       {folder("Harbour", "book"), doc("Storm", "Harbour"), doc("Calm", "Harbour"), leftOut("Harbour"),
        folder("Lanterns", "book"), doc("Wick", "Lanterns")},
       {"#Storm", "#Calm", "#Lanterns", "Wick"}},
  };
  // Titles that are scenes in each shape that has them. Prelude, Coda, Storm and Calm are missing
  // because they print as chapters.
  const QStringList sceneTitles{"Gull", "Tide", "Wick", "Cask"};
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    build(shape.steps);
    if (HasFatalFailure()) return;
    // The same stored shape is compiled into all eight formats; with seven shapes that makes 56
    // books.
    for (const ExportFormat format : {ExportFormat::pdf, ExportFormat::docx, ExportFormat::epub, ExportFormat::rtf,
                                      ExportFormat::fdx, ExportFormat::fountain, ExportFormat::markdown,
                                      ExportFormat::plainText}) {
      SCOPED_TRACE(exportFormatLabel(format).toStdString());
      const QString file = compile(format);
      ASSERT_FALSE(file.isEmpty());
      // Runs of whitespace shrink to one space, so a line broken by the page layout doesn't hide a
      // sentence from the search.
      const QString flat = readBack(file, format).simplified();
      // Chapters are numbered where the book's headings are set; Markdown and
      // text carry the titles as they are.
      const bool numbered = format != ExportFormat::markdown && format != ExportFormat::plainText;
      // The page formats join a chapter's scenes with the scene separator.
      const bool separated = format == ExportFormat::pdf || format == ExportFormat::docx ||
                             format == ExportFormat::epub || format == ExportFormat::rtf;
      // Each search starts where the last match ended. An item that is present but too early is
      // therefore not found, which is how the order is proved.
      qsizetype at = 0;
      // Counts through the whole book: a part takes no number and doesn't start the count again.
      // With Rising holding Prelude and Quayside, the later Lanterns is chapter 3.
      int chapter = 0;
      bool afterScene = false;
      for (const std::string& item : shape.reading) {
        QString text;
        const bool scene = item.front() != '#';
        if (!scene) {
          const QString title = QString::fromStdString(item.substr(1));
          // Parts are known by this one title, so a shape with a part of another name would be
          // expected to print it as a numbered chapter.
          const bool part = title == QLatin1String("Rising");
          text = numbered && !part ? QStringLiteral("Chapter %1: %2").arg(++chapter).arg(title) : title;
        } else {
          text = bodyOf(item);
        }
        const qsizetype found = flat.indexOf(text, at);
        ASSERT_GE(found, 0) << "missing or out of order: " << text.toStdString() << "\n" << flat.toStdString();
        // Only two scenes in a row need the separator; the first one after a title has none to
        // show. In the folder within a folder, Tide follows Cask directly, so it is expected there
        // too.
        if (separated && scene && afterScene) {
          // (pdftotext reads the PDF's spaced-out marker as "***")
          EXPECT_TRUE(flat.mid(at, found - at).remove(QLatin1Char(' ')).contains(QLatin1String("***")))
              << "no separator before " << item << "\n" << flat.toStdString();
        }
        at = found + text.size();
        afterScene = scene;
      }
      // Guards against a scene printed as a chapter, which the search above could miss, since it
      // accepts extra text between two items.
      for (const QString& scene : sceneTitles) {
        EXPECT_FALSE(flat.contains(QRegularExpression(QStringLiteral("Chapter \\d+: %1").arg(scene),
                                                      QRegularExpression::CaseInsensitiveOption)))
            << scene.toStdString() << " is a scene\n" << flat.toStdString();
      }
    }
  }
}

// Notes inserted as the footnote insert leaves them ("[1]" in the text, the
// note at the end) read back by pandoc as notes, under headings by section.
TEST_F(BinderBookShapesTest, MarkdownNotesLinkAndHeadingsFollowTheSectionTypes) {
  // Three notes, each stored with the marker "[1]", spread over a part's chapter and a document
  // outside the part, so both the notes and the heading levels have something to tell apart.
  build({folder("Rising", "book"), typed("Rising", "part"), folder("Quayside", "Rising"),
         doc("Gull", "Quayside", "A herring gull."), doc("Tide", "Quayside", "The spring tide."),
         doc("Prelude", "book", "Before it all.")});
  ASSERT_FALSE(HasFatalFailure());
  const QString file = compile(ExportFormat::markdown);
  ASSERT_FALSE(file.isEmpty());
  const auto html = tellwick::testing::runOutsideProgram(
      QStringLiteral("pandoc"), {QStringLiteral("-f"), QStringLiteral("markdown"), QStringLiteral("-t"),
                                 QStringLiteral("html"), file},
      QStringLiteral("pandoc"));
  ASSERT_TRUE(html);
  ASSERT_EQ(html->exitCode, 0) << html->errors.toStdString();
  const QString out = QString::fromUtf8(html->output);
  // Marks where pandoc's list of notes begins. The search below starts here, so a note that stayed
  // in the running text isn't counted as one.
  const qsizetype notes = out.indexOf(QLatin1String("class=\"footnotes"));
  ASSERT_GE(notes, 0) << out.toStdString();
  for (const char* note : {"A herring gull.", "The spring tide.", "Before it all."}) {
    EXPECT_GT(out.indexOf(QLatin1String(note), notes), notes) << note;
  }
  // One reference for each note; a marker that stayed plain "[1]" text would be missing from the
  // count.
  EXPECT_EQ(out.count(QLatin1String("class=\"footnote-ref\"")), 3) << out.toStdString();
  QStringList headings;
  // The back reference makes the closing tag match the level of the opening one. A match becomes a
  // line such as "2 Quayside".
  static const QRegularExpression heading(QStringLiteral("<h(\\d)[^>]*>([^<]*)</h\\1>"));
  for (auto it = heading.globalMatch(out); it.hasNext();) {
    const auto m = it.next();
    headings << m.captured(1) + QLatin1Char(' ') + m.captured(2);
  }
  // The level follows the kind of section, not the depth in the binder: Prelude lies directly in
  // the book but gets level 2, like the chapter Quayside inside the part. The part shares level 1
  // with the book title, and scenes come at 3.
  EXPECT_EQ(headings, (QStringList{"1 Sea Book", "1 Rising", "2 Quayside", "3 Gull", "3 Tide", "2 Prelude"}));
}

}  // namespace
}  // namespace tellwick::exporting
