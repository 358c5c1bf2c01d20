/* Runs as an i386 program and says whether an emulator runs it: a program
   that qemu-user runs (by hand or through binfmt_misc) has qemu among its
   mappings. */
#include <stdio.h>
#include <string.h>

int main(void) {
  char line[512];
  FILE* maps = fopen("/proc/self/maps", "r");
  if (maps == NULL) {
    puts("no /proc/self/maps");
    return 1;
  }
  while (fgets(line, sizeof line, maps) != NULL) {
    if (strstr(line, "qemu") != NULL) {
      puts("emulated");
      fclose(maps);
      return 1;
    }
  }
  fclose(maps);
  puts("native");
  return sizeof(void*) == 4 ? 0 : 1;
}
