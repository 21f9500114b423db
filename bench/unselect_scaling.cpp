/* SPDX-License-Identifier: MIT */
/* How UNSELECT's cost grows with the selected icons, in one drawer (the tool goes over the whole window
 * once per selected icon in it: the square of the icons) and across drawers (one icon a window), and
 * how long a description of 40000 icons takes to boot. The AmigaOS 4 program runs in-process on the
 * simulated machine, without a trace; each figure is the median of several runs. Prints a table. */
#include "startup/startup.h"

#include <algorithm>
#include <chrono>
#include <stdio.h>
#include <string>
#include <vector>

namespace
{

double runMilliseconds(const std::string &machine, const std::vector<std::string> &words, int repeats)
{
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i)
    {
        hosted::RunOptions options;
        options.machine = machine;
        options.words = words;
        std::string console, error;
        options.channels.console.text = &console;
        options.channels.error.text = &error;
        const auto start = std::chrono::steady_clock::now();
        const int rc = hosted::start(hosted::buildStartup, mivora_main, options);
        const auto end = std::chrono::steady_clock::now();
        if (rc != 0 || !error.empty())
        {
            fprintf(stderr, "unselect_scaling: the run failed (%d): %s", rc, error.c_str());
            return -1;
        }
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

std::string icons(int count, bool oneDrawer)
{
    std::string machine;
    for (int i = 0; i < count; ++i)
        machine += oneDrawer ? "selected=Work:D/i" + std::to_string(i) + " "
                             : "selected=Work:D" + std::to_string(i) + "/i ";
    return machine;
}

} // namespace

int main()
{
    printf("UNSELECT, simulated machine, no trace (median ms):\n");
    printf("  %-16s %14s %16s\n", "selected icons", "in one drawer", "across drawers");
    for (int count : {10, 100, 1000, 10000})
    {
        const int repeats = count >= 10000 ? 3 : 11;
        printf("  %-16d %14.3f %16.3f\n", count, runMilliseconds(icons(count, true), {"UNSELECT"}, repeats),
               runMilliseconds(icons(count, false), {"UNSELECT"}, repeats));
    }
    printf("boot and shutdown, no action (median ms):\n");
    for (int count : {10000, 40000})
        printf("  %5d icons in %5d drawers %10.3f\n", count, count,
               runMilliseconds(icons(count, false), {}, 5));
    return 0;
}
