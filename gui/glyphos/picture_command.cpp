/*
 * Recognises the --png command line, renders the named file without a window and writes the screen
 * as a PNG. The window's Save As Picture shares writePicture, which returns an empty string on
 * success. runPictureCommand turns a failure into a message and exit code.
 */
#include "glyphos/picture_command.h"

#include <QImageWriter>

#include <cstring>

#include "glyphos/ansi_view.h"
#include "viewer/ansi_file.h"
#include "viewer/ansi_render.h"

namespace glyphos::gui {
namespace {

const QString kTooLarge = QStringLiteral("the screen is too large for a picture");
const char* const kUsage = "usage: glyphos --png OUT.png FILE";

} // namespace

std::optional<PictureRequest> pictureRequest(int argc, const char* const* argv)
{
    // Four counts the program name, the option and two paths; testing it first makes argv[1] to
    // argv[3] valid.
    if (argc != 4 || std::strcmp(argv[1], kPictureOption) != 0)
        return std::nullopt;
    return PictureRequest{argv[2], argv[3]};
}

bool isIncompletePictureRequest(int argc, const char* const* argv)
{
    // "glyphos --png out.png" has argc 3 and is incomplete.
    return argc > 1 && argc != 4 && std::strcmp(argv[1], kPictureOption) == 0;
}

const char* pictureUsage()
{
    return kUsage;
}

QString writePicture(const QImage& picture, const QString& path)
{
    // A null picture is reported as too large, before any file is opened.
    if (picture.isNull())
        return kTooLarge;
    QImageWriter writer(path, "png");
    if (!writer.write(picture))
        return writer.errorString();
    return {};
}

int runPictureCommand(const PictureRequest& request, std::ostream& err)
{
    const viewer::AnsiText text = viewer::loadAnsiFile(request.file);
    if (!text.loaded) {
        err << "glyphos: cannot read " << request.file << '\n';
        return 1;
    }
    const viewer::Screen screen =
        viewer::AnsiRenderer().interpret(text.bytes, viewer::screenColumnsFor(text.sauce));
    const viewer::Look look{viewer::kVgaPalette, viewer::fileAsksForIceColours(text.sauce, screen)};
    const QString error = writePicture(screenPicture(screen, look, cellWidthFor(text.sauce)),
                                       QString::fromLocal8Bit(request.png.c_str()));
    if (!error.isEmpty()) {
        err << "glyphos: cannot write " << request.png << ": " << error.toLocal8Bit().constData() << '\n';
        return 1;
    }
    return 0;
}

} // namespace glyphos::gui
