#pragma once
// glibc's allocator gives threads that meet on the heap arenas of their own,
// up to eight per core, and seldom hands their memory back. A streaming
// session runs 50 to 60 threads (capture, conversion, encoder, transport,
// data channels), started afresh with every presentation, so the resident
// size climbed with every present-stop cycle although nothing leaked. Two
// arenas keep it level at no measurable cost in speed.

namespace quorvel {

inline constexpr int kMallocArenas = 2;

// Bounds the allocator's arenas; call first thing in main(), before any
// thread exists. Returns false where the allocator does not take the bound.
bool boundMallocArenas(int arenas = kMallocArenas);

} // namespace quorvel
