/*
 * Lays out one scrolling column of sections from the constant tables below and opens the download
 * links. The constructor builds every section once, in reading order, with the theme resolved at
 * that moment; after that only the width cap changes, on resize. downloadLink joins the configured
 * base address to a table path, and a platform card gets its buttons only when that gives a usable
 * link. Clicks go through openLink, which reports a failure on the page. Small helpers in the
 * unnamed namespace give labels, boxes and badges their shared look.
 */
#include "features/get_the_app/presentation/get_the_app_page.h"

#include <QDesktopServices>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/theme/apply_theme.h"
#include "core/theme/color_style.h"
#include "core/theme/current_theme.h"
#include "core/utils/app_error_snack_bar.h"
#include "core/errors/error_sanitizer.h"
#include "core/utils/responsive.h"
#include "core/widgets/auto_scroll_expansion_tile.h"
#include "core/widgets/button_icon.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/home_style.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::get_the_app {

namespace {

// Changes one role in a copy of the widget's own palette, so its other colours stay. Child widgets
// that have not set this role themselves inherit it, which buildFaq relies on.
void setTextColor(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, color);
  widget->setPalette(palette);
}

// Wrapped by default, because the page never scrolls sideways; a caller that needs a single line
// switches the wrapping off again.
QLabel* text(const QString& value, const TextStyle& style, const QColor& color, QWidget* parent) {
  QLabel* label = styledLabel(value, style, parent);
  label->setWordWrap(true);
  setTextColor(label, color);
  return label;
}

// Section headings share one object name and are marked as headings for assistive tools. The title
// in the app bar is marked separately, since it carries a name of its own.
QLabel* heading(const QString& value, const TextStyle& style, const QColor& color, QWidget* parent) {
  QLabel* label = text(value, style, color, parent);
  label->setObjectName(QStringLiteral("heading"));
  projects::markAccessibleHeading(label);
  return label;
}

// Installs the layout on the widget, which must not have one yet. Spacing is zero so that every
// vertical gap comes from an explicit addSpacing in the builders.
QVBoxLayout* column(QWidget* widget, int margin = 0) {
  auto* layout = new QVBoxLayout(widget);
  layout->setContentsMargins(margin, margin, margin, margin);
  layout->setSpacing(0);
  return layout;
}

// A filled, outlined box with rounded corners, holding a column.
class Box : public QWidget {
 public:
  // The column is installed here, and body() casts layout() back to it without a check. Nothing
  // may replace this layout with another kind; nested rows belong inside body().
  Box(QColor fill, QColor border, double radius, int padding, QWidget* parent)
      : QWidget(parent), fill_(std::move(fill)), border_(std::move(border)), radius_(radius) {
    column(this, padding);
  }
  QVBoxLayout* body() const { return static_cast<QVBoxLayout*>(layout()); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // An invalid QColor still reports full alpha, so testing the alpha alone would draw an outline
    // for callers that pass QColor() to get none.
    painter.setPen(border_.isValid() && border_.alpha() > 0 ? QPen(border_, 1) : Qt::NoPen);
    painter.setBrush(fill_);
    // The half-pixel inset puts the one-pixel outline on pixel centres: a box 100 wide is stroked
    // from 0.5 to 99.5, so no edge is cut off or blurred.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
  }

 private:
  QColor fill_;
  QColor border_;
  double radius_;
};

// An icon of `size` in a tinted rounded square with `padding` around it.
QWidget* iconTile(const QString& name, int size, const QColor& color, const QColor& fill, double radius, int padding,
                  QWidget* parent) {
  // QColor() as the border means a fill without an outline.
  auto* tile = new Box(fill, QColor(), radius, padding, parent);
  QLabel* icon = formIconLabel(name, size, tile, true);
  setTextColor(icon, color);
  tile->body()->addWidget(icon);
  // Holds the tile at its size hint, the label's size plus the padding on each side, however tall
  // the text beside it grows.
  tile->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return tile;
}

