// A loaded deliverable's writable memory put back as it stood right after
// loading, so that it starts every input as a freshly loaded one.
//
// Unloading and loading it again would do the same, but libFuzzer keeps the
// address of every module's coverage counters from the start and clears
// them before each input: the deliverable must stay where it was loaded. So
// its writable sections (from the ELF file's section headers) are copied
// once and put back before each input: pages that were all zero are
// dropped with madvise, which the kernel refills with zeros, the others
// copied. The coverage counters' own sections and the parts made read-only
// after relocation are left alone.
#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_support.h"

namespace fuzz_support {
namespace {

// The writable memory as loaded, in pieces that are put back alike: runs of
// whole pages of zeros that are dropped, and bytes copied back.
struct Piece {
    uintptr_t start;
    uintptr_t end;
    bool drop;
    size_t bytes_at;  // in kept_bytes, for a piece that is copied
};

std::vector<Piece> pieces;
std::vector<unsigned char> kept_bytes;

// Copies that neither the sanitizers check nor the fuzzer's coverage counts
// nor the compiler turns into a memcpy: the ranges hold the sanitizers' own
// poisoned guards and redzones.
#if defined(__clang__)
#define UNCHECKED __attribute__((no_sanitize("address", "undefined", "coverage")))
#else
#define UNCHECKED __attribute__((no_sanitize("address", "undefined")))
#endif
UNCHECKED void raw_copy(uintptr_t to, uintptr_t from, size_t size)
{
    size_t i = 0;
    if (to % 8 == from % 8) {
        for (; i < size && (to + i) % 8 != 0; ++i) {
            reinterpret_cast<volatile unsigned char *>(to)[i] =
                reinterpret_cast<const volatile unsigned char *>(from)[i];
        }
        for (; i + 8 <= size; i += 8) {
            *reinterpret_cast<volatile uint64_t *>(to + i) =
                *reinterpret_cast<const volatile uint64_t *>(from + i);
        }
    }
    for (; i < size; ++i) {
        reinterpret_cast<volatile unsigned char *>(to)[i] =
            reinterpret_cast<const volatile unsigned char *>(from)[i];
    }
}

void add_copied(uintptr_t start, uintptr_t end)
{
    if (!pieces.empty() && !pieces.back().drop && pieces.back().end == start) {
        pieces.back().end = end;
    } else {
        pieces.push_back(Piece{start, end, false, kept_bytes.size()});
    }
    const size_t at = kept_bytes.size();
    kept_bytes.resize(at + (end - start));
    raw_copy(reinterpret_cast<uintptr_t>(kept_bytes.data() + at), start, end - start);
}

struct Module {
    const std::string *path;
    uintptr_t bias = 0;
    uintptr_t relro_start = 0;
    uintptr_t relro_end = 0;
    bool found = false;
};

int find_module(dl_phdr_info *info, size_t, void *data)
{
    Module *module = static_cast<Module *>(data);
    if (info->dlpi_name == nullptr || *module->path != info->dlpi_name) {
        return 0;
    }
    module->found = true;
    module->bias = info->dlpi_addr;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr) &segment = info->dlpi_phdr[i];
        if (segment.p_type == PT_GNU_RELRO) {
            module->relro_start = info->dlpi_addr + segment.p_vaddr;
            module->relro_end = module->relro_start + segment.p_memsz;
        }
    }
    return 1;
}

std::string section_name(const std::string &file, const Elf64_Shdr &names, uint32_t at)
{
    const size_t offset = size_t(names.sh_offset) + at;
    if (offset >= file.size()) {
        return "";
    }
    return std::string(file.c_str() + offset);
}

// may_drop: the range is zeros at loading (a NOBITS section), so its
// whole pages of zeros come back as zeros when dropped.
void add_range(uintptr_t start, uintptr_t end, const Module &module, bool may_drop)
{
    // The read-only part after relocation lies in front of the rest.
    if (start < module.relro_end && end > module.relro_start) {
        start = std::max(start, module.relro_end);
    }
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    while (start < end) {
        const uintptr_t page_start = (start + page - 1) / page * page;
        uintptr_t zeros_end = page_start;
        while (may_drop && zeros_end + page <= end) {
            std::vector<unsigned char> bytes(page);
            raw_copy(reinterpret_cast<uintptr_t>(bytes.data()), zeros_end, page);
            if (std::any_of(bytes.begin(), bytes.end(), [](unsigned char b) { return b != 0; })) {
                break;
            }
            zeros_end += page;
        }
        if (zeros_end > page_start) {
            if (page_start > start) {
                add_copied(start, page_start);
            }
            pieces.push_back(Piece{page_start, zeros_end, true, 0});
            start = zeros_end;
            continue;
        }
        // Up to the next page of zeros, or the end.
        const uintptr_t copy_end = std::min(end, page_start + page);
        add_copied(start, copy_end);
        start = copy_end;
    }
}

}  // namespace

void keep_as_loaded(const std::string &path)
{
    Module module;
    module.path = &path;
    dl_iterate_phdr(find_module, &module);
    std::ifstream in(path, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!module.found || file.size() < sizeof(Elf64_Ehdr)) {
        finding("cannot find the loaded module " + path);
    }
    Elf64_Ehdr header;
    std::memcpy(&header, file.data(), sizeof header);
    const size_t headers_end = size_t(header.e_shoff) + size_t(header.e_shnum) * sizeof(Elf64_Shdr);
    if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr) ||
        headers_end > file.size() || header.e_shstrndx >= header.e_shnum) {
        finding("cannot read the sections of " + path);
    }
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    std::memcpy(sections.data(), file.data() + header.e_shoff,
                sections.size() * sizeof(Elf64_Shdr));
    for (const Elf64_Shdr &section : sections) {
        const std::string name = section_name(file, sections[header.e_shstrndx], section.sh_name);
        if ((section.sh_flags & SHF_ALLOC) == 0 || (section.sh_flags & SHF_WRITE) == 0 ||
            (section.sh_flags & SHF_TLS) != 0 || name.rfind("__sancov", 0) == 0 ||
            section.sh_size == 0) {
            continue;
        }
        const uintptr_t start = module.bias + section.sh_addr;
        add_range(start, start + section.sh_size, module, section.sh_type == SHT_NOBITS);
    }
}

UNCHECKED void back_as_loaded()
{
    for (const Piece &piece : pieces) {
        if (!piece.drop) {
            raw_copy(piece.start, reinterpret_cast<uintptr_t>(kept_bytes.data() + piece.bytes_at),
                     piece.end - piece.start);
        } else if (madvise(reinterpret_cast<void *>(piece.start), piece.end - piece.start,
                           MADV_DONTNEED) != 0) {
            finding("cannot drop the pages of a deliverable's tables");
        }
    }
}

}  // namespace fuzz_support
