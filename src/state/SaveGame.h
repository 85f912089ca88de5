// Save games: the record's two blocks as raw files, written and read all or
// nothing, and the one check a record must pass before the game trusts it.
#pragma once

#include <cstddef>

#include "state/GameLog.h"
#include "state/GameState.h"
#include "state/SaveFields.h"
#include "state/World.h"

namespace korvalis {

// The two save slots. A slot's files are savePath[2 * slot] (block B) and
// savePath[2 * slot + 1] (block A).
enum SaveSlot : int { FreeGameSlot = 0, MissionSlot = 1 };

// The slot a game of this record belongs to: missions have their own.
SaveSlot slotOf(const GameState& g);

// True when the record is one the game can have saved: every field within the
// ranges of SaveFields.h, as `firstViolation` checks them for a saved record.
// A record the game wrote itself always passes.
bool isValidRecord(const GameState& g);

// Block B (file 1) and block A (file 2) of a record, as the bytes are saved.
const unsigned char* blockB(const GameState& g);
const unsigned char* blockA(const GameState& g);

// The bytes of file 1 (BlockBSize) and file 2 (BlockASize) of a record,
// field by field from the list in SaveFields.h.
void encodeRecord(const GameState& g, unsigned char* file1, unsigned char* file2);

// Builds a record from the two files' contents, field by field. Refused (false, `out`
// untouched) unless both have their block's exact size and the record they
// make passes isValidRecord.
bool decodeRecord(const unsigned char* file1, std::size_t size1, const unsigned char* file2, std::size_t size2,
                  GameState& out);

// Writes the record to file1 (block B) and file2 (block A) as one pair: after
// a crash at any point the slot holds the whole old pair or the whole new one
// (see SavePair.h). A file that is a symbolic link is written where it
// points. True when the new pair is in place, false when the old one still
// stands.
bool writeSaveFiles(const GameState& g, const char* file1, const char* file2);

// The same with the game's news and chronicle beside the pair, in
// newsFileOf(file1) and chronicleFileOf(file1) (GameLog.h), all four files
// replaced as one set: the log files always belong to the record beside them.
bool writeSaveFiles(const GameState& g, const GameLog& log, const char* file1, const char* file2);

// Finishes or undoes an interrupted save of the slot (the pair and the log
// files beside it), then reads both files into a scratch record and, only
// when decodeRecord accepts them, copies it over `out`. On failure `out` is
// unchanged. With `log`, the log files are read too when the record loads:
// what they hold when they are whole files of this record, else an empty
// log. A missing or damaged log file never stops a load.
bool readSaveFiles(const char* file1, const char* file2, GameState& out, GameLog* log = nullptr);

// Finishes or undoes a save of either slot that was cut short (a crash, a
// kill, a power cut), so that each slot holds a whole set again.
void settleSlots(World& w);

// The running game, its log along, to or from a slot's files in
// session.savePath, or the store the world's hooks name instead. A load
// replaces the running log with the loaded game's.
bool writeGameToSlot(World& w, SaveSlot slot);
// A slot's game read into `out` without touching the running one; false
// (`out` unchanged) when the slot holds no whole game.
bool readSlot(World& w, int slot, GameState& out);
bool loadGame(World& w, int slot);

}  // namespace korvalis
