// The legal documents page: its read states, the text shown as it is
// stored, and the page pushed over a window that its back button and
// Escape close.

#include "features/auth/presentation/screens/legal_doc_screen.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPromise>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include "support/test_support.h"

namespace tellwick::auth {
namespace {

// The page closed and was deleted (deferred deletes run only here).
bool closedAndGone(QPointer<LegalDocScreen>& page) {
  // The null test comes first because the page may already be deleted while this waits. The
  // QPointer turns null by itself when that happens.
  if (!testing::waitUntil([&] { return page.isNull() || !page->isVisible(); })) return false;
  // Deletion requested with deleteLater is only posted, so the event is delivered by hand here.
  // Without it a closed page would still exist and the result would be false.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return page.isNull();
}

// The test holds the promise behind the read, so the page stays in its loading state until a
// result is added. An empty file is a successful read with no text, while a missing optional is a
// failure.
TEST(LegalDocScreenTest, EachReadStateShowsItsOwnView) {
  using Shown = LegalDocScreen::Shown;
  const QByteArray markdown = "# Terms\n\n- **One** rule\n";
  struct Case {
    const char* name;
    std::optional<QByteArray> bytes;
    Shown shown;
    QString text;
  };
  const Case cases[] = {
      {"read", markdown, Shown::text, QString::fromUtf8(markdown)},
      {"empty file", QByteArray(""), Shown::text, QString()},
      {"missing file", std::nullopt, Shown::failed, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the page, so it outlives it, and so does the reader that refers to it.
    QPromise<std::optional<QByteArray>> promise;
    promise.start();
    LegalDocDeps deps;
    deps.read = [&](const QString& path) {
      EXPECT_EQ(path, QString::fromLatin1(kTermsOfServicePath));
      return promise.future();
    };
    LegalDocScreen screen(QStringLiteral("Terms of Service"), QString::fromLatin1(kTermsOfServicePath), deps);
    screen.resize(500, 600);
    screen.show();
    // The promise has started but has no result yet, so this state cannot pass by too quickly to
    // be seen.
    EXPECT_EQ(screen.shown(), Shown::loading);
    EXPECT_EQ(screen.loadingView()->accessibleName(), QStringLiteral("Loading Terms of Service"));
    promise.addResult(c.bytes);
    promise.finish();
    // The finished read reaches the page through the event loop, not within finish().
    ASSERT_TRUE(testing::waitUntil([&] { return screen.shown() != Shown::loading; }));
    EXPECT_EQ(screen.shown(), c.shown);
    if (c.shown == Shown::failed) {
      EXPECT_TRUE(screen.failureLabel()->isVisible());
      EXPECT_EQ(screen.failureLabel()->text(), QStringLiteral("Unable to load document. Please try again later."));
      // A failed read has no text to compare, so the remaining checks are for the other cases.
      continue;
    }
    QTextEdit* text = screen.textView();
    EXPECT_TRUE(text->isVisible());
    // Shown as stored: the Markdown is not rendered.
    EXPECT_EQ(text->toPlainText(), c.text);
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(text->accessibleName(), QStringLiteral("Terms of Service document content"));
    // A QTextDocument has at least one block even without text, so this holds for the empty file
    // too.
    const QTextBlockFormat format = text->document()->firstBlock().blockFormat();
    EXPECT_EQ(format.lineHeightType(), QTextBlockFormat::ProportionalHeight);
    // With the proportional type the number is a percentage: 160 means 1.6 times the normal line
    // height.
    EXPECT_EQ(format.lineHeight(), 160);
  }
}

// No reader is injected here, so the documents come from where the application really keeps them.
// A wrong path would end in the failed view instead of the text.
TEST(LegalDocScreenTest, BothDocumentsShipAndThePushedPageClosesOnBackAndEscape) {
  QWidget window;
  window.resize(700, 500);
  window.show();
  // The page deletes itself after closing, so it is held by a QPointer and not by a plain pointer
  // that would dangle.
  QPointer<LegalDocScreen> terms = LegalDocScreen::showTermsOfService(&window);
  ASSERT_TRUE(testing::waitUntil([&] { return terms->shown() != LegalDocScreen::Shown::loading; }));
  EXPECT_EQ(terms->shown(), LegalDocScreen::Shown::text);
  EXPECT_TRUE(terms->textView()->toPlainText().startsWith("# Terms of Service"));
  EXPECT_TRUE(terms->textView()->toPlainText().contains("Tellwick"));
  // A child's geometry is given in its parent's coordinates, so equality with the window's rect
  // means that the page covers all of it.
  EXPECT_EQ(terms->geometry(), window.rect());
  window.resize(800, 600);
  // The page has to follow the window's new size, or part of the window below would show.
  EXPECT_EQ(terms->geometry(), window.rect());
  terms->findChild<QAbstractButton*>(QStringLiteral("back"))->click();
  EXPECT_TRUE(closedAndGone(terms));

  QPointer<LegalDocScreen> privacy = LegalDocScreen::showPrivacyPolicy(&window);
  ASSERT_TRUE(testing::waitUntil([&] { return privacy->shown() != LegalDocScreen::Shown::loading; }));
  EXPECT_EQ(privacy->findChild<QLabel*>(QStringLiteral("title"))->text(), QStringLiteral("Privacy Policy"));
  EXPECT_TRUE(privacy->textView()->toPlainText().startsWith("# Privacy Policy"));
  // The key goes to the page itself, so it must handle Escape without a click or a focused child.
  QTest::keyClick(privacy, Qt::Key_Escape);
  EXPECT_TRUE(closedAndGone(privacy));
}

}  // namespace
}  // namespace tellwick::auth
