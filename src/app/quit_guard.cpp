#include "app/quit_guard.h"

#include <QMessageBox>
#include <QPushButton>

#include "features/editor/data/pending_saves.h"
#include "features/editor/presentation/screens/editor_screen.h"

namespace tellwick {

void writeBeforeQuit(editing::PendingSaves* pending, const std::function<QuitAnswer()>& ask) {
  // Writes happen at once: the database layer is synchronous.
  for (editor::EditorScreen* screen : editor::EditorScreen::openScreens()) screen->saveOnLifecycleChange();
  for (editor::EditorScreen* screen : editor::EditorScreen::openScreens()) screen->endWritingSession();
  while (pending && pending->hasPending()) {
    if (!ask || ask() == QuitAnswer::quitAnyway) return;
    pending->retry();
  }
}

QString quitPendingReason(editing::WriteFailure failure) {
  switch (failure) {
    case editing::WriteFailure::diskFull:
      return QStringLiteral("The disk is full. Free some space on it, then choose Try Again.");
    case editing::WriteFailure::readOnly:
      return QStringLiteral("The library folder can no longer be written (it may have become read-only). Let it be "
                            "written again, then choose Try Again.");
    case editing::WriteFailure::other:
      break;
  }
  return {};
}

QuitAnswer askQuitWithPendingSaves(QWidget* parent, const QString& why) {
  QMessageBox box(parent);
  box.setIcon(QMessageBox::Warning);
  box.setWindowTitle(QStringLiteral("Unsaved changes"));
  box.setText(QString::fromLatin1(kQuitPendingQuestion));
  box.setTextFormat(Qt::PlainText);
  if (!why.isEmpty()) box.setInformativeText(why);
  QPushButton* again = box.addButton(QStringLiteral("Try Again"), QMessageBox::AcceptRole);
  box.addButton(QStringLiteral("Quit Anyway"), QMessageBox::DestructiveRole);
  box.setDefaultButton(again);
  box.exec();
  return box.clickedButton() == again ? QuitAnswer::tryAgain : QuitAnswer::quitAnyway;
}

}  // namespace tellwick
