/*
 * Wraps the two search-library channels for lab tests. The constructor binds both to one adapter
 * and registers static callbacks that get the session back through the context pointer. Answers
 * and command replies come in through those callbacks; each is copied under mutex_ into a
 * per-channel map or the reply list, and changed_ is notified so SearchUntilFound and WaitReply
 * can block on it. Callers read copies through Found, AnswerCounts, Record and Replies, and clear
 * them with ForgetFound and ForgetReplies.
 */
#include "veskor_session.h"

#include <cstring>
#include <thread>

namespace labtest {

namespace {

template <size_t N>
void CopyText(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

}  // namespace

VeskorSession::VeskorSession(const std::string& adapterAddress, const std::string& mask) {
    AddressBlock block{};
    CopyText(block.address[0], adapterAddress);
    CopyText(block.mask[0], mask);
    // The local interface is set before either channel is created, so both are created with this
    // one address row.
    VeskorSetLocalInterface(&block, 1);
    // A failed create leaves the handle null, so ok() turns false and the destructor skips that
    // handle.
    if (VeskorCreate("239.255.255.250", 12109, 5, &multicast_) != 0) multicast_ = nullptr;
    if (VeskorCreate("255.255.255.255", 12222, 5, &broadcast_) != 0) broadcast_ = nullptr;
    // Handlers are registered only when both channels opened; a half-open session gets none.
    if (!ok()) return;
    VeskorSetSearchHandler(multicast_, &OnMulticastAnswer, this);
    VeskorSetSearchHandler(broadcast_, &OnBroadcastAnswer, this);
    VeskorSetReplyHandler(multicast_, &OnReply, this);
    VeskorSetReplyHandler(broadcast_, &OnReply, this);
}

VeskorSession::~VeskorSession() {
    if (multicast_) VeskorDestroy(multicast_);
    if (broadcast_) VeskorDestroy(broadcast_);
}

int32_t VeskorSession::OnMulticastAnswer(int32_t, const char*, const void* record, void* context) {
    static_cast<VeskorSession*>(context)->Store(Channel::Multicast, record);
    return 0;
}

int32_t VeskorSession::OnBroadcastAnswer(int32_t, const char*, const void* record, void* context) {
    static_cast<VeskorSession*>(context)->Store(Channel::Broadcast, record);
    return 0;
}

int32_t VeskorSession::OnReply(int32_t code, const char* text, const void* record, void* context) {
    auto* self = static_cast<VeskorSession*>(context);
    CommandReply reply;
    reply.code = code;
    // A null text becomes an empty string; with a null record, reply.record keeps the zeroes from
    // its initializer.
    reply.text = text ? text : "";
    if (record) std::memcpy(&reply.record, record, sizeof reply.record);
    {
        std::lock_guard lock(self->mutex_);
        self->replies_.push_back(reply);
    }
    // Notified after the lock scope ends; this is what wakes WaitReply.
    self->changed_.notify_all();
    return 0;
}

void VeskorSession::Store(Channel channel, const void* record) {
    // Callbacks without a record are dropped and counted nowhere.
    if (record == nullptr) return;
    DeviceRecord copy;
    std::memcpy(&copy, record, sizeof copy);
    {
        std::lock_guard lock(mutex_);
        // strnlen bounds the id by its field, so an id that fills the field with no terminator is
        // still read safely.
        const std::string id(copy.id, strnlen(copy.id, sizeof copy.id));
        // The channel's enum value indexes both arrays. The map keeps only the newest record per
        // id, while the count grows with every answer, which is how a second answer from one
        // camera shows up.
        found_[static_cast<int>(channel)][id] = copy;
        ++answerCounts_[static_cast<int>(channel)][id];
    }
    changed_.notify_all();
}

// Caller must hold mutex_. True only when every id is in both channels' maps; an empty id list is
// true at once.
bool VeskorSession::AllFound(const std::vector<std::string>& ids) {
    for (const auto& found : found_)
        for (const auto& id : ids)
            if (!found.contains(id)) return false;
    return true;
}

bool VeskorSession::SearchUntilFound(const std::vector<std::string>& ids,
                                     std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::unique_lock lock(mutex_);
    while (!AllFound(ids)) {
        // The deadline is checked only here, so a round begun just before it can run about 350 ms
        // past the limit.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // The lock is released while probing so callbacks that answer meanwhile can take it in
        // Store.
        lock.unlock();
        VeskorSearch(multicast_);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        VeskorSearch(broadcast_);
        lock.lock();
        // Each round spends at least 50 ms plus up to 300 ms unless everything is found, so a 5 s
        // limit allows at most about 15 rounds of probes.
        changed_.wait_for(lock, std::chrono::milliseconds(300), [&] { return AllFound(ids); });
    }
    return true;
}

std::map<std::string, DeviceRecord> VeskorSession::Found(Channel channel) {
    std::lock_guard lock(mutex_);
    return found_[static_cast<int>(channel)];
}

std::map<std::string, int> VeskorSession::AnswerCounts(Channel channel) {
    std::lock_guard lock(mutex_);
    return answerCounts_[static_cast<int>(channel)];
}

void VeskorSession::ForgetFound() {
    std::lock_guard lock(mutex_);
    for (auto& found : found_) found.clear();
    for (auto& counts : answerCounts_) counts.clear();
}

std::optional<DeviceRecord> VeskorSession::Record(const std::string& id) {
    std::lock_guard lock(mutex_);
    // The multicast map is searched first, so its record wins when both channels hold the id.
    for (const auto& found : found_)
        if (auto it = found.find(id); it != found.end()) return it->second;
    return std::nullopt;
}

int32_t VeskorSession::Send(Channel channel, const DeviceRecord& target, const std::string& user,
                            const std::string& password, int32_t kind, const void* payload) {
    // DeviceTarget keeps pointers into user and password, which stay valid only for this call.
    const DeviceTarget device{&target, user.c_str(), password.c_str()};
    return VeskorSendCommand(channel == Channel::Multicast ? multicast_ : broadcast_, &device, kind,
                             payload);
}

std::optional<CommandReply> VeskorSession::WaitReply(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, limit, [&] { return !replies_.empty(); })) return std::nullopt;
    // The reply is not removed: repeated calls return the same oldest reply until ForgetReplies.
    return replies_.front();
}

std::vector<CommandReply> VeskorSession::Replies() {
    std::lock_guard lock(mutex_);
    return replies_;
}

void VeskorSession::ForgetReplies() {
    std::lock_guard lock(mutex_);
    replies_.clear();
}

DeviceRecord WithNetwork(const DeviceRecord& target, const std::string& ip, const std::string& mask,
                         const std::string& gateway, bool dhcp) {
    // Only ip, mask, gateway and dhcp change; over-long text is cut by CopyText.
    DeviceRecord copy = target;
    CopyText(copy.ip, ip);
    CopyText(copy.mask, mask);
    CopyText(copy.gateway, gateway);
    copy.dhcp = dhcp ? 1 : 0;
    return copy;
}

}  // namespace labtest
