/*
 * Holds the shortcuts table as plain text and cuts a keys text into the single keys to draw.
 * makeCategories() builds the table once from literals that entry() wraps, and readers pass a
 * row's keys text through shortcutKeyAlternatives() to get its badges. The two halves share only
 * the separators, so a row written with others would be drawn as one wrong key. Nothing is bound
 * here: when a feature changes its keys, its row has to be changed by hand.
 */
#include "core/accessibility/keyboard_shortcuts_data.h"

namespace tellwick {

namespace {

// A null note becomes nullopt rather than an empty string, so the row gets no note line at all.
ShortcutEntry entry(const char* action, const char* keys, const char* note = nullptr) {
  return {QString::fromUtf8(action), QString::fromUtf8(keys),
          note ? std::optional<QString>(QString::fromUtf8(note)) : std::nullopt};
}

// The order of categories and of rows is the order on screen. The bool after each icon name is
// outlinedIcon, which picks the icon font the name is looked up in.
std::vector<ShortcutCategory> makeCategories() {
  const char* screenplay = "Screenplay / Stage Play mode";
  return {
      {QStringLiteral("File & Save"), QStringLiteral("save"), true,
       {entry("Save", "Ctrl+S"), entry("New document", "Ctrl+N"), entry("Close document", "Ctrl+W")}},
      {QStringLiteral("Editing"), QStringLiteral("edit"), true,
       {entry("Undo", "Ctrl+Z"), entry("Redo", "Ctrl+Shift+Z / Ctrl+Y"), entry("Select all", "Ctrl+A"),
        entry("Cut", "Ctrl+X"), entry("Copy", "Ctrl+C"), entry("Paste", "Ctrl+V")}},
      {QStringLiteral("Text Formatting"), QStringLiteral("format_bold"), false,
       {entry("Bold", "Ctrl+B"), entry("Italic", "Ctrl+I"), entry("Underline", "Ctrl+U"),
        entry("Strikethrough", "Ctrl+Shift+S"), entry("Insert / edit link", "Ctrl+K"),
        entry("Add comment", "Ctrl+Alt+M"), entry("Toggle annotation", "Ctrl+Shift+H")}},
      {QStringLiteral("Search"), QStringLiteral("search"), false,
       {entry("Find in document", "Ctrl+F"), entry("Find & Replace", "Ctrl+H"),
        entry("Project-wide search", "Ctrl+Shift+F")}},
      {QStringLiteral("Navigation & View"), QStringLiteral("visibility"), true,
       // Only keys the editor binds: it has no zoom, and Ctrl+P is not taken.
       {entry("Quick switcher (search all entities)", "Ctrl+O", "Also from the binder's search field"),
        entry("Toggle focus mode", "F11"), entry("Exit focus mode / close overlay", "Esc"),
        entry("Toggle binder panel", "Ctrl+Shift+B"), entry("Next document", "Ctrl+Tab"),
        entry("Previous document", "Ctrl+Shift+Tab")}},
      {QStringLiteral("Screenplay / Stage Play"), QStringLiteral("movie"), true,
       {entry("Scene Heading", "Ctrl+1", screenplay), entry("Action", "Ctrl+2", screenplay),
        entry("Character Name", "Ctrl+3", screenplay), entry("Dialogue", "Ctrl+4", screenplay),
        entry("Parenthetical", "Ctrl+5", screenplay), entry("Transition", "Ctrl+6", screenplay),
        entry("Cycle block type", "Tab", screenplay)}},
      {QStringLiteral("Quick Insert & Export"), QStringLiteral("bolt"), true,
       {entry("Open quick insert menu", "Ctrl+/"), entry("Compile / export", "Ctrl+Shift+M")}},
      // As the canvas binds them: the arrows move the selected pin, Alt and
      // the arrows resize it.
      {QStringLiteral("Idea Boards"), QStringLiteral("dashboard"), true,
       {entry("Move selected pin", "Arrow keys"), entry("Resize selected pin", "Alt+Arrow keys"),
        entry("Delete selected pin", "Delete"), entry("Deselect", "Esc"), entry("Fit to pins", "Home")}},
      {QStringLiteral("Binder Tree"), QStringLiteral("menu_book"), true,
       {entry("Navigate items", "Arrow Up / Down"), entry("Expand / collapse", "Arrow Right / Left"),
        entry("Open item", "Enter / Space"), entry("Cancel selection", "Esc")}},
      {QStringLiteral("Scratchpad"), QStringLiteral("sticky_note_2"), true,
       {entry("Navigate suggestions", "Arrow Up / Down"), entry("Accept suggestion", "Enter / Tab"),
        entry("Dismiss suggestions", "Esc")}},
  };
}

}  // namespace

// Filled by a call at start-up, before main(), so a static initialiser in another source file must
// not read it: it may still be empty then.
const std::vector<ShortcutCategory> keyboardShortcutCategories = makeCategories();

// "Ctrl+Shift+Z / Ctrl+Y" gives {Ctrl, Shift, Z} and {Ctrl, Y}. "Ctrl+/" has no spaces around its
// slash, so it stays one alternative, {Ctrl, /}.
std::vector<QStringList> shortcutKeyAlternatives(const QString& keys) {
  std::vector<QStringList> alternatives;
  for (const QString& alternative : keys.split(QStringLiteral(" / "))) {
    QStringList pressed;
    for (const QString& key : alternative.split(QLatin1Char('+'))) pressed << key.trimmed();
    alternatives.push_back(pressed);
  }
  return alternatives;
}

}  // namespace tellwick
