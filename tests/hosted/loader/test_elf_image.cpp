/* SPDX-License-Identifier: MIT */
/* The loader's reading and placing of a program file, on files made here, field by field (elf_files.h):
 * an AmigaOS 4 executable (ELF type EXEC) and a MorphOS object (type REL), each small enough to know
 * every byte of. Each check of the file is shown at its edge, the last value taken beside the first
 * refused, and a placed file's relocated words are held to what the platform's relocations make of
 * them. (The loaders themselves run on PowerPC only, where tests/executables/ hold them to the real
 * programs; test_program_file.cpp holds their shared part natively.) */
#include "loader/elf_format.h"
#include "loader/elf_image.h"

#include "elf_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

using namespace hosted::elf;
using namespace elf_files;

/* The check's line for the file's bytes ("" when it takes them). */
std::string checked(const std::vector<unsigned char> &bytes, uint16_t type, hosted::ElfImage *out = nullptr)
{
    hosted::ElfImage image;
    image.bytes = bytes;
    std::string error;
    const bool taken = hosted::checkElfImage("\"prog\"", type, image, error);
    if (out)
        *out = image;
    if (taken)
        return error.empty() ? "" : "taken, yet said: " + error;
    return error.empty() ? "refused, saying nothing" : error;
}

/* Memory below 4 GiB, as the loaders place a file (its addresses are 32 bits), in whole pages: asked for
 * where the host's addresses are wider, any on a 32-bit host. */
#ifdef MAP_32BIT
constexpr int lowMapping = MAP_32BIT;
#else
constexpr int lowMapping = 0;
#endif

struct LowMemory
{
    explicit LowMemory(size_t size) : size((size + 4095) & ~(size_t)4095)
    {
        void *at = mmap(nullptr, this->size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | lowMapping,
                        -1, 0);
        memory = at == MAP_FAILED ? nullptr : (unsigned char *)at;
    }
    ~LowMemory()
    {
        if (memory)
            munmap(memory, size);
    }
    size_t size;
    unsigned char *memory;
};

/* The host's permissions of the page that holds `address` ("r-xp"), from /proc/self/maps. */
std::string permissionsAt(const void *address)
{
    std::string found = "unmapped";
    char line[256];
    FILE *maps = fopen("/proc/self/maps", "r");
    if (!maps)
        return "no /proc/self/maps";
    while (fgets(line, sizeof line, maps))
    {
        unsigned long from, to;
        char permissions[5];
        if (sscanf(line, "%lx-%lx %4s", &from, &to, permissions) == 3 && (uintptr_t)address >= from &&
            (uintptr_t)address < to)
            found = permissions;
    }
    fclose(maps);
    return found;
}

uint32_t wordAt(const unsigned char *p)
{
    return be32(p);
}

/* A line that the file's bytes are refused with, or "" when taken: one case of the table. */
struct Broken
{
    const char *what;
    uint16_t type;
    std::function<void(File &)> change;
    const char *says; /* "" where the file is taken */
};

/* A case as a test's name shows it (its padding is no part of it). */
void PrintTo(const Broken &broken, std::ostream *out)
{
    *out << broken.what;
}

class Refused : public ::testing::TestWithParam<Broken>
{
};

TEST_P(Refused, EachCheckAtItsEdge)
{
    const Broken &c = GetParam();
    File f = sample(c.type);
    c.change(f);
    /* Asked for the sample's type, whatever the file now says it is. */
    const std::string line = checked(f.build(), c.type);
    if (!*c.says)
    {
        EXPECT_EQ("", line) << c.what;
    }
    else
    {
        EXPECT_NE(std::string::npos, line.find(c.says)) << c.what << ": " << line;
    }
}

Section &named(File &f, int index)
{
    return f.sections[(size_t)index];
}

