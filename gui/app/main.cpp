// Tarvelo: offline reader for Blue Wave and QWK mail packets.

#include "app/program.h"

int main(int argc, char* argv[])
{
    return tarvelo::gui::runTarvelo(argc, argv);
}
