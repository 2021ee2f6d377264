#pragma once

// The bodies of the style panel's "Chapter Headings" and "Ornaments"
// sections, and the image picker both use: a picked file is copied into the
// project's assets on a worker thread and only its asset id goes into the
// theme. A picker is made while its panel shows it and dropped when hidden;
// an import that ends after that still sets the theme, one that ends after
// the panel went changes nothing.

#include <QImage>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "features/workspace/presentation/widgets/theme_panel_base.h"

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace tellwick {
class ChoiceChip;
class DropDownField;
class SegmentedButton;
class SliderRow;
class SwitchRow;
}  // namespace tellwick

namespace tellwick::assets {
class AssetRepository;
}

namespace tellwick::workspace {

struct ThemeImageServices {
  // One png, jpg or jpeg file; empty when cancelled. Null: the platform's dialog.
  std::function<QString(QWidget* parent)> chooseFile;
  // Null: no import and no previews.
  std::shared_ptr<assets::AssetRepository> assets;
};

inline constexpr qint64 kThemeImageMaxBytes = 2097152;

// The preview of an image file, decoded under an allocation limit; a null
// image for what cannot be read within it.
QImage loadThemeImagePreview(const QString& path);


class ThemeImagePicker : public QWidget {
  Q_OBJECT

 public:
  // `importer` outlives the picker and runs the import (see ChapterHeadingPanel).
  ThemeImagePicker(bool chapter, DesignThemeCubit& cubit, ThemeImageServices services, QObject* importHolder,
                   QWidget* parent = nullptr);

  void display(const std::optional<QString>& assetId, double maxHeight);

  QAbstractButton* uploadButton() const { return upload_; }
  QAbstractButton* removeButton() const { return remove_; }
  // Shown while a file is loaded: the picture, or the broken-image mark.
  QLabel* preview() const { return preview_; }
  bool previewBroken() const { return broken_; }
  SliderRow* heightRow() const { return height_; }
  bool isBusy() const { return busy_; }

  void pickImage();

 private:
  void loadImageFile();
  void setBusy(bool busy);
  void showPreview();

  bool chapter_;
  DesignThemeCubit& cubit_;
  ThemeImageServices services_;
  QPointer<QObject> importHolder_;
  std::optional<QString> assetId_;
  bool loadedOnce_ = false;
  double maxHeight_ = 0;
  bool busy_ = false;
  std::optional<QString> loadedFile_;
  bool broken_ = false;
  QAbstractButton* upload_ = nullptr;
  QAbstractButton* remove_ = nullptr;
  QLabel* preview_ = nullptr;
  QLabel* caption_ = nullptr;
  SliderRow* height_ = nullptr;
};

class ChapterHeadingPanel : public ThemePanelBase {
  Q_OBJECT

 public:
  ChapterHeadingPanel(DesignThemeCubit& cubit, ThemeImageServices services, QWidget* parent = nullptr);

  DropDownField* fontField() const { return font_; }
  DropDownField* numberFormatField() const { return numberFormat_; }
  DropDownField* titleCaseField() const { return titleCase_; }
  SliderRow* titleSizeRow() const { return titleSize_; }
  SegmentedButton* weightChoice() const { return weight_; }
  SegmentedButton* alignmentChoice() const { return alignment_; }
  SliderRow* sinkRow() const { return sink_; }
  DropDownField* openingField() const { return opening_; }
  QWidget* dropCapGroup() const { return dropCapGroup_; }
  SegmentedButton* dropCapChoice() const { return dropCap_; }
  SwitchRow* afterBreakSwitch() const { return afterBreak_; }
  SegmentedButton* imagePositionChoice() const { return position_; }
  ThemeImagePicker* picker() const { return picker_; }

 protected:
  void apply(const DesignTheme& theme) override;

 private:
  ThemeImageServices services_;
  QVBoxLayout* column_ = nullptr;
  DropDownField* font_ = nullptr;
  DropDownField* numberFormat_ = nullptr;
  DropDownField* titleCase_ = nullptr;
  SliderRow* titleSize_ = nullptr;
  SegmentedButton* weight_ = nullptr;
  SegmentedButton* alignment_ = nullptr;
  SliderRow* sink_ = nullptr;
  DropDownField* opening_ = nullptr;
  QWidget* dropCapGroup_ = nullptr;
  SegmentedButton* dropCap_ = nullptr;
  SwitchRow* afterBreak_ = nullptr;
  SegmentedButton* position_ = nullptr;
  ThemeImagePicker* picker_ = nullptr;
};

class OrnamentPanel : public ThemePanelBase {
  Q_OBJECT

 public:
  OrnamentPanel(DesignThemeCubit& cubit, ThemeImageServices services, QWidget* parent = nullptr);

  // In the order of SceneBreakOrnament.
  const std::vector<ChoiceChip*>& chips() const { return chips_; }
  ThemeImagePicker* picker() const { return picker_; }

 protected:
  void apply(const DesignTheme& theme) override;

 private:
  ThemeImageServices services_;
  QVBoxLayout* column_ = nullptr;
  std::vector<ChoiceChip*> chips_;
  ThemeImagePicker* picker_ = nullptr;
};

}  // namespace tellwick::workspace