const Broken broken[] = {
    /* The header. */
    {"another machine", ET_EXEC_, [](File &f) { f.machine = 3; },
     "\"prog\" is for another machine (ELF machine 3), not PowerPC"},
    {"64-bit", ET_EXEC_, [](File &f) { f.elfClass = 2; }, "\"prog\" is not a 32-bit ELF file"},
    {"little-endian", ET_EXEC_, [](File &f) { f.byteOrder = 1; },
     "\"prog\" is little-endian: the platform's programs are big-endian"},
    {"an object where an executable is asked for", ET_EXEC_, [](File &f) { f.type = ET_REL_; },
     "\"prog\" is of ELF type 1, not an executable (ET_EXEC)"},
    {"an executable where an object is asked for", ET_REL_, [](File &f) { f.type = ET_EXEC_; },
     "\"prog\" is of ELF type 2, not a relocatable file (ET_REL)"},
    /* The section headers. */
    {"section headers of another size", ET_EXEC_, [](File &f) { f.headerSize = 39; },
     "its section headers lie outside the file"},
    {"section names in a table that is not one", ET_EXEC_, [](File &f) { f.shstrtab = f.symtab; },
     "its section names lie outside the file"},
    /* Sections in the file, and of a type. */
    {"a loaded section of no type", ET_EXEC_, [](File &f) { named(f, f.data).type = 0; },
     "section 3 is to be loaded but has no type"},
    {"a section of no type, not loaded, its offset anywhere", ET_EXEC_,
     [](File &f)
     {
         named(f, 0).offset = 0x7FFFFFFF;
         named(f, 0).fixedOffset = true;
         named(f, 0).size = 100;
     },
     ""},
    {"a section without bytes, its offset anywhere", ET_EXEC_,
     [](File &f)
     {
         named(f, f.bss).offset = 0x7FFFFFFF;
         named(f, f.bss).fixedOffset = true;
     },
     ""},
    /* The loaded sections. */
    {"code without its bytes", ET_EXEC_, [](File &f) { named(f, f.bss).flags |= SHF_EXECINSTR_; },
     "section .bss is code without its bytes in the file"},
    {"empty code without bytes", ET_EXEC_,
     [](File &f)
     {
         named(f, f.bss).flags |= SHF_EXECINSTR_;
         named(f, f.bss).size = 0;
     },
     ""},
    {"a section larger than the loader takes", ET_EXEC_,
     [](File &f) { named(f, f.bss).size = (16u << 20) + 1; }, "section .bss is larger than the loader takes"},
    {"a section of 16 MiB, as large as one is taken (the span with the others is not)", ET_EXEC_,
     [](File &f) { named(f, f.bss).size = 16u << 20; }, "its sections span more than the loader takes"},
    {"a section past the top of the address space", ET_EXEC_,
     [](File &f) { named(f, f.bss).address = 0xFFFFFFF0; }, "section .bss is larger than the loader takes"},
    {"a section that ends at the top of the address space", ET_EXEC_,
     [](File &f)
     {
         named(f, f.bss).address = 0xFFFFFFDF;
         named(f, f.bss).size = 0x20;
     },
     "its sections span more than the loader takes"},
    {"sections over one another by a byte", ET_EXEC_,
     [](File &f) { named(f, f.bss).address = dataAddress + 15; }, "sections .data and .bss overlap"},
    {"sections end to end", ET_EXEC_, [](File &f) { named(f, f.bss).address = dataAddress + 16; }, ""},
    {"an empty section inside another", ET_EXEC_,
     [](File &f) { addLoaded(f, ".empty", SHF_WRITE_, dataAddress + 8); }, ""},
    {"sections spanning 16 MiB", ET_EXEC_,
     [](File &f) { named(f, f.bss).size = (16u << 20) - (dataAddress + 16 - textAddress); }, ""},
    {"sections spanning a byte more", ET_EXEC_,
     [](File &f) { named(f, f.bss).size = (16u << 20) - (dataAddress + 16 - textAddress) + 1; },
     "its sections span more than the loader takes"},
    {"an object's sections spanning a byte more than 16 MiB", ET_REL_,
     [](File &f) { named(f, f.bss).size = (16u << 20) - 4096 - 16 + 1; },
     "its sections span more than the loader takes"},
    {"an object's sections spanning 16 MiB", ET_REL_,
     [](File &f) { named(f, f.bss).size = (16u << 20) - 4096 - 16; }, ""},
    {"nothing to load", ET_EXEC_,
     [](File &f)
     {
         for (Section &s : f.sections)
             s.flags &= ~SHF_ALLOC_;
     },
     "has no section to load"},
    /* The entry. */
    {"the entry at the code's last instruction", ET_EXEC_, [](File &f) { f.entry = textAddress + 28; }, ""},
    {"the entry just past the code", ET_EXEC_, [](File &f) { f.entry = textAddress + 32; },
     "its entry 0x1000020 lies outside its code"},
    {"the entry just before the code", ET_EXEC_, [](File &f) { f.entry = textAddress - 4; },
     "lies outside its code"},
    {"the entry in data", ET_EXEC_, [](File &f) { f.entry = dataAddress; }, "lies outside its code"},
    {"the entry in a section of code after the others", ET_EXEC_,
     [](File &f)
     {
         addLoaded(f, ".text.more", SHF_EXECINSTR_, dataAddress + 0x1000, code());
         f.entry = dataAddress + 0x1000 + 16;
     },
     ""},
    {"the entry between instructions", ET_EXEC_, [](File &f) { f.entry = textAddress + 2; },
     "its entry 0x1000002 is not on an instruction"},
    {"an object's entry past its code's start", ET_REL_, [](File &f) { f.entry = 4; },
     "its entry 0x4 lies outside its code"},
    /* The symbols. */
    {"a section's symbol naming a section past the last (no relocation uses it)", ET_EXEC_,
     [](File &f) {
         f.symbols.push_back({"", 0, 0x03, (uint16_t)f.sections.size()});
     },
     ""},
    {"a symbol table of 15-byte entries", ET_EXEC_, [](File &f) { named(f, f.symtab).entrySize = 15; },
     "its symbol table .symtab is not one"},
    {"a symbol table whose names are in no string table", ET_EXEC_,
     [](File &f) { named(f, f.symtab).link = (uint32_t)f.text; }, "its symbol table .symtab is not one"},
    {"a symbol table whose names are past the last section", ET_EXEC_,
     [](File &f) { named(f, f.symtab).link = (uint32_t)f.sections.size(); },
     "its symbol table .symtab is not one"},
    {"a second symbol table", ET_EXEC_,
     [](File &f)
     {
         Section again = named(f, f.symtab);
         again.name = ".symtab2";
         f.sections.push_back(again);
     },
     "has more than one symbol table"},
    /* The relocations. */
    {"relocations of 11 bytes", ET_EXEC_, [](File &f) { named(f, f.rela).entrySize = 11; },
     ".rela.text does not hold whole relocations"},
    {"relocating section 0", ET_EXEC_, [](File &f) { named(f, f.rela).info = 0; },
     ".rela.text relocates section 0, which the file does not have"},
    {"relocating a section past the last", ET_EXEC_,
     [](File &f) { named(f, f.rela).info = (uint32_t)f.sections.size(); },
     "relocates section 8, which the file does not have"},
    {"relocations of a section not loaded, and no other", ET_EXEC_,
     [](File &f) { named(f, f.rela).info = (uint32_t)f.strtab; },
     "has no relocations, without which it runs only where it was linked for"},
    {"no relocations", ET_EXEC_, [](File &f) { named(f, f.rela).type = 1; }, "has no relocations"},
    {"relocations naming no symbol table", ET_EXEC_,
     [](File &f) { named(f, f.rela).link = (uint32_t)f.strtab; }, ".rela.text names no symbol table"},
    {"relocations naming a table past the last", ET_EXEC_,
     [](File &f) { named(f, f.rela).link = (uint32_t)f.sections.size(); },
     ".rela.text names no symbol table"},
    {"a relocation of a kind the loader does not know", ET_EXEC_, [](File &f) { f.relocations[0].type = 5; },
     ".rela.text entry 0 is of relocation type 5, which the loader does not know"},
    {"a relocation of -fPIC code", ET_EXEC_, [](File &f) { f.relocations[1].type = 26; },
     ".rela.text entry 1 is of relocation type 26 (R_PPC_REL32), which code built with -fPIC has"},
    {"a call through the PLT", ET_EXEC_, [](File &f) { f.relocations[3].type = 18; },
     "entry 3 is of relocation type 18 (R_PPC_PLTREL24)"},
    {"a relocation naming symbol 0", ET_EXEC_, [](File &f) { f.relocations[0].symbol = 0; },
     ".rela.text entry 0 names symbol 0, which the file does not have"},
    {"a relocation naming a symbol past the last", ET_EXEC_, [](File &f) { f.relocations[0].symbol = 6; },
     ".rela.text entry 0 names symbol 6, which the file does not have"},
    {"a relocation naming the last symbol, undefined", ET_EXEC_, [](File &f) { f.relocations[0].symbol = 5; },
     ".rela.text entry 0 refers to \"undefined\", which is not defined in the file"},
    {"a relocation to a symbol in a section not loaded", ET_EXEC_,
     [](File &f) { f.symbols[1].section = (uint16_t)f.strtab; },
     "refers to \"data\", which is in no section the program loads"},
    {"a relocation to a symbol in a section past the last", ET_EXEC_,
     [](File &f) { f.symbols[1].section = 99; },
     "refers to \"data\", which is in no section the program loads"},
    {"a relocation to a symbol in the section just past the last", ET_EXEC_,
     [](File &f) { f.symbols[1].section = (uint16_t)f.sections.size(); },
     "refers to \"data\", which is in no section the program loads"},
    {"a relocation of the section's last word", ET_EXEC_,
     [](File &f) { f.relocations[4].where = textAddress + 28; }, ""},
    {"a word relocated over the section's end", ET_EXEC_,
     [](File &f) { f.relocations[4].where = textAddress + 29; },
     ".rela.text entry 4 (R_PPC_ADDR32 at 0x100001d) lies outside .text"},
    {"a half relocated over the section's end", ET_EXEC_,
     [](File &f) { f.relocations[2].where = textAddress + 31; },
     "(R_PPC_ADDR16_LO at 0x100001f) lies outside .text"},
    {"a half relocated at the section's end", ET_EXEC_,
     [](File &f) { f.relocations[2].where = textAddress + 30; }, ""},
    {"a relocation before its section", ET_EXEC_, [](File &f) { f.relocations[5].where = textAddress - 4; },
     "entry 5 (R_PPC_ADDR32 at 0xfffffc) lies outside .text"},
    {"an object's relocation past its section", ET_REL_, [](File &f) { f.relocations[3].where = 29; },
     "(R_PPC_REL24 at 0x1d) lies outside .text"},
    {"a relocation over another's last byte", ET_EXEC_,
     [](File &f) { f.relocations[5].where = textAddress + 23; },
     "entry 5 (R_PPC_ADDR32 at 0x1000017) relocates bytes another relocation does"},
    {"a relocation over another's first byte", ET_EXEC_,
     [](File &f) { f.relocations[1].where = textAddress + 3; }, "relocates bytes another relocation does"},
    {"halves side by side", ET_EXEC_, [](File &f) { f.relocations[2].where = textAddress + 4; }, ""},
};

