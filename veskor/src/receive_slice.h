#pragma once
// A receive thread sleeps most of the time and then has little to do, but must do it soon: a
// crowded link's answers fill an ordinary user's receive buffer within milliseconds. The
// scheduler lets a thread that asks for short slices run sooner after it wakes, ahead of the
// busy threads of the machine, which is what keeps the buffer from overflowing.
namespace veskor {

// Asks the scheduler for short slices for the calling thread; where the kernel does not take
// the request (before Linux 6.12 it ignores it), nothing changes.
void AskForShortSlices();

}  // namespace veskor
