// The library's C interface over its channels. Handles are looked up in a registry, so an
// unknown or already destroyed handle is refused instead of followed.

#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "channel.h"
#include "local_interface.h"
#include "veskor.h"

namespace {

using veskor::Channel;

// Shared by every channel and read at each search, so it is atomic to be set from any thread.
std::atomic<std::uint16_t> g_answerPaceUs{0};
std::mutex g_registryMutex;
// The key is the raw Channel pointer handed out as the handle. The map's shared_ptr owns the
// channel until VeskorDestroy erases it.
std::unordered_map<VeskorHandle, std::shared_ptr<Channel>> g_channels;

// Returns a shared_ptr copy, so the Channel object stays alive through the caller's use even if
// another thread destroys the handle meanwhile.
std::shared_ptr<Channel> Lookup(VeskorHandle handle) {
    std::lock_guard lock(g_registryMutex);
    auto found = g_channels.find(handle);
    return found == g_channels.end() ? nullptr : found->second;
}

// Copies the channels under the lock so that callers can work on them without holding the registry
// mutex.
std::vector<std::shared_ptr<Channel>> AllChannels() {
    std::lock_guard lock(g_registryMutex);
    std::vector<std::shared_ptr<Channel>> channels;
    for (const auto& entry : g_channels) channels.push_back(entry.second);
    return channels;
}

// count is clamped to 0..20, so 25 reads 20 rows and a negative count reads none. strnlen stops at
// 16 bytes, so a field without a NUL still parses. Rows that are not dotted IPv4, such as unfilled
// all-zero rows, are skipped.
std::vector<in_addr> AddressesOf(const AddressBlock* block, int32_t count) {
    std::vector<in_addr> addresses;
    if (block == nullptr) return addresses;
    const int rows = std::clamp(count, 0, VESKOR_MAX_ADDRESSES);
    for (int row = 0; row < rows; ++row) {
        const char* field = block->address[row];
        const std::string text(field, ::strnlen(field, sizeof block->address[row]));
        in_addr address{};
        if (inet_pton(AF_INET, text.c_str(), &address) == 1) addresses.push_back(address);
    }
    return addresses;
}

}  // namespace

int32_t VeskorCreate(const char* address, int32_t port, int32_t attempts, VeskorHandle* handle) {
    // The handle is cleared first, so every failure path below leaves NULL as the header promises.
    if (handle == nullptr) return -1;
    *handle = nullptr;
    auto channel = Channel::Open(address, port, attempts);
    if (!channel) return -1;
    // A channel opened after VeskorSetLocalInterface joins on the chosen adapter like those
    // already open.
    if (const auto chosen = veskor::ChosenInterface()) channel->Socket().JoinGroupOn(chosen->index);
    std::lock_guard lock(g_registryMutex);
    *handle = channel.get();
    g_channels.emplace(*handle, std::move(channel));
    return 0;
}

// The entry is erased under the lock, but Close runs outside it. Close may wait for the receive
// thread, whose callbacks may call back into this API and would wait on the registry mutex. A
// second destroy of the same handle finds nothing and returns.
void VeskorDestroy(VeskorHandle handle) {
    std::shared_ptr<Channel> channel;
    {
        std::lock_guard lock(g_registryMutex);
        auto found = g_channels.find(handle);
        if (found == g_channels.end()) return;
        channel = std::move(found->second);
        g_channels.erase(found);
    }
    channel->Close();
}

int32_t VeskorSetReplyHandler(VeskorHandle handle, VeskorCallback callback, void* context) {
    auto channel = Lookup(handle);
    if (!channel) return -1;
    channel->Core().SetReplyHandler({callback, context});
    return 0;
}

// After choosing, every open channel rejoins on the new adapter.
void VeskorSetLocalInterface(const AddressBlock* block, int32_t count) {
    veskor::ChooseAdapterAddresses(AddressesOf(block, count));
    if (const auto chosen = veskor::ChosenInterface()) {
        for (const auto& channel : AllChannels()) channel->Socket().JoinGroupOn(chosen->index);
    }
}

namespace {

void Search(VeskorHandle handle, uint16_t windowMs, veskor::Naming naming) {
    auto channel = Lookup(handle);
    // The receive thread reports a probe that did not leave, as callbacks run there.
    if (channel && !channel->Core().Search(channel->Socket(), windowMs, naming, g_answerPaceUs))
        channel->Wake();
}

}  // namespace

// Its callers may search again after forgetting what they found: every device answers it.
void VeskorSearch(VeskorHandle handle) {
    // The full answer window with no known answers named, so every device answers.
    Search(handle, VESKOR_ANSWER_WINDOW_MS, veskor::Naming::kNone);
}

void VeskorSearchWithin(VeskorHandle handle, uint16_t windowMs) {
    // A window of 0 starts a new search in the core instead of naming known answers.
    Search(handle, windowMs, veskor::Naming::kKnownAnswers);
}

void VeskorSetAnswerPace(uint16_t microsecondsPerDevice) {
    g_answerPaceUs = microsecondsPerDevice;
}

int32_t VeskorSendCommand(VeskorHandle handle, const DeviceTarget* target, int32_t kind,
                          const void* payload) {
    auto channel = Lookup(handle);
    if (!channel || target == nullptr) return -1;
    // The start time sets the exchange's retry and window timers.
    if (!channel->Core().StartCommand(*target, kind, payload, veskor::Clock::now(),
                                      channel->Socket())) {
        return -1;
    }
    // The receive thread recomputes its poll timeout, now including this exchange's retry time.
    channel->Wake();
    return 0;
}

int32_t VeskorSetSearchHandler(VeskorHandle handle, VeskorCallback callback, void* context) {
    auto channel = Lookup(handle);
    if (!channel) return -1;
    channel->Core().SetSearchHandler({callback, context});
    return 0;
}
