// The program's one counting operator new.
#include "bench/alloc_counter.h"
