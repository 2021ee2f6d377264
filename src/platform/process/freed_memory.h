#pragma once

// Memory a finished piece of work freed, handed back to the system. The
// allocator keeps what each worker thread freed in that thread's own heap,
// so a process that runs large jobs on a pool grows by each job's peak
// without this; with it, one job's footprint is what stays.

namespace tellwick {

// Returns the allocator's free pages in every heap to the system (glibc);
// nothing elsewhere. Takes a few milliseconds: call it off the UI thread.
void releaseFreedMemory();

}  // namespace tellwick
