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
        const size_t length = path.size() + 1;
        /* A path lies whole in one piece of text; a piece is full when the next would not fit. */
        if (pieces_.empty() || pieces_.back().size() + length > pieceSize)
        {
            pieces_.emplace_back();
            pieces_.back().reserve(length > pieceSize ? length : pieceSize);
        }
        starts_.push_back((uint32_t)(((pieces_.size() - 1) << pieceBits) + pieces_.back().size()) |
                          (selected ? selectedBit : 0));
        pieces_.back().append(path.c_str(), length);
    }
    size_t size() const { return starts_.size(); }
    bool empty() const { return starts_.empty(); }
    const char *path(size_t i) const { return pieces_[piece(i)].c_str() + offset(i); }
    size_t pathLength(size_t i) const
    {
        const bool nextInPiece = i + 1 < starts_.size() && piece(i + 1) == piece(i);
        return (nextInPiece ? offset(i + 1) : pieces_[piece(i)].size()) - offset(i) - 1;
    }
    bool selected(size_t i) const { return (starts_[i] & selectedBit) != 0; }
    /* The text of the paths up to the piece that holds path `i`, let go once read: whoever keeps the
     * paths' own copy reads them in order, and the description holds them no longer than that. */
    void releaseBefore(size_t i)
    {
        for (size_t k = i < starts_.size() ? piece(i) : pieces_.size(); released_ < k; ++released_)
            std::string().swap(pieces_[released_]);
    }

  private:
    static constexpr unsigned pieceBits = 20;
    static constexpr size_t pieceSize = (size_t)1 << pieceBits;
    static constexpr uint32_t selectedBit = 0x80000000u; /* a description is far smaller than 2 GiB */
    size_t piece(size_t i) const { return (starts_[i] & ~selectedBit) >> pieceBits; }
    size_t offset(size_t i) const { return (starts_[i] & ~selectedBit) & (pieceSize - 1); }
    std::vector<std::string> pieces_;
    std::vector<uint32_t> starts_;
    size_t released_ = 0;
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
