/*
 * Drives the template selector screen with mouse events and checks it against a test database. The
 * fixture builds a project and the two data services, then open() puts a screen in a window of a
 * chosen size and waits for its templates to load. The tests click cards, chips and dialog buttons
 * found by their text, then compare the screen, the snack bar and the document rows. Window size
 * decides the path: a wide one previews beside the cards, a narrow one in a draggable sheet.
 */
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/database/operations/document_operations.h"
#include "core/database/table_test_support.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/modal_layer.h"
#include "features/plotting/bloc/template_bloc.h"
#include "features/plotting/domain/templates/story_template.h"
#include "features/plotting/presentation/screens/template_selector_screen.h"
#include "features/plotting/presentation/widgets/templates/beat_preview.h"
#include "features/plotting/presentation/widgets/templates/template_card.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/projects/data/services/story_template_scaffold_service.h"
#include "platform/json/json.h"
#include "support/test_support.h"

namespace tellwick::plotting {
namespace {

using tellwick::testing::waitUntil;

// The window owns the screen, so the raw screen pointer is valid only while window is set. Helpers
// look widgets up afresh on each call instead of keeping pointers to them.
class TemplateSelectorTest : public tellwick::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    // The tables must exist before the repository writes the project, and the project before its
    // default binder. The scaffold service is built on the repository, so it comes last.
    for (const database::TableBase* table : db().allTables()) createTable(*table);
    projects = std::make_shared<projects::ProjectRepository>(db());
    project = projects->createProject("Book", std::nullopt, projects::ProjectType::novel).value().id;
    ASSERT_TRUE(projects->ensureDefaultBinderStructure(project, std::string("novel")).ok());
    scaffold = std::make_shared<StoryTemplateScaffoldService>(db(), *projects);
  }
  void TearDown() override {
    // The window goes first and its deferred deletions are run by hand, so widgets and what they
    // hold are destroyed while the database is still up.
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DatabaseTest::TearDown();
  }

  // Can be called again after window is reset, which gives a new screen on the same project. A
  // failed ASSERT here returns only from open(), not from the calling test.
  void open(int width, int height) {
    window = std::make_unique<QWidget>();
    window->resize(width, height);
    TemplateSelectorServices services;
    // The factory makes a new bloc over the shared repository and scaffold, so a reopened screen
    // loads its state from the database again.
    services.createTemplateBloc = [this] { return std::make_shared<TemplateBloc>(projects, scaffold); };
    services.theme = [] { return AppTheme::lightTheme(); };
    screen = new TemplateSelectorScreen(QString::fromStdString(project), std::move(services), window.get());
    screen->resize(window->size());
    window->show();
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<TemplateLoaded>(screen->bloc().state()); }));
    QApplication::processEvents();
  }
  // Returns null when the current category filter hides the template, so callers that poll must
  // check for it.
  TemplateCard* card(const std::string& name) {
    for (TemplateCard* c : screen->cards()) {
      if (c->storyTemplate().name == name) return c;
    }
    return nullptr;
  }
  // Searches only the content of the open modal layer. This keeps the dialog's "Remove" apart from
  // the preview button, which can carry the same text.
  QPushButton* layerButton(const QString& text) {
    ModalLayer* l = ModalLayer::openOver(screen);
    if (!l || !l->content()) return nullptr;
    for (auto* b : l->content()->findChildren<QPushButton*>()) {
      if (b->text() == text) return b;
    }
    return nullptr;
  }
  QString snackText() {
    auto bars = window->findChildren<AppSnackBar*>();
    for (AppSnackBar* bar : bars) {
      if (bar->isVisible()) return bar->text();
    }
    return {};
  }
  int documentCount() { return static_cast<int>(database::DocumentOperations(db()).getDocumentsByProject(project).value().size()); }

  std::shared_ptr<projects::ProjectRepository> projects;
  std::shared_ptr<StoryTemplateScaffoldService> scaffold;
  std::string project;
  std::unique_ptr<QWidget> window;
  TemplateSelectorScreen* screen = nullptr;
};

TEST_F(TemplateSelectorTest, TheWideLayoutPreviewsAndFiltersByCategory) {
  open(1280, 860);
  ASSERT_TRUE(screen->isWideLayout());
  EXPECT_EQ(screen->previewTitle(), "Hero's Journey");
  ASSERT_NE(screen->preview(), nullptr);
  EXPECT_EQ(screen->preview()->shownTexts().front(), "Act 1");
  EXPECT_EQ(screen->preview()->shownTexts()[1], "Ordinary World");
  EXPECT_EQ(beatPercentText(0.08), "8%");
  // 0.125 is 12.5 percent and must round up to 13, while 0.08 must give a plain 8.
  EXPECT_EQ(beatPercentText(0.125), "13%");
  EXPECT_EQ(screen->cards().size(), 8u);
  EXPECT_TRUE(card("Hero's Journey")->isFramed());
  QTest::mouseClick(screen->categoryChip(QStringLiteral("Romance")), Qt::LeftButton);
  EXPECT_EQ(screen->previewTitle(), "Romance Beat Sheet (20 Beats)");
  ASSERT_EQ(screen->cards().size(), 1u);
  // Going back to "All" widens the list but keeps the previewed template, which is still among the
  // cards.
  QTest::mouseClick(screen->categoryChip(QStringLiteral("All")), Qt::LeftButton);
  EXPECT_EQ(screen->previewTitle(), "Romance Beat Sheet (20 Beats)");
  EXPECT_EQ(screen->cards().size(), 8u);
}