INSTANTIATE_TEST_SUITE_P(ElfImage, Refused, ::testing::ValuesIn(broken),
                         [](const ::testing::TestParamInfo<Broken> &info)
                         {
                             std::string name;
                             for (const char *c = info.param.what; *c; ++c)
                                 name += isalnum((unsigned char)*c) ? *c : '_';
                             return name;
                         });

TEST(ElfImage, TheSamplesAreTakenWhole)
{
    for (uint16_t type : {ET_EXEC_, ET_REL_})
    {
        hosted::ElfImage image;
        File f = sample(type);
        EXPECT_EQ("", checked(f.build(), type, &image));
        ASSERT_EQ(f.sections.size(), image.sections.size());
        EXPECT_EQ(".text", image.sections[1].name);
        EXPECT_EQ(".shstrtab", image.sections.back().name);
        ASSERT_EQ(6u, image.symbols.size());
        EXPECT_EQ("main", image.symbols[2].name);
        /* A section's symbol is named by its section. */
        EXPECT_EQ(".bss", image.symbols[4].name);
        EXPECT_EQ(type, image.type);
    }
}

TEST(ElfImage, TheHeaderAndTheFileAtTheirEdges)
{
    const std::vector<unsigned char> whole = sample().build();
    EXPECT_EQ("\"prog\" is not an ELF file", checked({}, ET_EXEC_));
    EXPECT_EQ("\"prog\" is not an ELF file",
              checked(std::vector<unsigned char>(whole.begin(), whole.begin() + 51), ET_EXEC_));
    /* A header alone: 52 bytes are an ELF file's, whose section headers are then missing. */
    EXPECT_EQ("\"prog\": its section headers lie outside the file",
              checked(std::vector<unsigned char>(whole.begin(), whole.begin() + 52), ET_EXEC_));
    std::vector<unsigned char> magic = whole;
    magic[3] = 'G';
    EXPECT_EQ("\"prog\" is not an ELF file", checked(magic, ET_EXEC_));
    /* The headers end at the file's end (taken); a byte shorter, refused. */
    EXPECT_EQ("", checked(whole, ET_EXEC_));
    EXPECT_EQ("\"prog\": its section headers lie outside the file",
              checked(std::vector<unsigned char>(whole.begin(), whole.end() - 1), ET_EXEC_));
    std::vector<unsigned char> none = whole;
    hosted::elf::put16(none.data() + 48, 0);
    EXPECT_EQ("\"prog\": its section headers lie outside the file", checked(none, ET_EXEC_));
    std::vector<unsigned char> names = whole;
    hosted::elf::put16(names.data() + 50, (uint16_t)sample().sections.size());
    EXPECT_EQ("\"prog\": its section names lie outside the file", checked(names, ET_EXEC_));
}

