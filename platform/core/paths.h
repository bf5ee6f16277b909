#pragma once
// Finding the program's own files from wherever it runs: next to the executable, in the
// install prefix (<prefix>/bin/castle-reach with <prefix>/share/castle-reach/assets and
// <prefix>/lib), or in the source tree it was built from.

#include <filesystem>
#include <string_view>

namespace cr {

// The folder of the running executable (from /proc/self/exe); the current folder if that
// cannot be read.
std::filesystem::path ExecutableDir();

// The assets folder: the one chosen with ChooseAssetsDir, else the first that exists of:
// $CR_ASSETS_DIR, <exe>/assets, <exe>/../share/castle-reach/assets, <source tree>/assets.
// Empty when none exists.
std::filesystem::path FindAssetsDir();

// Makes dir the assets folder of everything that looks for one (config assets, language
// tables, sounds), from any thread; an empty path goes back to the search above.
void ChooseAssetsDir(const std::filesystem::path& dir);

// A shared library by file name ("libvelkora.so"), the first that exists of: $CR_LIB_DIR/,
// <exe>/, <exe>/../lib/, <exe>/../lib/castle-reach/. Otherwise the bare name, so the
// system's loader search applies.
std::filesystem::path FindLibrary(std::string_view fileName);

// The source tree the program was built from (may no longer exist).
std::filesystem::path SourceDir();

}  // namespace cr
