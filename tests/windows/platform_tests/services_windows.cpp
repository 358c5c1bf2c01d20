#include <cstdio>
#include <cstdlib>

#include "tests/platform/services.h"

namespace services::detail {

void* ExportOf(const char* dll, const char* name) {
  const win::Module module = LoadLibraryA(dll);
  void* address = module != nullptr ? GetProcAddress(module, name) : nullptr;
  if (address == nullptr) {
    // Nothing can be checked against a service that is not there.
    std::fprintf(stderr, "%s has no export %s (error %lu)\n", dll, name,
                 static_cast<unsigned long>(GetLastError()));
    std::abort();
  }
  return address;
}

}  // namespace services::detail
