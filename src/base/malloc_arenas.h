#pragma once
// glibc's allocator gives threads that meet on the heap arenas of their own,
// up to eight per core, and seldom hands their memory back. A streaming
// session runs 50 to 60 threads (capture, conversion, encoder, transport,
// data channels), started afresh with every presentation, so the resident
// size climbed with every present-stop cycle although nothing leaked. Two
// arenas keep it level at no measurable cost in speed.
//
// The allocator also raises its threshold for serving a block from its own
// mapping each time such a block is freed (up to 32 MB): after the first
// presentation, the encoder's and converter's frame buffers (3 to 8 MB at
// 1080p) came from the arenas instead and stayed resident after Stop. A fixed
// threshold keeps every large block in a mapping of its own, returned to the
// system when it is freed; the buffer pools reuse their blocks, so the extra
// system calls are few.

namespace quorvel {

inline constexpr int kMallocArenas = 2;
inline constexpr int kMallocMmapThreshold = 256 * 1024;

// Bounds the allocator's arenas and fixes its mapping threshold; call first
// thing in main(), before any thread exists. Returns false where the
// allocator does not take the bound.
bool boundMallocArenas(int arenas = kMallocArenas);

} // namespace quorvel
