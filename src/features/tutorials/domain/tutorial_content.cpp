/*
 * Supplies the title, icon name and paragraphs of each tutorial, looked up by its id. The texts
 * are written as one table in buildContent, which turns them into a hash; tutorialContent builds
 * that hash on its first call, keeps it for the rest of the run and hands out pointers into it.
 * Nothing changes the hash afterwards, which is what keeps those pointers valid. An id without a
 * table row gives a null pointer, so callers have to check the result.
 */
#include "features/tutorials/domain/tutorial_content.h"

#include <QHash>

namespace tellwick::tutorials {

namespace {

using Id = TutorialId;

// One row of the table, pairing an id with its content so that both are written side by side. Rows
// live only while buildContent runs; the hash keeps its own copies of the data.
struct Entry {
  // The lookup key. It decides which tutorial a row belongs to, and the title often differs from
  // it: compile is titled "Export", templateSelector "Story Structures" and locationProfile
  // "Locations". Look for a row by its id, not by the title on the screen.
  Id id;
  // Filled in braces in a fixed order: the title, the icon name, then the list of paragraphs. The
  // first two are both plain strings, so swapping them still compiles and would show the icon name
  // as the title.
  TutorialData data;
};

// Writes the rows as an array and then copies them into a hash keyed by the id's number. It must
// not call tutorialContent, directly or through a helper: it runs while that function's static is
// being initialised, and entering the same initialisation again is undefined behaviour.
QHash<int, TutorialData> buildContent() {
  // The array takes its size from its rows, so a new tutorial needs only a new row and no count.
  // In the paragraph list a comma starts a new paragraph, while neighbouring literals without one
  // join into a single text: welcome has three literals but two paragraphs, and editor has four
  // paragraphs. A split literal needs its own space at the break, as in "re-trigger any " before
  // "tutorial via". The texts are fixed and not tied to the features they describe, so a changed
  // shortcut or period must be changed here too; Ctrl+/ stands in both editor and
  // quickInsertSystem.
  const Entry entries[] = {
      {Id::welcome,
       {"Welcome to tellwick", "auto_stories",
        {"tellwick is a distraction-free writing app built for novelists and storytellers.",
         "Each feature screen has a brief tutorial that shows once on your first visit. You can re-trigger any "
         "tutorial via the help button in the top bar, or reset all tutorials in Settings."}}},
      {Id::projects,
       {"Projects", "folder_outlined",
        {"This is your home screen. Each card represents a writing project.",
         "Click a card to open it, click New Project to start a new one, and use the search bar to filter by title."}}},
      {Id::editor,
       {"Editor", "edit_note",
        {"The main writing area. Use the Binder sidebar to navigate your manuscript tree.",
         "The toolbar provides formatting options. The Scratchpad lets you keep quick notes alongside your "
         "writing.",
         "Quick Insert: Press Ctrl+/ to open the slash command menu, or use the + button (bottom-right) for quick "
         "access to scene breaks, headings, and more. Items adapt to your project type.",
         "Split View and Focus Mode are available in the top bar. Your work auto-saves as you type."}}},
      {Id::plotGrid,
       {"Plot Grid", "grid_on",
        {"The plot grid lays your scenes out against your plotlines, one row per scene and one column per "
         "plotline.",
         "Click a cell to note what happens to that plotline in that scene. Add plotlines from the toolbar and "
         "drag rows to try a new order."}}},
      {Id::documentStatus,
       {"Document Status", "view_kanban",
        {"The status board shows every document of your manuscript as a card in the column of its status.",
         "Drag a card to another column to change its status, and use the filters to focus on one part of the "
         "book."}}},
      {Id::outliner,
       {"Outliner", "format_list_bulleted",
        {"The outliner shows your manuscript as a list of chapters and scenes with their synopses.",
         "Edit a synopsis in place, drag items to reorder them, and open any item in the editor with a click."}}},
      {Id::templateSelector,
       {"Story Structures", "account_tree",
        {"Story structures give your project a ready set of beats, from the Hero's Journey to a mystery outline.",
         "Pick a structure to see its beats, then apply it to create a folder and a document for each beat in "
         "your manuscript."}}},
      {Id::characters,
       {"Characters", "people_outlined",
        {"This is the cast of your story. Each card is one character with a photo, a role and a short summary.",
         "Press + to add a character, click a card to open the profile, and search to find someone quickly."}}},
      {Id::characterProfile,
       {"Character Profile", "person_outlined",
        {"A profile collects everything about one character: appearance, personality, goals and backstory.",
         "Fill in the sections you need and leave the rest empty. The profile is saved as you type."}}},
      {Id::relationshipMap,
       {"Relationship Map", "hub",
        {"The relationship map draws your characters as nodes and their relationships as lines between them.",
         "Drag nodes to arrange the map, and click a line or use the toolbar to add or change a relationship."}}},
      {Id::locationProfile,
       {"Locations", "place",
        {"Locations hold the places of your story, from a single room to a whole continent.",
         "Add a location from the list, then describe it in its profile and nest it inside a larger place."}}},
      {Id::goals,
       {"Writing Goals", "flag_outlined",
        {"Goals keep your writing on track with word-count targets for a day, a project or a deadline.",
         "Press + to set a goal. Progress updates as you write, and the editor's status bar shows today's "
         "count."}}},
      {Id::analytics,
       {"Writing Analytics", "insights",
        {"Analytics shows how your writing has gone: words per day, your streaks and the times you write best.",
         "Switch the period at the top to compare weeks and months, and read the charts below for the details."}}},
      {Id::compile,
       {"Export", "publish",
        {"Export turns your manuscript into a finished file such as PDF, DOCX, EPUB or Markdown.",
         "Choose the documents to include, pick a format and a preset, and preview the result before you "
         "save it."}}},
      {Id::scratchpad,
       {"Scratchpad", "sticky_note_2_outlined",
        {"The scratchpad is a place for quick notes that do not belong in the manuscript yet.",
         "Jot down an idea at any time, and turn a note into a document or a character when it is ready."}}},
      {Id::findReplace,
       {"Find & Replace", "find_replace",
        {"Find & Replace searches the open document and can change every match at once.",
         "Type what to look for, step through the matches with the arrows, and use the options for whole words "
         "or matching case."}}},
      {Id::projectSearch,
       {"Project Search", "search",
        {"Project search looks through every document of the project at once.",
         "Type a word or phrase to see each match in its context, and click a result to open it in the editor."}}},
      {Id::ideaBoards,
       {"Idea Boards", "dashboard_outlined",
        {"Idea boards are free canvases for pinning notes, images and links while you plan.",
         "Create a board, add pins from the toolbar, and drag them around to group related ideas."}}},
      {Id::comments,
       {"Comments & Annotations", "comment_outlined",
        {"Comments and annotations let you leave notes on your text without changing it.",
         "Select some text to add a comment or a colour mark, and open the comments panel to review or resolve "
         "them."}}},
      {Id::importDocx,
       {"Import Manuscript", "upload_file",
        {"Import brings an existing manuscript into this project from Word, Scrivener or Markdown.",
         "Choose a file to see a preview of the chapters and scenes found, adjust the structure, then confirm "
         "the import."}}},
      {Id::aiSetup,
       {"AI Integration Setup", "smart_toy_outlined",
        {"Connect the writing assistant to the AI provider of your choice.",
         "Pick a provider, enter your key or your local server's address, and choose a model. Keys stay in "
         "your system's secure key store."}}},
      {Id::research,
       {"Research", "science_outlined",
        {"Research keeps the material behind your story next to it: images, PDFs, notes and clipped web pages.",
         "Import a file or clip a page to add it, and open any item here to read it while you write."}}},
      {Id::timeline,
       {"Timeline", "timeline",
        {"The timeline places the events of your story in order, on tracks for each storyline.",
         "Add an event with +, drag it to change its date, and connect events to show cause and effect."}}},
      {Id::settings,
       {"Settings", "settings_outlined",
        {"Customize tellwick to match how you write, including theme, accessibility options, and reading guide "
         "behavior.",
         "Use the Tutorials section to reset feature walkthroughs, and use this Help button anytime to revisit "
         "this guide."}}},
      {Id::seriesBible,
       {"Series Bible", "library_books_outlined",
        {"A series bible keeps the facts that must stay the same across every book of the series.",
         "Add the books in reading order, record shared characters and facts, and check them while you write "
         "the next book."}}},
      {Id::readAloud,
       {"Read Aloud", "record_voice_over_outlined",
        {"Read Aloud speaks your text with your computer's voice, so you can hear how it flows.",
         "Press play under the editor to start, and change the voice and speed in the controls."}}},
      {Id::exportPreview,
       {"Export Preview", "preview",
        {"The preview shows your manuscript as the exported file will look.",
         "Page through it to check the layout, then go back to change the settings or save the file."}}},
      {Id::onboarding,
       {"Onboarding Wizard", "rocket_launch_outlined",
        {"This short wizard sets you up in a few steps: a welcome, your first project, an optional import and a "
         "tour of the tools.",
         "Use Next and Back to move between the steps, or Skip to go straight to your projects. You can change "
         "everything later."}}},
      {Id::readThrough,
       {"Read-through Mode", "chrome_reader_mode_outlined",
        {"Read-through mode shows your manuscript as a reader would see it, without the editing tools.",
         "Read from start to finish to catch problems of pace and flow, and switch back to editing from the "
         "top bar."}}},
      {Id::createProjectDialog,
       {"Create a Project", "create_new_folder_outlined",
        {"Start a new project by giving it a title and picking a format.",
         "Starter content adds folders and sample structure for the format you chose. You can change the title "
         "and details later."}}},
      {Id::splash,
       {"Starting tellwick", "hourglass_top",
        {"tellwick is opening your local library and preparing your projects.",
         "Your work is kept on this computer, so it is ready even without a connection."}}},
      {Id::auth,
       {"Account Access", "account_circle_outlined",
        {"An account lets you sync your projects between devices and share them with others.",
         "Sign in if you already have an account, or create one. You can keep writing without an account."}}},
      {Id::signIn,
       {"Sign In", "login",
        {"Sign in with the e-mail address and password of your account.",
         "If you forgot your password, use the reset link to receive a new one by e-mail."}}},
      {Id::signUp,
       {"Create Account", "person_add_outlined",
        {"Create an account with your e-mail address and a password of your choice.",
         "After confirming your address you can sign in and turn on sync for your projects."}}},
      {Id::resetPassword,
       {"Reset Password", "lock_reset",
        {"Enter the e-mail address of your account to receive a link for a new password.",
         "Open the link from the e-mail, choose a new password, then sign in with it."}}},
      {Id::legalDocs,
       {"Legal Documents", "gavel",
        {"Here you can read the terms of use and the privacy policy of tellwick.",
         "Click a document to open it. They explain what happens with your data and your rights."}}},
      {Id::forceUpdate,
       {"Update Required", "system_update",
        {"This version of tellwick is too old to keep working with your account.",
         "Install the newest version to continue. Your projects stay safe on this computer in the meantime."}}},
      {Id::sharedViewer,
       {"Shared Viewer", "share_outlined",
        {"You are reading a project that someone shared with you through a link.",
         "Read it page by page, and leave comments where the owner allowed them. You cannot change the text."}}},
      {Id::crossReferencePanel,
       {"Cross-Reference Panel", "link",
        {"The cross-reference panel shows what the current document is connected to: characters, places and "
         "other documents.",
         "Add a link to another item from the panel, and click a connection to jump to it."}}},
      {Id::graphView,
       {"Project Graph", "bubble_chart_outlined",
        {"The project graph draws your documents, characters and places as a network of their connections.",
         "Zoom and drag to explore it, and click a node to see what it is linked to."}}},
      {Id::quickInsertSystem,
       {"Quick Insert", "bolt",
        {"Quick Insert puts blocks into your text without leaving the keyboard.",
         "Press Ctrl+/ or type a slash at the start of a line to open the menu, then pick a block or keep typing "
         "to filter."}}},
      {Id::calendarSystems,
       {"Calendar Systems", "calendar_month_outlined",
        {"Calendar systems let your story keep its own dates, with months, weeks and eras of your world.",
         "Create a calendar, name its months and days, and use it to date the events on your timeline."}}},
      {Id::revisionMode,
       {"Revision Mode", "rate_review_outlined",
        {"Revision mode tracks every change you make, so you can review a draft before you keep it.",
         "Accept or reject each change from the revision toolbar, or all of them at once when you are done."}}},
      {Id::recentlyDeleted,
       {"Recently Deleted", "restore_from_trash_outlined",
        {"Deleted projects are kept for 7 days before permanent removal.",
         "You can restore a project to recover it and all its data."}}},
      {Id::folderAppearance,
       {"Folder Appearance", "palette_outlined",
        {"Give a folder its own colour and icon so you can find it at a glance in the binder.",
         "Pick a colour and an icon, then save. The change shows at once in the binder tree."}}},
      {Id::snapshotDiff,
       {"Snapshot Diff", "difference_outlined",
        {"The diff view compares a snapshot with the current text of the document.",
         "Removed text is struck through and added text is highlighted. Restore the snapshot if you prefer the "
         "older version."}}},
      {Id::compendiumHub,
       {"Compendium", "menu_book_outlined",
        {"The Compendium is where you create and manage standalone TTRPG content for your QoB module: items, "
         "quests, encounters, shops, random tables, handouts, abilities, spells, hazards, feats, and recipes.",
         "Characters, locations, organizations, and lore live in their dedicated sections in the sidebar.",
         "Click the + button to add an entry. Each type has a structured form so you never have to hand-edit "
         "JSON."}}},
      {Id::compendiumProfile,
       {"Compendium Entry", "article_outlined",
        {"Edit the details of a single compendium entry. The form adapts to the entity type (item, quest, "
         "encounter, etc.).",
         "The identity chips at the top show the stable QoB entity ID, type, and module. These are assigned at "
         "creation and do not change when you rename the entity.",
         "Click Save to persist your changes. The data is stored in the document metadata and will be included in "
         "QoB module exports."}}},
      {Id::designPanel,
       {"Design Panel", "design_services_outlined",
        {"The design panel sets the look of your book: fonts, sizes, margins and chapter openings.",
         "Change a setting to see it at once in the preview beside the panel. Export uses the same design."}}},
      {Id::designPreview,
       {"Your Book, Paginated", "auto_stories_outlined",
        {"The preview shows your manuscript laid out in pages, as it will print.",
         "Page through it to check how chapters open and where pages break."}}},
      {Id::pageCustomization,
       {"Customize Any Page", "tune",
        {"Any page of the preview can get a layout of its own, such as a full-page image or a special chapter "
         "opening.",
         "Select a page and choose customize to change it without affecting the rest of the book."}}},
      {Id::layoutEditor,
       {"Welcome to the Page Layout Editor", "dashboard_customize_outlined",
        {"The page layout editor lets you build pages by hand from frames of text and images.",
         "Draw a frame from the toolbar, drag its handles to size it, and set its content in the side panel. "
         "Save a page as a template to reuse it."}}},
      {Id::projectOrganization,
       {"Project Organization", "folder_special_outlined",
        {"Your project is organized in the binder: folders for the manuscript, characters, locations and notes.",
         "Drag items to reorder or move them, and right-click an item for more actions."}}},
  };
  // Keyed by int, so the id is cast both here and in tutorialContent, and the two casts have to
  // stay alike. A hash has no dependable order, so the order of the rows above is lost: they can
  // be rearranged freely, and a screen that lists tutorials must take its order from somewhere
  // else.
  QHash<int, TutorialData> content;
  // insert() replaces the value of a key that is already there. Two rows with the same id
  // therefore raise no error: the later one wins and the earlier text is never shown. An id with
  // no row goes unnoticed here as well and only appears as a null result from tutorialContent.
  for (const Entry& entry : entries) content.insert(static_cast<int>(entry.id), entry.data);
  return content;
}

}  // namespace

// Returns a pointer into the shared table, not a copy. The caller does not own it and must not
// delete it, but may keep it while the program runs, and repeated calls with one id give the same
// address. It should not be used by the destructors of other static objects, which may run after
// the table is gone.
const TutorialData* tutorialContent(TutorialId id) {
  // Built on the first call, not at program start, so a run that never asks for a tutorial does
  // not pay for it. The language lets just one thread do the building while others wait, and the
  // later lookups only read. Being const matters beyond style: a later insert could move the
  // entries and leave earlier returned pointers dangling.
  static const QHash<int, TutorialData> content = buildContent();
  // An iterator gives access to the entry inside the hash. QHash::value() would return a copy,
  // whose address could not be handed to the caller, and it would give a default-made entry for an
  // unknown id, which could not be told from a real one.
  auto it = content.constFind(static_cast<int>(id));
  // The end check has to come first, since reading value() from the end iterator is undefined. A
  // known id such as goals gives the address of its stored entry; one without a row gives null,
  // not an empty tutorial.
  return it == content.constEnd() ? nullptr : &it.value();
}

}  // namespace tellwick::tutorials
