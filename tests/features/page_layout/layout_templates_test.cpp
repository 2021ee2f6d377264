/*
 * Checks page templates from definition to use: the built-in set, how a page's template turns into
 * locked elements beneath the stored ones, how a custom template is exported as JSON, and how
 * elements are fitted to another page size. A template's elements are kept as JSON text and read
 * back into definitions, so several tests feed that text in directly and look at what survives.
 * Export reads the same text, which is why damaged input is followed through to the exported file.
 * The last test covers the frame that auto layout plans from a page's size and margins.
 */
#include <QFile>
#include <gmock/gmock.h>

#include "features/page_layout/domain/usecases/auto_layout_generator.h"
#include "features/page_layout/domain/usecases/built_in_templates.h"
#include "features/page_layout/domain/usecases/template_export_import.h"
#include "features/page_layout/domain/usecases/template_fitting.h"
#include "features/page_layout/domain/usecases/template_resolver.h"
#include "platform/json/json.h"
#include "platform/log/debug_log.h"
#include "support/outside_programs.h"
#include "support/test_support.h"

namespace tellwick::page_layout {
namespace {

using ::testing::ElementsAre;

// Reads a fixture compiled in as a Qt resource. The expectation does not stop the test, so a
// missing fixture is reported by name and an empty string goes on to the caller's comparison.
QString templateFixture(const QString& name) {
  QFile file(QStringLiteral(":/fixtures/") + name);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
  return QString::fromUtf8(file.readAll());
}

// Ids are compared as an ordered list together with their element counts, so adding, removing or
// reordering a built-in template means changing this list too.
TEST(BuiltInTemplates, TheEightInOrderWithTheirStoredDoubles) {
  std::vector<std::pair<QString, std::size_t>> seen;
  for (const BuiltInTemplate& t : builtInTemplates()) seen.emplace_back(t.id, t.elements.size());
  const std::vector<std::pair<QString, std::size_t>> expected = {
      {QStringLiteral("builtin-single-column"), 1}, {QStringLiteral("builtin-two-column"), 2},
      {QStringLiteral("builtin-sidebar-body"), 2},  {QStringLiteral("builtin-full-page-image"), 1},
      {QStringLiteral("builtin-image-caption"), 2}, {QStringLiteral("builtin-title-page"), 3},
      {QStringLiteral("builtin-ttrpg-encounter"), 4}, {QStringLiteral("builtin-ttrpg-two-column"), 3}};
  EXPECT_EQ(seen, expected);

  const auto title = getBuiltInTemplate(QStringLiteral("builtin-title-page"));
  ASSERT_TRUE(title);
  EXPECT_EQ(title->name, QStringLiteral("Title Page"));
  EXPECT_EQ(title->iconName, QStringLiteral("title"));
  // EXPECT_EQ on doubles is exact. Centring 403.2 on a width of 612 gives 104.4 on paper, but the
  // stored double is a neighbouring value, and tidying it to 104.4 would fail here and in the dump
  // below.
  EXPECT_EQ(title->elements[0].x, 104.39999999999998);
  // Pins the written form: member order, whole reals keeping their ".0" while zIndex stays an
  // integer, and the style nested as escaped text instead of an object.
  EXPECT_EQ(dumpJson(title->elements[0].toJson()),
            R"({"type":"textFrame","x":104.39999999999998,"y":237.6,"width":403.2,"height":72.0,)"
            R"("styleJson":"{\"textAlignment\":\"center\",\"fontSize\":36}","zIndex":0})");
  const auto encounter = getBuiltInTemplate(QStringLiteral("builtin-ttrpg-encounter"));
  EXPECT_EQ(encounter->elements[3].type, LayoutElementType::ttrpgBlock);
  EXPECT_EQ(encounter->elements[3].styleJson,
            QStringLiteral(R"({"fillColorHex":"FFF5F0E0","borderColorHex":"FF8B7355","borderWidth":1.0,)"
                           R"("cornerRadius":4.0,"padding":12.0})"));

  // Ids match exactly: a trailing space, a capital letter, an empty id and an unknown one all find
  // nothing, through either lookup.
  for (const char* id : {"builtin-single-column ", "Builtin-two-column", "", "custom-1"}) {
    EXPECT_FALSE(getBuiltInTemplate(QString::fromLatin1(id))) << id;
    EXPECT_FALSE(TemplateResolver::resolveBuiltInTemplateElements(QString::fromLatin1(id))) << id;
  }
  EXPECT_FALSE(TemplateResolver::resolveBuiltInTemplateElements(std::nullopt));
}

// A stored element replaces a template element by carrying its generated id in templateElementId.
// That id holds the element's index in the template, so reordering a template's elements would tie
// existing overrides to different ones.
TEST(TemplateResolver, TemplateElementsLieLockedBeneathTheStoredOnesAndOverridesReplaceThem) {
  LayoutPage page;
  page.id = QStringLiteral("pg");
  page.projectId = QStringLiteral("p1");
  page.templateId = QStringLiteral("builtin-two-column");
  const auto defs = *TemplateResolver::resolveBuiltInTemplateElements(page.templateId);
  // The time is passed in, so createdAt can be compared exactly.
  const DateTime now = DateTime::utc(2031, 3, 5);

  const auto plain = TemplateResolver::resolveElements(page, {}, defs, now);
  ASSERT_EQ(plain.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(plain[i].id, QStringLiteral("tmpl::builtin-two-column::%1").arg(i));
    EXPECT_EQ(plain[i].templateElementId, plain[i].id);
    // Template elements count up from -1000, here -1000 and -999, which keeps their own order and
    // puts them below a stored element at zero or more.
    EXPECT_EQ(plain[i].zIndex, -1000 + static_cast<int>(i));
    EXPECT_TRUE(plain[i].locked);
    EXPECT_TRUE(plain[i].isTemplateElement);
    EXPECT_EQ(plain[i].pageId, QStringLiteral("pg"));
    EXPECT_EQ(plain[i].x, defs[i].x);
    EXPECT_EQ(plain[i].createdAt, now);
  }

  LayoutElement override;
  override.id = QStringLiteral("mine");
  // Names template element 0 as the one replaced, while the override keeps its own id "mine".
  override.templateElementId = QStringLiteral("tmpl::builtin-two-column::0");
  LayoutElement other;
  other.id = QStringLiteral("other");
  const auto overridden = TemplateResolver::resolveElements(page, {override, other}, defs, now);
  ASSERT_EQ(overridden.size(), 3u);
  // Element 0 is gone, yet the remaining one is still numbered 1: indices come from the template,
  // not from what is left. The stored elements follow in the order given, unchanged.
  EXPECT_EQ(overridden[0].id, QStringLiteral("tmpl::builtin-two-column::1"));
  EXPECT_EQ(overridden[1], override);
  EXPECT_EQ(overridden[2], other);

  // No template, or no definitions: the stored elements alone.
  LayoutPage bare = page;
  // Each of the two calls takes away just one thing, first the template id and then the
  // definitions, so either one missing is shown to be enough.
  bare.templateId.reset();
  EXPECT_EQ(TemplateResolver::resolveElements(bare, {other}, defs, now), std::vector<LayoutElement>{other});
  EXPECT_EQ(TemplateResolver::resolveElements(page, {other}, {}, now), std::vector<LayoutElement>{other});
}

class TemplateFileTest : public testing::TempDirTest {
 protected:
  // Fixes id, name and description and leaves the page size at its default, so that a test varies
  // the stored element text alone.
  static LayoutTemplate card(QString elementsJson) {
    LayoutTemplate t;
    t.id = QStringLiteral("t-card");
    t.name = QStringLiteral("Card");
    t.description = QStringLiteral("Custom template");
    t.elementsJson = std::move(elementsJson);
    return t;
  }
};

TEST_F(TemplateFileTest, PositionsBecomeFractionsOfThePageInTwoSpaceJson) {
  // On a page of 612 by 792 this element gives round fractions: 306 / 612 and 396 / 792 are 0.5,
  // 153 / 612 and 198 / 792 are 0.25.
  TemplateElementDef def{LayoutElementType::ttrpgBlock, 306, 396, 153, 198, QStringLiteral(R"({"padding":4})"),
                         std::nullopt, 2};
  const QString exported = TemplateExportImport::exportTemplate(card(writeTemplateElements({def})));
  // The export has no final newline and the fixture file does, so one is added before the texts
  // are compared.
  EXPECT_EQ(exported + QLatin1Char('\n'), templateFixture(QStringLiteral("template_file.json")));

  QFile file(path(QStringLiteral("Card") + QLatin1String(kTemplateFileSuffix)));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(exported.toUtf8());
  // Closing flushes the file; the programs below open it by name and would otherwise risk reading
  // it incomplete.
  file.close();
  // With -e, jq's exit code follows the result of the filter, so 0 means that version is 1 and not
  // merely that the file parses.
  const auto jq = testing::runOutsideProgram("jq", {"-e", ".version == 1", file.fileName()}, "jq");
  ASSERT_TRUE(jq);
  EXPECT_EQ(jq->exitCode, 0) << jq->output.toStdString();
  const auto python = testing::runOutsideProgram("python3", {"-m", "json.tool", file.fileName()}, "python3");
  ASSERT_TRUE(python);
  EXPECT_EQ(python->exitCode, 0) << python->errors.toStdString();

  // A stored page size is the divisor; a size of 0 gives fractions of 0.
  LayoutTemplate sized = card(writeTemplateElements({def}));
  // x becomes 306 / 306 = 1.0. Dividing 396 by the zero height would give infinity, which JSON
  // cannot express, hence the 0.0 expected below.
  sized.pageWidthPt = 306;
  sized.pageHeightPt = 0;
  const Json json = parseJson(TemplateExportImport::exportTemplate(sized)).value();
  EXPECT_EQ(json["pageWidth"], 306.0);
  EXPECT_EQ(json["elements"][0]["xPercent"], 1.0);
  EXPECT_EQ(json["elements"][0]["yPercent"], 0.0);
}

// Any damaged item empties the whole list; the file is still written, and
// the log names the template, never its text.
TEST_F(TemplateFileTest, DamagedStoredElementsReadAsNoneWithOneLogLine) {
  // Some cases are near misses. "no height" offers heightPercent, which does not stand in for
  // height; "300 nested lists" has balanced brackets and is still refused; "one bad of two" starts
  // with a valid item that is lost along with the bad one; "text style" gives an object where a
  // string holding JSON is required.
  const std::vector<std::pair<const char*, QString>> damaged = {
      {"truncated", QStringLiteral(R"([{"type":"textFrame","x":54.0,"y":)")},
      {"no height", QStringLiteral(R"([{"type":"textFrame","x":1,"y":2,"width":3,"heightPercent":0.5}])")},
      {"negative width", QStringLiteral(R"([{"type":"textFrame","x":1,"y":2,"width":-1,"height":3}])")},
      {"NaN as text", QStringLiteral(R"([{"type":"textFrame","x":"NaN","y":2,"width":1,"height":3}])")},
      {"2 MiB of spaces", QString(2 * 1024 * 1024, QLatin1Char(' '))},
      {"300 nested lists", QString(300, QLatin1Char('[')) + QString(300, QLatin1Char(']'))},
      {"not a list", QStringLiteral(R"({"type":"textFrame"})")},
      {"one bad of two", QStringLiteral(R"([{"type":"textFrame","x":1,"y":2,"width":1,"height":3},)"
                                        R"({"type":7,"x":1,"y":2,"width":1,"height":3}])")},
      {"text style", QStringLiteral(R"([{"type":"textFrame","x":1,"y":2,"width":1,"height":3,"styleJson":{}}])")},
  };
  for (const auto& [name, text] : damaged) {
    SCOPED_TRACE(name);
    LayoutTemplate t = card(text);
    t.id = QStringLiteral("t-") + QString::fromLatin1(name);
    // Created anew for each case and before the read, so the count below covers this one read.
    LogCapture log;
    EXPECT_TRUE(t.elementDefinitions().empty());
    // An assertion, because the next lines index the first log line.
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].contains(t.id));
    // The 2 MiB and the nested-list texts are far longer than 300 characters, so a log line that
    // quoted them whole would fail here.
    EXPECT_LT(log.lines()[0].size(), 300);
    // Comes after the log checks because export reads the same damaged text again and could add
    // lines of its own.
    EXPECT_EQ(parseJson(TemplateExportImport::exportTemplate(t)).value()["elements"], Json::array());
  }
  EXPECT_EQ(parseJson(TemplateExportImport::exportTemplate(card(QStringLiteral("[]")))).value()["elements"],
            Json::array());
  // Parsing cannot tell how an empty list was laid out, so the raw text is searched as well: the
  // brackets stay together on one line despite the indentation.
  EXPECT_TRUE(TemplateExportImport::exportTemplate(card(QStringLiteral("[]"))).contains(QStringLiteral("\"elements\": []")));
}