// A circle behind the hero's icon.
class HeroCircle : public QWidget {
 public:
  HeroCircle(QColor fill, QColor ink, QWidget* parent) : QWidget(parent), fill_(std::move(fill)), ink_(std::move(ink)) {
    // 48 for the icon and 16 on each side make 80, a square, so the ellipse in paintEvent is a
    // circle. The icon rectangle there repeats these numbers and must change together with them.
    setFixedSize(48 + 2 * 16, 48 + 2 * 16);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill_);
    painter.drawEllipse(rect());
    painter.setPen(ink_);
    fonts::paintIcon(painter, QRectF(16, 16, 48, 48), QStringLiteral("devices"), false);
  }

 private:
  QColor fill_;
  QColor ink_;
};

// "Beta" or "Coming Soon" on a pill.
class Badge : public QLabel {
 public:
  // The weight is a plain number cast to QFont::Weight, so 600 gives demi-bold and 400 normal. The
  // contents margins make room for the pill around the text and count towards the size hint.
  Badge(const QString& label, const QColor& fill, const QColor& ink, int weight, const ThemeData& theme,
        QWidget* parent)
      : QLabel(label, parent), fill_(fill) {
    setObjectName(QStringLiteral("badge"));
    setTextFormat(Qt::PlainText);
    QFont font = toFont(theme.textTheme.labelSmall);
    font.setWeight(static_cast<QFont::Weight>(weight));
    setFont(font);
    setTextColor(this, ink);
    setContentsMargins(10, 4, 10, 4);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill_);
    // Half the height gives fully round ends: a badge 24 high gets radius 12. Above a height of 40
    // the radius stays at 20.
    const double radius = std::min(20.0, height() / 2.0);
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    // The label's own painting opens a second painter on this widget, and only one may be active
    // at a time. The pill has to come first, or it would cover the text.
    painter.end();
    QLabel::paintEvent(event);
  }

 private:
  QColor fill_;
};

// One download card. The path, warning and button may be null, and the card then leaves out that
// part or falls back to a default text. Icon, name and path are read as Latin-1, the description,
// warning and button as UTF-8, so a character such as a curly quote belongs only in the latter
// three. A path starts with a slash, because downloadLink strips the slashes at the end of the
// base.
struct Platform {
  const char* icon;
  QRgb color;  // 0: the on-surface-variant colour
  const char* name;
  const char* description;
  bool available;
  const char* path;
  const char* warning;
  const char* button;
};

const Platform kPlatforms[] = {
    {"desktop_windows", 0xFF0078D7, "Windows",
     "Native Windows desktop beta, delivered as an installer (.exe). Adds Start Menu shortcut and a proper "
     "uninstaller.",
     true, "/downloads/windows/tellwick-beta-setup.exe",
     "The installer is unsigned, so Windows SmartScreen will warn on first launch. Click \"More info\" then \"Run "
     "anyway\" after verifying the SHA-256 checksum matches.",
     "Download installer"},
    {"laptop", 0xFFE95420, "Linux",
     "Native Linux beta (x64), delivered as a .tar.gz. Extract, then run ./tellwick from the extracted folder.", true,
     "/downloads/linux/tellwick-beta-linux-x64.tar.gz",
     "Requires a Secret Service key store (GNOME Keyring or KWallet), which ships with most desktops. If the "
     "program fails to start, install the libraries it names with your distribution\u2019s package manager.",
     "Download tarball"},
    {"android", 0xFF3DDC84, "Android",
     "Native Android beta (arm64). Sideload-only for now; enable \"Install unknown apps\" for your browser when "
     "prompted.",
     true, "/downloads/android/tellwick-beta.apk",
     "Android will warn that this APK is from an unknown source. Tap \"Install anyway\" after verifying the SHA-256 "
     "checksum matches.",
     "Download APK"},
    {"apple", 0, "iOS",
     "An iOS build is in development. Until it is out, write on a computer and turn on sync to keep your projects "
     "with you.",
     false, nullptr, nullptr, nullptr},
};

// The icon name is read as Latin-1, the two texts as UTF-8.
struct Benefit {
  const char* icon;
  const char* title;
  const char* description;
};

