// The shop form's inventory (older one-line shapes, prices and stock as
// typed, cards after removals) and the hazard form's sections and entry lists.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include "core/widgets/form_controls.h"
#include "features/ttrpg/presentation/widgets/forms/hazard_form.h"
#include "features/ttrpg/presentation/widgets/forms/shop_form.h"
#include "features/ttrpg/presentation/widgets/shared/ttrpg_chip_input_field.h"
#include "ui/ttrpg/ttrpg_form_host.h"

namespace tellwick::ttrpg {
namespace {

// Drives the shop and hazard forms through their widgets and compares the Json map they write back
// with the expected one. A host loads a stored entry, the test picks, clicks or types, and the
// result is read from the host's `fields`. ShopHost and HazardHost build on FormHost, while
// ScrolledShop puts a shop form into a scroll area with a map of its own, to show which cards have
// inputs. Keys go to the application's focus widget, so a field has to be focused before anything
// is typed. After a removal, cards and rows are looked up again by index.
struct ShopHost : FormHost {
  explicit ShopHost(Json stored) : FormHost(CompendiumDocumentType::shop, std::move(stored)) {}
  ShopForm* shop() const { return static_cast<ShopForm*>(form); }
  const ShopForm::ItemCard& card(int i) const { return shop()->card(i); }
  // Ctrl+A selects the old text, so the first key typed replaces it. An empty text has no keys to
  // send, so Backspace deletes the selection instead.
  void type(TtrpgTextField* field, const QString& text) {
    field->editor()->setFocus(Qt::OtherFocusReason);
    // Read after setFocus, because a focus proxy can pass the focus on to a different widget than
    // editor().
    QWidget* focused = QApplication::focusWidget();
    QTest::keyClick(focused, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty()) QTest::keyClick(focused, Qt::Key_Backspace);
    else QTest::keyClicks(focused, text);
  }
  // Sends the combo's activated signal by hand, since Qt emits it for a user's choice and not for
  // setCurrentIndex. `value` is matched with the item's data, not with its label.
  static void pick(TtrpgChoiceField* field, const QString& value) {
    QComboBox* combo = field->dropDown()->comboBox();
    Q_EMIT combo->activated(combo->findData(value));
  }
  // Returns a copy. On a map that is not const, [] adds a missing key and fills an array with
  // nulls up to `i`, so ask for items the form has written.
  Json item(int i) { return fields["inventory_hints"][i]; }
};

TEST(ShopForm, OlderInventoryLinesBecomeItemsWrittenOnlyWhenEdited) {
  // Six lines give five cards, because the line holding a single blank is dropped.
  ShopHost host(Json{{"inventory_text", "Rope\n \nTorch, 1.5 , common, extra\nShield, price on request, legendary\n"
                                        "Lamp, 15 gp\nNail, 1,5"},
                     {"services", "Repairs, , Appraisal"}});
  ASSERT_EQ(host.shop()->itemCards(), 5);
  // Lines are split at commas into name, price and rarity, and a fourth part is ignored. "price on
  // request" gives 0 and "15 gp" gives 15. "Nail, 1,5" is split inside its number: the price is 1,
  // and "5" is no known rarity, so common is shown.
  const struct {
    const char* name;
    const char* price;
    const char* rarity;
  } expected[] = {{"Rope", "0", "common"}, {"Torch", "1.5", "common"}, {"Shield", "0", "legendary"},
                  {"Lamp", "15", "common"}, {"Nail", "1", "common"}};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(host.card(i).name->text(), expected[i].name);
    EXPECT_EQ(host.card(i).price->text(), expected[i].price);
    EXPECT_EQ(host.card(i).currency->currentChoice(), "gold");
    EXPECT_EQ(host.card(i).rarity->currentChoice(), expected[i].rarity);
    EXPECT_EQ(host.card(i).type->currentChoice(), "equipment");
    // An older line carries no stock, so the card starts at -1, the value that unreadable stock
    // gets too.
    EXPECT_EQ(host.card(i).stock->text(), "-1");
  }
  EXPECT_EQ(host.shop()->serviceChips()->chipTexts(), QStringList({"Repairs", "Appraisal"}));
  // Converting the older text for display must not write it, or merely opening an entry would
  // change it.
  EXPECT_TRUE(host.changes.isEmpty());
  host.type(host.card(0).name, QStringLiteral("Hemp Rope"));
  // The first edit writes all five converted items to inventory_hints, not just the one touched.
  // The older text stays as it was and still begins with "Rope", not "Hemp".
  EXPECT_EQ(host.fields["inventory_hints"].size(), 5u);
  EXPECT_EQ(host.item(0)["item_name"], "Hemp Rope");
  EXPECT_EQ(host.fields["inventory_text"].get<std::string>().substr(0, 4), "Rope");

