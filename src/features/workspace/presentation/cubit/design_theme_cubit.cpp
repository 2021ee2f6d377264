/*
 * Keeps the theme a project is editing as a series of whole states. A change copies the current
 * state with some fields replaced, emits it and writes it through the repository; edits,
 * selections and resets also restart a quiet timer that ends in a higher previewGeneration. The
 * list holds the presets first and the custom themes after them, and the custom part is found by
 * that position. baseBuiltInId_ tells an edit of a preset from an edit of a custom theme. load()
 * has to come first, since the state before it is a placeholder.
 */
#include "features/workspace/presentation/cubit/design_theme_cubit.h"

#include <algorithm>

#include "features/workspace/data/repositories/design_theme_repository.h"
#include "features/workspace/domain/entities/design_theme_presets.h"
#include "platform/log/debug_log.h"

namespace tellwick::workspace {

namespace {

constexpr char kHolderName[] = "DesignThemeCubit";
constexpr int kMaxCustomNameLength = 100;

const DesignTheme* findIn(const std::vector<DesignTheme>& themes, const QString& id) {
  auto it = std::find_if(themes.begin(), themes.end(), [&id](const DesignTheme& t) { return t.id == id; });
  return it == themes.end() ? nullptr : &*it;
}

// The first `length` characters, never half of a surrogate pair.
QString leftCharacters(const QString& text, int length) {
  if (text.size() <= length) return text;
  int cut = length;
  // With a limit of 100 and an emoji at indexes 99 and 100, the cut falls to 99 and the emoji is
  // dropped as a whole.
  if (text.at(cut - 1).isHighSurrogate()) --cut;
  return text.left(cut);
}

// Never shown: the palette waits for the load.
DesignThemeState initialState() {
  DesignThemeState state;
  state.activeTheme = classicTheme();
  state.allThemes = proseThemePresets();
  return state;
}

}  // namespace

DesignThemeState DesignThemeState::copyWith(const Changes& changes) const {
  DesignThemeState out = *this;
  if (changes.activeTheme) out.activeTheme = *changes.activeTheme;
  if (changes.allThemes) out.allThemes = *changes.allThemes;
  if (changes.isLoaded) out.isLoaded = *changes.isLoaded;
  if (changes.previewGeneration) out.previewGeneration = *changes.previewGeneration;
  if (changes.isModifiedFromPreset) out.isModifiedFromPreset = *changes.isModifiedFromPreset;
  if (changes.baseBuiltInId) out.baseBuiltInId = *changes.baseBuiltInId;
  return out;
}

// Nothing is read here. The repository is held by reference and must outlive the holder.
DesignThemeCubit::DesignThemeCubit(std::string projectId, DesignThemeRepository& repository, bool isTtrpg,
                                   std::shared_ptr<TimerSource> timers, std::shared_ptr<WallClock> clock)
    : Cubit(initialState()),
      projectId_(std::move(projectId)),
      repository_(repository),
      isTtrpg_(isTtrpg),
      timers_(std::move(timers)),
      clock_(std::move(clock)) {}

const std::vector<DesignTheme>& DesignThemeCubit::presets() const {
  return isTtrpg_ ? tabletopThemePresets() : proseThemePresets();
}

const DesignTheme& DesignThemeCubit::fallbackTheme() const { return isTtrpg_ ? fantasyModuleTheme() : classicTheme(); }

std::vector<DesignTheme> DesignThemeCubit::themesWith(const std::vector<DesignTheme>& custom) const {
  std::vector<DesignTheme> all = presets();
  all.insert(all.end(), custom.begin(), custom.end());
  return all;
}

bool DesignThemeCubit::isCustomListed(const QString& id) const {
  const auto& all = state().allThemes;
  // Custom themes start where the presets end. The min keeps the start inside the list when it is
  // shorter than presets(), as it may be before load(), when the prose presets stand in for a
  // tabletop project too.
  const auto first = all.begin() + std::min(all.size(), presets().size());
  return std::any_of(first, all.end(), [&id](const DesignTheme& t) { return t.id == id; });
}

void DesignThemeCubit::load() {
  const std::optional<DesignTheme> stored = repository_.getActiveTheme(projectId_);
  const std::vector<DesignTheme> custom = repository_.getCustomThemes(projectId_);
  const DesignTheme active = stored.value_or(fallbackTheme());
  // A stored preset that was edited under its own id is found by id, then compared by value below:
  // equal values read as unedited, a single changed field as modified. A custom id finds no preset
  // and leaves no base.
  const DesignTheme* preset = findThemePreset(active.id);
  baseBuiltInId_ = preset ? std::optional<QString>(preset->id) : std::nullopt;
  emitState(state().copyWith({.activeTheme = active,
                              .allThemes = themesWith(custom),
                              .isLoaded = true,
                              .isModifiedFromPreset = preset && !(active == *preset),
                              .baseBuiltInId = baseBuiltInId_}));
}

void DesignThemeCubit::selectTheme(const QString& id) {
  // The accessibility presets are not listed, but the palette applies them
  // by id like any other, so they read as unedited with their own base.
  const DesignTheme* found = findIn(state().allThemes, id);
  if (!found) found = findIn(accessibilityThemePresets(), id);
  // An id found nowhere selects the fallback. The theme is copied, so the emit below may replace
  // the list that `found` points into.
  const DesignTheme theme = found ? *found : fallbackTheme();
  const DesignTheme* preset = findThemePreset(theme.id);
  baseBuiltInId_ = preset ? std::optional<QString>(preset->id) : std::nullopt;
  emitState(state().copyWith({.activeTheme = theme, .isModifiedFromPreset = false, .baseBuiltInId = baseBuiltInId_}));
  persist();
  schedulePreview();
}

void DesignThemeCubit::updateTheme(const std::function<DesignTheme(const DesignTheme&)>& transform) {
  const QString before = state().activeTheme.id;
  const DesignTheme next = transform(state().activeTheme);
  // An edit of a custom theme belongs to its entry too, or choosing its card
  // again would bring back the old values.
  const bool editsCustom = !baseBuiltInId_ && next.id == before && isCustomListed(before);
  DesignThemeState updated =
      state().copyWith({.activeTheme = next, .isModifiedFromPreset = baseBuiltInId_.has_value()});
  if (editsCustom) {
    for (DesignTheme& t : updated.allThemes) {
      if (t.id == before) t = next;
    }
  }
  emitState(std::move(updated));
  // The custom list is written after the active theme, and not at all if that failed, so
  // noteStore() sees one result: the first failure or success.
  Result<void, PreferenceError> stored = repository_.saveActiveTheme(projectId_, state().activeTheme);
  if (stored && editsCustom) stored = storeEditedCustomTheme();
  noteStore(stored);
  schedulePreview();
}

Result<void, PreferenceError> DesignThemeCubit::storeEditedCustomTheme() {
  const auto& all = state().allThemes;
  const std::vector<DesignTheme> custom(all.begin() + std::min(all.size(), presets().size()), all.end());
  return repository_.saveCustomThemes(projectId_, custom);
}

// At 5000900 us the first try is custom_5000; if `listed` has that id, custom_5001 is next, and so
// on until one is free.
QString DesignThemeCubit::newCustomId(const std::vector<DesignTheme>& listed) const {
  // Two saves in one millisecond get two ids, so a delete removes one theme.
  qint64 ms = clock_->nowUs() / 1000;
  while (findIn(listed, QStringLiteral("custom_%1").arg(ms))) ++ms;
  return QStringLiteral("custom_%1").arg(ms);
}

Result<void, PreferenceError> DesignThemeCubit::saveAsCustom(const QString& name) {
  const QString trimmed = name.trimmed();
  // A blank name counts as success with nothing stored, so the result alone does not tell the
  // caller that a theme was made.
  if (trimmed.isEmpty()) return {};
  const DesignTheme theme = state().activeTheme.copyWith({.name = leftCharacters(trimmed, kMaxCustomNameLength),
                                                          .id = newCustomId(state().allThemes),
                                                          .isBuiltIn = false});
  if (auto added = repository_.addCustomTheme(projectId_, theme); !added) return added;
  const std::vector<DesignTheme> custom = repository_.getCustomThemes(projectId_);
  baseBuiltInId_ = std::nullopt;
  // The empty baseBuiltInId below is a given value and clears the base; a bare std::nullopt would
  // mean no change and keep the old preset's id.
  emitState(state().copyWith({.activeTheme = theme,
                              .allThemes = themesWith(custom),
                              .isModifiedFromPreset = false,
                              .baseBuiltInId = std::optional<QString>{}}));
  // The theme is already in the custom list, so a failure to store it as the active one goes to
  // the reporter and not to the caller.
  persist();
  return {};
}

Result<void, PreferenceError> DesignThemeCubit::deleteCustomTheme(const QString& id) {
  if (auto deleted = repository_.deleteCustomTheme(projectId_, id); !deleted) return deleted;
  std::vector<DesignTheme> all = themesWith(repository_.getCustomThemes(projectId_));
  const QString activeId = state().activeTheme.id;
  // An accessibility preset is not listed but is no custom theme either.
  const bool replaced = !findIn(all, activeId) && !findThemePreset(activeId);
  emitState(
      state().copyWith({.activeTheme = replaced ? fallbackTheme() : state().activeTheme, .allThemes = std::move(all)}));
  if (replaced) persist();
  return {};
}

void DesignThemeCubit::resetToDefault() {
  if (!baseBuiltInId_) return;
  const DesignTheme* preset = findThemePreset(*baseBuiltInId_);
  if (!preset) return;
  emitState(state().copyWith({.activeTheme = *preset, .isModifiedFromPreset = false}));
  persist();
  schedulePreview();
}

void DesignThemeCubit::requestPreview() {
  // Drops a pending quiet timer, which would otherwise raise the generation a second time for the
  // same edits.
  previewTimer_.reset();
  emitState(state().copyWith({.previewGeneration = state().previewGeneration + 1}));
}

void DesignThemeCubit::persist() { noteStore(repository_.saveActiveTheme(projectId_, state().activeTheme)); }

// Ten failures in a row write ten log lines but give one report.
void DesignThemeCubit::noteStore(const Result<void, PreferenceError>& result) {
  if (result) {
    storeFailing_ = false;
    return;
  }
  logDebug(kHolderName,
           QStringLiteral("failed to persist theme: %1").arg(QString::fromStdString(result.error().message)));
  // One report for a run of failing edits, not one per slider step.
  if (storeFailing_) return;
  storeFailing_ = true;
  if (report_) report_(QStringLiteral("Failed to save theme"));
}

// Replacing the timer starts the wait anew: changes at 0, 500 and 900 ms give one new generation,
// at 2400 ms.
void DesignThemeCubit::schedulePreview() {
  if (isClosed()) return;
  previewTimer_ = timers_->startSingleShot(kPreviewQuietMs, [this] {
    if (!isClosed()) emitState(state().copyWith({.previewGeneration = state().previewGeneration + 1}));
  });
}

void DesignThemeCubit::onClose() { previewTimer_.reset(); }

}  // namespace tellwick::workspace
