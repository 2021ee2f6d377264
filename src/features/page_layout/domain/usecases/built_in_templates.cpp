/*
 * Holds a fixed list of ready-made page templates and looks them up by id. The list is built on
 * the first request and then shared by reference, while a lookup by id hands out a copy. Positions
 * and sizes are in points, and the definitions may carry a style but no content.
 */
#include "features/page_layout/domain/usecases/built_in_templates.h"

namespace tellwick::page_layout {

namespace {

using T = LayoutElementType;

// The values follow the member order of TemplateElementDef, so a change of that order must be made
// here too. contentJson stays unset.
TemplateElementDef def(T type, double x, double y, double w, double h, std::int64_t z,
                       std::optional<QString> style = std::nullopt) {
  return TemplateElementDef{type, x, y, w, h, std::move(style), std::nullopt, z};
}

// Inch measures times 72, kept as the double the multiplication gives;
// 104.39999999999998 is the stored value of 1.45 inches.
constexpr double kTitleX = 104.39999999999998;

// Frames stay inside the margins, 54 + 504 + 54 = 612 across and 54 + 684 + 54 = 792 down, except
// the full-page image. Columns are 18 points apart: two equal ones give 243 + 18 + 243 = 504, so
// the second starts at 54 + 243 + 18 = 315.
std::vector<BuiltInTemplate> makeTemplates() {
  const QString center36 = QStringLiteral(R"({"textAlignment":"center","fontSize":36})");
  const QString center18 = QStringLiteral(R"({"textAlignment":"center","fontSize":18})");
  const QString center14 = QStringLiteral(R"({"textAlignment":"center","fontSize":14})");
  const QString center24 = QStringLiteral(R"({"textAlignment":"center","fontSize":24})");
  const QString statBlock = QStringLiteral(
      R"({"fillColorHex":"FFF5F0E0","borderColorHex":"FF8B7355","borderWidth":1.0,"cornerRadius":4.0,"padding":12.0})");
  // Heights add up the same way: on the encounter page the header ends at 126, the columns run
  // from 144 to 504 and the block from 522 to 738, which is 792 - 54. The title boxes are centred,
  // as 104.4 + 403.2 + 104.4 = 612.
  return {
      {QStringLiteral("builtin-single-column"), QStringLiteral("Single Column"),
       QStringLiteral("One full-width text frame with margins"), QStringLiteral("view_agenda"),
       {def(T::textFrame, 54, 54, 504, 684, 0)}},
      {QStringLiteral("builtin-two-column"), QStringLiteral("Two-Column"),
       QStringLiteral("Two equal text frames side by side"), QStringLiteral("view_column"),
       {def(T::textFrame, 54, 54, 243, 684, 0), def(T::textFrame, 315, 54, 243, 684, 1)}},
      {QStringLiteral("builtin-sidebar-body"), QStringLiteral("Sidebar + Body"),
       QStringLiteral("Narrow left sidebar with wide body"), QStringLiteral("view_sidebar"),
       {def(T::textFrame, 54, 54, 168, 684, 0), def(T::textFrame, 240, 54, 318, 684, 1)}},
      {QStringLiteral("builtin-full-page-image"), QStringLiteral("Full-Page Image"),
       QStringLiteral("One image frame covering the full page"), QStringLiteral("image"),
       {def(T::imageFrame, 0, 0, 612, 792, 0)}},
      {QStringLiteral("builtin-image-caption"), QStringLiteral("Image + Caption"),
       QStringLiteral("Large image with text caption below"), QStringLiteral("subtitles"),
       {def(T::imageFrame, 54, 54, 504, 6.65 * 72, 0), def(T::textFrame, 54, 7.65 * 72, 504, 2.6 * 72, 1)}},
      {QStringLiteral("builtin-title-page"), QStringLiteral("Title Page"),
       QStringLiteral("Centered title, subtitle, and author name"), QStringLiteral("title"),
       {def(T::textFrame, kTitleX, 3.3 * 72, 5.6 * 72, 72, 0, center36),
        def(T::textFrame, kTitleX, 4.8 * 72, 5.6 * 72, 54, 1, center18),
        def(T::textFrame, kTitleX, 7.15 * 72, 5.6 * 72, 54, 2, center14)}},
      {QStringLiteral("builtin-ttrpg-encounter"), QStringLiteral("TTRPG Encounter"),
       QStringLiteral("Header, two-column body, and stat block"), QStringLiteral("auto_stories"),
       {def(T::textFrame, 54, 54, 504, 72, 0, center24), def(T::textFrame, 54, 144, 243, 360, 1),
        def(T::textFrame, 315, 144, 243, 360, 2), def(T::ttrpgBlock, 54, 522, 504, 216, 3, statBlock)}},
      {QStringLiteral("builtin-ttrpg-two-column"), QStringLiteral("TTRPG Two-Column"),
       QStringLiteral("Two-column layout with header spanning full width"), QStringLiteral("menu_book"),
       {def(T::textFrame, 54, 54, 504, 72, 0, center24), def(T::textFrame, 54, 144, 243, 594, 1),
        def(T::textFrame, 315, 144, 243, 594, 2)}},
  };
}

}  // namespace

const std::vector<BuiltInTemplate>& builtInTemplates() {
  // Built once, even when threads race for the first call; the reference stays valid until static
  // objects are destroyed at exit.
  static const std::vector<BuiltInTemplate> templates = makeTemplates();
  return templates;
}

std::optional<BuiltInTemplate> getBuiltInTemplate(const QString& id) {
  for (const BuiltInTemplate& t : builtInTemplates()) {
    // Case counts in the comparison. The copy can be changed without touching the shared list.
    if (t.id == id) return t;
  }
  return std::nullopt;
}

}  // namespace tellwick::page_layout