TEST(TemplateElementDef, IntegersBecomeRealsAndOptionalMembersMayBeAbsent) {
  // An unknown type name such as "hexagon" falls back to textFrame, whereas a type that is not a
  // string (the 7 in the damaged cases) rejects the list. An absent zIndex reads as 0 and 7.0 as
  // 7. contentJson remains JSON text, so its inner quotes are kept.
  const auto read = readTemplateElements(
      QStringLiteral(R"([{"type":"shapeEllipse","x":1,"y":2,"width":3,"height":4},)"
                     R"({"type":"hexagon","x":0.5,"y":0,"width":0,"height":0,"contentJson":"\"Hi\"","zIndex":7.0}])"));
  ASSERT_TRUE(read.ok()) << read.error().toStdString();
  EXPECT_THAT(*read, ElementsAre(TemplateElementDef{LayoutElementType::shapeEllipse, 1, 2, 3, 4, {}, {}, 0},
                                 TemplateElementDef{LayoutElementType::textFrame, 0.5, 0, 0, 0, {},
                                                    QStringLiteral("\"Hi\""), 7}));
  EXPECT_EQ(readTemplateElements(writeTemplateElements(*read)).value(), *read);
}

TEST(TemplateFitting, EveryBuiltInFittedToASmallerPageLiesInsideIt) {
  // 842 by 1191 is larger than the built-in page in both directions, so enlarging is held to the
  // same bounds as shrinking.
  for (const auto& [w, h] : std::vector<std::pair<double, double>>{{432, 648}, {360, 576}, {842, 1191}}) {
    for (const BuiltInTemplate& t : builtInTemplates()) {
      SCOPED_TRACE(t.id.toStdString() + " on " + std::to_string(w));
      const auto fitted = fitTemplateElements(t.elements, kBuiltInTemplatePageWidth, kBuiltInTemplatePageHeight, w, h);
      ASSERT_EQ(fitted.size(), t.elements.size());
      for (const TemplateElementDef& d : fitted) {
        EXPECT_GE(d.x, 0);
        EXPECT_GE(d.y, 0);
        // The tolerance absorbs rounding where a scaled position and a scaled size are added.
        EXPECT_LE(d.x + d.width, w + 1e-9);
        EXPECT_LE(d.y + d.height, h + 1e-9);
      }
    }
  }
  const auto single = fitTemplateElements(getBuiltInTemplate(QStringLiteral("builtin-single-column"))->elements, 612,
                                          792, 432, 648);
  // The axes scale separately: 54 * 432 / 612 is about 38.12 and 684 * 648 / 792 about 559.64.
  EXPECT_NEAR(single[0].x, 54 * 432.0 / 612, 1e-9);
  EXPECT_NEAR(single[0].height, 684 * 648.0 / 792, 1e-9);
  // Nothing to scale by: as given.
  const auto twoColumn = getBuiltInTemplate(QStringLiteral("builtin-two-column"));
  ASSERT_TRUE(twoColumn);
  const auto& two = twoColumn->elements;
  // Only the source width is zero, yet the heights stay unscaled too: one unusable size leaves the
  // whole list as it was.
  EXPECT_EQ(fitTemplateElements(two, 0, 792, 432, 648), two);
}

