#include "features/editor/presentation/panels/document_switcher_popover.h"

#include <gmock/gmock.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "core/theme/app_theme.h"

namespace tellwick::editor {
namespace {

using binder::DocumentEntity;

binder::BinderLoaded switcherBinder() {
  auto documents = std::make_shared<binder::DocumentList>();
  const auto add = [&](const char* id, const char* title, std::optional<std::string> parent, std::int64_t sort,
                       bool folder = false) {
    DocumentEntity d;
    d.id = id;
    d.projectId = "p1";
    d.title = title;
    d.parentId = parent;
    d.sortOrder = sort;
    d.isFolder = folder;
    d.isExpanded = false;
    d.documentType = folder ? binder::DocumentType::folder : binder::DocumentType::chapter;
    documents->push_back(d);
  };
  add("f1", "Part One", std::nullopt, 0, true);
  add("c2", "Two", std::string("f1"), 1);
  add("c1", "One", std::string("f1"), 0);
  add("n1", "Notes", std::nullopt, 1);
  binder::BinderLoaded loaded;
  loaded.projectId = "p1";
  loaded.documentList = documents;
  loaded.tree = binder::buildDocumentTree(documents);
  return loaded;
}

QStringList switcherTitles(const DocumentSwitcherPopover& popover) {
  QStringList titles;
  for (int i = 0; i < popover.list()->count(); ++i) titles << popover.list()->item(i)->text();
  return titles;
}

class DocumentSwitcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.resize(900, 600);
    title_ = new QLabel(QStringLiteral("Two"), &window_);
    title_->setGeometry(120, 8, 200, 24);
    editor_ = new QLineEdit(&window_);
    editor_->setGeometry(500, 400, 200, 30);
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
  }
  QWidget window_;
  QLabel* title_ = nullptr;
  QLineEdit* editor_ = nullptr;
};

TEST_F(DocumentSwitcherTest, ListsDocumentsInBinderOrderUnderTheTitle) {
  DocumentSwitcherHost host;
  host.show(&window_, title_, switcherBinder(), "c2", AppTheme::lightTheme(), {});
  ASSERT_TRUE(host.current());
  EXPECT_EQ(switcherTitles(*host.current()), (QStringList{"One", "Two", "Notes"}));
  EXPECT_EQ(host.current()->list()->currentRow(), 1);
  EXPECT_EQ(host.current()->width(), DocumentSwitcherPopover::kWidth);
  EXPECT_EQ(host.current()->pos(), QPoint(120, 48));
  title_->move(140, 8);
  EXPECT_EQ(host.current()->pos(), QPoint(140, 48));
  title_->hide();
  EXPECT_FALSE(host.current()->isVisible());
  title_->show();
  EXPECT_TRUE(host.current()->isVisible());

  // A second request gives a fresh pop-over.
  QPointer<DocumentSwitcherPopover> first = host.current();
  host.show(&window_, title_, switcherBinder(), "c2", AppTheme::lightTheme(), {});
  EXPECT_NE(host.current(), first.data());
}

TEST_F(DocumentSwitcherTest, ChoosingOpensAndAPressOutsideClosesAndStillLands) {
  DocumentSwitcherHost host;
  std::vector<std::string> opened;
  bool shownWhenOpened = true;
  host.show(&window_, title_, switcherBinder(), "c2", AppTheme::lightTheme(), [&](const std::string& id) {
    opened.push_back(id);
    shownWhenOpened = host.current() != nullptr;
  });
  auto* list = host.current()->list();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
  EXPECT_THAT(opened, ::testing::ElementsAre("n1"));
  EXPECT_FALSE(shownWhenOpened);
  EXPECT_FALSE(host.current());

  host.show(&window_, title_, switcherBinder(), "c2", AppTheme::lightTheme(), {});
  editor_->setText(QStringLiteral("abcdef"));
  editor_->setCursorPosition(0);
  QTest::mouseClick(editor_, Qt::LeftButton, {}, QPoint(editor_->width() - 4, editor_->height() / 2));
  EXPECT_FALSE(host.current());
  EXPECT_EQ(editor_->cursorPosition(), 6);
}

}  // namespace
}  // namespace tellwick::editor
