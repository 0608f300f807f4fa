#include "base/crash_log.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "base/settings.h"
#include "base/user_dirs.h"

// The installed helper programs' folder as seen from the installed program's folder; the build
// states it from its install layout.
#ifndef ORVANE_HELPERS_FROM_PROGRAM
#define ORVANE_HELPERS_FROM_PROGRAM "../libexec/orvane"
#endif

extern char** environ;

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr char kBoxText[] = "Exception\n";

// Prepared by InstallCrashFilter, read by the handler, which may not allocate.
char g_logPath[PATH_MAX + 32];
char g_boxProgram[PATH_MAX + 32];
char g_boxCaption[NAME_MAX + 1];
long g_utcOffsetSeconds;

bool CopyText(char* target, std::size_t size, const std::string& text) {
    if (text.size() >= size) return false;
    std::memcpy(target, text.c_str(), text.size() + 1);
    return true;
}

// open/write/close only: safe in a signal handler.
void AppendToFile(const char* path, const char* data, std::size_t size) {
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return;
    while (size > 0) {
        ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) break;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    close(fd);
}

// printf is not safe in a signal handler; the line is put together by hand.
class LineBuilder {
public:
    void Text(const char* text) {
        while (*text) Put(*text++);
    }
    void Decimal(long long value, int width) {
        if (value < 0) Put('-');
        unsigned long long magnitude = value < 0 ? 0ULL - value : value;
        Digits(magnitude, 10, width);
    }
    void Hex(std::uint64_t value, int minDigits) { Digits(value, 16, minDigits); }
    const char* Data() const { return m_text; }
    std::size_t Size() const { return m_size; }

private:
    void Put(char c) {
        if (m_size < sizeof m_text) m_text[m_size++] = c;
    }
    void Digits(unsigned long long value, unsigned base, int minDigits) {
        char reversed[24];
        int count = 0;
        do {
            reversed[count++] = "0123456789ABCDEF"[value % base];
            value /= base;
        } while (value != 0);
        for (int pad = count; pad < minDigits; ++pad) Put('0');
        while (count > 0) Put(reversed[--count]);
    }

    char m_text[160];
    std::size_t m_size = 0;
};

struct CivilTime {
    long long year;
    int month, day, hour, minute, second;
};

// Local time from the clock and the UTC offset taken at start-up: localtime is not safe in a
// signal handler. Days to civil date after H. Hinnant's public-domain algorithm.
CivilTime LocalTimeNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    long long seconds = now.tv_sec + g_utcOffsetSeconds;
    long long days = seconds / 86400;
    long long secondOfDay = seconds % 86400;
    if (secondOfDay < 0) secondOfDay += 86400, --days;
    days += 719468;
    long long era = (days >= 0 ? days : days - 146096) / 146097;
    long long dayOfEra = days - era * 146097;
    long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    long long monthIndex = (5 * dayOfYear + 2) / 153;
    int day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    int month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return {year,
            month,
            day,
            static_cast<int>(secondOfDay / 3600),
            static_cast<int>(secondOfDay / 60 % 60),
            static_cast<int>(secondOfDay % 60)};
}

struct ExceptionFacts {
    std::uint32_t code;
    int parameters;
};

// The exception a Windows build of the program would have seen for the same fault.
ExceptionFacts FactsFor(int signalNumber, int signalCode) {
    switch (signalNumber) {
        case SIGSEGV:  // access violation; parameters: read/write flag and address
            return {0xC0000005, 2};
        case SIGBUS:  // in-page error: a mapped page could not be read in
            return {0xC0000006, 3};
        case SIGILL:  // illegal instruction
            return {0xC000001D, 0};
        case SIGFPE:  // integer division by zero, or integer overflow
            return {signalCode == FPE_INTOVF ? 0xC0000095u : 0xC0000094u, 0};
        default:  // abort(): the program ended itself as a fatal application exit
            return {0x40000015, 0};
    }
}

std::uintptr_t FaultingInstruction(const siginfo_t* info, const void* context) {
    const auto* user = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    if (user) return static_cast<std::uintptr_t>(user->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    if (user) return static_cast<std::uintptr_t>(user->uc_mcontext.pc);
#else
    (void)user;
#endif
    return info ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0;
}

void ShowCrashBox() {
    if (g_boxProgram[0] == '\0') return;
    // _Fork, unlike fork, runs no fork handlers and is safe here; the child only execs.
    pid_t child = _Fork();
    if (child == 0) {
        char text[sizeof kBoxText];
        std::memcpy(text, kBoxText, sizeof kBoxText);
        char* argv[] = {g_boxProgram, g_boxCaption, text, nullptr};
        execve(g_boxProgram, argv, environ);
        _exit(127);
    }
    if (child < 0) return;
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}

void EndWithDefaultAction(int signalNumber) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signalNumber, &fallback, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signalNumber);
    _exit(128 + signalNumber);
}

