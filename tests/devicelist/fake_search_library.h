#pragma once
// A search library in process: records what the search asks of it and lets a test deliver
// answers and reports of probes through the registered callbacks, from any thread.

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "discovery/device_search.h"

class FakeSearchLibrary : public SearchLibrary {
public:
    // Distinct non-null handles for the two channels.
    Handle multicast = reinterpret_cast<Handle>(0x100);
    Handle broadcast = reinterpret_cast<Handle>(0x200);

    int Create(const char* address, int port, int n, Handle* handle) override {
        std::lock_guard lock(mutex);
        const bool isMulticast = std::string(address) == "239.255.255.250";
        calls.push_back(std::string("create ") + address + ":" + std::to_string(port) + "/" +
                        std::to_string(n));
        if ((isMulticast && failMulticast) || (!isMulticast && failBroadcast)) {
            *handle = nullptr;
            return -1;
        }
        *handle = isMulticast ? multicast : broadcast;
        return 0;
    }
    void SetLocalInterface(const AddressBlock& block, int addressCount) override {
        std::lock_guard lock(mutex);
        calls.push_back(std::string("bind ") + block.address[0] + "/" +
                        std::to_string(addressCount));
    }
    int SetSearchHandler(Handle handle, VeskorCallback callback, void* context) override {
        std::lock_guard lock(mutex);
        calls.push_back(std::string("handler ") + Name(handle));
        if (failHandlers) return -1;
        (handle == multicast ? multicastHandler : broadcastHandler) = {callback, context};
        return 0;
    }
    // The probe counts once its answers are out, so a test that sees the count may change
    // what the cameras answer next.
    void Search(Handle handle, std::chrono::milliseconds window) override {
        if (onSearch) onSearch(handle);
        std::lock_guard lock(mutex);
        calls.push_back(std::string("search ") + Name(handle));
        windows.push_back(window);
    }

    std::chrono::milliseconds AnswerWindow() const override { return answerWindow; }

    // Delivers `record` as an answer on a channel, as a library thread would.
    void Answer(Handle handle, const DeviceRecord* record) {
        Deliver(handle, VESKOR_ANSWER, "", record);
    }
    // Reports a probe heard on a channel, or one not sent with the system's reason.
    void ReportProbe(Handle handle, int32_t code, const char* text = "") {
        Deliver(handle, code, text, nullptr);
    }

    std::vector<std::string> Calls() {
        std::lock_guard lock(mutex);
        return calls;
    }
    // The window each probe asked for, in the order sent.
    std::vector<std::chrono::milliseconds> Windows() {
        std::lock_guard lock(mutex);
        return windows;
    }
    int Count(const std::string& call) {
        int n = 0;
        for (const std::string& c : Calls()) n += c == call;
        return n;
    }

    bool failMulticast = false;
    bool failBroadcast = false;
    bool failHandlers = false;
    std::function<void(Handle)> onSearch;
    // The window of a spread probe; 0: even spread probes are answered at once.
    std::chrono::milliseconds answerWindow{0};

private:
    struct Registration {
        VeskorCallback callback = nullptr;
        void* context = nullptr;
    };
    void Deliver(Handle handle, int32_t code, const char* text, const DeviceRecord* record) {
        Registration r;
        {
            std::lock_guard lock(mutex);
            r = handle == multicast ? multicastHandler : broadcastHandler;
        }
        if (r.callback) r.callback(code, text, record, r.context);
    }
    const char* Name(Handle handle) const {
        return handle == multicast ? "multicast" : handle == broadcast ? "broadcast" : "?";
    }
    std::mutex mutex;
    std::vector<std::string> calls;
    std::vector<std::chrono::milliseconds> windows;
    Registration multicastHandler;
    Registration broadcastHandler;
};
