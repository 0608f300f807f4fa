#pragma once
// Progress trace of the program ("Line-%d ..."). It writes nothing and has no switch; the
// format attribute keeps the callers' format strings checked all the same.

[[gnu::format(printf, 1, 2)]] inline void DebugTrace([[maybe_unused]] const char* format, ...) {}
