#pragma once

#include <string>

#include "flow/MissionTable.h"
#include "state/World.h"

namespace korvalis {

// The mission chain: name, access code, setup, story, game and result, until
// the player enters "0". Also resumes a mission save loaded from the main menu
// (resumeState Loaded).
void playMissions(World& w);

// What a line typed at the code prompt asks for: a mission 1..16, the end of
// the missions, or nothing at all.
constexpr int EndOfMissions = 0;
constexpr int WrongCode = -1;
int missionForCode(const std::string& line);

// The mission with this number, nullptr for a number no mission has.
const MissionSpec* missionSpec(int number);

// Line i of the story of mission m as it is told, with the player's name
// where the line asks for it.
std::string storyLine(World& w, const MissionSpec& m, int i);

// Sets the game up for mission `number` on top of the reset defaults: the
// player's name, settings, participants, alliances and names.
void setupMission(World& w, int number);

// Line i (0 or 1) of the goal of the mission being played, as its story
// tells it; nullptr past the last line, or when no mission is played.
const char* missionGoalLine(World& w, int i);

// Tells the story of missionNumber, two lines a page, as if typed.
void tellStory(World& w);

// The screens after a mission game: won (success lines, next code, cheat, and
// after the last mission the final screen), lost, or none when it was left.
void showMissionResult(World& w);

}  // namespace korvalis
