/* SPDX-License-Identifier: MIT */
#include "description.h"

#include "backend_registry.h"
#include "format.h"

#include <algorithm>

namespace hosted
{

namespace
{

/* fail=NAME:N counts up to here. */

/* A decimal number within [minimum, maximum], the same on every host: the digits are summed in 64 bits
 * and the sum stops as soon as it passes the range, so no value wraps round. */
bool parsePair(const std::string &text, char separator, long minimum, long maximum, long &first, long &second)
{
    const size_t at = text.find(separator);
    return at != std::string::npos && parseNumber(text.substr(0, at), minimum, maximum, first) &&
           parseNumber(text.substr(at + 1), minimum, maximum, second);
}

bool parseLibrary(const std::string &value, LibrarySpec &library)
{
    long version;
    if (value == "none")
    {
        library.present = false;
        return true;
    }
    if (!parseNumber(value, 0, 65535, version))
        return false;
    library.present = true;
    library.version = (UWORD)version;
    return true;
}

/* The words of a description, one at a time, as `take` wants them (it stops the split by returning
 * false): blanks separate them, double quotes keep blanks inside one. No list of them is kept, so that a
 * large description is not held twice over. */
template <typename Take>
bool splitWords(const std::string &text, const Take &take, std::string &error, size_t &wordStart)
{
    std::string word;
    bool inWord = false, quoted = false;
    for (size_t at = 0; at < text.size(); ++at)
    {
        const char c = text[at];
        if (!inWord)
            wordStart = at;
        if (quoted)
        {
            if (c == '"')
                quoted = false;
            else
                word += c;
        }
        else if (c == '"')
        {
            quoted = inWord = true;
        }
        else if (c == ' ' || c == '\t' || c == '\n')
        {
            if (inWord && !take(word))
                return false;
            word.clear();
            inWord = false;
        }
        else
        {
            word += c;
            inWord = true;
        }
    }
    if (quoted)
    {
        error = "unclosed double quote";
        return false;
    }
    return !inWord || take(word);
}

/* The displays this program has, in the order of their names, for a value that names none of them. */
std::string displayNames()
{
    std::vector<std::string> sorted = backendNames();
    std::sort(sorted.begin(), sorted.end());
    std::string names;
    for (const std::string &name : sorted)
        names += (names.empty() ? "" : ", ") + name;
    return names;
}

/* One key=value word taken into the description; false, with one line in `error`, for a word that is not
 * one the machine takes. */
bool takeWord(const std::string &word, Description &description, bool &pointerGiven, std::string &error)
{
    const size_t equals = word.find('=');
    if (equals == std::string::npos || equals == 0)
    {
        error = quoted(word.c_str()) + " is not key=value";
        return false;
    }
    const std::string key = word.substr(0, equals), value = word.substr(equals + 1);
    long first, second;
    bool good = true;
    std::string why;
    if (key == "screen")
    {
        good = parsePair(value, 'x', 1, 32767, first, second);
        if (good)
        {
            description.screenWidth = (WORD)first;
            description.screenHeight = (WORD)second;
        }
    }
    else if (key == "pointer")
    {
        good = parsePair(value, ',', 0, 32767, first, second);
        if (good)
        {
            description.pointerX = (WORD)first;
            description.pointerY = (WORD)second;
            pointerGiven = true;
        }
    }
    else if (key == "pubscreen")
    {
        good = !value.empty();
        description.pubScreen = value != "none";
        if (description.pubScreen)
            description.pubScreenName = value;
    }
    else if (key == "intuition")
        good = parseLibrary(value, description.intuition);
    else if (key == "workbench")
        good = parseLibrary(value, description.workbench);
    else if (key == "intuition.iface" || key == "workbench.iface")
    {
        good = value == "none" || value == "main";
        (key[0] == 'i' ? description.intuition : description.workbench).mainInterface = value == "main";
    }
    else if (key == "input")
    {
        good = value == "none" || value == "present";
        description.input = value == "present";
    }
    else if (key == "fail")
    {
        FaultSpec fault;
        good = parseFault(value, fault, why);
        if (good)
            description.faults.push_back(fault);
    }
    else if (key == "icon" || key == "selected")
    {
        good = !value.empty() && value.size() < 4096;
        description.icons.add(value, key == "selected");
    }
    else if (key == "display")
    {
        good = backendNamed(value) != nullptr;
        why = "the displays are " + displayNames();
        description.display = value;
    }
    else
    {
        error = "unknown key " + quoted(key.c_str());
        return false;
    }
    if (good)
        return true;
    if (key == "fail")
        error = quoted(word.c_str()) + ": " + why;
    else
        error = "bad value in " + quoted(word.c_str()) + (why.empty() ? "" : ": " + why);
    return false;
}

} // namespace

bool parseDescription(const std::string &text, Description &description, std::string &error)
{
    bool fromFile;
    return parseDescription(text, 0, description, error, fromFile);
}

bool parseDescription(const std::string &text, size_t fileLength, Description &description,
                      std::string &error, bool &fromFile)
{
    size_t wordStart = 0;
    bool pointerGiven = false;
    const auto take = [&](const std::string &word)
    { return takeWord(word, description, pointerGiven, error); };
    if (!splitWords(text, take, error, wordStart))
    {
        fromFile = wordStart < fileLength;
        return false;
    }
    fromFile = false;
    if (!pointerGiven)
    {
        description.pointerX = description.screenWidth / 2;
        description.pointerY = description.screenHeight / 2;
    }
    if (description.pointerX >= description.screenWidth || description.pointerY >= description.screenHeight)
    {
        error = "the pointer lies outside the screen";
        return false;
    }
    return true;
}

} // namespace hosted
