// "The Digital Commons" (the research paper sample) and "Building in Public"
// (the blog sample): Markdown documents with headings, lists, a table and a
// task list.

#include <string>
#include <vector>

#include "features/samples/data/sample_writers.h"
#include "features/samples/data/writing_samples.h"

namespace tellwick::samples {

namespace {

struct Written {
  SampleDocument doc;
  // Points at one of the string literals below, which live for the whole run, so copying a Written
  // copies the pointer and not the text.
  const char* markdown;
};

// Writes the documents in list order and stops at the first failure, handing that error back.
// Documents written before it are not undone here, and an empty list succeeds without writing.
Result<void, DatabaseError> writeAll(const SeedWriter& writer, const std::string& projectId, const DateTime& time,
                                     const std::vector<Written>& documents) {
  for (const Written& w : documents) {
    if (auto done = writeSampleDocument(writer, projectId, time, w.doc, w.markdown); !done) return done;
  }
  return {};
}

// Creates the three root folders that both samples share. Each key is the prefix plus a fixed
// ending, so "rp" gives rp_folder_manuscript, rp_folder_notes and rp_folder_research. Documents
// name their parent by these exact keys, so a changed ending must be changed there too.
Result<void, DatabaseError> writeFolders(const SeedWriter& writer, const std::string& projectId, const DateTime& time,
                                         const char* prefix) {
  const std::string p(prefix);
  const struct {
    std::string key;
    const char* title;
    int order;
    const char* type;
  } folders[] = {{p + "_folder_manuscript", "Manuscript", 0, "manuscript"},
                 {p + "_folder_notes", "Notes", 1, "notes"},
                 {p + "_folder_research", "Research", 2, "research"}};
  for (const auto& f : folders) {
    // The key's c_str() stays valid for the whole call because the array outlives the loop, and
    // the row takes its own copy of the text.
    if (auto done = writeRootFolder(writer, projectId, time, f.key.c_str(), f.title, f.order, f.type); !done)
      return done;
  }
  return {};
}

// The md delimiter lets the texts hold quotes and parentheses freely, as a text ends only at a
// closing parenthesis followed by md and a quote. The abstract is the one text without a heading
// of its own, so its name comes from the document title alone.
const char* const kAbstract = R"md(Open-source software is built by communities that must decide who decides. This paper compares the governance models of four large open-source projects and asks how the way a project makes decisions shapes how it grows.

Drawing on contributor data and interviews, we find that governance models change predictably over a project's life, and that the most successful projects treat governance as something to be redesigned rather than inherited.

Keywords: open source, governance, commons, community, software foundations)md";

// The author-year citations in the paper have their entries in kReferences, so a source added here
// needs one there too.
const char* const kIntroduction = R"md(# Introduction

Much of the world's software infrastructure rests on projects that no single company owns. Ostrom (1990) showed that communities can govern shared resources without either markets or states; open-source projects are a digital test of that idea.

Yet research on open-source governance has mostly described single projects. We compare four, across their lifecycles, and make four contributions:

1. A comparative dataset of governance events in four projects
2. A typology of governance transitions
3. Evidence on the link between governance and contributor growth
4. Recommendations for maintainers designing governance)md";

// The subheadings carry the chapter number as plain text: 2.1 to 2.3 belong to the title "2.
// Literature Review" and to sort order 2 in createResearchContent. Moving the chapter means
// changing all three.
const char* const kLitReview = R"md(# Literature Review

## 2.1 Governance in Software Communities

Benkler (2006) described commons-based peer production as a third mode of organising work. O'Mahony and Ferraro (2007) traced how authority emerges in such communities.

## 2.2 Governance Archetypes

The literature distinguishes the benevolent dictator, the meritocratic committee and the foundation-led model (Raymond, 1999; Fogel, 2005).

## 2.3 Gaps in Current Research

Few studies follow governance over time, and fewer still compare projects, which is the gap this paper addresses.)md";

// Holds the one table of the two samples. The ---: cells align the contributor and founding
// columns to the right. Its four rows are the four projects that the abstract, introduction and
// findings speak of, so the count must stay the same in all of them.
const char* const kMethodology = R"md(# Methodology

## 3.1 Case Selection

We selected four projects that differ in governance model and age:

| Project | Governance | Contributors | Founded |
|---|---|---:|---:|
| Project A | Benevolent dictator | 1,200 | 2004 |
| Project B | Meritocratic committee | 3,400 | 1998 |
| Project C | Foundation-led | 8,900 | 2009 |
| Project D | Corporate-sponsored | 2,100 | 2014 |

## 3.2 Data Collection

