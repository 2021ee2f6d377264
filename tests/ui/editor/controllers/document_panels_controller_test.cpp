// The document panels without the screen: the comments holder made once and
// loaded per document, each panel's view made on show and dropped on hide,
// a panel's own close, and the writing layout the scene navigator follows.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/theme/theme_data.h"
#include "features/comments/bloc/comments_cubit.h"
#include "features/comments/fake_comment_repository.h"
#include "features/comments/presentation/comments_panel.h"
#include "features/editor/presentation/controllers/editor_controller.h"
#include "features/editor/presentation/panels/editor_panels_layout.h"
#include "features/editor/presentation/screens/controllers/document_panels_controller.h"
#include "features/editor/presentation/side_panels/annotations_panel.h"
#include "features/editor/presentation/side_panels/dialogue_stats_panel.h"
#include "features/editor/presentation/side_panels/scene_navigator_panel.h"

namespace tellwick::editor {
namespace {

class DocumentPanelsControllerTest : public ::testing::Test {
 protected:
  // Without a given holder the controller has to call createComments, which counts in holdersMade.
  // The inputs point into the fixture, so the returned controller must not outlive the test; as a
  // local of the test body it is destroyed before the fixture.
  std::unique_ptr<DocumentPanelsController> make(std::shared_ptr<comments::CommentsCubit> given = nullptr) {
    return std::make_unique<DocumentPanelsController>(DocumentPanelsController::Inputs{
        .comments = std::move(given),
        .createComments =
            [this] {
              ++holdersMade;
              return std::make_shared<comments::CommentsCubit>(store);
            },
        .controller = &controller,
        .layout = [this] { return &layout; },
        .documentId = [this] { return documentId; },
        .layoutType = [this] { return layoutType; },
        .selectComment = [this](const QString& id) { selected << id; },
        .setPanelOpen = [this](EditorPanel panel, bool open) { opened.push_back({panel, open}); },
    });
  }
  static void settle() {
    // One pass may queue work for the next, so several are run. The number is fixed, which keeps
    // the test from waiting for ever on something that never comes.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  comments::CommentEntity comment(const char* id, const char* document) {
    comments::CommentEntity c;
    c.id = id;
    c.documentId = document;
    c.body = "Note";
    return c;
  }

  std::shared_ptr<comments::testing::FakeCommentRepository> store =
      std::make_shared<comments::testing::FakeCommentRepository>();
  EditorController controller;
  EditorPanelsLayout layout{ThemeData{}};
  std::optional<QString> documentId = QStringLiteral("d1");
  exporting::WritingLayoutType layoutType = exporting::WritingLayoutType::prose;
  int holdersMade = 0;
  QStringList selected;
  std::vector<std::pair<EditorPanel, bool>> opened;
};

TEST_F(DocumentPanelsControllerTest, OneHolderLoadsEachNewDocumentsComments) {
  auto panels = make();
  // Building the controller makes no comments holder yet. The first refresh() does.
  EXPECT_FALSE(panels->comments());
  panels->refresh();
  ASSERT_TRUE(panels->comments());
  EXPECT_EQ(panels->commentsDocumentId(), "d1");
  comments::CommentsCubit* first = panels->comments();
  // The list repeats d1, moves to d2 and repeats that, so it covers both a refresh with nothing
  // new and a real switch. The holder has to stay the same object through all of them.
  for (const char* id : {"d1", "d2", "d2"}) {
    documentId = QString::fromLatin1(id);
    panels->refresh();
    EXPECT_EQ(panels->commentsDocumentId(), id);
  }
  EXPECT_EQ(panels->comments(), first);
  EXPECT_EQ(holdersMade, 1);
  // Layers come once each, the same ones on every ask.
  const auto layers = panels->layers();
  ASSERT_EQ(layers.size(), 2u);
  // Asking again must not build new layers: the second answer is compared with the first.
  EXPECT_EQ(panels->layers(), layers);

  // A holder given from above is the one used; none is made.
  auto given = std::make_shared<comments::CommentsCubit>(store);
  auto other = make(given);
  other->refresh();
  EXPECT_EQ(other->comments(), given.get());
  // The count is still the 1 from the first controller, so the second one used the given holder
  // without making its own.
  EXPECT_EQ(holdersMade, 1);
  // The tests close the holders themselves. first is a bare pointer, valid here because panels
  // still exists.
  given->close();
  first->close();
}

TEST_F(DocumentPanelsControllerTest, EachPanelsViewIsMadeOnShowAndDroppedOnHide) {
  auto panels = make();
  struct Case {
    EditorPanel panel;
    std::function<bool(QWidget*)> isItsView;
  };
  // The predicates check the widget's concrete class, so a panel opened under the wrong key is
  // caught even though some view did appear.
  const Case cases[] = {
      {EditorPanel::comments, [](QWidget* w) { return qobject_cast<comments::CommentsPanel*>(w) != nullptr; }},
      {EditorPanel::annotations, [](QWidget* w) { return qobject_cast<AnnotationsPanel*>(w) != nullptr; }},
      {EditorPanel::sceneNavigator, [](QWidget* w) { return qobject_cast<SceneNavigatorPanel*>(w) != nullptr; }},
      {EditorPanel::dialogueStats, [](QWidget* w) { return qobject_cast<DialogueStatsPanel*>(w) != nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.panel));
    // Calls from the round before are dropped, so the comparison below sees this panel's three
    // calls and nothing else.
    opened.clear();
    panels->setShown(c.panel, true);
    QWidget* shown = layout.panelView(c.panel);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(c.isItsView(shown));
    panels->setShown(c.panel, true);  // shown again: the same view
    EXPECT_EQ(layout.panelView(c.panel), shown);
    panels->setShown(c.panel, false);
    EXPECT_FALSE(layout.panelView(c.panel));
    // Each setShown() is reported, the repeated one too: it keeps the view but still says true a
    // second time.
    const std::vector<std::pair<EditorPanel, bool>> told{{c.panel, true}, {c.panel, true}, {c.panel, false}};
    EXPECT_EQ(opened, told);
    // A sheet's view is a new one, outside the layout.
    QWidget* sheet = panels->view(c.panel, [] {});
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(c.isItsView(sheet));
    EXPECT_FALSE(layout.panelView(c.panel));
    delete sheet;
  }
  // refresh() is never called in this test, so showing the panels was enough to bring the comments
  // holder into being.
  panels->comments()->close();
}

TEST_F(DocumentPanelsControllerTest, ScenePanelsFollowTheWritingLayoutAndCommentTapsReachTheirAnchor) {
  auto panels = make();
  panels->setShown(EditorPanel::sceneNavigator, true);
  auto* scenes = qobject_cast<SceneNavigatorPanel*>(layout.panelView(EditorPanel::sceneNavigator));
  ASSERT_TRUE(scenes);
  EXPECT_FALSE(scenes->isScreenplay());
  // The controller asks for the writing layout through a function, so the change takes effect at
  // the next refresh(). The same navigator widget is then read again: it is updated in place, not
  // replaced.
  layoutType = exporting::WritingLayoutType::screenplay;
  panels->refresh();
  EXPECT_TRUE(scenes->isScreenplay());

  // The comment belongs to d1, the document the fixture has open. settle() runs the queued work
  // before the tap, and the id must then arrive unchanged at selectComment.
  store->comments = {comment("c1", "d1")};
  panels->refresh();
  settle();
  panels->revealComment("c1");
  EXPECT_EQ(selected, QStringList{"c1"});
  panels->comments()->close();
}

}  // namespace
}  // namespace tellwick::editor
