// SPDX-License-Identifier: BSD-2-Clause
#include "elf.hpp"

#include <elf.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace {

// The ABI tag note has this type under both owners, "GNU" and "FreeBSD".
constexpr std::uint32_t abi_tag_note = 1;

template <int Bits> struct ElfTypes;
template <> struct ElfTypes<32> {
	using Ehdr = Elf32_Ehdr;
	using Phdr = Elf32_Phdr;
	using Shdr = Elf32_Shdr;
	using Sym = Elf32_Sym;
	using Dyn = Elf32_Dyn;
	using Nhdr = Elf32_Nhdr;
	using Verneed = Elf32_Verneed;
	using Vernaux = Elf32_Vernaux;
	using Versym = Elf32_Half;
	static unsigned char bind(unsigned char info)
	{
		return ELF32_ST_BIND(info);
	}
};
template <> struct ElfTypes<64> {
	using Ehdr = Elf64_Ehdr;
	using Phdr = Elf64_Phdr;
	using Shdr = Elf64_Shdr;
	using Sym = Elf64_Sym;
	using Dyn = Elf64_Dyn;
	using Nhdr = Elf64_Nhdr;
	using Verneed = Elf64_Verneed;
	using Vernaux = Elf64_Vernaux;
	using Versym = Elf64_Half;
	static unsigned char bind(unsigned char info)
	{
		return ELF64_ST_BIND(info);
	}
};

class ElfFile
{
public:
	explicit ElfFile(const std::string &path) : path_(path)
	{
		// In one piece: a character at a time takes a second for the
		// driver itself under the sanitizers, and every case reads it.
		std::ifstream file {path, std::ios::binary};
		if (!file)
			throw std::runtime_error("cannot read " + path);
		std::ostringstream contents;
		contents << file.rdbuf();
		bytes_ = std::move(contents).str();
		if (bytes_.size() < EI_NIDENT ||
		    bytes_.compare(0, SELFMAG, ELFMAG, SELFMAG) != 0)
			throw std::runtime_error("not an ELF file: " + path);
		const unsigned char one[2] = {1, 0};
		std::uint16_t probe = 0;
		std::memcpy(&probe, one, sizeof probe);
		const bool host_big_endian = probe != 1;
		swap_ = (bytes_[EI_DATA] == ELFDATA2MSB) != host_big_endian;
	}

	[[nodiscard]] unsigned char ident(int index) const
	{
		return static_cast<unsigned char>(
		    bytes_[static_cast<std::size_t>(index)]);
	}

	// A structure at an offset, its fields still in the file's order.
	template <class T> [[nodiscard]] T at(std::uint64_t offset) const
	{
		static_assert(std::is_trivially_copyable_v<T>);
		T value;
		std::memcpy(&value, span(offset, sizeof value), sizeof value);
		return value;
	}

	// One field in the host's byte order.
	template <class T> [[nodiscard]] T host(T value) const
	{
		static_assert(std::is_integral_v<T>);
		auto bits = static_cast<std::uint64_t>(
		    static_cast<std::make_unsigned_t<T>>(value));
		if (!swap_)
			return value;
		std::uint64_t swapped = 0;
		for (std::size_t i = 0; i < sizeof value; ++i) {
			swapped = swapped << 8U | (bits & 0xffU);
			bits >>= 8U;
		}
		return static_cast<T>(
		    static_cast<std::make_unsigned_t<T>>(swapped));
	}

	// A NUL-terminated string in the given range of the file.
	[[nodiscard]] std::string string_at(std::uint64_t table,
	    std::uint64_t table_size, std::uint64_t index) const
	{
		if (index >= table_size)
			throw std::runtime_error(path_ + ": bad string index");
		const char *start = span(table + index, table_size - index);
		const std::size_t room = size(table_size - index);
		return {start, strnlen(start, room)};
	}

	[[nodiscard]] std::string text(
	    std::uint64_t offset, std::uint64_t length) const
	{
		const char *start = span(offset, length);
		return {start, strnlen(start, size(length))};
	}

private:
	[[nodiscard]] std::size_t size(std::uint64_t n) const
	{
		if (n > bytes_.size())
			throw std::runtime_error(
			    path_ + ": truncated ELF file");
		return static_cast<std::size_t>(n);
	}

	[[nodiscard]] const char *span(
	    std::uint64_t offset, std::uint64_t length) const
	{
		const std::size_t start = size(offset);
		if (bytes_.size() - start < size(length))
			throw std::runtime_error(
			    path_ + ": truncated ELF file");
		return bytes_.data() + start;
	}

	std::string path_;
	std::string bytes_;
	bool swap_ = false;
};

// How many entries a section's table has, and one of them.
template <class Entry, class Section>
std::uint64_t
count(const ElfFile &file, const Section &section)
{
	return file.host(section.sh_size) / sizeof(Entry);
}

template <class Entry, class Section>
Entry
entry(const ElfFile &file, const Section &section, std::uint64_t index)
{
	return file.at<Entry>(
	    file.host(section.sh_offset) + index * sizeof(Entry));
}

