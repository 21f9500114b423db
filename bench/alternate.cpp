/* SPDX-License-Identifier: MIT */
/* Times commands side by side: each is run once a round, round after round, so that a machine that
 * speeds up or slows down during the measurement weighs on all of them alike, and in an order shuffled
 * anew each round, so that none always follows the same other (what ran just before a program weighs
 * on its start). Prints each command's median wall time in milliseconds, one line each, in the order
 * given.
 *   alternate ROUNDS NAME=COMMAND [NAME=COMMAND...]   (a command is words split at blanks) */
#include <errno.h>
#include <string.h>
#include <algorithm>
#include <random>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <vector>

extern char **environ;

namespace
{

struct Command
{
    std::string name;
    std::vector<std::string> words;
    std::vector<double> times;
};

double seconds()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

/* The run's outcome, as the line that stops the benchmark says it: empty when it returned 0. */
std::string runOnce(Command &command, posix_spawn_file_actions_t *quiet)
{
    std::vector<char *> argv;
    for (std::string &word : command.words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);
    const double start = seconds();
    pid_t child;
    const int spawned = posix_spawnp(&child, argv[0], quiet, nullptr, argv.data(), environ);
    if (spawned != 0)
        return std::string("did not start: ") + strerror(spawned);
    int status;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return std::string("was lost: ") + strerror(errno);
    command.times.push_back(seconds() - start);
    /* A failed run is not timed as if it had done the work. */
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return "";
    return WIFEXITED(status) ? "returned " + std::to_string(WEXITSTATUS(status))
                             : "was ended by signal " + std::to_string(WTERMSIG(status));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
    {
        fprintf(stderr, "usage: alternate ROUNDS NAME=COMMAND...\n");
        return 2;
    }
    const int rounds = atoi(argv[1]);
    std::vector<Command> commands;
    for (int i = 2; i < argc; ++i)
    {
        const std::string spec = argv[i];
        const size_t equals = spec.find('=');
        Command command{spec.substr(0, equals), {}, {}};
        std::string rest = spec.substr(equals + 1), word;
        for (char c : rest + " ")
            if (c == ' ')
            {
                if (!word.empty())
                    command.words.push_back(word);
                word.clear();
            }
            else
                word += c;
        commands.push_back(command);
    }
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", 1 /* O_WRONLY */, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", 1, 0);
    std::vector<size_t> order(commands.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::mt19937 shuffler(20261220); /* the same orders every time */
    for (int round = 0; round < rounds + rounds / 10; ++round)
    {
        std::shuffle(order.begin(), order.end(), shuffler);
        for (size_t i : order)
        {
            const std::string failed = runOnce(commands[i], &quiet);
            if (!failed.empty())
            {
                fprintf(stderr, "alternate: %s %s\n", commands[i].name.c_str(), failed.c_str());
                posix_spawn_file_actions_destroy(&quiet);
                return 1;
            }
        }
    }
    posix_spawn_file_actions_destroy(&quiet);
    for (Command &command : commands)
    {
        /* The first tenth of the rounds warms the caches up and is left out. */
        std::vector<double> kept(command.times.begin() + rounds / 10, command.times.end());
        std::sort(kept.begin(), kept.end());
        printf("%s %.4f\n", command.name.c_str(), kept[kept.size() / 2] * 1000);
    }
    return 0;
}