TEST(AutoLayoutGenerator, OneFrameInsideTheMarginsOfOnePage) {
  struct Case {
    AutoLayoutGenerator::Page page;
    FrameSpec frame;
  };
  // The frame is the page less its margins: 432 - 72 - 72 = 288 by 648 - 72 - 72 = 504. A font
  // size of 0 changes nothing. Where margins exceed the page, as in 100 - 60 - 60 = -20, the size
  // stops at 0 but the frame is still planned at its margin. In the last case the inside margin of
  // 54 sets x, and 612 - 54 - 36 = 522. Designated initialisers have to follow the order in which
  // the fields are declared.
  const std::vector<Case> cases = {
      {{.fontSize = 11, .lineHeight = 1.4, .marginBottom = 72, .marginInside = 72, .marginOutside = 72,
        .marginTop = 72, .pageHeight = 648, .pageWidth = 432},
       {0, 72, 72, 288, 504}},
      {{.fontSize = 0, .lineHeight = 1.4, .marginBottom = 72, .marginInside = 72, .marginOutside = 72,
        .marginTop = 72, .pageHeight = 648, .pageWidth = 432},
       {0, 72, 72, 288, 504}},
      {{.fontSize = 11, .marginBottom = 10, .marginInside = 60, .marginOutside = 60, .marginTop = 10,
        .pageHeight = 100, .pageWidth = 100},
       {0, 60, 10, 0, 80}},
      {{.fontSize = 11, .marginBottom = 60, .marginInside = 54, .marginOutside = 36, .marginTop = 60,
        .pageHeight = 100, .pageWidth = 612},
       {0, 54, 60, 522, 0}},
  };
  for (const Case& c : cases) {
    const AutoLayoutPlan plan = AutoLayoutGenerator().estimate(c.page);
    EXPECT_EQ(plan.pageCount, 1);
    EXPECT_THAT(plan.frames, ElementsAre(c.frame)) << c.frame.toString().toStdString();
  }
  // The extra parentheses keep the macro from splitting its argument at the commas inside the
  // braces.
  EXPECT_EQ((FrameSpec{0, 72, 72, 288, 504}.toString()), QStringLiteral("FrameSpec(page: 0, x: 72, y: 72, w: 288, h: 504)"));
  EXPECT_EQ(AutoLayoutPlan{}.toString(), QStringLiteral("AutoLayoutPlan(pageCount: 1, frames: 0)"));
}

}  // namespace
}  // namespace tellwick::page_layout
