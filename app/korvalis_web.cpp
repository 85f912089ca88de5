// korvalis-web: the club of DIR served to browsers. Members log in with their
// name and password and play their seats in a terminal in the page.
#include <cstdio>
#include <string>

#include "Program.h"

namespace {

const char* const usageText =
    "Usage: korvalis-web DIR\n"
    "       korvalis-web --help | --version\n"
    "\n"
    "Serves the club in DIR to browsers. Run it as the club's account.\n"
    "  --help          show this text\n"
    "  --version       show the version\n";

}  // namespace

int main(int argc, char** argv) {
    using namespace korvalis;
    if (argc == 2 && std::string(argv[1]) == "--help") {
        std::fputs(usageText, stdout);
        return ExitDone;
    }
    if (argc == 2 && std::string(argv[1]) == "--version") {
        std::printf("korvalis-web %s\n", KORVALIS_VERSION);
        return ExitDone;
    }
    std::fputs(usageText, stderr);
    return ExitUsage;
}