  // A plain text in inventory_hints is taken as the item's name, and a number in place of the
  // services gives no chips.
  ShopHost hints(Json{{"inventory_hints", Json::array({"Lantern"})}, {"services", 42}});
  ASSERT_EQ(hints.shop()->itemCards(), 1);
  EXPECT_EQ(hints.card(0).name->text(), "Lantern");
  EXPECT_TRUE(hints.shop()->serviceChips()->chipTexts().isEmpty());
}

TEST(ShopForm, PricesAreWrittenAsOneDecimalPriceInTheShownCurrency) {
  // The card shows the first of the two prices. `notes` has no input on the card and must survive
  // an edit.
  const Json priced = Json{{"item_name", "Sword"},
                           {"prices", Json::array({Json{{"currency_id", "gold"}, {"amount", 15.0}},
                                                   Json{{"currency_id", "silver"}, {"amount", 2.5}}})},
                           {"notes", "kept"}};
  const Json coined = Json{{"item_name", "Token"}, {"prices", Json::array({Json{{"currency_id", "coin"}, {"amount", 2.5}}})}};
  ShopHost host(Json{{"inventory_hints", Json::array({priced, coined})}});
  EXPECT_EQ(host.card(0).price->text(), "15");
  EXPECT_EQ(host.card(1).price->text(), "2.5");
  // "coin" is not among the choices, so none is shown.
  EXPECT_EQ(host.card(1).currency->currentChoice(), "");
  ShopHost::pick(host.card(0).currency, QStringLiteral("silver"));
  // Picking a currency rewrites the list as one price made from what the card shows: 15 with the
  // new currency. The second stored price, 2.5 silver, is gone.
  EXPECT_EQ(host.item(0)["prices"].dump(), R"([{"currency_id":"silver","amount":15.0}])");
  EXPECT_EQ(host.item(0)["notes"], "kept");
  host.type(host.card(1).price, QStringLiteral("3"));
  // The stored currency is kept although the list shows none, so editing the amount does not turn
  // "coin" into something else.
  EXPECT_EQ(host.item(1)["prices"].dump(), R"([{"currency_id":"coin","amount":3.0}])");

  // Text that gives no finite number is stored as 0.0; JSON has no way to write infinity or NaN. A
  // negative price passes through.
  const struct {
    const char* typed;
    const char* amount;
  } prices[] = {{"abc", "0.0"}, {"1e999", "0.0"}, {"nan", "0.0"}, {"-3", "-3.0"}, {"", "0.0"}};
  for (const auto& p : prices) {
    SCOPED_TRACE(p.typed);
    host.type(host.card(0).price, QString::fromLatin1(p.typed));
    // Comparing the dumped text tells 0.0 from 0, so the amount must also stay a floating-point
    // number.
    EXPECT_EQ(host.item(0)["prices"][0]["amount"].dump(), p.amount);
    EXPECT_EQ(host.item(0)["prices"][0]["currency_id"], "silver");
  }
  // Unreadable or empty stock becomes -1 rather than 0, so it cannot be confused with a typed
  // zero, which "-0" also gives.
  const struct {
    const char* typed;
    qint64 stock;
  } stocks[] = {{"abc", -1}, {"", -1}, {"-0", 0}, {"999999", 999999}};
  for (const auto& s : stocks) {
    SCOPED_TRACE(s.typed);
    host.type(host.card(0).stock, QString::fromLatin1(s.typed));
    EXPECT_EQ(host.item(0)["stock_quantity"], s.stock);
  }
}

TEST(ShopForm, CardsFollowRemovalsAndAnEmptiedInventoryStaysEmpty) {
  ShopHost host(Json{{"inventory_text", "A\nB\nC"}});
  host.card(1).remove->click();
  // Carries out pending deleteLater calls now, as no event loop runs here to do it between the
  // click and the checks.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(host.shop()->itemCards(), 2);
  // "C" has moved from index 2 to 1, and typing in its card must write to the new position.
  EXPECT_EQ(host.card(1).name->text(), "C");
  host.type(host.card(1).description, QStringLiteral("third"));
  EXPECT_EQ(host.item(1)["item_name"], "C");
  EXPECT_EQ(host.item(1)["description"], "third");
  host.shop()->addItemButton()->click();
  // The whole item is compared as text, so the order of the keys counts as well as their default
  // values.
  EXPECT_EQ(host.item(2).dump(),
            R"({"item_name":"","description":"","prices":[{"currency_id":"gold","amount":0.0}],"rarity":"common","item_type":"equipment","stock_quantity":-1})");
  // Going from the last card to the first keeps the lower indexes valid while cards disappear.
  for (int i = 2; i >= 0; --i) host.card(i).remove->click();
  EXPECT_EQ(host.fields["inventory_hints"], Json::array());
  // `fields` still holds the older text "A\nB\nC". The stored empty list has to win over it, or
  // the three removed items would come back.
  ShopHost reopened(host.fields);
  EXPECT_EQ(reopened.shop()->itemCards(), 0);
}

// A long inventory in a scrolled window, as the profile shows it.
struct ScrolledShop {
  explicit ScrolledShop(int items) {
    Json list = Json::array();
    for (int i = 0; i < items; ++i) {
      // The stock equals the index, so a card that shows 100 is known to show item 100.
      list.push_back(Json{{"item_name", "Item " + std::to_string(i)}, {"stock_quantity", i}});
    }
    fields = Json{{"description", "A stall."}, {"inventory_hints", list}};
    CompendiumFormInputs inputs;
    inputs.customFields = &fields;
    // Writes into the same map the form was given, so a later read of `fields` sees the edit.
    inputs.onFieldChanged = [this](const QString& key, const Json& value) { fields[key.toStdString()] = value; };
    window.resize(800, 600);
    window.setWidgetResizable(true);
    window.setWidget(buildCompendiumForm(CompendiumDocumentType::shop, false, inputs, nullptr));
    window.show();
    window.activateWindow();
    // The tests type into QApplication::focusWidget(), which needs an active window. A failure
    // here is recorded but does not stop the test.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  ShopForm* shop() const { return static_cast<ShopForm*>(window.widget()); }
  // Whether card `i` has its inputs, without making them.
  QFrame* frame(int i) const { return shop()->findChildren<QFrame*>(QStringLiteral("shopItemCard")).at(i); }
  // A line edit below the frame is the sign that inputs exist. Asking through card(i) would not
  // do, since that call makes them.
  bool made(int i) const { return frame(i)->findChild<QLineEdit*>() != nullptr; }

  // Declared before `window` and so destroyed after it, because the form inside the window was
  // given a pointer to this map.
  Json fields;
  QScrollArea window;
};

TEST(ShopForm, ALongInventoryMakesInputsOnlyForTheCardsInView) {
  ScrolledShop host(200);
  ShopForm* shop = host.shop();
  ASSERT_EQ(shop->itemCards(), 200);
  EXPECT_TRUE(host.made(0));
  EXPECT_FALSE(host.made(199));
  // The bounds are loose because the number depends on how many cards fit: more than one, but far
  // fewer than 200.
  EXPECT_GT(shop->madeCards(), 1);
  EXPECT_LT(shop->madeCards(), 40);
  // The empty frames stand as high as a made card, so nothing moves when they fill.
  const int height = host.frame(0)->height();
  EXPECT_EQ(host.frame(150)->height(), height);

  // Scrolled to the end: the last cards have their inputs before the next paint.
  host.window.verticalScrollBar()->setValue(host.window.verticalScrollBar()->maximum());
  // Nothing processes events between setValue and this check, so the inputs have to be made during
  // the scroll change itself.
  EXPECT_TRUE(host.made(199));
  EXPECT_EQ(host.frame(199)->height(), height);
  // Jumping to the end must not fill the cards passed on the way.
  EXPECT_FALSE(host.made(100));

  // A card asked for gets its inputs, showing and editing its own item.
  EXPECT_EQ(shop->card(100).name->text(), "Item 100");
  EXPECT_EQ(shop->card(100).stock->text(), "100");
  shop->card(100).stock->editor()->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7"));
  EXPECT_EQ(host.fields["inventory_hints"][100]["stock_quantity"], 7);
  // The cards without inputs are still in the written list, so an edit in one card does not
  // shorten it.
  EXPECT_EQ(host.fields["inventory_hints"].size(), 200u);
}

TEST(ShopForm, TabAndBacktabReachCardsWithoutInputsInOrder) {
  ScrolledShop host(200);
  ShopForm* shop = host.shop();
  // Finds the last card with inputs in the unbroken run from card 0, which is the edge that Tab
  // has to cross.
  int last = 0;
  while (host.made(last + 1)) ++last;
  ASSERT_FALSE(host.made(last + 1));
  shop->card(last).stock->editor()->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  // Asked before card(last + 1) is called below, because that call would make the inputs itself
  // and hide a failure.
  ASSERT_TRUE(host.made(last + 1));
  // Name is the first stop in a card and stock the last, so Tab goes from stock to the next name
  // and Backtab returns.
  EXPECT_EQ(QApplication::focusWidget(), shop->card(last + 1).name->editor());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), shop->card(last).stock->editor());

