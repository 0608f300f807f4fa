#pragma once
// Settings page services that send nothing: they record the commands the page gives, answer
// the address checks as told, and deliver camera replies through the registered handlers
// from a thread of their own, as the search library does.

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/text_field.h"
#include "configure/settings_page_services.h"

// Hands a reply to a registered reply handler from a thread of its own, as the search library
// does; returns when the handler has returned.
inline void DeliverReply(const std::pair<VeskorCallback, void*>& handler, int32_t code,
                         const char* text, const DeviceRecord& record) {
    std::thread([&] {
        if (handler.first) handler.first(code, text, &record, handler.second);
    }).join();
}

struct SentCommand {
    VeskorHandle channel;
    int32_t kind;
    std::string payload;   // the name, the port, or the network payload's address text
    DeviceRecord network;  // for SetNetwork: the record the payload was cut from
    std::string user, password;
};

class FakeSettingsServices {
public:
    static inline const VeskorHandle kMulticast = reinterpret_cast<VeskorHandle>(0x100);
    static inline const VeskorHandle kBroadcast = reinterpret_cast<VeskorHandle>(0x200);

    SettingsPageServices Services() {
        return {
            .setReplyHandler =
                [this](VeskorHandle channel, VeskorCallback callback, void* context) {
                    std::lock_guard lock(mutex);
                    handlers[channel] = {callback, context};
                    return channel ? 0 : -1;
                },
            .sendCommand =
                [this](VeskorHandle channel, const DeviceTarget* target, int32_t kind,
                       const void* payload) {
                    SentCommand sent{channel, kind, {}, {}, target->user, target->password};
                    if (kind == SetNetwork) {
                        std::memcpy(reinterpret_cast<uint8_t*>(&sent.network) +
                                        VESKOR_NETWORK_PAYLOAD_OFFSET,
                                    payload, sizeof(DeviceRecord) - VESKOR_NETWORK_PAYLOAD_OFFSET);
                        sent.payload = FieldText(sent.network.ip);
                    } else {
                        sent.payload = static_cast<const char*>(payload);
                    }
                    log.push_back("send " + std::to_string(kind));
                    commands.push_back(sent);
                    return refuseAll || refusingChannel == channel || !channel ? -1 : 0;
                },
            .getSuggestion =
                [this](DeviceRecord** out) {
                    log.push_back("suggest");
                    if (handOutSuggestion) *out = &suggestion;
                },
            .localAddress = [this] { return pcAddress; },
            .isAddressUsable =
                [this](const char* ip, const char*, int* occupied) {
                    log.push_back(std::string("usable ") + ip);
                    *occupied = addressOccupied;
                    return addressOccupied ? 0 : addressUsable;
                },
            .lastEchoError = [this] { return echoError; },
            .pause = [this](int ms) { log.push_back("pause " + std::to_string(ms)); },
            .replyWaitMs = replyWaitMs,
            .readOnvif =
                [this](const OnvifAccess& access, const CgiCancel& cancel,
                       OnvifDeviceSettings& settings, std::string& reason) {
                    if (!WaitForOnvif(cancel)) return CgiFailure::kCancelled;
                    std::lock_guard lock(mutex);
                    onvifReads.push_back(access);
                    settings = onvifSettings;
                    reason = onvifReason;
                    return onvifReadFailure;
                },
            .applyOnvif =
                [this](const OnvifAccess& access, const CgiCancel& cancel,
                       const OnvifNetworkChange& change, std::string& reason) {
                    if (!WaitForOnvif(cancel)) return CgiFailure::kCancelled;
                    std::lock_guard lock(mutex);
                    onvifApplies.push_back({access, change});
                    reason = onvifReason;
                    return onvifApplyFailure;
                },
        };
    }

    // A reply of the camera on `channel`, delivered on another thread; returns when handled
    // there (the page's own work is then still queued for the user-interface thread). The
    // record of a 200 shows every command sent so far as taken (`applied` false: none of
    // them, a camera that answers before it has done anything); with DHCP it holds
    // `takenAddress`.
    void Reply(VeskorHandle channel, int32_t code, const char* text, const char* takenAddress = "",
               bool applied = true) {
        DeviceRecord record{};
        CopyToField(record.takenIp, takenAddress);
        for (const SentCommand& sent : commands) {
            if (code != 200 || !applied) break;
            if (sent.kind == SetNetwork) {
                std::memcpy(record.ip, sent.network.ip, sizeof record.ip);
                std::memcpy(record.mask, sent.network.mask, sizeof record.mask);
                std::memcpy(record.gateway, sent.network.gateway, sizeof record.gateway);
                record.dhcp = sent.network.dhcp;
                if (record.dhcp) CopyToField(record.ip, takenAddress);
            } else if (sent.kind == SetDeviceName) {
                CopyToField(record.name, sent.payload);
            } else if (sent.kind == SetPort) {
                CopyToField(record.port, sent.payload);
            }
        }
        std::pair<VeskorCallback, void*> handler;
        {
            std::lock_guard lock(mutex);
            handler = handlers[channel];
        }
        DeliverReply(handler, code, text, record);
    }

    // The ONVIF device service: holds every call while `onvifHeld` (ReleaseOnvif lets them go),
    // then records it and answers as set here. Read these under OnvifLock().
    void HoldOnvif() {
        std::lock_guard lock(mutex);
        onvifHeld = true;
    }
    void ReleaseOnvif() {
        {
            std::lock_guard lock(mutex);
            onvifHeld = false;
        }
        onvifGate.notify_all();
    }
    std::unique_lock<std::mutex> OnvifLock() { return std::unique_lock(mutex); }
    struct OnvifApply {
        OnvifAccess access;
        OnvifNetworkChange change;
    };
    OnvifDeviceSettings onvifSettings;
    CgiFailure onvifReadFailure = CgiFailure::kNone;
    CgiFailure onvifApplyFailure = CgiFailure::kNone;
    std::string onvifReason;
    std::vector<OnvifAccess> onvifReads;
    std::vector<OnvifApply> onvifApplies;

    std::vector<std::string> log;
    std::vector<SentCommand> commands;
    DeviceRecord suggestion{};
    bool handOutSuggestion = true;
    std::string pcAddress = "10.77.0.10";
    int addressUsable = 1;
    int addressOccupied = 0;
    EchoError echoError = EchoError::kNone;
    VeskorHandle refusingChannel = nullptr;
    bool refuseAll = false;
    int replyWaitMs = 300;  // no reply within this: the apply ends in "no reply"

private:
    bool WaitForOnvif(const CgiCancel& cancel) {
        std::unique_lock lock(mutex);
        while (onvifHeld && !cancel.IsCancelled())
            onvifGate.wait_for(lock, std::chrono::milliseconds(50));
        return !cancel.IsCancelled();
    }

    bool onvifHeld = false;
    std::condition_variable onvifGate;
    std::mutex mutex;
    std::map<VeskorHandle, std::pair<VeskorCallback, void*>> handlers;
};
