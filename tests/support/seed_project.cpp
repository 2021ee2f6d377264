// A small tool over the application's own database layer, for the checks
// and screenshots that run the real binary. It opens the library exactly as
// start-up does (data folder from TELLWICK_DATA_ROOT, the key from the
// system key store), so the two must run in the same key-store session.
//
//   tellwick_seed seed MANUSCRIPT.md [OPEN]
//       a novel project: the manuscript's first three chapters in the
//       Manuscript folder, a screenplay scene with a dual-dialogue card and
//       a tabletop document with every card; the editor reopens the
//       document OPEN names (chapter1, the default, screenplay, tabletop).
//       Five coloured tags, linked to the chapters and the scene; two smart
//       collections; bookmarks from the first chapter to the second and to
//       the tabletop document and one back from the third; three characters,
//       two relationships, an inn where the first chapter is set and a
//       timeline event linked to it; with TELLWICK_SEED_SWITCHER set also
//       three more characters, two locations and an idea board.
//       Two share links, one for the first chapter with comments and one
//       revoked. Three reviewers' tracked changes (passes 1, 2 and 3) in the
//       second chapter's first long paragraph. Prints "project=<id>", "<name>=<document id>",
//       "share_comment=<token>" and "share_revoked=<token>" lines. With
//       TELLWICK_SEED_DESIGN set to a game system ("dnd5e") the project takes
//       that system's module design with the editor's design preview on.
//   tellwick_seed writing TYPE [USER_ID]
//       the writing sample of TYPE (novel, short_story, screenplay, research,
//       poetry, blog) through the application's own seeding, for USER_ID
//       ("local" by default); seeding again replaces it under the same ids.
//       Prints "project=<id>".
//   tellwick_seed sample KEY [USER_ID]
//       the game-system sample of KEY (dnd5e, pathfinder2e, osr, ...) through
//       the application's own seeding, for USER_ID ("local" by default);
//       KEY qob_full writes the sample module "The Shattered Crown".
//       Prints "project=<id>".
//   tellwick_seed planning
//       a novel project for the planning screens: in the Manuscript folder
//       the folders "Act One" (two chapters) and "Act Two" (two scenes and
//       a beat), a note in the Notes folder, and the plotlines "Main Plot"
//       and "The Smuggler" with a few plot points; the idea boards
//       "Saltmarsh" (a dozen pins, pictures the tool paints and placeholders,
//       a stroke, a rectangle, an arrow and a text) and an empty "Characters";
//       for the graph, four characters of different roles with relationships,
//       two connected locations, two allied organizations, a tag and two
//       timeline events. Prints "project=<id>".
//   tellwick_seed boards PROJECT_ID
//       prints "<caption>|<x>|<y>" for each pin of the project's boards.
//   tellwick_seed timeline [empty]
//       a novel project for the Timeline destination: two chapters, three
//       plotlines, a default Gregorian calendar and eight events dated in it,
//       with labelled connections, an optional event and one linked to the
//       chapter; "empty" leaves the events out; "views" spreads the events
//       over three years (one undated) and casts two characters in them, for
//       the List and Spreadsheet views. Prints "project=<id>".
//   tellwick_seed calendar
//       a novel project with the Gregorian calendar (its default) and an
//       18-month one, stored by the local user, and five timeline events in
//       March 2024 of the Gregorian one. Prints "project=<id>".
//   tellwick_seed series [empty]
//       the series "The Ember Crown" with three novels of different word
//       counts and five continuity facts, two of them flagged as
//       contradicting; "empty" leaves the books and facts out and keeps a
//       novel outside the series on the home. Prints
//       "series=<id>".
//   tellwick_seed tabletop
//       a tabletop project on dnd5e with the chapter "The Vault" (two short
//       paragraphs around a dnd5e stat block linked to "Brannoc the Smith",
//       whose "statBlockData" holds the same data), three characters, two
//       locations, the item entries "Brass Lantern" and "Silver Key", and a whole module
//       (tests/support/module_world.h): a cast with drawn avatars (one
//       whose file is deleted), locations with map pictures,
//       organizations, relationships, timeline events in a default
//       calendar, an entry of every compendium kind and the chapters
//       "Arrival" and "Into the Deep" at the top of the binder holding
//       every kind of tabletop block with references to the cast; a second
//       tabletop project "Starfall Station" without chapters; and a novel project
//       with the chapter "Chapter One" holding the headings "Chapter 1" and
//       "Chapter 2" with a paragraph under each, and three characters; last
//       a qob module "Brightmoor Crossing" without compendium entries whose
//       chapter "The Crossroads" holds two paragraphs. The editor reopens
//       each project's chapter. Prints "project=<id>", "chapter=<id>",
//       "novel=<id>", "novel_chapter=<id>", "module_empty=<id>", "qob=<id>",
//       "qob_chapter=<id>" and "stat_block=<node id>".
//   tellwick_seed screenplay
//       a screenplay project "Harbour Lights" whose scene "Scene One" (a
//       transition and an action line, in the screenplay layout) the editor
//       reopens, and the locations "Harbour Office" and "Lighthouse
//       Gallery". Prints "project=<id>" and "scene=<id>".
//   tellwick_seed goal PROJECT_ID TARGET
//       a daily words goal of TARGET words for the project, started today
//       at its word count. Prints "goal=<id>".
//   tellwick_seed projects COUNT
//       COUNT novel projects ("Manuscript 0", ...), each as the New Project
//       dialog stores one, for the start-up figure over a large shelf.
//   tellwick_seed damage PROJECT_ID TITLE
//       the project's document TITLE as another client version could have
//       stored its synced row: "updated_at" reads "yesterday-ish". Prints
//       "damaged=<id>".
//   tellwick_seed calendars PROJECT_ID
//       prints "<name>|<user id>|<month count>" per calendar of the project.
//   tellwick_seed plotpoints PROJECT_ID
//       prints one line per plot point of the project, by scene and
//       plotline: "<scene title>|<plotline name>|<synopsis>|<notes>|<key
//       moment 0 or 1>".
//       With TELLWICK_SEED_OUTLINER set, the chapters get statuses, labels,
//       targets, synopses and points of view, and a part folder "Book Two"
//       holds six scenes that have them too, for the outliner.
//       With TELLWICK_SEED_STATUSES set, the chapters and the scene carry
//       writing statuses, colour labels and synopses (the status board).
//   tellwick_seed show DOCUMENT_ID
//       prints "content_version=<n>" and "status=<stored status>", then the
//       document's plain text.
//   tellwick_seed block DOCUMENT_ID NODE_ID
//       prints "<key>=<text>" for each text at the top level of the
//       document's block NODE_ID, in stored order, then
//       "fields.<key>=<text>" for each text of its "fields".
//   tellwick_seed metadata DOCUMENT_ID
//       prints the document's stored metadata, one line of JSON.
//   tellwick_seed snapshots DOCUMENT_ID
//       prints the name of each of the document's snapshots, one a line.
//   tellwick_seed compendium
//       a tabletop project of the game system qob with the module id
//       "sunken-crypt": one compendium entry of every kind with filled
//       fields (the table, item, recipe, quest and shop in older stored
//       shapes; the quest giver, shopkeeper and a creature are characters of
//       the project, the encounter's treasure the item), the chapter "The Crypt Below" holding blocks linked to the
//       item, quest and room entry entries, and a legacy faction document
//       with its organization; and a second tabletop project of the system
//       dnd5e without entries. Prints "project=<id>", "empty_project=<id>",
//       "chapter=<id>", "faction=<id>" and "<kind's stored text>=<id>" lines.
//   tellwick_seed shares PROJECT_ID
//       prints one line per share link of the project, newest first:
//       "<document id or ->|<stored permission>|<revoked 0 or 1>".
//   tellwick_seed changes DOCUMENT_ID
//       prints one line per tracked change of the document, oldest first:
//       "<id>|<stored status>".
//   tellwick_seed rows PROJECT_ID
//       prints one line per live row of the project, in the binder's order
//       (depth first): "<depth>|<sort order>|<type>|<content version>|<parent
//       title>|<title>".
//   tellwick_seed cast PROJECT_ID
//       prints the name of each of the project's characters, one a line.
//   tellwick_seed dump
//       prints every non-null value of every table as "<table>|<column>|<text>".
//   tellwick_seed validate
//       reads every document's stored content back; prints
//       "documents=<n>", fails naming a document that does not read.
//
// Exit status 0 on success; 1 with a message on standard error otherwise.