  // Back from "Add Item" into the last card, which had no inputs.
  ASSERT_FALSE(host.made(199));
  shop->addItemButton()->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  ASSERT_TRUE(host.made(199));
  EXPECT_EQ(QApplication::focusWidget(), shop->card(199).stock->editor());
}

struct HazardHost : FormHost {
  explicit HazardHost(Json stored) : FormHost(CompendiumDocumentType::hazard, std::move(stored)) {}
  HazardForm* hazard() const { return static_cast<HazardForm*>(form); }
};

TEST(HazardForm, SectionsOpenForWhatTheEntryHolds) {
  // The mechanics section opens for a trigger type or an entry that is a map. A DC, the reusable
  // flag, a null skill or entries that are plain texts leave it closed. The notes section opens
  // even for a single blank.
  const struct {
    const char* name;
    Json stored;
    bool mechanics;
    bool notes;
  } cases[] = {
      {"nothing", Json::object(), false, false},
      {"a trigger type", Json{{"triggerType", "timed"}}, true, false},
      {"a DC and the reusable flag", Json{{"detectionDC", 12}, {"isReusable", true}}, false, false},
      {"a null skill", Json{{"disarmSkill", nullptr}}, false, false},
      {"a condition entry", Json{{"conditionEntries", Json::array({Json{{"conditionRef", "Bleeding"}}})}}, true, false},
      {"damage entries that are texts", Json{{"damageEntries", Json::array({"2d6"})}}, false, false},
      {"a blank note", Json{{"notes", " "}}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HazardHost host(c.stored);
    EXPECT_TRUE(host.hazard()->basicSection()->isOpen());
    EXPECT_EQ(host.hazard()->mechanicsSection()->isOpen(), c.mechanics);
    EXPECT_EQ(host.hazard()->notesSection()->isOpen(), c.notes);
  }
}

TEST(HazardForm, EntryListsAreWrittenWholeFromTheEntriesShown) {
  // Each value here is partly of the wrong kind: "loose" is no map and gets no row, the number 7
  // gets no chip, and the text "yes" does not tick the box.
  HazardHost host(Json{{"damageEntries", Json::array({"loose", Json{{"damageType", "fire"}, {"dice", "1d6"}, {"note", "x"}}})},
                       {"tier", 3},
                       {"tags", Json::array({"trap", 7})},
                       {"isReusable", "yes"}});
  ASSERT_EQ(host.hazard()->damageRows().size(), 1u);
  // "fire" is not among the offered damage types, so the list shows none.
  EXPECT_EQ(host.hazard()->damageRows()[0].choice->currentChoice(), "");
  EXPECT_EQ(host.form->choiceField(QStringLiteral("tier"))->currentChoice(), "3");
  EXPECT_EQ(host.form->chipField(QStringLiteral("tags"))->chipTexts(), QStringList({"trap"}));
  EXPECT_FALSE(host.hazard()->reusableBox()->isChecked());

  QWidget* dice = host.hazard()->damageRows()[0].text->editor();
  dice->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
  QTest::keyClicks(QApplication::focusWidget(), "+1");
  // The row keeps its unlisted type and its extra key, while "loose", which has no row, drops out
  // of the written list.
  EXPECT_EQ(host.fields["damageEntries"].dump(), R"([{"damageType":"fire","dice":"1d6+1","note":"x"}])");
  host.hazard()->addDamageButton()->click();
  EXPECT_EQ(host.fields["damageEntries"][1].dump(), R"({"damageType":"cold","dice":""})");
  ShopHost::pick(host.form->choiceField(QStringLiteral("tier")), QStringLiteral("2"));
  // A picked tier is stored as text, although the entry held the number 3.
  EXPECT_EQ(host.fields["tier"], "2");
  host.hazard()->reusableBox()->click();
  EXPECT_EQ(host.fields["isReusable"], true);
  // The tags were not edited, so the 7 that has no chip is still stored.
  EXPECT_EQ(host.fields["tags"], Json::array({"trap", 7}));

  HazardHost fresh(Json::object());
  fresh.hazard()->addDamageButton()->click();
  EXPECT_EQ(fresh.fields["damageEntries"].dump(), R"([{"damageType":"cold","dice":""}])");
  for (int i = 0; i < 3; ++i) fresh.hazard()->addConditionButton()->click();
  // Rows 2 and 0 get their own choices before the untouched row 1 between them is removed, so a
  // mix-up of positions would show in the written list.
  ShopHost::pick(fresh.hazard()->conditionRows()[2].choice, QStringLiteral("Stunned"));
  ShopHost::pick(fresh.hazard()->conditionRows()[0].choice, QStringLiteral("Burning"));
  fresh.hazard()->conditionRows()[1].remove->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(fresh.fields["conditionEntries"].dump(),
            R"([{"conditionRef":"Burning","stacks":null},{"conditionRef":"Stunned","stacks":null}])");
  // This row was third before the removal, and its editor must now write to index 1.
  QWidget* stacks = fresh.hazard()->conditionRows()[1].text->editor();
  stacks->setFocus(Qt::OtherFocusReason);
  QTest::keyClicks(QApplication::focusWidget(), "3");
  EXPECT_EQ(fresh.fields["conditionEntries"][1]["stacks"], 3);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
  // An emptied number is stored as null, not as 0 or an empty text.
  EXPECT_TRUE(fresh.fields["conditionEntries"][1]["stacks"].is_null());

  QWidget* dc = fresh.form->textField(QStringLiteral("detectionDC"))->editor();
  dc->setFocus(Qt::OtherFocusReason);
  QTest::keyClicks(QApplication::focusWidget(), "15");
  EXPECT_EQ(fresh.fields["detectionDC"], 15);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
  // Two digits need two Backspaces; after the first, "1" would still be a number.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
  EXPECT_TRUE(fresh.fields["detectionDC"].is_null());
}

}  // namespace
}  // namespace tellwick::ttrpg
