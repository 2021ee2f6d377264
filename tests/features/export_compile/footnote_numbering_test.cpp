#include <gtest/gtest.h>

#include "features/export/domain/usecases/compile/footnote_numbering.h"

namespace tellwick::exporting {
namespace {

ExportBlock notePara(const QString& text, std::vector<InlineSpan> spans = {}) {
  return ExportBlock(ExportBlockType::paragraph, text, Json::object(), std::nullopt, std::move(spans));
}

ExportBlock note(Json metadata, const QString& text) {
  return ExportBlock(ExportBlockType::footnote, text, std::move(metadata));
}

TEST(FootnoteNumbering, NumbersNotesAcrossDocumentsInReferenceOrder) {
  FootnoteNumbering numbering;
  // Older shape: text ids, referenced out of definition order.
  std::vector<ExportBlock> first{notePara("Sea[^b] and sky[^a]."), note(Json{{"noteKey", "a"}}, "Sky note."),
                                 note(Json{{"noteKey", "b"}}, "Sea note.")};
  numbering.numberDocument(first);
  EXPECT_EQ(first[0].text, "Sea[1] and sky[2].");
  EXPECT_EQ(first[1].metadata, (Json{{"id", 2}}));
  EXPECT_EQ(first[2].metadata, (Json{{"id", 1}}));

  // Stored numbers start again at 1 in every document; a note nothing refers
  // to follows; "[7]" names no note here and stays text.
  std::vector<ExportBlock> second{notePara("Again[^a] and [1] and [7].", {InlineSpan(14, 17, InlineStyle::bold)}),
                                  note(Json{{"noteKey", "a"}}, "Same key, other note."),
                                  note(Json{{"id", 1}}, "Numbered."), note(Json{{"id", 9}}, "Unreferenced.")};
  numbering.numberDocument(second);
  EXPECT_EQ(second[0].text, "Again[3] and [4] and [7].");
  EXPECT_EQ(second[0].spans, (std::vector<InlineSpan>{InlineSpan(13, 16, InlineStyle::bold)}));
  EXPECT_EQ(second[1].metadata.at("id"), 3);
  EXPECT_EQ(second[2].metadata.at("id"), 4);
  EXPECT_EQ(second[3].metadata.at("id"), 5);
  EXPECT_EQ(numbering.notesNumbered(), 5);

  // A document without notes is left as it is.
  std::vector<ExportBlock> plain{notePara("See [1].")};
  numbering.numberDocument(plain);
  EXPECT_EQ(plain[0].text, "See [1].");
}

}  // namespace
}  // namespace tellwick::exporting
