// SPDX-License-Identifier: BSD-2-Clause
#include "elf.hpp"

#include <fcntl.h>
#include <gelf.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// The ABI tag note has this type under both owners, "GNU" and "FreeBSD".
constexpr std::uint32_t abi_tag_note = 1;

// One section: its header, and its contents in the host's byte order.
struct Section {
	GElf_Shdr header;
	Elf_Data *data;
};

// An open ELF file, through libelf, which reads either class in either byte
// order.
class ElfFile
{
public:
	explicit ElfFile(const std::string &path) : path_(path)
	{
		if (elf_version(EV_CURRENT) == EV_NONE)
			throw std::runtime_error(
			    std::string("libelf: ") + elf_errmsg(-1));
		descriptor_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
		if (descriptor_ == -1)
			throw std::runtime_error("cannot read " + path);
		elf_ = elf_begin(descriptor_, ELF_C_READ, nullptr);
		if (elf_ == nullptr || elf_kind(elf_) != ELF_K_ELF) {
			close_all();
			throw std::runtime_error("not an ELF file: " + path);
		}
	}
	ElfFile(const ElfFile &) = delete;
	ElfFile &operator=(const ElfFile &) = delete;
	ElfFile(ElfFile &&) = delete;
	ElfFile &operator=(ElfFile &&) = delete;
	~ElfFile() { close_all(); }

	[[nodiscard]] ElfFacts facts() const
	{
		GElf_Ehdr header;
		if (gelf_getehdr(elf_, &header) == nullptr)
			fail();
		// libelf reads what a file has; the tables it lacks would
		// only look empty.
		std::size_t size = 0;
		if (elf_rawfile(elf_, &size) == nullptr)
			fail();
		const auto within = [size](std::uint64_t offset,
		                        std::uint64_t count,
		                        std::uint64_t each) {
			return offset <= size && count * each <= size - offset;
		};
		if (!within(
		        header.e_shoff, header.e_shnum, header.e_shentsize) ||
		    !within(header.e_phoff, header.e_phnum, header.e_phentsize))
			throw std::runtime_error(
			    path_ + ": truncated ELF file");
		ElfFacts facts;
		facts.elf_class = gelf_getclass(elf_) == ELFCLASS64 ? 64 : 32;
		facts.os_abi = header.e_ident[EI_OSABI];
		facts.machine = header.e_machine;
		facts.interpreter = interpreter();
		facts.needed = needed();
		facts.sections = section_names();
		facts.abi_notes = abi_notes();
		facts.undefined = undefined();
		facts.import_versions = import_versions();
		return facts;
	}

private:
	[[noreturn]] void fail() const
	{
		throw std::runtime_error(path_ + ": " + elf_errmsg(-1));
	}

	void close_all()
	{
		elf_end(elf_);
		close(descriptor_);
	}

	// The sections of a type, in the file's order.
	[[nodiscard]] std::vector<Section> sections(std::uint32_t type) const
	{
		std::vector<Section> found;
		for (Elf_Scn *s = elf_nextscn(elf_, nullptr); s != nullptr;
		     s = elf_nextscn(elf_, s)) {
			Section section {};
			if (gelf_getshdr(s, &section.header) == nullptr)
				fail();
			if (section.header.sh_type != type)
				continue;
			section.data = elf_getdata(s, nullptr);
			if (section.data == nullptr)
				fail();
			found.push_back(section);
		}
		return found;
	}

	// How many entries of a table a section holds.
	[[nodiscard]] static int entries(const Section &section)
	{
		if (section.header.sh_entsize == 0)
			return 0;
		return static_cast<int>(
		    section.header.sh_size / section.header.sh_entsize);
	}

