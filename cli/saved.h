// Where received faxes were saved, so that `open` finds the document of a
// mailbox item: one line per saved document in the state folder
// (os::StateDir), newest last.
#pragma once

#include <string>

namespace cli {

std::string SavedIndexPath();
// False when the line could not be written (the fax is saved all the same).
bool RememberSaved(const std::string& user, const std::string& libDir, int mbn, const std::string& path);
// The last document saved for the mailbox item that still exists; empty for none.
std::string FindSaved(const std::string& user, const std::string& libDir, int mbn);

// A free name for a mailbox item's document in dir: fax-<mbn>.<ext>, or
// fax-<mbn>-2.<ext> and on when that is taken; nothing is ever overwritten.
std::string FreeSaveName(const std::string& dir, int mbn, const std::string& ext);

}  // namespace cli
