#pragma once
// SQLite's memory, kept in blocks that are used again: a statement's cursor
// and record, made and freed at every read and write, then come from a free
// list instead of the heap, so the store's calls allocate nothing once warm
// (this build of SQLite has no lookaside memory of its own). Blocks of more
// than 4 KiB go to the allocator that was in place.

namespace engine {

// Installs the block allocator once per process, before SQLite initialises;
// false when SQLite was initialised already (it then keeps its own).
bool UseSqliteBlockMemory();

}  // namespace engine
