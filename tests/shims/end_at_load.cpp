// Preloaded into a program, ends it with status 0 once the dynamic linker has bound every symbol
// (with LD_BIND_NOW) and before the program's own code runs.

#include <unistd.h>

[[gnu::constructor]] static void endBeforeTheProgramRuns() { _exit(0); }
