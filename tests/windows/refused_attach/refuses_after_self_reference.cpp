// A library that does at attach what Orvane does on a host it does not support: it takes a
// reference on its own module, then refuses process attach. Its process detach notification
// is told to the checking program through the process environment, which outlives the library.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&DllMain),
                       &self);
    return FALSE;
  }
  if (reason == DLL_PROCESS_DETACH) SetEnvironmentVariableA("REFUSED_ATTACH_DETACHED", "1");
  return TRUE;
}
