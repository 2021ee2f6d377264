// The live preview over the real road: a project in a database, the PDF
// writer of the preview compile and the QtPdf page renderer.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <QPdfDocument>
#include <QPdfSelection>

#include "core/database/operations/document_operations.h"
#include "core/database/operations/project_operations.h"
#include "core/database/table_test_support.h"
#include "features/editor/fake_editor_timers.h"
#include "features/export/domain/usecases/pdf/pdf_preview_pipeline.h"
#include "features/export/data/preview/preview_compile_service.h"
#include "features/page_layout/data/repositories/layout_repository.h"
#include "features/workspace/data/repositories/design_theme_repository.h"
#include "features/workspace/domain/entities/design_theme_presets.h"
#include "features/workspace/presentation/cubit/design_preview_cubit.h"
#include "features/workspace/presentation/cubit/design_theme_cubit.h"
#include "platform/json/json.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "support/test_support.h"

namespace tellwick::workspace {
namespace {

class DesignPreviewRealCompileTest : public tellwick::testing::DatabaseTest {
 protected:
  void SetUp() override {
    // The base class has to set up first, since the tables are created through its database.
    DatabaseTest::SetUp();
    createTable(db().projectsTable());
    createTable(db().documentsTable());
    createTable(db().exportPresetsTable());
  }
  // The active theme is saved here through the theme repository, not in the database.
  InMemoryPreferenceStore prefs;
};

// Runs one project through the whole chain in stages: compile, read the PDF with QtPdf and then
// with outside programs, compare a drawn page with poppler's, then change the ornament and compile
// again. The outside programs qpdf, pdffonts, pdftotext and pdftoppm must be installed for it to
// pass.
TEST_F(DesignPreviewRealCompileTest, TheReadyPagesAreThePdfsPagesDrawnAt150Dpi) {
  database::ProjectsTableCompanion project;
  project.id = "p1";
  project.title = "Lanterns";
  ASSERT_TRUE(database::ProjectOperations(db()).insertProject(project).ok());
  int order = 0;
  for (const char* title : {"The Long Street", "Frost on the Glass"}) {
    database::DocumentsTableCompanion d;
    d.id = std::string("d") + std::to_string(order);
    d.projectId = "p1";
    d.title = title;
    // The counter goes up only after the id was made from it, so d0 gets order 0 and d1 gets order
    // 1.
    d.sortOrder = order++;
    d.includeInCompile = true;
    d.documentType = std::string("chapter");
    // Two paragraphs with a scene break between them, so the ornament's place in the text can be
    // checked at the end.
    d.content = dumpJson(Json{{"version", 1},
                              {"nodes", Json::array({Json{{"type", "paragraph"}, {"id", "a"}, {"text", "The lamps came on."}},
                                                     Json{{"type", "paragraph"}, {"id", "b"}, {"text", "* * *"},
                                                          {"exportBlockType", "sceneBreak"}},
                                                     Json{{"type", "paragraph"}, {"id", "c"}, {"text", "Morning."}}})}});
    ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(d).ok());
  }
  DesignThemeRepository themes(prefs);
  ASSERT_TRUE(themes.saveActiveTheme("p1", classicTheme().copyWith({.pageWidth = 6.0, .pageHeight = 9.0})).ok());
  // The service is given plain pointers to the database, the preferences and the themes, so these
  // must outlive it.
  auto service = std::make_shared<exporting::PreviewCompileService>(exporting::PreviewCompileServices{
      &db(), &prefs, &themes, nullptr, std::make_shared<export_pdf::PdfPreviewPipeline>(), nullptr,
      std::make_shared<exporting::StoredPreviewLayout>(std::make_shared<const page_layout::LayoutRepository>(db()))});
  DesignPreviewCompiler compiler;
  // The functions hold a share in the service, which keeps it alive for as long as the cubit may
  // call them.
  compiler.prefetch = [service](const QString& id) { return service->prefetch(id); };
  compiler.compile = [service](const exporting::PreviewCompileBundle& b, CancelToken c) { return service->compile(b, c); };
  // These timers move only when told to, and nothing here advances them. The render time limit
  // therefore cannot run out, and the compile is started by compileNow(), which does not wait for
  // the quiet period.
  auto timers = std::make_shared<editing::FakeEditorTimers>();
  DesignPreviewCubit cubit("p1", compiler,
                           std::make_shared<TimeLimitedRasterizer>(std::make_shared<QtPdfRasterizer>(), timers), timers);
  cubit.compileNow();
  // Waits for the end of compiling and not for success, so a failure stops the wait early and its
  // message is printed below.
  ASSERT_TRUE(tellwick::testing::waitUntil(
      [&] { return !std::holds_alternative<DesignPreviewCompiling>(cubit.state()); }, 60000));
  const auto* ready = std::get_if<DesignPreviewReady>(&cubit.state());
  ASSERT_NE(ready, nullptr) << std::get<DesignPreviewError>(cubit.state()).message.toStdString();

