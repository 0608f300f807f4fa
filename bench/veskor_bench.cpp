// Answers decoded and delivered per second: the receive path of a channel without the socket
// (decode, checks, record clean-up, hand-over to the search callback).

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "channel_core.h"
#include "wire.h"

namespace {

class NullSink : public veskor::DatagramSink {
public:
    bool Send(std::span<const std::uint8_t>) override { return true; }
};

int32_t CountAnswer(int32_t, const char*, const void* record, void* context) {
    // What the wizard's callback does: copy the record.
    DeviceRecord copy;
    std::memcpy(&copy, record, sizeof copy);
    benchmark::DoNotOptimize(copy);
    ++*static_cast<std::int64_t*>(context);
    return 0;
}

// 250 cameras, as in the lab's timing, answering in turn.
std::vector<std::vector<std::uint8_t>> CameraAnswers() {
    std::vector<std::vector<std::uint8_t>> answers;
    for (int i = 0; i < 250; ++i) {
        DeviceRecord record{};
        std::snprintf(record.id, sizeof record.id, "CAM-%04d", i);
        std::snprintf(record.name, sizeof record.name, "Camera %d", i);
        std::snprintf(record.ip, sizeof record.ip, "192.168.%d.%d", i / 200, i % 200 + 2);
        std::strcpy(record.mask, "255.255.0.0");
        std::strcpy(record.gateway, "192.168.0.1");
        std::strcpy(record.port, "80");
        std::snprintf(record.mac, sizeof record.mac, "00:11:22:33:%02X:%02X", i / 256, i % 256);
        answers.push_back(veskor::wire::EncodeAnswer(record));
    }
    return answers;
}

void BM_AnswersDelivered(benchmark::State& state) {
    veskor::ChannelCore core(5);
    NullSink sink;
    std::int64_t delivered = 0;
    core.SetSearchHandler({&CountAnswer, &delivered});
    const auto answers = CameraAnswers();
    std::size_t next = 0;
    for (auto _ : state) {
        core.Receive(answers[next], sink);
        next = (next + 1) % answers.size();
    }
    if (delivered != state.iterations()) state.SkipWithError("an answer was not delivered");
    state.SetItemsProcessed(delivered);
}
BENCHMARK(BM_AnswersDelivered);

}  // namespace

BENCHMARK_MAIN();
