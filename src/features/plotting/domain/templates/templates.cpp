/*
 * Holds the eight built-in story structures as text in code and answers lookups over them. Each
 * structure has its own builder function; allStoryTemplates runs the builders once, on its first
 * call, and keeps the results for the rest of the program. findTemplateById and
 * templatesByCategory hand out pointers into that one list, so callers neither own nor free what
 * they get. Template ids are also stored with projects and documents, which is why a second small
 * list leads an alternative id to its current template.
 */
#include "features/plotting/domain/templates/templates.h"

#include <algorithm>

namespace tellwick::plotting {

namespace {

using Tip = std::optional<std::string>;
// Fills the last place of a beat without a tip and becomes an empty optional there. Leaving the
// place out would compile to the same result; the constant lets each beat show all six of its
// values.
constexpr std::nullopt_t kNoTip = std::nullopt;

// The fields are filled by position, here and in the builders below: number, name, description,
// position, act and tip for a beat. Name and description are both strings, so swapping them still
// compiles. Swapping position and act does not, as braces refuse to narrow a double to an int.
StoryTemplate herosJourney() {
  // Neighbouring string literals are joined with nothing between them, so the space before a
  // closing quote belongs to the sentence. Without the one after "wins a", the text would read
  // "wins adecisive victory".
  return {"heros_journey",
          "Hero's Journey",
          "The classic monomyth structure. A hero leaves the ordinary world for an adventure beyond it, wins a "
          "decisive victory and comes home transformed.",
          "General",
          {
              {1, "Ordinary World",
               "Establish the hero's normal life before the adventure. Show their flaws, desires, and what they're "
               "missing.",
               0.0, 1, Tip("Make the reader care about the hero before disrupting their world.")},
              {2, "Call to Adventure",
               "The hero receives a challenge, quest, or problem that disrupts their ordinary world.", 0.08, 1, kNoTip},
              {3, "Refusal of the Call", "The hero hesitates or refuses the call due to fear, obligation, or insecurity.",
               0.12, 1, Tip("This makes the eventual acceptance more meaningful.")},
              {4, "Meeting the Mentor",
               "The hero encounters a wise figure who provides guidance, training, or a magical gift.", 0.17, 1, kNoTip},
              {5, "Crossing the Threshold",
               "The hero commits to the adventure and enters the special world, leaving the ordinary world behind.",
               0.25, 1, Tip("This is the point of no return for Act 1.")},
              {6, "Tests, Allies, Enemies",
               "The hero faces challenges, makes friends, and confronts enemies while learning the rules of the "
               "special world.",
               0.3, 2, kNoTip},
              {7, "Approach to the Inmost Cave",
               "The hero prepares for the major challenge, often crossing a second threshold.", 0.4, 2, kNoTip},
              {8, "The Ordeal",
               "The hero faces their greatest fear or most difficult challenge. A death and rebirth moment.", 0.5, 2,
               Tip("This is the midpoint - the hero should be fundamentally changed.")},
              {9, "Reward (Seizing the Sword)",
               "The hero takes possession of the treasure, knowledge, or reconciliation they sought.", 0.55, 2, kNoTip},
              {10, "The Road Back",
               "The hero begins the journey back to the ordinary world, but the adventure isn't over yet.", 0.65, 2,
               kNoTip},
              {11, "Resurrection", "The hero faces a final, most dangerous encounter that purifies and transforms them.",
               0.75, 3, Tip("The climax - apply everything learned on the journey.")},
              {12, "Return with the Elixir",
               "The hero returns home transformed, bearing something that benefits the ordinary world.", 0.9, 3, kNoTip},
          }};
}

// The act is written out for each beat because it cannot be worked out from the position. Here the
// beat at 0.75, Second Act Turn, still belongs to act 2, while in herosJourney the beat at 0.75,
// Resurrection, opens act 3.
StoryTemplate threeAct() {
  return {"three_act",
          "Three-Act Structure",
          "The classic beginning-middle-end structure. Setup, Confrontation, and Resolution form the backbone of most "
          "stories.",
          "General",
          {
              {1, "Opening Image", "Introduce the protagonist and the world as it is before the story begins.", 0.0, 1,
               Tip("Set the tone and genre from the first page.")},
              {2, "Inciting Incident", "An event upsets the protagonist's life and raises the story's central question.",
               0.1, 1, kNoTip},
              {3, "First Act Turn",
               "The protagonist commits to a goal, and the story turns in a new direction it cannot come back from.",
               0.25, 1, kNoTip},
              {4, "Rising Action", "Obstacles grow as the protagonist pursues the goal and the opposition pushes back.",
               0.35, 2, kNoTip},
              {5, "Midpoint", "A revelation or reversal changes what the protagonist understands or wants.", 0.5, 2,
               Tip("Raise the stakes so the second half cannot play out like the first.")},
              {6, "Second Act Turn", "A crisis leaves the protagonist at their lowest point and forces a final choice.",
               0.75, 2, kNoTip},
              {7, "Climax", "The protagonist faces the opposition in the decisive confrontation.", 0.85, 3, kNoTip},
              {8, "Resolution", "The consequences settle and the new normal is shown.", 0.95, 3, kNoTip},
          }};
}

// The beats are not evenly spaced, so a position must be read from the beat and not computed from
// its number. Fifteen even steps would put beat 2 at 1/14, about 0.07, but it stands at 0.05, and
// beats 11 to 14 crowd between 0.75 and 0.85. The id is also the target in legacyStoryTemplateIds;
// the two must change together.
StoryTemplate fifteenBeat() {
  return {"fifteen_beat_structure",
          "15-Beat Structure",
          "A popular beat sheet framework for screenwriting, widely adapted for novels. Emphasizes making protagonists "
          "likeable early and hitting key story beats at specific points.",
          "General",
          {
              {1, "Opening Image", "A snapshot of the protagonist's life and problem before the change.", 0.0, 1,
               Tip("Mirror it with the final image.")},
              {2, "Theme Stated", "Someone states the lesson the protagonist will have to learn, usually unheard.", 0.05,
               1, kNoTip},
              {3, "Setup", "Show the protagonist's world, the people in it and what is missing from their life.", 0.08,
               1, kNoTip},
              {4, "Catalyst", "A life-changing event knocks the protagonist out of the status quo.", 0.1, 1, kNoTip},
              {5, "Debate", "The protagonist doubts and resists the road ahead.", 0.15, 1, kNoTip},
              {6, "Break into Two", "The protagonist chooses to act and steps into a new world.", 0.25, 1,
               Tip("The choice must be the protagonist's own.")},
              {7, "B Story", "A new relationship begins that will carry the theme.", 0.3, 2, kNoTip},
              {8, "Fun and Games", "The promise of the premise: the protagonist explores the new world.", 0.35, 2,
               kNoTip},
              {9, "Midpoint", "A false victory or false defeat raises the stakes.", 0.5, 2, kNoTip},
              {10, "Bad Guys Close In", "Outside pressure and inner doubts tighten around the protagonist.", 0.55, 2,
               kNoTip},
              {11, "All Is Lost", "The lowest point: something or someone is lost.", 0.75, 2,
               Tip("Add a whiff of death, literal or symbolic.")},
              {12, "Dark Night of the Soul", "The protagonist mourns and faces what they have been avoiding.", 0.78, 2,
               kNoTip},
              {13, "Break into Three", "The protagonist finds the solution, drawing on the A and B stories.", 0.8, 3,
               kNoTip},
              {14, "Finale", "The protagonist puts the lesson into action and wins through.", 0.85, 3, kNoTip},
              {15, "Final Image", "A snapshot that shows how much the protagonist has changed.", 0.99, 3, kNoTip},
          }};
}

// The positions follow eighths of the circle, cut to two decimals: beat 4 lies at 3/8 = 0.375 and
// is written 0.37. The last beat departs from this, at 0.9 instead of 0.875. Act 2 already begins
// with the beat at 0.25, which in the three builders above is the last beat of act 1.
StoryTemplate storyCircle() {
  return {"story_circle",
          "Story Circle (8 Beats)",
          "A simplified story structure based on the monomyth, in eight steps around a circle. Used extensively in TV "
          "writing.",
          "General",
          {
              {1, "You (Comfort Zone)", "The character in their familiar world.", 0.0, 1, kNoTip},
              {2, "Need (Desire)", "The character wants something they do not have.", 0.12, 1,
               Tip("Make the want concrete enough to chase.")},
              {3, "Go (Unfamiliar Situation)", "The character enters an unfamiliar situation to get it.", 0.25, 2,
               kNoTip},
              {4, "Search (Adaptation)", "The character adapts to the new situation, meeting trials along the way.",
               0.37, 2, kNoTip},
              {5, "Find (Get What They Wanted)", "The character gets what they wanted.", 0.5, 2, kNoTip},
              {6, "Take (Pay the Price)", "Getting it costs the character dearly.", 0.62, 2,
               Tip("The price should hurt as much as the prize pleases.")},
              {7, "Return (Back to Familiar)", "The character returns to the familiar world.", 0.75, 3, kNoTip},
              {8, "Change (Transformed)", "The character has changed and can now solve the original problem.", 0.9, 3,
               kNoTip},
          }};
}

// The beat count in the name is plain text and does not follow the list. Adding or removing a beat
// means correcting "(7 Beats)" by hand, and the same goes for the other names that carry a count.
StoryTemplate sevenPoint() {
  return {"seven_point",
          "Seven-Point Story (7 Beats)",
          "A popular plotting method that focuses on key turning points. Works backwards from the resolution to ensure "
          "satisfying structure.",
          "General",
          {
              {1, "Hook", "Show the protagonist in a state opposite to where they will end up.", 0.0, 1,
               Tip("Write the resolution first, then make the hook its opposite.")},
              {2, "Plot Turn 1", "A call to adventure sets the story in motion.", 0.15, 1, kNoTip},
              {3, "Pinch Point 1", "The antagonist applies pressure and forces the protagonist to act.", 0.3, 2, kNoTip},
              {4, "Midpoint", "The protagonist moves from reacting to acting.", 0.5, 2, kNoTip},
              {5, "Pinch Point 2", "Things go badly wrong; the plan fails and allies fall away.", 0.7, 2, kNoTip},
              {6, "Plot Turn 2", "The protagonist gets the last piece needed to win.", 0.8, 3, kNoTip},
              {7, "Resolution", "The protagonist succeeds, or fails, in the climax.", 0.95, 3, kNoTip},
          }};
}

// Numbers are typed in and must stay unique and ascending, so a beat inserted in the middle shifts
// all that follow: a new beat 7 would turn the present 7 to 20 into 8 to 21. The acts hold 6, 10
// and 4 beats. This is the one template in its category, so templatesByCategory gives it a group
// of its own.
StoryTemplate romance() {
  return {"romance",
          "Romance Beat Sheet (20 Beats)",
          "A detailed beat sheet specifically designed for romance novels, tracking both the external plot and the "
          "relationship arc.",
          "Romance",
          {
              {1, "Setup - Hero", "Introduce the hero, his world and the wound that keeps him from love.", 0.0, 1,
               kNoTip},
              {2, "Setup - Heroine", "Introduce the heroine, her world and what she believes she wants.", 0.03, 1,
               kNoTip},
              {3, "Meet Cute", "The leads meet in a memorable way.", 0.08, 1,
               Tip("Give the meeting friction as well as charm.")},
              {4, "Sparks Fly", "Attraction and conflict show at once.", 0.12, 1, kNoTip},
              {5, "External Conflict Setup", "The outside problem that keeps throwing them together appears.", 0.15, 1,
               kNoTip},
              {6, "Point of No Return", "Circumstances bind the leads together.", 0.2, 1, kNoTip},
              {7, "Deepening Connection", "They begin to see each other beneath the surface.", 0.25, 2, kNoTip},
              {8, "Fun and Games", "The joy of the relationship: banter, adventures and growing trust.", 0.3, 2, kNoTip},
              {9, "First Kiss/Intimate Moment", "The relationship crosses a physical or emotional line.", 0.35, 2,
               kNoTip},
              {10, "Vulnerability", "One of them lets the other see a hidden wound.", 0.4, 2, kNoTip},
              {11, "Midpoint Shift", "The relationship becomes something neither can deny.", 0.5, 2,
               Tip("Let the stakes of losing each other become clear.")},
              {12, "External Pressure Mounts", "The outside conflict threatens the relationship.", 0.55, 2, kNoTip},
              {13, "Internal Doubts", "Old fears resurface.", 0.6, 2, kNoTip},
              {14, "Recommitment", "They choose each other again, for now.", 0.65, 2, kNoTip},
              {15, "The Dark Moment Setup", "The seeds of the breakup are planted.", 0.7, 2, kNoTip},
              {16, "Breakup / All Is Lost", "The relationship falls apart.", 0.75, 2,
               Tip("The breakup should come from the characters' flaws, not a misunderstanding alone.")},
              {17, "Dark Night of the Soul", "Apart, each faces what they lost and why.", 0.8, 3, kNoTip},
              {18, "Epiphany", "One or both understand what they must change.", 0.85, 3, kNoTip},
              {19, "Grand Gesture", "A bold act proves the change.", 0.9, 3, kNoTip},
              {20, "Happily Ever After", "The couple together, and the promise of their future.", 0.98, 3, kNoTip},
          }};
}

// The category is compared as exact text. It has to be spelled as in thriller, or the two would
// end up in separate groups.
StoryTemplate mystery() {
  return {"mystery",
          "Mystery Structure (12 Beats)",
          "A beat sheet designed for mystery and detective fiction, balancing clue revelation with character "
          "development.",
          "Mystery/Thriller",
          {
              {1, "The Hook", "Open with an intriguing moment that promises a puzzle.", 0.0, 1, kNoTip},
              {2, "Introduce the Detective", "Show the detective's skills, flaws and life.", 0.05, 1, kNoTip},
              {3, "The Crime", "The crime is discovered and the question is posed.", 0.1, 1,
               Tip("Plant at least one true clue here.")},
              {4, "Investigation Begins", "The detective takes the case and surveys the scene.", 0.2, 1, kNoTip},
              {5, "First Clues and Suspects", "Interviews and evidence point in several directions.", 0.25, 2, kNoTip},
              {6, "Red Herrings", "False leads pull the investigation off course.", 0.35, 2,
               Tip("Every red herring needs an honest explanation later.")},
              {7, "Midpoint Revelation", "A discovery changes the shape of the case.", 0.5, 2, kNoTip},
              {8, "Stakes Raised", "Another crime or a threat makes solving the case urgent.", 0.6, 2, kNoTip},
              {9, "Dead End", "The investigation stalls; the detective doubts themselves.", 0.7, 2, kNoTip},
              {10, "The Key Insight", "A small detail makes everything fall into place.", 0.8, 3, kNoTip},
              {11, "Confrontation", "The detective confronts the culprit and reveals the truth.", 0.9, 3, kNoTip},
              {12, "Resolution", "Justice, or its absence, and the cost of the case.", 0.95, 3, kNoTip},
          }};
}

// A beat marks a point, not a span: act 1 has its last beat at 0.12 and act 2 its first at 0.25,
// and nothing here says where between them the act changes. As in the other templates, one beat
// stands at exactly 0.5 and the last one stays below 1.0.
StoryTemplate thriller() {
  return {"thriller",
          "Thriller Structure (10 Beats)",
          "A beat sheet optimized for thrillers and suspense novels, emphasizing escalating tension and constant "
          "stakes.",
          "Mystery/Thriller",
          {
              {1, "The Threat", "Show the danger before the protagonist knows of it.", 0.0, 1,
               Tip("Let the reader know more than the hero.")},
              {2, "Protagonist Setup", "Introduce the protagonist and what they stand to lose.", 0.05, 1, kNoTip},
              {3, "Inciting Incident", "The threat collides with the protagonist's life.", 0.12, 1, kNoTip},
              {4, "First Confrontation", "A first clash shows how dangerous the opposition is.", 0.25, 2, kNoTip},
              {5, "Escalation", "Each attempt to stop the threat makes things worse.", 0.35, 2, kNoTip},
              {6, "Midpoint Twist", "A reversal reveals the threat is bigger than it seemed.", 0.5, 2, kNoTip},
              {7, "Ticking Clock", "A deadline makes every choice urgent.", 0.65, 2,
               Tip("Remind the reader of the deadline often.")},
              {8, "All Seems Lost", "The antagonist seems to have won.", 0.75, 2, kNoTip},
              {9, "Final Push", "The protagonist makes a last, desperate plan.", 0.85, 3, kNoTip},
              {10, "Climax & Resolution", "The final showdown and its aftermath.", 0.95, 3, kNoTip},
          }};
}

// Compares the whole id, with case, and walks the list from the front; with eight entries no index
// is needed. The result points at the element inside the shared list, not at a copy, so it stays
// valid after the call. A miss gives nullptr.
const StoryTemplate* findExact(std::string_view id) {
  const auto& all = allStoryTemplates();
  const auto it = std::find_if(all.begin(), all.end(), [&](const StoryTemplate& t) { return t.id == id; });
  return it == all.end() ? nullptr : &*it;
}

}  // namespace

const std::vector<StoryTemplate>& allStoryTemplates() {
  // A static local is initialised once, on the first call, and the language makes concurrent first
  // calls wait for it. The vector is const and never grows afterwards, which keeps the pointers
  // handed out by the lookups valid. The order matters too: it decides the order of the categories
  // and of the templates within each.
  static const std::vector<StoryTemplate> all = {herosJourney(), threeAct(), fifteenBeat(), storyCircle(),
                                                 sevenPoint(),   romance(),  mystery(),     thriller()};
  return all;
}

// Each pair holds an accepted alternative id and then the current one. If a template's id is ever
// changed, the old id needs a pair here, or projects that stored it no longer find their template.
// The second part must be the id of an existing template, since a wrong one makes the lookup
// return nullptr.
const std::vector<std::pair<std::string, std::string>>& legacyStoryTemplateIds() {
  static const std::vector<std::pair<std::string, std::string>> aliases = {
      {"save_the_cat", "fifteen_beat_structure"}};
  return aliases;
}

const StoryTemplate* findTemplateById(std::string_view id) {
  // Current ids go first, so an alias equal to a real template id would have no effect.
  if (const auto* found = findExact(id)) return found;
  const auto& aliases = legacyStoryTemplateIds();
  const auto alias = std::find_if(aliases.begin(), aliases.end(), [&](const auto& a) { return a.first == id; });
  // The alias is followed for one step only, because its target goes to findExact and not back
  // through the aliases. The single pair above thus ends at the template built by fifteenBeat. A
  // pair whose target is itself an alias would find nothing. An id in neither list gives nullptr,
  // which callers have to check.
  return alias == aliases.end() ? nullptr : findExact(alias->second);
}

// Groups appear in the order in which their category first turns up in the list, not
// alphabetically: General with five templates, then Romance with one, then Mystery/Thriller with
// two. Because groups are created on demand, none is empty, and a new category needs no change
// here.
TemplatesByCategory templatesByCategory() {
  TemplatesByCategory groups;
  for (const auto& t : allStoryTemplates()) {
    auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == t.category; });
    if (it == groups.end()) {
      groups.emplace_back(t.category, std::vector<const StoryTemplate*>{});
      // Appending invalidates the end iterator held in it, so it is set anew to the group just
      // added before the push below uses it.
      it = groups.end() - 1;
    }
    // The address is that of the element in the static list, because the loop variable is a
    // reference. Looping by value would store pointers to a copy that is gone after each round.
    it->second.push_back(&t);
  }
  return groups;
}

}  // namespace tellwick::plotting
