#pragma once
// Pictures of whole screens as PNG files: File > Save As Picture and
// `glyphos --png OUT.png FILE`, which needs no window and no display.

#include <QImage>
#include <QString>

#include <optional>
#include <ostream>
#include <string>

namespace glyphos::gui {

inline constexpr const char* kPictureOption = "--png";

struct PictureRequest {
    std::string png;
    std::string file;
};

// "--png OUT FILE" and nothing else; any other command line is a file to show.
std::optional<PictureRequest> pictureRequest(int argc, const char* const* argv);
// Whether the command line starts with the option but is not a whole request.
bool isIncompletePictureRequest(int argc, const char* const* argv);
const char* pictureUsage();

// Empty on success, else why the picture was not written.
QString writePicture(const QImage& picture, const QString& path);

// Runs a request with the VGA colours and the file's own width, letter
// spacing and iCE colours; a QGuiApplication must exist. 0 on success;
// otherwise 1 with a message on err.
int runPictureCommand(const PictureRequest& request, std::ostream& err);

} // namespace glyphos::gui
