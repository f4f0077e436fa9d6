// A program that only waits (up to 30 s, or until it is ended), for tests that look at the
// process a Windows program started.
#include <windows.h>

int main() { Sleep(30000); return 0; }
