// The fixed table of error codes and their Korean (CP949) messages.
#pragma once

#include "RavoFax.h"

namespace ravofax {

// Module's own codes (3500 and up); every other code is the service's, stored unchanged.
enum ErrorCode : int {
    kErrNone = RAVOFAX_OK,
    kErrNotLoggedIn = RAVOFAX_ERR_NOT_LOGGED_IN,
    kErrParameter = RAVOFAX_ERR_PARAMETER,
    kErrAlreadyLoggedIn = RAVOFAX_ERR_ALREADY_LOGGED_IN,
    kErrNotInitialized = RAVOFAX_ERR_NOT_INITIALIZED,
    kErrFunctionNotFound = RAVOFAX_ERR_FUNCTION_NOT_FOUND,
    kErrConfNotFound = RAVOFAX_ERR_CONF_NOT_FOUND,
    kErrLibNotFound = RAVOFAX_ERR_LIB_NOT_FOUND,
    kErrLibNotLoaded = RAVOFAX_ERR_LIB_NOT_LOADED,
    kErrOutOfMemory = RAVOFAX_ERR_OUT_OF_MEMORY,
    kErrAlreadyRegistered = RAVOFAX_ERR_ALREADY_REGISTERED,
};

// The CP949 message of a code; every code outside the table gets the text of 16.
const char* ErrorMessage(int code);

}  // namespace ravofax
