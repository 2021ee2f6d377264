/*
 * Holds the general templates and looks templates up by id. Small helpers make the folders that
 * recur, one builder puts them together into full trees, and the list is built once on first use
 * and then shared. Lookups return pointers into that list and the tabletop list, so neither may
 * change after it is built. The scaffold service later turns the node trees into rows, in the
 * order written here.
 */
#include "features/projects/data/templates/document_format_template.h"

namespace tellwick::projects {

namespace {

// The folder is built on the first call and handed out by reference; each template that names it
// stores its own copy. The helpers after it work alike.
const ScaffoldNode& charactersFolder() {
  static const ScaffoldNode node = ScaffoldNode::folder("Characters", "characters");
  return node;
}
const ScaffoldNode& locationsFolder() {
  static const ScaffoldNode node = ScaffoldNode::folder("Locations", "locations");
  return node;
}
const ScaffoldNode& notesFolder() {
  static const ScaffoldNode node = ScaffoldNode::folder("Notes", "notes");
  return node;
}
const ScaffoldNode& researchFolder() {
  static const ScaffoldNode node = ScaffoldNode::folder("Research", "research");
  return node;
}
const ScaffoldNode& loreFolder() {
  static const ScaffoldNode node = ScaffoldNode::folder("Lore", "lore");
  return node;
}
const ScaffoldNode& itemsFolder() {
  static const ScaffoldNode node = ScaffoldNode::folder("Items", "items");
  return node;
}
const ScaffoldNode& sessionsFolder() {
  static const ScaffoldNode node = ScaffoldNode::folder("Sessions", "sessions");
  return node;
}

// The title must stay exactly "Manuscript": the story scaffolder searches the root folders for it
// by that text.
ScaffoldNode manuscript(std::vector<ScaffoldNode> children) {
  return ScaffoldNode::folder("Manuscript", "manuscript", std::move(children));
}

// The first scenes are stored as document JSON so that each paragraph keeps
// its script block type.
constexpr const char* kScreenplayScene =
    R"({"version":1,"nodes":[)"
    R"({"type":"paragraph","id":"s1_fade","text":{"text":"FADE IN:"},"metadata":{"exportBlockType":"transition"}},)"
    R"({"type":"paragraph","id":"s1_heading","text":{"text":"INT. LOCATION - DAY"},"metadata":{"exportBlockType":"sceneHeading"}},)"
    R"({"type":"paragraph","id":"s1_action","text":{"text":""},"metadata":{"exportBlockType":"action"}}]})";

// Has the same JSON envelope as the screenplay scene. The node ids are fixed text that must be
// unique within the document. An empty text leaves a blank block that already has its block type.
constexpr const char* kStagePlayScene =
    R"({"version":1,"nodes":[)"
    R"({"type":"paragraph","id":"sp1_heading","text":{"text":"SCENE 1"},"metadata":{"exportBlockType":"sceneHeading"}},)"
    R"({"type":"paragraph","id":"sp1_direction","text":{"text":""},"metadata":{"exportBlockType":"stageDirection"}}]})";

// Each entry is an aggregate filled by position: id, name, description, icon, project type, layout
// type, nodes. The first four are all strings, so swapping two of them or reordering the struct's
// fields still compiles and puts the text in the wrong place.
std::vector<DocumentFormatTemplate> buildGeneralTemplates() {
  const ScaffoldMetadata screenplayLayout{{"layoutPresetId", "screenplay"}};
  const ScaffoldMetadata stagePlayLayout{{"layoutPresetId", "stage_play"}};
  // The starters' title pages feed the compiled title page.
  const ScaffoldMetadata screenplayTitle{{"layoutPresetId", "screenplay"}, {"sectionType", "titlePage"}};
  const ScaffoldMetadata stagePlayTitle{{"layoutPresetId", "stage_play"}, {"sectionType", "titlePage"}};
  const ScaffoldMetadata proseTitle{{"sectionType", "titlePage"}};
  using Doc = ScaffoldNode;

  std::vector<DocumentFormatTemplate> list;
  // With no nodes, scaffoldProject inserts nothing and returns success.
  list.push_back({"blank", "Blank Project", "Start with an empty project and default folders.", "note_add",
                  ProjectType::general, WritingLayoutType::prose, {}});
  // Scaffolding numbers this tree depth first: Manuscript is 0, its chapter 1, Characters 2,
  // Locations 3, Notes 4 and Research 5.
  list.push_back({"novel", "Novel", "A novel with chapter structure and world-building folders.", "menu_book",
                  ProjectType::novel, WritingLayoutType::prose,
                  {manuscript({Doc::document("Chapter 1", "# Chapter 1\n\nBegin your story here.")}), charactersFolder(),
                   locationsFolder(), notesFolder(), researchFolder()}});
  list.push_back({"short_story", "Short Story", "A compact structure for short fiction.", "short_text",
                  ProjectType::shortStory, WritingLayoutType::prose,
                  {manuscript({Doc::document("Untitled Story", "# Untitled Story\n\nYour story begins here.")}),
                   notesFolder(), researchFolder()}});
  // The title page is Markdown with the default chapter type, while the scene is document JSON of
  // type scene; createNode tells the two formats apart by the content.
  list.push_back(
      {"screenplay", "Screenplay", "Industry-standard screenplay format with scene structure.", "movie",
       ProjectType::screenplay, WritingLayoutType::screenplay,
       {manuscript({Doc::document("Title Page", "# UNTITLED SCREENPLAY\n\nWritten by\n\nYour Name", screenplayTitle),
                    Doc::document("Scene 1", kScreenplayScene, screenplayLayout, "scene")}),
        charactersFolder(), notesFolder(), researchFolder()}});
  // Shares ProjectType::screenplay with the entry above; the layout type and the preset id set it
  // apart. The scene sits one level deeper here, at depth 2, because of the Act 1 folder.
  list.push_back(
      {"stage_play", "Stage Play", "Standard stage play format with acts and scenes.", "theater_comedy",
       ProjectType::screenplay, WritingLayoutType::stagePlay,
       {manuscript({Doc::document("Title Page", "# UNTITLED PLAY\n\nA Play in One Act\n\nby Your Name", stagePlayTitle),
                    ScaffoldNode::folder("Act 1", "manuscript",
                                         {Doc::document("Scene 1", kStagePlayScene, stagePlayLayout, "scene")})}),
        notesFolder(), researchFolder()}});
  list.push_back({"ttrpg_module", "TTRPG Module", "Adventure module for tabletop RPGs.", "castle",
                  ProjectType::ttrpgModule, WritingLayoutType::prose,
                  {manuscript({Doc::document("Introduction", "# Introduction\n\nDescribe your adventure module here.")}),
                   charactersFolder(), locationsFolder(), loreFolder(), itemsFolder(), sessionsFolder()}});
  list.push_back({"blog_post", "Blog Post", "Simple structure for a blog post or article.", "rss_feed",
                  ProjectType::general, WritingLayoutType::prose,
                  {manuscript({Doc::document("Post",
                                             "# Your Post Title\n\nIntroduce your topic here.\n\n## Section 1\n\n"
                                             "First section content.\n\n## Section 2\n\nSecond section content.\n\n"
                                             "## Conclusion\n\nWrap up your post.")}),
                   notesFolder(), researchFolder()}});
  // The eight sections take sort orders 1 to 8 in the order listed, so Notes gets 9 and Research
  // 10.
  list.push_back(
      {"research_paper", "Research Paper", "Academic paper with standard sections.", "science", ProjectType::research,
       WritingLayoutType::prose,
       {manuscript({
            Doc::document("Abstract", "# Abstract\n\nSummarize your research here."),
            Doc::document("Introduction", "# Introduction\n\nIntroduce your research topic and objectives."),
            Doc::document("Literature Review", "# Literature Review\n\nReview relevant prior work."),
            Doc::document("Methods", "# Methods\n\nDescribe your research methodology."),
            Doc::document("Results", "# Results\n\nPresent your findings."),
            Doc::document("Discussion", "# Discussion\n\nInterpret your results."),
            Doc::document("Conclusion", "# Conclusion\n\nSummarize key findings and implications."),
            Doc::document("References", "# References\n\nList your references here."),
        }),
        notesFolder(), researchFolder()}});
  list.push_back({"poetry", "Poetry Collection", "A collection of poems with simple structure.", "format_quote",
                  ProjectType::general, WritingLayoutType::prose,
                  {manuscript({Doc::document("Title Page", "# Collection Title\n\nby Your Name", proseTitle),
                               Doc::document("Poem 1",
                                             "# Poem Title\n\nFirst stanza goes here.\n\nSecond stanza goes here.")}),
                   notesFolder()}});
  return list;
}

const DocumentFormatTemplate* findIn(const std::vector<DocumentFormatTemplate>& list, std::string_view id) {
  for (const auto& t : list) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

}  // namespace

const std::vector<DocumentFormatTemplate>& generalFormatTemplates() {
  // A function-local static is initialised once, even with several threads calling, and does not
  // depend on the initialisation order of other source files.
  static const std::vector<DocumentFormatTemplate> list = buildGeneralTemplates();
  return list;
}

const DocumentFormatTemplate* findFormatTemplateById(std::string_view id) {
  // The general list has precedence, so a tabletop template reusing one of its ids could not be
  // reached here.
  if (const auto* found = findIn(generalFormatTemplates(), id)) return found;
  return findIn(tabletopFormatTemplates(), id);
}

const DocumentFormatTemplate* findFormatTemplateById(const std::optional<std::string>& id) {
  // The explicit string_view picks the other overload. A plain std::string converts to either
  // parameter type, so the call would be ambiguous without it.
  return id ? findFormatTemplateById(std::string_view(*id)) : nullptr;
}

}  // namespace tellwick::projects