// One ELF class's structures, read in parts, each from what holds it.
template <int Bits> class ElfReader
{
	using T = ElfTypes<Bits>;
	using Section = typename T::Shdr;
	using Sections = std::vector<Section>;

public:
	explicit ElfReader(const ElfFile &file) :
	    file_(file), header_(file.at<typename T::Ehdr>(0))
	{
		for (unsigned i = 0; i < h(header_.e_shnum); ++i)
			sections_.push_back(
			    file.at<Section>(h(header_.e_shoff) +
			        std::uint64_t {i} * h(header_.e_shentsize)));
	}

	[[nodiscard]] ElfFacts facts() const
	{
		ElfFacts facts;
		facts.elf_class = Bits;
		facts.os_abi = file_.ident(EI_OSABI);
		facts.machine = h(header_.e_machine);
		facts.interpreter = interpreter();
		facts.needed = needed();
		facts.sections = section_names();
		facts.abi_notes = abi_notes();
		facts.undefined = undefined();
		facts.import_versions = import_versions();
		return facts;
	}

private:
	template <class V> [[nodiscard]] V h(V value) const
	{
		return file_.host(value);
	}

	// The program headers: the interpreter a dynamic binary asks for.
	[[nodiscard]] std::string interpreter() const
	{
		for (unsigned i = 0; i < h(header_.e_phnum); ++i) {
			const auto segment =
			    file_.at<typename T::Phdr>(h(header_.e_phoff) +
			        std::uint64_t {i} * h(header_.e_phentsize));
			if (h(segment.p_type) == PT_INTERP)
				return file_.text(
				    h(segment.p_offset), h(segment.p_filesz));
		}
		return "";
	}

	// The section header string table.
	[[nodiscard]] std::set<std::string> section_names() const
	{
		std::set<std::string> names;
		if (sections_.empty())
			return names;
		const Section &table = sections_.at(h(header_.e_shstrndx));
		// The first section is the null one, with no name.
		for (std::size_t i = 1; i < sections_.size(); ++i)
			names.insert(file_.string_at(h(table.sh_offset),
			    h(table.sh_size), h(sections_[i].sh_name)));
		return names;
	}

	// Symbols from elsewhere: the full table where there is one (an
	// object, an unstripped binary), else the dynamic one.
	[[nodiscard]] std::set<std::string> undefined() const
	{
		std::set<std::string> names;
		auto symtab = find(SHT_SYMTAB);
		if (symtab == sections_.end())
			symtab = find(SHT_DYNSYM);
		if (symtab == sections_.end())
			return names;
		const auto [strings, strings_size] = linked(*symtab);
		for (std::uint64_t s = 1;
		     s < count<typename T::Sym>(file_, *symtab); ++s) {
			const auto symbol =
			    entry<typename T::Sym>(file_, *symtab, s);
			const unsigned bind = T::bind(symbol.st_info);
			if (h(symbol.st_shndx) != SHN_UNDEF ||
			    (bind != STB_GLOBAL && bind != STB_WEAK))
				continue;
			std::string name = file_.string_at(
			    strings, strings_size, h(symbol.st_name));
			if (!name.empty())
				names.insert(std::move(name));
		}
		return names;
	}

	// The version needs: the names of the versions, by their index.
	[[nodiscard]] std::map<unsigned, std::string> version_names() const
	{
		std::map<unsigned, std::string> names;
		const auto verneed = find(SHT_GNU_verneed);
		if (verneed == sections_.end())
			return names;
		const auto [strings, strings_size] = linked(*verneed);
		std::uint64_t at = h(verneed->sh_offset);
		for (unsigned n = 0; n < h(verneed->sh_info); ++n) {
			const auto need = file_.at<typename T::Verneed>(at);
			std::uint64_t aux_at = at + h(need.vn_aux);
			for (unsigned a = 0; a < h(need.vn_cnt); ++a) {
				const auto aux =
				    file_.at<typename T::Vernaux>(aux_at);
				names[h(aux.vna_other)] = file_.string_at(
				    strings, strings_size, h(aux.vna_name));
				aux_at += h(aux.vna_next);
			}
			at += h(need.vn_next);
		}
		return names;
	}

	// The dynamic symbols and their versions: which version each import
	// from a shared library asks for.
	[[nodiscard]] std::map<std::string, std::string> import_versions() const
	{
		std::map<std::string, std::string> imports;
		const auto dynsym = find(SHT_DYNSYM);
		if (dynsym == sections_.end())
			return imports;
		const std::map<unsigned, std::string> names = version_names();
		const auto [strings, strings_size] = linked(*dynsym);
		const auto versym = find(SHT_GNU_versym);
		for (std::uint64_t s = 1;
		     s < count<typename T::Sym>(file_, *dynsym); ++s) {
			const auto symbol =
			    entry<typename T::Sym>(file_, *dynsym, s);
			// A weak import may be missing altogether (crtbegin.o's
			// _Jv_RegisterClasses is): no library is asked for it.
			if (h(symbol.st_shndx) != SHN_UNDEF ||
			    T::bind(symbol.st_info) != STB_GLOBAL)
				continue;
			std::string version;
			if (versym != sections_.end()) {
				const unsigned index = 0x7fffU &
				    h(entry<typename T::Versym>(
				        file_, *versym, s));
				const auto named = names.find(index);
				if (named != names.end())
					version = named->second;
			}
			imports[file_.string_at(strings, strings_size,
			    h(symbol.st_name))] = version;
		}
		return imports;
	}

	// The dynamic section: the libraries a binary needs.
	[[nodiscard]] std::vector<std::string> needed() const
	{
		std::vector<std::string> libraries;
		for (const Section &section : sections_) {
			if (h(section.sh_type) != SHT_DYNAMIC)
				continue;
			const auto [strings, strings_size] = linked(section);
			for (std::uint64_t e = 0;
			     e < count<typename T::Dyn>(file_, section); ++e) {
				const auto dynamic =
				    entry<typename T::Dyn>(file_, section, e);
				if (h(dynamic.d_tag) == DT_NULL)
					break;
				if (h(dynamic.d_tag) == DT_NEEDED)
					libraries.push_back(file_.string_at(
					    strings, strings_size,
					    // <elf.h> gives the value as a
					    // union.
					    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-union-access)
					    h(dynamic.d_un.d_val)));
			}
		}
		return libraries;
	}

	// The note sections: the owners of ABI tag notes.
	[[nodiscard]] std::set<std::string> abi_notes() const
	{
		std::set<std::string> owners;
		for (const Section &section : sections_) {
			if (h(section.sh_type) != SHT_NOTE)
				continue;
			// Notes are padded to their section's alignment, 4
			// or 8.
			const std::uint64_t pad =
			    h(section.sh_addralign) >= 8 ? 8 : 4;
			const auto padded = [pad](std::uint64_t n) {
				return (n + pad - 1) / pad * pad;
			};
			const std::uint64_t end =
			    h(section.sh_offset) + h(section.sh_size);
			for (std::uint64_t at = h(section.sh_offset);
			     at + sizeof(typename T::Nhdr) <= end;) {
				const auto note =
				    file_.at<typename T::Nhdr>(at);
				const std::uint64_t name_at = at + sizeof note;
				if (h(note.n_type) == abi_tag_note)
					owners.insert(file_.text(
					    name_at, h(note.n_namesz)));
				at = name_at + padded(h(note.n_namesz)) +
				    padded(h(note.n_descsz));
			}
		}
		return owners;
	}

	[[nodiscard]] typename Sections::const_iterator find(
	    std::uint32_t type) const
	{
		return std::find_if(sections_.begin(), sections_.end(),
		    [this, type](
		        const Section &s) { return h(s.sh_type) == type; });
	}

	// The string table a section's entries name things in.
	[[nodiscard]] std::pair<std::uint64_t, std::uint64_t> linked(
	    const Section &section) const
	{
		const Section &strings = sections_.at(h(section.sh_link));
		return {h(strings.sh_offset), h(strings.sh_size)};
	}

	const ElfFile &file_;
	typename T::Ehdr header_;
	Sections sections_;
};