TEST(ElfImage, SectionsAndNamesInsideTheFile)
{
    File f = sample();
    std::vector<unsigned char> bytes = f.build();
    const uint32_t headers = be32(bytes.data() + 32);
    const size_t dataHeader = headers + 40 * (size_t)f.data;
    /* .data's bytes ending at the file's end, then a byte past it. */
    hosted::elf::put32(bytes.data() + dataHeader + 16, (uint32_t)bytes.size() - 16);
    EXPECT_EQ("", checked(bytes, ET_EXEC_));
    hosted::elf::put32(bytes.data() + dataHeader + 16, (uint32_t)bytes.size() - 15);
    EXPECT_EQ("\"prog\": section 3 lies outside the file (16 bytes at " + std::to_string(bytes.size() - 15) +
                  " of " + std::to_string(bytes.size()) + ")",
              checked(bytes, ET_EXEC_));
    /* No bytes, at the file's very end: inside it. */
    hosted::elf::put32(bytes.data() + dataHeader + 16, (uint32_t)bytes.size());
    hosted::elf::put32(bytes.data() + dataHeader + 20, 0);
    EXPECT_EQ("", checked(bytes, ET_EXEC_));
    /* Its size past what 32 bits hold from its offset. */
    hosted::elf::put32(bytes.data() + dataHeader + 16, 16);
    hosted::elf::put32(bytes.data() + dataHeader + 20, 0xFFFFFFF8);
    EXPECT_NE(std::string::npos, checked(bytes, ET_EXEC_).find("section 3 lies outside the file"));

    /* A section's name: its last byte the table's NUL (taken); the table's last byte not a NUL, or the name
     * past the table (refused). */
    File g = sample();
    std::vector<unsigned char> named = g.build();
    const uint32_t at = be32(named.data() + 32);
    const uint32_t namesSize = (uint32_t)g.sections[(size_t)g.shstrtab].bytes.size();
    hosted::elf::put32(named.data() + at + 40 * 1, namesSize - 1);
    EXPECT_EQ("", checked(named, ET_EXEC_));
    hosted::elf::put32(named.data() + at + 40 * 1, namesSize);
    EXPECT_EQ("\"prog\": section 1 has a name outside the file", checked(named, ET_EXEC_));
    std::vector<unsigned char> unended = g.build();
    unended[g.sections[(size_t)g.shstrtab].offset + namesSize - 1] = 'x';
    /* And the byte after the table not a NUL either: the name is not looked for past the table. */
    ASSERT_LT(g.sections[(size_t)g.shstrtab].offset + namesSize, unended.size());
    unended[g.sections[(size_t)g.shstrtab].offset + namesSize] = 'y';
    hosted::elf::put32(unended.data() + at + 40 * 1, g.sections[(size_t)g.shstrtab].bytes.size() - 10);
    EXPECT_EQ("\"prog\": section 1 has a name outside the file", checked(unended, ET_EXEC_));
    /* A symbol's name the same way. */
    File s = sample();
    std::vector<unsigned char> symbols = s.build();
    const uint32_t stringsSize = (uint32_t)s.sections[(size_t)s.strtab].bytes.size();
    hosted::elf::put32(symbols.data() + s.sections[(size_t)s.symtab].offset + 16, stringsSize);
    EXPECT_EQ("\"prog\": symbol 1 has a name outside the file", checked(symbols, ET_EXEC_));
    hosted::elf::put32(symbols.data() + s.sections[(size_t)s.symtab].offset + 16, stringsSize - 1);
    EXPECT_EQ("", checked(symbols, ET_EXEC_));
    /* The table cut inside its last entry. */
    const uint32_t symtabHeader = be32(symbols.data() + 32) + 40 * (uint32_t)s.symtab;
    hosted::elf::put32(symbols.data() + symtabHeader + 20, 16 * 6 - 1);
    EXPECT_EQ("\"prog\": its symbol table .symtab is not one", checked(symbols, ET_EXEC_));
}

