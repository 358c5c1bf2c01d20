// Checks what the system does with a library whose DllMain takes a reference on itself and then
// refuses process attach. Microsoft documents for DllMain: when it returns FALSE for
// DLL_PROCESS_ATTACH during LoadLibrary, "the system immediately calls your entry-point
// function with DLL_PROCESS_DETACH and unloads the DLL". Our stand-in does that; Wine 8.0 keeps
// the library mapped while the reference it took stands, which this check reports as a
// documented Wine difference (status 77, skipped) instead of a pass.
#include <windows.h>

#include <cstdio>

namespace {

constexpr char kLibrary[] = "refuses_after_self_reference.dll";
constexpr int kWineDiffers = 77;

bool RunningUnderWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace

int main() {
  SetLastError(ERROR_SUCCESS);
  HMODULE loaded = LoadLibraryA(kLibrary);
  const DWORD error = GetLastError();
  if (loaded != nullptr || error != ERROR_DLL_INIT_FAILED) {
    std::printf(
        "LoadLibraryA gave %p with error %lu; a refused attach fails the load with "
        "ERROR_DLL_INIT_FAILED (1114)\n",
        static_cast<void*>(loaded), error);
    return 1;
  }
  const bool detached = GetEnvironmentVariableA("REFUSED_ATTACH_DETACHED", nullptr, 0) != 0;
  const bool mapped = GetModuleHandleA(kLibrary) != nullptr;
  if (detached && !mapped) {
    std::printf("the library was told of process detach and unloaded, as Windows documents\n");
    return 0;
  }
  std::printf("the library %s told of process detach and is %s\n", detached ? "was" : "was not",
              mapped ? "still mapped" : "unloaded");
  if (RunningUnderWine() && mapped) {
    std::printf(
        "Wine answers otherwise here: it keeps a library mapped whose DllMain took a "
        "reference on itself before refusing attach; Microsoft documents that the "
        "system calls DLL_PROCESS_DETACH and unloads it\n");
    return kWineDiffers;
  }
  return 1;
}