const Benefit kBenefitRows[] = {
    {"rocket_launch", "Works Offline",
     "Your library is one encrypted file on your computer, so the program opens and saves without a connection."},
    {"fullscreen", "Its Own Window",
     "A desktop application with its own window, menus and keyboard shortcuts, apart from any browser."},
    {"touch_app", "One Click to Launch",
     "Starts from your Start Menu, application launcher or dock, like any other program you use."},
    {"sync", "Your Keys Stay Safe",
     "The key that opens your library is kept in your system\u2019s key store (the Secret Service on Linux)."},
};

// Question first, then answer, both UTF-8. The order here is the order on the page.
const std::pair<const char*, const char*> kQuestions[] = {
    {"Is it safe to install?",
     "Yes. Check the download against its SHA-256 checksum before you run it; the beta builds are not signed yet, so "
     "your system may warn you on first launch."},
    {"Which systems does it run on?",
     "Windows and Linux (x64) today, with a beta for Android; a build for iOS is in development."},
    {"Will it update automatically?",
     "Not yet. Download the new build from this page when one is released; your library file stays where it is."},
    {"What about my data?",
     "Your projects live in one encrypted library file on your computer. Sync, when you turn it on, keeps a copy in "
     "your account so your other computers see the same projects."},
    {"Can I use it on more than one computer?",
     "Yes. Install it on each computer and turn on sync in the settings; without sync each computer keeps its own "
     "library."},
    {"Can I uninstall it?",
     "Yes, anytime, as you remove any program: with the Windows uninstaller, or by deleting the extracted folder on "
     "Linux. Your library file is kept unless you delete it yourself."},
};

// A colour scheme can leave a role unset, which arrives as an invalid QColor. The surface colour
// then stands in, so a box still gets a real fill.
QColor orSurface(const QColor& role, const ColorScheme& s) { return role.isValid() ? role : s.surface; }

}  // namespace

// Gives the address of a file under the base, or nothing when there is no base or the result is
// not an https address with a host. The caller treats nothing as a reason to show no buttons.
std::optional<QUrl> downloadLink(const std::optional<QString>& base, const QString& path) {
  if (!base) return std::nullopt;
  QString root = base->trimmed();
  while (root.endsWith(QLatin1Char('/'))) root.chop(1);
  // The path brings its own leading slash, so a base ending in two slashes has lost both by now
  // and exactly one remains at the join. Strict mode rejects malformed characters instead of
  // repairing them. An empty base leaves only the path, which has no scheme and fails the next
  // check.
  const QUrl url(root + path, QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) return std::nullopt;
  return url;
}

