#pragma once

#include <cstddef>
#include <windows.h>

// The handles that a child may inherit, where the system can say so (Vista on). Elsewhere every
// inheritable handle goes.
class handle_list
{
  public:
    // Lists those of the `count` handles that may be listed; none when the system cannot list.
    handle_list(const HANDLE* handles, std::size_t count);
    ~handle_list();

    handle_list(const handle_list&) = delete;
    handle_list& operator=(const handle_list&) = delete;

    LPPROC_THREAD_ATTRIBUTE_LIST get() const
    {
        return list_;
    }

  private:
    static constexpr std::size_t MOST_LISTED = 4;

    alignas(8) unsigned char storage_[256] = {};
    HANDLE listed_[MOST_LISTED] = {};
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// Copies to `to` those of the `count` handles that a list may name, and returns how many. Console
// handles before Windows 8 are pseudo-handles (their low two bits set), no kernel objects, and a
// list that names one makes CreateProcess fail with ERROR_NO_SYSTEM_RESOURCES
// (bazelbuild/bazel#8793, Genymobile/scrcpy#2840, rprichard/win32-console-docs#6): they are left
// out, and reach the child through the console itself.
std::size_t listable_handles(const HANDLE* from, std::size_t count, HANDLE* to);
