/*
 * Builds the two callbacks through which the editor screen and the character profile reach the
 * same stat block dialog. Each one copies its caller's request into the dialog's own types, starts
 * the work as a future, and translates the outcome back for `done`. A future that has already
 * finished is answered on the spot; otherwise a continuation on the caller's object delivers the
 * answer later.
 */
#include "app/stat_block_routes.h"

#include <QPointer>

#include "core/theme/current_theme.h"
#include "features/characters/data/repositories/character_repository.h"
#include "features/quick_insert/data/stat_blocks/stat_block_characters.h"
#include "features/quick_insert/presentation/stat_block_editor.h"
#include "platform/di/service_locator.h"

namespace tellwick {

namespace {

// Called as a dialog opens, so it gets the theme of that moment; an empty function falls back to
// the application's current theme.
ThemeData themeOf(const std::function<ThemeData()>& theme) { return theme ? theme() : currentAppTheme(); }

}  // namespace

decltype(editor::EditorScreenServices::editStatBlock) makeEditorStatBlockEdit(std::function<ThemeData()> theme) {
  return [theme](const editor::StatBlockEditRequest& request, std::function<void(editor::StatBlockEditAnswer)> done) {
    if (!request.editor) return done(editor::StatBlockEditAnswer::unchanged);
    quick_insert::StatBlockEditInputs inputs;
    if (request.characters) inputs.projectCharacters = *request.characters;
    inputs.projectId = request.projectId;
    // Looked up at each edit rather than when the callback is built, so a repository registered in
    // between is still found.
    if (getIt.isRegistered<characters::CharacterRepository>()) inputs.characters = getIt.get<characters::CharacterRepository>();
    // The dialog is opened from a callback handed to the edit; if the widget is destroyed before
    // that runs, this pointer reads null instead of dangling.
    QPointer<QWidget> context(request.context);
    inputs.openDialog = [context, theme](const quick_insert::StatBlockDialogRequest& dialog) {
      return quick_insert::showStatBlockDialog(context, dialog, themeOf(theme));
    };
    QFuture<quick_insert::StatBlockEditOutcome> edit =
        quick_insert::editStatBlockInDocument(*request.editor, request.nodeId, std::move(inputs), request.owner);
    const auto answer = [done](quick_insert::StatBlockEditOutcome outcome) {
      switch (outcome) {
        case quick_insert::StatBlockEditOutcome::cancelled:
          return done(editor::StatBlockEditAnswer::unchanged);
        case quick_insert::StatBlockEditOutcome::updated:
          return done(editor::StatBlockEditAnswer::updated);
        case quick_insert::StatBlockEditOutcome::updatedCharacterNotUpdated:
          return done(editor::StatBlockEditAnswer::characterNotUpdated);
      }
    };
    if (edit.isFinished()) return answer(edit.result());
    // A screen closed meanwhile cancels the edit's future: nothing to say.
    edit.then(request.owner, answer);
  };
}

characters::StatBlockDialog makeProfileStatBlockDialog(std::function<ThemeData()> theme) {
  return [theme](QWidget* context, const characters::StatBlockDialogRequest& request,
                 std::function<void(std::optional<characters::StatBlockDialogResult>)> done) {
    quick_insert::StatBlockDialogRequest dialog;
    dialog.characters = request.characters;
    dialog.system = request.system;
    dialog.data = request.values;
    // An empty id means no linked character, so the dialog's field keeps its default.
    if (!request.initialLinkedCharacterId.empty()) {
      dialog.initialLinkedCharacterId = QString::fromStdString(request.initialLinkedCharacterId);
    }
    const auto answer = [done](const std::optional<quick_insert::StatBlockDialogResult>& result) {
      if (!result) return done(std::nullopt);
      characters::StatBlockDialogResult out;
      out.statBlockData = quick_insert::statBlockDataJson(result->statBlockData);
      if (result->linkedCharacterId) out.linkedCharacterId = result->linkedCharacterId->toStdString();
      out.createNew = result->createNewCharacter;
      done(out);
    };
    QFuture<std::optional<quick_insert::StatBlockDialogResult>> shown =
        quick_insert::showStatBlockDialog(context, dialog, themeOf(theme));
    // `done` can therefore run before this call returns, and callers must be ready for that.
    if (shown.isFinished()) return answer(shown.result());
    shown.then(context, answer);
  };
}

}  // namespace tellwick
