#pragma once
// One pass of new network settings over many cameras, as the wizard's batch page runs it: each
// camera in turn takes its planned settings (configure/batch_plan.h) through the commands the
// network settings page sends (our cameras) or through its device service (an ONVIF device
// alone), and one search at the end shows which cameras took them. A camera that refuses or
// stays silent does not stop the others. No Qt: the page runs the pass on a worker of its own
// and shows each row's state as it changes.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "configure/batch_plan.h"
#include "configure/settings_page_services.h"
#include "onvif/onvif_message.h"
#include "veskor.h"

enum class BatchRowState {
    kPlanned,       // not reached yet
    kSending,       // its commands are going out, or their replies are awaited
    kReplied,       // it confirmed; the search at the end looks for it
    kVerified,      // done and verified: the search shows it at its planned settings
    kUnchanged,     // it showed its planned settings already: nothing was sent
    kRefused,       // the account was refused
    kRejected,      // the camera could not take a value, or it could not be sent its plan:
                    // `detail` says why
    kNoReply,       // no reply, and the search did not show the change: `detail` says what it
                    // saw (an ONVIF device that did not answer the read of its settings: that
                    // nothing was sent)
    kNotConfirmed,  // it replied, but the search shows other settings or did not see it
    kStopped,       // the pass was stopped before this camera: nothing was sent to it
};

struct BatchRowStatus {
    BatchRowState state = BatchRowState::kPlanned;
    std::string detail{};  // English, for the page to translate; empty where the state says all
};

// One camera of the pass.
struct BatchTarget {
    PlannedSetting setting{};  // its id: our camera's id, or the ONVIF device's endpoint
    DeviceRecord before{};     // our camera as the search saw it: the commands' target
    OnvifDevice onvif{};       // an ONVIF device alone (non-empty endpoint): its device service
};

struct BatchPassServices {
    // The commands' operations and the ONVIF device service, as the settings page uses them.
    SettingsPageServices commands;
    // The search at the end, on channels of its own: hands each of our cameras' answers (and
    // each ONVIF device heard, with `record` null) to `heard` until it returns true (all
    // seen), `limit` has passed or `stop` is set. Blocks.
    std::function<void(
        std::chrono::milliseconds limit, const std::atomic<bool>& stop,
        const std::function<bool(const DeviceRecord* record, const OnvifDevice* onvif)>& heard)>
        verifySearch;
};

// The real search library, device service and network service.
BatchPassServices SystemBatchPassServices();

struct BatchPassOptions {
    VeskorHandle broadcast = nullptr;  // the device list page's channels
    VeskorHandle multicast = nullptr;
    std::string user{}, password{};
    std::string batch{};  // the id every change-log entry of the pass carries
    std::chrono::milliseconds verifyLimit{10000};
    // Runs once, on the worker, when the change log could not be written; the pass goes on.
    std::function<void(const std::string& error)> onChangeLogFailure{};
};

// Runs the pass: blocks, on a worker. `onRow` runs on that worker whenever a row's state
// changes. `stop` is read before each camera: a camera whose commands started finishes (all
// its commands go out and its replies are awaited), the cameras after it end kStopped, and the
// search at the end still looks for those sent. Each camera sent gets one change-log entry
// ("from":"wizard") with the pass's id, its outcome when known, and a confirmation when the
// search shows it at its plan.
// Our cameras get only the commands whose setting differs from `before`, on both channels,
// and their replies are judged as the network settings page judges them (JudgeReplies, up to
// commands.replyWaitMs; a refusal or a rejection decides at once). The pass registers its own
// reply handler on both channels (the page registers its own again when it is shown); only
// replies from the camera in flight count. One pass at a time.
// An ONVIF device alone has its settings read first (kUnchanged when they are its plan); a
// plan without a gateway ends it kRejected with nothing sent, since its device service cannot
// remove one.
void RunBatchPass(const std::vector<BatchTarget>& targets, const BatchPassServices& services,
                  const BatchPassOptions& options,
                  const std::function<void(std::size_t row, const BatchRowStatus& status)>& onRow,
                  const std::atomic<bool>& stop);
