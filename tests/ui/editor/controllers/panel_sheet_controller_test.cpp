// The panel sheet without the screen: a bookmark from the sheet opens beside
// the open document and closes the sheet, the open document keeps it; the
// neighbours' panels need a document; a builder without content opens none.

#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>

#include "core/theme/app_theme.h"
#include "core/widgets/modal_layer.h"
#include "features/editor/presentation/panels/editor_neighbours.h"
#include "features/editor/presentation/screens/controllers/panel_sheet_controller.h"

namespace tellwick::editor {
namespace {

// Drives the sheet controller through injected callbacks, so the open document is a plain field
// that a test can change and the documents opened beside it are a list to compare. The lambda
// reads documentId at call time, so resetting the field counts from the next call on. The
// neighbours go in by address, so a source set after construction is still found. Both rest on
// this object staying where it was built.
struct PanelSheetFixture {
  QWidget host;
  EditorNeighbours neighbours;
  std::optional<QString> documentId = QStringLiteral("d1");
  std::vector<std::string> opened;
  // Stands last because its inputs point at the members above; it is built after them and
  // destroyed before them.
  PanelSheetController sheet{PanelSheetController::Inputs{
      .host = &host,
      .theme = [] { return AppTheme::lightTheme(); },
      .neighbours = &neighbours,
      .projectId = QStringLiteral("p1"),
      .documentId = [this] { return documentId; },
      .openBeside = [this](const std::string& id) { opened.push_back(id); },
  }};
};

TEST(PanelSheetControllerTest, ABookmarkOpensBesideAndClosesTheSheetButTheOpenDocumentKeepsIt) {
  PanelSheetFixture f;
  int closes = 0;
  // The fixture's open document is d1, so this call reaches openBeside but leaves closes at 0; d2
  // differs and raises it to 1.
  f.sheet.openBookmarkFromSheet("d1", [&] { ++closes; });
  EXPECT_EQ(closes, 0);
  f.sheet.openBookmarkFromSheet("d2", [&] { ++closes; });
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(f.opened, (std::vector<std::string>{"d1", "d2"}));
}

TEST(PanelSheetControllerTest, TheNeighboursPanelsNeedTheirSourceAndADocument) {
  PanelSheetFixture f;
  EXPECT_EQ(f.sheet.sourcedSheetPanel(EditorPanel::bookmarks, [] {}), nullptr);
  struct Source : EditorSidePanelSource {
    EditorSidePanelArgs args;
    QWidget* createPanel(QWidget*, const EditorSidePanelArgs& given) override {
      // Kept so that the test can call the navigation callback after createPanel has returned.
      args = given;
      return new QLabel;
    }
  };
  auto source = std::make_shared<Source>();
  f.neighbours.bookmarks = source;
  int closes = 0;
  std::unique_ptr<QWidget> panel(f.sheet.sourcedSheetPanel(EditorPanel::bookmarks, [&] { ++closes; }));
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(source->args.projectId, "p1");
  EXPECT_EQ(source->args.documentId, "d1");
  // A bookmark chosen in the panel goes through the sheet's rule.
  source->args.onNavigateToDocument("d3");
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(f.opened, (std::vector<std::string>{"d3"}));
  // The source is still set here, so the null result comes from the absent document alone.
  f.documentId.reset();
  EXPECT_EQ(f.sheet.sourcedSheetPanel(EditorPanel::bookmarks, [] {}), nullptr);
}

TEST(PanelSheetControllerTest, OnlyContentOpensASheet) {
  PanelSheetFixture f;
  f.host.resize(400, 600);
  f.host.show();
  f.sheet.showPanelSheet([](std::function<void()>) -> QWidget* { return nullptr; });
  EXPECT_EQ(ModalLayer::openOver(&f.host), nullptr);
  std::function<void()> close;
  f.sheet.showPanelSheet([&](std::function<void()> given) -> QWidget* {
    close = std::move(given);
    return new QLabel(QStringLiteral("panel"));
  });
  EXPECT_NE(ModalLayer::openOver(&f.host), nullptr);
  EXPECT_NE(f.host.findChild<QWidget*>(QStringLiteral("editorPanelSheet")), nullptr);
}

}  // namespace
}  // namespace tellwick::editor
