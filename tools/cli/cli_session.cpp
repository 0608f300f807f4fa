#include "tools/cli/cli_session.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/text_field.h"
#include "discovery/device_flags.h"
#include "net/address_text.h"
#include "net/system_sources.h"
#include "tools/cli/record_format.h"

namespace {

using Clock = std::chrono::steady_clock;

// The library gives a command exchange one second per try, and at most this many tries.
constexpr int kMaxCommandTries = 10;
// How much earlier than its answers need the last probe of a timed search is due.
constexpr auto kProbeSlack = std::chrono::milliseconds(20);
// orvane-cli does little but take answers in, so it asks a crowded link for them at twice the
// devices' own pace: 5000 cameras within 0.2 s instead of 0.4 s, which it takes in the lab also
// with a core busy elsewhere (a rare answer lost in a burst comes in a later round).
constexpr std::uint16_t kAnswerPaceUs = 40;

Clock::time_point After(double seconds) {
    return Clock::now() +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// The adapters probes leave through: the one named, as the wizard's adapter table holds it so
// that the CLI binds what the wizard would bind, or without a name every adapter of the table
// with an address.
std::vector<AdapterEntry> SearchedAdapters(const AdapterTable& table, const std::string& name) {
    std::vector<AdapterEntry> adapters;
    for (const AdapterEntry& entry : table) {
        if (entry.addressCount == 0 || FieldText(entry.description).empty()) continue;
        if (name.empty() || FieldText(entry.description) == name) adapters.push_back(entry);
    }
    return adapters;
}

bool SameSubnet(const AddressBlock& block, int row, const std::string& ip) {
    const auto address = ParseAddressText(FieldText(block.address[row]));
    const auto mask = ParseAddressText(FieldText(block.mask[row]));
    const auto other = ParseAddressText(ip);
    return address && mask && other && *mask != 0 && (*address & *mask) == (*other & *mask);
}

}  // namespace

std::unique_ptr<CliSession> CliSession::Open(const std::string& interfaceName, std::string& error,
                                             double replySeconds) {
    std::unique_ptr<CliSession> session(new CliSession());
    const int tries = std::clamp(static_cast<int>(std::ceil(replySeconds)), 1, kMaxCommandTries);
    session->m_exchangeWindow = std::chrono::seconds(tries);
    FillAdapterTable(SystemAdapterSource(), session->m_pcAdapters);
    session->m_adapters = SearchedAdapters(session->m_pcAdapters, interfaceName);
    if (!interfaceName.empty() && session->m_adapters.empty()) {
        error =
            "no adapter '" + interfaceName + "' with an IPv4 address (see 'orvane-cli adapters')";
        return nullptr;
    }
    VeskorSetAnswerPace(kAnswerPaceUs);
    if (VeskorCreate("239.255.255.250", 12109, tries, &session->m_multicast) != 0 ||
        VeskorCreate("255.255.255.255", 12222, tries, &session->m_broadcast) != 0) {
        error = "the discovery channels cannot be opened (UDP ports 12109 and 12222)";
        return nullptr;
    }
    if (session->m_adapters.size() == 1) {
        const AdapterEntry& adapter = session->m_adapters.front();
        VeskorSetLocalInterface(&adapter.addressBlock, adapter.addressCount);
    }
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

int32_t CliSession::OnFound(int32_t code, const char* text, const void* record, void* context) {
    auto* session = static_cast<CliSession*>(context);
    {
        std::lock_guard lock(session->m_mutex);
        if (NoteProbeReport(code, text, session->m_facts)) return 0;
    }
    if (record == nullptr) return 0;
    FoundDevice found;
    std::memcpy(&found.record, record, sizeof found.record);
    std::string id = RecordId(found.record);
    session->m_windows.AnswerHeard(Clock::now(), id);
    found.adapter = session->AdapterOf(found.record);
    const std::string mac = FieldText(found.record.mac);
    std::lock_guard lock(session->m_mutex);
    auto [entry, added] =
        session->m_deviceIndex.try_emplace(std::move(id), session->m_devices.size());
    if (added) {
        NoteMac(found.macs, mac);
        session->m_devices.push_back(std::move(found));
        session->m_toReport.push_back(entry->second);
    } else {
        FoundDevice& known = session->m_devices[entry->second];
        known.record = found.record;
        if (!NoteMac(known.macs, mac)) return 0;
        session->m_toReport.push_back(entry->second);
    }
    session->m_changed.notify_all();
    return 0;
}

int32_t CliSession::OnReply(int32_t code, const char* text, const void* record, void* context) {
    if (record == nullptr || text == nullptr) return 0;
    auto* session = static_cast<CliSession*>(context);
    CommandReply reply{code, text, {}, Clock::now()};
    std::memcpy(&reply.record, record, sizeof reply.record);
    std::lock_guard lock(session->m_mutex);
    if (session->m_replies.Take(reply)) session->m_changed.notify_all();
    return 0;
}

std::string CliSession::AdapterOf(const DeviceRecord& record) const {
    // The library does not say where an answer came in; a camera in an adapter's subnet is
    // on that adapter's link. One in none of them is on some link, but named by no subnet,
    // also when only one adapter was searched.
    const std::string ip = FieldText(record.ip);
    for (const AdapterEntry& adapter : m_adapters) {
        for (int row = 0; row < adapter.addressCount; ++row) {
            if (SameSubnet(adapter.addressBlock, row, ip)) return FieldText(adapter.description);
        }
    }
    return {};
}

std::chrono::milliseconds CliSession::Probe(VeskorHandle channel) {
    const auto window =
        std::chrono::duration_cast<std::chrono::milliseconds>(m_windows.NextWindow());
    const auto windowMs = static_cast<std::uint16_t>(window.count());
    if (m_adapters.size() <= 1) {
        VeskorSearchWithin(channel, windowMs);
    } else {
        for (const AdapterEntry& adapter : m_adapters) {
            VeskorSetLocalInterface(&adapter.addressBlock, adapter.addressCount);
            VeskorSearchWithin(channel, windowMs);
        }
    }
    m_windows.ProbeSent(Clock::now(), window);
    return window;
}

bool CliSession::Collect(Clock::time_point until,
                         const std::function<void(const FoundDevice&)>& onFound,
                         const std::function<bool()>& done, const std::function<bool()>& enough) {
    std::unique_lock lock(m_mutex);
    while (true) {
        while (!m_toReport.empty()) {
            const FoundDevice device = m_devices[m_toReport.front()];
            m_toReport.pop_front();
            lock.unlock();
            onFound(device);
            lock.lock();
        }
        lock.unlock();
        if (done()) return false;
        if (enough && enough()) return true;
        lock.lock();
        if (!m_toReport.empty()) continue;
        if (m_changed.wait_until(lock, until) == std::cv_status::timeout && m_toReport.empty()) {
            return true;
        }
    }
}

void CliSession::Search(const SearchRounds& rounds,
                        const std::function<void(const FoundDevice&)>& onFound,
                        const std::function<bool()>& done) {
    {
        std::lock_guard lock(m_mutex);
        m_devices.clear();
        m_deviceIndex.clear();
        m_toReport.clear();
        m_facts = {};
    }
    m_windows.Reset();
    const auto start = Clock::now();
    const auto deadline = rounds.seconds ? After(*rounds.seconds) : Clock::time_point::max();
    // With a time given, the rounds stop early enough for their last answers to come in by
    // then (the first round is always sent whole), a little earlier still, as a probe leaves a
    // moment after it is due.
    const auto lastProbeBy = [&] { return deadline - m_windows.Tail() - kProbeSlack; };
    // A round: a multicast probe, the pause, a broadcast probe. False when done.
    const auto round = [&] {
        const bool atOnce = Probe(m_multicast) == std::chrono::milliseconds(0);
        if (rounds.alongside) rounds.alongside();
        const auto pauseEnd = std::min(lastProbeBy(), Clock::now() + rounds.interval);
        // A big site's burst may have overflowed the buffer: the spread probe goes out at once.
        if (atOnce) {
            const auto spread = [&] { return m_windows.NextWindow() > Clock::duration::zero(); };
            if (!Collect(pauseEnd, onFound, done, spread)) return false;
            if (spread() && Clock::now() < pauseEnd) Probe(m_multicast);
        }
        if (!Collect(pauseEnd, onFound, done)) return false;
        Probe(m_broadcast);
        return true;
    };
    // The end moves later when the first answer shows a slow link.
    const auto lastAnswers = [&] {
        for (auto end = m_windows.End(); end && Clock::now() < *end; end = m_windows.End())
            if (!Collect(*end, onFound, done)) return false;
        return true;
    };
    for (int cycle = 0; rounds.seconds || cycle < rounds.cycles; ++cycle) {
        if (cycle > 0 && Clock::now() >= lastProbeBy()) break;
        if (!round()) return;
        if (Clock::now() >= lastProbeBy()) break;
        // The next round's probe follows at once, as in the wizard.
        if (!Collect(Clock::now(), onFound, done)) return;
    }
    if (rounds.seconds) {
        if (!Collect(deadline, onFound, done)) return;
    } else {
        if (!lastAnswers()) return;
        // A device first heard after the last probe lost its earlier answers, or came up late:
        // others may have lost theirs, and the known answers keep the found ones silent.
        for (int extra = 0;
             extra < AnswerWindows::kMaxExtraRounds && m_windows.NewDeviceSinceLastProbe();
             ++extra) {
            if (!round() || !lastAnswers()) return;
        }
    }
    if (const auto end = m_windows.End(); end && *end > deadline) {
        std::lock_guard lock(m_mutex);
        m_facts.secondsNeeded = std::chrono::duration<double>(*end - start).count();
    }
}

SearchFacts CliSession::Facts() {
    std::lock_guard lock(m_mutex);
    SearchFacts facts = m_facts;
    facts.adapterWithAddress = !m_adapters.empty();
    return facts;
}

std::optional<FoundDevice> CliSession::Latest(const std::string& id) {
    std::lock_guard lock(m_mutex);
    auto entry = m_deviceIndex.find(id);
    if (entry == m_deviceIndex.end()) return std::nullopt;
    return m_devices[entry->second];
}

bool CliSession::SendCommand(const FoundDevice& device, const DeviceTarget& target, int kind,
                             const void* payload) {
    {
        std::lock_guard lock(m_mutex);
        m_replies.Start(RecordId(*target.record));
        m_commandSent = Clock::now();
    }
    // Retries leave later from the library's threads, through the adapter chosen now.
    if (m_adapters.size() > 1) {
        const AdapterEntry* chosen = &m_adapters.front();
        for (const AdapterEntry& adapter : m_adapters) {
            if (FieldText(adapter.description) == device.adapter) chosen = &adapter;
        }
        VeskorSetLocalInterface(&chosen->addressBlock, chosen->addressCount);
    }
    const bool broadcastTook = VeskorSendCommand(m_broadcast, &target, kind, payload) == 0;
    const bool multicastTook = VeskorSendCommand(m_multicast, &target, kind, payload) == 0;
    if (!broadcastTook && !multicastTook) EndCommand();
    return broadcastTook || multicastTook;
}

void CliSession::EndCommand() {
    std::lock_guard lock(m_mutex);
    m_replies.End();
}

std::optional<CommandReply> CliSession::WaitForReply(double seconds) {
    std::unique_lock lock(m_mutex);
    const auto deadline = std::min(After(seconds), m_commandSent + m_exchangeWindow);
    m_changed.wait_until(lock, deadline, [this] { return !m_replies.Empty(); });
    if (auto proven = m_replies.Proven()) return proven;
    return m_replies.First();
}

std::optional<CommandReply> CliSession::WaitForProvenReply(Clock::duration wait) {
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, wait, [this] { return m_replies.Proven().has_value(); });
    return m_replies.Proven();
}

Clock::time_point CliSession::CommandSent() {
    std::lock_guard lock(m_mutex);
    return m_commandSent;
}
