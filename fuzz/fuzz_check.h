#pragma once
// A property a fuzz target asserts: when it does not hold, the input is a finding, so the run
// stops there with a crash that libFuzzer saves (asserts may be compiled out; this never is).

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                                     \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                         \
        }                                                                                         \
    } while (false)
