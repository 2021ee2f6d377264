// End to end: a fixture project titled "My Book" exported once in every
// format through the compile route, each saved file read back by a program
// that is not ours; a second PDF gets its own name and leaves the first
// untouched. Pictures of the dialog and of the error view for the
// documentation are written only when TELLWICK_SCREENSHOT_DIR names a folder.

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "core/widgets/modal_layer.h"
#include "features/export/domain/usecases/compile/compile_run.h"
#include "features/export/presentation/compile_screen.h"
#include "support/outside_programs.h"
#include "platform/fonts/font_registry.h"
#include "ui/export/compile_route_support.h"

namespace tellwick::exporting {
namespace {

using testing::CompileRouteTest;
using testing::kChapterOneJson;
using tellwick::testing::runOutsideProgram;
using tellwick::testing::waitUntil;

// A file that cannot be opened gives the same empty result as an empty file, so a caller that
// compares two results must also check that they are not empty.
QByteArray routeFileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The light check of each saved file; empty when it passed.
QString checkSavedFile(ExportFormat format, const QString& path, const QString& scratch) {
  // Turns a program run into an error text. A program that could not be started counts as a
  // failure, not as a skipped check, so a missing tool cannot make a format look fine. Long output
  // is cut to 2000 characters.
  const auto verdict = [](const QString& program, const std::optional<tellwick::testing::ProgramRun>& run) -> QString {
    if (!run) return program + " did not run";
    if (run->exitCode != 0) return program + " said: " + QString::fromUtf8(run->output + run->errors).left(2000);
    return {};
  };
  const auto passes = [&verdict](const QString& program, const QStringList& args, const QString& package) {
    return verdict(program, runOutsideProgram(program, args, package, 120000));
  };
  // Read for all formats although the text formats alone look at it. Bytes that are not UTF-8
  // become replacement characters, which does no harm to the other cases.
  const QString text = QString::fromUtf8(routeFileBytes(path));
  // There is no default branch, so a compiler with switch warnings on can point out a format added
  // to the enum without a check here.
  switch (format) {
    // qpdf also ends with a nonzero code when it has nothing but warnings, so a warning fails this
    // check too.
    case ExportFormat::pdf: return passes("qpdf", {"--check", path}, "qpdf");
    case ExportFormat::epub: return verdict("epubcheck", tellwick::testing::runEpubcheck({"-q", path}));
    // Three steps, stopping at the first failure: test the archive, unpack it into the scratch
    // folder, then parse two of its XML parts. xmllint is given no schema, so it checks that the
    // XML is well formed and no more.
    case ExportFormat::docx: {
      if (QString e = passes("unzip", {"-t", "-q", path}, "unzip"); !e.isEmpty()) return e;
      if (QString e = passes("unzip", {"-o", "-q", path, "-d", scratch}, "unzip"); !e.isEmpty()) return e;
      return passes("xmllint", {"--noout", scratch + "/word/document.xml", scratch + "/word/styles.xml"},
                    "libxml2-utils");
    }
    case ExportFormat::fdx: return passes("xmllint", {"--noout", path}, "libxml2-utils");
    case ExportFormat::rtf:
      // Looks at the two ends of the file: the opening group with its RTF header and, after
      // trailing white space, the closing brace. The braces between them are not counted.
      return text.startsWith("{\\rtf1") && text.trimmed().endsWith('}') ? QString() : "not an RTF group";
    case ExportFormat::markdown:
      return text.contains("Chapter One") && text.contains('#') ? QString() : "no Markdown heading: " + text;
    case ExportFormat::plainText:
      // The heading marks go; the heading's words stay.
      return text.contains("Chapter One") && !text.contains('#') ? QString() : "heading marks left: " + text;
    case ExportFormat::fountain: return text.contains("Title: My Book") ? QString() : "no title page: " + text;
  }
  return "unknown format";
}

TEST_F(CompileRouteTest, EveryFormatSavedUnderTheBookTitleAndReadBack) {
  addProject("p1", "My Book");
  addDocument("one", "Chapter One", kChapterOneJson, true, 0);
  // Plain text with a scene heading and a line of action, so the screenplay formats have such
  // material to work on beside the chapter.
  addDocument("two", "Chapter Two", "INT. HOUSE - NIGHT\n\nAnn waits.", true, 1);
  CompileWrapper& w = openRoute("p1");
  ASSERT_TRUE(w.studio());
  // A copy taken once, so each run starts from the same settings and differs in the format alone.
  const CompileSettings studio = w.studio()->settings();
  struct Case {
    ExportFormat format;
    const char* fileName;
  };
  QByteArray firstPdf;
  // The order matters. PDF comes first and last, so the final run finds My_Book.pdf already there
  // and must take the name with " (1)". The other formats have extensions of their own and do not
  // collide.
  for (const Case& c : std::vector<Case>{{ExportFormat::pdf, "My_Book.pdf"},
                                         {ExportFormat::epub, "My_Book.epub"},
                                         {ExportFormat::docx, "My_Book.docx"},
                                         {ExportFormat::markdown, "My_Book.md"},
                                         {ExportFormat::plainText, "My_Book.txt"},
                                         {ExportFormat::fountain, "My_Book.fountain"},
                                         {ExportFormat::fdx, "My_Book.fdx"},
                                         {ExportFormat::rtf, "My_Book.rtf"},
                                         {ExportFormat::pdf, "My_Book (1).pdf"}}) {
    SCOPED_TRACE(c.fileName);
    w.handleCompile(studio.copyWith({.format = c.format}));
    ExportProgressDialog* d = waitForOutcome();
    ASSERT_TRUE(d);
    // Asserted before the file is touched: after a failed export the checks below would only
    // report a missing file, while this prints the dialog's own message.
    ASSERT_EQ(d->shownState().phase, ExportPhase::success) << d->statusLabel()->text().toStdString();
    const QString saved = QDir(documentsFolder).filePath(c.fileName);
    EXPECT_EQ(d->savedPathLabel()->text().toStdString(), saved.toStdString());
    // A folder named after the file keeps unpacked contents apart from run to run; the DOCX check
    // is the one that fills it.
    const QString scratch = path(QString("unpacked-") + c.fileName);
    EXPECT_EQ(checkSavedFile(c.format, saved, scratch).toStdString(), "");
    if (QString(c.fileName) == "My_Book.pdf") firstPdf = routeFileBytes(saved);
    // The dialog must be gone before the next run starts, so that the next wait finds the new
    // dialog and not this one.
    closeDialog();
  }
  // Two failed reads would both be empty and compare equal, so the first content has to be shown
  // to be real before the comparison below means anything.
  EXPECT_FALSE(firstPdf.isEmpty());
  EXPECT_EQ(routeFileBytes(QDir(documentsFolder).filePath("My_Book.pdf")), firstPdf);
}

TEST_F(CompileRouteTest, DISABLED_Screenshots) {
  const QString dir = qEnvironmentVariable("TELLWICK_SCREENSHOT_DIR");
  if (dir.isEmpty()) GTEST_SKIP();
  QDir().mkpath(dir);
  static fonts::FontRegistry registry(fonts::defaultFontsDir());
  applyTheme(*qApp, AppTheme::getTheme(AppThemeMode::sepia));
  window.resize(1000, 700);

  // No project with this id has been added, so the route ends in its error view. The window is the
  // parent and would own the widget, but it is deleted by hand below to make room for the working
  // route.
  CompileWrapper* missing = new CompileWrapper("missing", services(), &window);
  window.layout()->addWidget(missing);
  window.show();
  // Waits for loading to end; a picture taken earlier would show the loading state instead of the
  // error.
  ASSERT_TRUE(waitUntil([&] { return !missing->isLoading(); }));
  QTest::qWait(50);
  window.grab().save(dir + "/compile-error.png");
  delete missing;

  addProject("p1", "My Book");
  addDocument("one", "Chapter One", kChapterOneJson, true, 0);
  CompileWrapper& w = openRoute("p1");
  // Set before the compile starts, so the writer is held at the gate and the dialog stays in its
  // exporting state for the picture.
  writers->gated = true;
  w.handleCompile(w.studio()->settings().copyWith({.format = ExportFormat::markdown}));
  QTest::qWait(100);
  window.grab().save(dir + "/compile-dialog-exporting.png");
  // Lets the held writer go on. Without it the wait on the next line would not see the export
  // finish.
  writers->gate.release();
  waitForOutcome();
  QTest::qWait(50);
  window.grab().save(dir + "/compile-dialog-success.png");
  closeDialog();
  writers->gated = false;

  CompileSettings none = w.studio()->settings();
  // With no documents selected the compile ends in an error, which gives the third picture. Gating
  // was switched off before this, so nothing holds the run back.
  none.includedDocumentIds = {};
  w.handleCompile(none);
  waitForOutcome();
  QTest::qWait(50);
  window.grab().save(dir + "/compile-dialog-error.png");
  closeDialog();
}

}  // namespace
}  // namespace tellwick::exporting
