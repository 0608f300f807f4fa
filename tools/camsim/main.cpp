// camsim: plays network cameras for the installation wizard, inside a lab namespace.
#include <signal.h>

#include <cstdio>
#include <memory>

#include "address_manager.h"
#include "base/version.h"
#include "camera_control.h"
#include "discovery_responder.h"
#include "netns_guard.h"
#include "onvif_responder.h"
#include "sim_options.h"
#include "web_server.h"

using namespace camsim;

namespace {

// Reports a fatal setup error with exit status 1, kept apart from the 2 used for bad options.
int Fail(const std::string& message) {
    std::fprintf(stderr, "camsim: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    ParsedOptions parsed = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "camsim: %s\n(camsim --help lists the options)\n",
                     parsed.error.c_str());
        return 2;
    }
    const SimOptions& options = parsed.options;
    if (options.help) {
        std::fputs(UsageText(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("camsim %s\n", kOrvaneVersion);
        return 0;
    }
    std::string error;
    // The namespace check is skipped only when loopbackOnly is set; discovery and ONVIF are then
    // not started either.
    if (!options.loopbackOnly && !RunsInNetns(options.netns, error)) return Fail(error);

    // Signals are taken by the main thread alone; the workers start with them blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // The signals are blocked before any thread is created, because new threads inherit the
    // calling thread's mask, and sigwait below needs the signals left pending rather than
    // delivered.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::vector<SimCamera> cameras;
    for (const CameraSettings& settings : options.cameras)
        cameras.push_back({settings, {}, false, {}});
    CameraSet cameraSet(std::move(cameras));

    // Stays null without an interface, and CameraControl then receives a null pointer.
    std::unique_ptr<AddressManager> addresses;
    if (!options.interface.empty()) {
        addresses = AddressManager::Open(options.interface, error);
        if (!addresses) return Fail(error);
    }
    WebServer web(cameraSet, options.behaviour);
    CameraControl control(cameraSet, web, addresses.get(), options.dhcpPool);
    // The web server and control refer to each other, so the link is made after both exist and
    // before either starts.
    web.SetControl(&control);
    // Control starts before the web server, and a failure here returns before anything else has
    // started.
    if (!control.Start(error)) return Fail(error);
    web.Start();

    std::unique_ptr<DiscoveryResponder> discovery;
    if (!options.loopbackOnly) {
        discovery = std::make_unique<DiscoveryResponder>(cameraSet, control, options.behaviour,
                                                         options.interface);
        if (!discovery->Open(error)) return Fail(error);
        discovery->Start();
        // Ready once the cameras are on the link and heard each other: a search before would
        // find a big site's cameras answering all at once.
        discovery->AwaitAnnouncements();
    }
    std::unique_ptr<OnvifResponder> onvif;
    // ONVIF answering is set up only when Needed reports it for this camera set.
    if (!options.loopbackOnly && OnvifResponder::Needed(cameraSet)) {
        onvif = std::make_unique<OnvifResponder>(cameraSet, options.interface,
                                                 options.behaviour.onvifEphemeralPort);
        if (!onvif->Open(error)) return Fail(error);
        onvif->Start();
    }
    std::printf("camsim: ready, %zu camera(s)\n", cameraSet.Size());
    std::fflush(stdout);

    int signal = 0;
    // Waits for SIGINT or SIGTERM, then stops the responders in the reverse order of their start
    // and exits with 0.
    sigwait(&stopSignals, &signal);
    if (onvif) onvif->Stop();
    if (discovery) discovery->Stop();
    web.Stop();
    return 0;
}
