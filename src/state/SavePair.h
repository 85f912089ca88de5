// Files replaced as one: a save slot is a pair (and the game's log beside
// it), and after a crash, a kill or a power cut at any point the files on
// disk are the complete old set or the complete new one, never a mix.
//
// How: all new files are written beside their targets and flushed, the old
// files keep a second name, and a commit marker beside the slot's first file
// is written and flushed before anything is renamed. Without the marker an
// interrupted save is rolled back (the old files put back, the new ones
// dropped); with it, rolled forward (the new files renamed into place). Every
// read and write of a slot first finishes whatever an interrupted save left.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvalis {

struct PairPart {
    const char* path;
    const unsigned char* data;
    std::size_t size;  // AnySize: a file of any length (for a recovery's check)
};

inline constexpr std::size_t AnySize = SIZE_MAX;

// Replaces both files. A file given as a symbolic link is replaced where the
// link points, and the link stays. True when the new pair is in place (or is
// committed, so that the next read of the slot finds it); false when the old
// pair still stands.
bool replacePair(const PairPart& first, const PairPart& second);

// Finishes or undoes a save of the pair that was interrupted, and removes the
// files it left. `size1` and `size2` are the sizes the new files must have.
// False when something was left that could not be finished: the slot may
// then not be read.
bool recoverPair(const char* path1, std::size_t size1, const char* path2, std::size_t size2);

// The same for a slot of more files than the pair (the pair first, then the
// files kept beside it), by the pair's rules: paths from the working
// directory, a link written where it points. A part of size AnySize is not
// written by the save, only settled with the others before it: a save of
// fewer files still finishes whatever an earlier save of all of them left.
// A recovery may name more files than the save it finishes did, so a save
// of the pair alone, cut short, settles under the names of the whole set.
bool replaceFiles(const PairPart* files, std::size_t count);
bool recoverFiles(const PairPart* files, std::size_t count);

// The same for a set of files in one shared folder (a club game's): the
// paths are plain file names inside the folder `folder`, no link is
// followed, nothing that is not a regular file is read or kept, and new
// files are only ever made, never opened. The first file names the commit
// marker. A recovery may name more files than the save it finishes did.
bool replaceInFolder(int folder, const PairPart* files, std::size_t count);
bool recoverInFolder(int folder, const PairPart* files, std::size_t count);

}  // namespace korvalis
