/*
 * Walks the command chain to find a command's state, then again to run it if it is enabled.
 */
#include "framework/command_target.h"

namespace tarvelo::gui {

CmdUI CommandRouter::query(int id) const
{
    for (CommandTarget* target : commandChain()) {
        // Fresh for each target, so nothing set by one that declines reaches the next.
        CmdUI ui(id);
        if (target && target->updateCommand(ui))
            return ui;
    }
    CmdUI none(id);
    none.enable(false);
    return none;
}

bool CommandRouter::execute(int id)
{
    // Comes before the enabled check, so an interceptor can take a disabled command too.
    if (interceptor_ && interceptor_(id))
        return true;
    if (!query(id).enabled())
        return false;
    for (CommandTarget* target : commandChain())
        if (target && target->onCommand(id))
            return true;
    return false;
}

} // namespace tarvelo::gui
