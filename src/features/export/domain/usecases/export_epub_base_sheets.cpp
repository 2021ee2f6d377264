/*
 * Assembles the complete base stylesheet for each of the three layouts by joining raw literals
 * with two fragments from the unnamed namespace. Editing kFrontMatterRules changes all three
 * sheets, while kScriptPageRules reaches the two script sheets alone. generatePresetCss picks one
 * sheet, and createPresetStylesCss appends theme and named style rules behind it, so a later rule
 * of equal specificity overrides what is set here. The literals are joined byte for byte, so the
 * blank line or newline at each fragment's edge decides the spacing between rules. Every piece is
 * decoded as UTF-8, which the dash in the opening CSS comments needs.
 */
#include "features/export/domain/usecases/export_epub_css.h"

namespace tellwick::exporting::epub {

// The three base sheets, fixed text; the tests hold golden copies.

namespace {

// The title page, note, blank line, page break and dual-dialogue rules both script sheets hold.
constexpr const char* kScriptPageRules = R"css(.title-page {
  text-align: center;
  margin-top: 30%;
}

.note {
  display: none;
}

.blank-line {
  margin: 0;
  line-height: 1.0;
}

.page-break {
  page-break-before: always;
}

.dual-dialogue {
  display: flex;
  gap: 1em;
  margin-bottom: 1em;
}

.dual-dialogue-left,
.dual-dialogue-right {
  flex: 1;
}

)css";

// The cover page and the table of contents, alike in every sheet.
constexpr const char* kFrontMatterRules = R"css(.cover-page {
  text-align: center;
  padding: 0;
  margin: 0;
}

.cover-page img {
  max-width: 100%;
  max-height: 100%;
}

nav#toc ol {
  list-style-type: none;
  padding-left: 1em;
}

nav#toc a {
  text-decoration: none;
}
)css";

}  // namespace

