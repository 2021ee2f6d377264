#pragma once

// Memory a finished piece of work freed, handed back to the system. The
// allocator keeps what each worker thread freed in that thread's own heap,
// so a process that runs large jobs on a pool grows by each job's peak
// without this; with it, one job's footprint is what stays.

namespace tellwick {

// Returns the allocator's free pages in every heap to the system (glibc);
// nothing elsewhere. Takes a few milliseconds: call it off the UI thread.
void releaseFreedMemory();

// Fixes, once for the process, the size from which a buffer is mapped on its
// own (and unmapped when freed) and the free space a heap keeps at its top
// (glibc; nothing elsewhere). Left to the allocator, both rise with every
// large buffer freed (a page's picture, a book's PDF), and then every
// thread's heap keeps up to twice that at its top, which trimming never
// hands back: recompile after recompile, the process grows by that much per
// heap. A buffer as large as a page's picture costs its pages afresh each time.
void holdFreedMemoryThresholds();

}  // namespace tellwick