	// A structure at an offset of a section's contents.
	template <class T>
	[[nodiscard]] T at(const Section &section, std::size_t offset) const
	{
		static_assert(std::is_trivially_copyable_v<T>);
		T value;
		if (offset > section.data->d_size ||
		    section.data->d_size - offset < sizeof value)
			throw std::runtime_error(path_ + ": truncated section");
		std::memcpy(&value,
		    static_cast<const char *>(section.data->d_buf) + offset,
		    sizeof value);
		return value;
	}

	// A string of the table a section's entries name things in.
	[[nodiscard]] std::string string_in(
	    const Section &section, std::size_t offset) const
	{
		const char *text =
		    elf_strptr(elf_, section.header.sh_link, offset);
		if (text == nullptr)
			fail();
		return text;
	}

	// The program headers: the interpreter a dynamic binary asks for.
	[[nodiscard]] std::string interpreter() const
	{
		std::size_t count = 0;
		if (elf_getphdrnum(elf_, &count) != 0)
			fail();
		for (std::size_t i = 0; i < count; ++i) {
			GElf_Phdr segment;
			if (gelf_getphdr(elf_, static_cast<int>(i), &segment) ==
			    nullptr)
				fail();
			if (segment.p_type != PT_INTERP)
				continue;
			std::size_t size = 0;
			const char *file = elf_rawfile(elf_, &size);
			if (file == nullptr || segment.p_offset > size ||
			    size - segment.p_offset < segment.p_filesz)
				throw std::runtime_error(
				    path_ + ": truncated interpreter");
			// Both within the file, so within a size_t.
			const char *name =
			    file + static_cast<std::size_t>(segment.p_offset);
			return {name,
			    strnlen(name,
			        static_cast<std::size_t>(segment.p_filesz))};
		}
		return "";
	}

	// The section header string table.
	[[nodiscard]] std::set<std::string> section_names() const
	{
		std::size_t table = 0;
		if (elf_getshdrstrndx(elf_, &table) != 0)
			fail();
		std::set<std::string> names;
		for (Elf_Scn *s = elf_nextscn(elf_, nullptr); s != nullptr;
		     s = elf_nextscn(elf_, s)) {
			GElf_Shdr header;
			if (gelf_getshdr(s, &header) == nullptr)
				fail();
			const char *name =
			    elf_strptr(elf_, table, header.sh_name);
			if (name == nullptr)
				fail();
			names.insert(name);
		}
		return names;
	}

	// Symbols from elsewhere: the full table where there is one (an
	// object, an unstripped binary), else the dynamic one.
	[[nodiscard]] std::set<std::string> undefined() const
	{
		std::vector<Section> tables = sections(SHT_SYMTAB);
		if (tables.empty())
			tables = sections(SHT_DYNSYM);
		std::set<std::string> names;
		for (const Section &table : tables)
			for (int s = 1; s < entries(table); ++s) {
				GElf_Sym symbol;
				if (gelf_getsym(table.data, s, &symbol) ==
				    nullptr)
					fail();
				const unsigned bind =
				    GELF_ST_BIND(symbol.st_info);
				if (symbol.st_shndx != SHN_UNDEF ||
				    (bind != STB_GLOBAL && bind != STB_WEAK))
					continue;
				std::string name =
				    string_in(table, symbol.st_name);
				if (!name.empty())
					names.insert(std::move(name));
			}
		return names;
	}

	// The version needs: the names of the versions, by their index.  A
	// version need and its auxiliary entries have the same layout in
	// either class.
	[[nodiscard]] std::map<unsigned, std::string> version_names() const
	{
		std::map<unsigned, std::string> names;
		for (const Section &needs : sections(SHT_GNU_verneed)) {
			std::size_t offset = 0;
			for (unsigned n = 0; n < needs.header.sh_info; ++n) {
				const auto need =
				    at<Elf64_Verneed>(needs, offset);
				std::size_t aux_offset = offset + need.vn_aux;
				for (unsigned a = 0; a < need.vn_cnt; ++a) {
					const auto aux = at<Elf64_Vernaux>(
					    needs, aux_offset);
					names[aux.vna_other] =
					    string_in(needs, aux.vna_name);
					aux_offset += aux.vna_next;
				}
				offset += need.vn_next;
			}
		}
		return names;
	}

