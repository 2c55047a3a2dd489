// SPDX-License-Identifier: BSD-2-Clause
#include "options.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string_view>

// Turns the arguments GoogleTest leaves into a map of names to values, which the driver's callback
// reads before the cases run.
Options::Options(int argc, char **argv)
{
	for (int i = 1; i < argc; ++i) {
		const std::string_view arg = argv[i];
		const std::size_t equals = arg.find('=');
		if (arg.substr(0, 2) != "--" ||
		    equals == std::string_view::npos)
			throw std::invalid_argument(
			    "unknown argument " + std::string(arg));
		// In --libc=glibc the '=' is at 6, so the name is 4 characters from 2; a repeated name
		// keeps its last value.
		values_[std::string(arg.substr(2, equals - 2))] =
		    arg.substr(equals + 1);
	}
}

std::string
Options::operator()(const std::string &name) const
{
	const auto found = values_.find(name);
	if (found == values_.end())
		throw std::invalid_argument("--" + name + "= is missing");
	return found->second;
}

int
run_cases(int argc, char **argv, const char *driver,
    const std::function<void(const Options &)> &take)
{
	// Must come first: it takes GoogleTest's flags out of argv, which Options would reject or
	// store.
	testing::InitGoogleTest(&argc, argv);
	if (testing::GTEST_FLAG(list_tests))
		return RUN_ALL_TESTS();
	try {
		take(Options(argc, argv));
	} catch (const std::exception &e) {
		std::cerr << driver << ": " << e.what() << '\n';
		return 2;
	}
	return RUN_ALL_TESTS();
}
