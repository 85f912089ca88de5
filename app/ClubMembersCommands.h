// korvalis-club's commands for the club's members and the SSH keys they log
// in with:
//   korvalis-club DIR add NAME KEYFILE    (KEYFILE '-': standard input)
//   korvalis-club DIR remove NAME
//   korvalis-club DIR members
// Each takes clubFd, the club folder opened as a folder and checked to be the
// club account's alone, clubPath, its absolute path without links, and the
// command line with `i` at the first argument after the command's word. Each
// returns the program's exit status; anything refused is one line on
// standard error.
#pragma once

#include <string>

namespace korvalis {

// Adds the key to the member (made a member by its first key), then writes
// the club's lines of the account's ~/.ssh/authorized_keys anew.
int addMemberCommand(int clubFd, const std::string& clubPath, int argc, char** argv, int i);
// Takes the member and all their keys out, then writes the club's lines of
// ~/.ssh/authorized_keys anew.
int removeMemberCommand(int clubFd, const std::string& clubPath, int argc, char** argv, int i);
// One line per key, "NAME FINGERPRINT (TYPE)", by name and then in the order
// the keys were added.
int listMembersCommand(int clubFd, const std::string& clubPath, int argc, char** argv, int i);

}  // namespace korvalis