/* An object's sections, laid out as MorphOS's loader lays them: code first; the first writable section
 * on a page of its own; each other at 16 bytes; .sbss right after .sdata where the file puts it there. */
TEST(ElfImage, AnObjectsSectionsAreLaidOutOneAfterAnother)
{
    File f = sample(ET_REL_);
    Section rodata;
    rodata.name = ".rodata";
    rodata.flags = SHF_ALLOC_;
    rodata.bytes.assign(8, 0x70);
    const int rodataIndex = addSection(f, rodata);
    Section sdata;
    sdata.name = ".sdata";
    sdata.flags = SHF_ALLOC_ | SHF_WRITE_;
    sdata.bytes.assign(8, 0x5D);
    const int sdataIndex = addSection(f, sdata);
    Section sbss;
    sbss.name = ".sbss";
    sbss.type = SHT_NOBITS_;
    sbss.flags = SHF_ALLOC_ | SHF_WRITE_;
    sbss.address = 8; /* where the file says: right after .sdata's 8 bytes */
    sbss.size = 12;
    const int sbssIndex = addSection(f, sbss);
    Section apart = sbss;
    apart.name = ".sbss2";
    apart.address = 4; /* not after the section before it */
    const int apartIndex = addSection(f, apart);
    hosted::ElfImage image;
    ASSERT_EQ("", checked(f.build(), ET_REL_, &image));
    EXPECT_EQ(0u, image.place[(size_t)f.text]);
    EXPECT_EQ(4096u, image.place[(size_t)f.data]);
    EXPECT_EQ(4096u + 16, image.place[(size_t)f.bss]);
    EXPECT_EQ(4096u + 48, image.place[(size_t)rodataIndex]);
    EXPECT_EQ(4096u + 64, image.place[(size_t)sdataIndex]);
    EXPECT_EQ(4096u + 72, image.place[(size_t)sbssIndex]);
    EXPECT_EQ(4096u + 96, image.place[(size_t)apartIndex]);
    EXPECT_EQ(4096u + 108, image.span);
    EXPECT_EQ(1u, image.entrySection);
}