QString proseBaseSheet() {
  return QString::fromUtf8(R"css(/* EPUB Styles — Prose Manuscript */

body {
  font-family: Georgia, "Times New Roman", serif;
  font-size: 1em;
  line-height: 1.6;
  margin: 1em;
  padding: 0;
}

h1, .heading1 {
  font-size: 2em;
  text-align: center;
  font-weight: bold;
  margin: 1em 0;
  page-break-before: always;
}

h2, .heading2 {
  font-size: 1.5em;
  font-weight: bold;
  margin: 1em 0 0.5em 0;
}

h3, .heading3 {
  font-size: 1.2em;
  font-weight: bold;
  margin: 1em 0 0.5em 0;
}

.paragraph, p {
  text-indent: 1.5em;
  margin: 0;
  text-align: justify;
}

p.first, h1 + p, h2 + p, h3 + p,
h1 + .paragraph, h2 + .paragraph, h3 + .paragraph {
  text-indent: 0;
}

.blank-line {
  margin: 0;
  line-height: 1.6;
}

.page-break {
  page-break-before: always;
}

.scene-break {
  text-align: center;
  margin: 1.5em 0;
}

.title-page {
  text-align: center;
  margin-top: 30%;
}

.title-page h1 {
  font-size: 2.5em;
  margin-bottom: 0.5em;
}

.title-page .author {
  font-size: 1.5em;
  margin-top: 1em;
}

)css")
         + QString::fromUtf8(kFrontMatterRules)
         + QString::fromUtf8(R"css(
/* ===== TTRPG Block Styles ===== */

.read-aloud {
  background: #f5e6c8;
  border-left: 4px solid #8b6914;
  padding: 0.8em 1em;
  margin: 1em 0;
  font-style: italic;
  line-height: 1.5;
}

.stat-block {
  border: 2px solid #8b0000;
  border-radius: 6px;
  margin: 1em 0;
  padding: 0.8em;
}

.stat-block .block-header {
  background: #8b0000;
  color: white;
  padding: 0.4em 0.8em;
  font-weight: bold;
  font-size: 1.1em;
  margin: -0.8em -0.8em 0.8em -0.8em;
  border-radius: 4px 4px 0 0;
}

.stat-block .fields {
  margin: 0;
}

.stat-block .fields dt {
  font-weight: bold;
  float: left;
  clear: left;
  width: 6em;
  margin: 0;
}

.stat-block .fields dd {
  margin-left: 6.5em;
  margin-bottom: 0.2em;
}

.random-table {
  border: 1.5px solid #555;
  border-radius: 6px;
  margin: 1em 0;
  padding: 0.8em;
}

.random-table .block-header {
  background: #444;
  color: white;
  padding: 0.4em 0.8em;
  font-weight: bold;
  margin: -0.8em -0.8em 0.8em -0.8em;
  border-radius: 4px 4px 0 0;
}

.random-table table {
  width: 100%;
  border-collapse: collapse;
}

.random-table td {
  padding: 0.3em 0.5em;
  border-bottom: 1px solid #ddd;
}

.random-table td:first-child {
  width: 2em;
  text-align: center;
  font-weight: bold;
}

.dm-note {
  background: #fff3cd;
  border-left: 4px solid #ffc107;
  padding: 0.8em 1em;
  margin: 1em 0;
  font-size: 0.95em;
}

.room-entry {
  border: 1.5px solid #607d8b;
  border-radius: 6px;
  margin: 1em 0;
  padding: 0.8em;
}

.room-entry .block-header {
  background: #607d8b;
  color: white;
  padding: 0.4em 0.8em;
  font-weight: bold;
  margin: -0.8em -0.8em 0.8em -0.8em;
  border-radius: 4px 4px 0 0;
}

.skill-check {
  display: inline-block;
  background: #e0eaf5;
  border: 1px solid #90a4ae;
  border-radius: 4px;
  padding: 0.2em 0.6em;
  font-weight: bold;
  margin: 0.3em 0;
}

.encounter {
  border-left: 4px solid #c62828;
  border-bottom: 1px solid #ef9a9a;
  padding: 0.3em 0 0.3em 0.5em;
  margin: 1.5em 0 0.5em 0;
  font-size: 1.4em;
  font-weight: bold;
  color: #b71c1c;
}

.item {
  border: 1.5px solid #7b1fa2;
  border-radius: 6px;
  margin: 1em 0;
  padding: 0.8em;
}

.ability {
  border: 1.5px solid #7b1fa2;
  border-radius: 6px;
  margin: 1em 0;
  padding: 0.8em;
}

.quest {
  border: 1.5px solid #f9a825;
  border-radius: 6px;
  margin: 1em 0;
  padding: 0.8em;
}

.recipe {
  border: 1.5px solid #5d4037;
  border-radius: 6px;
  margin: 1em 0;
  padding: 0.8em;
}

.affiliation {
  border-left: 4px solid #388e3c;
  padding: 0.5em 1em;
  margin: 0.8em 0;
  background: #e8f5e9;
}

.npc-dialogue {
  border-left: 3px solid #00897b;
  padding: 0.5em 1em;
  margin: 0.8em 0;
  font-style: italic;
}

.npc-dialogue .speaker {
  font-weight: bold;
  font-style: normal;
  margin-bottom: 0.3em;
  color: #00695c;
}

.spell {
  border: 1.5px solid #3949ab;
  border-radius: 6px;
  margin: 1em 0;
  padding: 0.8em;
}

.spell .block-header {
  background: #3949ab;
  color: white;
  padding: 0.4em 0.8em;
  font-weight: bold;
  font-size: 1.1em;
  margin: -0.8em -0.8em 0.8em -0.8em;
  border-radius: 4px 4px 0 0;
}

.hazard {
  border: 1.5px solid #e64a19;
  border-radius: 6px;
  margin: 1em 0;
  padding: 0.8em;
}

.hazard .block-header {
  background: #e64a19;
  color: white;
  padding: 0.4em 0.8em;
  font-weight: bold;
  font-size: 1.1em;
  margin: -0.8em -0.8em 0.8em -0.8em;
  border-radius: 4px 4px 0 0;
}

.feat {
  border: 1.5px solid #2e7d32;
  border-radius: 6px;
  margin: 1em 0;
  padding: 0.8em;
}

.feat .block-header {
  background: #2e7d32;
  color: white;
  padding: 0.4em 0.8em;
  font-weight: bold;
  font-size: 1.1em;
  margin: -0.8em -0.8em 0.8em -0.8em;
  border-radius: 4px 4px 0 0;
}

.entry-card {
  border: 1.5px solid #546e7a;
  border-radius: 6px;
  margin: 1em 0;
  padding: 0.8em;
}

.entry-card .block-header {
  background: #546e7a;
  color: white;
  padding: 0.4em 0.8em;
  font-weight: bold;
  font-size: 1.1em;
  margin: -0.8em -0.8em 0.8em -0.8em;
  border-radius: 4px 4px 0 0;
}
)css");
}

