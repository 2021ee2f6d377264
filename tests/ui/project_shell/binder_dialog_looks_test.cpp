// The binder's dialogs in the light and the dark look: their drop-downs take
// the look, the Folder Appearance dialog's chosen icon shows its glyph, and
// pictures of them for the documentation (written only when
// TELLWICK_SCREENSHOT_DIR names a folder).

#include <QAbstractItemView>
#include <QComboBox>
#include <QPainter>
#include <algorithm>
#include <map>
#include <QDir>
#include <QToolButton>

#include "binder_panel_fixture.h"
#include "core/theme/apply_theme.h"
#include "features/binder/presentation/binder_add_dialogs.h"
#include "features/binder/presentation/folder_settings_dialog.h"
#include "support/field_look.h"

namespace tellwick::projects::testing {
namespace {

// The share of the pixels of a picture's middle that stand out from its
// most common colour there (a glyph on a cell's fill).
double shareStandingOut(const QImage& image) {
  const QRect middle = QRect(QPoint(0, 0), image.size()).adjusted(image.width() / 4, image.height() / 4,
                                                                   -image.width() / 4, -image.height() / 4);
  std::map<QRgb, int> counts;
  for (int y = middle.top(); y <= middle.bottom(); ++y) {
    for (int x = middle.left(); x <= middle.right(); ++x) ++counts[image.pixel(x, y)];
  }
  if (counts.empty()) return 0;
  const QColor fill = QColor::fromRgb(
      std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first);
  int standing = 0, all = 0;
  for (int y = middle.top(); y <= middle.bottom(); ++y) {
    for (int x = middle.left(); x <= middle.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      standing += std::abs(c.red() - fill.red()) + std::abs(c.green() - fill.green()) +
                      std::abs(c.blue() - fill.blue()) > 150;
      ++all;
    }
  }
  return static_cast<double>(standing) / all;
}

double meanLightness(const QImage& image) {
  double sum = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) sum += image.pixelColor(x, y).lightnessF();
  }
  return image.isNull() ? 0 : sum / (image.width() * image.height());
}

// Rows from the first to the last that hold a pixel standing out from the
// picture's right edge (its ground).
int inkHeight(const QImage& image) {
  const QColor ground = image.pixelColor(image.width() - 2, image.height() / 2);
  int top = image.height(), bottom = -1;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) +
              std::abs(c.blue() - ground.blue()) > 150) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  return bottom < top ? 0 : bottom - top + 1;
}

class BinderDialogLooksTest : public BinderPanelFixture, public ::testing::WithParamInterface<bool> {
 protected:
  BinderDialogLooksTest() { panelTheme = dark() ? AppTheme::darkTheme() : AppTheme::lightTheme(); }
  void SetUp() override {
    applyTheme(*qApp, panelTheme);
    BinderPanelFixture::SetUp();
    applyTheme(*qApp, panelTheme);  // the shell fixture sets its own look
    settle();
  }
  void TearDown() override {
    BinderPanelFixture::TearDown();
    applyTheme(*qApp, AppTheme::lightTheme());
  }
  static bool dark() { return GetParam(); }
  QString look() const { return dark() ? QStringLiteral("dark") : QStringLiteral("light"); }
  void save(const QString& name) {
    settle();
    const QString dir = qEnvironmentVariable("TELLWICK_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
      EXPECT_TRUE(host->grab().save(QDir(dir).filePath(name)));
    }
  }
};

TEST_P(BinderDialogLooksTest, DropDownsTakeTheLook) {
  panel->showAddDocumentDialog(std::nullopt);
  settle();
  auto* dialog = host->findChild<binder::AddDocumentDialog*>();
  ASSERT_NE(dialog, nullptr);
  QComboBox* type = dialog->typeField();
  const QImage field = type->grab().toImage();
  EXPECT_TRUE(tellwick::testing::combosTakeTheFieldLook(dialog));
  if (dark()) {
    EXPECT_LT(meanLightness(field), 0.4) << "a light field in the dark look";
  } else {
    EXPECT_GT(meanLightness(field), 0.6);
  }
  save(QStringLiteral("binder-add-document-%1.png").arg(look()));
}

// Each entry of the type list paints its label once: a label painted twice
// (once centred, once at the top) inks more rows than one label does.
TEST_P(BinderDialogLooksTest, TypeEntriesPaintTheirLabelOnce) {
  panel->showAddDocumentDialog(std::nullopt);
  settle();
  auto* dialog = host->findChild<binder::AddDocumentDialog*>();
  ASSERT_NE(dialog, nullptr);
  QComboBox* type = dialog->typeField();
  QAbstractItemView* view = type->view();
  int described = 0;
  for (int row = 0; row < type->count(); ++row) {
    const QModelIndex index = type->model()->index(row, 0);
    // Descriptions are roles past the display text; blanked so only the label inks.
    bool hasDescription = false;
    for (int role = Qt::UserRole + 1; role < Qt::UserRole + 4; ++role) {
      if (!index.data(role).toString().isEmpty()) {
        hasDescription = true;
        type->model()->setData(index, QStringLiteral(" "), role);
      }
    }
    if (!hasDescription) continue;
    ++described;
    SCOPED_TRACE(index.data().toString().toStdString());
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.widget = view;
    option.font = view->font();
    option.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
    const QSize size = view->itemDelegate()->sizeHint(option, index);
    option.rect = QRect(QPoint(0, 0), size);
    QImage image(size, QImage::Format_ARGB32);
    image.fill(view->palette().color(QPalette::Base));
    QPainter painter(&image);
    view->itemDelegate()->paint(&painter, option, index);
    painter.end();
    // The label alone, drawn once in the entry's font: its ink's height.
    QImage once(size, QImage::Format_ARGB32);
    once.fill(view->palette().color(QPalette::Base));
    QPainter single(&once);
    single.setFont(option.font);
    single.setPen(view->palette().color(QPalette::Text));
    single.drawText(QRect(QPoint(0, 0), size), Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
    single.end();
    const int inkOnce = inkHeight(once);
    ASSERT_GT(inkOnce, 0);
    EXPECT_LE(inkHeight(image), inkOnce + 1);
  }
  EXPECT_GT(described, 0);
}

TEST_P(BinderDialogLooksTest, TheChosenFolderIconShowsItsGlyph) {
  panel->showFolderSettingsDialog("f");
  settle();
  auto* dialog = host->findChild<binder::FolderSettingsDialog*>();
  ASSERT_NE(dialog, nullptr);
  QToolButton* castle = dialog->iconCells()[9];
  castle->click();
  settle();
  ASSERT_TRUE(castle->isChecked());
  EXPECT_GT(shareStandingOut(castle->grab().toImage()), 0.1) << "no glyph in the chosen cell";
  save(QStringLiteral("binder-folder-appearance-%1.png").arg(look()));
}

INSTANTIATE_TEST_SUITE_P(Looks, BinderDialogLooksTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "dark" : "light"; });

}  // namespace
}  // namespace tellwick::projects::testing
