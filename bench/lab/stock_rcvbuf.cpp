// Preloaded into lab_search_time (run-search-bench --stock-rcvbuf): the receive buffer a normal
// user gets on a stock kernel, whatever this machine's settings. SO_RCVBUFFORCE is refused as
// for a user without CAP_NET_ADMIN, SO_RCVBUF is capped at the stock net.core.rmem_max. The
// machine's own sysctl is left alone, and this kernel keeps rmem_max out of the lab's namespace.
#include <dlfcn.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace {

constexpr int kStockReceiveMax = 212992;

using SetSockOpt = int (*)(int, int, int, const void*, socklen_t);

}  // namespace

extern "C" int setsockopt(int fd, int level, int name, const void* value, socklen_t length) {
    static const auto real = reinterpret_cast<SetSockOpt>(dlsym(RTLD_NEXT, "setsockopt"));
    if (level == SOL_SOCKET && name == SO_RCVBUFFORCE) {
        errno = EPERM;
        return -1;
    }
    if (level == SOL_SOCKET && name == SO_RCVBUF && length == sizeof(int)) {
        const int capped = std::min(*static_cast<const int*>(value), kStockReceiveMax);
        return real(fd, level, name, &capped, sizeof capped);
    }
    return real(fd, level, name, value, length);
}
