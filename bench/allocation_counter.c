// Counts the heap allocations of a process, for bench/chord_costs.sh: preloaded, it passes
// malloc, calloc and realloc on to the C library and writes the count so far on standard
// error when the process gets SIGUSR2. Never part of the application.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static atomic_ulong allocations;

extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* pointer, size_t size);

void* malloc(size_t size) {
    atomic_fetch_add_explicit(&allocations, 1, memory_order_relaxed);
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
    atomic_fetch_add_explicit(&allocations, 1, memory_order_relaxed);
    return __libc_calloc(count, size);
}

void* realloc(void* pointer, size_t size) {
    atomic_fetch_add_explicit(&allocations, 1, memory_order_relaxed);
    return __libc_realloc(pointer, size);
}

static void report(int signal) {
    (void)signal;
    char line[64];
    const int length = snprintf(line, sizeof line, "allocations %lu\n",
                                atomic_load_explicit(&allocations, memory_order_relaxed));
    if (length > 0) {
        (void)!write(STDERR_FILENO, line, (size_t)length);
    }
}

__attribute__((constructor)) static void install(void) {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = report;
    action.sa_flags = SA_RESTART;
    sigaction(SIGUSR2, &action, NULL);
}
