/*
 * Runs runCommand on the arguments after the program name and returns its result.
 */
#include "command.h"

#include <iostream>
#include <span>

int main(int argc, char** argv)
{
    return tquz::runCommand(std::span<char* const>(argv, static_cast<size_t>(argc)).subspan(argc > 0 ? 1 : 0),
                            std::cerr);
}
