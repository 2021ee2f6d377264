// The "Grammar & Style" settings: the language chosen in its sheet reaches the
// next check, and the server address keeps text off the open network.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "brava_editor/core/document.h"
#include "brava_editor/core/paragraph_node.h"
#include "features/editor/fake_editor_timers.h"
#include "features/settings/presentation/settings_widgets.h"
#include "features/writing_aids/bloc/grammar_bloc.h"
#include "features/writing_aids/presentation/grammar_style_settings.h"
#include "core/utils/app_snack_bar.h"
#include "features/writing_aids/data/pro_writing_aid_service.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "platform/secure/in_memory_secure_store.h"
#include "support/fake_language_tool.h"
#include "support/test_support.h"

namespace tellwick::writing_aids {
namespace {

// The view and the checker made later share nothing but prefs. The click in the sheet writes
// kGrammarLanguageKey there, and the request that the service sends is where the choice must show
// up again.
TEST(GrammarStyleSettingsTest, TheChosenLanguageReachesTheNextCheck) {
  auto prefs = std::make_shared<InMemoryPreferenceStore>();
  GrammarStyleSettings view(prefs);
  view.resize(500, 300);
  view.show();
  // The store is still empty here, so this is the text for no stored language.
  EXPECT_EQ(view.languageTile()->subtitleLabel()->text(), QStringLiteral("Auto-detect"));
  // The note names the switch the editor really has.
  auto* note = view.findChild<QLabel*>(QStringLiteral("grammarLanguageNote"));
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->text(), QStringLiteral("Grammar checking uses LanguageTool (free). Turn it on with \u201cGrammar Check\u201d "
                                         "in the editor's menu."));
  // Both numbers are pinned: adding or dropping a language means changing this count. A code
  // outside the list comes back as its own name, so a stored value the list does not know still
  // has something to show.
  EXPECT_EQ(grammarLanguages().size(), 22u);
  EXPECT_EQ(grammarLanguageName(QStringLiteral("xx-YY")), QStringLiteral("xx-YY"));

  // The click opens the sheet, and the events are run before it is looked up, so an opening that
  // is queued has happened by then.
  view.languageTile()->click();
  QCoreApplication::processEvents();
  settings::SettingsSheet* sheet = settings::openSettingsSheet(&view);
  ASSERT_NE(sheet, nullptr);
  settings::SettingsTile* german = nullptr;
  // Tiles are found by their title, so renaming the language breaks the lookup. The pointer then
  // stays null and the assertion below stops the test before the click.
  for (auto* tile : sheet->findChildren<settings::SettingsTile*>()) {
    if (tile->titleLabel()->text() == QStringLiteral("German")) german = tile;
  }
  ASSERT_NE(german, nullptr);
  german->click();
  QCoreApplication::processEvents();
  // The tile shows the name while the store keeps the code: "German" on screen, "de-DE" under the
  // key.
  EXPECT_EQ(view.languageTile()->subtitleLabel()->text(), QStringLiteral("German"));
  EXPECT_EQ(prefs->getString(kGrammarLanguageKey).value(), std::optional<std::string>("de-DE"));

