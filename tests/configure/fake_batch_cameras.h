/*
 * Stands in for the batch pass services with an in-memory set of cameras keyed by id. Add
 * registers cameras, and Services hands out callbacks that capture this. Each sendCommand goes
 * through Take, which logs the command, applies an accepted change to the stored record and starts
 * a reply thread that calls the handler registered for that channel. One mutex guards the cameras,
 * handlers, log and thread list, and the object must outlive every callback it hands out.
 */
#pragma once
// Batch pass services over made-up cameras: each command is answered on a thread of its own
// through the registered reply handler, as the search library delivers replies, by the camera
// it was sent to (accepting, refusing or silent); the search at the end hears every camera as
// it stands. Nothing is sent on a network.

#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/text_field.h"
#include "configure/batch_pass.h"

class FakeBatchCameras {
public:
    enum class Behaviour { kAccept, kRefuse, kSilent };

    // A camera out of the box at `ip`.
    void Add(const std::string& id, const std::string& ip, Behaviour behaviour) {
        // Value-initialised, so fields not set here, such as the gateway, start zeroed; a second
        // Add with the same id replaces the earlier camera.
        DeviceRecord record{};
        CopyToField(record.id, id);
        CopyToField(record.ip, ip);
        CopyToField(record.mask, "255.255.255.0");
        CopyToField(record.port, "80");
        CopyToField(record.name, "Box");
        std::lock_guard lock(m_mutex);
        m_cameras[id] = {record, behaviour};
    }
    DeviceRecord Record(const std::string& id) {
        std::lock_guard lock(m_mutex);
        // at throws std::out_of_range for an id never added.
        return m_cameras.at(id).record;
    }

    ~FakeBatchCameras() {
        // Each reply thread is joined, since destroying a joinable std::thread ends the program;
        // the fake's destruction therefore waits out every pending replyDelay.
        for (std::thread& reply : m_replies) reply.join();
    }

    // How long each reply takes: long enough for a test to press Stop meanwhile.
    std::chrono::milliseconds replyDelay{0};

    BatchPassServices Services() {
        BatchPassServices services;
        // Must run before sendCommand on that channel: Take looks the handler up when the command
        // arrives.
        services.commands.setReplyHandler = [this](VeskorHandle channel, VeskorCallback callback,
                                                   void* context) {
            std::lock_guard lock(m_mutex);
            m_handlers[channel] = {callback, context};
            return 0;
        };
        services.commands.sendCommand = [this](VeskorHandle channel, const DeviceTarget* target,
                                               int32_t kind, const void* payload) {
            Take(channel, FieldText(target->record->id), kind, payload);
            return 0;
        };
        services.commands.pause = [](int) {};
        services.commands.localAddress = [] { return std::string("10.77.0.10"); };
        services.commands.isAddressUsable = [](const char*, const char*, int* occupied) {
            *occupied = 0;
            return 1;
        };
        services.commands.lastEchoError = [] { return EchoError::kNone; };
        services.commands.replyWaitMs = 400;
        // Offers each camera's current record in id order, since the map is ordered, and stops at
        // the first one heard accepts; the time limit and stop flag are ignored. The records are
        // copied under the lock and offered after it is released.
        services.verifySearch = [this](std::chrono::milliseconds, const std::atomic<bool>&,
                                       const auto& heard) {
            std::vector<DeviceRecord> records;
            {
                std::lock_guard lock(m_mutex);
                for (const auto& [id, camera] : m_cameras) records.push_back(camera.record);
            }
            for (const DeviceRecord& record : records)
                if (heard(&record, nullptr)) return;
        };
        return services;
    }

    // The commands each camera was sent, by kind, in order.
    std::vector<std::string> Sent() {
        std::lock_guard lock(m_mutex);
        return m_sent;
    }

private:
    struct Camera {
        DeviceRecord record;
        Behaviour behaviour;
    };

    void Take(VeskorHandle channel, const std::string& id, int32_t kind, const void* payload) {
        std::lock_guard lock(m_mutex);
        // Logged as "id kind" before the lookup, so commands to unknown or silent cameras also
        // appear in Sent.
        m_sent.push_back(id + " " + std::to_string(kind));
        auto found = m_cameras.find(id);
        if (found == m_cameras.end() || found->second.behaviour == Behaviour::kSilent) return;
        Camera& camera = found->second;
        const bool accept = camera.behaviour == Behaviour::kAccept;
        if (accept) {
            // The payload is the record's tail from VESKOR_NETWORK_PAYLOAD_OFFSET on; copying it
            // into a zeroed record at that offset lets its fields be read by name, and only ip,
            // mask and gateway are taken over.
            if (kind == SetNetwork) {
                DeviceRecord sent{};
                std::memcpy(reinterpret_cast<uint8_t*>(&sent) + VESKOR_NETWORK_PAYLOAD_OFFSET,
                            payload, sizeof(DeviceRecord) - VESKOR_NETWORK_PAYLOAD_OFFSET);
                std::memcpy(camera.record.ip, sent.ip, sizeof sent.ip);
                std::memcpy(camera.record.mask, sent.mask, sizeof sent.mask);
                std::memcpy(camera.record.gateway, sent.gateway, sizeof sent.gateway);
            } else if (kind == SetDeviceName) {
                CopyToField(camera.record.name, static_cast<const char*>(payload));
            } else if (kind == SetPort) {
                CopyToField(camera.record.port, static_cast<const char*>(payload));
            }
        }
        // Record, handler and delay are copied under the lock so the thread touches no shared
        // state; a refused command still replies, with the unchanged record and 401.
        const DeviceRecord record = camera.record;
        // operator[] inserts an empty handler for an unregistered channel, and the thread then
        // calls nothing.
        const auto handler = m_handlers[channel];
        const auto delay = replyDelay;
        m_replies.emplace_back([handler, record, accept, delay] {
            std::this_thread::sleep_for(delay);
            if (handler.first)
                handler.first(accept ? 200 : 401, accept ? "200 OK" : "401 Unauthorized", &record,
                              handler.second);
        });
    }

    std::mutex m_mutex;
    std::map<std::string, Camera> m_cameras;
    std::map<VeskorHandle, std::pair<VeskorCallback, void*>> m_handlers;
    std::vector<std::string> m_sent;
    std::vector<std::thread> m_replies;
};
