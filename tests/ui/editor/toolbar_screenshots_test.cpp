/*
 * Renders the editor toolbar, its sound and style menus and two style dialogs in the light and the
 * dark theme, and saves each as a PNG. Each pass of the loop applies its theme to the application
 * first, then builds new widgets with the same theme and grabs them one by one. The checks cover
 * only making the folder and saving the images; what the pictures look like is not compared with
 * anything.
 */
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "features/editor/presentation/panels/editor_toolbar.h"
#include "features/editor/presentation/toolbar/typewriter_sound_button.h"
#include "features/editor/presentation/widgets/manage_styles_dialog/font_family_picker.h"
#include "features/editor/presentation/widgets/manage_styles_dialog/manage_styles_dialog.h"
#include "features/editor/presentation/widgets/style_picker/style_picker.h"
#include "platform/fonts/font_registry.h"
#include "support/test_support.h"

namespace tellwick::editor {
namespace {

StyleDefinition shotStyle(const char* id, const char* name, Json formatting) {
  StyleDefinition s;
  s.id = QLatin1String(id);
  s.projectId = QStringLiteral("p1");
  s.name = QLatin1String(name);
  s.formatting = std::move(formatting);
  return s;
}

// Run by hand: --gtest_also_run_disabled_tests --gtest_filter='*ToolbarScreenshots*'.
// Writes docs/screenshots/editor-toolbar-*, editor-sound-menu-*, editor-style-picker-* and named-styles-*.
TEST(ToolbarScreenshots, DISABLED_LightAndDark) {
  // Static, so the registry outlives the widgets that are drawn with its fonts.
  static fonts::FontRegistry registry(fonts::defaultFontsDir());  // the icon fonts, when run alone
  const QString docs = QDir(fonts::sourceAssetsDir()).filePath(QStringLiteral("../docs/screenshots"));
  // mkpath also succeeds when the folder already exists, so repeated runs overwrite the earlier
  // pictures.
  ASSERT_TRUE(QDir().mkpath(docs));
  // The suffix matters beyond the name: save() is given no format and picks it from the extension.
  const auto file = [&docs](const QString& name) { return QDir(docs).filePath(name + QStringLiteral(".png")); };
  // Moves the pointer away from the top left corner, where the style menu opens, so that no entry
  // is drawn as hovered.
  QCursor::setPos(3000, 3000);
  const std::vector<StyleDefinition> styles = {
      shotStyle("a", "Body Text", Json::object()), shotStyle("b", "Chapter Opening", Json{{"bold", true}, {"fontSize", 18}}),
      shotStyle("c", "Letter", Json{{"italic", true}, {"fontFamily", "EBGaramond"}, {"indent", 24}})};
  for (const auto& [mode, theme] : {std::pair{"light", AppTheme::lightTheme()}, std::pair{"dark", AppTheme::darkTheme()}}) {
    SCOPED_TRACE(mode);
    applyTheme(*qApp, theme);
    const QString m = QLatin1String(mode);

    EditorToolbar toolbar(theme, {});
    EditorToolbarState state;
    state.layoutType = WritingLayoutType::screenplay;
    state.counts = {.wc = 812, .cc = 5115, .swc = 12, .sess = 250, .scc = 64};
    state.targetWordCount = 1000;
    state.typewriterSoundProfile = TypewriterSoundProfile::vintage;
    state.namedStyles = styles;
    // Must be an id from the styles list above, so that the picker has a current style to show.
    state.formatting.namedStyleId = QStringLiteral("b");
    state.formatting.exportBlockType = ExportBlockType::dialogue;
    state.formatting.isBold = true;
    toolbar.setState(state);
    // The same toolbar is resized, so both pictures show one state at a wide and a narrow width.
    // The first file in the light pass is editor-toolbar-1280-light.png.
    for (int width : {1280, 599}) {
      toolbar.resize(width, 48);
      toolbar.show();
      // Runs the event loop for a moment so that pending layout and paint events are handled
      // before the grab.
      QTest::qWait(50);
      EXPECT_TRUE(toolbar.grab().save(file(QStringLiteral("editor-toolbar-%1-%2").arg(width).arg(m))));
    }

    TypewriterSoundMenu* sound = toolbar.soundButton()->showSoundMenu();
    QTest::qWait(100);
    EXPECT_TRUE(sound->grab().save(file(QStringLiteral("editor-sound-menu-") + m)));
    sound->close();

    std::unique_ptr<QMenu> styleMenu(toolbar.stylePicker()->buildMenu(nullptr));
    // popup() returns at once, whereas exec() would block here until the menu closed and the grab
    // would never see it open.
    styleMenu->popup(QPoint(0, 0));
    QTest::qWait(100);
    EXPECT_TRUE(styleMenu->grab().save(file(QStringLiteral("editor-style-picker-") + m)));
    styleMenu->close();

    // The callback stands in for saving: it accepts whatever the dialog hands over and stores
    // nothing.
    ManageStylesDialog dialog(theme, QStringLiteral("p1"), styles, [](const auto&) { return true; });
    dialog.show();
    dialog.selectStyle(2);
    QTest::qWait(100);
    EXPECT_TRUE(dialog.grab().save(file(QStringLiteral("named-styles-") + m)));
    FontChooserDialog fonts(theme, QStringLiteral("EBGaramond"));
    fonts.show();
    // Typed as key events, so the picture shows the list as it responds to a search.
    QTest::keyClicks(fonts.searchField(), "gar");
    QTest::qWait(100);
    EXPECT_TRUE(fonts.grab().save(file(QStringLiteral("named-styles-font-") + m)));
  }
}

}  // namespace
}  // namespace tellwick::editor
