// korvalis_record_points: the year and every participant's points of a
// saved record, as one comma-separated line ("2230,215,149,..."), for the
// command-line checks to hold a chronicle's last row against.
//
//   korvalis_record_points KV1.dat KV2.dat
//
// The record is read as the game reads it. A game of computers only is saved
// between two years, with nobody to move: the game refuses that record, and
// it is taken as it stands when that is all that is wrong with it.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "state/GameState.h"
#include "state/SaveGame.h"
#include "state/Standings.h"

namespace {

using namespace korvalis;

std::vector<char> fileBytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The record between two years: its two blocks where the record keeps them.
bool readBetweenYears(const char* file1, const char* file2, GameState& g) {
    const std::vector<char> one = fileBytes(file1), two = fileBytes(file2);
    if (one.size() != BlockBSize || two.size() != BlockASize) return false;
    std::memcpy(const_cast<unsigned char*>(blockB(g)), one.data(), one.size());
    std::memcpy(const_cast<unsigned char*>(blockA(g)), two.data(), two.size());
    if (g.currentPlayer != participantCount(g)) return false;
    auto moving = std::make_unique<GameState>(g);
    moving->currentPlayer = 0;
    return isValidRecord(*moving);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: korvalis_record_points KV1.dat KV2.dat\n");
        return 2;
    }
    auto g = std::make_unique<GameState>();
    if (!readSaveFiles(argv[1], argv[2], *g) && !readBetweenYears(argv[1], argv[2], *g)) {
        std::fprintf(stderr, "korvalis_record_points: no record in %s and %s\n", argv[1], argv[2]);
        return 1;
    }
    std::printf("%d", g->year);
    for (int p = 0; p < participantCount(*g); ++p) std::printf(",%d", buildingPoints(g->buildingLevel[p]));
    std::printf("\n");
    return 0;
}
