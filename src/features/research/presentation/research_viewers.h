#pragma once

// The viewers of research files, one of each kind for both the research
// screen and the editor's split pane. Each is given a file already checked
// to lie in the project's research folder (empty: none), and reads it off
// the UI thread.

#include <QFutureWatcher>
#include <QImage>
#include <QString>
#include <QWidget>

class QGraphicsPixmapItem;
class QGraphicsView;
class QLabel;
class QPdfDocument;
class QPdfView;
class QPlainTextEdit;
class QStackedLayout;
class QToolButton;

namespace tellwick::research {

// Images are decoded within this many megabytes and no side beyond kMaxImageSide pixels.
inline constexpr int kImageAllocationLimitMb = 256;
inline constexpr int kMaxImageSide = 8192;
inline constexpr double kMinImageScale = 0.5;
inline constexpr double kMaxImageScale = 5.0;
inline constexpr double kImageScaleStep = 0.5;

struct DecodedImage {
  QImage image;
  QString error;  // empty when decoded
};
// Decodes under the limits: scaled on decode so that neither side passes kMaxImageSide.
DecodedImage decodeResearchImage(const QString& path);

// Zoom in, out and reset (0.5 .. 5.0 in steps of 0.5, 1 fitting the image inside), drag to pan, the wheel.
class ResearchImageViewer final : public QWidget {
  Q_OBJECT

 public:
  explicit ResearchImageViewer(const QString& path, QWidget* parent = nullptr);
  ~ResearchImageViewer() override;

  double scale() const { return scale_; }
  void zoomIn();
  void zoomOut();
  void resetZoom();
  QGraphicsView* view() const { return view_; }
  // The error shown in place of the image, empty while loading or once shown.
  QString message() const;
  bool isLoaded() const { return loaded_; }
  // The decode ended, shown or failed.
  bool isFinished() const { return finished_; }
  QSize imageSize() const { return imageSize_; }
  QToolButton* zoomInButton() const { return zoomIn_; }
  QToolButton* zoomOutButton() const { return zoomOut_; }
  QToolButton* resetButton() const { return reset_; }

 signals:
  void finished();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void onDecoded();
  void applyScale();
  void showMessage(const QString& text);

  QStackedLayout* stack_ = nullptr;
  QGraphicsView* view_ = nullptr;
  QGraphicsPixmapItem* item_ = nullptr;
  QLabel* message_ = nullptr;
  QToolButton* zoomOut_ = nullptr;
  QToolButton* reset_ = nullptr;
  QToolButton* zoomIn_ = nullptr;
  QFutureWatcher<DecodedImage> watcher_;
  QSize imageSize_;
  double scale_ = 1.0;
  bool loaded_ = false;
  bool finished_ = false;
};

// The pages of a PDF, scrolled and zoomed; a card when the file is missing or cannot be opened.
class ResearchPdfViewer final : public QWidget {
  Q_OBJECT

 public:
  // The document is opened off the UI thread; a damaged or huge file never holds the window.
  ResearchPdfViewer(const QString& path, const QString& title, QWidget* parent = nullptr);
  ~ResearchPdfViewer() override;

  // "loading", then "pages", "missing" or "failed".
  const QString& shown() const { return shown_; }
  bool isFinished() const { return shown_ != QLatin1String("loading"); }
  QPdfView* pdfView() const { return view_; }
  int pageCount() const;

 signals:
  void finished();

 private:
  void onOpened();
  void showCard(const QString& icon, const QStringList& lines);

  QString path_;
  QString fileName_;  // as the writer named it
  QPdfDocument* document_ = nullptr;
  QPdfView* view_ = nullptr;
  QWidget* loading_ = nullptr;
  QFutureWatcher<QPdfDocument*> watcher_;
  QString shown_;
};

// Text as stored: selectable, monospaced, line height 1.5, never interpreted.
class ResearchTextViewer final : public QWidget {
  Q_OBJECT

 public:
  // Reads the file off the UI thread (strict UTF-8, at most its first 10 MB).
  static ResearchTextViewer* forFile(const QString& path, QWidget* parent = nullptr);
  // A clipped page's stored text.
  static ResearchTextViewer* forText(const QString& text, QWidget* parent = nullptr);

  QPlainTextEdit* editor() const { return editor_; }
  QString message() const;
  bool isLoaded() const { return loaded_; }
  // The whole text is in (or the message shown).
  bool isFinished() const { return finished_; }

 signals:
  // The first part of the text is in and shown; the rest follows in parts between events.
  void textShown();
  void finished();

 private:
  explicit ResearchTextViewer(QWidget* parent);
  void show(const QString& text);
  void showError(const QString& error);
  void appendPart(qsizetype size);
  void appendRest();

  QStackedLayout* stack_ = nullptr;
  QPlainTextEdit* editor_ = nullptr;
  QLabel* message_ = nullptr;
  QString pending_;  // the text being put in
  qsizetype pendingAt_ = 0;
  bool loaded_ = false;
  bool finished_ = false;
};

// The viewer for a media type: image/*, "application/pdf", text/*; else a
// centred "Unsupported media type: <type>". `content` is a clipped page's text.
QWidget* buildResearchViewer(const QString& mediaType, const QString& path, const QString& title,
                             const QString& content, QWidget* parent);

}  // namespace tellwick::research
