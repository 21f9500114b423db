/* SPDX-License-Identifier: MIT */
/* The machine description (MIVORA_MACHINE): words `key=value`, blanks between them, double quotes
 * keeping blanks inside one. Numbers are decimal and range-checked the same way on every host. */
#ifndef MIVORA_HOSTED_DESCRIPTION_H
#define MIVORA_HOSTED_DESCRIPTION_H

#include "faults.h"
#include "test_seams.h"

#include <exec/types.h>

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

struct IconSpec
{
    std::string path;
    bool selected = false;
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
    std::vector<IconSpec> icons;
    std::string display = "simulated";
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
