/*
 * Offers view models to the component builders in list order, where the first one to return a
 * component wins, and checks what that component reports after an update. A second test lets an
 * image load from a temporary folder and waits for the component to ask for a further update.
 */
#include "brava_editor/presentation/component_builders.h"
#include "brava_editor/presentation/image_component.h"
#include "support/test_support.h"

#include <QImage>
#include <gtest/gtest.h>

namespace tellwick::editor {
namespace {

class ComponentBuildersTest : public tellwick::testing::TempDirTest {};

TEST_F(ComponentBuildersTest, EachViewModelGetsItsOwnBuildersComponentAndOnlyTheUnknownOneSkipsTheCaret) {
  auto cache = std::make_shared<ImageCache>(QStringList{path("")});
  auto builders = defaultComponentBuilders();
  // Index 4 has to be the image builder's place in the default list. The replacement uses a cache
  // that is limited to the temporary folder.
  builders[4] = std::make_shared<ImageComponentBuilder>(cache);
  struct Case {
    MutableComponentViewModelPtr viewModel;
    int builder;  // index of the first builder that answers
    bool documentComponent;
  };
  // Ordered and unordered items are both answered at 2. The image has a refused ftp source on
  // purpose: it shows the failure box at once, while an image still loading would have no height
  // and fail the height check below.
  const Case cases[] = {
      {std::make_shared<BlockquoteComponentViewModel>(QStringLiteral("q"), std::nullopt, SpannedText(QStringLiteral("q"))), 0, true},
      {std::make_shared<ParagraphComponentViewModel>(QStringLiteral("p"), std::nullopt, SpannedText(QStringLiteral("p"))), 1, true},
      {std::make_shared<OrderedListItemComponentViewModel>(QStringLiteral("o"), std::nullopt, SpannedText(QStringLiteral("o")), 0, 3), 2, true},
      {std::make_shared<UnorderedListItemComponentViewModel>(QStringLiteral("u"), std::nullopt, SpannedText(QStringLiteral("u")), 1), 2, true},
      {std::make_shared<ImageComponentViewModel>(QStringLiteral("i"), std::nullopt, QStringLiteral("ftp://x/a.png")), 4, true},
      {std::make_shared<HorizontalRuleComponentViewModel>(QStringLiteral("r"), std::nullopt), 5, true},
      {std::make_shared<UnknownComponentViewModel>(QStringLiteral("t"), std::nullopt), 6, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.viewModel->typeName().toStdString());
    int first = -1;
    LayoutComponentPtr component;
    // Stops at the first component, so a later builder that would also answer does not count.
    for (std::size_t i = 0; i < builders.size() && !component; ++i) {
      component = builders[i]->createComponent({c.viewModel->nodeId}, *c.viewModel);
      if (component) first = static_cast<int>(i);
    }
    ASSERT_TRUE(component);
    EXPECT_EQ(first, c.builder);
    EXPECT_EQ(component->componentKey(), c.viewModel->nodeId);
    // The size is read after this call because the width of 300 is handed over here.
    component->update(*c.viewModel, 300);
    EXPECT_EQ(component->documentComponent() != nullptr, c.documentComponent);
    EXPECT_EQ(component->size().width(), 300);
    EXPECT_GT(component->size().height(), 0);
  }
}

TEST_F(ComponentBuildersTest, AnImageThatArrivesLaterAsksForAnotherUpdate) {
  QImage(40, 20, QImage::Format_RGB32).save(path("a.png"));
  auto cache = std::make_shared<ImageCache>(QStringList{path("")});
  ImageComponentBuilder builder(cache);
  ImageComponentViewModel viewModel(QStringLiteral("i"), std::nullopt, path("a.png"));
  LayoutComponentPtr component = builder.createComponent({QStringLiteral("i")}, viewModel);
  ASSERT_TRUE(component);
  bool asked = false;
  // Set before the first update, since that update starts the load and the answer must find the
  // callback in place.
  component->onNeedsUpdate = [&] { asked = true; };
  component->update(viewModel, 300);
  // Still loading, so it takes no room yet.
  EXPECT_EQ(component->size().height(), 0);
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return asked; }));
  // The second update finds the loaded image and must report something changed. An image 40 wide
  // fits into 300 and is not enlarged, so its height stays 20.
  EXPECT_FALSE(component->update(viewModel, 300).isEmpty());
  EXPECT_EQ(component->size().height(), 20);
}

}  // namespace
}  // namespace tellwick::editor
