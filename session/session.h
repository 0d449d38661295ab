// What a host sets up around its work: the fax client library (init and
// exit), the session at the service (login and logout) and the log switch;
// and the client object itself, made with the stores it holds. These steps
// reach into the destination list and the event stores, so this layer sits
// above submit/ and events/.
#pragma once

#include "client/client.h"

namespace ravofax::session {

// The client with its destination list and event stores; null when memory
// is short.
CVelomaFaxClient* NewClient() noexcept;
// Logs out (which does nothing once the library is unloaded) and frees the
// client with its stores.
void DeleteClient(CVelomaFaxClient* c) noexcept;

// Loads lumioCLIB.dll from the directory (null or empty: the current one)
// after the exit steps; 1, or 0 with 3602, 3603 or 3604.
int InitVelomaFax(CVelomaFaxClient& c, const char* szFaxLibDir);
// Empties the destination list and unloads the library; the last error,
// the session and the stored events stay.
void ExitVelomaFax(CVelomaFaxClient& c);

int Login(CVelomaFaxClient& c, int nBindValue1, int nBindValue2, const char* szUserId, const char* szSessionId);
// Ends the session and discards every stored event record of both lists.
void Logout(CVelomaFaxClient& c);

// Chooses the log's directory from the library's (or the current one) and
// switches the writing of lines on (nonzero) or off.
void Debug(CVelomaFaxClient& c, int nDebug);

}  // namespace ravofax::session
