#pragma once
// The window library, loaded at run time. Internal to platform/.
//
// Only the program that shows the window needs the library, and only once it
// shows one: the shell and every program drawing on a shared display never
// load it, and neither does a headless run. The library's header gives the
// types; its functions are reached through this table, filled by dlopen and
// dlsym on first use.

#include <SDL.h>

// Every function used, as X(name).
#define ORVANE_SDL_FUNCTIONS(X)   \
  X(SDL_SetHint)                  \
  X(SDL_InitSubSystem)            \
  X(SDL_QuitSubSystem)            \
  X(SDL_WasInit)                  \
  X(SDL_GetError)                 \
  X(SDL_GetCurrentVideoDriver)    \
  X(SDL_CreateWindow)             \
  X(SDL_DestroyWindow)            \
  X(SDL_GetWindowSize)            \
  X(SDL_SetWindowSize)            \
  X(SDL_GetWindowSurface)         \
  X(SDL_UpdateWindowSurface)      \
  X(SDL_UpdateWindowSurfaceRects) \
  X(SDL_GetWindowFlags)           \
  X(SDL_SetWindowFullscreen)      \
  X(SDL_SetWindowMinimumSize)     \
  X(SDL_ShowCursor)               \
  X(SDL_StartTextInput)           \
  X(SDL_PollEvent)                \
  X(SDL_WaitEventTimeout)         \
  X(SDL_PushEvent)                \
  X(SDL_RegisterEvents)           \
  X(SDL_ConvertPixels)            \
  X(SDL_LockSurface)              \
  X(SDL_UnlockSurface)            \
  X(SDL_GetClipboardText)         \
  X(SDL_SetClipboardText)         \
  X(SDL_free)                     \
  X(SDL_OpenAudioDevice)          \
  X(SDL_CloseAudioDevice)         \
  X(SDL_PauseAudioDevice)         \
  X(SDL_QueueAudio)               \
  X(SDL_ClearQueuedAudio)

struct SdlLibrary {
#define ORVANE_SDL_POINTER(name) decltype(&::name) name = nullptr;
  ORVANE_SDL_FUNCTIONS(ORVANE_SDL_POINTER)
#undef ORVANE_SDL_POINTER
};

// The library's functions, or nullptr (after saying why on standard error)
// when it cannot be loaded. Loaded once; later calls return the same table.
const SdlLibrary* LoadSdlLibrary();
// True once this process has loaded the library.
bool SdlLibraryLoaded();
