// start-in-own-console PROGRAM [ARGS...]: starts a console program the way Explorer does, in a
// console of its own (a window that closes when the program ends), but with this program's
// standard streams, so a test can give it input and read its output. Ends with its exit status.
//
// "start-in-own-console cmd /c PROGRAM" is then a Command Prompt's console running it: the
// console is shared by cmd.exe and the program.
#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: start-in-own-console PROGRAM [ARGS...]\n", stderr);
    return 120;
  }
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NEW_CONSOLE,
                      nullptr, nullptr, &startup, &process)) {
    std::fprintf(stderr, "start-in-own-console: cannot start %s (error %lu)\n", commandLine.c_str(),
                 GetLastError());
    return 121;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}
