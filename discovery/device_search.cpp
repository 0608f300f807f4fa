#include "discovery/device_search.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "base/text_field.h"

namespace {

constexpr const char* kMulticastAddress = "239.255.255.250";
constexpr int kMulticastPort = 12109;
constexpr const char* kBroadcastAddress = "255.255.255.255";
constexpr int kBroadcastPort = 12222;

}  // namespace

int ClampSearchCycles(int maxTimes) {
    return std::clamp(maxTimes, 5, 5000);
}

int ClampSearchInterval(int intervalMs) {
    return std::clamp(intervalMs, 1, 1000);
}

const AdapterEntry& ChooseAdapter(const AdapterTable& adapters, const std::string& text) {
    if (!text.empty()) {
        for (const AdapterEntry& entry : adapters)
            if (FieldText(entry.description) == text) return entry;
    }
    return adapters[0];
}

void DeviceSearch::RunSearch() {
    m_nStop.store(0);
    m_windows.Reset();
    {
        std::lock_guard lock(m_factsMutex);
        m_facts = {};
    }
    if (!m_hMulticastChannel || !m_hBroadcastChannel) {
        if (OpenChannels() != 0) return;
    }
    if (!RegisterHandlers()) return;
    m_nMaxTimes = ClampSearchCycles(m_nMaxTimes);
    m_nInterval = ClampSearchInterval(m_nInterval);
    for (int cycle = 0; cycle < m_nMaxTimes; ++cycle)
        if (!ProbeRound()) return;
    if (!AwaitLastAnswers()) return;
    // A device first heard after the last probe lost its earlier answers, or came up late:
    // others may have lost theirs, and the known answers keep the found ones silent.
    for (int extra = 0;
         extra < AnswerWindows::kMaxExtraRounds && m_windows.NewDeviceSinceLastProbe(); ++extra) {
        if (!ProbeRound() || !AwaitLastAnswers()) return;
    }
    m_host.ReportSearchEnd(Facts());
}

bool DeviceSearch::ProbeRound() {
    const bool atOnce =
        m_hMulticastChannel && Probe(m_hMulticastChannel) == std::chrono::milliseconds(0);
    if (m_probeAlongside) m_probeAlongside();
    const auto pauseEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_nInterval);
    // A big site's burst may have overflowed the buffer: the spread probe goes out at once.
    if (atOnce && m_windows.AwaitSpread(pauseEnd)) Probe(m_hMulticastChannel);
    std::this_thread::sleep_until(pauseEnd);
    if (m_hBroadcastChannel) Probe(m_hBroadcastChannel);
    return m_nStop.load() != 1;
}

std::chrono::milliseconds DeviceSearch::Probe(SearchLibrary::Handle channel) {
    const auto window =
        std::chrono::duration_cast<std::chrono::milliseconds>(m_windows.NextWindow());
    m_library.Search(channel, window);
    m_windows.ProbeSent(AnswerWindows::Clock::now(), window);
    return window;
}

bool DeviceSearch::AwaitLastAnswers() {
    // In steps of a pause, so that a stop is seen as soon as within a cycle.
    const auto step = std::chrono::milliseconds(m_nInterval);
    while (m_nStop.load() != 1) {
        const auto end = m_windows.End();
        const auto now = AnswerWindows::Clock::now();
        if (!end || now >= *end) return true;
        std::this_thread::sleep_for(std::min<AnswerWindows::Clock::duration>(*end - now, step));
    }
    return false;
}

SearchFacts DeviceSearch::Facts() {
    const bool anyAddress = std::any_of(std::begin(m_adapters), std::end(m_adapters),
                                        [](const AdapterEntry& e) { return e.addressCount > 0; });
    std::lock_guard lock(m_factsMutex);
    SearchFacts facts = m_facts;
    facts.adapterWithAddress = anyAddress;
    return facts;
}

// Opens the channels that are not open yet. A channel that opened is handed to the frame at
// once, also when the other one failed, so that the frame closes it at its end; a later
// search tries the missing one again. The adapter is bound when both are open, which happens
// once per run.
int DeviceSearch::OpenChannels() {
    int multicastResult = 0;
    int broadcastResult = 0;
    if (!m_hMulticastChannel)
        multicastResult = m_library.Create(kMulticastAddress, kMulticastPort, kCommandTries,
                                           &m_hMulticastChannel);
    if (!m_hBroadcastChannel)
        broadcastResult = m_library.Create(kBroadcastAddress, kBroadcastPort, kCommandTries,
                                           &m_hBroadcastChannel);
    m_host.HandOverChannels(m_hMulticastChannel, m_hBroadcastChannel);
    if ((multicastResult != 0 && broadcastResult != 0) || !m_hMulticastChannel ||
        !m_hBroadcastChannel) {
        m_host.ReportOpenFailure();
        return -1;
    }
    const AdapterEntry& adapter = ChooseAdapter(m_adapters, m_host.ChosenAdapterText());
    m_library.SetLocalInterface(adapter.addressBlock, adapter.addressCount);
    return 0;
}

// Registers the search callbacks on the open channels that have none yet; false when no
// channel has one, so that probing would be pointless.
bool DeviceSearch::RegisterHandlers() {
    if (!m_bMulticastHandler && m_hMulticastChannel)
        m_bMulticastHandler =
            m_library.SetSearchHandler(m_hMulticastChannel, &OnMulticastReply, this) == 0;
    if (!m_bBroadcastHandler && m_hBroadcastChannel)
        m_bBroadcastHandler =
            m_library.SetSearchHandler(m_hBroadcastChannel, &OnBroadcastReply, this) == 0;
    return m_bMulticastHandler || m_bBroadcastHandler;
}

int32_t DeviceSearch::OnBroadcastReply(int32_t code, const char* text, const void* record,
                                       void* context) {
    return static_cast<DeviceSearch*>(context)->OnSearchReply(SearchChannel::kBroadcast, code, text,
                                                              record);
}

int32_t DeviceSearch::OnMulticastReply(int32_t code, const char* text, const void* record,
                                       void* context) {
    return static_cast<DeviceSearch*>(context)->OnSearchReply(SearchChannel::kMulticast, code, text,
                                                              record);
}

// Runs on a library thread: copies the record and posts it, or notes what became of a probe;
// touches nothing of the table.
int32_t DeviceSearch::OnSearchReply(SearchChannel channel, int32_t code, const char* text,
                                    const void* record) {
    if (m_nStop.load() == 1) return 0;
    {
        std::lock_guard lock(m_factsMutex);
        if (NoteProbeReport(code, text, m_facts)) return 0;
    }
    if (!record) return 0;
    const auto* answer = static_cast<const DeviceRecord*>(record);
    m_windows.AnswerHeard(AnswerWindows::Clock::now(), FieldText(answer->id));
    auto copy = std::make_unique<DeviceRecord>();
    std::memcpy(copy.get(), answer, sizeof(DeviceRecord));
    m_host.PostFoundRecord(channel, std::move(copy));
    return 0;
}
