#pragma once

// "Import Web Page": the writer types an address, fetches the page through
// the web clipper, sees its title and how much text came out, and imports it.
// The dialog stores nothing; closing it cancels a fetch under way.

#include <QDialog>
#include <QString>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace tellwick {
class LoadingSpinner;
struct ThemeData;
}

namespace tellwick::research {

class WebClipJob;
class WebClipperService;

struct WebClipImportResult {
  QString title;
  QString markdown;
  QString url;  // as fetched, without user-info
};

inline const QString kInvalidWebAddress = QStringLiteral("Please enter a valid URL");

// The typed text as the address to fetch: "https://" put in front when it
// names no scheme (a "host:port" names none), none unless the result has a
// scheme and a host with a dot. Empty text gives an empty address.
std::optional<QString> webClipAddressFor(const QString& typed);

class WebClipImportDialog final : public QDialog {
  Q_OBJECT

 public:
  WebClipImportDialog(std::shared_ptr<WebClipperService> clipper, QWidget* parent = nullptr);
  ~WebClipImportDialog() override;

  // Fetches what the field holds (the button and Enter).
  void fetch();
  const std::optional<WebClipImportResult>& clipped() const { return result_; }
  bool isFetching() const { return fetching_; }
  QString errorText() const { return error_; }

  QLineEdit* urlField() const { return url_; }
  QToolButton* fetchButton() const { return fetchButton_; }
  QPushButton* importButton() const { return import_; }
  QPushButton* cancelButton() const { return cancel_; }
  QLabel* errorLabel() const { return errorLabel_; }
  QWidget* preview() const { return preview_; }
  QLabel* previewTitle() const { return previewTitle_; }
  QLabel* previewCount() const { return previewCount_; }

 public slots:
  void done(int result) override;

 private:
  void setError(const QString& error);
  void refresh();

  std::shared_ptr<WebClipperService> clipper_;
  std::shared_ptr<WebClipJob> job_;
  QLineEdit* url_ = nullptr;
  QToolButton* fetchButton_ = nullptr;
  LoadingSpinner* spinner_ = nullptr;
  QLabel* errorLabel_ = nullptr;
  QWidget* preview_ = nullptr;
  QLabel* previewTitle_ = nullptr;
  QLabel* previewCount_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* import_ = nullptr;
  bool fetching_ = false;
  QString error_;
  std::optional<WebClipImportResult> result_;
};

// Opens the dialog over `context` (in the window's own layer when a look is
// given); the page when the writer pressed "Import".
std::optional<WebClipImportResult> showWebClipImportDialog(QWidget* context, std::shared_ptr<WebClipperService> clipper,
                                                           const ThemeData* theme = nullptr);

}  // namespace tellwick::research
