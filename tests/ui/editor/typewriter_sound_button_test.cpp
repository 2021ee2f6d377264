/*
 * Tests the typewriter sound button and its menu together with a small owner of the settings. A
 * click in the menu fires a callback, the fixture changes its own settings, notes the request and
 * hands the result back through setSettings. Tests can thus compare three things after each step:
 * the requests in their order, the settings that result and what the widgets show. All of this
 * happens within the click itself, so only the opening and closing of the menu are waited for.
 */
#include "features/editor/presentation/toolbar/typewriter_sound_button.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSlider>
#include <QTest>

#include "core/theme/app_theme.h"
#include "core/widgets/form_controls.h"
#include "support/test_support.h"

namespace tellwick::editor {
namespace {

// Stands in for the editor's state holder: applies each request as it does,
// records what it stores, and hands the settings back to the button.
struct SoundFixture {
  // An empty profile is what "off" means; there is no separate flag for it. The tests fill the
  // settings in the order profile, bell, volume.
  TypewriterSoundSettings state;
  QStringList stored;
  std::unique_ptr<TypewriterSoundButton> button;

  // The callbacks capture this, so a fixture must stay at the address where it was built.
  explicit SoundFixture(TypewriterSoundSettings initial) : state(initial) {
    TypewriterSoundCallbacks cb;
    cb.onSoundToggled = [this] {
      if (state.profile) {
        // Switching off forgets the profile, so switching on again gives classic whatever was used
        // before: soft, off, on ends with classic.
        state.profile.reset();
        stored << QStringLiteral("remove profile");
      } else {
        state.profile = TypewriterSoundProfile::classic;
        stored << QStringLiteral("profile classic");
      }
      push();
    };
    cb.onProfileChosen = [this](TypewriterSoundProfile p) {
      state.profile = p;
      stored << "profile " + typewriterSoundProfileName(p);
      push();
    };
    cb.onBellToggled = [this] {
      state.bellEnabled = !state.bellEnabled;
      // The bool is formatted as a number, which gives "bell 0" and "bell 1".
      stored << QStringLiteral("bell %1").arg(state.bellEnabled);
      push();
    };
    cb.onVolumeChanged = [this](double v) {
      state.volume = v;
      stored << QStringLiteral("volume %1").arg(v);
      push();
    };
    button = std::make_unique<TypewriterSoundButton>(AppTheme::lightTheme(), cb);
    // Hands over the initial settings before the button is first shown.
    push();
    button->show();
  }
  // Also runs while the menu is open, which is how an open menu comes to show the new state.
  void push() { button->setSettings(state); }
  TypewriterSoundMenu* open() {
    TypewriterSoundMenu* menu = button->showSoundMenu();
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot be
    // used in a function that returns one.
    EXPECT_TRUE(testing::waitUntil([menu] { return menu->isVisible(); }));
    return menu;
  }
};

TEST(TypewriterSoundButtonTest, SoundsOffShowOffAndAFadedUncheckedMenu) {
  SoundFixture f({std::nullopt, true, 0.5});
  EXPECT_EQ(f.button->toolTip(), "Typewriter Sound: Off");
  TypewriterSoundMenu* menu = f.open();
  EXPECT_FALSE(menu->soundSwitch()->isChecked());
  EXPECT_FALSE(menu->volumeSlider()->isEnabled());
  for (TypewriterSoundProfile p : kTypewriterSoundProfiles) {
    EXPECT_FALSE(menu->profileRow(p)->isChecked()) << typewriterSoundProfileLabel(p).toStdString();
  }
  // The slider does not move while the sounds are off.
  menu->volumeSlider()->setValue(100);
  EXPECT_TRUE(f.stored.isEmpty());
  EXPECT_EQ(menu->volumeLabel()->text(), "50%");
}

TEST(TypewriterSoundButtonTest, ChoosingAProfileEndsWithTheSoundsOnWithIt) {
  struct Case {
    const char* name;
    std::optional<TypewriterSoundProfile> initial;
    bool switchOffFirst;
    TypewriterSoundProfile chosen;
    QStringList stored;
  };
  using P = TypewriterSoundProfile;
  // The last field lists the requests in order. With the sounds off, a choice first sends the
  // toggle, which the fixture answers with classic, and then the profile itself; Vintage therefore
  // leaves two entries.
  const std::vector<Case> cases = {
      {"off, then Vintage", std::nullopt, false, P::vintage, {"profile classic", "profile vintage"}},
      {"classic, Classic again sends nothing", P::classic, false, P::classic, {}},
      {"soft, then Real", P::soft, false, P::real, {"profile real"}},
      // The choice is measured against the settings before the switch's request is handled.
      {"switched off in the same menu, then Classic", P::classic, true, P::classic,
       {"remove profile", "profile classic", "profile classic"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SoundFixture f({c.initial, true, 0.5});
    TypewriterSoundMenu* menu = f.open();
    // The menu may be deleted or merely hidden once a profile is chosen. QPointer turns null on
    // deletion, so the wait below can handle both without a dangling pointer.
    QPointer<TypewriterSoundMenu> alive(menu);
    if (c.switchOffFirst) {
      menu->soundSwitch()->click();
      EXPECT_TRUE(menu->isVisible());
      EXPECT_FALSE(menu->profileRow(c.chosen)->isChecked());
    }
    menu->profileRow(c.chosen)->click();
    EXPECT_EQ(f.stored, c.stored);
    EXPECT_EQ(f.state.profile, c.chosen);
    EXPECT_TRUE(testing::waitUntil([&alive] { return alive.isNull() || !alive->isVisible(); }));
    EXPECT_EQ(f.button->toolTip(), "Typewriter Sound: " + typewriterSoundProfileLabel(c.chosen));
  }
}

TEST(TypewriterSoundButtonTest, VolumeShowsAWholePercentAndReportsWhileDragging) {
  // 0.555 is 55.5 percent, so the expected 56% shows rounding; cutting off the fraction would give
  // 55%.
  SoundFixture f({TypewriterSoundProfile::classic, true, 0.555});
  TypewriterSoundMenu* menu = f.open();
  EXPECT_EQ(menu->volumeLabel()->text(), "56%");
  menu->volumeSlider()->setValue(0);
  EXPECT_EQ(menu->volumeLabel()->text(), "0%");
  // Exactly one entry: the fixture's push sets the same volume on the menu again, and that must
  // not come back as a second request.
  EXPECT_EQ(f.stored, QStringList{"volume 0"});
  EXPECT_DOUBLE_EQ(f.state.volume, 0.0);
  EXPECT_TRUE(menu->isVisible());
  // Values outside 0 to 1 are clamped for display.
  EXPECT_EQ(typewriterVolumePercent(1.7), "100%");
  EXPECT_EQ(typewriterVolumePercent(-0.2), "0%");
}

TEST(TypewriterSoundButtonTest, BellTwiceInOneOpeningStoresTwiceAndKeepsTheMenu) {
  SoundFixture f({TypewriterSoundProfile::classic, true, 0.5});
  TypewriterSoundMenu* menu = f.open();
  menu->bellRow()->click();
  EXPECT_FALSE(menu->bellRow()->isChecked());
  // The second click works on the same open menu, so it gives "bell 1" only if the first push has
  // already arrived.
  menu->bellRow()->click();
  EXPECT_TRUE(menu->bellRow()->isChecked());
  EXPECT_EQ(f.stored, (QStringList{"bell 0", "bell 1"}));
  EXPECT_TRUE(f.state.bellEnabled);
  EXPECT_TRUE(menu->isVisible());
}

TEST(TypewriterSoundButtonTest, RightClickOpensTheMenuAtThePointer) {
  SoundFixture f({TypewriterSoundProfile::mechanical, false, 0.5});
  QTest::mouseClick(f.button.get(), Qt::RightButton, {}, QPoint(20, 10));
  // Fatal, because the lines below dereference the menu.
  ASSERT_NE(f.button->openMenu(), nullptr);
  TypewriterSoundMenu* menu = f.button->openMenu();
  EXPECT_TRUE(menu->profileRow(TypewriterSoundProfile::mechanical)->isChecked());
  EXPECT_FALSE(menu->bellRow()->isChecked());
  // The click point is relative to the button while a popup's position is in screen coordinates,
  // hence the mapping.
  EXPECT_EQ(menu->pos(), f.button->mapToGlobal(QPoint(20, 10)));
}

}  // namespace
}  // namespace tellwick::editor
