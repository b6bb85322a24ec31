#pragma once
// The OAuth client id every request to the Microsoft identity platform names.

#include <string>

namespace quarn {

struct Folders;

// The program's own client id (36 characters), put together at run time so
// that it is not a plain text of the binary.
std::string default_msa_client_id();

// The player's `msaClientId` trimmed of Unicode white space when that leaves
// something, else the built-in one. Read afresh on every call.
std::string msa_client_id(const Folders& folders);

}  // namespace quarn
