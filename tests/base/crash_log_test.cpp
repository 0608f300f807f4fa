/*
 * Death tests that crash a child process in six ways with the crash filter installed, then check
 * that the child died by the expected signal, wrote exactly one log line of a fixed format and ran
 * the crash box program. `FaultOnWorkers` runs in the forked child: it turns off core files,
 * points `g_strModuleDir` at the test's folder, installs the filter and faults on worker threads,
 * either plain ones that install their own crash stack and meet at a spin barrier, or one started
 * through `StartThread`. The parent then parses the log line with `strptime` and `sscanf`. A last
 * test checks that `WriteCrashLog` appends its text exactly as given.
 */
#include "base/crash_log.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <thread>
#include <vector>

#include "base/settings.h"
#include "platform/thread_handle.h"
#include "temp_dir.h"

namespace {

// Both pointer and target are volatile, so the compiler cannot see the null and remove the write.
volatile int* volatile g_nowhere = nullptr;
// Never cleared; being volatile it stops the compiler from proving the recursion endless and
// dropping it.
volatile bool g_keepRecursing = true;

// Sanitizers are off here so the write reaches the crash filter as a signal instead of a sanitizer
// report.
[[gnu::no_sanitize("undefined", "address")]] void WriteThroughNull() {
    *g_nowhere = 1;
}

// A page mapped from an empty file: reading it is a bus error.
void ReadPastTheEndOfAFile(const std::string& dir) {
    // The file is empty, so the mapped page lies wholly past its end and reading it raises SIGBUS;
    // if `mmap` fails, nothing faults and the child exits normally, failing the test.
    int fd = open((dir + "/empty").c_str(), O_RDWR | O_CREAT, 0600);
    void* page = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
    if (page != MAP_FAILED) (void)*static_cast<volatile char*>(page);
}

void ExecuteIllegalInstruction() {
#if defined(__x86_64__) || defined(__i386__)
    // `ud2` always raises SIGILL; elsewhere the signal is raised directly.
    asm volatile("ud2");
#else
    raise(SIGILL);
#endif
}

// All three volatile, so that the compiler neither folds the division nor turns it into a test.
volatile int g_dividend = 7;
volatile int g_zero = 0;
volatile int g_quotient = 0;

[[gnu::no_sanitize("undefined")]] void DivideByZero() {
    g_quotient = g_dividend / g_zero;
}

[[gnu::noinline]] int RecurseForever(int depth) {
    // 512 bytes per call, with `frame[0]` read after the recursive call returns, so every call
    // keeps its frame and the stack runs out.
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    return g_keepRecursing ? RecurseForever(depth + 1) + frame[0] : 0;
}

enum class Fault {
    kNullWrite,
    kStackOverflow,
    kBusError,
    kIllegalInstruction,
    kDivideByZero,
    kAbort
};

// Plain threads give themselves the crash stack; the platform layer's threads are given it.
enum class Start { kPlainThread, kStartThread };

// All cases but `kAbort` end in a hardware fault; `kAbort` reaches the filter through SIGABRT.
void Commit(Fault fault, const std::string& dir) {
    switch (fault) {
        case Fault::kNullWrite:
            WriteThroughNull();
            break;
        case Fault::kStackOverflow:
            RecurseForever(0);
            break;
        case Fault::kBusError:
            ReadPastTheEndOfAFile(dir);
            break;
        case Fault::kIllegalInstruction:
            ExecuteIllegalInstruction();
            break;
        case Fault::kDivideByZero:
            DivideByZero();
            break;
        case Fault::kAbort:
            std::abort();
    }
}

// Runs in the child of the death test: the faults happen on worker threads, all at once.
void FaultOnWorkers(const std::string& dir, Fault fault, int workers, Start start) {
    // Core files are turned off so the dying child leaves none behind.
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // Set before the filter is installed, so the log lands in the test's folder as
    // `searchtool.log`.
    g_strModuleDir = dir;
    InstallCrashFilter();
    if (start == Start::kStartThread) {
        // The platform layer gives this thread its crash stack; the wait never returns because the
        // fault kills the process first.
        ThreadHandle* handle = StartThread([fault, dir] { Commit(fault, dir); });
        WaitWithMessagePump(&handle, 1, kWaitInfinite);
        return;
    }
    // Spin barrier: no worker faults until every worker has installed its crash stack, so with two
    // workers the faults come at nearly the same time and the log must still hold a single line.
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < workers; ++i) {
        threads.emplace_back([&] {
            InstallCrashStackForThisThread();
            ++ready;
            while (ready.load() < workers) {
            }
            Commit(fault, dir);
        });
    }
    for (std::thread& thread : threads) thread.join();
}

