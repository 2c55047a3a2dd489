// SPDX-License-Identifier: BSD-2-Clause
#include "c_libraries.hpp"

#include <elf.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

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

const CLibrary &
c_library_named(const std::string &name)
{
	const auto found = std::find_if(c_libraries().begin(),
	    c_libraries().end(),
	    [&name](const CLibrary &library) { return name == library.name; });
	if (found == c_libraries().end())
		throw std::invalid_argument("unknown C library " + name);
	return *found;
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