TEST_F(TemplateSelectorTest, ApplyingAndRemovingShowTheirMessages) {
  open(1280, 860);
  QTest::mouseClick(card("Three-Act Structure"), Qt::LeftButton);
  ASSERT_EQ(screen->previewTitle(), "Three-Act Structure");
  ASSERT_EQ(screen->previewButton()->text(), "Use This Template");
  // Taken as a baseline, so the later checks measure only the 11 beats and not what the default
  // binder already holds.
  const int before = documentCount();
  QTest::mouseClick(screen->previewButton(), Qt::LeftButton);
  ASSERT_NE(layerButton(QStringLiteral("Use This Structure")), nullptr);
  QTest::mouseClick(layerButton(QStringLiteral("Use This Structure")), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !snackText().isEmpty(); }));
  EXPECT_EQ(snackText(), QStringLiteral("Applied \"Three-Act Structure\" — created 11 beats"));
  EXPECT_EQ(documentCount(), before + 11);
  // The card is found again on each poll and tested for null, so the wait holds even if the cards
  // are rebuilt meanwhile.
  ASSERT_TRUE(waitUntil([&] { return card("Three-Act Structure") && card("Three-Act Structure")->isCurrent(); }));
  EXPECT_EQ(screen->previewButton()->text(), "Remove");

  QTest::mouseClick(screen->previewButton(), Qt::LeftButton);
  ASSERT_NE(layerButton(QStringLiteral("Remove")), nullptr);
  QTest::mouseClick(layerButton(QStringLiteral("Remove")), Qt::LeftButton);
  // Waits for the exact text, because the "Applied" bar from the step before may still be showing.
  ASSERT_TRUE(waitUntil([&] { return snackText() == QStringLiteral("Removed \"Three-Act Structure\" structure"); }));
  ASSERT_TRUE(waitUntil([&] { return card("Three-Act Structure") && !card("Three-Act Structure")->isCurrent(); }));
  // Removing a structure clears the mark but leaves its 11 documents. That is why applying it
  // again below reports existing beats and adds no rows.
  EXPECT_EQ(documentCount(), before + 11);

  QTest::mouseClick(screen->previewButton(), Qt::LeftButton);
  QTest::mouseClick(layerButton(QStringLiteral("Use This Structure")), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return snackText() == QStringLiteral("Applied \"Three-Act Structure\" (beats already exist)"); }));
  EXPECT_EQ(documentCount(), before + 11);
}

TEST_F(TemplateSelectorTest, TheNarrowLayoutPreviewsInASheetDraggedBetweenItsBounds) {
  open(700, 900);
  ASSERT_FALSE(screen->isWideLayout());
  EXPECT_EQ(screen->preview(), nullptr);
  TemplateCard* first = card("Hero's Journey");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->height(), 160);
  EXPECT_LE(first->width(), 400);
  QTest::mouseClick(first, Qt::LeftButton);
  ASSERT_NE(screen->openSheet(), nullptr);
  ModalLayer* layer = ModalLayer::openOver(screen);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->panelGeometry().height(), qRound(layer->height() * 0.9));
  EXPECT_EQ(screen->openSheet()->actionButton()->text(), "Use This Structure");

  QWidget* grab = screen->openSheet()->grabBar();
  // Sends press, move and release straight to the grab bar. The global start point is read once
  // before the press, so the panel resizing under the pointer does not alter the distance dragged.
  const auto drag = [&](int dy) {
    const QPoint start = grab->mapToGlobal(grab->rect().center());
    QMouseEvent press(QEvent::MouseButtonPress, grab->rect().center(), start, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grab, &press);
    QMouseEvent move(QEvent::MouseMove, grab->rect().center() + QPoint(0, dy), start + QPoint(0, dy), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grab, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, grab->rect().center() + QPoint(0, dy), start + QPoint(0, dy),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grab, &release);
  };
  // With a layer 900 high, 400 pixels up from 0.9 would reach about 1.34, so the sheet stops at
  // 0.95. The 800 down that follows would end near 0.06 and stops at 0.5.
  drag(-400);
  EXPECT_DOUBLE_EQ(screen->openSheet()->fraction(), 0.95);
  EXPECT_EQ(layer->panelGeometry().height(), qRound(layer->height() * 0.95));
  drag(800);
  EXPECT_DOUBLE_EQ(screen->openSheet()->fraction(), 0.5);
  EXPECT_EQ(layer->panelGeometry().height(), qRound(layer->height() * 0.5));

  // A press outside the sheet closes it.
  QTest::mouseClick(layer, Qt::LeftButton, Qt::NoModifier, QPoint(layer->width() / 2, 10));
  ASSERT_TRUE(waitUntil([&] { return ModalLayer::openOver(screen) == nullptr; }));
}

TEST_F(TemplateSelectorTest, StoredIdsMarkOnlyTheirOwnCard) {
  // The metadata is written before open(), as the mark has to come from what is stored and not
  // from a click.
  ASSERT_TRUE(projects->updateProjectMetadata(project, Json{{"appliedTemplates", {"three_act"}}}).ok());
  open(1280, 860);
  EXPECT_TRUE(card("Three-Act Structure")->isCurrent());
  screen->bloc().close();
  window.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  ASSERT_TRUE(projects->updateProjectMetadata(project, Json{{"storyTemplateId", "save_the_cat"}}).ok());
  open(1280, 860);
  // No card may be marked here, which needs two things: the earlier appliedTemplates list is gone,
  // and an id under storyTemplateId does not count as applied.
  for (TemplateCard* c : screen->cards()) EXPECT_FALSE(c->isCurrent()) << c->storyTemplate().name;
}

}  // namespace
}  // namespace tellwick::plotting
