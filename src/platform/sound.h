#pragma once
// Personal-mail sound; the gui plays it with Qt Multimedia.

#include <string>

namespace tarvelo::platform {

class Sound {
public:
    virtual ~Sound() = default;
    // Plays a .WAV file; false when it could not be played.
    virtual bool play(const std::string& wavFile) = 0;
    virtual void beep() = 0;
};

} // namespace tarvelo::platform
