// The device search's way into the real search library.
#include "discovery/device_search.h"

namespace {

// Forwards each SearchLibrary call to the matching Veskor function and keeps the inherited
// AnswerWindow.
class VeskorLibrary final : public SearchLibrary {
public:
    int Create(const char* address, int port, int n, Handle* handle) override {
        return VeskorCreate(address, port, n, handle);
    }
    void SetLocalInterface(const AddressBlock& block, int addressCount) override {
        VeskorSetLocalInterface(&block, addressCount);
    }
    int SetSearchHandler(Handle handle, VeskorCallback callback, void* context) override {
        return VeskorSetSearchHandler(handle, callback, context);
    }
    void Search(Handle handle, std::chrono::milliseconds window) override {
        VeskorSearchWithin(handle, static_cast<std::uint16_t>(window.count()));
    }
};

}  // namespace

// One instance for the whole program, built on the first call; C++ makes the initialisation of a
// function-local static thread-safe.
SearchLibrary& VeskorSearchLibrary() {
    static VeskorLibrary library;
    return library;
}