TEST(ElfImage, AnExecutablesSectionsLieAsLinked)
{
    hosted::ElfImage image;
    ASSERT_EQ("", checked(sample().build(), ET_EXEC_, &image));
    EXPECT_EQ(textAddress, image.lowest);
    EXPECT_EQ(dataAddress + 48 - textAddress, image.span);
    EXPECT_EQ(0u, image.place[1]);
    EXPECT_EQ(dataAddress - textAddress, image.place[3]);
    EXPECT_EQ(dataAddress + 16 - textAddress, image.place[4]);
}

/* Placed: each kind of relocation makes the word the platform's would, the instruction's other bits
 * kept; the code's pages read-only, the data's writable; symbols found where they were placed. */
TEST(ElfImage, APlacedFileIsRelocatedAsThePlatformRelocatesIt)
{
    for (uint16_t type : {ET_EXEC_, ET_REL_})
    {
        hosted::ElfImage image;
        File f = sample(type);
        ASSERT_EQ("", checked(f.build(), type, &image));
        LowMemory low(image.span);
        ASSERT_NE(nullptr, low.memory);
        std::string error;
        ASSERT_TRUE(hosted::placeElfImage(image, low.memory, error)) << error;
        const uint32_t base = (uint32_t)(uintptr_t)low.memory;
        const unsigned char *text = low.memory + image.place[1];
        const uint32_t data = base + image.place[(size_t)f.data], bss = base + image.place[(size_t)f.bss];
        EXPECT_EQ(data + 4 + 8, wordAt(text));
        const uint32_t paired = data + 4 + 0x8000;
        EXPECT_EQ(0x3D200000u | ((paired + 0x8000) >> 16), wordAt(text + 4)) << "the high half, its carry";
        EXPECT_EQ(0x39290000u | (paired & 0xFFFF), wordAt(text + 8));
        EXPECT_EQ(0x48000001u | 4, wordAt(text + 12)) << "the branch, four bytes on, its link bit kept";
        EXPECT_EQ(0x12345679u, wordAt(text + 20)) << "an absolute symbol is not moved";
        EXPECT_EQ(bss, wordAt(text + 24)) << "a section's symbol";
        EXPECT_EQ(0xDAu, low.memory[image.place[(size_t)f.data] + 15]) << "the data's bytes copied";
        EXPECT_EQ(0u, low.memory[image.place[(size_t)f.bss]]) << "the bss's left zero";
        /* The data stays writable. */
        low.memory[image.place[(size_t)f.data]] = 1;
        uint32_t address = 0;
        ASSERT_TRUE(hosted::symbolAddress(image, "main", address));
        EXPECT_EQ(base + image.place[1] + 16, address);
        ASSERT_TRUE(hosted::symbolAddress(image, "absolute", address));
        EXPECT_EQ(0x12345678u, address);
        EXPECT_FALSE(hosted::symbolAddress(image, "undefined", address));
        EXPECT_FALSE(hosted::symbolAddress(image, "nothing", address));
        if (type == ET_EXEC_)
        {
            EXPECT_EQ(base + 16, hosted::placedAddress(image, textAddress + 16));
        }
        /* The code's page is read-only and executable, by the host's own account. */
        EXPECT_EQ("r-xp", permissionsAt(text));
    }
}

