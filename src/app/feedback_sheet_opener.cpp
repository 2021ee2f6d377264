/*
 * Opens the feedback sheet with everything it needs gathered at that moment: the repository, the
 * theme, the current route and the contact settings. It also registers a default handler that
 * turns a reported failure into a prefilled bug report through the same function. The settings are
 * read at each opening, and a fallback stands in for an absent one.
 */
#include "app/feedback_sheet_opener.h"

#include "core/backend/supabase_service.h"
#include "core/router/app_router.h"
#include "core/theme/current_theme.h"
#include "core/utils/app_error_snack_bar.h"
#include "features/feedback/data/feedback_repository.h"
#include "features/feedback/presentation/feedback_sheet.h"
#include "platform/di/service_locator.h"
#include "platform/router/router.h"

namespace tellwick {

namespace {
// Settings of the backend's configuration (src/core/backend/.env), with
// placeholders that never resolve: the sheet shows no button for them.
constexpr char kFeedbackEmailKey[] = "FEEDBACK_EMAIL";
constexpr char kDiscordInviteKey[] = "DISCORD_INVITE_URL";
constexpr char kDefaultFeedbackEmail[] = "feedback@tellwick.invalid";
constexpr char kDefaultDiscordInvite[] = "https://discord.tellwick.invalid";
}  // namespace

void openFeedbackSheet(QWidget* context, const QString& prefillMessage,
                       std::optional<feedback::FeedbackCategory> prefillCategory) {
  // Without a widget to open over, or before the repository is registered, the call does nothing.
  if (!context || !getIt.isRegistered<feedback::FeedbackRepository>()) return;
  feedback::FeedbackSheetOptions options;
  options.repository = getIt.get<feedback::FeedbackRepository>();
  options.theme = currentAppTheme();
  options.prefillMessage = prefillMessage;
  options.prefillCategory = prefillCategory;
  // With no router the route stays unset and the sheet opens all the same.
  if (router::Router* router = appRouter()) options.currentRoute = router->location();
  options.feedbackEmail =
      SupabaseService::readConfigValue(QString::fromLatin1(kFeedbackEmailKey)).value_or(QString::fromLatin1(kDefaultFeedbackEmail));
  // An absent setting gives the fallback, which is https and so passes the test below; a
  // configured http address leaves discordInvite unset.
  const QUrl invite(SupabaseService::readConfigValue(QString::fromLatin1(kDiscordInviteKey))
                        .value_or(QString::fromLatin1(kDefaultDiscordInvite)));
  // Only a web link is handed to the system.
  if (invite.scheme() == QLatin1String("https")) options.discordInvite = invite;
  feedback::showFeedbackSheet(context, std::move(options));
}

void installFeedbackReporting() {
  // The handler captures nothing, so it stays valid for the whole run. The failure's message
  // becomes the sheet's prefilled text.
  setDefaultReportErrorHandler([](QWidget* context, const QString& message) {
    openFeedbackSheet(context, message, feedback::FeedbackCategory::bugReport);
  });
}

}  // namespace tellwick
