/*
 * Parses small in-memory documents into an element tree and checks what the tree and its elements
 * report. The early cases walk parents, children, descendants, attributes and text, and match
 * names by namespace. The later ones push entity, depth and element limits or feed in broken
 * markup, then check both the reported failure and the part of the tree that was kept. A failed
 * parse still yields a tree that can be queried, so these tests read the root and element count
 * after a failure.
 */
#include "platform/xml/xml_element_tree.h"

#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tellwick::xml {
namespace {

const QString kW = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");

// Each level adds one element and only the innermost holds text, so nested(2) gives
// <a><a>x</a></a>. The element count equals the depth, and the inner text of every level is "x".
QString nested(int depth) {
  return QStringLiteral("<a>").repeated(depth) + QStringLiteral("x") + QStringLiteral("</a>").repeated(depth);
}

TEST(XmlElementTree, ElementsKnowTheirParentChildrenDescendantsAndText) {
  const auto tree = XmlElementTree::parse(QStringLiteral(
      "<?xml version=\"1.0\"?>\n<doc><p id=\"1\">one <b>two</b><![CDATA[ <three> ]]></p><!-- c --><q/><p>four</p></doc>"));
  ASSERT_TRUE(tree.ok());
  const XmlElement root = tree.root();
  EXPECT_EQ(root.localName(), "doc");
  EXPECT_TRUE(root.parent().isNull());
  // Counts doc, p, b, q and p. The comment and the CDATA section add no elements, though the CDATA
  // text does join the inner text.
  EXPECT_EQ(tree.elementCount(), 5);

  QStringList children, descendants;
  for (const XmlElement child : root.children()) children << child.localName();
  for (const XmlElement element : root.descendants()) descendants << element.localName();
  EXPECT_EQ(children, QStringList({"p", "q", "p"}));
  // Document order, with b straight after its parent and before q. The starting element is not in
  // its own descendants.
  EXPECT_EQ(descendants, QStringList({"p", "b", "q", "p"}));

  const XmlElement first = root.firstChildNamed(u"p");
  EXPECT_EQ(first.innerText(), "one two <three> ");
  EXPECT_EQ(root.innerText(), "one two <three> four");
  EXPECT_EQ(first.attributeByQualifiedName(u"id"), "1");
  EXPECT_EQ(first.attribute(u"", u"id"), "1");
  EXPECT_FALSE(first.attribute(u"", u"missing"));
  const XmlElement bold = root.firstDescendantNamed(u"b");
  EXPECT_EQ(bold.parent(), first);
  EXPECT_TRUE(root.contains(bold));
  EXPECT_FALSE(bold.contains(root));
  // Steps over b, which lies inside the first p, and lands on the sibling q.
  EXPECT_EQ(first.nextAfterSubtree().localName(), "q");
  EXPECT_TRUE(root.firstDescendantNamed(u"missing").isNull());
  EXPECT_EQ(XmlElement().innerText(), QString());
}

TEST(XmlElementTree, NamesMatchByNamespaceWhateverThePrefix) {
  // One arg() call fills every %1, so w, ns0 and the default namespace all bind to the same URI.
  const auto tree = XmlElementTree::parse(
      QStringLiteral("<root xmlns:w=\"%1\" xmlns:ns0=\"%1\">"
                     "<w:t w:val=\"a\">1</w:t><ns0:t ns0:val=\"b\">2</ns0:t>"
                     "<t xmlns=\"%1\" w:val=\"c\">3</t><t>4</t></root>")
          .arg(kW));
  ASSERT_TRUE(tree.ok());
  QStringList matched, qualified, values;
  for (const XmlElement e : tree.root().children()) {
    // Skips the fourth t: the default namespace declared on the third ends with that element,
    // leaving the last one in no namespace.
    if (!e.is(kW, u"t")) continue;
    matched << e.innerText();
    qualified << e.qualifiedName();
    values << e.attribute(kW, u"val").value_or("-");
  }
  EXPECT_EQ(matched, QStringList({"1", "2", "3"}));
  EXPECT_EQ(qualified, QStringList({"w:t", "ns0:t", "t"}));
  EXPECT_EQ(values, QStringList({"a", "b", "c"}));
  EXPECT_EQ(tree.root().firstDescendant(kW, u"t").attributeByQualifiedName(u"w:val"), "a");
  // Lookup by qualified name compares the prefix as written, so plain val does not find w:val.
  EXPECT_FALSE(tree.root().firstDescendant(kW, u"t").attributeByQualifiedName(u"val"));
}

TEST(XmlElementTree, WhiteSpaceOnlyTextIsKept) {
  const auto tree = XmlElementTree::parse(
      QStringLiteral("<w:r xmlns:w=\"%1\"><w:t xml:space=\"preserve\"> </w:t><w:t>\n\t</w:t></w:r>").arg(kW));
  ASSERT_TRUE(tree.ok());
  const XmlElement t = tree.root().firstChild(kW, u"t");
  EXPECT_EQ(t.innerText(), " ");
  // The xml prefix is bound to this namespace by the XML standard, so the document need not
  // declare it.
  EXPECT_EQ(t.attribute(u"http://www.w3.org/XML/1998/namespace", u"space"), "preserve");
  EXPECT_EQ(tree.root().innerText(), " \n\t");
}

TEST(XmlElementTree, NestedEntityDefinitionsFailAtOnce) {
  QString dtd = QStringLiteral("<!ENTITY l0 \"lol\">");
  // Each entity refers ten times to the one before, so l9 would expand to 10^9 copies of "lol",
  // about three billion characters.
  for (int i = 1; i <= 9; ++i) {
    dtd += QStringLiteral("<!ENTITY l%1 \"%2\">").arg(i).arg(QStringLiteral("&l%1;").arg(i - 1).repeated(10));
  }
  const auto tree = XmlElementTree::parse(
      QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE d [%1]><d><e>&l9;</e></d>").arg(dtd));
  ASSERT_TRUE(tree.failure());
  EXPECT_EQ(tree.failure()->error, XmlTreeError::entityLimit);
  EXPECT_TRUE(tree.failure()->isLimit());
  EXPECT_LT(tree.root().innerText().size(), 100'000);
}

TEST(XmlElementTree, ExternalEntitiesAreNeverFetched) {
  QTemporaryDir dir;
  QFile secret(dir.filePath("secret.txt"));
  // The file must exist with its content flushed by close(), or the missing text would prove
  // nothing. The test accepts a parse that fails as well as one that succeeds.
  ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
  secret.write("SECRET");
  secret.close();
  const auto tree = XmlElementTree::parse(
      QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY s SYSTEM \"file://%1\">]><d>&s;</d>")
          .arg(secret.fileName()));
  EXPECT_FALSE(tree.root().innerText().contains("SECRET"));
}

TEST(XmlElementTree, DepthAndElementLimitsStopTheBuild) {
  const auto deep = XmlElementTree::parse(nested(10'000));
  ASSERT_TRUE(deep.failure());
  EXPECT_EQ(deep.failure()->error, XmlTreeError::depthLimit);
  EXPECT_EQ(deep.failure()->message, "The XML nests elements more than 512 levels deep.");
  // The element that would be level 513 is not added, so the tree holds exactly the permitted 512.
  EXPECT_EQ(deep.elementCount(), 512);

  // The limits are depth, then element count. The root and four e elements make five, and the next
  // e trips the limit.
  const auto many = XmlElementTree::parse(QStringLiteral("<r>") + QStringLiteral("<e/>").repeated(10) + "</r>",
                                          XmlTreeLimits{512, 5});
  ASSERT_TRUE(many.failure());
  EXPECT_EQ(many.failure()->error, XmlTreeError::elementLimit);
  EXPECT_EQ(many.failure()->message, "The XML holds more than 5 elements.");
  EXPECT_EQ(many.elementCount(), 5);
  EXPECT_EQ(XmlElementTree::parse("<r/>").failure(), std::nullopt);
}

TEST(XmlElementTree, TenThousandLevelsBuildOnASmallStack) {
  // A recursive build or walk would overflow a 256 KiB stack at this depth.
  qsizetype count = 0, deepest = 0;
  bool ok = false;
  std::unique_ptr<QThread> thread(QThread::create([&] {
    // Both limits sit above 10,000, so neither ends the parse early.
    const auto tree = XmlElementTree::parse(nested(10'000), XmlTreeLimits{20'000, 100'000});
    ok = tree.ok();
    count = tree.elementCount();
    for (const XmlElement e : tree.root().descendants()) {
      qsizetype depth = 0;
      // Counts the element itself as well as its ancestors, so the root would give 1 and the
      // innermost element gives 10,000.
      for (XmlElement up = e; !up.isNull(); up = up.parent()) ++depth;
      deepest = std::max(deepest, depth);
      if (e.innerText() != "x") ok = false;
    }
  }));
  thread->setStackSize(256 * 1024);
  thread->start();
  // The lambda writes to locals captured by reference, so they are read only after the thread has
  // finished.
  ASSERT_TRUE(thread->wait(60000));
  EXPECT_TRUE(ok);
  EXPECT_EQ(count, 10'000);
  EXPECT_EQ(deepest, 10'000);
}

TEST(XmlElementTree, DamageKeepsTheElementsReadBefore) {
  const auto tree = XmlElementTree::parse(QStringLiteral("<doc>\n<p>one</p>\n<p>tw"));
  ASSERT_TRUE(tree.failure());
  EXPECT_EQ(tree.failure()->error, XmlTreeError::malformed);
  EXPECT_FALSE(tree.failure()->isLimit());
  EXPECT_FALSE(tree.failure()->message.isEmpty());
  // Lines count from 1: the text breaks off inside the second p, after two newlines.
  EXPECT_EQ(tree.failure()->line, 3);
  EXPECT_EQ(tree.elementCount(), 3);
  QStringList texts;
  for (const XmlElement p : tree.root().children()) texts << p.innerText();
  // The reader holds back the text node it was inside when the text stopped.
  EXPECT_EQ(texts, QStringList({"one", ""}));

  const auto mismatched = XmlElementTree::parse(QStringLiteral("<a><b>1</c></a>"));
  ASSERT_TRUE(mismatched.failure());
  // The text "1" was already ended by the wrong closing tag, so it is kept, unlike the cut-off
  // "tw" above.
  EXPECT_EQ(mismatched.root().firstChildNamed(u"b").innerText(), "1");
  EXPECT_TRUE(XmlElementTree::parse(QString()).root().isNull());
  // The extra parentheses stop the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ((XmlTreeFailure{XmlTreeError::malformed, "first\nsecond"}.firstLine()), "first");
}

}  // namespace
}  // namespace tellwick::xml
