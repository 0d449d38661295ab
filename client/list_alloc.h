// Arrays handed to the host in list records live on the module's heap, in
// one zero-filled block, and come back through VelomaFreeList whatever their
// element type.
#pragma once

#include <cstddef>
#include <cstdlib>

namespace ravofax {

// The allocator behind every list array; tests swap it to make it fail.
using ListCallocFn = void* (*)(size_t count, size_t size);
inline ListCallocFn g_pfnListCalloc = [](size_t count, size_t size) { return std::calloc(count, size); };

// Null when the block cannot be allocated (or n is not positive).
template <class T>
T* AllocListArray(int n) noexcept {
    if (n <= 0) return nullptr;
    return static_cast<T*>(g_pfnListCalloc(static_cast<size_t>(n), sizeof(T)));
}

// The shape every list record shares: a count, then the array's address.
struct ListRecord {
    int nCount;
    void* pArray;
};

// Frees the array of any list record and nulls its address; the count stays.
inline void FreeListArray(void* pList) noexcept {
    if (!pList) return;
    ListRecord* list = static_cast<ListRecord*>(pList);
    if (!list->pArray) return;
    std::free(list->pArray);
    list->pArray = nullptr;
}

}  // namespace ravofax
