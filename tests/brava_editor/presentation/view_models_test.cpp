/*
 * Checks how document nodes become component view models and how stylesheet values reach them. A
 * component builder reads a node's fields into a view model, applyStyles then fills in width,
 * padding, text style and the like from a StyleMap, and the presenter compares view models by
 * equals and hash. The tests follow that path with single builders or with a whole presenter set
 * up by the fixture. The last test covers the ordinal of an ordered list item, which is worked out
 * from its neighbours in the document.
 */
#include "presentation_fixture.h"

#include <gtest/gtest.h>
#include <cmath>

namespace tellwick::editor {
namespace {

using namespace testing;

// Holds the two inline keys and leaves the remaining fields unset, so what a view model shows
// after applyStyles comes from its own fallbacks.
StyleMap inlineKeysOnly() {
  StyleMap styles;
  styles.inlineTextStyler = defaultInlineTextStyler;
  styles.inlineWidgetBuilders = std::make_shared<const std::vector<InlineWidgetBuilder>>();
  return styles;
}

TEST(ViewModelTest, EveryClassCopiesToAnEqualViewModelWithTheSameHash) {
  MetadataMap created{{QStringLiteral("createdAt"), QStringLiteral("2024-03-01T10:00:00.000Z")}};
  PresenterSetup setup({paragraph("h", "Title", "header1"), paragraph("q", "Quote", "blockquote"), ordered("o", "one"),
                        unordered("u", "dot"), rule("r"), image("i", "https://example.org/a.png"),
                        ParagraphNode::make("c", SpannedText("dated"), 0, created), bare("x")});
  // The selection runs from inside the header to the far edge of the rule, so the copies are
  // compared with selection state in them and not just with empty optionals.
  setup.select(DocumentPosition::text("h", 2), DocumentPosition("r", UpstreamDownstreamNodePosition::downstream()));
  setup.presenter->updateViewModel();
  int count = 0;
  for (const auto& vm : setup.viewModel().componentViewModels()) {
    SCOPED_TRACE(vm->typeName().toStdString());
    const auto copy = vm->copy();
    EXPECT_TRUE(copy->equals(*vm));
    EXPECT_EQ(copy->hash(), vm->hash());
    ++count;
  }
  // Eight nodes went in, so a node that produced no view model would show here and not slip by in
  // the loop above.
  EXPECT_EQ(count, 8);
  EXPECT_TRUE(setup.vm<ParagraphComponentViewModel>("c")->createdAt.has_value());
  EXPECT_TRUE(setup.vm<HorizontalRuleComponentViewModel>("r")->selection.has_value());
  EXPECT_EQ(setup.vm<UnknownComponentViewModel>("x")->typeName(), "_UnknownViewModel");
}

TEST(ViewModelTest, ViewModelsThatDifferOnlyInTheirStyleBuilderAreEqual) {
  MutableDocument document({paragraph("p", "Hello")});
  const auto a = ParagraphComponentBuilder().createViewModel(document, *document.getNodeById("p"));
  auto b = a->copy();
  // A std::function cannot be compared by value, so the builder stays out of both equals and hash.
  // A change of the highlight flag right after shows that the comparison still sees ordinary
  // fields.
  dynamic_cast<TextComponentViewModel&>(*b).textStyleBuilder = [](const AttributionSet&) { return TextStyle{}; };
  EXPECT_TRUE(a->equals(*b));
  EXPECT_EQ(a->hash(), b->hash());
  dynamic_cast<TextComponentViewModel&>(*b).highlightWhenEmpty = true;
  EXPECT_FALSE(a->equals(*b));
  // Another spelling style object is another view model, even when equal in value.
  auto c = a->copy();
  dynamic_cast<TextComponentViewModel&>(*c).spellingErrorUnderlineStyle =
      std::make_shared<const SquiggleUnderlineStyle>(QColor::fromRgba(0xFFF44336));
  EXPECT_FALSE(a->equals(*c));
}

TEST(ViewModelTest, StylesWithOnlyTheInlineKeysGiveTheDefaults) {
  MutableDocument document({paragraph("q", "Quote", "blockquote"), unordered("u", "x")});
  auto quote = BlockquoteComponentBuilder().createViewModel(document, *document.getNodeById("q"));
  ASSERT_TRUE(std::dynamic_pointer_cast<BlockquoteComponentViewModel>(quote));
  // The width is unset until styles are applied. Afterwards it holds infinity, a value that means
  // no limit, so the two states can be told apart.
  EXPECT_FALSE(quote->maxWidth.has_value());
  quote->applyStyles(inlineKeysOnly());
  EXPECT_TRUE(std::isinf(*quote->maxWidth));
  EXPECT_EQ(quote->padding, EdgeInsets{});
  EXPECT_EQ(quote->opacity, 1.0);
  const auto& q = dynamic_cast<const BlockquoteComponentViewModel&>(*quote);
  EXPECT_EQ(q.backgroundColor, QColor(Qt::transparent));
  EXPECT_EQ(q.borderRadius, BorderRadius{});
  // Asking with an empty attribution set gives the base style alone, here size 16 and line height
  // 1.0 although the StyleMap carried no text style.
  const TextStyle base = q.textStyleBuilder({});
  EXPECT_EQ(base.fontSize, 16);
  EXPECT_EQ(base.lineHeight, 1.0);
  EXPECT_EQ(q.spellingErrorUnderlineStyle, defaultBlockquoteSpellingErrorUnderlineStyle());

  auto item = ListItemComponentBuilder().createViewModel(document, *document.getNodeById("u"));
  StyleMap dot = inlineKeysOnly();
  dot.dotSize = QSizeF(6, 6);
  item->applyStyles(dot);
  const auto& style = dynamic_cast<const UnorderedListItemComponentViewModel&>(*item).dotStyle;
  // The size comes from the StyleMap, while the missing colour stays unset and the shape falls
  // back to a circle.
  EXPECT_EQ(style, (ListItemDotStyle{std::nullopt, BoxShape::circle, QSizeF(6, 6)}));
}

// A named function, so a std::function made from it holds a plain function pointer, unlike the
// lambda used in the table below.
TextStyle italicStyler(const AttributionSet&, const TextStyle& base) {
  TextStyle style = base;
  style.italic = true;
  return style;
}

// Paragraphs styled one after another, some alike: each builder gives what
// its own base style and styler ask, however many before it shared theirs.
TEST(ViewModelTest, EachStyleBuilderFollowsItsOwnStyles) {
  struct Case {
    const char* what;
    InlineTextStyler styler;
    double size;
    std::optional<int> weight;  // of a bold run
    std::optional<bool> italic;
    std::optional<QColor> color;
  };
  // std::function stores this lambda as an object of its own closure type. Code that asks for a
  // function pointer target finds none, which makes it a separate case from the two named stylers.
  const InlineTextStyler red = [](const AttributionSet&, const TextStyle& base) {
    TextStyle style = base;
    style.color = QColor(Qt::red);
    return style;
  };
  const Case cases[] = {
      {"the stylesheets' styler", defaultInlineTextStyler, 18, 700, std::nullopt, std::nullopt},
      {"the same styler over a larger base", defaultInlineTextStyler, 26, 700, std::nullopt, std::nullopt},
      {"no styler over the same base", nullptr, 18, std::nullopt, std::nullopt, std::nullopt},
      {"another plain styler", italicStyler, 18, std::nullopt, true, std::nullopt},
      {"a styler that is no plain function", red, 18, std::nullopt, std::nullopt, QColor(Qt::red)},
      {"the first again", defaultInlineTextStyler, 18, 700, std::nullopt, std::nullopt},
      {"no styler again, the larger base", nullptr, 26, std::nullopt, std::nullopt, std::nullopt},
  };
  MutableDocument document({paragraph("p", "Text")});
  // Every view model is styled before the first one is checked. A builder that took over state
  // from a later paragraph would then answer with the wrong size or styler.
  std::vector<MutableComponentViewModelPtr> styled;
  for (const Case& c : cases) {
    auto vm = ParagraphComponentBuilder().createViewModel(document, *document.getNodeById("p"));
    StyleMap styles;
    styles.inlineTextStyler = c.styler;
    TextStyle base;
    base.fontSize = c.size;
    styles.textStyle = base;
    vm->applyStyles(styles);
    styled.push_back(vm);
  }
  for (std::size_t i = 0; i < styled.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    // The bold attribution separates the stylers: the default one turns it into weight 700, the
    // other stylers and the empty one leave the weight unset.
    const TextStyle style = dynamic_cast<const TextComponentViewModel&>(*styled[i]).textStyleBuilder({named("bold")});
    EXPECT_EQ(style.fontSize, c.size);
    EXPECT_EQ(style.fontWeight, c.weight);
    EXPECT_EQ(style.italic, c.italic);
    EXPECT_EQ(style.color, c.color);
  }
}

TEST(ViewModelTest, BuildersReadEachFieldOfTheirNode) {
  // Two spaces come before the first Hebrew letter, so the direction has to be found past
  // characters that have none themselves.
  const QString hebrew = QStringLiteral("  \u05E2\u05D1\u05E8\u05D9\u05EA");
  auto aligned = [](const char* align, const QString& text) {
    return ParagraphNode::make("p", SpannedText(text), 0, {{QStringLiteral("textAlign"), QString::fromLatin1(align)}});
  };
  struct Case {
    const char* name;
    NodePtr node;
    TextAlignment alignment;
    TextDirection direction;
  };
  const Case cases[] = {
      {"justify", aligned("justify", "abc"), TextAlignment::justify, TextDirection::ltr},
      {"capital Center falls back", aligned("Center", "abc"), TextAlignment::left, TextDirection::ltr},
      {"start falls back for right-to-left", aligned("start", hebrew), TextAlignment::right, TextDirection::rtl},
      {"list item ignores its metadata",
       std::make_shared<const ListItemNode>("p", ListItemType::unordered, SpannedText("a"), 0,
                                            MetadataMap{{QStringLiteral("textAlign"), QStringLiteral("center")}}),
       TextAlignment::left, TextDirection::ltr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MutableDocument document({c.node});
    MutableComponentViewModelPtr vm;
    for (const auto& builder : defaultComponentBuilders()) {
      // The assignment in the condition is intended: a builder answers null for a node it does not
      // take, and the first one that answers otherwise decides.
      if ((vm = builder->createViewModel(document, *c.node))) break;
    }
    const auto& text = dynamic_cast<const TextComponentViewModel&>(*vm);
    EXPECT_EQ(text.textAlignment, c.alignment);
    EXPECT_EQ(text.textDirection, c.direction);
  }
  MutableDocument document({ParagraphNode::make("p", SpannedText("x"), 0,
                                                {{QStringLiteral("createdAt"), QStringLiteral("yesterday")}})});
  const auto vm = ParagraphComponentBuilder().createViewModel(document, *document.getNodeById("p"));
  // A date that cannot be parsed leaves the field empty; building the view model still succeeds.
  EXPECT_FALSE(vm->createdAt.has_value());
}

TEST(ListItemOrdinalTest, DeeperItemsArePassedOverAndOtherNodesEndTheRun) {
  MutableDocument document({ordered("a", "A"), ordered("b", "B", 1), ordered("c", "C", 1), ordered("d", "D"),
                            paragraph("p", "x"), ordered("e", "E"), unordered("f", "F"), ordered("g", "G")});
  auto ordinal = [&](const char* id) {
    return computeListItemOrdinalValue(dynamic_cast<const ListItemNode&>(*document.getNodeById(id)), document);
  };
  EXPECT_EQ(ordinal("a"), 1);
  EXPECT_EQ(ordinal("b"), 1);
  EXPECT_EQ(ordinal("c"), 2);
  // From "d" the two deeper items are passed over and "a" is counted, which gives 2. They do not
  // restart the numbering of the outer level.
  EXPECT_EQ(ordinal("d"), 2);
  EXPECT_EQ(ordinal("e"), 1);
  // An unordered item has no ordinal and gives 0. It also ends the run for "g" after it, which
  // starts again at 1.
  EXPECT_EQ(ordinal("f"), 0);
  EXPECT_EQ(ordinal("g"), 1);
}

}  // namespace
}  // namespace tellwick::editor