  // The next editor screen's check sends it.
  testing::FakeLanguageTool fake;
  // The address is stored before the service is made from the same prefs, so the check goes to the
  // local fake and not to the public service.
  ASSERT_TRUE(prefs->setString(kGrammarServerUrlKey, fake.url().toStdString()).ok());
  // The service and the bloc get the same fake timers, so one advance() moves the waiting time for
  // both and the test does not sleep through it.
  auto timers = std::make_shared<editing::FakeEditorTimers>();
  auto service = std::make_shared<LanguageToolService>(LanguageToolServiceOptions{prefs, timers});
  GrammarBloc bloc(service, prefs, timers);
  editor::MutableDocument document({editor::ParagraphNode::make("p", SpannedText(QStringLiteral("Ein Satz.")))});
  // The callback hands out a pointer to the local document, so the bloc works on this object and
  // the test keeps ownership.
  bloc.setDocumentSource([&] { return &document; });
  // The checker is switched on before the text change is reported, and the clock moves last.
  // Advancing by kWaitMs before the change would leave the wait it starts still running.
  bloc.add(GrammarLoadIgnoredRules("p1"));
  bloc.add(GrammarToggled{});
  bloc.add(GrammarTextChanged(1));
  timers->advance(GrammarBloc::kWaitMs);
  // Both halves matter: the request has arrived, and the bloc has dealt with the reply. The
  // assertion also keeps first() below from being called on an empty list.
  ASSERT_TRUE(testing::waitUntil([&] { return fake.requests.size() == 1 && !bloc.state().isChecking; }));
  EXPECT_EQ(fake.requests.first().form.value(QStringLiteral("language")), QStringLiteral("de-DE"));
}

// The rows run in order against one view and one store, so each starts from what the last one
// left. The blank row, for example, has to clear the https address saved just before it.
TEST(GrammarStyleSettingsTest, TheServerAddressMustBeHttpsOffThisComputer) {
  auto prefs = std::make_shared<InMemoryPreferenceStore>();
  GrammarStyleSettings view(prefs);
  view.show();
  EXPECT_EQ(view.serverTile()->subtitleLabel()->text(), QStringLiteral("Public LanguageTool service"));
  // The stored column is compared for accepted rows alone, because refused ones leave the loop
  // body early. An empty optional means the key must be absent, which is not the same as holding
  // an empty string.
  struct Case {
    const char* typed;
    bool accepted;
    std::optional<std::string> stored;
  };
  const Case cases[] = {
      {"http://example.com/v2", false, std::nullopt},
      {"not an address", false, std::nullopt},
      {"http://localhost:8081/v2", true, "http://localhost:8081/v2"},
      {"https://grammar.example.org/v2", true, "https://grammar.example.org/v2"},
      {"", true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    view.serverField()->setText(QString::fromLatin1(c.typed));
    view.serverSave()->click();
    // isVisible() is true only for widgets in a shown window, which is why the view is shown
    // first. The localhost row also proves that an accepted address hides the error left by "not
    // an address".
    EXPECT_EQ(view.serverError()->isVisible(), !c.accepted);
    if (!c.accepted) {
      EXPECT_FALSE(view.serverError()->text().isEmpty());
      continue;
    }
    EXPECT_EQ(prefs->getString(kGrammarServerUrlKey).value(), c.stored);
    EXPECT_EQ(view.serverTile()->subtitleLabel()->text(),
              c.stored ? QString::fromStdString(*c.stored) : QStringLiteral("Public LanguageTool service"));
  }
  // The last row cleared the store, so a refused address must leave it without a value. This also
  // pins the wording of the error for a plain http address on another host.
  view.serverField()->setText(QStringLiteral("http://example.com/v2"));
  view.serverSave()->click();
  EXPECT_EQ(view.serverError()->text(), QStringLiteral("The grammar server address must start with https://."));
  EXPECT_FALSE(prefs->getString(kGrammarServerUrlKey).value().has_value());
}

// Goes through all widgets of the application, so it does not matter which window a bar belongs
// to. Hidden bars are skipped, and as several may be up at once callers ask whether the list
// contains a text.
QStringList barTexts() {
  QStringList out;
  for (QWidget* w : QApplication::allWidgets()) {
    if (auto* bar = qobject_cast<AppSnackBar*>(w); bar && bar->isVisible()) out << bar->text();
  }
  return out;
}

// The two blocks share the stores and the service but build separate views. Whatever the second
// view knows about the key must therefore come through the service and not from the first view's
// widgets.
TEST(GrammarStyleSettingsTest, TheKeyGoesToTheKeyStoreOnlyAndNeverBackIntoTheField) {
  auto prefs = std::make_shared<InMemoryPreferenceStore>();
  auto keys = std::make_shared<InMemorySecureStore>();
  auto style = std::make_shared<ProWritingAidService>(ProWritingAidServiceOptions{keys, prefs});
  const QString secret = QStringLiteral("made-up-licence-4242");
  {
    QWidget window;
    window.resize(600, 500);
    // The window owns the view as its parent, so leaving the block destroys both.
    auto* view = new GrammarStyleSettings(prefs, style, &window);
    window.show();
    const QString ask = QStringLiteral("Enter your ProWritingAid API key for advanced style analysis");
    // The text is polled and not read once, so the test does not depend on how soon the key lookup
    // ends. With no key there is nothing to remove, hence the hidden button.
    ASSERT_TRUE(testing::waitUntil([&] { return view->keyTile()->subtitleLabel()->text() == ask; }));
    EXPECT_FALSE(view->keyRemove()->isVisible());
    EXPECT_EQ(view->keyField()->echoMode(), QLineEdit::Password);

    // Spaces are no key, and the writer is told so.
    view->keyField()->setText(QStringLiteral("   "));
    view->keySave()->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(keys->entries().empty());
    EXPECT_TRUE(barTexts().contains(QStringLiteral("Enter a key")));

    view->keyField()->setText(secret);
    // The key is saved while it is readable, so the emptied field checked below also covers a
    // revealed key.
    view->keyReveal()->click();
    EXPECT_EQ(view->keyField()->echoMode(), QLineEdit::Normal);
    view->keySave()->click();
    // The Remove button appearing is the sign that the save has finished; the checks after it rely
    // on that.
    ASSERT_TRUE(testing::waitUntil([&] { return view->keyRemove()->isVisible(); }));
    EXPECT_EQ(view->keyTile()->subtitleLabel()->text(), QStringLiteral("API key configured"));
    EXPECT_TRUE(view->keyField()->text().isEmpty());
    EXPECT_TRUE(barTexts().contains(QStringLiteral("ProWritingAid API key saved")));
    EXPECT_EQ(keys->entries().at(kProWritingAidKeyName), secret.toStdString());
    // Looks for the key inside each stored value, not just for an equal one, so a longer string
    // that holds it fails too. The result and its optional are both tested before the value is
    // read.
    for (const std::string& key : prefs->keys()) {
      const auto value = prefs->getString(key);
      EXPECT_FALSE(value.ok() && value.value() && QString::fromStdString(*value.value()).contains(secret)) << key;
    }
  }
  {
    // Opened again: an empty field that says a key is there.
    QWidget window;
    auto* view = new GrammarStyleSettings(prefs, style, &window);
    window.show();
    // Nothing has been typed into this view, so the button can appear only because the stored key
    // was found.
    ASSERT_TRUE(testing::waitUntil([&] { return view->keyRemove()->isVisible(); }));
    EXPECT_TRUE(view->keyField()->text().isEmpty());
    EXPECT_EQ(view->keyTile()->subtitleLabel()->text(), QStringLiteral("API key configured"));

    // A locked key store: the failure is told, nothing is written elsewhere.
    keys->failAll(SecureStoreErrorKind::accessDenied);
    view->keyField()->setText(QStringLiteral("another-made-up-key"));
    view->keySave()->click();
    ASSERT_TRUE(testing::waitUntil([&] { return barTexts().contains(QStringLiteral("Failed to save key. Please try again.")); }));
    view->keyRemove()->click();
    ASSERT_TRUE(testing::waitUntil([&] { return barTexts().contains(QStringLiteral("Failed to remove key. Please try again.")); }));
    // Both the refused save and the refused removal must leave the first key as it was, neither
    // replaced nor lost.
    EXPECT_EQ(keys->entries().at(kProWritingAidKeyName), secret.toStdString());
    // The store has to work again before the next click, or that removal would be refused as well.
    keys->stopFailing();

    view->keyRemove()->click();
    ASSERT_TRUE(testing::waitUntil([&] { return !view->keyRemove()->isVisible(); }));
    EXPECT_TRUE(keys->entries().empty());
    EXPECT_EQ(view->keyTile()->subtitleLabel()->text(),
              QStringLiteral("Enter your ProWritingAid API key for advanced style analysis"));
  }
}

}  // namespace
}  // namespace tellwick::writing_aids

