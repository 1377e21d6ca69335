#pragma once

// Every text the program writes, in GBK (what files and pipes get, byte for byte) beside the same
// text in UTF-8 (for UTF-8 terminals). "%d" stands for a number and "%s" for the offending word.
struct message {
    const char* gbk;
    const char* utf8;
};

inline constexpr message PROMPT_TEXT{
    "\xCA\xE4\xC8\xEB\xB8\xC3\xD1\xA7\xC9\xFA\xB5\xC4\xCB\xC4\xC3\xC5\xB9\xA6\xBF\xCE\xB3\xC9\xBC"
    "\xA8:\n",
    "输入该学生的四门功课成绩:\n"};
inline constexpr message LOWEST_TEXT{"\xD7\xEE\xB5\xCD\xB7\xD6\xCE\xAA%d\n", "最低分为%d\n"};
inline constexpr message HIGHEST_TEXT{"\xD7\xEE\xB8\xDF\xB7\xD6\xCE\xAA%d\n", "最高分为%d\n"};
inline constexpr message NOT_INTEGER_TEXT{
    "\xB5\xDA%d\xC3\xC5\xB9\xA6\xBF\xCE\xB3\xC9\xBC\xA8\xB2\xBB\xCA\xC7\xD5\xFB\xCA\xFD:%s\n",
    "第%d门功课成绩不是整数:%s\n"};
inline constexpr message OUT_OF_RANGE_TEXT{
    "\xB5\xDA%d\xC3\xC5\xB9\xA6\xBF\xCE\xB3\xC9\xBC\xA8\xB3\xAC\xB3\xF6\xB7\xB6\xCE\xA7:%s\n",
    "第%d门功课成绩超出范围:%s\n"};
inline constexpr message ENDED_EARLY_TEXT{
    "\xD6\xBB\xCA\xE4\xC8\xEB\xC1\xCB%d\xC3\xC5\xB9\xA6\xBF\xCE\xB3\xC9\xBC\xA8,\xD0\xE8\xD2\xAA"
    "4\xC3\xC5\n",
    "只输入了%d门功课成绩,需要4门\n"};
inline constexpr message READ_FAILED_TEXT{"\xCE\xDE\xB7\xA8\xB6\xC1\xC8\xA1\xCA\xE4\xC8\xEB\n",
                                          "无法读取输入\n"};
inline constexpr message WRITE_FAILED_TEXT{"\xCE\xDE\xB7\xA8\xD0\xB4\xB3\xF6\xBD\xE1\xB9\xFB\n",
                                           "无法写出结果\n"};
inline constexpr message HOLD_TEXT{"\xC7\xEB\xB0\xB4\xC8\xCE\xD2\xE2\xBC\xFC\xBC\xCC\xD0\xF8. . .",
                                   "请按任意键继续. . ."};

// For the tests.
inline constexpr const message* ALL_MESSAGES[] = {
    &PROMPT_TEXT,      &LOWEST_TEXT,      &HIGHEST_TEXT,      &NOT_INTEGER_TEXT, &OUT_OF_RANGE_TEXT,
    &ENDED_EARLY_TEXT, &READ_FAILED_TEXT, &WRITE_FAILED_TEXT, &HOLD_TEXT};
