// Page counts of submitted documents.
#pragma once

#include <cstddef>

namespace lumio {

// Images in the TIFF's chain of IFDs, up to the first that is not whole; 0 when it is no TIFF.
int CountTiffPages(const unsigned char* data, size_t size);
// Page objects of a PDF; 0 when it is no PDF or none is found.
int CountPdfPages(const unsigned char* data, size_t size);
// The document's page count: TIFF and PDF by their structure, anything else one page.
int CountPages(const unsigned char* data, size_t size);

}  // namespace lumio
