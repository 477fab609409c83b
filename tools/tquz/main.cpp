#include "extract.h"
#include "failure.h"
#include "messages.h"
#include "pack.h"

#include <iostream>
#include <string_view>

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

}  // namespace

// The reader's templates give exactly: tquz ARCHIVE DIR -o / tquz ARCHIVE FILES -c
int main(int argc, char** argv)
{
    const std::string_view action = argc == 4 ? argv[3] : "";
    if (action != "-o" && action != "-c") {
        std::cerr << tquz::msg::kUsage;
        return kExitUsage;
    }
    try {
        if (action == "-o")
            tquz::extractArchive(argv[1], argv[2]);
        else
            tquz::addToArchive(argv[1], argv[2]);
    } catch (const tquz::Failure& failure) {
        std::cerr << tquz::msg::kPrefix << failure.what() << '\n';
        return kExitFailure;
    } catch (const std::exception& error) {
        std::cerr << tquz::msg::kPrefix << error.what() << '\n';
        return kExitFailure;
    }
    return kExitOk;
}
