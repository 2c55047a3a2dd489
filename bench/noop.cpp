// SPDX-License-Identifier: BSD-2-Clause
// Reference: the cost of the C library's start-up and exit alone.
int
main()
{
	return 0;
}
