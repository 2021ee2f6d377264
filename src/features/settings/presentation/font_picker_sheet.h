#pragma once

// A bottom sheet for choosing a font family: a title, filter chips by
// category ("All" first; "Custom" only when imported fonts are offered), and
// one preview row per font. The sheet lies in the window's modal layer; a
// press on the backdrop or Escape closes it, and so does choosing a row. Its
// handle drags its height between 40 % and 95 % of the window (70 % at start).

#include "core/widgets/modal_layer.h"
#include "features/settings/domain/app_font.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tellwick {

class FontPreviewTile;

// The chips in order: nullopt stands for "All".
std::vector<std::optional<FontCategory>> fontPickerChips(bool hasExtraFonts);
// builtInFonts() followed by `extra`, kept to `category` unless it is "All".
std::vector<AppFont> fontsInPicker(const std::vector<AppFont>& extra, std::optional<FontCategory> category);

class FontPickerSheet : public ModalLayer {
  Q_OBJECT

 public:
  static constexpr double kInitialHeight = 0.7;
  static constexpr double kMinHeight = 0.4;
  static constexpr double kMaxHeight = 0.95;
  static constexpr int kMaxWidth = 600;

  // Lies over the window of `context`.
  FontPickerSheet(QWidget* context, QString currentFamily, std::function<void(const QString&)> onSelected,
                  const QString& title, std::vector<AppFont> extraFonts);

  QLabel* titleLabel() const { return title_; }
  QWidget* dragHandle() const { return handle_; }
  QList<QAbstractButton*> chips() const;
  QList<FontPreviewTile*> rows() const { return rows_; }
  std::optional<FontCategory> selectedCategory() const { return category_; }
  double heightFraction() const { return heightFraction_; }
  void setHeightFraction(double fraction);

  // Hides the sheet and deletes it later; emits closed once.
  void dismiss() { ModalLayer::dismiss(); }

 signals:
  void closed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void select(std::optional<FontCategory> category);
  void rebuildRows();

  QString current_;
  std::function<void(const QString&)> onSelected_;
  std::vector<AppFont> extra_;
  std::optional<FontCategory> category_;
  double heightFraction_ = kInitialHeight;
  bool dragging_ = false;

  QWidget* panel_ = nullptr;
  QWidget* handle_ = nullptr;
  QLabel* title_ = nullptr;
  QButtonGroup* chipGroup_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QVBoxLayout* rowsLayout_ = nullptr;
  QList<FontPreviewTile*> rows_;
};

// Opens the sheet over the window of `context` and returns it (it deletes
// itself once dismissed). `onSelected` gets the chosen row's family.
FontPickerSheet* showFontPickerSheet(QWidget* context, const QString& currentFamily,
                                     std::function<void(const QString&)> onSelected, const QString& title,
                                     std::vector<AppFont> extraFonts = {});

}  // namespace tellwick
