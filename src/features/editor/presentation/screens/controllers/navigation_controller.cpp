/*
 * Chooses the route for a binder document from its folder flag, then its type, then its metadata,
 * and goes there through the injected `goNamed`. `navigateToDocument` stops at the first test that
 * matches, and `goToMirror` uses the database to turn a document's id into the id of its mirror
 * row. `redirectIfElsewhere` applies the metadata tests alone to a document it is handed, and puts
 * the route change off through `afterFrame`. Nothing is remembered between calls: the binder's
 * state and the mirror rows are read afresh.
 */
#include "features/editor/presentation/screens/controllers/navigation_controller.h"

#include <QStringList>

#include "core/database/operations/comment_operations.h"
#include "core/router/route_names.h"
#include "features/ttrpg/domain/compendium_document_metadata.h"

namespace tellwick::editor {

namespace {

// `navigateToDocument` and `redirectIfElsewhere` share this test, so both recognise a legacy
// faction by the same metadata.
bool navigationIsLegacyFaction(const binder::DocumentEntity& document) {
  return ttrpg::isLegacyFactionMetadata(document.metadata);
}

}  // namespace

NavigationController::NavigationController(Inputs inputs) : inputs_(std::move(inputs)) {}

void NavigationController::log(const QString& message) const {
  if (inputs_.log) inputs_.log(message);
}

void NavigationController::goNamed(const char* routeName, const QMap<QString, QString>& parameters) {
  QMap<QString, QString> all = parameters;
  // Inserted last, the project's id replaces any "projectId" the caller passed, since
  // `QMap::insert` overwrites an existing key.
  all.insert(QStringLiteral("projectId"), inputs_.projectId);
  if (inputs_.goNamed) inputs_.goNamed(QLatin1String(routeName), all);
}

// ---- Opening a document ----

void NavigationController::navigateToDocument(const std::string& documentId) {
  const QString id = QString::fromStdString(documentId);
  log(QStringLiteral("NavigationController::navigateToDocument: document %1").arg(id));
  // An unset getter, a null state and a state other than `BinderLoaded` all leave `binder` null;
  // the document then skips every test and goes to the editor's route.
  const binder::BinderState* state = inputs_.binderState ? inputs_.binderState() : nullptr;
  const auto* binder = state ? std::get_if<binder::BinderLoaded>(state) : nullptr;
  if (binder) {
    const binder::DocumentEntity* document = binder->findDocument(documentId);
    if (!document) {
      log(QStringLiteral("doc found=false"));
    } else {
      // Ids and kinds only: titles and names stay out of the log.
      QStringList keys;
      // Only a JSON object has keys to list. Missing metadata or another JSON kind leaves the list
      // empty, and the log line shows metadataKeys=[].
      if (document->metadata && document->metadata->is_object()) {
        for (auto it = document->metadata->begin(); it != document->metadata->end(); ++it) {
          keys << QString::fromStdString(it.key());
        }
      }
      // The three values go into one `arg` call, which replaces the markers in a single pass, so a
      // metadata key that contains "%3" is not itself filled in.
      log(QStringLiteral("doc found=true type=%1 metadataKeys=[%2] isFolder=%3")
              .arg(QString::fromStdString(binder::documentTypeName(document->documentType)), keys.join(QLatin1Char(',')),
                   document->isFolder ? QStringLiteral("true") : QStringLiteral("false")));
      using binder::DocumentType;
      // The folder test stands before the type and metadata tests, so a folder opens in
      // read-through whatever type it carries.
      if (document->isFolder) {
        if (inputs_.readThrough) inputs_.readThrough(documentId);
        return;
      }
      // These types are settled without parsing metadata: a character document goes to its mirror
      // even if its metadata would also pass as a compendium entry. The other types leave the
      // switch for the metadata tests below.
      switch (document->documentType) {
        case DocumentType::character:
        case DocumentType::location:
        case DocumentType::organization:
          if (inputs_.saveFirst) inputs_.saveFirst();
          goToMirror(document->documentType, documentId);
          return;
        case DocumentType::research:
          if (inputs_.saveFirst) inputs_.saveFirst();
          goNamed(routes::researchViewer, {{QStringLiteral("documentId"), id}});
          return;
        default:
          break;
      }
      // Compendium metadata is tried before the legacy faction test, so a document that passes
      // both opens its compendium profile. `redirectIfElsewhere` keeps the same order, and the two
      // must stay alike for a document to land on the same page by either way.
      const auto compendium = ttrpg::CompendiumDocumentMetadata::tryParse(document->metadata);
      log(QStringLiteral("compendiumMeta parsed=%1").arg(compendium ? QStringLiteral("true") : QStringLiteral("false")));
      if (compendium) {
        if (inputs_.saveFirst) inputs_.saveFirst();
        goNamed(routes::compendiumProfile, {{QStringLiteral("documentId"), id}});
        return;
      }
      if (navigationIsLegacyFaction(*document)) {
        if (inputs_.saveFirst) inputs_.saveFirst();
        goToMirror(DocumentType::organization, documentId);
        return;
      }
    }
  }
  // Read-through is left before the route changes, and only when it is on.
  if (inputs_.isReadThrough && inputs_.isReadThrough() && inputs_.leaveReadThrough) inputs_.leaveReadThrough();
  log(QStringLiteral("FALLTHROUGH to prose editor for docId=%1").arg(id));
  // The route change switches documents and saves the one that was open.
  goNamed(routes::projectEditorDoc, {{QStringLiteral("documentId"), id}});
}

// Saves nothing itself, so a caller with unsaved edits has to write them first. Any type other
// than character or location is treated as an organization, in the look-up and in the three
// choices below alike.
void NavigationController::goToMirror(binder::DocumentType type, const std::string& documentId) {
  // A failed look-up (rows duplicated by sync) opens the list, as no row does.
  std::optional<std::string> mirrorId;
  if (inputs_.database) {
    database::CommentOperations mirrors(*inputs_.database);
    if (type == binder::DocumentType::character) {
      // `ok()` must be tested before `value()`, and the value can still be empty when no row
      // matches. Only a successful look-up with a row sets `mirrorId`.
      if (auto row = mirrors.getCharacterByDocumentId(documentId); row.ok() && row.value()) mirrorId = row.value()->id;
    } else if (type == binder::DocumentType::location) {
      if (auto row = mirrors.getLocationByDocumentId(documentId); row.ok() && row.value()) mirrorId = row.value()->id;
    } else if (auto row = mirrors.getOrganizationByDocumentId(documentId); row.ok() && row.value()) {
      mirrorId = row.value()->id;
    }
  }
  const char* list = type == binder::DocumentType::character ? routes::characters
                     : type == binder::DocumentType::location ? routes::locations
                                                              : routes::organizations;
  const char* profile = type == binder::DocumentType::character ? routes::characterProfile
                        : type == binder::DocumentType::location ? routes::locationProfile
                                                                 : routes::organizationProfile;
  // The parameter's name has to go with the profile's route. A character whose mirror row has the
  // id "c7" opens `characterProfile` with characterId=c7; the document's own id is not passed on.
  const char* parameter = type == binder::DocumentType::character ? "characterId"
                          : type == binder::DocumentType::location ? "locationId"
                                                                   : "organizationId";
  if (mirrorId) {
    goNamed(profile, {{QLatin1String(parameter), QString::fromStdString(*mirrorId)}});
  } else {
    goNamed(list);
  }
}

void NavigationController::redirectIfElsewhere(const binder::DocumentEntity& document) {
  // The actions below run after this call has returned, when the `document` reference may no
  // longer be valid, so they capture a copy of the id.
  const std::string id = document.id;
  if (const auto compendium = ttrpg::CompendiumDocumentMetadata::tryParse(document.metadata)) {
    log(QStringLiteral("EditorScreen: compendium doc detected (%1), redirecting to profile")
            .arg(QString::fromStdString(std::string(ttrpg::compendiumTypeEntityType(compendium->ymraEntityType)))));
    if (inputs_.afterFrame) inputs_.afterFrame([this, id] { goNamed(routes::compendiumProfile, {{QStringLiteral("documentId"), QString::fromStdString(id)}}); });
    return;
  }
  if (navigationIsLegacyFaction(document)) {
    log(QStringLiteral("EditorScreen: legacy faction doc detected, redirecting"));
    if (inputs_.afterFrame) inputs_.afterFrame([this, id] { goToMirror(binder::DocumentType::organization, id); });
  }
}

}  // namespace tellwick::editor
