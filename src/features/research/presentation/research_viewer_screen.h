#pragma once

// A research document on its own screen: its file in the viewer of its kind,
// titled "Research" until the document is read.

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QStackedLayout;
class QToolButton;

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::research {

class ResearchFileStorage;

struct ResearchViewerDeps {
  std::shared_ptr<database::AppDatabase> database;
  std::shared_ptr<ResearchFileStorage> storage;
  std::function<void()> back;
  // The research tutorial, once after the first frame; and on "Help".
  std::function<void(QWidget*)> showTutorialIfNeeded;
  std::function<void(QWidget*)> showTutorial;
};

inline const QString kNoMediaToDisplay = QStringLiteral("No media to display");

class ResearchViewerScreen final : public QWidget {
  Q_OBJECT

 public:
  ResearchViewerScreen(QString projectId, QString documentId, ResearchViewerDeps deps, QWidget* parent = nullptr);

  QString title() const;
  // The text shown in place of a viewer; empty while a viewer shows.
  QString message() const;
  QWidget* viewer() const { return viewer_; }
  QToolButton* backButton() const { return back_; }
  QToolButton* helpButton() const { return help_; }
  // Reads the document and shows it (done once after construction).
  void load();

 private:
  void showMessage(const QString& text);

  QString projectId_;
  QString documentId_;
  ResearchViewerDeps deps_;
  QLabel* title_ = nullptr;
  QToolButton* back_ = nullptr;
  QToolButton* help_ = nullptr;
  QStackedLayout* body_ = nullptr;
  QLabel* message_ = nullptr;
  QWidget* viewer_ = nullptr;
  bool loaded_ = false;
};

}  // namespace tellwick::research
