#!/usr/bin/env bash
# Sets up, builds and starts Tarvelo on the bundled demo packet. Everything it
# keeps (settings, mail and reply folders, temporary files) lives under
# build/demo-home, never in the user's own settings.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
scripts/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build -j"$(nproc)" --target tarvelo glyphos tquz forge demo_packets

home="$top/build/demo-home"
mkdir -p "$home/config/tarvelo" "$home/mail" "$home/replies" "$home/tmp"
chmod 700 "$home/tmp"
for p in "$top"/build/demo/*; do
  [ -e "$home/mail/$(basename "$p")" ] || cp "$p" "$home/mail/"
done
ini="$home/config/tarvelo/TARVELO.INI"
if [ ! -e "$ini" ]; then
  cat > "$ini" <<INI
[Paths]
DefaultMailPath=$home/mail/
ReplyPath=$home/replies/
Temp Dir=$home/tmp
Tarvelo Directory=$top/build/bin/
Ansi Viewer=$top/build/bin/glyphos
INI
fi
export XDG_CONFIG_HOME="$home/config"
export PATH="$top/build/bin:$PATH"
exec "$top/build/bin/tarvelo" "$home/mail/DEMO.SU1"
