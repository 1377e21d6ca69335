// Which handles a child's handle list names: kernel handles, never a console pseudo-handle.
#include "windows/handle_list.hpp"

#include <cstdio>

int main()
{
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    HANDLE file =
        CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (CreatePipe(&read_end, &write_end, nullptr, 0) == 0 || file == INVALID_HANDLE_VALUE) {
        std::puts("cannot make the handles");
        return 2;
    }
    // Windows 7's console handles: 3, 7, 11 and so on.
    auto console_input = reinterpret_cast<HANDLE>(3);
    auto console_output = reinterpret_cast<HANDLE>(7);
    HANDLE given[] = {console_input, read_end, console_output, file};
    HANDLE listed[4] = {};
    std::size_t count = listable_handles(given, 4, listed);
    bool right = count == 2 && listed[0] == read_end && listed[1] == file;
    std::printf("listed %u of 4: %s\n", static_cast<unsigned>(count),
                right ? "the pipe and the file" : "wrong");
    return right ? 0 : 1;
}
