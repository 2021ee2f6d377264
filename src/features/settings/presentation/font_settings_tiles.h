#pragma once

// The font tiles of the settings screen's Appearance section: the interface
// font and the writing font (each opens the font picker) and the import of a
// .ttf or .otf file. While the fonts load, one "Fonts" tile with a progress
// indicator stands in for them.

#include "platform/stream/stream.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QProgressBar;

namespace tellwick {

class FontCubit;
class FontPickerSheet;
struct FontState;

// A picked file's name and contents.
struct PickedFontFile {
  QString name;
  QByteArray bytes;
};
// Nothing when the user picked nothing. The default asks with a file dialog
// filtered to .ttf and .otf.
using FontFilePicker = std::function<std::optional<PickedFontFile>(QWidget* parent)>;

// A tappable settings row: an icon, a title, a subtitle, and a chevron when
// it opens something.
class FontSettingsTile : public QAbstractButton {
  Q_OBJECT

 public:
  FontSettingsTile(const QString& icon, const QString& title, bool chevron, QWidget* parent = nullptr);

  QLabel* titleLabel() const { return title_; }
  QLabel* subtitleLabel() const { return subtitle_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* title_;
  QLabel* subtitle_;
};

class FontSettingsTiles : public QWidget {
  Q_OBJECT

 public:
  explicit FontSettingsTiles(FontCubit& cubit, FontFilePicker picker = {}, QWidget* parent = nullptr);

  FontSettingsTile* appFontTile() const { return appFont_; }
  FontSettingsTile* writingFontTile() const { return writingFont_; }
  FontSettingsTile* importTile() const { return import_; }
  QWidget* loadingTile() const { return loading_; }
  // The picker opened from a tile, while it is open.
  FontPickerSheet* openSheet() const { return sheet_; }

 private:
  void render(const FontState& state);
  void openPicker(bool appFont);
  void importCustomFont();

  FontCubit& cubit_;
  FontFilePicker picker_;
  QWidget* loading_ = nullptr;
  FontSettingsTile* appFont_ = nullptr;
  FontSettingsTile* writingFont_ = nullptr;
  FontSettingsTile* import_ = nullptr;
  QPointer<FontPickerSheet> sheet_;
  Subscription subscription_;
};

}  // namespace tellwick