// The theme is read from deps_, not from the parameter, which has been moved from by then. The
// class must therefore declare deps_ before theme_, since members are initialised in the order of
// declaration.
GetTheAppPage::GetTheAppPage(GetTheAppPageDeps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), theme_(currentAppTheme(deps_.theme)) {
  setObjectName(QStringLiteral("getTheAppPage"));
  setAccessibleName(QStringLiteral("Get the App"));
  QVBoxLayout* root = column(this);
  root->addWidget(buildAppBar());

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("getTheAppScroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setFocusPolicy(Qt::NoFocus);
  // The body follows the width of the viewport, so the labels wrap to fit it; with the horizontal
  // bar switched off, wider content could not be reached.
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  auto* body = new QWidget;
  body->setAutoFillBackground(false);
  auto* centring = new QHBoxLayout(body);
  centring->setContentsMargins(16, 16, 16, 16);
  centring->setSpacing(0);
  content_ = new QWidget(body);
  content_->setObjectName(QStringLiteral("getTheAppContent"));
  content_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  QVBoxLayout* sections = column(content_);
  // A braced list is evaluated from left to right, so the sections are built in the order they are
  // shown. They are made without a parent, and the layout hands them to content_.
  for (QWidget* section : {buildHero(), buildSuccessCard(), buildExplainer(), buildCaveat(), buildDownloads(),
                           buildFaq()}) {
    sections->addWidget(section);
    sections->addSpacing(32);
  }
  sections->addStretch(1);
  // The content has the only stretch factor, so it grows first, up to its maximum width, and the
  // two spacers share the rest. With a cap of 700 in a body 1000 wide, the margins leave 968 and
  // each side gets 134.
  centring->addStretch(0);
  centring->addWidget(content_, 1);
  centring->addStretch(0);
  // The body's layout is set up before the scroll area takes the widget over, and the scroll area
  // owns it from here on.
  scroll_->setWidget(body);
  root->addWidget(scroll_, 1);
  // Sets the first cap before any resize event arrives. It uses content_ without a null check, so
  // it has to come after content_ is made.
  fitContentWidth();
}

QWidget* GetTheAppPage::buildAppBar() {
  const ColorScheme s = theme_.colorScheme.resolved();
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("appBar"));
  bar->setFixedHeight(64);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(8, 0, 8, 0);
  row->setSpacing(0);
  auto* back = new IconButton(QStringLiteral("arrow_back"), false, QStringLiteral("Back"), theme_, bar);
  back->setObjectName(QStringLiteral("back"));
  connect(back, &QAbstractButton::clicked, this, [this] {
    // Without a back handler the button stays visible and a click does nothing.
    if (deps_.back) deps_.back();
  });
  QLabel* title = text(QStringLiteral("Get the App"), theme_.appBarTheme.titleTextStyle, s.onSurface, bar);
  title->setObjectName(QStringLiteral("title"));
  // Undoes the wrapping that text() switches on, since the bar has a fixed height of 64 and a
  // second line might not fit.
  title->setWordWrap(false);
  title->setAlignment(Qt::AlignCenter);
  projects::markAccessibleHeading(title);
  row->addWidget(back);
  row->addWidget(title, 1);
  // As wide as the back button, so the title stands in the middle.
  row->addSpacing(48);
  return bar;
}

QWidget* GetTheAppPage::buildHero() {
  const ColorScheme s = theme_.colorScheme.resolved();
  auto* hero = new QWidget;
  QVBoxLayout* col = column(hero);
  col->addWidget(new HeroCircle(withOpacity(s.primary, 0.1), s.primary, hero), 0, Qt::AlignHCenter);
  col->addSpacing(16);
  QLabel* title = heading(QStringLiteral("Take tellwick With You"), theme_.textTheme.headlineSmall, s.onSurface, hero);
  title->setAlignment(Qt::AlignCenter);
  col->addWidget(title);
  col->addSpacing(8);
  QLabel* intro = text(QStringLiteral("tellwick is a desktop application. Download the build for your computer "
                                      "below, check its checksum, and run it."),
                       theme_.textTheme.bodyLarge, s.onSurfaceVariant, hero);
  intro->setAlignment(Qt::AlignCenter);
  col->addWidget(intro);
  return hero;
}

