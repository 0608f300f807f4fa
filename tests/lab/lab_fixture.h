// A lab test's PC: inside the lab's PC namespace, both channels open on its adapter, every
// camera found once.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "lab_env.h"
#include "veskor_session.h"

namespace labtest {

class LabFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const LabCamera& Camera(size_t index) const { return lab_.cameras.at(index); }
    // The record the camera answered with; fails the test when it did not answer.
    DeviceRecord Found(const LabCamera& camera);
    // Sends like the wizard does (broadcast, then multicast) and waits for the first reply.
    std::optional<CommandReply> Command(const LabCamera& camera, const std::string& password,
                                        int32_t kind, const void* payload);
    // A fresh search; the camera's record as it answers now.
    std::optional<DeviceRecord> SearchAgain(const std::string& id);
    std::string Http(const std::string& ip, int port, const std::string& target,
                     const std::string& password = "ruvok");

    LabInfo lab_;
    std::unique_ptr<NetnsScope> pc_;
    std::unique_ptr<VeskorSession> session_;
};

}  // namespace labtest
