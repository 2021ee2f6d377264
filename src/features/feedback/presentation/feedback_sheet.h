#pragma once

// The "Send Feedback" sheet: the category as four segments, the message
// (at most 5,000 characters), the note on device facts, the submit button,
// and the two outside channels. A sent note shows "Thanks for your
// feedback!", one kept on this device says so; both close the sheet.
// Escape or a press outside closes it as well.

#include <QIcon>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "core/theme/theme_data.h"
#include "features/feedback/domain/feedback_entry.h"
#include "platform/stream/stream.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tellwick {
class ModalLayer;
class SegmentedButton;
}

namespace tellwick::feedback {

class FeedbackCubit;
class FeedbackRepository;
struct FeedbackState;

inline constexpr int kFeedbackMessageLimit = 5000;
inline constexpr char kFeedbackThanks[] = "Thanks for your feedback!";
inline constexpr char kFeedbackSavedLocally[] = "Saved on this device; it will be sent when you are online.";

struct FeedbackSheetOptions {
  std::shared_ptr<FeedbackRepository> repository;
  ThemeData theme;
  QString prefillMessage;
  std::optional<FeedbackCategory> prefillCategory;
  // The router's location, scrubbed of ids before it is sent; empty: "<unknown>".
  QString currentRoute;
  // Each outside button shows only for a real address: none for an empty one
  // or a placeholder under ".invalid".
  QString feedbackEmail;
  QUrl discordInvite;
  // Hands a link to the system; unset, QDesktopServices::openUrl.
  std::function<bool(const QUrl&)> openUrl;
};

// The segments in their order: Bug, Feature, Praise, Other.
FeedbackCategory feedbackCategoryAt(int segment);
int feedbackSegmentOf(FeedbackCategory category);
// True for an address nobody can reach: not mailto or https, without a host,
// or under the reserved ".invalid" domain (the build's placeholders).
bool isPlaceholderFeedbackAddress(const QUrl& address);
// "mailto:<address>?subject=tellwick%20Feedback".
QUrl feedbackMailLink(const QString& address);

class FeedbackSheet : public QWidget {
  Q_OBJECT

 public:
  FeedbackSheet(FeedbackSheetOptions options, DeviceInfo extraDeviceInfo, QWidget* parent = nullptr);
  ~FeedbackSheet() override;

  SegmentedButton* categories() const { return categories_; }
  QPlainTextEdit* messageField() const { return message_; }
  QPushButton* submitButton() const { return submit_; }
  // Null while the address is a placeholder.
  QPushButton* emailButton() const { return email_; }
  QPushButton* discordButton() const { return discord_; }
  FeedbackCategory selectedCategory() const;
  FeedbackCubit& cubit() const { return *cubit_; }

 signals:
  // The note went or was kept: the sheet is done.
  void finished();

 private:
  void submitNow();
  void render(const FeedbackState& state);
  void openLink(const QUrl& url, const QString& failure);

  FeedbackSheetOptions options_;
  DeviceInfo extra_;
  std::shared_ptr<FeedbackCubit> cubit_;
  SegmentedButton* categories_ = nullptr;
  QPlainTextEdit* message_ = nullptr;
  QPushButton* submit_ = nullptr;
  QPushButton* email_ = nullptr;
  QPushButton* discord_ = nullptr;
  std::optional<QIcon> sendIcon_;
  Subscription following_;
};

// Opens the sheet over `context`'s window with the window's size and the
// scrubbed route as extra device facts.
QPointer<ModalLayer> showFeedbackSheet(QWidget* context, FeedbackSheetOptions options);

}  // namespace tellwick::feedback
