#include <gtest/gtest.h>

#include "features/research/domain/research_metadata.h"
#include "features/research/domain/research_text.h"

namespace tellwick::research {
namespace {

TEST(ResearchMetadataRead, TakesOnlyWellFormedObjectsAndPathsInTheOwnFolder) {
  using E = ResearchMetadataError;
  const struct {
    QString text;
    std::optional<E> error;
    std::optional<QString> path;
  } cases[] = {
      {QStringLiteral(R"({"mediaType":"image/png","localFilePath":"projects/p/research/a.png"})"), std::nullopt,
       QStringLiteral("projects/p/research/a.png")},
      {QStringLiteral(R"({"mediaType":"image/png","localFilePath":"projects\\p\\research\\a.png"})"), std::nullopt,
       QStringLiteral("projects/p/research/a.png")},
      {QStringLiteral("{}"), std::nullopt, std::nullopt},
      {QString(), E::notAnObject, std::nullopt},
      {QStringLiteral("[1]"), E::notAnObject, std::nullopt},
      {QStringLiteral("not json"), E::notAnObject, std::nullopt},
      {QStringLiteral(R"({"mediaType":5})"), E::wrongKind, std::nullopt},
      {QStringLiteral(R"({"mediaType":"text/plain","localFilePath":["a"]})"), E::wrongKind, std::nullopt},
      {QStringLiteral(R"({"localFilePath":"../../.ssh/id_rsa"})"), E::pathOutsideFolder, std::nullopt},
      {QStringLiteral(R"({"localFilePath":"/etc/passwd"})"), E::pathOutsideFolder, std::nullopt},
      {QStringLiteral(R"({"localFilePath":"C:\\Windows\\a.txt"})"), E::pathOutsideFolder, std::nullopt},
      {QStringLiteral(R"({"localFilePath":"\\\\server\\share\\a.txt"})"), E::pathOutsideFolder, std::nullopt},
      {QStringLiteral(R"({"localFilePath":"projects/other/research/x.txt"})"), E::pathOutsideFolder, std::nullopt},
      {QStringLiteral(R"({"localFilePath":"projects/p/research/.."})"), E::pathOutsideFolder, std::nullopt},
      {QStringLiteral(R"({"localFilePath":"projects/p/research/sub/x.txt"})"), E::pathOutsideFolder, std::nullopt},
      {QStringLiteral(R"({"pad":")") + QString(70000, QLatin1Char('x')) + QStringLiteral("\"}"), E::tooLarge,
       std::nullopt},
  };
  for (const auto& c : cases) {
    const auto read = ResearchMetadata::read(c.text, QStringLiteral("p"));
    ASSERT_EQ(read.ok(), !c.error) << c.text.left(80).toStdString();
    if (c.error) {
      EXPECT_EQ(read.error(), *c.error) << c.text.left(80).toStdString();
    } else {
      EXPECT_EQ(read.value().localFilePath, c.path) << c.text.toStdString();
    }
  }
  EXPECT_EQ(researchLoadFailedText(researchMetadataErrorText(E::notAnObject)),
            QStringLiteral("Failed to load research item: the metadata is not a JSON object"));
}

TEST(ResearchTextDecode, StrictUtf8AndTheTenMegabyteCut) {
  EXPECT_EQ(decodeResearchText("# Title\n*raw*", 13).value(), QStringLiteral("# Title\n*raw*"));
  // windows-1252 quotes are no UTF-8.
  const auto latin = decodeResearchText(QByteArray("caf\xe9 \x93quoted\x94"), 14);
  ASSERT_FALSE(latin.ok());
  EXPECT_EQ(latin.error(), kNotUtf8Text);

  // A 20 MB file: its first 10 MB and the line; a cut inside "é" drops that character, not the file.
  QByteArray first(kMaxShownTextBytes - 1, 'a');
  first.append("\xc3");  // the first byte of "é", cut off
  const auto cut = decodeResearchText(first, 20 * 1024 * 1024);
  ASSERT_TRUE(cut.ok());
  EXPECT_TRUE(cut.value().endsWith(QStringLiteral("a\n\nShowing the first 10 MB of 20.0 MB.")));
  EXPECT_EQ(cut.value().count(QLatin1Char('a')), kMaxShownTextBytes - 1);
  // The same incomplete byte at the very end of a whole file is an error.
  EXPECT_FALSE(decodeResearchText(QByteArray("ab\xc3"), 3).ok());
}

}  // namespace
}  // namespace tellwick::research
