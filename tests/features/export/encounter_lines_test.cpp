// An encounter's creatures and terrain reach the page in every text writer,
// beside its difficulty and tier.

#include <gtest/gtest.h>

#include <functional>

#include "features/export/domain/usecases/export_fountain.h"
#include "features/export/domain/usecases/export_rtf.h"

namespace tellwick::exporting {
namespace {

// Encodes one encounter and a following paragraph through both writers and looks for the same
// seven strings in each result. The title is built from metadata: difficulty "moderate" and tier
// "1" must come out as "Encounter (moderate, Tier 1)".
TEST(EncounterLines, EachWriterPrintsTheTitleCreaturesAndTerrain) {
  const ExportBlock encounter(ExportBlockType::encounterBlock, QString(),
                              Json{{"difficulty", "moderate"},
                                   {"tier", "1"},
                                   {"creatures", "3x Giant Spider (Tier 1)"},
                                   {"terrain", "Webs, dim green light"},
                                   {"description", "The nest waits above."}});
  const ExportBlock after(ExportBlockType::paragraph, QStringLiteral("The woods fall silent."));
  const struct {
    const char* writer;
    // The lambdas hold encounter and after by reference, so both blocks must outlive the loop that
    // calls write.
    std::function<QString()> write;
  } writers[] = {
      {"rtf", [&] { return QString::fromUtf8(ExportRtf().exportFromBlocks({encounter, after}, {})); }},
      {"fountain", [&] { return ExportFountain().exportFromBlocks({encounter, after}, QStringLiteral("T"), std::nullopt); }},
  };
  for (const auto& w : writers) {
    SCOPED_TRACE(w.writer);
    const QString out = w.write();
    qsizetype at = 0;
    // In this order, each once.
    for (const char* part : {"Encounter (moderate, Tier 1)", "The nest waits above.", "Creatures:", "3x Giant Spider (Tier 1)",
                             "Terrain:", "Webs, dim green light", "The woods fall silent."}) {
      // The search resumes at the start of the previous hit, which is enough to prove order. The
      // count below catches a part printed twice, which this search alone would pass over.
      const qsizetype found = out.indexOf(QString::fromUtf8(part), at);
      EXPECT_GE(found, 0) << part << "\n" << out.toStdString();
      // A missing part leaves the position alone, so later parts are still looked for from the
      // last hit.
      if (found >= 0) at = found;
      EXPECT_EQ(out.count(QString::fromUtf8(part)), 1) << part;
    }
  }
  // A heading-only encounter from the quick insert keeps its own title.
  const ExportBlock heading(ExportBlockType::encounterBlock, QStringLiteral("Action Sequence: Difficulty"));
  // With no metadata the block's own text is the title. Fountain must also end the line right
  // after it.
  EXPECT_TRUE(ExportFountain().exportFromBlocks({heading}, QStringLiteral("T"), std::nullopt)
                  .contains(QStringLiteral("Action Sequence: Difficulty\n")));
  EXPECT_TRUE(QString::fromUtf8(ExportRtf().exportFromBlocks({heading}, {})).contains(QStringLiteral("Action Sequence: Difficulty")));
}

}  // namespace
}  // namespace tellwick::exporting
