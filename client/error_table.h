// The fixed table of error codes and their Korean (CP949) messages. The codes
// are the RAVOFAX_OK and RAVOFAX_ERR_... names of RavoFax.h: the module's own
// from 3500 up, every other the service's, stored unchanged.
#pragma once

#include <span>

#include "RavoFax.h"

namespace ravofax {

struct ErrorEntry {
    int code;
    const char* name;     // as RavoFax.h names the code
    const char* message;  // CP949 bytes
};

// The CP949 message of a code; every code outside the table gets the text of
// RAVOFAX_ERR_OTHER.
const char* ErrorMessage(int code);

// Every row, in the order of RavoFax.h.
std::span<const ErrorEntry> ErrorTable();

}  // namespace ravofax
