// Loading the window library on first use (see sdl_library.h).
#include "platform/sdl_library.h"

#include <dlfcn.h>

#include <cstdio>

namespace {

// Opens SDL on the first call to LoadSdlLibrary, binds its functions by name into one table and
// hands out that table. The outcome stays in g_sdl, so success and failure both hold for the rest
// of the process.
constexpr const char* kLibraryNames[] = {"libSDL2-2.0.so.0", "libSDL2.so"};

struct SdlLibraryState {
  SdlLibrary table;
  void* handle = nullptr;
  bool tried = false;
};
SdlLibraryState g_sdl;

bool Bind(void* handle, SdlLibrary& table) {
  // One missing function does not stop the binding, so a single run names all that are lacking.
  bool complete = true;
#define ORVANE_SDL_BIND(name)                                                \
  table.name = reinterpret_cast<decltype(table.name)>(dlsym(handle, #name)); \
  if (table.name == nullptr) {                                               \
    std::fprintf(stderr, "orvane: the window library lacks %s\n", #name);    \
    complete = false;                                                        \
  }
  ORVANE_SDL_FUNCTIONS(ORVANE_SDL_BIND)
#undef ORVANE_SDL_BIND
  return complete;
}

}  // namespace

const SdlLibrary* LoadSdlLibrary() {
  if (g_sdl.tried) return g_sdl.handle != nullptr ? &g_sdl.table : nullptr;
  // Set before the attempt, so that a failed load is not repeated on later calls.
  g_sdl.tried = true;
  void* handle = nullptr;
  for (const char* name : kLibraryNames) {
    handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (handle != nullptr) break;
  }
  if (handle == nullptr) {
    std::fprintf(stderr, "orvane: cannot load the window library %s: %s\n", kLibraryNames[0],
                 dlerror());
    return nullptr;
  }
  if (!Bind(handle, g_sdl.table)) {
    dlclose(handle);
    // After dlclose the pointers already bound would dangle.
    g_sdl.table = SdlLibrary{};
    return nullptr;
  }
  g_sdl.handle = handle;
  return &g_sdl.table;
}

bool SdlLibraryLoaded() {
  return g_sdl.handle != nullptr;
}
