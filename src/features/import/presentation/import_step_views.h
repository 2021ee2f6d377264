#pragma once

// The views of the import wizard's steps, each drawn from the state (or a
// part of it) it is given. Text from files is shown as plain text.

#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/import/bloc/import_bloc.h"
#include "features/import/domain/entities/import_entities.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace tellwick {
class SelectableCard;
}

namespace tellwick::importing {

struct ImportFormatLabels {
  QString name;
  QString extensions;
  QString description;
  QString pickLabel;
  QString iconName;
};
ImportFormatLabels importFormatLabels(ImportFormat format);

// "2.0 KB": the byte count over 1024 with one decimal.
QString importFileSizeText(qint64 byteCount);
// "300 words", with " (scene)" for every type but chapter; a Markdown chapter's
// words with its scenes'.
QString chapterTileLine(const DetectedChapter& item, ImportFormat format);
// "1500ms": whole milliseconds.
QString importDurationText(std::chrono::microseconds duration);
// "33%": the fraction dropped.
QString importPercentText(double progress);

// Three dots joined by lines: "Select File", "Preview", "Import".
class ImportStepIndicator : public QWidget {
 public:
  ImportStepIndicator(const ThemeData& theme, QWidget* parent = nullptr);
  void setStep(ImportStep step);
  int position() const { return position_; }
  QSize sizeHint() const override { return {360, 64}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ThemeData theme_;
  int position_ = 0;
};

// The format cards: in one row above 600 px, each (width - 64) / 5 wide,
// stacked below that.
class ImportFormatCards : public QWidget {
  Q_OBJECT

 public:
  ImportFormatCards(const std::vector<ImportFormat>& formats, const ThemeData& theme, QWidget* parent = nullptr);
  void setChosen(std::optional<ImportFormat> format);
  SelectableCard* card(ImportFormat format) const;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 signals:
  void chosen(ImportFormat format);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  int place(int width, bool apply) const;
  std::vector<std::pair<ImportFormat, SelectableCard*>> cards_;
};

class ImportProgressView : public QWidget {
 public:
  ImportProgressView(const ThemeData& theme, QWidget* parent = nullptr);
  void showState(const ImportState& state);
  QString caption() const;
  QString percent() const;

 private:
  QLabel* caption_;
  QProgressBar* bar_;
  QLabel* percent_;
};

class ImportDoneView : public QWidget {
 public:
  ImportDoneView(const std::optional<ImportResult>& result, const ThemeData& theme, std::function<void()> backToEditor,
                 QWidget* parent = nullptr);
};

class ImportErrorView : public QWidget {
 public:
  ImportErrorView(const std::optional<QString>& message, const ThemeData& theme, std::function<void()> tryAgain,
                  QWidget* parent = nullptr);
};

// The preview of a reader's findings with one tile per top-level item.
class ImportPreviewView : public QWidget {
 public:
  ImportPreviewView(const std::optional<ImportPreview>& preview, const ThemeData& theme,
                    std::function<void(const QString& chapterId)> toggle, QWidget* parent = nullptr);
};

}  // namespace tellwick::importing
