// Text conversion at the edges: whatever bytes come, the conversions give well-formed UTF-8 in
// shortest forms, leave such text as it is, and a cut to fit a field never splits a character.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/text_codec.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string beforeZero(text.c_str());

    const std::string local = LocalToUtf8(text);
    FUZZ_CHECK(IsStrictUtf8(local));
    FUZZ_CHECK(LocalToUtf8(local) == local);
    if (IsStrictUtf8(beforeZero)) FUZZ_CHECK(local == beforeZero);
    if (IsStrictUtf8(text)) FUZZ_CHECK(IsValidUtf8(text));

    const std::size_t limit = size == 0 ? 0 : data[0] % 48;
    const std::string field = Utf8ToLocal(text.data(), limit);
    FUZZ_CHECK(IsStrictUtf8(field));

    const std::size_t cut = Utf8PrefixLength(text, limit);
    FUZZ_CHECK(cut <= std::min(limit, size));
    if (IsValidUtf8(text)) FUZZ_CHECK(IsValidUtf8(std::string_view(text).substr(0, cut)));
    return 0;
}
