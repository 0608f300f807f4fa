#pragma once
// The device search of the device list page: opens the two discovery channels once per run,
// binds them to the chosen adapter, probes them from a worker thread and passes every record
// that the library reports on to the page. No widget is touched here; the page supplies what
// the search needs of the user interface through SearchHost.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "discovery/answer_windows.h"
#include "discovery/search_diagnosis.h"
#include "net/adapter_table.h"
#include "veskor.h"

// The search library operations that the search uses. VeskorSearchLibrary() calls the real
// library; tests put a fake in its place.
class SearchLibrary {
public:
    using Handle = VeskorHandle;
    virtual ~SearchLibrary() = default;
    virtual int Create(const char* address, int port, int n, Handle* handle) = 0;
    virtual void SetLocalInterface(const AddressBlock& block, int addressCount) = 0;
    virtual int SetSearchHandler(Handle handle, VeskorCallback callback, void* context) = 0;
    // One probe asking for answers within `window` (0: at once).
    virtual void Search(Handle handle, std::chrono::milliseconds window) = 0;
    // The window that probes ask for once a site's answers are spread.
    virtual std::chrono::milliseconds AnswerWindow() const {
        return std::chrono::milliseconds(VESKOR_ANSWER_WINDOW_MS);
    }
};
SearchLibrary& VeskorSearchLibrary();

enum class SearchChannel { kMulticast, kBroadcast };

// What the search needs of the page and the frame.
class SearchHost {
public:
    virtual ~SearchHost() = default;
    // The channels are open: the frame keeps them and closes them at its end (search thread).
    virtual void HandOverChannels(SearchLibrary::Handle multicast,
                                  SearchLibrary::Handle broadcast) = 0;
    // The text of the network-card box's selected item, empty when none (search thread).
    virtual std::string ChosenAdapterText() = 0;
    // Tells the user that the channels cannot be opened; returns once it was seen (search
    // thread).
    virtual void ReportOpenFailure() = 0;
    // Passes a record found on `channel` to the page's user-interface thread (a library
    // thread).
    virtual void PostFoundRecord(SearchChannel channel, std::unique_ptr<DeviceRecord> copy) = 0;
    // The search ran all its cycles (it was not stopped); what it saw besides devices, for
    // saying why none was found (search thread).
    virtual void ReportSearchEnd(const SearchFacts& facts) = 0;
};

// How often the library tries a command on the search's channels, one second per try: a reply
// that has not come within that window will not come.
inline constexpr int kCommandTries = 5;
inline constexpr int kCommandWindowMs = kCommandTries * 1000;

// The probe counts and pauses that a search accepts.
int ClampSearchCycles(int maxTimes);      // 5 ... 5000
int ClampSearchInterval(int intervalMs);  // 1 ... 1000

// The entry to bind: the first slot whose non-empty description equals `text`, else slot 0.
const AdapterEntry& ChooseAdapter(const AdapterTable& adapters, const std::string& text);

class DeviceSearch {
public:
    DeviceSearch(SearchLibrary& library, SearchHost& host)
        : m_library(library), m_host(host), m_windows(library.AnswerWindow()) {}
    DeviceSearch(const DeviceSearch&) = delete;
    DeviceSearch& operator=(const DeviceSearch&) = delete;

    // The search thread's body: opens the channels at the first search of the run, then runs
    // m_nMaxTimes cycles of a multicast probe, a pause of m_nInterval ms and a broadcast probe
    // (a multicast probe that brought many answers at once is followed by a spread one at once),
    // ending early at the end of a cycle once m_nStop is 1. After the last cycle it waits until
    // the answers to its last probes can all have come in (also ended by m_nStop); a search
    // that ran to that end reports what it saw to the host.
    void RunSearch();
    // Asks a running search to end; records that arrive from now on are dropped until the
    // next search starts.
    void RequestStop() { m_nStop.store(1); }

    SearchLibrary::Handle m_hMulticastChannel = nullptr;
    SearchLibrary::Handle m_hBroadcastChannel = nullptr;
    std::atomic<int> m_nStop{0};
    int m_nInterval = 0;
    int m_nMaxTimes = 0;
    AdapterTable m_adapters{};
    // Runs on the search thread beside every multicast probe: the page's WS-Discovery probe
    // for ONVIF devices. Empty: none.
    std::function<void()> m_probeAlongside;

private:
    int OpenChannels();
    // A multicast probe, the pause, a broadcast probe; false when stopped.
    bool ProbeRound();
    // Returns the window the probe asked for.
    std::chrono::milliseconds Probe(SearchLibrary::Handle channel);
    // Waits until the last probes' answer windows have passed; false when stopped first.
    bool AwaitLastAnswers();
    bool RegisterHandlers();
    static int32_t OnBroadcastReply(int32_t code, const char* text, const void* record,
                                    void* context);
    static int32_t OnMulticastReply(int32_t code, const char* text, const void* record,
                                    void* context);
    int32_t OnSearchReply(SearchChannel channel, int32_t code, const char* text,
                          const void* record);
    SearchFacts Facts();

    SearchLibrary& m_library;
    SearchHost& m_host;
    AnswerWindows m_windows;
    bool m_bMulticastHandler = false;
    bool m_bBroadcastHandler = false;
    // What the library reported of the running search's probes (library threads).
    std::mutex m_factsMutex;
    SearchFacts m_facts;
};