/* Code of several pages: each of its pages read-only and executable, the last one too; the data's page
 * still writable. The object's image ends on a page's edge (its .bss fills the data's page). */
TEST(ElfImage, EveryPageOfThePlacedCodeIsReadOnly)
{
    for (uint16_t type : {ET_EXEC_, ET_REL_})
    {
        SCOPED_TRACE(type);
        hosted::ElfImage image;
        File f = sample(type);
        f.sections[(size_t)f.text].bytes.resize(3 * 4096 + 64, 0);
        if (type == ET_REL_)
            named(f, f.bss).size = 4096 - 16;
        ASSERT_EQ("", checked(f.build(), type, &image));
        if (type == ET_REL_)
        {
            ASSERT_EQ(0u, image.span % 4096) << image.span;
        }
        LowMemory low(image.span);
        ASSERT_NE(nullptr, low.memory);
        std::string error;
        ASSERT_TRUE(hosted::placeElfImage(image, low.memory, error)) << error;
        const size_t text = image.place[(size_t)f.text], size = image.sections[(size_t)f.text].size;
        for (size_t at = text; at < text + size; at += 4096)
            EXPECT_EQ("r-xp", permissionsAt(low.memory + at)) << "the code's byte " << at - text;
        EXPECT_EQ("r-xp", permissionsAt(low.memory + text + size - 1)) << "its last byte";
        EXPECT_EQ("rw-p", permissionsAt(low.memory + image.place[(size_t)f.data]));
    }
}

/* An executable whose code lies above its data: the code is placed past the data, and its relocations,
 * its branch and its symbols are worked out from where the code is placed, not from the image's start.
 * The data fills its page to the end and an empty writable section lies among the code: the code's page
 * is still made read-only. */
TEST(ElfImage, CodeAboveTheDataIsRelocatedFromWhereItIsPlaced)
{
    hosted::ElfImage image;
    File f = sample(ET_EXEC_);
    const uint32_t codeAt = dataAddress + 0x1000, moved = codeAt - textAddress;
    named(f, f.text).address = codeAt;
    f.entry = codeAt;
    for (Relocation &r : f.relocations)
        r.where += moved;
    f.symbols[2].value += moved; /* main */
    named(f, f.data).bytes.assign(0x1000, 0xDA);
    named(f, f.bss).address = codeAt + 0x1000;
    f.symbols[4].value = codeAt + 0x1000; /* .bss, by its section's symbol */
    addLoaded(f, ".empty", SHF_WRITE_, codeAt + 0x100);
    ASSERT_EQ("", checked(f.build(), ET_EXEC_, &image));
    LowMemory low(image.span);
    ASSERT_NE(nullptr, low.memory);
    std::string error;
    ASSERT_TRUE(hosted::placeElfImage(image, low.memory, error)) << error;
    ASSERT_EQ(0x1000u, image.place[(size_t)f.text]) << "the code placed past the data";
    const unsigned char *text = low.memory + image.place[(size_t)f.text];
    EXPECT_EQ(0x48000001u | 4, wordAt(text + 12)) << "the branch, four bytes on";
    const uint32_t base = (uint32_t)(uintptr_t)low.memory;
    uint32_t address = 0;
    ASSERT_TRUE(hosted::symbolAddress(image, "main", address));
    EXPECT_EQ(base + 0x1000 + 16, address);
    EXPECT_EQ("r-xp", permissionsAt(text)) << "the code's page";
    EXPECT_EQ("rw-p", permissionsAt(low.memory + image.place[(size_t)f.data] + 0xFFF)) << "the data's last";
    EXPECT_EQ("rw-p", permissionsAt(low.memory + image.place[(size_t)f.bss]));
}

