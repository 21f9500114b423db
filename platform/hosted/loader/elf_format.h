/* SPDX-License-Identifier: MIT */
/* What the loader's reading and placing of a program file share: ELF's numbers for what the platform's
 * files hold, and its big-endian fields; nothing of the image made from a file. */
#ifndef MIVORA_HOSTED_ELF_FORMAT_H
#define MIVORA_HOSTED_ELF_FORMAT_H

#include <stdint.h>

namespace hosted
{
namespace elf
{

constexpr uint32_t SHT_SYMTAB_ = 2, SHT_STRTAB_ = 3, SHT_RELA_ = 4, SHT_NOBITS_ = 8;
constexpr uint32_t SHF_WRITE_ = 1, SHF_ALLOC_ = 2, SHF_EXECINSTR_ = 4;
constexpr uint16_t SHN_UNDEF_ = 0, SHN_ABS_ = 0xFFF1;
constexpr uint32_t R_PPC_ADDR32_ = 1, R_PPC_ADDR16_LO_ = 4, R_PPC_ADDR16_HA_ = 6, R_PPC_REL24_ = 10;

inline uint32_t be32(const unsigned char *p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}
inline uint16_t be16(const unsigned char *p)
{
    return (uint16_t)(p[0] << 8 | p[1]);
}
inline void put32(unsigned char *p, uint32_t v)
{
    p[0] = (unsigned char)(v >> 24);
    p[1] = (unsigned char)(v >> 16);
    p[2] = (unsigned char)(v >> 8);
    p[3] = (unsigned char)v;
}
inline void put16(unsigned char *p, uint16_t v)
{
    p[0] = (unsigned char)(v >> 8);
    p[1] = (unsigned char)v;
}

constexpr uint16_t ET_REL_ = 1, ET_EXEC_ = 2;

/* Where a relocation of a RELA section lies in its target section, as an offset into it: an executable's
 * relocations give addresses (`where` at or past the section's `targetAddress`), an object's offsets. */
inline bool relocationOffset(uint16_t fileType, uint32_t targetAddress, uint32_t where, uint32_t &offset)
{
    if (fileType == ET_EXEC_)
    {
        if (where < targetAddress)
            return false;
        offset = where - targetAddress;
    }
    else
        offset = where;
    return true;
}

} // namespace elf
} // namespace hosted

#endif
