#pragma once

// The Terms of Service or the Privacy Policy as read-only text: a full page
// pushed over the current view (not a route) whose back button closes it.
// The document is read from the application's resources and shown verbatim,
// selectable, with a line height of 1.6.

#include <QFuture>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QTextEdit;
class QStackedLayout;

namespace tellwick::tutorials {
class TutorialCubit;
}

namespace tellwick::auth {

inline constexpr char kTermsOfServicePath[] = "docs/legal/terms_of_service.md";
inline constexpr char kPrivacyPolicyPath[] = "docs/legal/privacy_policy.md";

struct LegalDocDeps {
  // The file's bytes, or none when it cannot be read. Unset: the resource
  // ":/<assetPath>".
  std::function<QFuture<std::optional<QByteArray>>(const QString& assetPath)> read;
  // For the first-visit tutorial; unset, none shows.
  std::shared_ptr<tutorials::TutorialCubit> tutorials;
};

class LegalDocScreen : public QWidget {
  Q_OBJECT

 public:
  LegalDocScreen(QString title, QString assetPath, LegalDocDeps deps = {}, QWidget* parent = nullptr);

  // Push the page over `context`'s window; it closes itself on "Back".
  static LegalDocScreen* showTermsOfService(QWidget* context, LegalDocDeps deps = {});
  static LegalDocScreen* showPrivacyPolicy(QWidget* context, LegalDocDeps deps = {});

  enum class Shown { loading, text, failed };
  Shown shown() const { return shown_; }
  QTextEdit* textView() const { return text_; }
  QLabel* failureLabel() const { return failure_; }
  QWidget* loadingView() const { return loading_; }

 signals:
  void closed();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void present(Shown state);

  QString title_;
  LegalDocDeps deps_;
  QStackedLayout* body_ = nullptr;
  QWidget* loading_ = nullptr;
  QTextEdit* text_ = nullptr;
  QLabel* failure_ = nullptr;
  QLabel* status_ = nullptr;
  Shown shown_ = Shown::loading;
  bool tutorialShown_ = false;
};

}  // namespace tellwick::auth
