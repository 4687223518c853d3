// Crashes on purpose, in a function of its own, so that a test can see the crash
// reported with that function's name.
#include <stdio.h>

// Reads through a volatile pointer: the compiler must not see the null and put a trap
// of its own in place of the read.
__attribute__((noinline)) static int ReadThroughNullPointer(int* volatile* pointer) {
    return **pointer;
}

int main(void) {
    int* volatile pointer = NULL;
    puts("reading through a null pointer");
    fflush(stdout);
    return ReadThroughNullPointer(&pointer);
}
