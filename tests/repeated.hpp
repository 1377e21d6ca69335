#pragma once
// For the tests' inputs: a text `times` times over.
#include <string>

inline std::string repeated(const std::string& text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i) {
        all += text;
    }
    return all;
}
