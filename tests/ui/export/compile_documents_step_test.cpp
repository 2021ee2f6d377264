// The Documents step and the health card inside the compile studio, driven
// with the mouse: which items are listed and where, selecting under a filter,
// removing a filter chip, the compendium section and the word total.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <nlohmann/json.hpp>

#include "core/widgets/vertical_stepper.h"
#include "features/export/presentation/compile_documents_step.h"
#include "features/export/presentation/compile_screen.h"
#include "features/export/presentation/export_health_card.h"

namespace tellwick::exporting {
namespace {

using binder::DocumentEntity;
using binder::DocumentType;

// Builds a document with a title, some text and a fixed count of 100 words, so a test sees only
// the oddities it sets itself. The count is not derived from the content, which is a single word.
// With a null parent, parentId is left unset and the document sits at the top level.
DocumentEntity stepDoc(const char* id, const char* title, int order, const char* parent = nullptr, int depth = 0) {
  DocumentEntity d;
  d.id = id;
  d.projectId = "p1";
  d.title = title;
  d.sortOrder = order;
  d.depth = depth;
  if (parent) d.parentId = parent;
  d.wordCount = 100;
  d.content = "Text";
  return d;
}

// A folder that can be selected for export: the "part" section type in its metadata sets it apart
// from a plain folder, which the step does not list. The id doubles as the title.
DocumentEntity stepPart(const char* id, int order) {
  DocumentEntity d = stepDoc(id, id, order);
  d.isFolder = true;
  d.documentType = DocumentType::folder;
  d.metadata = nlohmann::json{{"sectionType", "part"}};
  return d;
}

// Opens a real compile screen at the Documents step. The compile callback captures this, so a
// harness must not be moved after it is built.
struct StepHarness {
  std::vector<CompileSettings> compiled;
  std::unique_ptr<CompileScreen> screen;

