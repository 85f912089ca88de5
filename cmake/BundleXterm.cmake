# The browser's terminal in one script, made from Debian's node-xterm.
#
# Debian 12 ships xterm.js 3.8.1 as CommonJS modules under
# /usr/share/nodejs/xterm/lib, and its browser file
# /usr/share/javascript/xterm/xterm.js is only a stub that calls require(),
# which a browser does not have. This joins the modules into one script that
# defines window.Terminal, with a require() that resolves the modules' own
# relative names among themselves and nothing else.
#
#   cmake -DXTERM_LIB=/usr/share/nodejs/xterm/lib -DOUTPUT=.../xterm.js
#         -P cmake/BundleXterm.cmake
#
# Test files (*.test.js) are left out; the source map comments too, so that
# the browser asks for no map the server does not have.

cmake_minimum_required(VERSION 3.16)

if(NOT XTERM_LIB OR NOT OUTPUT)
  message(FATAL_ERROR "usage: cmake -DXTERM_LIB=DIR -DOUTPUT=FILE -P BundleXterm.cmake")
endif()
if(NOT EXISTS "${XTERM_LIB}/public/Terminal.js")
  message(FATAL_ERROR "${XTERM_LIB}/public/Terminal.js is missing: install node-xterm")
endif()

file(GLOB_RECURSE modules RELATIVE "${XTERM_LIB}" "${XTERM_LIB}/*.js")
list(FILTER modules EXCLUDE REGEX "\\.test\\.js$")
list(SORT modules)

set(bundle "/* xterm.js from ${XTERM_LIB}, joined into one script for the browser. */\n")
string(APPEND bundle "(function () {\n'use strict';\nvar sources = {};\n")
foreach(module IN LISTS modules)
  string(REGEX REPLACE "\\.js$" "" name "${module}")
  file(READ "${XTERM_LIB}/${module}" source)
  string(REGEX REPLACE "//# sourceMappingURL=[^\n]*" "" source "${source}")
  string(APPEND bundle "sources['${name}'] = function (module, exports, require) {\n${source}\n};\n")
endforeach()
string(APPEND bundle [=[
var loaded = {};
function resolve(from, name) {
    if (name.charAt(0) !== '.') {
        throw new Error('xterm: no module ' + name);
    }
    var parts = from.split('/');
    parts.pop();
    name.replace(/\.js$/, '').split('/').forEach(function (part) {
        if (part === '..') {
            parts.pop();
        } else if (part !== '.' && part !== '') {
            parts.push(part);
        }
    });
    return parts.join('/');
}
function load(name) {
    if (Object.prototype.hasOwnProperty.call(loaded, name)) {
        return loaded[name].exports;
    }
    if (!Object.prototype.hasOwnProperty.call(sources, name)) {
        throw new Error('xterm: no module ' + name);
    }
    var module = {exports: {}};
    loaded[name] = module;
    sources[name].call(module.exports, module, module.exports, function (other) {
        return load(resolve(name, other));
    });
    return module.exports;
}
window.Terminal = load('public/Terminal').Terminal;
})();
]=])

# Written only when it changed, so that what embeds it is not rebuilt.
set(existing "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" existing)
endif()
if(NOT existing STREQUAL bundle)
  file(WRITE "${OUTPUT}" "${bundle}")
endif()
