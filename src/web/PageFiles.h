// The web page's own files (src/web/page/), built into korvalis-web, so an
// installed server needs no data folder of its own.
#pragma once

#include <string_view>

namespace korvalis::web {

struct PageFile {
    std::string_view name;  // as in src/web/page/, e.g. "play.html"
    std::string_view body;
};

// The file of that name, or nullptr.
const PageFile* pageFile(std::string_view name);

}  // namespace korvalis::web
