// The fixed table of error codes and their Korean (CP949) messages.
#pragma once

namespace ravofax {

// Module's own codes (3500 and up); every other code is the service's, stored unchanged.
enum ErrorCode : int {
    kErrNone = 0,
    kErrNotLoggedIn = 3500,
    kErrParameter = 3501,
    kErrAlreadyLoggedIn = 3502,
    kErrNotInitialized = 3600,
    kErrFunctionNotFound = 3601,
    kErrConfNotFound = 3602,
    kErrLibNotFound = 3603,
    kErrLibNotLoaded = 3604,
    kErrOutOfMemory = 3605,
    kErrAlreadyRegistered = 3700,
};

// The CP949 message of a code; every code outside the table gets the text of 16.
const char* ErrorMessage(int code);

}  // namespace ravofax
