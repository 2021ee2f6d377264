/*
 * Checks which side panels stand beside the editor's text, in what order and width, and how the
 * page behind the text is coloured and placed. Tests of the panels build an inputs value with the
 * open panels, the document and the callbacks, pass it to the layout, then read back the widgets
 * it reports for each panel. Small fakes stand in for the neighbouring features and record what
 * the layout asks of them. Layout geometry settles through the Qt event loop, so the tests that
 * compare positions process events first. The page container is tested on its own, through a table
 * of themes, colours and textures.
 */
#include "features/editor/presentation/panels/editor_panels_layout.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include "core/theme/app_theme.h"
#include "core/utils/eink_helpers.h"
#include "features/editor/presentation/panels/editor_page_container.h"
#include "features/workspace/domain/entities/design_theme.h"
#include "support/test_support.h"

namespace tellwick::editor {
namespace {

// Counts how often the layout asks for a chat, and names the widget so a test can tell it from the
// layout's own panels by object name.
struct FakeChat : EditorSidePanelSource {
  int made = 0;
  QWidget* createPanel(QWidget* parent, const EditorSidePanelArgs&) override {
    ++made;
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("fakeChat"));
    panel->setFixedWidth(380);
    return panel;
  }
};

// Records what it was made and told with.
struct FakeDocumentPanel : EditorSidePanelSource {
  // Stays at 1 as long as the layout keeps the widget and sends later documents through
  // updatePanel instead of making a new one.
  int made = 0;
  std::vector<std::string> told;
  // Holds the callback received at creation, so a test can navigate as a real panel would on a
  // click.
  std::function<void(const std::string&)> navigate;
  QWidget* createPanel(QWidget* parent, const EditorSidePanelArgs& args) override {
    ++made;
    navigate = args.onNavigateToDocument;
    return new QWidget(parent);
  }
  // A call without a document would be recorded as an empty string, so an exact comparison of the
  // list also proves that no such call came.
  void updatePanel(QWidget*, const EditorSidePanelArgs& args) override { told.push_back(args.documentId.value_or("")); }
};

// Reports whatever the test last wrote into its fields. It sends no signal on a change, so a test
// has to call refreshStyleAnalysis after each one.
struct FakeStyleAnalysis : StyleAnalysisSource {
  StyleAnalysisStatus value = StyleAnalysisStatus::loading;
  std::optional<QString> message;
  StyleAnalysisStatus status() const override { return value; }
  std::optional<QString> errorMessage() const override { return message; }
  QWidget* createReportPanel(QWidget* parent, std::function<void()>) override {
    auto* report = new QWidget(parent);
    report->setObjectName(QStringLiteral("fakeReport"));
    return report;
  }
};

// A shown layout with a plain content widget. Its 1800 px leave room for separate slots: the
// widest set opened here takes 320 + 300 + 320 = 940, which leaves 860 for the text.
struct LayoutFixture {
  EditorPanelsLayout layout{AppTheme::lightTheme()};
  QWidget* content = new QWidget;
  // Collects the panels whose Close was pressed, in order, with repeats kept.
  std::vector<EditorPanel> closed;
  LayoutFixture() {
    layout.resize(1800, 600);
    layout.setContent(content);
    layout.show();
  }
  // Builds inputs for project p1, and document d1 unless told otherwise. The close callback
  // captures the fixture, so the inputs must not be used after it is gone. That callback only
  // records: a closed panel stays open until new inputs leave it out.
  EditorPanelsInputs inputs(std::initializer_list<EditorPanel> open, bool withDocument = true) {
    EditorPanelsInputs in;
    in.projectId = "p1";
    if (withDocument) in.documentId = "d1";
    for (EditorPanel panel : open) in.setShown(panel, true);
    in.onClose = [this](EditorPanel panel) { closed.push_back(panel); };
    return in;
  }
  // Delivers pending layout and resize events; call it before comparing positions.
  void settle() { QApplication::processEvents(); }
};

TEST(EditorPanelsLayoutTest, OpenPanelsLieInTheirOrderAtTheirWidths) {
  LayoutFixture f;
  auto* comments = new QWidget;
  comments->setFixedWidth(320);  // the comments panel brings its own width
  f.layout.setPanelView(EditorPanel::comments, comments);
  // The panels are named here in the reverse of the expected order, so the checks below show that
  // the layout's own order decides, not the order of opening.
  f.layout.setInputs(f.inputs({EditorPanel::dialogueStats, EditorPanel::scratchpad, EditorPanel::comments}));
  f.settle();
  QWidget* scratchpad = f.layout.shownWidget(EditorPanel::scratchpad);
  QWidget* dialogue = f.layout.shownWidget(EditorPanel::dialogueStats);
  ASSERT_TRUE(scratchpad && dialogue);
  EXPECT_EQ(f.layout.shownWidget(EditorPanel::comments), comments);
  EXPECT_EQ(scratchpad->findChild<QLabel*>("panelTitle")->text(), "Scratchpad") << "a titled placeholder";
  EXPECT_EQ(dialogue->findChild<QLabel*>("panelTitle")->text(), "Dialogue Statistics");
  EXPECT_EQ(scratchpad->width(), 300);
  EXPECT_EQ(dialogue->width(), 320);
  // QRect::right() is left + width - 1, so a strict less-than holds even for widgets that touch,
  // and fails once they share a column of pixels.
  EXPECT_LT(f.content->geometry().right(), comments->geometry().left());
  EXPECT_LT(comments->geometry().right(), scratchpad->geometry().left());
  EXPECT_LT(scratchpad->geometry().right(), dialogue->geometry().left());
  EXPECT_EQ(f.content->width(), 1800 - 320 - 300 - 320);

  // A rebuild keeps the same views; closing a placeholder reports its panel.
  f.layout.setInputs(f.inputs({EditorPanel::scratchpad}));
  // The first call drops the dialogue and comments panels, the second brings the dialogue back.
  // The scratchpad was open throughout and must be the same widget, or whatever state it held
  // would be lost.
  f.layout.setInputs(f.inputs({EditorPanel::scratchpad, EditorPanel::dialogueStats}));
  EXPECT_EQ(f.layout.shownWidget(EditorPanel::scratchpad), scratchpad);
  EXPECT_EQ(f.layout.shownWidget(EditorPanel::comments), nullptr);
  scratchpad->findChild<QAbstractButton*>("panelClose")->click();
  EXPECT_EQ(f.closed, std::vector<EditorPanel>{EditorPanel::scratchpad});
}

// Panels beyond what fits beside a 480 px text column share one tabbed slot;
// with room again each takes its own.
TEST(EditorPanelsLayoutTest, PanelsThatDoNotFitBesideTheTextShareOneTabbedSlot) {
  // Inside a parent that gives it its width, as the editor screen does.
  QWidget host;
  host.resize(1800, 600);
  // The host owns the layout and deletes it, hence the plain new. The host has to be shown, since
  // isVisible() is false for a child of a hidden window.
  auto* layout = new EditorPanelsLayout(AppTheme::lightTheme(), {}, &host);
  auto* content = new QWidget;
  layout->setContent(content);
  host.show();
  // The host has no layout manager to pass its size on, so the layout's geometry is set by hand
  // after each resize.
  const auto setWidth = [&](int width) {
    host.resize(width, 600);
    // Twice: the first fit may narrow what the second then fits.
    for (int i = 0; i < 2; ++i) {
      layout->setGeometry(0, 0, width, 600);
      QApplication::processEvents();
    }
  };
  EditorPanelsInputs in;
  in.projectId = "p1";
  in.documentId = "d1";
  const std::vector<EditorPanel> three = {EditorPanel::annotations, EditorPanel::scratchpad, EditorPanel::dialogueStats};
  for (EditorPanel panel : three) in.setShown(panel, true);
  layout->setInputs(in);
  setWidth(1800);
  EXPECT_EQ(layout->stackedPanels(), std::vector<EditorPanel>{}) << "all fit at 1800";
  struct Case {
    int width;
    std::vector<EditorPanel> stacked;
  };
  // After the 480 px of text, 900 leaves 420 and all three panels share a slot. 1000 leaves 520,
  // enough for annotations alone plus a shared slot for the other two. 1180 leaves 700, enough for
  // three slots. The second 900 checks that panels stack again after having had slots of their
  // own.
  const Case cases[] = {
      {900, {EditorPanel::annotations, EditorPanel::scratchpad, EditorPanel::dialogueStats}},
      {1000, {EditorPanel::scratchpad, EditorPanel::dialogueStats}},
      {1180, {}},
      {900, {EditorPanel::annotations, EditorPanel::scratchpad, EditorPanel::dialogueStats}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    setWidth(c.width);
    EXPECT_EQ(layout->stackedPanels(), c.stacked);
    EXPECT_GE(content->width(), EditorPanelsLayout::kReadableTextWidth);
    int right = content->geometry().right();
    for (EditorPanel panel : three) {
      // A panel behind another tab is still reported as shown: shownWidget tells whether it is
      // open, isVisible() whether its tab is in front.
      QWidget* shown = layout->shownWidget(panel);
      ASSERT_TRUE(shown) << int(panel);
      EXPECT_GE(shown->width(), EditorPanelsLayout::kMinPanelWidth - 1);
      // A stacked panel may sit deeper in the widget tree, where its own geometry is relative to
      // another parent, so its right edge is mapped to the layout. Panels behind other tabs are
      // left out of the measure.
      if (shown->isVisible()) right = std::max(right, shown->mapTo(layout, QPoint(shown->width() - 1, 0)).x());
    }
    EXPECT_LT(right, c.width) << "inside the width given";
    QTabBar* tabs = layout->stackTabs();
    if (c.stacked.empty()) {
      // With nothing stacked, the tab bar may either not exist or be hidden; both count as no
      // tabs.
      EXPECT_TRUE(!tabs || !tabs->isVisible());
      continue;
    }
    ASSERT_TRUE(tabs && tabs->isVisible());
    // Stops the test on a mismatch, because the loop below uses the tab index to look into the
    // expected panels.
    ASSERT_EQ(tabs->count(), int(c.stacked.size()));
    // One tab per panel, its whole title as tooltip; a tab shows its panel.
    for (int i = 0; i < tabs->count(); ++i) {
      EXPECT_EQ(tabs->tabText(i), EditorPanelsLayout::panelTitle(c.stacked[std::size_t(i)]));
      EXPECT_EQ(tabs->tabToolTip(i), EditorPanelsLayout::panelTitle(c.stacked[std::size_t(i)]));
      tabs->setCurrentIndex(i);
      QApplication::processEvents();
      for (std::size_t j = 0; j < c.stacked.size(); ++j) {
        // Exactly the panel of the current tab is visible. With tab 1 current, panel 1 must be
        // visible and the others not.
        EXPECT_EQ(layout->shownWidget(c.stacked[j])->isVisible(), int(j) == i);
      }
    }
  }
  // Closing a stacked panel takes its tab away.
  in.setShown(EditorPanel::scratchpad, false);
  layout->setInputs(in);
  // Two panels remain, but the 420 px beside the text still hold only one slot, so they go on
  // sharing it.
  setWidth(900);
  EXPECT_EQ(layout->stackedPanels(), (std::vector<EditorPanel>{EditorPanel::annotations, EditorPanel::dialogueStats}));
  EXPECT_EQ(layout->shownWidget(EditorPanel::scratchpad), nullptr);
  EXPECT_EQ(layout->stackTabs()->count(), 2);
}

TEST(EditorPanelsLayoutTest, DocumentPanelsNeedADocumentId) {
  struct Case {
    EditorPanel panel;
    bool withDocument;
    bool shown;
  };
  // Cross references and bookmarks appear only with a document. Annotations are the
  // counterexample: they open without one.
  const Case cases[] = {{EditorPanel::crossReferences, false, false}, {EditorPanel::crossReferences, true, true},
                        {EditorPanel::bookmarks, false, false},       {EditorPanel::bookmarks, true, true},
                        {EditorPanel::annotations, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(EditorPanelsLayout::panelTitle(c.panel).toStdString() + (c.withDocument ? " with" : " without"));
    LayoutFixture f;
    f.layout.setInputs(f.inputs({c.panel}, c.withDocument));
    QWidget* shown = f.layout.shownWidget(c.panel);
    EXPECT_EQ(shown != nullptr, c.shown);
    if (shown) {
      // The test processes no events here, so the width has to be right as soon as setInputs
      // returns.
      EXPECT_EQ(shown->width(), EditorPanelsLayout::panelWidth(c.panel));
    }
  }
}

TEST(EditorPanelsLayoutTest, AKeptBookmarksPanelFollowsTheOpenDocumentAndNavigatesThroughTheScreen) {
  auto bookmarks = std::make_shared<FakeDocumentPanel>();
  EditorNeighbours neighbours;
  neighbours.bookmarks = bookmarks;
  LayoutFixture f;
  f.layout.setNeighbours(neighbours);
  std::vector<std::string> opened;
  EditorPanelsInputs in = f.inputs({EditorPanel::bookmarks});
  // Stands for the screen's own navigation. The id passed to the panel's callback has to arrive
  // here unchanged.
  in.onNavigateToDocument = [&](const std::string& id) { opened.push_back(id); };
  f.layout.setInputs(in);
  ASSERT_EQ(bookmarks->made, 1);
  ASSERT_TRUE(bookmarks->navigate);
  bookmarks->navigate("d7");
  EXPECT_EQ(opened, std::vector<std::string>{"d7"});
  f.layout.setInputs(in);
  // Document d1 reached the panel in its creation arguments, and setting the same inputs again is
  // no change, so no update is expected.
  EXPECT_TRUE(bookmarks->told.empty());
  in.documentId = "d2";
  f.layout.setInputs(in);
  // No document hides the panel and tells it nothing; the next one is told.
  in.documentId.reset();
  f.layout.setInputs(in);
  EXPECT_EQ(f.layout.shownWidget(EditorPanel::bookmarks), nullptr);
  in.documentId = "d3";
  f.layout.setInputs(in);
  EXPECT_EQ(bookmarks->made, 1);
  // The same widget outlived being hidden: one creation, then d2, then d3 once a document was open
  // again. Neither d1 nor the gap without a document appears.
  EXPECT_EQ(bookmarks->told, (std::vector<std::string>{"d2", "d3"}));
}

TEST(EditorPanelsLayoutTest, TheChatReplacesTheNotConfiguredPanelAfterTheSettings) {
  LayoutFixture f;
  auto chat = std::make_shared<FakeChat>();
  f.layout.setNeighbours(EditorNeighbours{.aiChat = chat});
  int settingsOpened = 0;
  EditorPanelsInputs in = f.inputs({EditorPanel::aiChat});
  f.layout.setInputs(in);
  // isHidden() reads the button's own flag, so the result doesn't depend on whether its parents
  // are on screen.
  EXPECT_TRUE(f.layout.aiNotConfiguredPanel()->findChild<QPushButton*>("aiSetUpButton")->isHidden())
      << "no way to the settings, no button";
  // Calls back at once, so the whole change to the configured chat runs inside the button's click,
  // before click() returns.
  in.openAiSettings = [&](std::function<void()> whenBack) {
    ++settingsOpened;
    whenBack();  // the writer set a provider and came back
  };
  // Starts from the layout's current inputs, so the open panels and callbacks are kept and only
  // the configured flag changes.
  in.onAiConfigurationChanged = [&] {
    EditorPanelsInputs configured = f.layout.inputs();
    configured.aiConfigured = true;
    f.layout.setInputs(configured);
  };
  f.layout.setInputs(in);
  f.settle();
  QWidget* notConfigured = f.layout.shownWidget(EditorPanel::aiChat);
  ASSERT_EQ(notConfigured, f.layout.aiNotConfiguredPanel());
  EXPECT_EQ(notConfigured->width(), 4 + 350);
  QStringList texts;
  for (QLabel* label : notConfigured->findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains("AI Not Configured"));
  // The chat is made on demand: being open isn't enough while no provider is configured.
  EXPECT_EQ(chat->made, 0);

  notConfigured->findChild<QPushButton*>("aiSetUpButton")->click();
  EXPECT_EQ(settingsOpened, 1);
  QWidget* shown = f.layout.shownWidget(EditorPanel::aiChat);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->objectName(), "fakeChat");
  // The replaced panel is hidden, not deleted. Its button's click is what triggered the swap, so
  // it has to outlive that call.
  EXPECT_TRUE(notConfigured->isHidden());
}

TEST(EditorPanelsLayoutTest, TheStyleAnalysisSlotFollowsItsState) {
  LayoutFixture f;
  auto style = std::make_shared<FakeStyleAnalysis>();
  f.layout.setNeighbours(EditorNeighbours{.styleAnalysis = style});
  f.layout.setInputs(f.inputs({EditorPanel::styleAnalysis}));
  EXPECT_EQ(f.layout.shownWidget(EditorPanel::styleAnalysis), f.layout.styleLoadingPanel());
  EXPECT_EQ(f.layout.styleLoadingPanel()->width(), 360);
  // A minute of loading can be left: the panel keeps its title and Close.
  auto* loadingTitle = f.layout.styleLoadingPanel()->findChild<QLabel*>("panelTitle");
  ASSERT_TRUE(loadingTitle);
  EXPECT_EQ(loadingTitle->text(), "Style Analysis");
  f.layout.styleLoadingPanel()->findChild<QAbstractButton*>("panelClose")->click();
  EXPECT_EQ(f.closed, std::vector<EditorPanel>{EditorPanel::styleAnalysis});
  // Emptied so that the later check sees only the error panel's Close.
  f.closed.clear();

  style->value = StyleAnalysisStatus::error;
  f.layout.refreshStyleAnalysis();
  EXPECT_EQ(f.layout.shownWidget(EditorPanel::styleAnalysis), f.layout.styleErrorPanel());
  // No message is set yet, so the label falls back to a general text; the next refresh replaces it
  // with the source's message.
  EXPECT_EQ(f.layout.styleErrorLabel()->text(), "Unknown error");
  style->message = QStringLiteral("Model unavailable");
  f.layout.refreshStyleAnalysis();
  EXPECT_EQ(f.layout.styleErrorLabel()->text(), "Model unavailable");
  f.layout.styleErrorPanel()->findChild<QAbstractButton*>("panelClose")->click();
  EXPECT_EQ(f.closed, std::vector<EditorPanel>{EditorPanel::styleAnalysis});

  style->value = StyleAnalysisStatus::loaded;
  f.layout.refreshStyleAnalysis();
  ASSERT_TRUE(f.layout.shownWidget(EditorPanel::styleAnalysis));
  EXPECT_EQ(f.layout.shownWidget(EditorPanel::styleAnalysis)->objectName(), "fakeReport");
}

TEST(EditorPageContainerTest, PaperBackdropTextureAndBorder) {
  struct Case {
    const char* name;
    ThemeData theme;
    std::optional<QColor> paper;
    std::optional<QString> pageHex;
    workspace::PageBackgroundTexture texture;
    bool eink;
    QColor page;
    std::optional<QColor> backdrop;  // unset: the scaffold background
    bool textured;
    double border;
  };
  const ThemeData light = AppTheme::lightTheme();
  const ThemeData dark = AppTheme::darkTheme();
  const QColor navy("#1A2438");
  // The expected backdrop keeps the page's hue and saturation at 70% of its lightness: #1A2438 has
  // a lightness of about 0.161, which becomes about 0.113.
  const QColor darker = QColor::fromHslF(navy.hslHueF(), navy.hslSaturationF(), navy.lightnessF() * 0.7);
  // The page colour comes from the reading tint if there is one, else from a readable design
  // colour, else from the theme's surface. The word navy is a colour name QColor itself accepts,
  // yet here it must count as unreadable.
  const std::vector<Case> cases = {
      {"the theme's surface", light, {}, {}, workspace::PageBackgroundTexture::none, false, light.colorScheme.surface, {},
       false, 0},
      {"a dark design page darkens the backdrop", dark, {}, QStringLiteral("#1A2438"),
       workspace::PageBackgroundTexture::slate, false, navy, darker, true, 1},
      {"a light design page keeps the scaffold", light, {}, QStringLiteral("#FFF5E0"),
       workspace::PageBackgroundTexture::parchment, false, QColor("#FFF5E0"), {}, true, 0},
      {"a reading tint wins and drops the texture", light, QColor("#F5E6C8"), QStringLiteral("#1A2438"),
       workspace::PageBackgroundTexture::linen, false, QColor("#F5E6C8"), {}, false, 0},
      {"an unreadable colour is no colour", light, {}, QStringLiteral("navy"), workspace::PageBackgroundTexture::none,
       false, light.colorScheme.surface, {}, false, 0},
      {"e-ink draws a divider border", AppTheme::einkLightTheme(), {}, {}, workspace::PageBackgroundTexture::none, true,
       AppTheme::einkLightTheme().colorScheme.surface, {}, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorPageContainer page(c.theme);
    // E-ink is read from the theme extension on the widget, so the e-ink colours alone don't make
    // the case.
    if (c.eink) setThemeExtension(&page, TellwickThemeExtension{.isEink = true});
    workspace::DesignTheme design;
    design.pageBackgroundColorHex = c.pageHex;
    design.pageBackgroundTexture = c.texture;
    design.pageBackgroundOpacity = 0.4;
    page.setDesignTheme(&design);
    page.setTint(c.paper);
    EXPECT_EQ(page.pageColor().rgb(), c.page.rgb());
    const QColor backdrop = c.backdrop.value_or(c.theme.scaffoldBackgroundColor);
    // Lightness and hue are compared with some slack, as the conversion through HSL rounds. QColor
    // gives greys a hue of -1, so a grey backdrop matches only another grey.
    EXPECT_NEAR(page.backdropColor().lightnessF(), backdrop.lightnessF(), 0.01);
    EXPECT_NEAR(page.backdropColor().hslHueF(), backdrop.hslHueF(), 0.02);
    EXPECT_EQ(!page.texture().isNull(), c.textured);
    if (c.textured) {
      EXPECT_DOUBLE_EQ(page.textureOpacity(), 0.4);
    }
    EXPECT_DOUBLE_EQ(page.border().isNone() ? 0 : page.border().width, c.border);
    if (c.theme.brightness() == Brightness::dark && !c.eink) {
      EXPECT_EQ(page.border().color.alpha(), 60);
    }
  }

  // At most 800 wide, centred on the backdrop.
  EditorPageContainer page(light);
  auto* child = new QWidget;
  page.setChild(child);
  page.resize(1200, 700);
  page.show();
  // 1200 - 800 leaves 400, so 200 on each side. At 600 the page is below its limit and takes the
  // full width, with no margin.
  EXPECT_EQ(page.pageRect(), QRect(200, 0, 800, 700));
  EXPECT_EQ(child->geometry(), QRect(200, 0, 800, 700));
  page.resize(600, 700);
  EXPECT_EQ(page.pageRect(), QRect(0, 0, 600, 700));
}

}  // namespace
}  // namespace tellwick::editor
