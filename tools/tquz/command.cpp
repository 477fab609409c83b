#include "command.h"

#include "extract.h"
#include "failure.h"
#include "messages.h"
#include "pack.h"

#include <exception>
#include <string_view>

namespace tquz {

// The reader's templates give exactly: tquz ARCHIVE DIR -o / tquz ARCHIVE FILES -c
int runCommand(std::span<char* const> args, std::ostream& err)
{
    const std::string_view action = args.size() == 3 ? args[2] : "";
    if (action != "-o" && action != "-c") {
        err << msg::kUsage;
        return kExitUsage;
    }
    try {
        if (action == "-o")
            extractArchive(args[0], args[1]);
        else
            addToArchive(args[0], args[1]);
    } catch (const std::exception& error) {
        err << msg::kPrefix << error.what() << '\n';
        return kExitFailure;
    }
    return kExitOk;
}

}  // namespace tquz
