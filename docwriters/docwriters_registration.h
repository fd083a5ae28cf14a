#pragma once
// Hands the PDF document builder and the PostScript writer to the input/output
// front end (io/document_writers.h). Called by the formats module's start and
// end.

namespace varnexa {

void registerDocumentWriters();
void unregisterDocumentWriters();

}  // namespace varnexa
