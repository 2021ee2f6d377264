#pragma once

// The shared reading of stored document content lives with the document reader.

#include "features/documents/domain/usecases/stored_document_content.h"
