// The "Grammar & Style" settings: the language chosen in its sheet reaches the
// next check, and the server address keeps text off the open network.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "brava_editor/core/document.h"
#include "brava_editor/core/paragraph_node.h"
#include "features/editor/fake_editor_timers.h"
#include "features/settings/presentation/settings_widgets.h"
#include "features/writing_aids/grammar/grammar_bloc.h"
#include "features/writing_aids/presentation/grammar_style_settings.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "support/fake_language_tool.h"
#include "support/test_support.h"

namespace tellwick::writing_aids {
namespace {

TEST(GrammarStyleSettingsTest, TheChosenLanguageReachesTheNextCheck) {
  auto prefs = std::make_shared<InMemoryPreferenceStore>();
  GrammarStyleSettings view(prefs);
  view.resize(500, 300);
  view.show();
  EXPECT_EQ(view.languageTile()->subtitleLabel()->text(), QStringLiteral("Auto-detect"));
  EXPECT_EQ(grammarLanguages().size(), 22u);
  EXPECT_EQ(grammarLanguageName(QStringLiteral("xx-YY")), QStringLiteral("xx-YY"));

  view.languageTile()->click();
  QCoreApplication::processEvents();
  settings::SettingsSheet* sheet = settings::openSettingsSheet(&view);
  ASSERT_NE(sheet, nullptr);
  settings::SettingsTile* german = nullptr;
  for (auto* tile : sheet->findChildren<settings::SettingsTile*>()) {
    if (tile->titleLabel()->text() == QStringLiteral("German")) german = tile;
  }
  ASSERT_NE(german, nullptr);
  german->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(view.languageTile()->subtitleLabel()->text(), QStringLiteral("German"));
  EXPECT_EQ(prefs->getString(kGrammarLanguageKey).value(), std::optional<std::string>("de-DE"));

  // The next editor screen's check sends it.
  testing::FakeLanguageTool fake;
  ASSERT_TRUE(prefs->setString(kGrammarServerUrlKey, fake.url().toStdString()).ok());
  auto timers = std::make_shared<editing::FakeEditorTimers>();
  auto service = std::make_shared<LanguageToolService>(LanguageToolServiceOptions{prefs, timers});
  GrammarBloc bloc(service, prefs, timers);
  editor::MutableDocument document({editor::ParagraphNode::make("p", SpannedText(QStringLiteral("Ein Satz.")))});
  bloc.setDocumentSource([&] { return &document; });
  bloc.add(GrammarLoadIgnoredRules("p1"));
  bloc.add(GrammarToggled{});
  bloc.add(GrammarTextChanged(1));
  timers->advance(GrammarBloc::kWaitMs);
  ASSERT_TRUE(testing::waitUntil([&] { return fake.requests.size() == 1 && !bloc.state().isChecking; }));
  EXPECT_EQ(fake.requests.first().form.value(QStringLiteral("language")), QStringLiteral("de-DE"));
}

TEST(GrammarStyleSettingsTest, TheServerAddressMustBeHttpsOffThisComputer) {
  auto prefs = std::make_shared<InMemoryPreferenceStore>();
  GrammarStyleSettings view(prefs);
  view.show();
  EXPECT_EQ(view.serverTile()->subtitleLabel()->text(), QStringLiteral("Public LanguageTool service"));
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
    EXPECT_EQ(view.serverError()->isVisible(), !c.accepted);
    if (!c.accepted) {
      EXPECT_FALSE(view.serverError()->text().isEmpty());
      continue;
    }
    EXPECT_EQ(prefs->getString(kGrammarServerUrlKey).value(), c.stored);
    EXPECT_EQ(view.serverTile()->subtitleLabel()->text(),
              c.stored ? QString::fromStdString(*c.stored) : QStringLiteral("Public LanguageTool service"));
  }
  view.serverField()->setText(QStringLiteral("http://example.com/v2"));
  view.serverSave()->click();
  EXPECT_EQ(view.serverError()->text(), QStringLiteral("The grammar server address must start with https://."));
  EXPECT_FALSE(prefs->getString(kGrammarServerUrlKey).value().has_value());
}

}  // namespace
}  // namespace tellwick::writing_aids
