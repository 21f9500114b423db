/* SPDX-License-Identifier: MIT */
/* Fuzzing the machine description: a clear one-line error or a machine that boots and shuts down. An
 * input that starts with '#' is a number for one key instead, checked against a reference reading of
 * decimal numbers: the description takes it exactly when it is a decimal within the key's range, and
 * then holds its value, on every host. */
#include "machine/machine.h"

#include <stdlib.h>
#include <string>

namespace
{

struct NumberKey
{
    const char *before, *after;
    long long minimum, maximum;
    long long (*value)(const hosted::Description &);
};

const NumberKey keys[] = {
    {"screen=", "x32767", 1, 32767, [](const hosted::Description &d) { return (long long)d.screenWidth; }},
    {"screen=32767x", "", 1, 32767, [](const hosted::Description &d) { return (long long)d.screenHeight; }},
    {"screen=32767x32767 pointer=", ",0", 0, 32766,
     [](const hosted::Description &d) { return (long long)d.pointerX; }},
    {"intuition=", "", 0, 65535, [](const hosted::Description &d) { return (long long)d.intuition.version; }},
    {"workbench=", "", 0, 65535, [](const hosted::Description &d) { return (long long)d.workbench.version; }},
    {"fail=DoIO:", "", 1, 1000000,
     [](const hosted::Description &d) { return d.faults.empty() ? -1LL : (long long)d.faults[0].nth; }},
};

/* An optional sign and decimal digits, read with no limit on their count: false when it is not that;
 * `big` when its magnitude passes every range here. */
bool referenceNumber(const std::string &text, long long &value, bool &big)
{
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        i = 1;
    if (i == text.size())
        return false;
    for (size_t j = i; j < text.size(); ++j)
        if (text[j] < '0' || text[j] > '9')
            return false;
    while (i + 1 < text.size() && text[i] == '0')
        ++i;
    big = text.size() - i > 9;
    value = big ? 0 : std::stoll(text.substr(i));
    if (negative)
        value = -value;
    return true;
}

void checkNumber(const uint8_t *data, size_t size)
{
    const NumberKey &key = keys[data[0] % (sizeof keys / sizeof keys[0])];
    static const char alphabet[] = "0123456789+-x ";
    std::string number;
    for (size_t i = 1; i < size && i < 48; ++i)
        number += alphabet[data[i] % (sizeof alphabet - 1)];
    hosted::Description description;
    std::string error;
    const bool taken =
        hosted::parseDescription(std::string(key.before) + number + key.after, description, error);
    /* Blanks end the word: trailing ones, when nothing follows the number, change nothing. */
    std::string word = number;
    if (!*key.after)
        while (!word.empty() && word.back() == ' ')
            word.pop_back();
    long long value = 0;
    bool big = false;
    const bool decimal = word.find(' ') == std::string::npos && referenceNumber(word, value, big);
    const bool inRange = decimal && !big && value >= key.minimum && value <= key.maximum;
    if (taken != inRange)
        abort();
    if (taken && key.value(description) != value)
        abort();
    if (!taken && (error.empty() || error.find('\n') != std::string::npos))
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size >= 2 && data[0] == '#')
    {
        checkNumber(data + 1, size - 1);
        return 0;
    }
    const std::string text((const char *)data, size);
    hosted::Description description;
    std::string error;
    if (!hosted::parseDescription(text, description, error))
    {
        if (error.empty() || error.find('\n') != std::string::npos)
            abort();
        return 0;
    }
    if (description.display != "simulated")
        return 0; /* a real display is not the fuzzer's to open */
    std::string trace, errors;
    hosted::Channels channels;
    channels.trace.text = &trace;
    channels.error.text = &errors;
    if (!hosted::boot(description, channels, error))
    {
        /* Only a description too large for the machine's memory fails to boot, with one line. */
        if (error.find("does not fit the machine's memory") == std::string::npos)
            abort();
        return 0;
    }
    if (hosted::shutdown() != 0 || !errors.empty())
        abort();
    /* Every line the machine wrote is one line: names are escaped. */
    for (size_t start = 0, end; (end = trace.find('\n', start)) != std::string::npos; start = end + 1)
        if (trace.compare(start, 2, "# ") != 0)
            abort();
    return 0;
}