// The entry of a table that matches, or an error that names what was sought.
template <class Entry, class Matches>
const Entry &
entry_where(
    const std::vector<Entry> &table, Matches matches, const std::string &what)
{
	const auto found = std::find_if(table.begin(), table.end(), matches);
	if (found == table.end())
		throw std::invalid_argument("unknown " + what);
	return *found;
}

const std::vector<CLibrary> &
c_libraries()
{
	static const std::vector<CLibrary> table = {
	    {"freebsd", "FreeBSD", ELFOSABI_FREEBSD, "/libexec/ld-elf.so.1",
	        "FBSD_1.", {"libc.so.7"}, "__stdoutp"},
	    {"glibc", "GNU", ELFOSABI_NONE, "/ld-linux", nullptr, {}, "stdout"},
	    {"musl", nullptr, ELFOSABI_NONE, "/ld-musl-", nullptr, {},
	        "stdout"},
	};
	return table;
}

} // namespace

ElfFacts
elf_facts(const std::string &path)
{
	const ElfFile file(path);
	return file.ident(EI_CLASS) == ELFCLASS64 ? ElfReader<64>(file).facts()
	                                          : ElfReader<32>(file).facts();
}

const CLibrary &
c_library_named(const std::string &name)
{
	return entry_where(
	    c_libraries(),
	    [&name](const CLibrary &library) { return name == library.name; },
	    "C library " + name);
}

// Which library a linked binary carries the marks of: its ABI note, or,
// for musl, which leaves none, the absence of any.
std::string
c_library_of(const ElfFacts &facts)
{
	const auto marked = std::find_if(c_libraries().begin(),
	    c_libraries().end(), [&facts](const CLibrary &library) {
		    return library.abi_note != nullptr &&
		        facts.abi_notes.contains(library.abi_note);
	    });
	return marked != c_libraries().end() ? marked->name : "musl";
}
