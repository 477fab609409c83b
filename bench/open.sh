#!/usr/bin/env bash
# The whole open of a 100,000-message QWK packet, start to first message
# shown, against MultiMail opening the same packet and against the plain
# work underneath (tquz unpacking it + one plain walk of its headers), in
# turn in the same run.
#   bench/open.sh [--runs N] [--messages N] [--areas K] [--text-times T] [--idle SECONDS]
# --areas and --text-times make another random packet (forge's options of
# the same names): `--areas 6 --text-times 3` is one of longer messages, its
# MESSAGES.DAT about 240 MB.
# Tarvelo runs as a user starts it (`tarvelo PACKET`, offscreen display,
# private settings); MultiMail (`mm PACKET`) in a private tmux server with a
# private HOME, its screen polled every 10 ms until the area list shows.
# Prints each run, then medians and ratios; last, the program's resident
# memory after idling with the packet open.
set -euo pipefail

. "$(dirname "$0")/common.sh"

runs=5
messages=100000
areas=8
text_times=1
idle=3
while (($#)); do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --messages) messages=$2; shift 2 ;;
    --areas) areas=$2; shift 2 ;;
    --text-times) text_times=$2; shift 2 ;;
    --idle) idle=$2; shift 2 ;;
    *) echo "usage: bench/open.sh [--runs N] [--messages N] [--areas K] [--text-times T] [--idle SECONDS]" >&2; exit 2 ;;
  esac
done

have_mm=1
for peer in mm tmux; do
  command -v "$peer" >/dev/null || { echo "($peer is missing: scripts/install-deps.sh; MultiMail is left out)" >&2; have_mm=0; }
done
configure_bench_build
ninja -C "$build" tarvelo_open_bench tquz forge >/dev/null
bin=$build/bin
data=$build/bench-data
mkdir -p "$data"
# the rows' name: the message count, and the other options where not the defaults
label=$messages
((areas == 8 && text_times == 1)) || label=$messages-${areas}a-${text_times}x
packet=$data/qwk-$label.zip
if [[ ! -f $packet ]]; then
  "$bin/forge" --random "$messages" --kind qwk --areas "$areas" --text-times "$text_times" -o "$packet.part"
  mv "$packet.part" "$packet"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tarvelo-open-XXXXXX")