namespace tellwick::writing_aids {
namespace {

// Tab walks the section's controls in their order and leaves it after the last.
TEST(GrammarStyleSettingsTest, TabWalksTheSectionInOrder) {
  auto prefs = std::make_shared<InMemoryPreferenceStore>();
  auto keys = std::make_shared<InMemorySecureStore>();
  auto style = std::make_shared<ProWritingAidService>(ProWritingAidServiceOptions{keys, prefs});
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  auto* view = new GrammarStyleSettings(prefs, style, &window);
  column->addWidget(view);
  // This button sits behind the section so that leaving it has a known place to land.
  auto* after = new QPushButton(QStringLiteral("After"), &window);
  column->addWidget(after);
  window.resize(600, 700);
  window.show();
  // focusWidget() reports a widget only while a window of the application is active, so the window
  // is activated and waited for before focus is examined.
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // Waits for the key state to be shown. No key is stored, so Remove stays hidden, and Qt passes
  // over hidden widgets when Tab is pressed.
  ASSERT_TRUE(testing::waitUntil([&] { return !view->keyTile()->subtitleLabel()->text().isEmpty(); }));
  // Starts at the reveal button, so two presses cover the end of the section: reveal to Save, then
  // Save to the button outside. On failure the name of the widget that got the focus is printed.
  view->keyReveal()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(view->keyReveal(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), view->keySave()) << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), after) << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
}

}  // namespace
}  // namespace tellwick::writing_aids