  // The page count is the PDF's own, and its text holds the chapters and the ornament.
  const PdfBytes bytes = cubit.rasterCache().pdfBytes();
  ASSERT_TRUE(bytes);
  // The document reads from this buffer while it is in use, so the buffer is declared first and
  // destroyed last.
  QBuffer buffer;
  buffer.setData(*bytes);
  buffer.open(QIODevice::ReadOnly);
  QPdfDocument document;
  document.load(&buffer);
  ASSERT_EQ(document.status(), QPdfDocument::Status::Ready);
  EXPECT_EQ(ready->totalPages, document.pageCount());
  QString text;
  for (int page = 0; page < document.pageCount(); ++page) text += document.getAllText(page).text() + '\n';
  EXPECT_TRUE(text.contains(QStringLiteral("The Long Street"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Frost on the Glass")));
  EXPECT_TRUE(text.contains(sceneBreakMarker(classicTheme().sceneBreakOrnament))) << text.toStdString();

  // Outside readers accept the bytes: qpdf finds no fault, every font is
  // embedded, and poppler reads the chapters and the ornament back.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile pdf(dir.filePath("book.pdf"));
  ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
  pdf.write(*bytes);
  // Closed before the outside programs open it, so that the last bytes are on disk.
  pdf.close();
  // Gives the standard output only for a normal exit with code 0. A program that cannot start,
  // crashes, runs out of time or reports an error gives an empty optional.
  const auto run = [](const QString& program, const QStringList& arguments) -> std::optional<QString> {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
      return std::nullopt;
    }
    return QString::fromUtf8(process.readAllStandardOutput());
  };
  EXPECT_TRUE(run(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf.fileName()})) << "qpdf --check failed";
  const QStringList fonts =
      run(QStringLiteral("pdffonts"), {pdf.fileName()}).value_or(QString()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  // The first two lines are the column heads and the dashes under them, so a font is listed only
  // from the third line on. A failed run leaves no lines and fails here too.
  ASSERT_GT(fonts.size(), 2) << "pdffonts listed no font";
  for (const QString& line : fonts.mid(2)) {
    const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    ASSERT_GE(fields.size(), 5) << line.toStdString();
    // Counted from the end, because a font type such as "CID TrueType" contains a space and shifts
    // the columns before it. The last five fields are embedded, subset, unicode and the two
    // numbers of the object id, so in a line of nine fields the embedded mark is at index 4.
    EXPECT_EQ(fields[fields.size() - 5], QStringLiteral("yes")) << "not embedded: " << line.toStdString();
  }
  // The dash makes pdftotext write to its standard output, where run() picks it up.
  const QString popplerText = run(QStringLiteral("pdftotext"), {pdf.fileName(), QStringLiteral("-")}).value_or(QString());
  for (const QString& expected : {QStringLiteral("The Long Street"), QStringLiteral("Frost on the Glass"),
                                  sceneBreakMarker(classicTheme().sceneBreakOrnament)}) {
    EXPECT_TRUE(popplerText.contains(expected)) << expected.toStdString() << " not in " << popplerText.toStdString();
  }

  // Page 0 from the cache: 6 × 9 in at 150 dpi.
  ProofImagePtr first;
  bool answered = false;
  // The answer may come later and writes to these locals by reference, so they must stay alive
  // until it has arrived.
  cubit.getPageImage(0, [&](ProofImagePtr image) {
    answered = true;
    first = std::move(image);
  });
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return answered; }, 20000));
  ASSERT_NE(first, nullptr);
  // 6 × 150 = 900 pixels across and 9 × 150 = 1350 down.
  EXPECT_EQ(first->image.size(), QSize(900, 1350));
  // The same page as poppler draws it at 150 dpi: under 1 % of the pixels
  // differ by more than a tenth of the range in any channel.
  QProcess poppler;
  // Poppler counts pages from 1, so its page 1 is the cache's page 0. The single-file option keeps
  // the page number out of the name, which gives page.png.
  poppler.start(QStringLiteral("pdftoppm"), {"-r", "150", "-f", "1", "-l", "1", "-png", "-singlefile", pdf.fileName(),
                                             dir.filePath("page")});
  ASSERT_TRUE(poppler.waitForFinished(60000)) << "pdftoppm (poppler-utils) did not run";
  ASSERT_EQ(poppler.exitCode(), 0);
  const QImage reference = QImage(dir.filePath("page.png")).convertToFormat(QImage::Format_RGB32);
  // The loop reads both pictures at the same coordinates, so equal sizes are required before it
  // starts.
  ASSERT_EQ(reference.size(), first->image.size());
  const QImage ours = first->image.convertToFormat(QImage::Format_RGB32);
  qint64 differing = 0;
  for (int y = 0; y < ours.height(); ++y) {
    for (int x = 0; x < ours.width(); ++x) {
      const QRgb a = ours.pixel(x, y), b = reference.pixel(x, y);
      // Takes the channel that differs most: (200, 200, 200) against (180, 230, 200) gives 30,
      // which is over 25 and counts as differing.
      const int most = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
      if (most > 25) ++differing;
    }
  }
  // With 900 × 1350 = 1,215,000 pixels, fewer than 12,150 may differ.
  EXPECT_LT(differing, ours.width() * ours.height() / 100) << differing << " pixels differ";

