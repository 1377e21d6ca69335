/*
 * Builds, in the object's own storage, a process attribute list naming the handles a child may
 * inherit. The constructor looks up the system functions, filters the handles, then sizes,
 * initializes and fills the list. If a step fails, get() stays null and the destructor deletes
 * nothing.
 */
#include "handle_list.hpp"

#include "kernel_function.hpp"

namespace
{

using initialize_list_function = BOOL(WINAPI*)(LPPROC_THREAD_ATTRIBUTE_LIST, DWORD, DWORD, PSIZE_T);
using update_list_function = BOOL(WINAPI*)(LPPROC_THREAD_ATTRIBUTE_LIST, DWORD, DWORD_PTR, PVOID,
                                           SIZE_T, PVOID, PSIZE_T);
using delete_list_function = void(WINAPI*)(LPPROC_THREAD_ATTRIBUTE_LIST);

delete_list_function delete_function()
{
    return kernel_function<delete_list_function>("DeleteProcThreadAttributeList");
}

} // namespace

std::size_t listable_handles(const HANDLE* from, std::size_t count, HANDLE* to)
{
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // 0x53 & 3 is 3, so it is dropped; 0x54 & 3 is 0, so it stays.
        if ((reinterpret_cast<ULONG_PTR>(from[i]) & 3) != 3) {
            to[kept++] = from[i];
        }
    }
    return kept;
}

handle_list::handle_list(const HANDLE* handles, std::size_t count)
{
    auto initialize =
        kernel_function<initialize_list_function>("InitializeProcThreadAttributeList");
    auto update = kernel_function<update_list_function>("UpdateProcThreadAttribute");
    SIZE_T size = 0;
    // listable_handles checks no bound, so a count above MOST_LISTED must be refused before
    // listed_ is filled.
    if (initialize == nullptr || update == nullptr || delete_function() == nullptr ||
        count > MOST_LISTED) {
        return;
    }
    // The list keeps a pointer to the handles, so they live as long as it does.
    std::size_t listed = listable_handles(handles, count, listed_);
    if (listed == 0) {
        return;
    }
    // With a null list this call fails by design and only stores the needed bytes in size.
    static_cast<void>(initialize(nullptr, 1, 0, &size));
    auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_);
    if (size == 0 || size > sizeof storage_ || initialize(list, 1, 0, &size) == 0) {
        return;
    }
    if (update(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, listed_, listed * sizeof(HANDLE),
               nullptr, nullptr) == 0) {
        // list_ is still null, so the destructor would skip this initialized list.
        delete_function()(list);
        return;
    }
    list_ = list;
}

handle_list::~handle_list()
{
    if (list_ != nullptr) {
        delete_function()(list_);
    }
}
