/*
 * Makes a fresh id on each call, without Qt's default surrounding braces.
 */
#include "features/projects/domain/node_id.h"

#include <QUuid>

namespace tellwick::projects {

std::string createNodeId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

}  // namespace tellwick::projects
