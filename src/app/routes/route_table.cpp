/*
 * Collects the pages by route name along with the services they need, and holds helpers that
 * several builders share. Builders fill the table first; missing then compares the needs with the
 * locator, describeMissing turns the gaps into text, and take moves the pages out. The navigation
 * and export helpers do nothing when the router or the service they use is absent.
 */
#include "app/routes/route_builders.h"

#include <QApplication>
#include <QPalette>

#include "core/theme/app_theme.h"
#include "features/export/presentation/ymra_export_dialog.h"
#include "features/scratchpad/data/repositories/scratchpad_repository.h"
#include "features/settings/bloc/font_cubit.h"
#include "features/settings/bloc/theme_cubit.h"
#include "features/shell/presentation/project_shell_scope.h"
#include "platform/di/type_name.h"

namespace tellwick::app {

void RouteTable::add(const char* route, router::PageBuilder page) {
  pages_.pages.insert(QLatin1String(route), std::move(page));
}

bool RouteTable::has(const char* route) const { return pages_.pages.contains(QLatin1String(route)); }

void RouteTable::setProjectShell(router::ShellBuilder shell) { pages_.projectShell = std::move(shell); }

void RouteTable::needs(std::initializer_list<const char*> routes, std::initializer_list<RouteService> services) {
  std::vector<QString> names;
  for (const char* route : routes) names.push_back(QLatin1String(route));
  // Stores one entry per service, each with the full route list: two routes and three services
  // give three entries of two names.
  for (const RouteService& service : services) needs_.push_back({names, service});
}

std::vector<MissingRouteService> RouteTable::missing() const {
  std::vector<MissingRouteService> out;
  for (const Need& need : needs_) {
    // The locator is asked now, not when needs was called, so the registrations may come after the
    // builders have run.
    if (need.service.registered()) continue;
    const QString service = QString::fromStdString(shortTypeName(need.service.type));
    // A missing service shared by two routes is reported twice, once under each route's name.
    for (const QString& route : need.routes) out.push_back({route, service});
  }
  return out;
}

QString describeMissing(const std::vector<MissingRouteService>& missing) {
  QStringList lines;
  for (const MissingRouteService& one : missing) {
    lines << QStringLiteral("The route \u201c%1\u201d needs the service \u201c%2\u201d, which is not registered.")
                 .arg(one.route, one.service);
  }
  return lines.join(QLatin1Char('\n'));
}

void popOrGoHome() {
  router::Router* r = appRouter();
  if (!r) return;
  if (r->canPop()) {
    r->pop();
  } else {
    r->go(QStringLiteral("/app"));
  }
}

// The returned function reads the mode, the font and the palette on each call and so follows
// changes. It keeps the raw pointer: scope must not be null and must outlive the function.
std::function<ThemeData()> rootTheme(AppScope* scope) {
  return [scope] {
    // Lightness runs from 0 to 255, so a window colour of 127 counts as dark and one of 128 as
    // light.
    const bool dark = QApplication::palette().color(QPalette::Window).lightness() < 128;
    return AppTheme::themeFor(scope->themeCubit().state().themeMode, dark)
        .withFontFamily(scope->fontCubit().state().appFontFamily);
  };
}

std::function<void(QWidget*)> tutorialIfNeeded(AppScope* scope, tutorials::TutorialId id) {
  auto cubit = scope ? scope->handOn<tutorials::TutorialCubit>() : nullptr;
  if (!cubit) return {};
  return [cubit, id](QWidget* context) { tutorials::showTutorialIfNeeded(context, cubit, id); };
}

void openYmraExport(QWidget* context, const QString& projectId, const QString& projectTitle) {
  if (!context || !registered<exporting::YmraExportRunServices>()) return;
  auto* dialog = new exporting::YmraExportProgressDialog({projectId, projectTitle},
                                                         *getIt.get<exporting::YmraExportRunServices>());
  exporting::showYmraExportDialog(context, dialog, currentAppTheme());
}

scratchpad::ScratchpadPanelServices scratchpadServices(const QWidget* host) {
  scratchpad::ScratchpadPanelServices services;
  services.repository = lookup<scratchpad::ScratchpadRepository>();
  if (projects::ProjectShellScope* scope = projects::ProjectShellScope::of(host)) services.tags = scope->tagsBloc();
  // The second pair of parentheses runs the theme function at once, so the services hold the theme
  // as it is at this call.
  if (AppScope* scope = AppScope::currentOrNull()) services.theme = rootTheme(scope)();
  return services;
}

}  // namespace tellwick::app
