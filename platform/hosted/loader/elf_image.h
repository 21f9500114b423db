/* SPDX-License-Identifier: MIT */
/* A program file of the platform: a 32-bit big-endian PowerPC ELF file, checked whole before anything of
 * it runs, then placed in the loader's memory and relocated there, as the platform's loader does. Only
 * what a program file of the platform holds is taken: sections inside the file, relocations of the kinds
 * the platform's compiler emits, against sections that exist; anything else is refused with one line
 * that says what is wrong. */
#ifndef MIVORA_HOSTED_ELF_IMAGE_H
#define MIVORA_HOSTED_ELF_IMAGE_H

#include <stdint.h>
#include <string>
#include <vector>

namespace hosted
{

struct ElfSection
{
    std::string name;
    uint32_t type, flags, address, offset, size, link, info, entrySize;
};

struct ElfSymbol
{
    std::string name;
    uint32_t value;
    uint16_t section; /* its section's index, or SHN_ABS (0xFFF1) */
};

struct ElfImage
{
    std::vector<unsigned char> bytes;
    uint16_t type; /* ET_EXEC (2), or ET_REL (1) */
    uint32_t entry;
    std::vector<ElfSection> sections;
    std::vector<ElfSymbol> symbols;
    /* Where each section goes, from the start of the image; for an executable, as it was linked. */
    std::vector<uint32_t> place;
    uint32_t lowest = 0, span = 0;
    uint16_t entrySection = 0; /* a relocatable file's: the code section its entry is in */
    /* Once placed: where the image lies in the host's memory. */
    unsigned char *placed = nullptr;
};

/* Reads and checks a program file, of the type asked for (ET_EXEC or ET_REL); false, with the line that
 * says what is wrong (the path included), when it is not a program the platform's loader would run. */
bool readElfImage(const std::string &path, uint16_t type, ElfImage &image, std::string &error);
/* The same, for bytes already read; `name` is how the line names them. */
bool checkElfImage(const std::string &name, uint16_t type, ElfImage &image, std::string &error);

/* Places the checked image at `memory` (at least `image.span` bytes, zero) and applies its relocations;
 * the code sections' pages are then made read-only and executable. */
bool placeElfImage(ElfImage &image, unsigned char *memory, std::string &error);

/* Where the placed image holds what was linked at `address` (for an executable), or at `offset` of
 * section `index` (for a relocatable file). */
uint32_t placedAddress(const ElfImage &image, uint32_t address);
/* A symbol's placed address; false when the file has no such symbol. */
bool symbolAddress(const ElfImage &image, const std::string &name, uint32_t &address);

} // namespace hosted

#endif
