#include "tools/cli/cli_session.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "discovery/adapter_table.h"
#include "discovery/device_search.h"
#include "discovery/system_sources.h"
#include "discovery/text_field.h"
#include "tools/cli/record_format.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kProbePause = std::chrono::milliseconds(250);
// Tries per command exchange; the library gives an exchange one second per try.
constexpr int kCommandTries = 5;
constexpr auto kExchangeWindow = std::chrono::seconds(kCommandTries);

Clock::time_point After(double seconds) {
    return Clock::now() +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// The adapter of that name as the wizard's adapter table holds it, so that the CLI binds what
// the wizard would bind; nothing when the table has no such adapter with an address.
std::optional<AdapterEntry> AdapterNamed(const std::string& name) {
    AdapterTable table{};
    FillAdapterTable(SystemAdapterSource(), table);
    const AdapterEntry& entry = ChooseAdapter(table, name);
    if (FieldText(entry.description) != name || entry.addressCount == 0) return std::nullopt;
    return entry;
}

}  // namespace

std::unique_ptr<CliSession> CliSession::Open(const std::string& interfaceName, std::string& error) {
    std::optional<AdapterEntry> adapter;
    if (!interfaceName.empty()) {
        adapter = AdapterNamed(interfaceName);
        if (!adapter) {
            error = "no adapter '" + interfaceName +
                    "' with an IPv4 address (see 'orvane-cli adapters')";
            return nullptr;
        }
    }
    std::unique_ptr<CliSession> session(new CliSession());
    if (VeskorCreate("239.255.255.250", 12109, kCommandTries, &session->m_multicast) != 0 ||
        VeskorCreate("255.255.255.255", 12222, kCommandTries, &session->m_broadcast) != 0) {
        error = "the discovery channels cannot be opened (UDP ports 12109 and 12222)";
        return nullptr;
    }
    if (adapter) VeskorSetLocalInterface(&adapter->addressBlock, adapter->addressCount);
    for (VeskorHandle channel : {session->m_multicast, session->m_broadcast}) {
        VeskorSetSearchHandler(channel, &CliSession::OnFound, session.get());
        VeskorSetReplyHandler(channel, &CliSession::OnReply, session.get());
    }
    return session;
}

CliSession::~CliSession() {
    // Null handles are refused by the library, so a half-open session closes cleanly.
    VeskorDestroy(m_multicast);
    VeskorDestroy(m_broadcast);
}

int32_t CliSession::OnFound(int32_t, const char*, const void* record, void* context) {
    if (record == nullptr) return 0;
    auto* session = static_cast<CliSession*>(context);
    DeviceRecord copy;
    std::memcpy(&copy, record, sizeof copy);
    const std::string id = RecordId(copy);
    std::lock_guard lock(session->m_mutex);
    const bool known =
        std::any_of(session->m_devices.begin(), session->m_devices.end(),
                    [&id](const DeviceRecord& device) { return RecordId(device) == id; });
    if (!known) {
        session->m_devices.push_back(copy);
        session->m_changed.notify_all();
    }
    return 0;
}

int32_t CliSession::OnReply(int32_t code, const char* text, const void* record, void* context) {
    if (record == nullptr || text == nullptr) return 0;
    auto* session = static_cast<CliSession*>(context);
    CommandReply reply{code, text, {}};
    std::memcpy(&reply.record, record, sizeof reply.record);
    std::lock_guard lock(session->m_mutex);
    session->m_replies.push_back(std::move(reply));
    session->m_changed.notify_all();
    return 0;
}

std::vector<DeviceRecord> CliSession::Search(double seconds, const std::string* wantedId) {
    const auto deadline = After(seconds);
    std::unique_lock lock(m_mutex);
    auto found = [&] {
        return wantedId != nullptr &&
               std::any_of(m_devices.begin(), m_devices.end(), [&](const DeviceRecord& device) {
                   return RecordId(device) == *wantedId;
               });
    };
    // One cycle: a multicast probe, a pause, a broadcast probe, a pause.
    for (bool multicast = true; !found() && Clock::now() < deadline; multicast = !multicast) {
        lock.unlock();
        VeskorSearch(multicast ? m_multicast : m_broadcast);
        lock.lock();
        m_changed.wait_until(lock, std::min(deadline, Clock::now() + kProbePause), found);
    }
    return m_devices;
}

bool CliSession::SendCommand(const DeviceTarget& target, int kind, const void* payload) {
    {
        std::lock_guard lock(m_mutex);
        m_replies.clear();
        m_commandSent = Clock::now();
    }
    const bool broadcastTook = VeskorSendCommand(m_broadcast, &target, kind, payload) == 0;
    const bool multicastTook = VeskorSendCommand(m_multicast, &target, kind, payload) == 0;
    return broadcastTook || multicastTook;
}

std::optional<CommandReply> CliSession::WaitForReply(double seconds) {
    std::unique_lock lock(m_mutex);
    const auto deadline = std::min(After(seconds), m_commandSent + kExchangeWindow);
    auto proven = [this] {
        auto done = std::find_if(m_replies.begin(), m_replies.end(),
                                 [](const CommandReply& reply) { return reply.code == 200; });
        if (done != m_replies.end()) return done;
        return std::find_if(m_replies.begin(), m_replies.end(),
                            [](const CommandReply& reply) { return reply.code != 401; });
    };
    while (proven() == m_replies.end()) {
        if (m_changed.wait_until(lock, deadline) == std::cv_status::timeout) break;
    }
    if (auto decisive = proven(); decisive != m_replies.end()) return *decisive;
    if (m_replies.empty()) return std::nullopt;
    return m_replies.front();
}
