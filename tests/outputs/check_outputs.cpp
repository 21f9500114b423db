/* SPDX-License-Identifier: MIT */
/* Whether a finished run's trace and journal are whole, for the scripts: one line on standard error and
 * 1 when they are not, 0 when they are, 2 for a file that cannot be read.
 *   mivora_check_outputs [--trace FILE] [--events FILE] [--error FILE]
 * A FILE named twice is one file that both outputs went to. */
#include "whole_outputs.h"

#include <stdio.h>
#include <string.h>

#include <fstream>
#include <map>
#include <sstream>

int main(int argc, char **argv)
{
    std::map<std::string, std::string> contents;
    const char *paths[3] = {nullptr, nullptr, nullptr};
    static const char *const options[3] = {"--trace", "--events", "--error"};
    for (int i = 1; i < argc; i += 2)
    {
        int which = 0;
        while (which < 3 && strcmp(argv[i], options[which]) != 0)
            ++which;
        if (which == 3 || i + 1 >= argc)
        {
            fprintf(stderr, "usage: %s [--trace FILE] [--events FILE] [--error FILE]\n", argv[0]);
            return 2;
        }
        paths[which] = argv[i + 1];
        if (contents.count(argv[i + 1]))
            continue;
        std::ifstream file(argv[i + 1], std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        if (!file.is_open() || file.bad())
        {
            fprintf(stderr, "mivora_check_outputs: cannot read %s\n", argv[i + 1]);
            return 2;
        }
        contents[argv[i + 1]] = text.str();
    }
    outputs::RunOutputs run;
    const std::string **fields[3] = {&run.trace, &run.events, &run.error};
    for (int which = 0; which < 3; ++which)
        if (paths[which])
            *fields[which] = &contents[paths[which]];
    const std::string problem = outputs::problemWith(run);
    if (problem.empty())
        return 0;
    fprintf(stderr, "%s: %s\n", paths[0] ? paths[0] : paths[1] ? paths[1] : "outputs", problem.c_str());
    return 1;
}
