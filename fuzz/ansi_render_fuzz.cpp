// Glyphos over arbitrary art files. The first four bytes choose the window
// (top row, rows, left column, columns) the way scrolling would; the rest is
// the file, loaded from disk as the viewer loads it, drawn at the width its
// SAUCE gives and at 80 columns (the saved cursor position carries over from
// one text to the next), and its properties listed.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz_support.h"
#include "viewer/ansi_file.h"
#include "viewer/ansi_render.h"

namespace {

using namespace glyphos::viewer;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "ansi_render: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const auto dir = tarvelo::fuzz::freshDir("ansi");
    if (size < 4)
        return 0;
    const int top = data[0] * 4;
    const int rows = data[1] % 64;
    const int left = data[2] % (kScreenColumns + 8);
    const int columns = data[3] % (kScreenColumns + 8);
    const std::string_view bytes = tarvelo::fuzz::asText(data + 4, size - 4);

    if (lengthWithoutSauce(bytes) > bytes.size())
        fail("lengthWithoutSauce beyond the text");
    tarvelo::fuzz::keep(static_cast<std::uint64_t>(countLineEnds(bytes)));

    const auto file = dir / "ART.ANS";
    tarvelo::fuzz::writeFile(file, bytes);
    const AnsiText art = loadAnsiFile(file, bytes.size() / 2 + 1);
    const AnsiText whole = loadAnsiFile(file);
    if (!whole.loaded)
        fail("a readable file did not load");

    for (const auto& property : describeSauce(whole.sauce, whole.fileSize))
        tarvelo::fuzz::keep(property.value.size());
    const int width = whole.sauce ? whole.sauce->screenColumns() : kScreenColumns;
    if (width < 1 || width > kMaxScreenColumns)
        fail("SAUCE width outside the screens drawn");

    AnsiRenderer renderer;
    for (const int screenColumns : {width, kScreenColumns}) {
        const Screen screen = renderer.interpret(whole.bytes, screenColumns);
        if (screen.storedRows() > screen.rows() || screen.storedRows() > kMaxStoredRows)
            fail("more rows kept than drawn");
        const Look look{kVgaPalette, screen.asksForIceColours()};
        for (int r = top; r < top + rows; ++r)
            for (int c = left; c < left + columns; ++c) {
                const Cell cell = screen.at(c, r);
                if (cell.drawn() && c >= screen.columns())
                    fail("a cell drawn right of the screen");
                tarvelo::fuzz::keep(cell.byte + look.paper(cell).r + look.ink(cell).g);
            }
    }
    const Screen small = renderer.interpret(art.bytes);
    tarvelo::fuzz::keep(static_cast<std::uint64_t>(small.rows()));
    tarvelo::fuzz::keep(static_cast<std::uint64_t>(renderer.savedPosition().row));
    return 0;
}