We collected ten years of commit, mailing-list and issue-tracker data, and conducted twenty-four semi-structured interviews with maintainers and contributors.

## 3.3 Analysis Framework

Governance events were coded following Eghbal (2020) and compared across projects using an interrupted time-series design.)md";

const char* const kFindings = R"md(# Findings

## 4.1 Governance Model Correlations

Projects with documented decision processes retained new contributors for longer than projects without them.

## 4.2 Lifecycle Transitions

All four projects moved away from their founding governance model within eight years, usually after a conflict made the old model's limits visible.

## 4.3 The Governance-Growth Tension

Formal governance slowed decisions but widened participation; the fastest-growing periods followed, rather than preceded, a governance change.)md";

const char* const kDiscussion = R"md(# Discussion

Our findings suggest that governance is less a choice made once than a sequence of choices. We describe three lifecycle stages:

1. **Founding**: a small group decides informally, and speed matters most
2. **Growth**: decisions are written down, and legitimacy matters most
3. **Maturity**: institutions such as foundations hold the project, and continuity matters most

This echoes Ostrom's (1990) observation that durable commons adapt their rules over time.)md";

const char* const kConclusion = R"md(# Conclusion

For maintainers we recommend:

- Write down how decisions are made before the first conflict
- Review governance at each doubling of contributors
- Separate technical and community leadership as the project grows

Future research should:

1. Extend the comparison to smaller projects
2. Study governance in projects funded by grants
3. Follow contributors who leave after a governance change)md";

const char* const kReferences = R"md(# References

Benkler, Y. (2006). *The Wealth of Networks*. Yale University Press.

Eghbal, N. (2020). *Working in Public: The Making and Maintenance of Open Source Software*. Stripe Press.

Fogel, K. (2005). *Producing Open Source Software*. O'Reilly Media.

O'Mahony, S., & Ferraro, F. (2007). *The Emergence of Governance in an Open Source Community*. Academy of Management Journal.

Ostrom, E. (1990). *Governing the Commons*. Cambridge University Press.

Raymond, E. S. (1999). *The Cathedral and the Bazaar*. O'Reilly Media.

Weber, S. (2004). *The Success of Open Source*. Harvard University Press.)md";

// Goes into the Notes folder, not the manuscript. Its promise to anonymise projects matches the
// names Project A to Project D in kMethodology.
const char* const kInterview = R"md(# Interview Protocol

## Participant Selection

- Maintainers with commit rights for at least two years
- Contributors who left within a year of a governance change
- At least one foundation board member per project

## Question Areas

1. How are decisions made in the project today?
2. When did that last change, and why?
3. Who do you go to when you disagree with a decision?
4. What would you change about the project's governance?
5. Why did you start, or stop, contributing?

## Ethics

- Informed consent recorded before each interview
- Names and projects anonymised in all notes
- Recordings deleted after transcription)md";

// Sets the rules the later posts keep: the revenue, users and commits promised here are the three
// numbers in the bold line that opens kPost2 and kPost3.
const char* const kPost1 = R"md(# Why I Build in Public

I'm building a small product, and I'm going to show you everything: the code, the numbers and the mistakes.

## The Case for Transparency

- **Accountability**: a public log makes it harder to quietly give up
- **Feedback**: the people who will use it can tell me early when I'm wrong
- **Community**: other builders share what worked for them

## What I'm Building

A simple tool that turns a folder of Markdown notes into a searchable personal wiki.

## The Rules

1. A post every week, good week or bad
2. Real numbers: revenue, users, commits
3. No hype: if it didn't work, I say so
4. Reply to every comment)md";

// The constant's number runs one ahead of the week in the heading, because the first post is the
// introduction: kPost2 is week 1. The middle dots are not ASCII, so this file must stay UTF-8, as
// writeSampleDocument decodes the text with fromUtf8.
const char* const kPost2 = R"md(# Week 1: Choosing the Stack

**Revenue: $0 · Users: 0 · Commits: 23**

## The Language

I picked the language I already know best. The fastest stack is the one you don't have to learn.

## The Database

One file on disk. Nothing to run, nothing to pay for, and it will scale further than I will this year.

## Hosting

A single small server. I can move when I have the problem of too many users.

## Lessons

Boring choices leave energy for the interesting problem, which is the product itself.)md";

const char* const kPost3 = R"md(# Week 2: First Users

**Revenue: $0 · Users: 14 · Commits: 41**

## What Worked

- Posting a short demo video instead of a long description
- Asking three friends to try it while I watched

## What Broke

- Search choked on notes with very long lines
- The sign-up email landed in spam for half the testers

## What I'm Fixing

- Line handling in the indexer
- Email authentication records for the domain