#include "support/seed/seed_writers.h"

using namespace seedtool;

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if ((args.size() == 3 || args.size() == 4) && args[1] == QLatin1String("seed"))
    return seedCommand(args[2], args.size() == 4 ? args[3] : QStringLiteral("chapter1"));
  if ((args.size() == 3 || args.size() == 4) && args[1] == QLatin1String("writing"))
    return writingCommand(args[2], args.size() == 4 ? args[3] : QStringLiteral("local"));
  if ((args.size() == 3 || args.size() == 4) && args[1] == QLatin1String("sample"))
    return systemSampleCommand(args[2], args.size() == 4 ? args[3] : QStringLiteral("local"));
  if (args.size() == 2 && args[1] == QLatin1String("planning")) return planningCommand();
  if (args.size() == 3 && args[1] == QLatin1String("boards")) return boardsCommand(args[2]);
  if (args.size() == 3 && args[1] == QLatin1String("plotpoints")) return plotPointsCommand(args[2]);
  if (args.size() == 2 && args[1] == QLatin1String("calendar")) return calendarProjectCommand();
  if (args.size() == 3 && args[1] == QLatin1String("calendars")) return calendarsCommand(args[2]);
  if ((args.size() == 2 || args.size() == 3) && args[1] == QLatin1String("series"))
    return seriesCommand(args.size() == 3 && args[2] == QLatin1String("empty"));
  if (args.size() == 2 && args[1] == QLatin1String("tabletop")) return tabletopCommand();
  if (args.size() == 2 && args[1] == QLatin1String("screenplay")) return screenplayCommand();
  if (args.size() == 2 && args[1] == QLatin1String("design")) return designCommand();
  if (args.size() == 2 && args[1] == QLatin1String("layout")) return designCommand(true);
  if (args.size() == 2 && args[1] == QLatin1String("design-long")) return designCommand(false, 240);
  if (args.size() == 4 && args[1] == QLatin1String("layoutrows")) return layoutRowsCommand(args[2], args[3]);
  if (args.size() == 3 && args[1] == QLatin1String("layoutcontent")) return layoutContentCommand(args[2]);
  if ((args.size() == 2 || args.size() == 3) && args[1] == QLatin1String("timeline"))
    return timelineCommand(args.size() == 3 && args[2] == QLatin1String("empty"),
                           args.size() == 3 && args[2] == QLatin1String("views"));
  if (args.size() == 3 && args[1] == QLatin1String("show")) return showCommand(args[2]);
  if (args.size() == 4 && args[1] == QLatin1String("block")) return blockCommand(args[2], args[3]);
  if (args.size() == 3 && args[1] == QLatin1String("metadata")) return metadataCommand(args[2]);
  if (args.size() == 3 && args[1] == QLatin1String("snapshots")) return snapshotsCommand(args[2]);
  if (args.size() == 3 && args[1] == QLatin1String("rows")) return rowsCommand(args[2]);
  if (args.size() == 3 && args[1] == QLatin1String("cast")) return castCommand(args[2]);
  if (args.size() == 3 && args[1] == QLatin1String("shares")) return sharesCommand(args[2]);
  if (args.size() == 3 && args[1] == QLatin1String("changes")) return changesCommand(args[2]);
  if (args.size() == 4 && args[1] == QLatin1String("text")) return textCommand(args[2], args[3]);
  if (args.size() == 2 && args[1] == QLatin1String("dump")) return dumpCommand();
  if (args.size() == 2 && args[1] == QLatin1String("validate")) return validateCommand();
  if (args.size() == 3 && args[1] == QLatin1String("world")) return worldCommand(args[2]);
  if (args.size() == 2 && args[1] == QLatin1String("compendium")) return compendiumCommand();
  if (args.size() == 4 && args[1] == QLatin1String("goal")) return goalCommand(args[2], args[3]);
  if (args.size() == 4 && args[1] == QLatin1String("sessions")) return sessionsCommand(args[2], args[3]);
  if (args.size() == 4 && args[1] == QLatin1String("damage")) return damageCommand(args[2], args[3]);
  if (args.size() == 3 && args[1] == QLatin1String("projects")) return projectsCommand(args[2]);
  return seedFail(
      QStringLiteral("usage: tellwick_seed seed MANUSCRIPT.md [OPEN] | writing TYPE [USER_ID] | sample KEY [USER_ID] | planning | plotpoints PROJECT_ID | boards PROJECT_ID | "
                     "screenplay | timeline [empty|views] | calendar | series [empty] | calendars PROJECT_ID | show DOCUMENT_ID | metadata DOCUMENT_ID | "
                     "snapshots DOCUMENT_ID | "
                     "rows PROJECT_ID | cast PROJECT_ID | shares PROJECT_ID | changes DOCUMENT_ID | text PROJECT_ID TITLE | world PROJECT_ID | compendium | "
                     "goal PROJECT_ID TARGET | sessions PROJECT_ID DAYS | dump | validate"));
}
