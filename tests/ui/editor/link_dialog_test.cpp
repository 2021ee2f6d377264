/*
 * Tests how a typed link address is checked and how the link dialog acts on the outcome.
 * checkLinkUrl() yields a completed address, a warning, or neither for blank text. The dialog
 * takes its wording and actions from whether it was given an existing address, and when confirmed
 * it hands on the checked address or stays open.
 */
#include "features/editor/presentation/dialogs/link_dialog.h"

#include <gmock/gmock.h>

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "core/theme/app_theme.h"
#include "core/widgets/modal_layer.h"

namespace tellwick::editor {
namespace {

TEST(LinkCheck, BareAddressesTakeHttpsAndOtherSchemesAreRefused) {
  struct Case {
    const char* text;
    std::optional<QString> url;
    std::optional<QString> warning;
  };
  const QString onlyWeb = QStringLiteral("Only http, https, and mailto links are allowed");
  const QString invalid = QStringLiteral("Please enter a valid URL");
  const std::vector<Case> cases{
      {"example.com/a", QStringLiteral("https://example.com/a"), {}},
      {"//example.com", QStringLiteral("https://example.com"), {}},
      {"  https://example.com/x?q=1 ", QStringLiteral("https://example.com/x?q=1"), {}},
      {"HTTP://Example.com", QStringLiteral("HTTP://Example.com"), {}},
      {"mailto:a@b.c", QStringLiteral("mailto:a@b.c"), {}},
      {"ftp://x", {}, onlyWeb},
      {"javascript:alert(1)", {}, onlyWeb},
      {"http://", {}, invalid},
      {"   ", {}, {}},
  };
  for (const auto& c : cases) {
    const LinkCheck check = checkLinkUrl(QString::fromUtf8(c.text));
    EXPECT_EQ(check.url, c.url) << c.text;
    EXPECT_EQ(check.warning, c.warning) << c.text;
  }
}

TEST(LinkDialog, InsertingAndEditingOfferTheirOwnActions) {
  LinkDialog insert(std::nullopt);
  EXPECT_EQ(insert.title(), QStringLiteral("Insert Link"));
  // Parts that do not belong to a mode are absent, not hidden: their accessors return null, so
  // callers must check before using them.
  EXPECT_NE(insert.note(), nullptr);
  EXPECT_EQ(insert.removeButton(), nullptr);
  EXPECT_EQ(insert.confirmButton()->text(), QStringLiteral("Insert"));

  LinkDialog edit(QStringLiteral("https://a.example"));
  EXPECT_EQ(edit.title(), QStringLiteral("Edit Link"));
  EXPECT_EQ(edit.note(), nullptr);
  EXPECT_EQ(edit.urlField()->text(), QStringLiteral("https://a.example"));
  ASSERT_NE(edit.removeButton(), nullptr);
  EXPECT_EQ(edit.removeButton()->text(), QStringLiteral("Remove Link"));
  EXPECT_EQ(edit.confirmButton()->text(), QStringLiteral("Update"));
}

TEST(LinkDialog, ARefusedAddressWarnsAndKeepsTheDialogOpen) {
  QWidget window;
  window.resize(800, 600);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  std::vector<QString> inserted;
  auto layer = showLinkDialog(&window, std::nullopt, AppTheme::lightTheme(), [&](const QString& url) { inserted.push_back(url); },
                              {});
  ASSERT_TRUE(layer);
  auto* dialog = qobject_cast<LinkDialog*>(layer->content());
  ASSERT_NE(dialog, nullptr);
  // After the refusal the same dialog is filled in again, which shows that it remains usable.
  dialog->urlField()->setText(QStringLiteral("ftp://x"));
  QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
  EXPECT_TRUE(inserted.empty());
  EXPECT_FALSE(layer->isFinished());
  dialog->urlField()->setText(QStringLiteral("example.com/a"));
  QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
  // The callback gets the completed address, not the typed "example.com/a", and the refused
  // attempt has left nothing behind.
  EXPECT_THAT(inserted, ::testing::ElementsAre(QStringLiteral("https://example.com/a")));
  // The handle may already read null once the layer has closed, so null and finished both count as
  // closed.
  EXPECT_TRUE(!layer || layer->isFinished());
}

}  // namespace
}  // namespace tellwick::editor
