#pragma once
// The packet document's reply saver, on the upload engine.

#include "bluewave/doc_hooks.h"
#include "platform/prompter.h"

namespace tarvelo::app {

class UploadReplySaver final : public bluewave::ReplySaver {
public:
    UploadReplySaver(platform::Prompter& prompter, platform::Yield& yield)
        : prompter_(prompter), yield_(yield) {}
    bool saveReplies(const bluewave::ReplySaveRequest& request) override;

private:
    platform::Prompter& prompter_;
    platform::Yield& yield_;
};

} // namespace tarvelo::app