QWidget* GetTheAppPage::buildSuccessCard() {
  const ColorScheme s = theme_.colorScheme.resolved();
  // Made without a parent; the constructor's layout adopts the card. The labels inside are
  // parented to the card directly, as the nested layouts are not widgets and cannot own them.
  auto* card = new Box(withOpacity(s.primaryContainer, 0.3), withOpacity(s.primary, 0.3), 12, 20, nullptr);
  card->setObjectName(QStringLiteral("successCard"));
  auto* row = new QHBoxLayout;
  row->setSpacing(16);
  row->addWidget(iconTile(QStringLiteral("check_circle_outline"), 28, s.primary, withOpacity(s.primary, 0.15), 10, 10,
                          card),
                 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  texts->addWidget(text(QStringLiteral("You're using the desktop application"), theme_.textTheme.titleMedium, s.onSurface, card));
  texts->addWidget(text(QStringLiteral("Nothing more to install on this computer. The builds below are for your other ones."),
                        theme_.textTheme.bodyMedium, s.onSurfaceVariant, card));
  row->addLayout(texts, 1);
  card->body()->addLayout(row);
  return card;
}

QWidget* GetTheAppPage::buildExplainer() {
  const ColorScheme s = theme_.colorScheme.resolved();
  // The fallback is applied before the opacity, so an unset role becomes a faint surface colour.
  auto* box = new Box(withOpacity(orSurface(s.surfaceContainerHighest, s), 0.4), s.outlineVariant, 12, 20, nullptr);
  box->setObjectName(QStringLiteral("explainer"));
  QVBoxLayout* col = box->body();
  col->addWidget(heading(QStringLiteral("How Does This Work?"), theme_.textTheme.titleLarge, s.onSurface, box));
  col->addSpacing(6);
  col->addWidget(text(QStringLiteral("tellwick runs on your computer as a desktop application and keeps your "
                                     "writing in a library file there."),
                      theme_.textTheme.bodyMedium, s.onSurfaceVariant, box));
  col->addSpacing(16);
  bool first = true;
  for (const Benefit& benefit : kBenefitRows) {
    // The gap goes before each row but the first, so four rows get three gaps and the box's own
    // padding alone closes the column.
    if (!first) col->addSpacing(12);
    first = false;
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(iconTile(QLatin1String(benefit.icon), 20, s.primary, withOpacity(s.primary, 0.1), 8, 8, box), 0,
                   Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(text(QString::fromUtf8(benefit.title), theme_.textTheme.titleSmall, s.onSurface, box));
    texts->addWidget(text(QString::fromUtf8(benefit.description), theme_.textTheme.bodySmall, s.onSurfaceVariant, box));
    row->addLayout(texts, 1);
    col->addLayout(row);
  }
  return box;
}

QWidget* GetTheAppPage::buildCaveat() {
  const ColorScheme s = theme_.colorScheme.resolved();
  // Used for the outline and the icon tile; a scheme without a tertiary colour gets its secondary
  // one.
  const QColor tertiary = s.tertiary.isValid() ? s.tertiary : s.secondary;
  auto* box = new Box(withOpacity(s.tertiaryContainer, 0.35), withOpacity(tertiary, 0.35), 12, 20, nullptr);
  box->setObjectName(QStringLiteral("caveat"));
  QVBoxLayout* col = box->body();
  auto* row = new QHBoxLayout;
  row->setSpacing(14);
  row->addWidget(iconTile(QStringLiteral("smartphone"), 24, s.onTertiaryContainer, withOpacity(tertiary, 0.18), 10, 10,
                          box),
                 0, Qt::AlignVCenter);
  row->addWidget(heading(QStringLiteral("Heads up: writing on a touch screen"), theme_.textTheme.titleMedium,
                         s.onSurface, box),
                 1);
  col->addLayout(row);
  col->addSpacing(12);
  col->addWidget(text(QStringLiteral("On a touch screen the on-screen keyboard gets in the way of a rich-text "
                                     "editor. To keep writing stable, tellwick then splits writing and formatting into "
                                     "two modes you toggle between with a button in the toolbar \u2014 instead of "
                                     "showing both at the same time."),
                      theme_.textTheme.bodyMedium, s.onSurfaceVariant, box));
  col->addSpacing(10);
  col->addWidget(text(QStringLiteral("With a keyboard and a mouse or touchpad there is no such split: writing and "
                                     "formatting are always at hand. If you write primarily on a phone, the Android "
                                     "beta below is made for it."),
                      theme_.textTheme.bodyMedium, s.onSurfaceVariant, box));
  return box;
}

// Builds one card per table entry. Without a usable base address the cards still appear with their
// descriptions and warnings, only the buttons are missing.
QWidget* GetTheAppPage::buildDownloads() {
  const ColorScheme s = theme_.colorScheme.resolved();
  auto* section = new QWidget;
  section->setObjectName(QStringLiteral("downloads"));
  QVBoxLayout* col = column(section);
  col->addWidget(heading(QStringLiteral("Native App Downloads"), theme_.textTheme.titleLarge, s.onSurface, section));
  col->addSpacing(6);
  col->addWidget(text(QStringLiteral("Native apps for the best experience on your platform. Beta builds are unsigned "
                                     "\u2014 see the warning notes below before installing."),
                      theme_.textTheme.bodyMedium, s.onSurfaceVariant, section));
  col->addSpacing(16);
  for (const Platform& platform : kPlatforms) {
    auto* card = new Box(orSurface(s.surfaceContainerLow, s), s.outlineVariant, 12, 16, section);
    card->setObjectName(QStringLiteral("downloadCard"));
    card->setAccessibleName(QLatin1String(platform.name));
    QVBoxLayout* body = card->body();
    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    QLabel* icon = formIconLabel(QLatin1String(platform.icon), 28, card, false);
    // Zero has to be caught here: as a colour value it has no alpha, so the icon would be
    // invisible. The table's other values begin with FF and are fully opaque.
    setTextColor(icon, platform.color ? QColor::fromRgba(platform.color) : s.onSurfaceVariant);
    top->addWidget(icon);
    top->addWidget(text(QLatin1String(platform.name), theme_.textTheme.titleMedium, s.onSurface, card), 1);
    if (platform.available) {
      top->addWidget(new Badge(QStringLiteral("Beta"), s.primaryContainer, s.onPrimaryContainer, 600, theme_, card));
    } else {
      top->addWidget(new Badge(QStringLiteral("Coming Soon"), orSurface(s.surfaceContainerHighest, s),
                               s.onSurfaceVariant, 400, theme_, card));
    }
    body->addLayout(top);
    body->addSpacing(10);
    QLabel* description =
        text(QString::fromUtf8(platform.description), theme_.textTheme.bodyMedium, s.onSurfaceVariant, card);
    description->setObjectName(QStringLiteral("description"));
    body->addWidget(description);
    // The warning belongs to installing the build, so it does not depend on a link: it is shown
    // even when no base address is configured.
    if (platform.available && platform.warning) {
      body->addSpacing(12);
      auto* banner = new Box(withOpacity(s.tertiaryContainer, 0.5), QColor(), 8, 12, card);
      banner->setObjectName(QStringLiteral("warning"));
      auto* row = new QHBoxLayout;
      row->setSpacing(10);
      QLabel* warningIcon = formIconLabel(QStringLiteral("warning_amber"), 20, banner, true);
      setTextColor(warningIcon, s.onTertiaryContainer);
      row->addWidget(warningIcon, 0, Qt::AlignTop);
      row->addWidget(
          text(QString::fromUtf8(platform.warning), theme_.textTheme.bodySmall, s.onTertiaryContainer, banner), 1);
      banner->body()->addLayout(row);
      body->addWidget(banner);
    }
    const std::optional<QUrl> link =
        platform.path ? downloadLink(deps_.downloadsBaseUrl, QLatin1String(platform.path)) : std::nullopt;
    // Both conditions count: a platform marked unavailable gets no buttons even if its entry has a
    // path.
    if (platform.available && link) {
      body->addSpacing(16);
      auto* buttons = new QWidget(card);
      buttons->setObjectName(QStringLiteral("buttons"));
      auto* flow = new FlowLayout(buttons, 12, 8);
      auto* download = new QPushButton(QString::fromUtf8(platform.button ? platform.button : "Download"), buttons);
      download->setObjectName(QStringLiteral("download"));
      download->setProperty(kButtonVariantProperty, QStringLiteral("filled"));
      download->setCursor(Qt::PointingHandCursor);
      setLabelledButtonIcon(download, formIcon(QStringLiteral("download"), s.onPrimary, 18), 18);
      flow->addWidget(download);
      // The suffix goes after the whole file name, so tellwick-beta.apk becomes
      // tellwick-beta.apk.sha256. The page only opens this address; comparing the checksum is left
      // to the user.
      const QUrl checksum(link->toString() + QStringLiteral(".sha256"));
      auto* verify = new QPushButton(QStringLiteral("Verify download (SHA-256)"), buttons);
      verify->setObjectName(QStringLiteral("verify"));
      verify->setProperty(kButtonVariantProperty, QStringLiteral("text"));
      verify->setCursor(Qt::PointingHandCursor);
      setLabelledButtonIcon(verify, formIcon(QStringLiteral("verified"), s.primary, 18), 18);
      flow->addWidget(verify);
      // The addresses are captured by value, because link and checksum end with this turn of the
      // loop while the buttons live on. Naming the page as context drops the connection when it is
      // destroyed.
      connect(download, &QPushButton::clicked, this, [this, url = *link] { openLink(url); });
      connect(verify, &QPushButton::clicked, this, [this, checksum] { openLink(checksum); });
      body->addWidget(buttons);
    }
    if (!platform.available) {
      // An effect on the card fades everything inside it at once, badge and icon included, with no
      // need for separate muted colours. The card takes ownership of the effect.
      auto* faded = new QGraphicsOpacityEffect(card);
      faded->setOpacity(0.5);
      card->setGraphicsEffect(faded);
    }
    col->addWidget(card);
    // Added after the last card too, so the gap down to the questions is 12 plus the 32 between
    // sections, 44 in all.
    col->addSpacing(12);
  }
  return section;
}

QWidget* GetTheAppPage::buildFaq() {
  const ColorScheme s = theme_.colorScheme.resolved();
  auto* section = new QWidget;
  section->setObjectName(QStringLiteral("faq"));
  QVBoxLayout* col = column(section);
  col->addWidget(heading(QStringLiteral("Frequently Asked Questions"), theme_.textTheme.titleLarge, s.onSurface,
                         section));
  col->addSpacing(12);
  bool first = true;
  for (const auto& [question, answer] : kQuestions) {
    if (!first) col->addSpacing(8);
    first = false;
    // No padding here, so the tile reaches the outline on all sides; the answer gets its inset
    // from childPadding below.
    auto* frame = new Box(orSurface(s.surfaceContainerLow, s), s.outlineVariant, 12, 0, section);
    frame->setObjectName(QStringLiteral("faqEntry"));
    // Has no parent yet; the label is passed to the tile that shows it.
    QLabel* answerLabel = text(QString::fromUtf8(answer), theme_.textTheme.bodyMedium, s.onSurfaceVariant, nullptr);
    answerLabel->setObjectName(QStringLiteral("answer"));
    ExpansionTileOptions options;
    options.childPadding = QMargins(16, 0, 16, 16);
    auto* tile = new AutoScrollExpansionTile(QString::fromUtf8(question), answerLabel, options, frame);
    // The arrow in the muted colour, the question in the text colour.
    setTextColor(tile, s.onSurfaceVariant);
    // Finds the question's label by its object name inside the tile's header. Should that name
    // change, the lookup gives null and the question silently keeps the muted colour set above.
    if (auto* title = tile->header()->findChild<QLabel*>(QStringLiteral("title"))) {
      title->setFont(toFont(theme_.textTheme.titleSmall));
      setTextColor(title, s.onSurface);
    }
    setTextColor(answerLabel, s.onSurfaceVariant);
    frame->body()->addWidget(tile);
    col->addWidget(frame);
  }
  return section;
}

// Uses the injected opener when there is one, otherwise the desktop's handler. A true result means
// only that the address was handed over, so a download that fails later in the browser is not
// reported here.
void GetTheAppPage::openLink(const QUrl& url) {
  // Only the https addresses built above ever get here.
  const bool opened = deps_.openUrl ? deps_.openUrl(url) : QDesktopServices::openUrl(url);
  if (opened) return;
  showAppErrorSnackBar(this, ErrorInfo(url.toString()), QStringLiteral("Could not open download"));
}

// A resize can cross a breakpoint, so the cap is worked out again each time.
void GetTheAppPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitContentWidth();
}

// Sets a maximum, not a fixed width: the column may grow to 600 on mobile and tablet sizes and to
// 700 on larger ones, and still shrinks with a narrower window.
void GetTheAppPage::fitContentWidth() {
  const Breakpoint breakpoint = breakpointOf(this);
  const bool narrow = breakpoint == Breakpoint::mobile || breakpoint == Breakpoint::tablet;
  content_->setMaximumWidth(narrow ? 600 : 700);
}

}  // namespace tellwick::get_the_app
