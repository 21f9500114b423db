/* SPDX-License-Identifier: MIT */
/* The machine description (MIVORA_MACHINE): words `key=value`, blanks between them, double quotes
 * keeping blanks inside one. Numbers are decimal and range-checked the same way on every host. */
#ifndef MIVORA_HOSTED_DESCRIPTION_H
#define MIVORA_HOSTED_DESCRIPTION_H

#include "faults.h"
#include "test_seams.h"

#include <exec/types.h>

#include <stdint.h>
#include <string>
#include <vector>

namespace hosted
{

struct LibrarySpec
{
    bool present = true;
    UWORD version = 50;
    bool mainInterface = true;
};

/* The icons, in description order: every path in one buffer, each ended by a NUL (a description holds
 * none), and a word an icon, so that 100 000 icons take little more than their names. */
class IconList
{
  public:
    void add(const std::string &path, bool selected)
    {
        starts_.push_back((uint32_t)paths_.size() | (selected ? selectedBit : 0));
        paths_.append(path.c_str(), path.size() + 1);
    }
    /* Room for `length` characters of paths, so that a large description is not copied as it grows. */
    void reserve(size_t length) { paths_.reserve(length); }
    size_t size() const { return starts_.size(); }
    bool empty() const { return starts_.empty(); }
    const char *path(size_t i) const { return paths_.c_str() + (starts_[i] & ~selectedBit); }
    size_t pathLength(size_t i) const
    {
        const size_t end = i + 1 < starts_.size() ? (starts_[i + 1] & ~selectedBit) : paths_.size();
        return end - (starts_[i] & ~selectedBit) - 1;
    }
    bool selected(size_t i) const { return (starts_[i] & selectedBit) != 0; }

  private:
    static constexpr uint32_t selectedBit = 0x80000000u; /* a description is far smaller than 2 GiB */
    std::string paths_;
    std::vector<uint32_t> starts_;
};

struct Description
{
    WORD screenWidth = 1024;
    WORD screenHeight = 768;
    WORD pointerX = 512;
    WORD pointerY = 384;
    bool pubScreen = true;
    std::string pubScreenName = "Workbench";
    LibrarySpec intuition;
    LibrarySpec workbench;
    bool input = true;
    std::vector<FaultSpec> faults;
    IconList icons;
    std::string display = "simulated";
    /* Where its words came from, as the lines about the whole description name it. */
    std::string source = "MIVORA_MACHINE";
    /* Set by the test suites alone. */
    TestSeams seams;
};

/* Parses a description; on a bad word, false with one line of explanation in `error`. */
bool parseDescription(const std::string &text, Description &description, std::string &error);
/* The same, telling where the fault lies: `fromFile` is set when it lies in the first `fileLength`
 * characters of `text` (the words a description file gave), clear when after them. */
bool parseDescription(const std::string &text, size_t fileLength, Description &description,
                      std::string &error, bool &fromFile);

} // namespace hosted

#endif
