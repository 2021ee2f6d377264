#pragma once

// The share dialog: creates links for the open document or the whole
// project, lists every link of the project with its state, copies an active
// link's address and revokes links. It owns its state holder and closes it
// when it closes.

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/collaboration/bloc/share_state.h"
#include "platform/stream/stream.h"

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace tellwick::collaboration {

class ShareBloc;
class ShareRepository;

// The tile's expiry text at `now`: "No expiry", "Expired", "Expires in 3d",
// "Expires soon" (under an hour) or "Expires in 5h", whole units cut down.
QString expiryLabel(const std::optional<DateTime>& expiresAt, const DateTime& now);

class ShareDialog : public QDialog {
  Q_OBJECT

 public:
  using Clock = std::function<DateTime()>;  // local now

  ShareDialog(std::shared_ptr<ShareRepository> repository, QString projectId, std::optional<QString> documentId,
              const ThemeData& theme, Clock clock = {}, QWidget* parent = nullptr);
  ~ShareDialog() override;

  QLabel* titleLabel() const { return title_; }
  QRadioButton* viewOnlyButton() const { return viewOnly_; }
  QRadioButton* viewCommentButton() const { return viewComment_; }
  QComboBox* expiryBox() const { return expiry_; }
  QPushButton* createButton() const { return create_; }
  QPushButton* closeButton() const { return close_; }
  QWidget* linksSection() const { return links_; }
  const ShareState& state() const;

  // Sends the create event with the expiry counted from this moment.
  void createLink();

 signals:
  // The section was redrawn for a new state.
  void linksShown();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void showState(const ShareState& state);
  QWidget* linkTile(const ShareLinkEntity& link, bool tinted, QWidget* parent);
  void copyAddress(const ShareLinkEntity& link);
  void askToRevoke(const ShareLinkEntity& link);

  ThemeData theme_;
  Clock clock_;
  QString projectId_;
  std::optional<QString> documentId_;
  std::shared_ptr<ShareBloc> bloc_;
  Subscription watch_;
  QLabel* title_ = nullptr;
  QRadioButton* viewOnly_ = nullptr;
  QRadioButton* viewComment_ = nullptr;
  QComboBox* expiry_ = nullptr;
  QPushButton* create_ = nullptr;
  QPushButton* close_ = nullptr;
  QWidget* links_ = nullptr;
  QVBoxLayout* linksLayout_ = nullptr;
};

// Opens the dialog on the window's modal layer; without a document id the
// project is shared. The layer deletes the dialog when it closes.
ShareDialog* showShareDialog(QWidget* context, std::shared_ptr<ShareRepository> repository, const QString& projectId,
                             const std::optional<QString>& documentId, const ThemeData& theme);

}  // namespace tellwick::collaboration