  // An ornament chosen in the style panel reaches the next preview compile.
  DesignThemeCubit styles("p1", themes, false, timers);
  styles.load();
  std::optional<SceneBreakOrnament> diamond;
  // Finds the ornament by the character its marker contains and not by its name, and stops at the
  // first match.
  for (int i = 0; i <= int(SceneBreakOrnament::customImage) && !diamond; ++i) {
    if (sceneBreakMarker(SceneBreakOrnament(i)).contains(QChar(0x25C6))) diamond = SceneBreakOrnament(i);
  }
  ASSERT_TRUE(diamond);
  styles.updateTheme([&](const DesignTheme& t) { return t.copyWith({.sceneBreakOrnament = *diamond}); });
  cubit.compileNow();
  // Waits for new bytes as well as the ready state, since being ready alone could still mean the
  // first book.
  ASSERT_TRUE(tellwick::testing::waitUntil(
      [&] { return std::holds_alternative<DesignPreviewReady>(cubit.state()) && cubit.rasterCache().pdfBytes() != bytes; },
      60000));
  const PdfBytes next = cubit.rasterCache().pdfBytes();
  ASSERT_TRUE(next);
  QBuffer nextBuffer;
  nextBuffer.setData(*next);
  nextBuffer.open(QIODevice::ReadOnly);
  QPdfDocument nextDocument;
  nextDocument.load(&nextBuffer);
  QString nextText;
  for (int page = 0; page < nextDocument.pageCount(); ++page) nextText += nextDocument.getAllText(page).text() + '\n';
  // Turns line breaks and runs of spaces into single spaces, so the phrase below matches wherever
  // its lines were broken.
  const QString flat = nextText.simplified();
  // Between the scenes (the chapter's opening words, set in tracked small
  // capitals, read back as words).
  EXPECT_TRUE(flat.contains(QStringLiteral("THE LAMPS CAME ON. ") + sceneBreakMarker(*diamond) + QStringLiteral(" Morning.")))
      << flat.toStdString();
  cubit.close();
  // The test still holds the image, so it can see that closing the cubit disposed of it.
  EXPECT_TRUE(first->disposed);
}

}  // namespace
}  // namespace tellwick::workspace
