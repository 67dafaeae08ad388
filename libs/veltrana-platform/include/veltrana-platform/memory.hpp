#pragma once
// Memory the allocator holds for the process after large work is done.

namespace veltrana::platform::memory {

// Gives the pages of freed heap memory back to the system. Start-up and a
// reload of the ground data free most of what they built on the way; the
// allocator keeps those pages otherwise, and they count as the engine's for
// as long as it runs. Costs a walk of the free lists: for after such work,
// never per key.
void release_free_memory();

}  // namespace veltrana::platform::memory