struct CrashCase {
    const char* name;
    Fault fault;
    int workers;
    int signal;
    const char* code;
    int parameters;
    Start start = Start::kPlainThread;
};

class CrashFilterTest : public testing::TestWithParam<CrashCase> {};

TEST_P(CrashFilterTest, LogsOneLineShowsTheBoxAndEndsBySignal) {
    // Forked, not re-run: the child must log into this test's directory.
    GTEST_FLAG_SET(death_test_style, "fast");
    const CrashCase& c = GetParam();
    TempDir dir;
    // The box program sits beside the program; here it only records what it would show.
    std::filesystem::create_symlink(ORVANE_CRASHBOX, dir.File("orvane-crashbox"));
    setenv("ORVANE_CRASHBOX_RECORD", dir.File("box.txt").c_str(), 1);

    EXPECT_EXIT(FaultOnWorkers(dir.Path(), c.fault, c.workers, c.start),
                testing::KilledBySignal(c.signal), "");
    unsetenv("ORVANE_CRASHBOX_RECORD");

    std::string log = dir.Read("searchtool.log");
    // `MatchesRegex` must match the whole log, so a second line, as from two faulting threads,
    // fails it.
    ASSERT_THAT(log, testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}: "
                                           "CODE\\(0x[0-9A-F]{8}\\) FLAG\\(0x00000000\\) "
                                           "ADDRESS\\(0x[0-9A-F]{8,16}\\) PARAM\\([0-9]+\\)\n"));
    // The local time of the fault: at most a few seconds ago.
    tm logged{};
    const char* rest = strptime(log.c_str(), "%Y-%m-%d %H:%M:%S", &logged);
    ASSERT_NE(rest, nullptr);
    // -1 lets `mktime` work out daylight saving itself, since the logged time is local.
    logged.tm_isdst = -1;
    EXPECT_LE(std::abs(difftime(time(nullptr), mktime(&logged))), 30.0) << log;
    char code[9] = {};
    int parameters = -1;
    // Only the code and the parameter count are kept; the flag and address are skipped by `%*`, so
    // a result of 2 means both were parsed.
    ASSERT_EQ(
        sscanf(rest, ": CODE(0x%8[0-9A-F]) FLAG(0x%*8[0-9A-F]) ADDRESS(0x%*[0-9A-F]) PARAM(%d)",
               code, &parameters),
        2);
    EXPECT_STREQ(code, c.code);
    EXPECT_EQ(parameters, c.parameters);
    EXPECT_EQ(dir.Read("box.txt"), "base_crash_log_test\nException\n");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CrashFilterTest,
    testing::Values(CrashCase{"null_write", Fault::kNullWrite, 1, SIGSEGV, "C0000005", 2},
                    CrashCase{"two_threads_at_once", Fault::kNullWrite, 2, SIGSEGV, "C0000005", 2},
                    CrashCase{"stack_overflow", Fault::kStackOverflow, 1, SIGSEGV, "C0000005", 2},
                    CrashCase{"stack_overflow_on_started_thread", Fault::kStackOverflow, 1, SIGSEGV,
                              "C0000005", 2, Start::kStartThread},
                    CrashCase{"bus_error", Fault::kBusError, 1, SIGBUS, "C0000006", 3},
                    CrashCase{"illegal_instruction", Fault::kIllegalInstruction, 1, SIGILL,
                              "C000001D", 0},
                    CrashCase{"divide_by_zero", Fault::kDivideByZero, 1, SIGFPE, "C0000094", 0},
                    CrashCase{"abort", Fault::kAbort, 1, SIGABRT, "40000015", 0}),
    [](const testing::TestParamInfo<CrashCase>& info) { return std::string(info.param.name); });

TEST(WriteCrashLog, AppendsTheBytesAsGiven) {
    TempDir dir;
    g_strModuleDir = dir.Path();
    WriteCrashLog("first\n");
    WriteCrashLog("second");
    // Cleared so later tests do not write into this folder after `TempDir` removes it.
    g_strModuleDir.clear();
    EXPECT_EQ(dir.Read("searchtool.log"), "first\nsecond");
}

}  // namespace