/* A branch reaches 32 MiB either way: the last word taken on each side, one word more refused where it
 * is placed; a distance that is no whole instruction is refused too. */
TEST(ElfImage, ABranchReachesThirtyTwoMebibytesEitherWay)
{
    struct Reach
    {
        int32_t distance;
        bool taken;
    } reaches[] = {
        {0x1FFFFFC, true}, {0x2000000, false}, {-0x2000000, true}, {-0x2000004, false}, {6, false}};
    for (const Reach &reach : reaches)
    {
        File f = sample();
        /* The branch at .text+12 to main (at +16), its addend making up the rest. */
        f.relocations[3].addend = reach.distance - 4;
        hosted::ElfImage image;
        ASSERT_EQ("", checked(f.build(), ET_EXEC_, &image));
        LowMemory low(image.span);
        ASSERT_NE(nullptr, low.memory);
        std::string error;
        EXPECT_EQ(reach.taken, hosted::placeElfImage(image, low.memory, error)) << reach.distance;
        if (reach.taken)
        {
            EXPECT_EQ(0x48000001u | ((uint32_t)reach.distance & 0x03FFFFFC), wordAt(low.memory + 12));
        }
        else
        {
            EXPECT_EQ("a branch of .rela.text cannot reach its target", error);
        }
    }
}

/* Relocations of a section the program does not load (a debug build's) are not the loader's: checked for
 * nothing, applied to nothing. */
TEST(ElfImage, RelocationsOfASectionNotLoadedAreLeftAlone)
{
    File f = sample();
    Section debug;
    debug.name = ".debug_info";
    debug.bytes.assign(8, 0xDE);
    const int debugIndex = addSection(f, debug);
    Section rela;
    rela.name = ".rela.debug_info";
    rela.type = SHT_RELA_;
    rela.entrySize = 12;
    rela.info = (uint32_t)debugIndex;
    rela.link = 0; /* not even a symbol table */
    /* Its entry names what no loaded relocation may: a kind unknown, symbol 99, past the section. */
    put32(rela.bytes, 0x100);
    put32(rela.bytes, 99u << 8 | 85);
    put32(rela.bytes, 0);
    addSection(f, rela);
    hosted::ElfImage image;
    ASSERT_EQ("", checked(f.build(), ET_EXEC_, &image));
    LowMemory low(image.span);
    ASSERT_NE(nullptr, low.memory);
    std::string error;
    ASSERT_TRUE(hosted::placeElfImage(image, low.memory, error)) << error;
    EXPECT_EQ(0x48000001u | 4, wordAt(low.memory + 12));
}

/* A file read from its path: one that is not there, not a file, or larger than the loader takes is
 * refused by name before anything is read of it. */
TEST(ElfImage, AFileIsReadWholeFromItsPath)
{
    hosted::ElfImage image;
    std::string error;
    EXPECT_FALSE(hosted::readElfImage("/nonexistent/prog", ET_EXEC_, image, error));
    EXPECT_EQ("cannot read \"/nonexistent/prog\": No such file or directory", error);
    EXPECT_FALSE(hosted::readElfImage("/", ET_EXEC_, image, error));
    EXPECT_EQ("\"/\" is not a file", error);
    char path[] = "/tmp/mivora-elf-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::vector<unsigned char> bytes = sample().build();
    ASSERT_EQ((ssize_t)bytes.size(), write(fd, bytes.data(), bytes.size()));
    EXPECT_TRUE(hosted::readElfImage(path, ET_EXEC_, image, error)) << error;
    /* 16 MiB is the most it takes (what follows the file's sections is no part of them); a byte more is
     * refused by the size alone. */
    ASSERT_EQ(0, ftruncate(fd, 16 << 20));
    image = hosted::ElfImage();
    EXPECT_TRUE(hosted::readElfImage(path, ET_EXEC_, image, error)) << error;
    ASSERT_EQ(0, ftruncate(fd, (16 << 20) + 1));
    EXPECT_FALSE(hosted::readElfImage(path, ET_EXEC_, image, error));
    EXPECT_EQ("\"" + std::string(path) + "\" is larger than 16 MiB", error);
    close(fd);
    unlink(path);
}

} // namespace
