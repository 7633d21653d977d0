#!/usr/bin/env bash
# A file that another program holds open, as a spreadsheet holds the file it shows
# (corvane-hold-file.exe): corvane-cli.exe never writes over it.
#  1. held before the run: it ends at once with status 4, saying so, and collects nothing;
#  2. held from the moment the run made its part file: the run ends with status 4, says
#     where the new file was kept, and the kept file holds what a run into a free file
#     writes.
# The held file keeps its bytes both times. Run by scripts/test-windows.sh with its Wine
# environment, against the sample service at BASE, in FOLDER.
#
#   scripts/windows/held-file-check.sh CORVANE-CLI.EXE CORVANE-HOLD-FILE.EXE BASE FOLDER
set -euo pipefail
cli=$1 hold=$2 base=$3 folder=$4
work=$(mktemp -d)
holder=
trap '[ -n "$holder" ] && kill "$holder" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "held-file-check: $*" >&2; exit 1; }

held="$folder/開いている.csv"
printf '"shown in a spreadsheet",\r\n' > "$held"
cp "$held" "$work/before"
kept_files() { find "$folder" -maxdepth 1 -name '開いている.new-*.csv'; }

# Starts the holder (its own arguments after FILE) and waits until it prints `line`.
start_holder() {
  local line=$1
  shift
  rm -f "$work/stop" "$work/holder.out"
  wine "$hold" "$held" "$work/stop" 120 "$@" > "$work/holder.out" 2> "$work/holder.err" &
  holder=$!
  for _ in $(seq 600); do
    grep -q "$line" "$work/holder.out" 2>/dev/null && return
    kill -0 "$holder" 2>/dev/null || fail "the holder ended: $(cat "$work/holder.err")"
    sleep 0.1
  done
  fail "the holder never printed $line"
}

stop_holder() {
  touch "$work/stop"
  wait "$holder" || fail "the holder ended with an error: $(cat "$work/holder.err")"
  holder=
}

# 1. Held before the run starts.
start_holder holding
status=0
wine "$cli" --carrier au --prefectures 13 --pause-ms 0 --quiet --au-url "$base" \
  --output "$held" 2> "$work/first.err" || status=$?
stop_holder
sed -i 's/\r$//' "$work/first.err"
[ "$status" -eq 4 ] || fail "held before the run: status $status, not 4: $(cat "$work/first.err")"
grep -q 'cannot write .*開いている\.csv: the file is open in another program$' "$work/first.err" ||
  fail "held before the run: not told so: $(cat "$work/first.err")"
[ "$(wc -l < "$work/first.err")" -eq 1 ] || fail "held before the run: more than one line:
$(cat "$work/first.err")"
cmp -s "$held" "$work/before" || fail "held before the run: the held file changed"
if [ -n "$(kept_files)" ] || [ -e "$held.part" ]; then
  fail "held before the run: a file was made: $(ls "$folder")"
fi

# 2. Held once the run has begun: a few prefectures with a pause, so that the run goes on
# well after the holder took the file.
arguments=(--carrier au --prefectures "13,14,27" --pause-ms 200 --quiet --au-url "$base")
wine "$cli" "${arguments[@]}" --output "$work/free" 2> "$work/free.err" ||
  fail "the run into a free file failed: $(cat "$work/free.err")"
start_holder waiting "$held.part"
status=0
wine "$cli" "${arguments[@]}" --output "$held" 2> "$work/second.err" || status=$?
grep -q holding "$work/holder.out" || fail "the holder never took the file during the run"
stop_holder
sed -i 's/\r$//' "$work/second.err"
[ "$status" -eq 4 ] || fail "held during the run: status $status, not 4: $(cat "$work/second.err")"
kept=$(kept_files)
[ "$(printf '%s\n' "$kept" | grep -c .)" -eq 1 ] ||
  fail "held during the run: not one kept file: $(ls "$folder")"
grep -q "$(basename "$kept")" "$work/second.err" ||
  fail "held during the run: the kept file is not named: $(cat "$work/second.err")"
cmp -s "$held" "$work/before" || fail "held during the run: the held file changed"
cmp -s "$kept" "$work/free.csv" || fail "the kept file differs from a run into a free file"
[ ! -e "$held.part" ] || fail "held during the run: the part file was left"
rm -f "$kept"
echo "held-file-check: a held file keeps its bytes; before a run it is told at once, during" \
  "one the new file ($(wc -c < "$work/free.csv") bytes) is kept beside it"
