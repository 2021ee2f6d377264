// The prose of "The Last Lighthouse". Entity markers name rows by their seed
// keys; the writer maps them to the rows' ids before conversion.

#include <cstring>
#include <map>
#include <string>

#include "features/samples/data/novel_sample.h"

namespace tellwick::samples::novel {

namespace {

// Holds the Markdown of a sample novel in one table and looks a document's text up by its seed
// key. The table sits inside a function and is built on the first call, so a lookup made while
// other static objects are still being initialised finds it complete. Other source files reach it
// through documentMarkdown, because the table's function has internal linkage. That lookup turns a
// key into a pointer to a text, or to an empty text when the key is absent. Nothing here resolves
// an entity marker or converts Markdown: the caller receives the characters as typed.
const std::map<std::string, const char*>& texts() {
  // The "md" delimiter lets dialogue quotes, parentheses and line breaks stand unescaped, because
  // a text ends only at its closing delimiter. A text starts right after the opening parenthesis,
  // so a line break there would become part of it. In a marker such as {@character char_arthur|Mr.
  // Daltrey} the key comes before the bar and the words shown come after it. Chapter four shows
  // the same key as "my father", so the words may follow the sentence while the key has to stay
  // exact. Each table key must be used once: a map keeps one entry per key and drops a duplicate
  // without an error.
  static const std::map<std::string, const char*> byKey = {
      {"novel_title_page", R"md(# The Last Lighthouse

by Sample Author)md"},
      {"novel_dedication", R"md(For my father,
who kept every light he was given.)md"},
      {"novel_epigraph", R"md(*The light does not ask who is out there. It only asks that someone keep it burning.*

— From the Cape Sorrow keeper's log, 1963)md"},
      {"novel_prologue", R"md(I was twelve the last time I saw the light turn.

{@character char_arthur|Mr. Daltrey} let me climb the iron stairs of {@location loc_lighthouse|Cape Sorrow Lighthouse} that summer, all one hundred and twelve of them, while he wiped salt from the great lens with a chamois and hummed hymns I did not know. From the gallery you could see the whole of {@location loc_falmere|Falmere}: the church, the canneries, the boats nodding in the harbor like tired horses.

"Somebody has to watch," he told me. "Even when nobody is out there. Especially then."

That October the light went dark. My father, {@character char_james|James Marsh}, came home at dawn soaked to the skin and said nothing at all, not then and not for thirty years. The men of the {@organization org_council|town council} said the keeper had walked into the sea.

I believed them for a long time. Then I became the kind of person who believes no one.)md"},
      {"novel_ch1", R"md(The road into {@location loc_falmere|Falmere} still bent twice before the harbor, once for the church and once for the drowned. {@character char_elena|Elena Marsh} took both curves too fast, the way she had at seventeen, and hated that her hands remembered.

Nothing had changed and everything had shrunk. The canneries were boarded. The bakery was a real-estate office with Blackwell's name on the window. Men she had known as boys stood outside the hardware store with grey in their beards, and they watched her car the way they watched weather coming in.

She did not turn onto Cove Road. Her father's house was there, and {@character char_james|her father} was in it, and she had not driven four hours to knock on that door. Not yet.

Instead she parked outside {@location loc_beacon_inn|the Beacon Inn}, where the landlady looked at her name on the card for a long moment before she handed over the key to room six.

From the window she could see the cape. {@location loc_lighthouse|The lighthouse} stood on its rock at the end of the world, white and blind, exactly where she had left it. Someone had taped a notice to the door of her room: a public meeting about the sale of the cape, Thursday, at the town hall.)md"},
      {"novel_ch2", R"md(The wind off {@location loc_harbor|the harbor} smelled of diesel and low tide. {@character char_declan|Declan O'Brien} was where she knew he would be, in the harbor master's shack with binoculars on his chest and a radio muttering beside him.

"Ellie Marsh," he said. "They said you were back. I said, not her. Not in a hundred years."

"It's been thirty-two."

"Same thing, round here." He poured her coffee she did not want. "You heard about the cape? Somebody broke into the keeper's tower last week. Pried the door, went up the stairs, left again. Didn't take anything anyone can name."

"Who reported it?"

"Nobody. The {@organization org_council|council} sent a man to chain the door before anyone could. {@character char_thomas|Blackwell}'s man." He lowered his voice, though there was no one to hear. "You been up to {@location loc_marsh_home|the house} yet?"

She looked at the old sign over the fuel dock, *{@organization org_marsh_sons|Marsh & Sons}*, the paint almost gone.

"No," she said. "And don't tell {@character char_james|him} I asked about the cape.")md"},
      {"novel_ch3", R"md({@character char_nadia|Dr. Nadia Chen} met her at the door of {@organization org_historical|the Historical Society} with gloves already on her hands, as if Elena herself might be an archive.

"You're the journalist," she said. "I read your piece on the Quincy contracts. I hoped you might come."

"Why?"

Nadia led her past cases of scrimshaw and ships in bottles to a steel cabinet at the back. Three drawers were labelled 1984, 1985 and 1986. The middle one was empty.

"Everything from that year is gone," Nadia said. "Harbor logs, keeper's reports, letters. The minutes of the {@organization org_council|council} are worse. They're sealed by a vote of 1985, and the vote itself is sealed."

"Who moved the rest?"

"The files say they were lent out. The signature is {@character char_thomas|Thomas Blackwell}'s." She hesitated. "He also signs our grant."

Elena photographed the empty drawer. It looked like every cover-up she had ever written about: not a lie, just a space where the truth had been.)md"},
      {"novel_ch4", R"md({@character char_rose|Rose Daltrey} lived above the old post office, in two rooms crowded with books, and she made Elena sit on a footstool the way she had made her sit in the fourth grade.

"You've come about my father," she said. "Everyone who comes about my father leaves disappointed."

"I'm not everyone."

"No. You always did ask better questions." Rose poured tea into cups that did not match. "They will tell you he was a drinker. He never drank. They will tell you he walked into the sea. He could not swim, and he was afraid of it, and he loved it more than anything in {@location loc_falmere|Falmere}."

"Then what happened?"

"Something on the water, that night. He saw it from {@location loc_lighthouse|the tower}. He wrote everything down, always. Wherever that book is, that's where {@character char_arthur|my father} is." She looked at Elena over the rim of her cup. "You should ask your own father. He went up there that night. He has never told me why."

Elena's tea had gone cold in her hands.)md"},
      {"novel_beat_turning", R"md(**Midpoint reversal:** Elena learns that {@character char_james|James} went to the lighthouse on the night {@character char_arthur|Arthur} vanished; the mystery she came to solve becomes her own family's story.

**Stakes escalate:** {@character char_thomas|Thomas} moves the vote on the cape forward, and the break-in suggests someone else is looking for the keeper's log.

**Emotional shift:** Elena stops treating the town as a story; {@character char_nadia|Nadia}'s trust makes her feel responsible for what the truth will cost.)md"},
      {"novel_ch5", R"md(It took {@character char_nadia|Nadia} four days to find the paper trail, and she found it in the least likely place: the visitor book of {@organization org_historical|the Society} itself.

"Every time the 1985 files were 'lent out', someone signed in," she said, laying the pages across the table. "Always the same evening. Always the same hand."

Elena read the name three times. *T. Blackwell*.

"He was a deckhand in 1985," she said. "Why would a deckhand need the keeper's reports?"

"Why does a council chair need them now?"

They went to {@location loc_town_hall|the town hall} together. {@character char_thomas|Thomas Blackwell} received them in his office under a painting of the harbor in better days, and he smiled the whole time.

"Ms. Marsh. Welcome home. I read your work. Very thorough." He did not look at the visitor book. "The records are sealed for the town's protection. Grief is a private matter."

"Whose grief?"

"Let's keep this between neighbours," he said, and stood. "The {@organization org_council|council} votes on the cape next week. I'd hate to see old ghosts get in the way of Falmere's future.")md"},
      {"novel_ch6", R"md({@character char_declan|Declan} would not talk at the shack. He made her walk to the end of the north pier, at {@location loc_harbor|the harbor}'s mouth, where the wind tore every word away from anyone standing more than a yard off.

"I pulled the harbor log for that night," he said. "My father's log. The {@organization org_council|council} took the copy, but he kept his own. He kept everything."

"And?"

"One boat went out after midnight. In the storm. Came back before dawn." He did not look at her. "Your boat, Ellie. The *Catherine*."

She held the rail. The sea below was the colour of slate.

"{@character char_james|Your dad} took her out alone," Declan said. "My father saw him come in. Said he was white as a sheet and there was nobody with him. Said he never spoke of it, and neither did anyone else, because Blackwell came round the next morning and talked to everyone."

"Why are you telling me now?"

"Because they're going to sell the cape and pave it over. And because you're going to {@location loc_marsh_home|the house} tonight either way." He shrugged. "Better you go knowing. Ask {@character char_james|him}. He's waited long enough for somebody to.")md"},
      {"novel_ch7", R"md({@character char_rose|Rose} had the key. She had always had it, she said, and nobody had ever thought to ask an old woman for a key.

They went on the anniversary, because Rose insisted, past the chain {@character char_thomas|Blackwell}'s man had left on the tower door, to the low stone cottage at its foot. The {@organization org_council|council} had boarded the windows years ago. {@character char_nadia|Nadia} brought archival boxes and a torch. Elena brought nothing but her notebook.

Inside {@location loc_cottage|the keeper's cottage} the calendar still showed October 1985. Dust lay on the table like snow.

"He built the bookshelves himself," Rose said. "He was very proud of them."

Elena pressed on the end panel of the largest shelf and felt it give. Behind it was a narrow door, and behind the door a room no bigger than a closet, lined with ledgers.

"{@character char_arthur|Arthur}," Rose whispered, as if he might answer.

The last ledger lay open on a small desk, its final entry in a steady hand: *Lights on the water off {@location loc_falmere|Falmere}. Three boats, no running lights. I have told J. I will report it in the morning.*)md"},
      {"novel_scene_hidden_room", R"md({@character char_nadia|Nadia} lifted each ledger with both hands, as though they might break. {@character char_elena|Elena} read over her shoulder by torchlight.

"He logged everything," Nadia said. "Weather, ships, the state of the lens. And these." She turned the pages toward Elena: dates, times, bearings. Boats without lights, always on moonless nights, always bound for the same cove below the bluffs.

"Smugglers," Elena said.

"Or a council that took its cut." Nadia pointed at a column of initials. T.B. appeared again and again.

{@character char_arthur|Arthur} had written on the inside cover, for his daughter: *If anything happens, Rosie, the book is the truth.* {@character char_rose|Rose} sat down on the dusty floor and did not get up for a long time.

Elena thought of the empty drawer at the Society, of the boats at {@location loc_harbor|the harbor}, of {@character char_thomas|Thomas Blackwell} smiling in his office above a painting of the sea, of the {@organization org_council|council} and its sealed minutes at {@location loc_town_hall|the town hall}.

*Somebody has to watch*, she remembered. *Especially then.*)md"},
      {"novel_ch8", R"md(The meeting of the {@organization org_council|Falmere Town Council} filled {@location loc_town_hall|the hall} to the walls. People stood in the aisles with their coats on. Nobody had come to a meeting like that since the canneries closed.

{@character char_thomas|Thomas Blackwell} opened with the sale of the cape: jobs, rates, a future. He spoke well. He always had.

When the floor opened, Elena stood with the keeper's ledger in her hands.

"Before you sell the cape," she said, "the town should know what happened on it." She read the last entry aloud. She read the initials. The hall went quiet in a way she had never heard a room go quiet.

Thomas laughed. "A dead man's diary. Ms. Marsh, this is beneath you."

Then {@character char_james|James Marsh} stood up at the back of the hall, cap in his hands, and the laughter stopped.

"It isn't a diary," he said. "It's the truth. I was there. I should have said so forty years ago."

{@character char_rose|Rose} closed her eyes. Elena found she could not look away from her father.)md"},
      {"novel_ch9", R"md(They climbed the stairs of {@location loc_lighthouse|the lighthouse} together, a week after the meeting, her father stopping on every landing.

"Arthur called me on the radio that night," {@character char_james|James} said, when they reached the lamp room. "He'd seen the boats. He knew whose they were. He wanted a witness before he went to the state police."

"And you came."

"I came. Thomas and two others came too. They followed me out." He looked at the dark lens. "There was an argument on the gallery. The rail was rotten. {@character char_arthur|Arthur} went over. It was an accident, Ellie. I swear it. But we let them call it something else."

"Why did you keep quiet?"

"They said they'd say I pushed him. They said you'd grow up the daughter of a killer." His voice broke. "So I gave them forty years."

Elena stood beside him at the glass. Below them the sea worked at {@location loc_bluffs|the bluffs} as it always had.

"I left because you wouldn't talk to me," she said.

"I know."

"I'm not leaving this time."

He put his hand over hers on the cold rail. Down on the path, {@character char_rose|Rose} was waving, small and upright in her father's coat, and the two of them waved back.)md"},
      {"novel_epilogue", R"md(A year later, {@organization org_historical|the Falmere Historical Society} opened its new room. {@character char_nadia|Nadia} had hung the keeper's ledgers in glass cases, and the line of visitors stretched down Water Street.

The exhibit was called *The Keeper's Record*. At its centre was a photograph of {@character char_arthur|Arthur Daltrey} in his pea coat, squinting into the wind, and beside it a letter from {@character char_rose|Rose}, written in her schoolteacher's hand.

{@character char_thomas|Thomas Blackwell} had resigned before the state inquiry began. The {@organization org_council|council} unsealed its minutes of 1985 by a vote of four to one. Nobody on the new {@organization org_council|council} would say who had voted no.

The cape was not sold. The town raised the money to restore the tower instead, a few dollars at a time, from people who had never before admitted they missed the light.

{@location loc_falmere|Falmere} did not become a different town. It became a more honest one, which {@character char_elena|Elena} decided was better.

On the first night the restored lamp was lit, she stood on the gallery with {@character char_james|her father} and watched the beam sweep across the harbor, over {@location loc_lighthouse|the lighthouse} rock and out to sea, for anyone who might be out there.)md"},
      {"novel_acknowledgments", R"md(This book owes its life to the keepers, archivists and harbor masters of the New England coast, who answered a stranger's questions with patience and coffee.

Thank you to my editor, who asked the right question every time, and to the early readers who told me where the fog was too thick.

Most of all, thank you to my family, who kept the light on while I was away writing about one.)md"},
      {"novel_about_author", R"md(**Sample Author** grew up in a small town on the Atlantic coast and has worked as a reporter, a bookseller and, for one summer, a volunteer lighthouse guide.

*The Last Lighthouse* is the author's third novel.)md"},
      {"novel_note_voices", R"md(# Character Voice Guide

## Elena

- Short, precise sentences
- Asks questions before the other person has finished
- Dry humour as armour
- Never says "I feel"; says "I think"

## James

- Few words, long pauses
- Fishing and weather metaphors
- Calls the lighthouse "the cape"
- Softens only with Rose

## Rose

- Quotes poetry at odd moments
- Corrects grammar mid-sentence
- Answers questions with questions
- Calls Elena "Ellie" only when moved

## Thomas

- Warm, practised charm
- Uses first names to claim intimacy
- Threats phrased as advice
- Talks about "the future" and "the town"

## Nadia

- Exact dates and sources
- Apologises before bad news
- Gets faster when excited
- Uses "we" about the archive)md"},
      {"novel_note_research", R"md(# Lighthouse Research Notes

## New England Lighthouse Timeline

- 1716: Boston Light, the first lighthouse in the colonies
- 1852: the Lighthouse Board takes over the keepers
- 1939: the Coast Guard absorbs the lighthouse service
- 1960s–1990s: automation ends the resident keepers

## Keeper Duties (historical)

- Trim wicks and clean the lens every morning
- Wind the clockwork that turns the lens
- Keep the daily log of weather and passing ships
- Sound the fog signal in poor visibility
- Report wrecks and assist in rescues
- Paint and maintain the tower and cottage

## Key Sources

- Coast Guard archive of keeper's logs
- *Lighthouses of the Northeast Coast*, a regional history
- Interviews with a retired harbor master
- Town council minutes, 1960–1990)md"},
  };
  // Returning a reference avoids copying the table and gives each call the same object. The lookup
  // depends on that, since it calls this function more than once and compares iterators from the
  // separate calls, which is valid only within one container. The map is const and is not changed
  // after it is built, so concurrent lookups need no lock, and the language guarantees that the
  // first call initialises it once even when several threads arrive together.
  return byKey;
}

}  // namespace

// The caller does not own the result and must not free it. It points to a string literal, which
// lives as long as the program, so it can be kept without a copy. The result is not null, and an
// unknown key gives an empty text instead of an error. For example, "novel_dedication" gives the
// two lines starting "For my father,", while "novel_ch10" gives "" because the chapters stop at
// "novel_ch9". A misspelled key therefore shows up as an empty document and not as a failure.
const char* documentMarkdown(const std::string& key) {
  // The match is exact and case-sensitive, so "novel_Ch1" does not find "novel_ch1". The map sorts
  // by key and not by reading order: "novel_about_author" comes before "novel_ch1". Code that
  // needs the book's sequence has to take it from somewhere other than this table.
  auto found = texts().find(key);
  // The end test must come before the access to the entry, because the end iterator refers to no
  // entry and reading through it is undefined. The conditional evaluates just the branch it
  // selects, which keeps the miss case away from that read.
  return found == texts().end() ? "" : found->second;
}

}  // namespace tellwick::samples::novel
