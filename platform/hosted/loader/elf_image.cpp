/* SPDX-License-Identifier: MIT */
#include "elf_image.h"

#include "elf_format.h"

#include "machine/memory.h"

#include <errno.h>
#include <string.h>

#include <vector>

namespace hosted
{

using namespace elf;

bool placeElfImage(ElfImage &image, unsigned char *memory, std::string &error)
{
    image.placed = memory;
    const uint32_t base = (uint32_t)(uintptr_t)memory;
    for (size_t i = 1; i < image.sections.size(); ++i)
    {
        const ElfSection &s = image.sections[i];
        if ((s.flags & SHF_ALLOC_) && s.type != SHT_NOBITS_)
            memcpy(memory + image.place[i], image.bytes.data() + s.offset, s.size);
    }
    for (size_t i = 1; i < image.sections.size(); ++i)
    {
        const ElfSection &rela = image.sections[i];
        /* A relocation of a section the program does not load (a debug build's) is not the loader's. */
        if (rela.type != SHT_RELA_ || !(image.sections[rela.info].flags & SHF_ALLOC_))
            continue;
        const ElfSection &target = image.sections[rela.info];
        for (uint32_t at = 0; at < rela.size; at += 12)
        {
            const unsigned char *entry = image.bytes.data() + rela.offset + at;
            const uint32_t where = be32(entry), info = be32(entry + 4), type = info & 0xFF;
            const int32_t addend = (int32_t)be32(entry + 8);
            const ElfSymbol &symbol = image.symbols[info >> 8];
            uint32_t symbolValue = symbol.value;
            if (symbol.section != SHN_ABS_)
                symbolValue = base + image.place[symbol.section] +
                              (symbol.value - image.sections[symbol.section].address);
            uint32_t offset = 0;
            relocationOffset(image.type, target.address, where, offset);
            unsigned char *p = memory + image.place[rela.info] + offset;
            const uint32_t value = symbolValue + (uint32_t)addend,
                           at32 = base + image.place[rela.info] + offset;
            if (type == R_PPC_ADDR32_)
                put32(p, value);
            else if (type == R_PPC_ADDR16_LO_)
                put16(p, (uint16_t)value);
            else if (type == R_PPC_ADDR16_HA_)
                put16(p, (uint16_t)((value + 0x8000) >> 16));
            else
            {
                const int32_t distance = (int32_t)(value - at32);
                if (distance < -0x2000000 || distance >= 0x2000000 || (distance & 3))
                    return error = "a branch of " + rela.name + " cannot reach its target", false;
                put32(p, (be32(p) & 0xFC000003u) | ((uint32_t)distance & 0x03FFFFFCu));
            }
        }
    }
    /* Pages that hold no writable section become read-only and executable. */
    const size_t page = memoryPageSize();
    std::vector<bool> writable((image.span + page - 1) / page);
    for (size_t i = 1; i < image.sections.size(); ++i)
    {
        const ElfSection &s = image.sections[i];
        if ((s.flags & SHF_ALLOC_) && (s.flags & SHF_WRITE_) && s.size > 0)
            for (size_t at = image.place[i] / page; at * page < (size_t)image.place[i] + s.size; ++at)
                writable[at] = true;
    }
    for (size_t at = 0; at < writable.size(); ++at)
        if (!writable[at] && !protectProgramCode(memory + at * page, page))
            return error = std::string("the program's code cannot be made executable: ") + strerror(errno),
                   false;
    return true;
}

uint32_t placedAddress(const ElfImage &image, uint32_t address)
{
    return (uint32_t)(uintptr_t)image.placed + (address - image.lowest);
}

bool symbolAddress(const ElfImage &image, const std::string &name, uint32_t &address)
{
    for (const ElfSymbol &symbol : image.symbols)
        if (symbol.name == name && symbol.section != SHN_UNDEF_)
        {
            address = symbol.section == SHN_ABS_
                          ? symbol.value
                          : (uint32_t)(uintptr_t)image.placed + image.place[symbol.section] +
                                (symbol.value - image.sections[symbol.section].address);
            return true;
        }
    return false;
}

} // namespace hosted
