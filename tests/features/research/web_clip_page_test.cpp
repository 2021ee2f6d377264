#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include <atomic>

#include "features/research/domain/web_clip_page.h"

namespace tellwick::research {
namespace {

const QString kAddress = QStringLiteral("https://clip.test/a");

QByteArray fixture(const char* name) {
  QFile file(QStringLiteral(":/fixtures/web_clip/") + QLatin1String(name));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
  return file.readAll();
}

QString clip(const QByteArray& bytes, const QByteArray& contentType = "text/html") {
  auto page = convertWebPage(decodeWebPageBody(bytes, contentType), kAddress, QStringLiteral("clip.test"));
  EXPECT_TRUE(page.has_value());
  return page ? page->markdown : QString();
}
std::string clipText(const QByteArray& bytes) { return clip(bytes).toStdString(); }

QString header(const QString& title) { return QStringLiteral("# ") + title + QStringLiteral("\n\n> Source: ") + kAddress + QStringLiteral("\n\n"); }

TEST(WebClipPage, FixturesConvertToTheirMarkdown) {
  struct Case {
    const char* file;
    const char* title;
    std::vector<const char*> contains;
    std::vector<const char*> absent;
  };
  const Case cases[] = {
      {"inline.html", "Inline", {"one **two**"}, {}},
      {"lists.html", "Lists", {"\n1. a\n2. b\n", "\n- tea _hot_\n- [coffee](https://example.org/c)"}, {"text between"}},
      {"table.html", "Table", {"\n\n\n| Name | Role |\n| Ada | Captain |"}, {"---", "**"}},
      {"image.html", "Image", {"![image](x.png) and ![A tide](https://example.org/y.jpg)"}, {"no source"}},
      {"main_choice.html", "Choice", {"\n## Chapter\n\n\nARTICLE-TEXT"}, {"CONTENT-CLASS", "ROLE-MAIN", "SECOND-ARTICLE"}},
      {"hostile.html",
       "Hostile",
       {"Kept text", "[link](https://example.org/ok)"},
       {"steal", "color", "onclick", "onload", "onmouseover", "NOSCRIPT-TEXT", "TEMPLATE-TEXT", "IFRAME-TEXT", "OBJECT-TEXT",
        "swf", "SVG-TEXT", "SVG-LINK", "MATH-TEXT", "SIDEBAR-TEXT", "COMMENT-TEXT", "FORM-TEXT", "tracker", "style"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const QString markdown = clip(fixture(c.file));
    EXPECT_TRUE(markdown.startsWith(header(QString::fromUtf8(c.title)))) << markdown.toStdString();
    EXPECT_EQ(markdown, markdown.trimmed());
    for (const char* text : c.contains) EXPECT_TRUE(markdown.contains(QString::fromUtf8(text))) << text << "\n" << markdown.toStdString();
    for (const char* text : c.absent) EXPECT_FALSE(markdown.contains(QString::fromUtf8(text))) << text << "\n" << markdown.toStdString();
  }
}

TEST(WebClipPage, WholeOutputsOfTheSmallPages) {
  EXPECT_EQ(clipText(fixture("inline.html")), (header(QStringLiteral("Inline")) + QStringLiteral("\none **two**")).toStdString());
  // Navigation alone leaves the title and the source line.
  EXPECT_EQ(clipText(fixture("nav_only.html")), header(QStringLiteral("Only navigation")).trimmed().toStdString());
  // A page inside one form is all clutter.
  EXPECT_EQ(clipText("<title>Form</title><form><p>Everything</p></form>"), header(QStringLiteral("Form")).trimmed().toStdString());
  // Headings, quotes within quotes, kept white space, rules and breaks.
  EXPECT_EQ(clipText(fixture("blocks.html")),
            (header(QStringLiteral("Blocks")) +
                QStringLiteral("\n# Big\n\n\n#### Small\n\n\n#### Smaller\n\n\n"
                               "> \n> outer\n> \n> \n> > \n> > inner\n> > \n> > \n> \n> \n\n\n"
                               "```\n  keep   spaces\nline two\n```\n\n\n---\n\n\na\nb")).toStdString());
  // A body that matches a clutter rule leaves nothing to take.
  EXPECT_EQ(clipText("<body class=\"sidebar\"><p>x</p></body>"), kNoWebClipContent.toStdString());
}

TEST(WebClipPage, TheTitleRule) {
  struct Case {
    const char* html;
    const char* title;
    const char* heading;  // the title written in the note, from the cleaned page
  };
  const Case cases[] = {
      {"<title>  Plain \n title </title><h1>Head</h1>", "Plain title", "Plain title"},
      {"<title> </title><meta property=\"og:title\" content=\"From og\"><h1>Head</h1>", "From og", "From og"},
      {"<h1>Head <i>one</i></h1>", "Head one", "Head one"},
      {"<header><h1>Removed head</h1></header><p>x</p>", "Removed head", "clip.test"},
      {"<p>nothing</p>", "clip.test", "clip.test"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    auto page = convertWebPage(QString::fromUtf8(c.html), kAddress, QStringLiteral("clip.test"));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->title, QString::fromUtf8(c.title));
    EXPECT_TRUE(page->markdown.startsWith(QStringLiteral("# ") + QString::fromUtf8(c.heading) + QLatin1Char('\n')))
        << page->markdown.toStdString();
  }
}

TEST(WebClipPage, TheDeclaredCharsetDecidesThenTheMetaThenUtf8) {
  const QByteArray cafeUtf8 = "<p>caf\xC3\xA9</p>";
  struct Case {
    const char* name;
    QByteArray body;
    QByteArray contentType;
    QString text;
  };
  const Case cases[] = {
      {"no charset, UTF-8 bytes", cafeUtf8, "text/html", QStringLiteral("caf\u00E9")},
      {"upper-case UTF-8", cafeUtf8, "text/html; Charset=\"UTF-8\"", QStringLiteral("caf\u00E9")},
      {"ISO-8859-1 reads as windows-1252", "<p>caf\xE9 \x93q\x94</p>", "text/html; charset=ISO-8859-1",
       QStringLiteral("caf\u00E9 \u201Cq\u201D")},
      {"windows-1252", "<p>caf\xE9 \x80</p>", "text/html;charset=windows-1252", QStringLiteral("caf\u00E9 \u20AC")},
      {"Shift_JIS", "<p>\x93\xFA\x96\x7B</p>", "text/html; charset=Shift_JIS", QStringLiteral("\u65E5\u672C")},
      {"a meta declaration", "<meta charset=\"windows-1252\"><p>caf\xE9</p>", "text/html", QStringLiteral("caf\u00E9")},
      {"an http-equiv meta", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\"><p>caf\xE9</p>",
       "", QStringLiteral("caf\u00E9")},
      {"malformed UTF-8", "<p>a\xFF\xC3z</p>", "text/html; charset=utf-8", QStringLiteral("a\uFFFD\uFFFDz")},
      {"an unknown charset", cafeUtf8, "text/html; charset=x-no-such/../thing", QStringLiteral("caf\u00E9")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString markdown = clip(c.body, c.contentType);
    EXPECT_TRUE(markdown.endsWith(QStringLiteral("\n\n") + c.text)) << markdown.toStdString();
  }
}

TEST(WebClipPage, OnlyPagesAreTaken) {
  for (const char* type : {"text/html", "TEXT/HTML; charset=utf-8", "application/xhtml+xml", "", "text/plain"}) {
    EXPECT_TRUE(isWebPageContentType(type)) << type;
  }
  for (const char* type : {"image/png", "application/pdf", "application/octet-stream", "video/mp4"}) {
    EXPECT_FALSE(isWebPageContentType(type)) << type;
  }
}

TEST(WebClipPage, DeepPagesConvertWithinTheirBounds) {
  // A hundred thousand nested divs: no crash, the text above the depth bound kept.
  QByteArray divs = "<title>Deep</title><p>top</p>";
  for (int i = 0; i < 100000; ++i) divs += "<div>";
  divs += "bottom";
  const QString deep = clip(divs);
  EXPECT_TRUE(deep.endsWith(QStringLiteral("top"))) << deep.right(200).toStdString();

  // Two hundred quotes deep: every line carries its markers, no more.
  QByteArray quotes = "<title>Q</title>";
  for (int i = 0; i < 200; ++i) quotes += "<blockquote>";
  quotes += "<p>x</p>";
  const QString quoted = clip(quotes);
  QString line;
  for (int i = 0; i < 200; ++i) line += QStringLiteral("> ");
  EXPECT_TRUE(quoted.contains(line + QStringLiteral("x\n"))) << quoted.right(500).toStdString();
  EXPECT_FALSE(quoted.contains(line + QStringLiteral("> x")));
}

// A text's white space folds to one space, one kept at either end where it
// had some, none for white space alone; in plain ASCII, past it, and in long
// runs that reach the parser as stand-ins, both ways of parsing.
TEST(WebClipPage, TextFoldsItsWhiteSpace) {
  const QByteArray run = "the keeper  climbed\tthe\n\nlong stair";
  const QString folded = QStringLiteral("the keeper climbed the long stair");
  const struct {
    QByteArray text;
    QString expected;
  } cases[] = {
      {"  \n y \t\f\r", QStringLiteral(" y ")},
      {" \n\t ", QString()},
      {"y", QStringLiteral("y")},
      {"\xC2\xA0 caf\xC3\xA9\xE2\x80\x83 ", QStringLiteral(" caf\u00E9 ")},
      {"\xC2\xA0\xE2\x80\x83", QString()},
      {" " + run + "  ", QStringLiteral(" ") + folded + QStringLiteral(" ")},
      {run + " \xC3\xA9 " + run, folded + QStringLiteral(" \u00E9 ") + folded},
      {run + "\xE2\x80\x83" + run, folded + QStringLiteral(" ") + folded},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    const QString html = decodeWebPageBody("<title>T</title><p><b>x</b>" + c.text + "<b>z</b></p>", "text/html; charset=utf-8");
    for (const WebClipParse parse : {WebClipParse::textStandIns, WebClipParse::whole}) {
      const auto page = convertWebPage(html, kAddress, QStringLiteral("clip.test"), nullptr, parse);
      ASSERT_TRUE(page);
      EXPECT_EQ(page->markdown.toStdString(),
                (header(QStringLiteral("T")) + QStringLiteral("\n**x**") + c.expected + QStringLiteral("**z**")).toStdString());
    }
  }
}

// Long text reaches the parser as stand-ins; the note must be the one the
// whole page gives, also where the parser reads text in a state of its own.
TEST(WebClipPage, TextStandInsGiveTheNoteOfTheWholePage) {
  const QByteArray run = "the keeper climbed the long stair while the tide came in over the rocks";
  const QByteArray cases[] = {
      "<title>Plain</title><article><h1>" + run + "</h1><p>" + run + " <em>" + run + "</em>\n  " + run +
          " &amp; " + run + "</p><ul><li>" + run + "</li></ul><pre>\n" + run + "\n   " + run + "</pre></article>",
      "<p>" + run + "</p><table><tr><td>" + run + "</td></tr>" + run + "<tr><td>x</td></tr></table>" + run,
      "<html><head><title>" + run + "</title>" + run + "</head><body><p>" + run + "</p></body></html>" + run,
      "<frameset>" + run + "<frame>" + run + "</frameset>" + run,
      "<p><a b\"c=\" d='>' e>" + run + "\" href='x'>" + run + "</a></p>",
      "<p>" + run + "<script>" + run + "</scriptx>" + run + "</script>" + run + "</p>",
      "<p>" + run + "<!-->" + run + "--><!--->" + run + "--></ " + run + "><? " + run + "> " + run + "</p>",
      "<p>" + run + "</p><svg><![CDATA[" + run + "]]>" + run + "]]></svg><math><mi>" + run + "</mi></math>",
      // A CDATA section whose "]]>" comes after what looks like markup, then text the parser reads as a page again.
      "<svg><![CDATA[" + run + "<!x>" + run + "<a href=\"c\">" + run + "</a>]]>" + run + "</svg><select><textarea>" +
          run + "</textarea>" + run + "</p>",
      "<select><option>" + run + "</select><textarea>" + run + "</textarea><p>" + run + "<plaintext>" + run + "</p>",
      "<p>" + run + "\r\n" + run + "\x01" + run + "\xC2\x85" + run + "\xEF\xBF\xBE" + run + "</p>",
      "<p>\xEE\x80\x80" + run + "\xEE\x80\x81" "0</p><p>" + run + "\xEE\x80\x82" + "1\xEE\x80\x82</p>",
      "<p>" + run + "&amp;" + run + "&ampthe," + run + "&#x41;" + run + "&notit; " + run + "&#9731" + run + "&</p>",
      "<table><tr><td>" + run + "&nbsp;</td></tr>&amp;" + run + "</table><p title=\"" + run + "\">" + run + "</p>",
      "<template>" + run + "</template><noscript>" + run + "</noscript><p>" + run + "</p>",
      "<table>" + run + "<caption>" + run + "</caption><colgroup>" + run + "</colgroup></table>",
  };
  for (const QByteArray& page : cases) {
    SCOPED_TRACE(page.toStdString());
    const QString html = decodeWebPageBody(page, "text/html; charset=utf-8");
    const auto standIns = convertWebPage(html, kAddress, QStringLiteral("clip.test"), nullptr, WebClipParse::textStandIns);
    const auto whole = convertWebPage(html, kAddress, QStringLiteral("clip.test"), nullptr, WebClipParse::whole);
    ASSERT_TRUE(standIns && whole);
    EXPECT_EQ(standIns->title.toStdString(), whole->title.toStdString());
    EXPECT_EQ(standIns->markdown.toStdString(), whole->markdown.toStdString());
    EXPECT_FALSE(standIns->markdown.contains(QChar(0xE000)) && !html.contains(QChar(0xE000)));
  }
}

TEST(WebClipPage, ARaisedCancelFlagStopsTheConversion) {
  std::atomic_bool cancel{true};
  QString big = QStringLiteral("<title>Big</title>");
  for (int i = 0; i < 5000; ++i) big += QStringLiteral("<p>line</p>");
  EXPECT_FALSE(convertWebPage(big, kAddress, QStringLiteral("clip.test"), &cancel).has_value());
}

}  // namespace
}  // namespace tellwick::research