void OnFatalSignal(int signalNumber, siginfo_t* info, void* context) {
    // The first faulting thread reports; any other waits here until the process ends, so two
    // faults at once still give one line and one box.
    static std::atomic_flag reporting = ATOMIC_FLAG_INIT;
    if (reporting.test_and_set()) {
        for (;;) pause();
    }
    CrashFilter(signalNumber, info, context);
    EndWithDefaultAction(signalNumber);
}

struct CrashStack {
    void* memory = nullptr;
    std::size_t size = 0;
    ~CrashStack() {
        if (!memory) return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
        munmap(memory, size);
    }
};

}  // namespace

std::string CrashLogPath(const std::string& moduleDir) {
    const std::string beside = SideFilePath(moduleDir, "searchtool.log");
    if (access(moduleDir.empty() ? "." : moduleDir.c_str(), W_OK) == 0) return beside;
    const std::string state = UserStateDirectory();
    return MakeUserDirectory(state) ? state + "/searchtool.log" : beside;
}

std::string CrashBoxPath(const std::string& moduleDir) {
    const std::string beside = SideFilePath(moduleDir, "orvane-crashbox");
    if (access(beside.c_str(), X_OK) == 0 || moduleDir.empty()) return beside;
    return moduleDir + "/" ORVANE_HELPERS_FROM_PROGRAM "/orvane-crashbox";
}

void WriteCrashLog(const std::string& line) {
    AppendToFile(CrashLogPath(g_strModuleDir).c_str(), line.data(), line.size());
}

int CrashFilter(int signalNumber, const siginfo_t* info, const void* context) {
    CivilTime time = LocalTimeNow();
    ExceptionFacts facts = FactsFor(signalNumber, info ? info->si_code : 0);
    LineBuilder line;
    const struct {
        const char* before;
        long long value;
        int width;
    } dateAndTime[] = {{"", time.year, 1},  {"-", time.month, 2},  {"-", time.day, 2},
                       {" ", time.hour, 2}, {":", time.minute, 2}, {":", time.second, 2}};
    for (const auto& part : dateAndTime) {
        line.Text(part.before);
        line.Decimal(part.value, part.width);
    }
    line.Text(": CODE(0x");
    line.Hex(facts.code, 8);
    line.Text(") FLAG(0x");
    line.Hex(0, 8);
    line.Text(") ADDRESS(0x");
    line.Hex(FaultingInstruction(info, context), 8);
    line.Text(") PARAM(");
    line.Decimal(facts.parameters, 1);
    line.Text(")\n");
    if (g_logPath[0] != '\0') AppendToFile(g_logPath, line.Data(), line.Size());
    ShowCrashBox();
    return 1;
}

void InstallCrashStackForThisThread() {
    thread_local CrashStack stack;
    if (stack.memory) return;
    std::size_t size = 64 * 1024;
    void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return;
    stack_t alternate{};
    alternate.ss_sp = memory;
    alternate.ss_size = size;
    if (sigaltstack(&alternate, nullptr) != 0) {
        munmap(memory, size);
        return;
    }
    stack.memory = memory;
    stack.size = size;
}

void InstallCrashFilter() {
    CopyText(g_logPath, sizeof g_logPath, CrashLogPath(g_strModuleDir));
    CopyText(g_boxProgram, sizeof g_boxProgram, CrashBoxPath(g_strModuleDir));
    std::string program = GetModulePath();
    CopyText(g_boxCaption, sizeof g_boxCaption, program.substr(program.rfind('/') + 1));
    time_t now = time(nullptr);
    tm local{};
    if (localtime_r(&now, &local)) g_utcOffsetSeconds = local.tm_gmtoff;

    InstallCrashStackForThisThread();
    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // While one fault is reported, a further fault on that thread ends the process at once.
    sigemptyset(&action.sa_mask);
    for (int fatal : kFatalSignals) sigaddset(&action.sa_mask, fatal);
    for (int fatal : kFatalSignals) sigaction(fatal, &action, nullptr);
}
