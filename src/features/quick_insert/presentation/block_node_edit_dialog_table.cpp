// The editor screen's dialogs by block kind: what the screen gives as JSON
// turned into each show function's values, and its result handed back.

#include <QCoreApplication>

#include "features/quick_insert/presentation/block_node_edit_dialogs.h"

namespace tellwick::quick_insert {

namespace {

QString givenText(const Json& given, const char* key) { return jsonString(given, key); }

// Keeps "absent" apart from "empty": a missing key, a null or a number gives none, while {"title":
// ""} gives a present, empty title.
std::optional<QString> givenOptionalText(const Json& given, const char* key) {
  const Json* value = jsonFind(given, key);
  if (!value || !value->is_string()) return std::nullopt;
  return QString::fromStdString(value->get<std::string>());
}

// A value that is not a string keeps its key and gets a null text, so {"name": "Axe", "cost": 5}
// gives name "Axe" and cost "". Without a "fields" entry for it, a key is not in the map at all.
editor::BlockFields givenFields(const Json& given) {
  editor::BlockFields fields;
  const Json& object = jsonObject(given, "fields");
  for (auto it = object.begin(); it != object.end(); ++it) {
    fields.insert(QString::fromStdString(it.key()), it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString());
  }
  return fields;
}

// Returns at once; the answer comes when the dialog's future resolves. The continuation runs in
// the application object's thread and holds its own copy of the callback, since the caller's may
// be gone by then. A cancelled future would skip it and give no answer.
void answerWhenClosed(QFuture<BlockEditResult> future, const BlockEditAnswerCallback& answer) {
  // The screen guards its own lifetime; the answer only needs the application.
  future.then(QCoreApplication::instance(), [answer](BlockEditResult result) {
    // A none result is passed on too, so the screen also hears of a Cancel. The check matters
    // because calling an empty std::function throws.
    if (answer) answer(std::move(result));
  });
}

}  // namespace

// The openers outlive this call, so they capture copies and no references.
std::map<QString, BlockEditDialogOpener> blockNodeEditDialogs(std::function<ThemeData()> theme,
                                                               OpenCompendiumProfile openCompendiumProfile) {
  // Asks for the theme each time a dialog opens, not when the table is built, so a theme change
  // shows in the next dialog. An unset function gives a default ThemeData.
  const auto themeNow = [theme] { return theme ? theme() : ThemeData{}; };
  std::map<QString, BlockEditDialogOpener> table;
  // The JSON is read before the opener returns and the continuation does not hold it, so `g` need
  // only live for the call.
  table[QStringLiteral("CalloutBox")] = [themeNow](const Json& g, QWidget* context, BlockEditAnswerCallback answer) {
    answerWhenClosed(showCalloutBoxEditDialog(context, givenText(g, "calloutType"), givenText(g, "text"), themeNow()),
                     answer);
  };
  table[QStringLiteral("FootnoteDefinition")] = [themeNow](const Json& g, QWidget* context,
                                                           BlockEditAnswerCallback answer) {
    answerWhenClosed(showFootnoteEditDialog(context, static_cast<int>(jsonInt(g, "footnoteNumber")),
                                            givenText(g, "bodyText"), themeNow()),
                     answer);
  };
  table[QStringLiteral("DmNote")] = [themeNow](const Json& g, QWidget* context, BlockEditAnswerCallback answer) {
    answerWhenClosed(showDmNoteEditDialog(context, givenText(g, "gmTitle"), givenText(g, "noteText"), themeNow()),
                     answer);
  };
  table[QStringLiteral("NpcDialogue")] = [themeNow](const Json& g, QWidget* context, BlockEditAnswerCallback answer) {
    answerWhenClosed(
        showNpcDialogueEditDialog(context, givenText(g, "npcName"), givenText(g, "dialogueText"), themeNow()), answer);
  };
  table[QStringLiteral("DualDialogue")] = [themeNow](const Json& g, QWidget* context, BlockEditAnswerCallback answer) {
    // All four values are plain text, so a swapped pair would still compile; the order must follow
    // the declaration.
    answerWhenClosed(showDualDialogueEditDialog(context, givenText(g, "character1"), givenText(g, "dialogue1"),
                                                givenText(g, "character2"), givenText(g, "dialogue2"), themeNow()),
                     answer);
  };
  table[QStringLiteral("RoomEntry")] = [themeNow](const Json& g, QWidget* context, BlockEditAnswerCallback answer) {
    answerWhenClosed(showRoomEntryEditDialog(context, givenText(g, "roomName"), givenText(g, "readAloud"),
                                             givenText(g, "description"), givenText(g, "monsters"),
                                             givenText(g, "treasure"), themeNow()),
                     answer);
  };
  table[QStringLiteral("RandomTable")] = [themeNow](const Json& g, QWidget* context, BlockEditAnswerCallback answer) {
    // The title alone is optional here, so a table without one differs from a table whose title is
    // empty.
    answerWhenClosed(showRandomTableEditDialog(context, givenText(g, "dieType"), givenOptionalText(g, "title"),
                                               jsonStringList(g, "rows"), themeNow()),
                     answer);
  };
  using Show = QFuture<BlockEditResult> (*)(QWidget*, const FieldMapEditInputs&);
  // These five share one signature, so a single opener body serves them; another such kind needs
  // just a row here.
  const std::pair<const char*, Show> fieldMaps[] = {{"Ability", &showAbilityEditDialog},
                                                     {"Affiliation", &showAffiliationEditDialog},
                                                     {"Quest", &showQuestEditDialog},
                                                     {"Item", &showItemEditDialog},
                                                     {"Recipe", &showRecipeEditDialog}};
  for (const auto& [kind, show] : fieldMaps) {
    // `show = show` copies the function pointer, as the loop's binding refers to a local array
    // that is gone when the opener runs.
    table[QString::fromLatin1(kind)] = [themeNow, openCompendiumProfile, show = show](
                                           const Json& g, QWidget* context, BlockEditAnswerCallback answer) {
      // The inputs are a temporary that ends with this statement, so a dialog must copy what it
      // needs while open. The initializers have to keep the struct's member order.
      answerWhenClosed(show(context, FieldMapEditInputs{.fields = givenFields(g),
                                                        .linkedCompendiumId = givenOptionalText(g, "linkedCompendiumId"),
                                                        .projectId = givenText(g, "projectId"),
                                                        .theme = themeNow(),
                                                        .openCompendiumProfile = openCompendiumProfile}),
                       answer);
    };
  }
  return table;
}

}  // namespace tellwick::quick_insert
