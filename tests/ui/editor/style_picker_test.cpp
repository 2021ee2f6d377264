/*
 * Drives the paragraph style picker without showing it on screen. Each picker gets its styles and
 * selected id through setStyles, then buildMenu turns them into actions that the tests read or
 * trigger directly. The label, the check mark and the callbacks are all judged against ids, since
 * names may repeat. Font previews need no picker and are checked as a plain function of a style
 * and a base font.
 */
#include "features/editor/presentation/widgets/style_picker/style_picker.h"

#include <QAction>
#include <QMenu>

#include "core/theme/app_theme.h"
#include "support/test_support.h"

namespace tellwick::editor {
namespace {

StyleDefinition pickerStyle(const char* id, const char* name, Json formatting = Json::object(),
                            StyleType type = StyleType::paragraph) {
  StyleDefinition s;
  s.id = QLatin1String(id);
  s.projectId = QStringLiteral("p1");
  s.name = QLatin1String(name);
  s.type = type;
  s.formatting = std::move(formatting);
  return s;
}

// The menu's entries as "value text" with a "*" before a checked one; "-" for a divider.
QStringList pickerEntries(StylePicker& picker) {
  // With a null parent no Qt object owns the menu, so the unique_ptr frees it and its actions on
  // return. Only copied strings leave this function.
  std::unique_ptr<QMenu> menu(picker.buildMenu(nullptr));
  QStringList out;
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) {
      out << QStringLiteral("-");
      continue;
    }
    // The + operators bind tighter than <<, so each action adds one string to the list, such as
    // "*b Body".
    out << (a->isChecked() ? QStringLiteral("*") : QString()) + a->data().toString() + ' ' + a->text();
  }
  return out;
}

TEST(StylePickerTest, LabelAndCheckMarkFollowTheCaretParagraphsStyle) {
  // Two styles share the name "Body", so matching by name would check both. The character style
  // must stay out of the menu even when its id is the selected one.
  const std::vector<StyleDefinition> styles = {
      pickerStyle("a", "Body"), pickerStyle("b", "Body"),
      pickerStyle("c", "Emphasis", Json::object(), StyleType::character)};
  struct Case {
    const char* name;
    // nullopt means no named style and checks the "No Style" entry. An id that matches no listed
    // paragraph style is a different case: the label is "Unknown" and nothing is checked.
    std::optional<QString> selected;
    QString label;
    bool italic;
    QStringList entries;
  };
  const std::vector<Case> cases = {
      {"no named style", std::nullopt, "No Style", true,
       {"*__none__ No Style", "-", "a Body", "b Body", "-", "__manage__ Manage Styles..."}},
      {"two of one name: only the matching id is checked", QStringLiteral("b"), "Body", false,
       {"__none__ No Style", "-", "a Body", "*b Body", "-", "__manage__ Manage Styles..."}},
      {"a deleted style", QStringLiteral("gone"), "Unknown", false,
       {"__none__ No Style", "-", "a Body", "b Body", "-", "__manage__ Manage Styles..."}},
      {"a character style", QStringLiteral("c"), "Unknown", false,
       {"__none__ No Style", "-", "a Body", "b Body", "-", "__manage__ Manage Styles..."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StylePicker picker(AppTheme::lightTheme(), {});
    picker.setStyles(styles, c.selected);
    EXPECT_EQ(picker.label(), c.label);
    EXPECT_EQ(picker.labelIsItalic(), c.italic);
    EXPECT_EQ(pickerEntries(picker), c.entries);
  }
  // With no styles the divider that would follow them goes too, so one "-" is left, not two in a
  // row.
  StylePicker empty(AppTheme::lightTheme(), {});
  empty.setStyles({}, std::nullopt);
  EXPECT_EQ(pickerEntries(empty), (QStringList{"*__none__ No Style", "-", "__manage__ Manage Styles..."}));
  EXPECT_EQ(empty.toolTip(), "Paragraph Style");
}

TEST(StylePickerTest, NamesPreviewBoldItalicAndUnderlineOnly) {
  // The font family is set here so that the test can prove it is ignored: the preview must keep
  // the base family.
  const StyleDefinition loud =
      pickerStyle("a", "Loud", Json{{"bold", true}, {"underline", true}, {"fontFamily", "Courier Prime"}});
  // An explicit false must count as off; the mere presence of the key is not enough.
  const StyleDefinition quiet = pickerStyle("b", "Quiet", Json{{"italic", true}, {"bold", false}});
  QFont base(QStringLiteral("Inter"));
  const QFont l = StylePicker::previewFont(loud, base);
  EXPECT_TRUE(l.bold());
  EXPECT_TRUE(l.underline());
  EXPECT_FALSE(l.italic());
  EXPECT_EQ(l.family(), base.family());
  const QFont q = StylePicker::previewFont(quiet, base);
  EXPECT_FALSE(q.bold());
  EXPECT_TRUE(q.italic());
  EXPECT_FALSE(q.underline());
}

TEST(StylePickerTest, ChoicesReportTheirValues) {
  QStringList calls;
  StylePickerCallbacks cb;
  cb.onStyleSelected = [&calls](const std::optional<QString>& id) { calls << id.value_or(QStringLiteral("none")); };
  cb.onManageStyles = [&calls] { calls << QStringLiteral("manage"); };
  StylePicker picker(AppTheme::lightTheme(), cb);
  picker.setStyles({pickerStyle("a", "Body")}, QStringLiteral("a"));
  std::unique_ptr<QMenu> menu(picker.buildMenu(nullptr));
  for (QAction* a : menu->actions()) {
    // trigger() runs an action as a click would, with no need to show the menu. Menu order
    // therefore gives the order of the recorded calls.
    if (!a->isSeparator()) a->trigger();
  }
  // Choosing the style already applied sends its id again.
  EXPECT_EQ(calls, (QStringList{"none", "a", "manage"}));
}

}  // namespace
}  // namespace tellwick::editor
