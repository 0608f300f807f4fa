#include "receive_slice.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace veskor {
namespace {

// The shortest slice the scheduler grants a thread of the normal policy.
constexpr std::uint64_t kSliceNanoseconds = 100'000;

// The kernel's struct sched_attr (its header clashes with the C library's <sched.h>).
struct SchedAttr {
    std::uint32_t size;
    std::uint32_t policy;
    std::uint64_t flags;
    std::int32_t nice;
    std::uint32_t priority;
    std::uint64_t runtime;  // for the normal policy: the slice asked for
    std::uint64_t deadline;
    std::uint64_t period;
};

}  // namespace

void AskForShortSlices() {
    SchedAttr attr{};
    attr.size = sizeof attr;
    attr.policy = SCHED_OTHER;
    // The thread's nice value stays as it is: only the slice changes.
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    if (errno != 0) return;
    attr.nice = nice;
    attr.runtime = kSliceNanoseconds;
    (void)::syscall(SYS_sched_setattr, 0, &attr, 0);
}

}  // namespace veskor