// Side margins are percentages of the containing block, so inside .dual-dialogue they count
// against one column, not the page. On a 600px page with a 16px gap each column is 292px: a name's
// 40% would take about 117px there, and the override of 20% takes about 58px. The .dual-dialogue
// selectors carry two classes and therefore beat the single-class rules above wherever they stand.
// They are kept out of kScriptPageRules because the stage play sheet has no such indents to
// shrink. Upper case comes from text-transform, so the text in the chapters keeps its typed case.
QString screenplayBaseSheet() {
  return QString::fromUtf8(R"css(/* EPUB Styles — Screenplay */

body {
  font-family: "Courier New", Courier, monospace;
  font-size: 12pt;
  line-height: 1.0;
  margin: 1em;
  padding: 0;
}

.scene-heading {
  text-transform: uppercase;
  font-weight: bold;
  margin-top: 1.5em;
  margin-bottom: 1em;
}

.action {
  margin-bottom: 1em;
}

.character-name {
  text-transform: uppercase;
  margin-left: 40%;
  margin-bottom: 0;
}

.dialogue {
  margin-left: 15%;
  margin-right: 15%;
  margin-bottom: 1em;
}

.parenthetical {
  margin-left: 25%;
  margin-right: 25%;
  font-style: italic;
  margin-bottom: 0;
}

.transition {
  text-align: right;
  text-transform: uppercase;
  margin-top: 1em;
  margin-bottom: 1em;
}

.shot {
  text-transform: uppercase;
  margin-bottom: 1em;
}

.centered {
  text-align: center;
}

.lyric {
  font-style: italic;
  margin-left: 15%;
  margin-right: 15%;
}

)css")
         + QString::fromUtf8(kScriptPageRules)
         + QString::fromUtf8(R"css(.dual-dialogue .character-name {
  margin-left: 20%;
}

.dual-dialogue .dialogue {
  margin-left: 0;
  margin-right: 0;
}

.dual-dialogue .parenthetical {
  margin-left: 10%;
  margin-right: 10%;
}

)css")
         + QString::fromUtf8(kFrontMatterRules);
}

// Names and parentheticals are centred and dialogue has no side margins, so the layout also works
// in a narrow dual-dialogue column and the shared fragments can follow each other without
// overrides between them. The space between speeches comes from the 1em top margin of
// .character-name, since .dialogue and .parenthetical end with no bottom margin; removing it would
// run speeches together. .act-break opens a new page, while .end-of-act stays on the page of the
// text it closes. The shared .note rule only hides an element from display; it does not take its
// text out of a chapter.
QString stagePlayBaseSheet() {
  return QString::fromUtf8(R"css(/* EPUB Styles — Stage Play */

body {
  font-family: "Courier New", Courier, monospace;
  font-size: 12pt;
  line-height: 1.0;
  margin: 1em;
  padding: 0;
}

.act-break {
  text-transform: uppercase;
  text-decoration: underline;
  text-align: center;
  margin-top: 2em;
  margin-bottom: 2em;
  page-break-before: always;
}

.scene-heading {
  text-transform: uppercase;
  text-decoration: underline;
  text-align: center;
  margin-top: 1.5em;
  margin-bottom: 1em;
}

.character-name {
  text-transform: uppercase;
  text-align: center;
  margin-top: 1em;
  margin-bottom: 0;
}

.dialogue {
  text-align: left;
  margin-bottom: 0;
}

.parenthetical {
  text-align: center;
  font-style: italic;
  margin-bottom: 0;
}

.stage-direction {
  font-style: italic;
  margin-top: 0.5em;
  margin-bottom: 0.5em;
}

.end-of-act {
  text-transform: uppercase;
  text-align: center;
  margin-top: 2em;
  margin-bottom: 2em;
}

.centered {
  text-align: center;
}

.lyric {
  font-style: italic;
}

)css")
         + QString::fromUtf8(kScriptPageRules)
         + QString::fromUtf8(kFrontMatterRules);
}

}  // namespace tellwick::exporting::epub