  explicit StepHarness(std::vector<DocumentEntity> documents) {
    // No author is given here, which later yields one of the health card's warnings.
    CompileScreenArgs args;
    args.projectId = "p1";
    args.projectTitle = "Night Train";
    args.documents = std::move(documents);
    args.onCompile = [this](const CompileSettings& s) { compiled.push_back(s); };
    screen = std::make_unique<CompileScreen>(std::move(args));
    screen->resize(1000, 900);
    screen->show();
    // Step indexes start at 0; index 1 is the Documents step.
    screen->openStep(1);
  }
  CompileDocumentsStep& step() { return *screen->documentsStep(); }
  // Collects the ids of all tiles in display order, including those hidden in a collapsed
  // compendium section. What a filter leaves is read through visibleIds() instead.
  QStringList listed() {
    QStringList ids;
    for (auto* t : step().tiles()) ids << t->documentId();
    return ids;
  }
  // Replaces both filters at once, and an empty list means no restriction of that kind. The
  // selection is carried over by copyWith, so filtering alone does not change what will be
  // exported.
  void filter(const QStringList& statuses, const QStringList& labels) {
    screen->updateSettings(screen->settings().copyWith({.statusFilter = statuses, .labelFilter = labels}));
  }
};

TEST(CompileDocumentsStepTest, TreeOrderPartsAndIndentation) {
  DocumentEntity plainFolder = stepDoc("f", "Notes", 2);
  plainFolder.isFolder = true;
  plainFolder.documentType = DocumentType::folder;
  // Given in stored sort order: the two parts' children interleave by it.
  StepHarness h({stepPart("A", 0), stepDoc("a0", "A zero", 0, "A", 1), stepDoc("b0", "B zero", 0, "B", 1),
                 stepPart("B", 1), stepDoc("a1", "A one", 1, "A", 1), stepDoc("b1", "B one", 1, "B", 1),
                 plainFolder});
  // Sort order alone would give A, a0, b0, B, a1, b1; grouping by parent puts each part's children
  // right below it. b0 is even given before its parent B, so the order of the input cannot be
  // relied on. The plain folder "f" is left out.
  EXPECT_EQ(h.listed(), (QStringList{"A", "a0", "a1", "B", "b0", "b1"}));
  CompileDocumentTile* part = h.step().tile("A");
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->subtitle(), QString::fromUtf8("100 words \u2022 Folder \u2022 Part"));
  EXPECT_TRUE(part->isChecked()) << "a part folder is selectable and starts selected";
  // A click anywhere on the tile toggles it, not just one on its check box.
  QTest::mouseClick(part, Qt::LeftButton);
  EXPECT_FALSE(h.screen->settings().includedDocumentIds.contains("A"));
  EXPECT_FALSE(part->isChecked());
  // Six items are listed and one was just switched off, which leaves 5. The unlisted folder is not
  // counted.
  EXPECT_EQ(h.screen->stepper()->header(1)->accessibleName(), "Documents, 5 selected");
  // Switching off part A did not touch its children: a0 was still selected, so this click takes
  // the count from 5 to 4.
  QTest::mouseClick(h.step().tile("a0"), Qt::LeftButton);
  EXPECT_FALSE(h.screen->settings().includedDocumentIds.contains("a0"));
  EXPECT_EQ(h.step().accessibleName(), "Document selection. 4 of 6 documents selected.");
}

TEST(CompileDocumentsStepTest, SelectAllUnderAFilterAndRemovingChips) {
  DocumentEntity revised = stepDoc("r", "Revised", 0);
  revised.status = binder::DocumentStatus::revised;
  // The counts 10, 20 and 40 give every combination a different sum, so the total alone tells
  // which documents are selected.
  revised.wordCount = 10;
  DocumentEntity draft = stepDoc("d", "Draft", 1);
  draft.wordCount = 20;
  DocumentEntity blue = stepDoc("b", "Blue draft", 2);
  blue.colorLabel = "blue";
  blue.wordCount = 40;
  StepHarness h({revised, draft, blue});
  EXPECT_EQ(h.step().wordTotal()->text(), "70 words");
  // isVisibleTo asks whether the line would show if the screen did, so the answer depends on the
  // line's own state and that of its parents below the screen.
  EXPECT_FALSE(h.step().showingLine()->isVisibleTo(h.screen.get()));

  h.filter({"revised"}, {});
  EXPECT_EQ(h.step().visibleIds(), QStringList{"r"});
  EXPECT_EQ(h.step().showingLine()->text(), "Showing 1 of 3 documents");
  EXPECT_EQ(h.step().wordTotal()->text(), "70 words") << "hidden selected documents still count";
  EXPECT_EQ(h.step().selectAllButton()->accessibleName(), "Select all 1 visible documents");
  // Under a filter this replaces the selection instead of adding to it: "d" and "b" were selected
  // but hidden and are now dropped, so the total falls from 70 to 10.
  QTest::mouseClick(h.step().selectAllButton(), Qt::LeftButton);
  EXPECT_EQ(h.screen->settings().includedDocumentIds, DocumentIdSet({"r"}));
  EXPECT_EQ(h.step().wordTotal()->text(), "10 words");

  // The two kinds of filter must both match. "d" and "b" are drafts, as stepDoc leaves the status
  // at its default, but only "b" carries the blue label.
  h.filter({"draft"}, {"blue"});
  // Fatal, because the chips are indexed below. Status chips come before label chips.
  ASSERT_EQ(h.step().filterChips().size(), 2u);
  EXPECT_EQ(h.step().filterChips()[0]->text(), "Status: draft");
  EXPECT_EQ(h.step().filterChips()[1]->text(), "Label: blue");
  EXPECT_EQ(h.step().visibleIds(), QStringList{"b"});
  // Removes this one filter and keeps the status filter, so "d" comes back while "r" stays hidden.
  QTest::mouseClick(h.step().filterChips()[1], Qt::LeftButton);
  EXPECT_EQ(h.screen->settings().labelFilter, QStringList());
  EXPECT_EQ(h.step().visibleIds(), (QStringList{"d", "b"}));
  // The chips are fetched anew for each click, since the list changes with the filters.
  QTest::mouseClick(h.step().filterChips()[0], Qt::LeftButton);
  EXPECT_EQ(h.step().visibleIds(), (QStringList{"r", "d", "b"}));
  EXPECT_FALSE(h.step().showingLine()->isVisibleTo(h.screen.get()));
  QTest::mouseClick(h.step().clearAllButton(), Qt::LeftButton);
  EXPECT_TRUE(h.screen->settings().includedDocumentIds.isEmpty());
}

TEST(CompileDocumentsStepTest, CompendiumSectionBadgesAndTheHealthCard) {
  // By sort order the spell would come second, between "pr" and "sc". Its entity type moves it to
  // the compendium section, after the ordinary documents.
  DocumentEntity spell = stepDoc("sp", "Fireball", 1);
  spell.metadata = nlohmann::json{{"ymraEntityType", "spell"}};
  DocumentEntity print = stepDoc("pr", "Maps", 0);
  print.metadata = nlohmann::json{{"formatInclusion", "printOnly"}};
  // This title still counts as missing on the health card, in spite of the text and the spaces
  // around it.
  DocumentEntity scene = stepDoc("sc", " Untitled Scene ", 2);
  scene.documentType = DocumentType::scene;
  StepHarness h({print, spell, scene});
  EXPECT_EQ(h.listed(), (QStringList{"pr", "sc", "sp"})) << "entries after the ordinary documents";
  EXPECT_EQ(h.step().tile("pr")->badge(), "Print");
  EXPECT_EQ(h.step().tile("sp")->subtitle(), QString::fromUtf8("100 words \u2022 Spell"));
  EXPECT_EQ(h.step().tile("sp")->kindIcon(), "bolt");
  EXPECT_EQ(h.step().compendiumHeader()->text(), "Compendium Entities (1)");
  // The compendium section starts collapsed: its tile exists and is selected but hidden, and a
  // note is shown until the header is clicked.
  EXPECT_FALSE(h.step().tile("sp")->isVisibleTo(h.screen.get()));
  EXPECT_TRUE(h.step().compendiumNote()->isVisibleTo(h.screen.get()));
  QTest::mouseClick(h.step().compendiumHeader(), Qt::LeftButton);
  EXPECT_TRUE(h.step().tile("sp")->isVisibleTo(h.screen.get()));
  // Documents start selected, so these two clicks take the spell and the print document out of the
  // export.
  QTest::mouseClick(h.step().tile("sp"), Qt::LeftButton);
  QTest::mouseClick(h.step().tile("pr"), Qt::LeftButton);

  // Only the scene is left: its title warning.
  h.screen->openStep(3);
  ExportHealthCard* card = h.screen->healthCard();
  // One warning comes from the scene's title and one from the missing author.
  EXPECT_EQ(card->warnings(), (QStringList{R"(1 document has no title and will appear as "Untitled".)",
                                           "Metadata for title page is incomplete: author is blank."}));
  EXPECT_EQ(card->title()->text(), "Export Health Checks (2 warnings)");
  // Only the scene's 100 words are left of the 300 that were selected at the start.
  EXPECT_EQ(h.screen->summaryValue("Word Count"), "100 words");
  // Filling in the author clears that warning at once. The card pointer fetched earlier stays in
  // use, so the card must update in place.
  QTest::keyClicks(h.screen->authorField(), "Ann");
  EXPECT_EQ(card->title()->text(), "Export Health Checks (1 warning)");
  EXPECT_EQ(card->accessibleName(), "Export health checks found 1 warnings. Warnings do not block export.");
  QTest::mouseClick(card->reviewButton(), Qt::LeftButton);
  // The review button leads back to the Documents step, where the remaining warning can be dealt
  // with.
  EXPECT_EQ(h.screen->currentStep(), 1);
}

}  // namespace
}  // namespace tellwick::exporting
