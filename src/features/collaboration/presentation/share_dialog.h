#pragma once

// The share dialog: creates links for the open document or the whole
// project, lists every link of the project with its state, copies an active
// link's address and revokes links. It owns its state holder and closes it
// when it closes.

#include <QString>
#include <memory>
#include <optional>

class QWidget;

namespace tellwick {
struct ThemeData;
}

namespace tellwick::collaboration {

class ShareRepository;

// Opens the dialog on the window's modal layer; without a document id the
// project is shared. Returns at once; the layer deletes the dialog when it
// closes.
QWidget* showShareDialog(QWidget* context, std::shared_ptr<ShareRepository> repository, const QString& projectId,
                         const std::optional<QString>& documentId, const ThemeData& theme);

}  // namespace tellwick::collaboration
