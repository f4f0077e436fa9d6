// Pool with a tracker: every block remembers its tag and size; freeing NULL,
// freeing twice or freeing a block that still holds a live timer, DPC or
// waited-on object is a fault.
#include "state.hpp"

#include <cstdlib>
#include <cstring>

using namespace khost::detail;

extern "C" {

PVOID ExAllocatePoolWithTag(POOL_TYPE type, SIZE_T size, ULONG tag)
{
    State &s = S();
    if (type == PagedPool) {
        CheckIrql(APC_LEVEL, "paged pool allocation");
    } else {
        CheckIrql(DISPATCH_LEVEL, "pool allocation");
    }
    auto fail = s.failTags.find(tag);
    if (fail != s.failTags.end() && fail->second > 0) {
        fail->second--;
        return nullptr;
    }
    void *block = malloc(size != 0 ? size : 1);
    if (block == nullptr) {
        return nullptr;
    }
    // Pool is not zeroed: a driver that reads what it did not write sees this.
    memset(block, 0xCD, size);
    s.pool[block] = PoolBlock{size, tag, type};
    return block;
}

void ExFreePoolWithTag(PVOID block, ULONG tag)
{
    State &s = S();
    if (block == nullptr) {
        Fault("ExFreePool(NULL)");
        return;
    }
    auto it = s.pool.find(block);
    if (it == s.pool.end()) {
        Fault("ExFreePool of %p, which is not an allocated block (freed twice?)", block);
        return;
    }
    if (tag != 0 && tag != it->second.tag) {
        Fault("ExFreePoolWithTag with tag %s for a block tagged %s", khost::TagName(tag).c_str(),
              khost::TagName(it->second.tag).c_str());
    }
    if (it->second.type == PagedPool) {
        CheckIrql(APC_LEVEL, "paged pool free");
    } else {
        CheckIrql(DISPATCH_LEVEL, "pool free");
    }
    std::string what = "freed pool block " + khost::TagName(it->second.tag);
    ForgetObjectsIn(block, it->second.size, what.c_str());
    memset(block, 0xDD, it->second.size);
    s.pool.erase(it);
    free(block);
}

void ExFreePool(PVOID block) { ExFreePoolWithTag(block, 0); }

}  // extern "C"
