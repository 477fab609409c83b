// Glyphos over arbitrary art files. The first four bytes choose the window
// (top row, rows, left column, columns) the way scrolling would; the rest is
// the file, loaded from disk as the viewer loads it and drawn twice (the
// saved cursor position carries over between paints).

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

    AnsiRenderer renderer;
    tarvelo::fuzz::keep(static_cast<std::uint64_t>(renderer.rowsDrawn(whole.bytes)));
    for (int pass = 0; pass < 2; ++pass) {
        CellGrid grid(top, left, rows, columns);
        renderer.render(whole.bytes, grid);
        for (int r = top; r < top + grid.rows(); ++r)
            for (int c = left; c < left + grid.columns(); ++c)
                tarvelo::fuzz::keep(grid.at(c, r).byte);
    }
    CellGrid small(0, 0, 2, kScreenColumns);
    renderer.render(art.bytes, small);
    tarvelo::fuzz::keep(static_cast<std::uint64_t>(renderer.savedPosition().row));
    return 0;
}