## Lesson

Watching one person use the product taught me more than a week of guessing.)md";

// The planned topics are Markdown task items: a space between the brackets leaves the box open, an
// x would tick it.
const char* const kCalendar = R"md(# Content Calendar

## Recurring Posts

- **Weekly update**: every Monday, numbers first
- **Deep dive**: once a month, one technical problem in detail
- **Ask me anything**: quarterly, from readers' questions

## Planned Topics

- [ ] Pricing: how I chose the first price
- [ ] The first paying customer
- [ ] What I got wrong about search
- [ ] Burnout and pacing
- [ ] Six months of numbers

## Distribution

- Newsletter on the day of each post
- A short thread with the week's chart
- Cross-post the deep dives to developer forums)md";

}  // namespace

// Writes the folders first, so that the parents stand before the eight chapters and the note that
// name them. Keys, parents and the project id are still seed keys here and are mapped to stored
// ids when each row is written.
Result<void, DatabaseError> createResearchContent(const SeedWriter& writer, const std::string& projectId,
                                                  const std::string& /*userId*/, const DateTime& time) {
  if (auto done = writeFolders(writer, projectId, time, "rp"); !done) return done;
  // Must spell the key that writeFolders builds from the prefix "rp", since a document finds its
  // parent by this text alone.
  const char* m = "rp_folder_manuscript";
  // Fills in what the chapters share: the manuscript folder as parent, depth 1 just below a root
  // folder at depth 0, and the type "chapter". Synopsis and word target stay empty, and the fields
  // after them keep the struct's defaults.
  const auto chapter = [m](const char* key, const char* title, int order, const char* status,
                           std::optional<std::string> metadata = std::nullopt) {
    return SampleDocument{key, m, title, order, 1, "chapter", status, std::move(metadata), std::nullopt,
                          std::nullopt};
  };
  // The abstract takes sort order 0, so the order of each numbered chapter equals the number in
  // its title: "3. Methodology" is 3. The references follow at 7, marked as an appendix by their
  // metadata. The note starts again at 0 because it is ordered within its own folder, and its
  // closing false keeps it out of the compile.
  return writeAll(writer, projectId, time,
                  {{chapter("rp_abstract", "Abstract", 0, "revised"), kAbstract},
                   {chapter("rp_introduction", "1. Introduction", 1, "revised"), kIntroduction},
                   {chapter("rp_lit_review", "2. Literature Review", 2, "draft"), kLitReview},
                   {chapter("rp_methodology", "3. Methodology", 3, "draft"), kMethodology},
                   {chapter("rp_findings", "4. Findings", 4, "draft"), kFindings},
                   {chapter("rp_discussion", "5. Discussion", 5, "draft"), kDiscussion},
                   {chapter("rp_conclusion", "6. Conclusion", 6, "draft"), kConclusion},
                   {chapter("rp_references", "References", 7, "draft", R"({"sectionType":"appendix"})"),
                    kReferences},
                   {{"rp_note_methodology", "rp_folder_notes", "Interview Protocol", 0, 1, "note", "final",
                     std::nullopt, std::nullopt, std::nullopt, false},
                    kInterview}});
}

// Takes the same steps as createResearchContent with the prefix "bl". The three posts stand at
// final, revised and draft, so the sample shows a document at each of these stages.
Result<void, DatabaseError> createBlogContent(const SeedWriter& writer, const std::string& projectId,
                                              const std::string& /*userId*/, const DateTime& time) {
  if (auto done = writeFolders(writer, projectId, time, "bl"); !done) return done;
  const char* m = "bl_folder_manuscript";
  // Read the braces from the outside in: the list, a Written, then its SampleDocument. Values go
  // by position, so in bl_post1 the empty metadata must stand before the synopsis and the empty
  // word target after it.
  return writeAll(
      writer, projectId, time,
      {{{"bl_post1", m, "Why I Build in Public", 0, 1, "chapter", "final", std::nullopt,
         "Manifesto post explaining the build-in-public philosophy.", std::nullopt},
        kPost1},
       {{"bl_post2", m, "Week 1: Choosing the Stack", 1, 1, "chapter", "revised", std::nullopt, std::nullopt,
         std::nullopt},
        kPost2},
       {{"bl_post3", m, "Week 2: First Users", 2, 1, "chapter", "draft", std::nullopt, std::nullopt, std::nullopt},
        kPost3},
       {{"bl_note_calendar", "bl_folder_notes", "Content Calendar", 0, 1, "note", "draft", std::nullopt,
         std::nullopt, std::nullopt, false},
        kCalendar}});
}

}  // namespace tellwick::samples