	// The dynamic symbols and their versions: which version each import
	// from a shared library asks for.
	[[nodiscard]] std::map<std::string, std::string> import_versions() const
	{
		std::map<std::string, std::string> imports;
		const std::vector<Section> dynsym = sections(SHT_DYNSYM);
		if (dynsym.empty())
			return imports;
		const std::map<unsigned, std::string> names = version_names();
		const std::vector<Section> versym = sections(SHT_GNU_versym);
		const Section &table = dynsym.front();
		for (int s = 1; s < entries(table); ++s) {
			GElf_Sym symbol;
			if (gelf_getsym(table.data, s, &symbol) == nullptr)
				fail();
			// A weak import may be missing altogether (crtbegin.o's
			// _Jv_RegisterClasses is): no library is asked for it.
			if (symbol.st_shndx != SHN_UNDEF ||
			    GELF_ST_BIND(symbol.st_info) != STB_GLOBAL)
				continue;
			std::string version;
			if (!versym.empty()) {
				const unsigned index = 0x7fffU &
				    at<std::uint16_t>(versym.front(),
				        static_cast<std::size_t>(s) *
				            sizeof(std::uint16_t));
				const auto named = names.find(index);
				if (named != names.end())
					version = named->second;
			}
			imports[string_in(table, symbol.st_name)] = version;
		}
		return imports;
	}

	// The dynamic section: the libraries a binary needs.
	[[nodiscard]] std::vector<std::string> needed() const
	{
		std::vector<std::string> libraries;
		for (const Section &section : sections(SHT_DYNAMIC))
			for (int e = 0; e < entries(section); ++e) {
				GElf_Dyn dynamic;
				if (gelf_getdyn(section.data, e, &dynamic) ==
				    nullptr)
					fail();
				if (dynamic.d_tag == DT_NULL)
					break;
				if (dynamic.d_tag != DT_NEEDED)
					continue;
				// <gelf.h> gives the value as a union.
				// NOLINTNEXTLINE(cppcoreguidelines-pro-type-union-access)
				const GElf_Xword name = dynamic.d_un.d_val;
				libraries.push_back(string_in(
				    section, static_cast<std::size_t>(name)));
			}
		return libraries;
	}

	// The note sections: the owners of ABI tag notes.  A note's header has
	// the same layout in either class; notes are padded to their
	// section's alignment, 4 or 8.
	[[nodiscard]] std::set<std::string> abi_notes() const
	{
		std::set<std::string> owners;
		for (const Section &section : sections(SHT_NOTE)) {
			const std::size_t pad =
			    section.header.sh_addralign >= 8 ? 8 : 4;
			const auto padded = [pad](std::size_t n) {
				return (n + pad - 1) / pad * pad;
			};
			// In memory, so within a size_t.
			const auto end =
			    static_cast<std::size_t>(section.data->d_size);
			for (std::size_t offset = 0;
			     offset + sizeof(Elf64_Nhdr) <= end;) {
				const auto note =
				    at<Elf64_Nhdr>(section, offset);
				const std::size_t name_at =
				    offset + sizeof note;
				if (note.n_namesz > end - name_at)
					throw std::runtime_error(
					    path_ + ": truncated note");
				if (note.n_type == abi_tag_note) {
					const char *name =
					    static_cast<const char *>(
					        section.data->d_buf) +
					    name_at;
					owners.insert(std::string(name,
					    strnlen(name, note.n_namesz)));
				}
				offset = name_at + padded(note.n_namesz) +
				    padded(note.n_descsz);
			}
		}
		return owners;
	}

	std::string path_;
	int descriptor_ = -1;
	Elf *elf_ = nullptr;
};

} // namespace

ElfFacts
elf_facts(const std::string &path)
{
	return ElfFile(path).facts();
}
