/*
 * Creates a binder document from a prepared scratchpad item and hands the result back as a future.
 * A missing or closed binder gives a finished future with an error, so callers handle both cases
 * alike. The item is copied into the event before the call returns, so the future does not depend
 * on it.
 */
#include "features/editor/presentation/side_panels/scratchpad_binder_conversion.h"

#include <QFuture>

#include "features/binder/bloc/binder_bloc.h"

namespace tellwick::editor {

using scratchpad::ConversionOutcome;
using scratchpad::ConversionPreparation;

QFuture<ConversionOutcome> convertThroughBinder(binder::BinderBloc* binder, const std::string& projectId,
                                                const ConversionPreparation& item) {
  if (!binder || binder->isClosed()) {
    return QtFuture::makeReadyFuture(ConversionOutcome{std::nullopt, QStringLiteral("Failed to create document")});
  }
  binder::CreateDocumentEvent event;
  event.projectId = projectId;
  event.title = item.title.toStdString();
  event.documentType = scratchpad::conversionTargetDocumentType(item.target);
  event.isFolder = false;
  // Optional fields are set only when present, which keeps "not given" apart from an empty string.
  if (item.content) event.content = item.content->toStdString();
  if (item.synopsis) event.synopsis = item.synopsis->toStdString();
  if (item.profile.role) event.seed.role = item.profile.role->toStdString();
  if (item.profile.type) event.seed.type = item.profile.type->toStdString();
  for (const QString& tag : item.profile.tags) event.seed.tags.push_back(tag.toStdString());
  return binder->createAndWait(std::move(event)).then([](const binder::CreateDocumentOutcome& outcome) {
    return ConversionOutcome{outcome.documentId, QString::fromStdString(outcome.error)};
  });
}

}  // namespace tellwick::editor
