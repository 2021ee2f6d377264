#include "app/quit_guard.h"

#include <QMessageBox>
#include <QPushButton>

#include "features/editor/data/pending_saves.h"
#include "features/editor/presentation/screens/editor_screen.h"

namespace tellwick {

void writeBeforeQuit(editing::PendingSaves* pending, const std::function<QuitAnswer()>& ask) {
  // Writes happen at once: the database layer is synchronous.
  for (editor::EditorScreen* screen : editor::EditorScreen::openScreens()) screen->saveOnLifecycleChange();
  while (pending && pending->hasPending()) {
    if (!ask || ask() == QuitAnswer::quitAnyway) return;
    pending->retry();
  }
}

QuitAnswer askQuitWithPendingSaves(QWidget* parent) {
  QMessageBox box(parent);
  box.setIcon(QMessageBox::Warning);
  box.setWindowTitle(QStringLiteral("Unsaved changes"));
  box.setText(QString::fromLatin1(kQuitPendingQuestion));
  QPushButton* again = box.addButton(QStringLiteral("Try Again"), QMessageBox::AcceptRole);
  box.addButton(QStringLiteral("Quit Anyway"), QMessageBox::DestructiveRole);
  box.setDefaultButton(again);
  box.exec();
  return box.clickedButton() == again ? QuitAnswer::tryAgain : QuitAnswer::quitAnyway;
}

}  // namespace tellwick
