/* SPDX-License-Identifier: MIT */
/* A program file read and checked whole, before anything of it is placed (elf_image.h). */
#include "elf_format.h"
#include "elf_image.h"

#include "machine/format.h"

#include <errno.h>

#include <algorithm>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hosted
{

using namespace elf;

namespace
{

/* Larger than any program of the platform's that this machine could hold. */
constexpr uint32_t largestImage = 16u << 20;

std::string hex(uint32_t value)
{
    char text[16];
    snprintf(text, sizeof text, "0x%x", value);
    return text;
}

bool inside(uint64_t offset, uint64_t length, uint64_t size)
{
    return offset <= size && length <= size - offset;
}

/* The string at `offset` of string table `table`, if it lies inside it. */
bool stringAt(const ElfImage &image, const ElfSection &table, uint32_t offset, std::string &out)
{
    if (offset >= table.size)
        return false;
    const char *start = (const char *)image.bytes.data() + table.offset + offset;
    const size_t length = strnlen(start, table.size - offset);
    if (length == table.size - offset)
        return false;
    out.assign(start, length);
    return true;
}

const char *relocationName(uint32_t type)
{
    return type == R_PPC_ADDR32_      ? "R_PPC_ADDR32"
           : type == R_PPC_ADDR16_LO_ ? "R_PPC_ADDR16_LO"
           : type == R_PPC_ADDR16_HA_ ? "R_PPC_ADDR16_HA"
                                      : "R_PPC_REL24";
}

/* The kinds a file built with -fPIC has, and one built without it does not: named in the refusal, with
 * the way out. */
const char *positionIndependentKind(uint32_t type)
{
    return type == 18 ? "R_PPC_PLTREL24" : type == 26 ? "R_PPC_REL32" : nullptr;
}

uint32_t relocationWidth(uint32_t type)
{
    return type == R_PPC_ADDR32_ || type == R_PPC_REL24_ ? 4 : 2;
}

/* One relocation section's entries, when it relocates a section the program loads (`applies`); the
 * relocations of other sections (a debug build's) are not the loader's, and are left as they are. Each
 * entry relocates bytes of its own (`relocated`, one flag per byte of the image): a file cannot make the
 * check's work larger than its image. */
bool checkRelocations(const std::string &name, ElfImage &image, size_t index, std::vector<bool> &relocated,
                      bool &applies, std::string &error)
{
    const ElfSection &rela = image.sections[index];
    const std::string what = name + ": " + rela.name;
    applies = false;
    if (rela.entrySize != 12 || rela.size % 12)
        return error = what + " does not hold whole relocations", false;
    if (rela.info == 0 || rela.info >= image.sections.size())
        return error = what + " relocates section " + std::to_string(rela.info) +
                       ", which the file does not have",
               false;
    if (!(image.sections[rela.info].flags & SHF_ALLOC_))
        return true;
    applies = true;
    if (rela.link >= image.sections.size() || image.sections[rela.link].type != SHT_SYMTAB_)
        return error = what + " names no symbol table", false;
    const ElfSection &target = image.sections[rela.info];
    for (uint32_t at = 0; at < rela.size; at += 12)
    {
        const unsigned char *entry = image.bytes.data() + rela.offset + at;
        const uint32_t where = be32(entry), info = be32(entry + 4), type = info & 0xFF, symbol = info >> 8;
        const std::string which = what + " entry " + std::to_string(at / 12);
        if (const char *kind = positionIndependentKind(type))
            return error = which + " is of relocation type " + std::to_string(type) + " (" + kind +
                           "), which code built with -fPIC has and the loader does not relocate: build the "
                           "program without -fPIC",
                   false;
        if (type != R_PPC_ADDR32_ && type != R_PPC_ADDR16_LO_ && type != R_PPC_ADDR16_HA_ &&
            type != R_PPC_REL24_)
            return error = which + " is of relocation type " + std::to_string(type) +
                           ", which the loader does not know",
                   false;
        if (symbol == 0 || symbol >= image.symbols.size())
            return error =
                       which + " names symbol " + std::to_string(symbol) + ", which the file does not have",
                   false;
        const ElfSymbol &s = image.symbols[symbol];
        if (s.section == SHN_UNDEF_)
            return error = which + " refers to " + quoted(s.name.c_str(), std::string::npos) +
                           ", which is not defined in the file",
                   false;
        if (s.section != SHN_ABS_ &&
            (s.section >= image.sections.size() || !(image.sections[s.section].flags & SHF_ALLOC_)))
            return error = which + " refers to " + quoted(s.name.c_str(), std::string::npos) +
                           ", which is in no section the program loads",
                   false;
        uint32_t offset;
        const uint32_t width = relocationWidth(type);
        if (!relocationOffset(image.type, target.address, where, offset) ||
            !inside(offset, width, target.size))
            return error = which + " (" + relocationName(type) + " at " + hex(where) + ") lies outside " +
                           target.name,
                   false;
        const size_t first = (size_t)image.place[rela.info] + offset;
        for (size_t byte = first; byte < first + width; ++byte)
        {
            if (relocated[byte])
                return error = which + " (" + relocationName(type) + " at " + hex(where) +
                               ") relocates bytes another relocation does",
                       false;
            relocated[byte] = true;
        }
    }
    return true;
}

} // namespace

bool readElfImage(const std::string &path, uint16_t type, ElfImage &image, std::string &error)
{
    const std::string name = quoted(path.c_str(), std::string::npos);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return error = "cannot read " + name + ": " + strerror(errno), false;
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
    {
        close(fd);
        return error = name + " is not a file", false;
    }
    if ((uint64_t)status.st_size > largestImage)
    {
        close(fd);
        return error = name + " is larger than " + std::to_string(largestImage >> 20) + " MiB", false;
    }
    image.bytes.resize((size_t)status.st_size);
    size_t got = 0;
    while (got < image.bytes.size())
    {
        const ssize_t n = read(fd, image.bytes.data() + got, image.bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            const int why = n < 0 ? errno : EIO;
            close(fd);
            return error = "cannot read " + name + ": " + strerror(why), false;
        }
        got += (size_t)n;
    }
    close(fd);
    return checkElfImage(name, type, image, error);
}

namespace
{

/* The file's header: an ELF file for 32-bit big-endian PowerPC, of the type asked for. */
bool checkHeader(const std::string &name, uint16_t type, ElfImage &image, std::string &error)
{
    const unsigned char *b = image.bytes.data();
    if (image.bytes.size() < 52 || memcmp(b, "\177ELF", 4) != 0)
        return error = name + " is not an ELF file", false;
    if (b[4] != 1)
        return error = name + " is not a 32-bit ELF file", false;
    if (b[5] != 2)
        return error = name + " is little-endian: the platform's programs are big-endian", false;
    if (be16(b + 18) != 20)
        return error = name + " is for another machine (ELF machine " + std::to_string(be16(b + 18)) +
                       "), not PowerPC",
               false;
    image.type = be16(b + 16);
    if (image.type != type)
        return error = name + " is of ELF type " + std::to_string(image.type) + ", not " +
                       (type == ET_EXEC_ ? "an executable (ET_EXEC)" : "a relocatable file (ET_REL)"),
               false;
    image.entry = be32(b + 24);
    return true;
}

/* The section headers, each section's bytes inside the file, and their names. */
bool readSections(const std::string &name, ElfImage &image, std::string &error)
{
    const unsigned char *b = image.bytes.data();
    const size_t size = image.bytes.size();
    const uint32_t sectionsAt = be32(b + 32);
    const uint16_t entrySize = be16(b + 46), count = be16(b + 48), namesIndex = be16(b + 50);
    if (count == 0 || entrySize != 40 || !inside(sectionsAt, (uint64_t)count * 40, size))
        return error = name + ": its section headers lie outside the file", false;
    for (uint16_t i = 0; i < count; ++i)
    {
        const unsigned char *h = b + sectionsAt + (size_t)i * 40;
        ElfSection s;
        s.type = be32(h + 4);
        s.flags = be32(h + 8);
        s.address = be32(h + 12);
        s.offset = be32(h + 16);
        s.size = be32(h + 20);
        s.link = be32(h + 24);
        s.info = be32(h + 28);
        s.entrySize = be32(h + 36);
        s.name = std::to_string(i);
        image.sections.push_back(s);
        if (s.type == 0 && (s.flags & SHF_ALLOC_))
            return error = name + ": section " + std::to_string(i) + " is to be loaded but has no type",
                   false;
        if (s.type != SHT_NOBITS_ && s.type != 0 && !inside(s.offset, s.size, size))
            return error = name + ": section " + std::to_string(i) + " lies outside the file (" +
                           std::to_string(s.size) + " bytes at " + std::to_string(s.offset) + " of " +
                           std::to_string(size) + ")",
                   false;
    }
    if (namesIndex >= count || image.sections[namesIndex].type != SHT_STRTAB_)
        return error = name + ": its section names lie outside the file", false;
    for (uint16_t i = 1; i < count; ++i)
        if (!stringAt(image, image.sections[namesIndex], be32(b + sectionsAt + (size_t)i * 40),
                      image.sections[i].name))
            return error = name + ": section " + std::to_string(i) + " has a name outside the file", false;
    return true;
}

/* An executable's loaded sections, where it was linked to have them: none over another, all within the
 * span the loader takes; each placed at its distance from the lowest. */
bool placeAsLinked(const std::string &name, ElfImage &image, uint32_t lowest, uint32_t highest,
                   std::string &error)
{
    const size_t count = image.sections.size();
    if (lowest == UINT32_MAX)
        return error = name + " has no section to load", false;
    /* In the order of their addresses, each ends before the next begins. */
    std::vector<uint16_t> byAddress;
    for (uint16_t i = 1; i < count; ++i)
        if ((image.sections[i].flags & SHF_ALLOC_) && image.sections[i].size > 0)
            byAddress.push_back(i);
    std::sort(byAddress.begin(), byAddress.end(),
              [&](uint16_t a, uint16_t b) { return image.sections[a].address < image.sections[b].address; });
    for (size_t k = 1; k < byAddress.size(); ++k)
    {
        const ElfSection &before = image.sections[byAddress[k - 1]], &after = image.sections[byAddress[k]];
        if (before.address + before.size > after.address)
            return error = name + ": sections " + before.name + " and " + after.name + " overlap", false;
    }
    if (highest - lowest > largestImage)
        return error = name + ": its sections span more than the loader takes", false;
    image.lowest = lowest;
    image.span = highest - lowest;
    for (uint16_t i = 1; i < count; ++i)
        image.place[i] = image.sections[i].address - lowest;
    return true;
}

/* The loaded sections: inside the image's span, none larger than the loader takes, none over another,
 * code only where the file has its bytes. An executable's lie where it was linked; an object's are laid
 * out here, one after another. */
bool layOutSections(const std::string &name, ElfImage &image, std::string &error)
{
    const size_t count = image.sections.size();
    const bool executable = image.type == ET_EXEC_;
    uint32_t lowest = UINT32_MAX, highest = 0;
    uint64_t laid = 0; /* sections without bytes may add up past 32 bits */
    bool wroteData = false;
    image.place.assign(count, 0);
    for (uint16_t i = 1; i < count; ++i)
    {
        const ElfSection &s = image.sections[i];
        if (!(s.flags & SHF_ALLOC_))
            continue;
        if (s.size > largestImage || (executable && s.address > UINT32_MAX - s.size))
            return error = name + ": section " + s.name + " is larger than the loader takes", false;
        if ((s.flags & SHF_EXECINSTR_) && s.type == SHT_NOBITS_ && s.size > 0)
            return error = name + ": section " + s.name + " is code without its bytes in the file", false;
        if (executable)
        {
            lowest = s.address < lowest ? s.address : lowest;
            highest = s.address + s.size > highest ? s.address + s.size : highest;
        }
        else if (s.type == SHT_NOBITS_ && s.address != 0 && i > 1 &&
                 image.sections[i - 1].type != SHT_NOBITS_ && s.address == image.sections[i - 1].size)
        {
            /* .sbss right after .sdata, as the file says: the program reaches both from one base. */
            image.place[i] = image.place[i - 1] + image.sections[i - 1].size;
            laid = (uint64_t)image.place[i] + s.size;
        }
        else
        {
            /* Code and data on pages of their own: the code's are made read-only and executable. */
            const uint32_t alignment = (s.flags & SHF_WRITE_) && !wroteData ? 4096 : 16;
            wroteData = wroteData || (s.flags & SHF_WRITE_);
            laid = (laid + alignment - 1) & ~(uint64_t)(alignment - 1);
            image.place[i] = (uint32_t)laid;
            laid += s.size;
        }
        if (laid > largestImage)
            return error = name + ": its sections span more than the loader takes", false;
    }
    if (executable)
        return placeAsLinked(name, image, lowest, highest, error);
    image.lowest = 0;
    image.span = (uint32_t)laid;
    return true;
}

/* The entry: inside a section of code (an object's at its start), on an instruction. */
bool checkEntry(const std::string &name, ElfImage &image, std::string &error)
{
    const bool executable = image.type == ET_EXEC_;
    bool entryInCode = false;
    for (uint16_t i = 1; i < image.sections.size(); ++i)
    {
        const ElfSection &s = image.sections[i];
        const uint32_t start = executable ? s.address : 0;
        if ((s.flags & SHF_ALLOC_) && (s.flags & SHF_EXECINSTR_) && image.entry >= start &&
            image.entry - start < s.size && (executable || image.entry == 0))
        {
            entryInCode = true;
            if (!executable)
                image.entrySection = i;
            break;
        }
    }
    if (!entryInCode)
        return error = name + ": its entry " + hex(image.entry) + " lies outside its code", false;
    if (image.entry % 4)
        return error = name + ": its entry " + hex(image.entry) + " is not on an instruction", false;
    return true;
}

/* The symbols, which the relocations name, with their names: of the file's one symbol table, as the
 * platform's linker writes it. */
bool readSymbols(const std::string &name, ElfImage &image, std::string &error)
{
    const size_t count = image.sections.size();
    bool read = false;
    for (uint16_t i = 1; i < count; ++i)
    {
        const ElfSection &s = image.sections[i];
        if (s.type != SHT_SYMTAB_)
            continue;
        if (read)
            return error = name + " has more than one symbol table", false;
        read = true;
        if (s.entrySize != 16 || s.size % 16 || s.link >= count || image.sections[s.link].type != SHT_STRTAB_)
            return error = name + ": its symbol table " + s.name + " is not one", false;
        image.symbols.clear();
        for (uint32_t at = 0; at < s.size; at += 16)
        {
            const unsigned char *e = image.bytes.data() + s.offset + at;
            ElfSymbol symbol;
            if (!stringAt(image, image.sections[s.link], be32(e), symbol.name))
                return error = name + ": symbol " + std::to_string(at / 16) + " has a name outside the file",
                       false;
            symbol.value = be32(e + 4);
            symbol.section = be16(e + 14);
            /* A section's symbol (STT_SECTION, the low half of its info byte) is named by its section. */
            if ((e[12] & 0xF) == 3 && symbol.name.empty() && symbol.section < count)
                symbol.name = image.sections[symbol.section].name;
            image.symbols.push_back(symbol);
        }
    }
    return true;
}

/* Every relocation section, and at least one: the loader places a file where it has room, never where
 * it was linked for, and moves the file's references by its relocations, which the platform's linker
 * keeps in every program file. */
bool checkAllRelocations(const std::string &name, ElfImage &image, std::string &error)
{
    bool relocated = false;
    std::vector<bool> relocatedBytes(image.span);
    for (uint16_t i = 1; i < image.sections.size(); ++i)
        if (image.sections[i].type == SHT_RELA_)
        {
            bool applies;
            if (!checkRelocations(name, image, i, relocatedBytes, applies, error))
                return false;
            relocated = relocated || applies;
        }
    if (!relocated)
        return error = name + " has no relocations, without which it runs only where it was linked for",
               false;
    return true;
}

} // namespace

bool checkElfImage(const std::string &name, uint16_t type, ElfImage &image, std::string &error)
{
    image.sections.clear();
    image.symbols.clear();
    return checkHeader(name, type, image, error) && readSections(name, image, error) &&
           layOutSections(name, image, error) && checkEntry(name, image, error) &&
           readSymbols(name, image, error) && checkAllRelocations(name, image, error);
}

} // namespace hosted
