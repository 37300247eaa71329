// Memory the process holds without using it. A heap keeps the pages of freed blocks for its next
// allocations; after many frees of blocks of every size (a home document replaced: its circles, their text
// bitmaps and textures, the document's tree) those pages stay resident, spread between blocks still in use,
// and on a phone the resident size is what the low-memory killer weighs.
#pragma once

namespace stage {

// Hands the free pages of every heap back to the system (glibc's malloc_trim); does nothing with an
// allocator that returns them by itself. Costs a walk over the heaps' free blocks: call it after a burst of
// frees, not every frame.
void releaseFreeMemory();

}  // namespace stage