mmsock=$work/tmux.sock
cleanup() {
  [[ -S $mmsock ]] && tmux -f /dev/null -S "$mmsock" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Tarvelo's private settings: mail, replies and temporary folders of its own.
home=$work/tarvelo
mkdir -p "$home/config/tarvelo" "$home/mail" "$home/replies" "$home/tmp"
chmod 700 "$home/tmp"
cat >"$home/config/tarvelo/TARVELO.INI" <<INI
[Paths]
DefaultMailPath=$home/mail/
ReplyPath=$home/replies/
Temp Dir=$home/tmp
Tarvelo Directory=
[Settings]
SaveLast=1
INI

# MultiMail's, as tests/interop lays them out.
mmhome=$work/mm/home
mmail=$mmhome/mmail
mkdir -p "$mmail/down" "$mmail/up" "$mmail/save" "$work/mm/temp"
cat >"$mmail/.mmailrc" <<RC
Version: 0.52
UserName: John Doe
mmHomeDir: $mmail
TempDir: $work/mm/temp
editor: true
PacketDir: $mmail/down
ReplyDir: $mmail/up
SaveDir: $mmail/save
AddressBook: $mmail/addressbook
TaglineFile: $mmail/taglines
ColorFile: $mmail/colors
UseColors: No
BackFill: No
AreaMode: All
LetterMode: All
LetterSort: Number
UseTaglines: No
AutoSaveReplies: Yes
ReOnReplies: Yes
ExpertMode: Yes
Mouse: No
RC

ms_since() { awk -v s="$1" -v e="$EPOCHREALTIME" 'BEGIN { printf "%.0f", (e - s) * 1000 }'; }

tarvelo_open() {
  rm -rf "$home/tmp/"* "$home/mail/"*
  cp "$packet" "$home/mail/BENCH.QWK"
  sync
  local t0=$EPOCHREALTIME
  TARVELO_OPEN_T0=$t0 XDG_CONFIG_HOME=$home/config QT_QPA_PLATFORM=offscreen \
    "$bin/tarvelo_open_bench" "$home/mail/BENCH.QWK" --idle "${1:-0}" >"$work/open.out" 2>"$work/open.err" || {
    cat "$work/open.err" >&2
    echo "tarvelo did not show the packet" >&2
    exit 1
  }
  awk '$1 == "open_ms" { printf "%.0f", $2 }' "$work/open.out"
}

reference_open() {
  rm -rf "$work/ref"
  sync
  local t0=$EPOCHREALTIME
  "$bin/tquz" "$packet" "$work/ref" -o >/dev/null
  local unpack
  unpack=$(ms_since "$t0")
  local headers
  headers=$("$bin/tarvelo_open_bench" --headers "$work/ref/MESSAGES.DAT" | awk '$1 == "headers_ms" { printf "%.0f", $2 }')
  echo "$((unpack + headers)) $unpack $headers"
}

# MultiMail's time from start until the area list of the packet shows.
mm_open() {
  [[ -S $mmsock ]] && tmux -f /dev/null -S "$mmsock" kill-server 2>/dev/null || true
  rm -rf "$work/mm/temp/"* "$mmail/down/"*
  cp "$packet" "$mmail/down/BENCH.QWK"
  sync
  local t0=$EPOCHREALTIME
  tmux -f /dev/null -S "$mmsock" new-session -d -x 120 -y 40 -- env HOME="$mmhome" MMAIL="$mmail" \
    TERM=screen LANG=C LC_ALL=C mm "$mmail/down/BENCH.QWK"
  local screen until=$((SECONDS + 60))
  while ((SECONDS < until)); do
    screen=$(tmux -f /dev/null -S "$mmsock" capture-pane -p 2>/dev/null || true)
    if grep -q "$MM_READY" <<<"$screen"; then
      ms_since "$t0"
      tmux -f /dev/null -S "$mmsock" kill-server 2>/dev/null || true
      return
    fi
    sleep 0.01
  done
  echo "MultiMail did not show the packet within 60 s; its screen:" >&2
  echo "$screen" >&2
  exit 1
}
MM_READY=${MM_READY:-Letters written by you}


echo "packet: $packet ($(du -m "$packet" | cut -f1) MB zip, $(unzip -Zt "$packet" | awk '{ print int($3 / 1048576) }') MB unpacked)"
printf '%-4s %11s %13s %10s %11s %9s\n' run tarvelo_ms reference_ms unpack_ms headers_ms mm_ms
: >"$work/rows"
# One untimed round warms the page cache and the programs' libraries.
tarvelo_open >/dev/null
reference_open >/dev/null
((have_mm)) && mm_open >/dev/null
for ((i = 1; i <= runs; i++)); do
  t=$(tarvelo_open)
  read -r ref unpack headers < <(reference_open)
  m=0
  ((have_mm)) && m=$(mm_open)
  printf '%-4s %11s %13s %10s %11s %9s\n' "$i" "$t" "$ref" "$unpack" "$headers" "$m"
  echo "$t $ref $m" >>"$work/rows"
done

t_med=$(cut -d' ' -f1 "$work/rows" | median)
ref_med=$(cut -d' ' -f2 "$work/rows" | median)
mm_med=$(cut -d' ' -f3 "$work/rows" | median)
printf '\n%-26s %10s %12s %8s %8s\n' benchmark tarvelo_ms reference_ms ratio target
printf '%-26s %10s %12s %8.2f %8s\n' "open_vs_unpack_headers/$label" "$t_med" "$ref_med" \
  "$(awk -v a="$t_med" -v b="$ref_med" 'BEGIN { print a / b }')" "1.5"
if ((have_mm)); then
  printf '%-26s %10s %12s %8.2f %8s\n' "open_vs_multimail/$label" "$t_med" "$mm_med" \
    "$(awk -v a="$t_med" -v b="$mm_med" 'BEGIN { print a / b }')" "0.2"
fi

tarvelo_open "$idle" >/dev/null
idle_kib=$(awk '$1 == "idle_rss_kib" { print $2 }' "$work/open.out")
peak_kib=$(awk '$1 == "peak_rss_kib" { print $2 }' "$work/open.out")
printf '%-26s %10s %12s %8s %8s\n' "idle_rss_mib/$label" "$((idle_kib / 1024))" "-" "-" "80"
printf '%-26s %10s %12s %8s %8s\n' "peak_rss_mib/$label" "$((peak_kib / 1024))" "-" "-" "-"
echo "(medians of $runs runs; reference = tquz unpack + plain header walk; MultiMail until its area list shows)"
if [[ -n ${TARVELO_BENCH_ROWS:-} ]]; then
  {
    awk -v n="open_vs_unpack_headers/$label" -v a="$t_med" -v b="$ref_med" \
      'BEGIN { printf "%s %s %s %.2f 1.5 ms\n", n, a, b, a / b }'
    if ((have_mm)); then
      awk -v n="open_vs_multimail/$label" -v a="$t_med" -v b="$mm_med" \
        'BEGIN { printf "%s %s %s %.2f 0.2 ms\n", n, a, b, a / b }'
    fi
    echo "idle_rss/$label $((idle_kib / 1024)) - - 80 MiB"
  } >>"$TARVELO_BENCH_ROWS"
fi
