/*
 * Locates the assets folder and shared libraries by trying fixed candidates in order, mostly
 * relative to the executable. An assets folder set by ChooseAssetsDir wins over that search and is
 * shared between threads under a mutex.
 */
#include "platform/core/paths.h"

#include <cstdlib>
#include <mutex>
#include <system_error>

namespace cr {
namespace fs = std::filesystem;

namespace {
bool IsDir(const fs::path& p) {
  // The error_code overload makes an unreadable path count as no directory instead of throwing.
  std::error_code ec;
  return !p.empty() && fs::is_directory(p, ec);
}
bool IsFile(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec) && !fs::is_directory(p, ec);
}
fs::path Env(const char* name) {
  const char* v = std::getenv(name);
  // A variable set to an empty string counts as unset.
  return v && *v ? fs::path(v) : fs::path();
}
}  // namespace

fs::path ExecutableDir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return fs::current_path(ec);
  return exe.parent_path();
}

fs::path SourceDir() {
#ifdef CR_SOURCE_DIR
  return fs::path(CR_SOURCE_DIR);
#else
  return {};
#endif
}

namespace {
std::mutex g_assetsMutex;
fs::path g_chosenAssets;
}  // namespace

void ChooseAssetsDir(const fs::path& dir) {
  std::lock_guard lock(g_assetsMutex);
  g_chosenAssets = dir.empty() ? fs::path() : fs::weakly_canonical(dir);
}

fs::path FindAssetsDir() {
  {
    // The lock covers only the read of the choice; the disk search below runs without it.
    std::lock_guard lock(g_assetsMutex);
    if (!g_chosenAssets.empty()) return g_chosenAssets;
  }
  const fs::path exe = ExecutableDir();
  const fs::path candidates[] = {
      Env("CR_ASSETS_DIR"),
      exe / "assets",
      exe / ".." / "share" / "castle-reach" / "assets",
      SourceDir().empty() ? fs::path() : SourceDir() / "assets",
  };
  for (const auto& c : candidates) {
    if (IsDir(c)) return fs::weakly_canonical(c);
  }
  return {};
}

fs::path FindLibrary(std::string_view fileName) {
  const fs::path exe = ExecutableDir();
  const fs::path name(fileName);
  const fs::path dirs[] = {Env("CR_LIB_DIR"), exe, exe / ".." / "lib",
                           exe / ".." / "lib" / "castle-reach"};
  for (const auto& d : dirs) {
    // An empty folder joined with name would be name alone, and so match a file in the current
    // folder.
    if (d.empty()) continue;
    if (IsFile(d / name)) return fs::weakly_canonical(d / name);
  }
  return name;
}

}  // namespace cr
